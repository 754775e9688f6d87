// Bibliant - personal reference manager.
// The main window and the program's start and end around it.
#include "ui/main_window.h"

#include "app/CSearchDlg.h"
#include "app/VELLOXDlg.h"
#include "app/command_ids.h"
#include "app/host_link_server.h"
#include "app/search_results.h"
#include "app/vellox_lib.h"
#include "online/pubmed_searchdlg.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "ui/app_fonts.h"
#include "ui/app_icon.h"
#include "ui/folder_tree_model.h"
#include "ui/library_panes.h"
#include "ui/main_menus.h"
#include "ui/qt_main_thread.h"
#include "ui/qt_text.h"
#include "ui/qt_ui.h"
#include "ui/tray_owner.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>

namespace vellox::ui {
namespace {

// The href of the link at the head of the log view; the anchorClicked handler in the constructor
// clears the log when this link is clicked.
constexpr char kClearLogAnchor[] = "clearlog";
// The href of the status line's log link. The linkActivated handler does not check it: any
// activation toggles whether the log view is shown.
constexpr char kLogAnchor[] = "log";
// The tree's share of the window's width.
constexpr double kTreeShare = 0.45;

// Ends the program's loop once the main window has been closed (a close that the window
// refuses leaves it shown and the loop running).
class CloseWatch : public QObject {
public:
    // Parenting the watcher to the window ties its lifetime to the widget it filters, so the
    // filter is removed along with the window.
    CloseWatch(QWidget* window, QEventLoop* loop)
        : QObject(window), m_window(window), m_loop(loop) {
        window->installEventFilter(this);
    }

protected:
    // The visibility check is posted with a zero-delay timer because, while the filter runs, the
    // close event has not reached the window yet. Only after closeEvent has run does isVisible
    // tell whether the window actually went away. Returning false lets every event pass on
    // unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Close) {
            QTimer::singleShot(0, this, [this] {
                if (!m_window->isVisible()) {
                    m_loop->quit();
                }
            });
        }
        return false;
    }

private:
    QWidget* m_window;
    QEventLoop* m_loop;
};

// The folders of the tree in their own form ("A\B\"), parents before children.
void CollectFolders(const FolderTree& tree, FolderTree::NodeId node,
                    std::vector<std::u16string>& folders) {
    // Depth first, with each folder pushed before its subfolders are visited. For a folder A
    // holding B, the list gets "A\" and then "A\B\". Children that are not folders, and everything
    // beneath them, are skipped.
    for (FolderTree::NodeId child : tree.Children(node)) {
        if (tree.IsFolder(child)) {
            folders.push_back(tree.FolderPath(child));
            CollectFolders(tree, child, folders);
        }
    }
}

