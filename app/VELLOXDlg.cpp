// Bibliant - personal reference manager.
// The main window's start-up, shutdown, log and title.
#include "app/VELLOXDlg.h"

#include "app/search_results.h"
#include "app/vellox_lib.h"
#include "app/version.h"
#include "platform/config_store.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/notify.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "platform/worker.h"
#include "styles/text/string_tools.h"

namespace vellox {
namespace {

constexpr int kShutdownWaitMs = 2000;

// The file name of a library path: the text after the last separator.
std::u16string LibraryFileName(const std::u16string& path) {
    size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

} // namespace

CVELLOXDlg::CVELLOXDlg(Cvellox_libApp& app, Ui& ui, MainThread& mainThread,
                       std::u16string commandLine)
    : m_app(app), m_ui(ui), m_mainThread(mainThread), m_commandLine(std::move(commandLine)),
      m_bulkMove(std::make_unique<WorkerSlot>(mainThread)),
      m_bulkDelete(std::make_unique<WorkerSlot>(mainThread)),
      m_feed(std::make_unique<WorkerSlot>(mainThread)), m_store(mainThread),
      m_search(std::make_unique<SearchResults>(*this, app, ui)) {
    // Reports from code below the application layer land in this window's log, on the main
    // thread whichever thread they come from.
    // Workers log too: the liveness token is taken now, never read by them from the window.
    SetLogSink([this, alive = std::weak_ptr<bool>(m_alive)](std::u16string_view text) {
        std::u16string copy(text);
        if (m_mainThread.IsMainThread()) {
            WriteLog(copy, true);
        } else {
            m_mainThread.Post([this, alive, copy] {
                if (alive.lock()) {
                    WriteLog(copy, true);
                }
            });
        }
    });
    m_store.SetObserver(this);
    // WM_USER+8: the selected folder's preview follows its count. One request per folder is
    // enough while it waits, so loading a library into a selected folder stays cheap.
    m_tree.onCountChanged = [this](NodeId folder) {
        if (m_view) {
            m_view->TreeNodeChanged(folder);
        }
        if (folder != m_tree.Selected() || folder == m_countRequestPosted) {
            return;
        }
        m_countRequestPosted = folder;
        std::weak_ptr<bool> alive = m_alive;
        m_mainThread.Post([this, alive, folder] {
            if (!alive.lock()) {
                return;
            }
            if (m_countRequestPosted == folder) {
                m_countRequestPosted = FolderTree::kNone;
            }
            OnFolderCountChanged(folder);
        });
    };
    // The view mirrors the tree's shape.
    m_tree.onShape.added = [this](NodeId node) {
        if (m_view) {
            m_view->TreeNodeAdded(node);
        }
    };
    m_tree.onShape.removed = [this](NodeId node, NodeId parent) {
        if (m_view) {
            m_view->TreeNodeRemoved(node, parent);
        }
    };
    m_tree.onShape.renamed = [this](NodeId folder) {
        if (m_view) {
            m_view->TreeNodeChanged(folder);
        }
    };
    m_tree.onShape.ticked = [this](NodeId node) {
        if (m_view) {
            m_view->TreeTicksChanged(node);
        }
    };
    m_tree.onShape.cleared = [this] {
        if (m_view) {
            m_view->TreeCleared();
        }
    };
}

CVELLOXDlg::~CVELLOXDlg() {
    StopStylesMenuTimer();
    m_tree.onShape = {};
    m_tree.onCountChanged = {};
    SetLogSink({});
    m_alive.reset();
    // The titles report to nobody from now on; their loader is stopped with the others.
    m_store.SetObserver(nullptr);
    m_store.LoaderSlot().RequestCancel();
    for (WorkerSlot* slot : {m_bulkMove.get(), m_bulkDelete.get(), m_feed.get()}) {
        slot->RequestCancel();
    }
    // The slots join their threads as they are destroyed; posted log tasks that refer to this
    // window are run before it goes.
    m_bulkMove.reset();
    m_bulkDelete.reset();
    m_feed.reset();
}

void CVELLOXDlg::WriteLog(std::u16string_view text, bool toLog) {
    std::u16string clean = CleanLogText(text);
    if (!toLog) {
        m_status.Set(std::move(clean));
        return;
    }
    // Into the log first: where no tray shows the balloon, its text goes to the log, which
    // then holds it already.
    m_log.Add(FormatLogEntry(TimeStamp(u':'), clean));
    ShowStatusBalloon(clean);
}

bool CVELLOXDlg::LoadPreferences() {
    ConfigStore store;
    bool loaded = vellox::LoadPreferences(m_preferences, store);
    RestoreLastKind(m_preferences.lastTypeAdded);
    if (!store.LastError().empty()) {
        WriteLog(store.LastError(), true);
    }
    return loaded;
}

bool CVELLOXDlg::SavePreferences() {
    m_preferences.libraryPath = m_libraryOpen ? m_preferences.libraryPath : std::u16string();
    m_preferences.lastTypeAdded = static_cast<uint32_t>(m_lastKind);
    ConfigStore store;
    std::u16string error;
    if (!vellox::SavePreferences(m_preferences, store, error)) {
        m_ui.ShowMessage(error, MessageKind::Error);
        return false;
    }
    return true;
}

void CVELLOXDlg::OnInitDialog() {
    ShowStatusBalloon(text::kWelcome);
    LoadPreferences();
    if (const std::u16string& style = m_app.Styles().DefaultStyle().Name(); !style.empty()) {
        m_styleName = style;
    }
    WindowTitleChanged();
    if (m_preferences.firstRun != 0 || m_preferences.libraryPath.empty()) {
        RunStartupWizard();
    } else if (!OpenLibrary(m_preferences.libraryPath)) {
        WriteLog(FormatMessage(text::kLibraryNotLoaded, {m_preferences.libraryPath}), true);
    }
    m_preferences.firstRun = 0;
    MenusChanged();
    StartStylesMenuTimer();
    ShowStatusBalloon(u"");
}

void CVELLOXDlg::StartStylesMenuTimer() {
    StopStylesMenuTimer();
    m_stylesInMenu = 0;
    std::weak_ptr<bool> alive = m_alive;
    m_stylesMenuTimer = m_mainThread.StartTimer(kStylesMenuDelay, [this, alive] {
        if (alive.lock()) {
            m_stylesMenuTimer = 0;
            StylesMenuTick();
        }
    });
}

void CVELLOXDlg::StopStylesMenuTimer() {
    if (m_stylesMenuTimer != 0) {
        m_mainThread.KillTimer(m_stylesMenuTimer);
        m_stylesMenuTimer = 0;
    }
}

void CVELLOXDlg::StylesMenuTick() {
    StyleContext& styles = m_app.Styles();
    const int count = styles.Styles().GetCount();
    std::vector<StyleMenuItem> items;
    while (m_stylesInMenu < count && items.size() < kStylesPerTick) {
        const CStyle* style = styles.Styles().GetAt(m_stylesInMenu);
        if (style) {
            items.push_back(
                {cmd::kStyleFirst + m_stylesInMenu, Trim(style->Group()), style->Name()});
        }
        ++m_stylesInMenu;
    }
    if (m_styleName.empty() && !items.empty()) {
        SetChosenStyleName(items.front().name);
    }
    if (!items.empty() && m_view) {
        m_view->StyleMenuItemsAdded(items);
    }
    if (m_stylesInMenu < count || !styles.IsStyleListLoaded()) {
        std::weak_ptr<bool> alive = m_alive;
        m_stylesMenuTimer = m_mainThread.StartTimer(kStylesMenuDelay, [this, alive] {
            if (alive.lock()) {
                m_stylesMenuTimer = 0;
                StylesMenuTick();
            }
        });
    }
}

void CVELLOXDlg::Shutdown(bool endSession) {
    WorkerSlot* slots[] = {&m_store.LoaderSlot(), m_bulkMove.get(), m_bulkDelete.get(),
                           m_feed.get()};
    for (WorkerSlot* slot : slots) {
        slot->RequestCancel();
    }
    StopStylesMenuTimer();
    SavePreferences();
    for (WorkerSlot* slot : slots) {
        WaitForWorker(slot->Done(), kShutdownWaitMs, m_ui, m_mainThread);
    }
    if (!endSession) {
        m_closed = true;
    }
}

std::u16string CVELLOXDlg::WindowTitle() const {
    std::u16string title = text::kProductName;
    title += kReleaseTag;
    if (!m_styleName.empty()) {
        title += u" - " + m_styleName;
    }
    if (m_libraryOpen) {
        title += u" - " + LibraryFileName(m_preferences.libraryPath);
    }
    return title;
}

void CVELLOXDlg::SetChosenStyleName(std::u16string name) {
    m_styleName = std::move(name);
    WindowTitleChanged();
}

void CVELLOXDlg::SetLibraryOpen(bool open, std::u16string path) {
    m_libraryOpen = open;
    m_preferences.libraryPath = std::move(path);
    // A library was opened or closed: the query and the report belonged to the one before.
    m_search->Clear();
    WindowTitleChanged();
}

void CVELLOXDlg::RunStartupWizard() {
    if (!m_view || !m_view->RunStartupWizard()) {
        StartupWizard();
    }
}

void CVELLOXDlg::WindowTitleChanged() {
    if (m_view) {
        m_view->WindowTitleChanged(WindowTitle());
    }
}

} // namespace vellox
