// Bibliant - personal reference manager.
// The dialogs that the main window opens: the import dialog, the style chooser, the local search
// dialog, the folder dialog, the start-up wizard, the settings of the online services and the
// About box. Each runs modal over the main window and works through the window's logic
// (CVELLOXDlg).
#pragma once

#include <optional>
#include <string>

class QWidget;

namespace vellox {
struct LiteratureSearchRequest;
class CSearchDlg;
class CVELLOXDlg;
class Cvellox_libApp;
} // namespace vellox

namespace vellox::ui {

class QtMainThread;
class QtUi;

// What the dialogs of the open library work with.
struct LibraryDialogContext {
    CVELLOXDlg& dlg;
    Cvellox_libApp& app;
    QtUi& ui;
    QtMainThread& mainThread;
    QWidget* parent = nullptr;
};

// The import dialog (import/ImportDialog.h) opened with the command's mode word; runs until
// the user closes it. False when it could not be shown.
bool RunImportDialog(LibraryDialogContext& context, const std::u16string& modeWord);
// The literature search dialog (online/pubmed_searchdlg.h) opened with `request`; its results
// are stored into the open library through the window's store. Runs until the dialog closes
// (by itself after a search opened with an initial query); `result` is the number the dialog
// closed with. False when it could not be shown.
bool RunLiteratureSearch(LibraryDialogContext& context, const LiteratureSearchRequest& request,
                         long* result = nullptr);
// The style chooser: `chosen` is the index of the style the user confirmed, nullopt when the
// chooser was closed without one. False when it could not be shown.
bool RunStyleChooser(LibraryDialogContext& context, std::optional<int>& chosen);
// The local search dialog filled from `dialog`: the query the user confirmed, nullopt when
// cancelled.
std::optional<std::u16string> RunSearchDialog(LibraryDialogContext& context, CSearchDlg& dialog);
// The folder dialog: a new folder's name and its place in the library; it creates the folder
// through CVELLOXDlg::CreateFolder and stays open after a refused name. False when it could not
// be shown.
bool RunFolderDialog(LibraryDialogContext& context);
// The start-up wizard's windows: its welcome, titled "WELCOME" (which the Ui port's questions
// cannot be), then the window's own steps (CVELLOXDlg::ContinueStartupWizard): the library,
// and without a literature search "Not implemented yet." on the status line. False when it
// could not be shown (the window then asks its questions through the Ui port).
bool RunStartupWizard(LibraryDialogContext& context);
// The settings of the online services (OnlineSettingsForm), loaded from the settings and saved
// on OK; its Help button opens the manual's chapter on the online search.
bool RunOnlineSettings(LibraryDialogContext& context);
// The About box; its "User Manual" button opens the manual's front page.
bool RunAboutBox(LibraryDialogContext& context);

} // namespace vellox::ui