// The size test comes first, so the subtraction below cannot wrap when the end is longer than the
// text. An empty end always matches.
bool EndsWith(const std::u16string& text, const std::u16string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

// m_context binds a reference to *m_dlg, so m_dlg must be declared before m_context in the header
// for it to exist by then.
MainWindow::MainWindow(MainWindowParts& parts, QWidget* parent)
    : QMainWindow(parent), m_parts(parts),
      m_dlg(std::make_unique<CVELLOXDlg>(parts.app, parts.ui, parts.mainThread, parts.commandLine)),
      m_context{*m_dlg, parts.app, parts.ui, parts.mainThread, this} {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowIcon(AppIcon());
    setAccessibleName(ToQString(text::kProductName));

    // The view's own selection changes go to the logic through OnCurrentChanged. The logic's
    // selections come back into the view through FollowSelection, which the model's revealed
    // signal also triggers.
    m_model = new FolderTreeModel(*m_dlg, this);
    m_tree = new FolderTreeView(*m_dlg);
    m_tree->setModel(m_model);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnCurrentChanged(current); });
    connect(m_model, &FolderTreeModel::revealed, this, [this] { FollowSelection(true); });
    connect(m_tree, &QTreeView::expanded, m_model,
            [this](const QModelIndex& index) { m_model->SetExpanded(index, true); });
    connect(m_tree, &QTreeView::collapsed, m_model,
            [this](const QModelIndex& index) { m_model->SetExpanded(index, false); });
    connect(m_tree, &QWidget::customContextMenuRequested, this, &MainWindow::ShowContextMenu);

    m_panes = new LibraryPanes(*m_dlg, parts.mainThread);
    m_logView = new QTextBrowser;
    m_logView->setObjectName(QStringLiteral("LogView"));
    m_logView->setAccessibleName(tr("Log"));
    // With openLinks off, clicks arrive only as anchorClicked and the browser does not try to
    // navigate to "clearlog".
    m_logView->setOpenLinks(false);
    m_logView->setStyleSheet(QStringLiteral("QTextBrowser { background: rgb(192,192,192); }"));
    connect(m_logView, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.toString() == QLatin1String(kClearLogAnchor)) {
            m_dlg->Log().Clear();
        }
    });
    // The right side is a stack that shows either the library panes or the log view. OnLogChanged
    // switches between them according to the log's ViewShown.
    m_right = new QStackedWidget;
    m_right->addWidget(m_panes);
    m_right->addWidget(m_logView);
    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setObjectName(QStringLiteral("MainSplitter"));
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_right);
    m_splitter->setChildrenCollapsible(false);
    // The 45:55 stretch matches kTreeShare, so width gained or lost on resize is split in the same
    // proportion as the sizes set at the end of the constructor.
    m_splitter->setStretchFactor(0, 45);
    m_splitter->setStretchFactor(1, 55);
    setCentralWidget(m_splitter);

    QStatusBar* status = statusBar();
    status->setObjectName(QStringLiteral("StatusLine"));
    m_logLink = new QLabel;
    m_logLink->setObjectName(QStringLiteral("LogLink"));
    m_logLink->setTextFormat(Qt::RichText);
    m_logLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_logLink->setFocusPolicy(Qt::TabFocus);
    m_logLink->setAccessibleName(tr("Log"));
    // The link stays hidden until OnLogChanged applies the log's LinkVisible.
    m_logLink->hide();
    connect(m_logLink, &QLabel::linkActivated, this,
            [this] { m_dlg->Log().SetViewShown(!m_dlg->Log().ViewShown()); });
    status->addPermanentWidget(m_logLink);

    // Menu commands come back through RunCommand, which also closes the window when a command ends
    // the logic.
    m_menus = new MainMenus(
        menuBar(), *m_dlg, [this](int command) { RunCommand(command); }, this);

    m_dlg->Status().Subscribe(
        [status](const std::u16string& text) { status->showMessage(ToQString(text)); });
    m_dlg->Log().Subscribe([this] { OnLogChanged(); });
    // Without a tray a balloon is a status line text and a log entry. WriteLog puts its text
    // into the log before it asks for the balloon, so that entry is not made twice.
    parts.ui.SetBalloonFallback([this](const std::u16string& text) {
        // The cleaned text counts as already logged if the last entry equals it or ends with " - "
        // plus it. With the text "Saved", a last entry "x - Saved" suppresses a new entry, while
        // "Not Saved" does not.
        const std::u16string clean = CleanLogText(text);
        m_dlg->Status().Set(clean);
        const auto& entries = m_dlg->Log().Entries();
        if (entries.empty() ||
            (entries.back() != clean && !EndsWith(entries.back(), u" - " + clean))) {
            m_dlg->Log().Add(FormatLogEntry(TimeStamp(u':'), clean));
        }
    });
    parts.ui.SetLibraryFolders([this] {
        QtUi::LibraryFolders library;
        // The library name is the path's last component after either kind of slash. For example,
        // "C:\Refs\main.lib" gives "main.lib". A path without any slash is used whole.
        const std::u16string& path = m_dlg->LibraryPath();
        const size_t slash = path.find_last_of(u"/\\");
        library.libraryName = slash == std::u16string::npos ? path : path.substr(slash + 1);
        CollectFolders(m_dlg->Tree(), m_dlg->Tree().Root(), library.folders);
        return library;
    });
    // The logic's search asks for its dialog through this hook; the destructor empties it before
    // the logic is destroyed.
    m_dlg->Search().showSearchDialog = [this](CSearchDlg& dialog) {
        return RunSearchDialog(m_context, dialog);
    };
    m_dlg->SetView(this);
    // Bringing the window forward restores a minimised window or shows a hidden one, then raises
    // and activates it. It always reports success.
    m_hostSide = std::make_unique<MainWindowHostSide>(*m_dlg, [this] {
        if (isMinimized()) {
            showNormal();
        } else if (!isVisible()) {
            show();
        }
        raise();
        activateWindow();
        return true;
    });
    m_hostServer = std::make_unique<HostLinkServer>(*m_hostSide);
    // The destructor clears this handler first, so no request arriving through the tray owner
    // reaches a destroyed server.
    parts.tray.SetHostRequestHandler(
        [this](const SessionRequest& request) { return m_hostServer->Answer(request); });
    BuildShortcuts();
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] {
        // The user's session ends: the shutdown's work without closing.
        if (!m_dlg->IsClosed()) {
            m_dlg->Shutdown(true);
        }
    });
    setWindowTitle(ToQString(m_dlg->WindowTitle()));
    // The splitter is sized from a 1024-pixel width. With kTreeShare 0.45 that gives 460 pixels to
    // the tree (460.8 truncated) and 563 to the right side.
    resize(1024, 700);
    m_splitter->setSizes(
        {static_cast<int>(1024 * kTreeShare), static_cast<int>(1024 * (1 - kTreeShare))});
}

