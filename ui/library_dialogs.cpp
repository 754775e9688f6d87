// Bibliant - personal reference manager.
// The dialogs of the open library, each modal over the main window. While one is open the
// messages of its logic (through the Ui port) belong to it, so they come up over it.
#include "ui/library_dialogs.h"

#include "app/CSearchDlg.h"
#include "app/VELLOXDlg.h"
#include "app/help_manual.h"
#include "app/vellox_lib.h"
#include "import/ImportDialog.h"
#include "online/online_settings_form.h"
#include "online/pubmed_searchdlg.h"
#include "platform/messages.h"
#include "styles/default_style.h"
#include "ui/about_dialog.h"
#include "ui/folder_dialog.h"
#include "ui/import_dialog_view.h"
#include "ui/literature_search_dialog.h"
#include "ui/online_settings_dialog.h"
#include "ui/qt_main_thread.h"
#include "ui/qt_text.h"
#include "ui/qt_ui.h"
#include "ui/search_dialog.h"
#include "ui/style_chooser.h"

#include <QMessageBox>
#include <QPointer>

namespace vellox::ui {
namespace {

// Makes `dialog` the parent of the Ui port's messages for the lifetime of the object.
class MessagesBelongTo {
public:
    // Remembers the current parent before redirecting. The QPointer gives null on restore if that
    // window was destroyed in the meantime, instead of a dangling pointer.
    MessagesBelongTo(QtUi& ui, QWidget* dialog) : m_ui(ui), m_previous(ui.ParentWindow()) {
        m_ui.SetParentWindow(dialog);
    }
    // Declared after the dialog in each Run function, this object is destroyed first. Messages are
    // therefore pointed back before the dialog goes away.
    ~MessagesBelongTo() { m_ui.SetParentWindow(m_previous); }
    // Not copyable: two copies would each restore the parent, and the later restore would undo the
    // earlier one.
    MessagesBelongTo(const MessagesBelongTo&) = delete;
    MessagesBelongTo& operator=(const MessagesBelongTo&) = delete;

private:
    QtUi& m_ui;
    QPointer<QWidget> m_previous;
};

} // namespace

bool RunImportDialog(LibraryDialogContext& context, const std::u16string& modeWord) {
    CVELLOXDlg& dlg = context.dlg;
    // The logic hands each PDF path, with its cancellation test, to the window. `dlg` is captured
    // by reference and outlives this call.
    CImportDialog logic(context.ui, context.mainThread, dlg.Store(),
                        [&dlg](const std::u16string& path, const std::function<bool()>& cancelled) {
                            return dlg.OnImportPdfRequest(path, cancelled);
                        });
    // When the logic refuses the mode word, no view is built and nothing is shown.
    if (!logic.Open(modeWord)) {
        return false;
    }
    ImportDialogView view(logic, context.parent);
    MessagesBelongTo messages(context.ui, &view);
    view.exec();
    return true;
}

bool RunLiteratureSearch(LibraryDialogContext& context, const LiteratureSearchRequest& request,
                         long* result) {
    // The service addresses as the settings hold them now.
    Cpubmed_searchdlg logic(context.ui, context.mainThread, context.dlg.Store());
    LiteratureSearchDialog view(logic, context.parent);
    MessagesBelongTo messages(context.ui, &view);
    view.Open(request);
    view.exec();
    // `result` is optional. The number is read from the logic only after the dialog has closed.
    if (result) {
        *result = logic.Result();
    }
    return true;
}

bool RunStyleChooser(LibraryDialogContext& context, std::optional<int>& chosen) {
    // Cleared first so that a chooser closed without a choice leaves nullopt and not a stale
    // earlier value.
    chosen.reset();
    StyleChooserModel model(context.app.Styles(), context.mainThread, context.ui);
    StyleChooserDialog dialog(model, context.parent);
    MessagesBelongTo messages(context.ui, &dialog);
    if (dialog.exec() == QDialog::Accepted) {
        chosen = dialog.Chosen();
    }
    return true;
}

std::optional<std::u16string> RunSearchDialog(LibraryDialogContext& context, CSearchDlg& dialog) {
    SearchDialog view(dialog, context.parent);
    MessagesBelongTo messages(context.ui, &view);
    // Only an accepted dialog yields a query, converted back to UTF-16.
    if (view.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return FromQString(view.Query());
}

bool RunFolderDialog(LibraryDialogContext& context) {
    FolderDialog dialog(context.dlg, context.parent);
    MessagesBelongTo messages(context.ui, &dialog);
    dialog.exec();
    return true;
}

bool RunStartupWizard(LibraryDialogContext& context) {
    // The welcome is the wizard's own message, titled "WELCOME"; the rest is the window's.
    QMessageBox welcome(QMessageBox::Information, QStringLiteral("WELCOME"),
                        MessageHtml(text::kWizardWelcome), QMessageBox::Ok | QMessageBox::Cancel,
                        context.parent);
    welcome.setObjectName(QStringLiteral("WizardWelcome"));
    welcome.setTextFormat(Qt::RichText);
    welcome.setAccessibleDescription(ToQString(text::kWizardWelcome));
    welcome.setDefaultButton(QMessageBox::Ok);
    welcome.setEscapeButton(QMessageBox::Cancel);
    // The welcome is a plain QMessageBox, not a Ui port message. Cancel and Escape end the wizard
    // there; the function returns true either way.
    if (welcome.exec() == QMessageBox::Ok) {
        context.dlg.ContinueStartupWizard();
    }
    return true;
}

bool RunOnlineSettings(LibraryDialogContext& context) {
    OnlineSettingsForm form;
    // The form is filled from the settings before the dialog sees it.
    form.Load();
    CVELLOXDlg& dlg = context.dlg;
    OnlineSettingsDialog dialog(
        form, [&dlg] { dlg.ShowHelpTopic(kHelpTopicOnlineSearch); }, context.parent);
    MessagesBelongTo messages(context.ui, &dialog);
    dialog.exec();
    return true;
}

bool RunAboutBox(LibraryDialogContext& context) {
    CVELLOXDlg& dlg = context.dlg;
    // No MessagesBelongTo here, so Ui port messages keep their current parent while the About box
    // is open.
    AboutDialog dialog(
        dlg.About(), [&dlg] { dlg.ShowHelpTopic(kHelpFrontPage); }, context.parent);
    dialog.exec();
    return true;
}

} // namespace vellox::ui
