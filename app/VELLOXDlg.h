// Bibliant - personal reference manager.
// The main window's logic, without drawing: preferences, the log and the status line, the
// worker slots, the window title, start-up and shutdown. Views observe it and call it; every
// interaction with the user goes through the Ui port, so it runs headless in tests and under
// the command line.
#pragma once

#include "app/app_log.h"
#include "app/preferences.h"

#include <functional>
#include <memory>
#include <string>

namespace vellox {

class Cvellox_libApp;
class ConfigStore;
class MainThread;
class Ui;
class WorkerSlot;

class CVELLOXDlg {
public:
    CVELLOXDlg(Cvellox_libApp& app, Ui& ui, MainThread& mainThread, std::u16string commandLine);
    ~CVELLOXDlg();
    CVELLOXDlg(const CVELLOXDlg&) = delete;
    CVELLOXDlg& operator=(const CVELLOXDlg&) = delete;

    // Start-up after the window exists: the welcome balloon, the preferences, the window
    // title, then the start-up wizard on the first run (or without a library), else the last
    // library; the first-run value becomes 0.
    void OnInitDialog();
    // Shutdown: cancel the workers, save the preferences (a failure is shown), wait up to
    // 2000 ms for each worker. With `endSession` the same work runs without closing.
    void Shutdown(bool endSession = false);
    bool IsClosed() const { return m_closed; }

    // With `toLog`: shown as a balloon, appended to the log with a time stamp, and the log
    // link and view refreshed. Without: replaces the status line. Main thread only; other
    // threads go through MainThread::Send.
    void WriteLog(std::u16string_view text, bool toLog);
    AppLog& Log() { return m_log; }
    StatusLine& Status() { return m_status; }

    bool LoadPreferences();
    bool SavePreferences();
    Preferences& Prefs() { return m_preferences; }
    const std::u16string& CommandLine() const { return m_commandLine; }

    // "Bibliant R503", " - " and the chosen style's name when one is chosen, then " - " and the
    // library file's name in title case when a library is open.
    std::u16string WindowTitle() const;
    void SetChosenStyleName(std::u16string name);
    const std::u16string& ChosenStyleName() const { return m_styleName; }
    bool IsLibraryOpen() const { return m_libraryOpen; }

    // The four worker slots.
    WorkerSlot& LoaderSlot() { return *m_loader; }
    WorkerSlot& BulkMoveSlot() { return *m_bulkMove; }
    WorkerSlot& BulkDeleteSlot() { return *m_bulkDelete; }
    WorkerSlot& FeedSlot() { return *m_feed; }

    // Library opening and the start-up wizard are provided by the library and wizard logic;
    // until they are set start-up only records what it would have done.
    std::function<bool(const std::u16string& path)> openLibrary;
    std::function<void()> runStartupWizard;
    // Called when the window title changes.
    std::function<void(const std::u16string&)> onTitleChanged;

    // Marks a library as open or closed (set by the library logic).
    void SetLibraryOpen(bool open, std::u16string path);

private:
    void TitleChanged();

    Cvellox_libApp& m_app;
    Ui& m_ui;
    MainThread& m_mainThread;
    std::u16string m_commandLine;
    Preferences m_preferences;
    AppLog m_log;
    StatusLine m_status;
    std::u16string m_styleName;
    bool m_libraryOpen = false;
    bool m_closed = false;
    // Tasks posted for this window check it is still alive when they run.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<WorkerSlot> m_loader, m_bulkMove, m_bulkDelete, m_feed;
};

} // namespace vellox