MainWindow::~MainWindow() {
    // This flag is set first, so log changes made while the logic ends are dropped by OnLogChanged
    // instead of touching widgets. Every hook that points back at this window is then emptied.
    m_endingWindow = true;
    m_parts.tray.SetHostRequestHandler({});
    m_dlg->SetView(nullptr);
    m_dlg->Search().showSearchDialog = {};
    m_parts.ui.SetBalloonFallback({});
    m_parts.ui.SetLibraryFolders({});
    // The widgets refer to the window's logic: they go first.
    delete m_splitter;
    // The model is a child of the window, but it is deleted here explicitly, before the logic it
    // reads.
    delete m_model;
    // The logic goes last, after every widget and hook that refers to it.
    m_dlg.reset();
}

void MainWindow::Start() {
    // Start runs through a posted timer; this guard keeps the start-up to at most one run.
    if (m_started) {
        return;
    }
    m_started = true;
    m_dlg->OnInitDialog();
    // The menus are enabled only after OnInitDialog, which may have opened a library.
    m_menus->Update();
}

// Commands are dropped once the logic is closed. A command that closes the logic, such as Exit,
// then closes the window, and CloseWatch ends the program's loop.
void MainWindow::RunCommand(int command) {
    if (m_dlg->IsClosed()) {
        return;
    }
    m_dlg->OnCommand(command);
    if (m_dlg->IsClosed()) {
        close();
    }
}

// The close is always accepted. The logic's shutdown runs here only if a command or the end of the
// session has not already closed it.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (!m_dlg->IsClosed()) {
        m_dlg->Shutdown();
    }
    event->accept();
}

// ---- Keys -----------------------------------------------------------------------------------

void MainWindow::BuildShortcuts() {
    using Key = CVELLOXDlg::Key;
    struct Accelerator {
        // The key sequence that triggers the shortcut, and the key, letter and modifiers passed on
        // to the logic in a KeyPress.
        QKeySequence keys;
        Key key;
        char16_t letter;
        bool ctrl;
        bool alt;
    };
    // The accelerator table, and Escape, which minimises the window. Window shortcuts work
    // only while the main window is the active window.
    const Accelerator accelerators[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_B), Key::Letter, u'B', true, false},
        {QKeySequence(Qt::CTRL | Qt::Key_O), Key::Letter, u'O', true, false},
        {QKeySequence(Qt::CTRL | Qt::Key_A), Key::Letter, u'A', true, false},
        {QKeySequence(Qt::CTRL | Qt::Key_T), Key::Letter, u'T', true, false},
        {QKeySequence(Qt::CTRL | Qt::Key_G), Key::Letter, u'G', true, false},
        {QKeySequence(Qt::CTRL | Qt::Key_P), Key::Letter, u'P', true, false},
        {QKeySequence(Qt::ALT | Qt::Key_X), Key::Letter, u'X', false, true},
        {QKeySequence(Qt::Key_Delete), Key::Delete, 0, false, false},
        {QKeySequence(Qt::Key_Return), Key::Enter, 0, false, false},
        {QKeySequence(Qt::Key_Enter), Key::Enter, 0, false, false},
        {QKeySequence(Qt::Key_F3), Key::F3, 0, false, false},
        {QKeySequence(Qt::Key_Escape), Key::Escape, 0, false, false},
    };
    // Each shortcut carries its own copy of a KeyPress. The logic receives it together with
    // whether the window is active and whether the tree has focus.
    for (const Accelerator& accelerator : accelerators) {
        auto* shortcut = new QShortcut(accelerator.keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        CVELLOXDlg::KeyPress press;
        press.key = accelerator.key;
        press.letter = accelerator.letter;
        press.ctrl = accelerator.ctrl;
        press.alt = accelerator.alt;
        connect(shortcut, &QShortcut::activated, this, [this, press] {
            if (m_dlg->IsClosed()) {
                return;
            }
            m_dlg->OnKey(press, isActiveWindow(), m_tree->hasFocus());
            // As in RunCommand, a key that closes the logic also closes the window.
            if (m_dlg->IsClosed()) {
                close();
            }
        });
    }
    // F1: the help front page (the framework's help command).
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    // F1 goes through RunCommand, so like any menu command it is dropped once the logic is closed.
    connect(help, &QShortcut::activated, this, [this] { RunCommand(cmd::kHelp); });
}

