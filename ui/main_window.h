// Bibliant - personal reference manager.
// The main window of the program: the folder tree of the open library beside the library's
// panes, the menu bar, the status line with the log link, and the log view. It draws the
// window's logic (CVELLOXDlg) and passes the user's commands and keys to it.
#pragma once

#include "app/main_window_view.h"
#include "ui/library_dialogs.h"

#include <QMainWindow>
#include <memory>
#include <string>

class QLabel;
class QSplitter;
class QStackedWidget;
class QTextBrowser;

namespace vellox {
class CVELLOXDlg;
class Cvellox_libApp;
class HostLinkServer;
class MainWindowHostSide;
} // namespace vellox

namespace vellox::ui {

class FolderTreeModel;
class FolderTreeView;
class LibraryPanes;
class MainMenus;
class QtMainThread;
class QtUi;
class TrayOwner;

struct MainWindowParts {
    Cvellox_libApp& app;
    QtUi& ui;
    QtMainThread& mainThread;
    TrayOwner& tray;
    std::u16string commandLine; // kept, not interpreted
};

class MainWindow : public QMainWindow, public MainWindowView {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowParts& parts, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up of the window's logic: preferences, then the last library or the start-up
    // wizard, and the styles-menu timer. Called once the window is shown.
    void Start();
    // Runs a command of the menus or the keyboard; the window closes after Exit.
    void RunCommand(int command);

    CVELLOXDlg& Dlg() { return *m_dlg; }
    FolderTreeModel* TreeModel() const { return m_model; }
    FolderTreeView* Tree() const { return m_tree; }
    LibraryPanes* Panes() const { return m_panes; }
    MainMenus* Menus() const { return m_menus; }
    QLabel* LogLink() const { return m_logLink; }
    QTextBrowser* LogView() const { return m_logView; }

    // ---- MainWindowView ---------------------------------------------------------------------
    void WindowTitleChanged(const std::u16string& title) override;
    void LibraryCleared() override;
    void PreviewChanged() override;
    void MenusChanged() override;
    void StyleChosen() override;
    void StyleMenuItemsAdded(const std::vector<StyleMenuItem>& items) override;
    void TreeCleared() override;
    void TreeNodeAdded(int node) override;
    void TreeNodeRemoved(int node, int parent) override;
    void TreeNodeChanged(int node) override;
    void TreeTicksChanged(int node) override;
    bool ShowHtmlFile(const std::u16string& path) override;
    bool ShowDocument(int pane) override;
    bool OpenImportDialog(const std::u16string& modeWord) override;
    bool HasLiteratureSearch() const override { return true; }
    bool OpenLiteratureSearch(const std::u16string& query, bool googleScholar,
                              bool citations) override;
    bool MinimiseWindow() override;
    bool OpenWithDefaultProgram(const std::filesystem::path& file) override;
    bool RunStyleChooser(std::optional<int>& chosen) override;
    bool RunStartupWizard() override;
    bool RunFolderDialog() override;
    bool ShowAbout() override;
    bool RunOnlineSettings() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildShortcuts();
    void OnKey(int key, bool ctrl, bool alt, char16_t letter);
    void OnLogChanged();
    void OnCurrentChanged(const QModelIndex& current);
    // The view's current item follows the logic's selection; with `select` a selection the
    // logic made on its own (the first title loaded, a title moved) is shown as the user's.
    void FollowSelection(bool select);
    void ShowContextMenu(const QPoint& at);

    MainWindowParts& m_parts;
    std::unique_ptr<CVELLOXDlg> m_dlg;
    LibraryDialogContext m_context;
    // The answers to the add-in's requests, which come in through the tray owner's socket.
    std::unique_ptr<MainWindowHostSide> m_hostSide;
    std::unique_ptr<HostLinkServer> m_hostServer;
    FolderTreeModel* m_model = nullptr;
    FolderTreeView* m_tree = nullptr;
    LibraryPanes* m_panes = nullptr;
    QStackedWidget* m_right = nullptr;
    QTextBrowser* m_logView = nullptr;
    QSplitter* m_splitter = nullptr;
    QLabel* m_logLink = nullptr;
    MainMenus* m_menus = nullptr;
    // Set while the view moves its current item to follow the logic's selection.
    bool m_following = false;
    bool m_started = false;
    bool m_endingWindow = false;
};

// Builds the main window. It routes balloons that no tray shows to its status line and log.
std::unique_ptr<MainWindow> BuildMainWindow(MainWindowParts& parts);

// The program: the application object, the tray, the main window shown maximised and run
// until it closes, then the application object's end. A QApplication must exist.
void RunProgram(const std::u16string& commandLine);

} // namespace vellox::ui
