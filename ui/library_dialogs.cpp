// Bibliant - personal reference manager.
// The dialogs of the open library. Until a dialog is drawn it reports that it could not be
// shown, and the window says the command is not available.
#include "ui/library_dialogs.h"

#include "app/CSearchDlg.h"
#include "platform/messages.h"
#include "ui/qt_ui.h"

namespace vellox::ui {

bool RunImportDialog(LibraryDialogContext& context, const std::u16string& modeWord) {
    (void)context;
    (void)modeWord;
    return false;
}

bool RunStyleChooser(LibraryDialogContext& context, std::optional<int>& chosen) {
    (void)context;
    chosen.reset();
    return false;
}

std::optional<std::u16string> RunSearchDialog(LibraryDialogContext& context, CSearchDlg& dialog) {
    return context.ui.PromptText(text::kSearchDialogCaption, dialog.Query());
}

bool RunFolderDialog(LibraryDialogContext& context) {
    (void)context;
    return false;
}

bool RunStartupWizard(LibraryDialogContext& context) {
    (void)context;
    return false;
}

} // namespace vellox::ui