// ---- The tree -------------------------------------------------------------------------------

void MainWindow::OnCurrentChanged(const QModelIndex& current) {
    // m_following screens out current-item changes that this window makes itself, so they are not
    // sent back to the logic as the user's choice. An invalid index, meaning nothing is current,
    // is ignored as well.
    if (m_following || !current.isValid()) {
        return;
    }
    const int node = m_model->NodeOf(current);
    // Only a real change reaches the logic, so re-selecting the node that is already selected does
    // nothing.
    if (node != m_dlg->Tree().Selected()) {
        m_dlg->SelectNode(node);
    }
}

// There are three cases. With no selection in the logic, the view's current item is cleared. With
// a selected node that is shown and differs from the view's current item, the view moves to it.
// Otherwise nothing changes and moved stays false.
void MainWindow::FollowSelection(bool select) {
    const int selected = m_dlg->Tree().Selected();
    const QModelIndex current = m_tree->currentIndex();
    bool moved = false;
    // m_following is raised around the view changes, so OnCurrentChanged ignores the signals they
    // emit.
    m_following = true;
    if (selected == FolderTree::kNone) {
        if (current.isValid()) {
            m_tree->selectionModel()->clear();
        }
    } else if (m_model->IsShown(selected) &&
               (!current.isValid() || m_model->NodeOf(current) != selected)) {
        m_tree->setCurrentIndex(m_model->IndexOf(selected));
        moved = true;
    }
    m_following = false;
    // As the tree control of old did: a highlight that moves shows its preview and file.
    if (moved && select) {
        m_dlg->SelectNode(selected);
    }
}

void MainWindow::ShowContextMenu(const QPoint& at) {
    const QModelIndex index = m_tree->indexAt(at);
    // A right-click on an item makes it current first, which selects it in the logic through
    // OnCurrentChanged, so the menu acts on the clicked item. A click on empty space keeps the
    // current item.
    if (index.isValid() && index != m_tree->currentIndex()) {
        m_tree->setCurrentIndex(index);
    }
    // The menus are updated before the popup, so their enabled state matches the selection just
    // made.
    m_menus->Update();
    // The menu position arrives in viewport coordinates and is mapped to screen coordinates for
    // the popup.
    m_menus->ContextMenu()->popup(m_tree->viewport()->mapToGlobal(at));
}

void MainWindow::TreeCleared() {
    // A model reset can move the view's current item; m_following keeps that move from reaching
    // the logic as a selection.
    m_following = true;
    m_model->Cleared();
    m_following = false;
}

void MainWindow::TreeNodeAdded(int node) {
    m_model->NodeAdded(node);
}

void MainWindow::TreeNodeRemoved(int node, int parent) {
    // The view's own move of its current item is not a selection of the user's.
    m_following = true;
    m_model->NodeRemoved(node, parent);
    m_following = false;
    // Matching the view to the logic is posted with a zero-delay timer, so it runs after the
    // current call chain has returned.
    QTimer::singleShot(0, this, [this] { FollowSelection(true); });
}

void MainWindow::TreeNodeChanged(int node) {
    m_model->NodeChanged(node);
}

void MainWindow::TreeTicksChanged(int node) {
    m_model->TicksChanged(node);
}

// ---- The log --------------------------------------------------------------------------------

void MainWindow::OnLogChanged() {
    // This check comes before any widget is touched; the destructor sets the flag before it
    // deletes the splitter and the logic.
    if (m_endingWindow) {
        return; // the log's last lines, written as the logic ends, have no view left
    }
    const AppLog& log = m_dlg->Log();
    // The link's visibility, caption and tip are refreshed on every change. The caption is
    // HTML-escaped, so characters such as < or & show as text.
    m_logLink->setVisible(log.LinkVisible());
    m_logLink->setText(
        QStringLiteral("<a href=\"%1\">%2</a>")
            .arg(QLatin1String(kLogAnchor), ToQString(log.LinkCaption()).toHtmlEscaped()));
    m_logLink->setToolTip(ToQString(log.LinkTip()));
    // With the view hidden, the stack goes back to the panes and the entries are not rendered.
    if (!log.ViewShown()) {
        m_right->setCurrentWidget(m_panes);
        return;
    }
    // The whole view is rebuilt on each change: the clear link, then one paragraph per entry, so
    // entry 3 "Saved" becomes "3. Saved".
    QString html =
        QStringLiteral("<p><a href=\"%1\">%2</a></p>")
            .arg(QLatin1String(kClearLogAnchor), ToQString(text::kClearLog).toHtmlEscaped());
    for (const auto& [number, entry] : log.ViewEntries()) {
        html += QStringLiteral("<p>%1. %2</p>").arg(number).arg(ToQString(entry).toHtmlEscaped());
    }
    m_logView->setHtml(html);
    m_right->setCurrentWidget(m_logView);
}

// ---- MainWindowView -------------------------------------------------------------------------

void MainWindow::WindowTitleChanged(const std::u16string& title) {
    setWindowTitle(ToQString(title));
    // The style check marks are refreshed on a title change as well as on StyleChosen.
    m_menus->UpdateStyleChecks();
}

void MainWindow::LibraryCleared() {
    m_panes->LibraryCleared();
}

void MainWindow::PreviewChanged() {
    m_panes->PreviewChanged();
    // With false, a preview change only moves the view's highlight; it does not hand the selection
    // back to the logic as the user's.
    FollowSelection(false);
}

void MainWindow::MenusChanged() {
    m_menus->RebuildRecent();
}

void MainWindow::StyleChosen() {
    m_menus->UpdateStyleChecks();
}

void MainWindow::StyleMenuItemsAdded(const std::vector<StyleMenuItem>& items) {
    m_menus->AddStyles(items);
}

bool MainWindow::ShowHtmlFile(const std::u16string& path) {
    return m_panes->ShowHtmlFile(path);
}

bool MainWindow::ShowDocument(int pane) {
    return m_panes->ShowDocument(pane);
}

bool MainWindow::OpenImportDialog(const std::u16string& modeWord) {
    return RunImportDialog(m_context, modeWord);
}

bool MainWindow::OpenLiteratureSearch(const std::u16string& query, bool googleScholar,
                                      bool citations) {
    LiteratureSearchRequest request;
    request.query = query;
    request.googleScholar = googleScholar;
    request.citations = citations;
    return RunLiteratureSearch(m_context, request);
}

bool MainWindow::MinimiseWindow() {
    // Minimising always reports success.
    showMinimized();
    return true;
}

bool MainWindow::OpenWithDefaultProgram(const std::filesystem::path& file) {
    return m_panes->OpenWithDefaultProgram(file);
}

bool MainWindow::RunStyleChooser(std::optional<int>& chosen) {
    return ui::RunStyleChooser(m_context, chosen);
}

bool MainWindow::RunStartupWizard() {
    return ui::RunStartupWizard(m_context);
}

bool MainWindow::RunFolderDialog() {
    return ui::RunFolderDialog(m_context);
}

bool MainWindow::ShowAbout() {
    return RunAboutBox(m_context);
}

bool MainWindow::RunOnlineSettings() {
    return ui::RunOnlineSettings(m_context);
}

// ---- The program ----------------------------------------------------------------------------

std::unique_ptr<MainWindow> BuildMainWindow(MainWindowParts& parts) {
    return std::make_unique<MainWindow>(parts);
}

void RunProgram(const std::u16string& commandLine) {
    // The order matters here. The tray is handed to ui before the application object is built. The
    // window lives in an inner scope, so it is destroyed, with its hooks already cleared, before
    // app.End runs.
    QApplication::setWindowIcon(AppIcon());
    UseWindowFont();
    QtMainThread mainThread;
    QtUi ui;
    TrayOwner tray;
    ui.SetTray(&tray);
    Cvellox_libApp app(ui, mainThread);
    app.Start();
    {
        // parts lives in the same scope as the window, which keeps a reference to it, so it
        // outlives the window.
        MainWindowParts parts{app, ui, mainThread, tray, commandLine};
        std::unique_ptr<MainWindow> window = BuildMainWindow(parts);
        ui.SetParentWindow(window.get());
        tray.SetMainWindow(window.get());
        // The program runs until the main window has closed; its start-up runs once it shows.
        QEventLoop loop;
        // The window is the watcher's QObject parent and deletes it.
        new CloseWatch(window.get(), &loop);
        window->showMaximized();
        // Start is posted, so it runs on the loop's first pass, after the window has been shown.
        // Capturing window by reference holds because the loop runs inside this scope.
        QTimer::singleShot(0, window.get(), [&window] { window->Start(); });
        loop.exec();
        // The pointers to the window are cleared before the window is destroyed at the end of this
        // scope.
        tray.SetMainWindow(nullptr);
        ui.SetParentWindow(nullptr);
    }
    app.End();
}

} // namespace vellox::ui
