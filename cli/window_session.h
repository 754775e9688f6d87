// Bibliant - personal reference manager.
// The main window for the commands that need more than the library's titles: the library's
// lifecycle and recent list, its folders and tree, the bulk delete and move with their
// questions, the previews, the local search and the hot terms. Opened on a manual loop that is
// pumped until the library loader has finished.
#pragma once

#include "app/VELLOXDlg.h"
#include "app/vellox_lib.h"
#include "cli/command_table.h"
#include "cli/library_session.h"
#include "platform/main_thread.h"

#include <optional>
#include <string>
#include <utility>

namespace vellox::cli {

class WindowSession {
public:
    explicit WindowSession(Context& context);
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // The library of --library, else the one opened last; opened and loaded in full. False
    // with the failure printed.
    bool OpenLibrary(int& code);
    // Pumps the loop until the library loader has finished; the log on standard error with
    // --verbose.
    void WaitLoaded();

    Cvellox_libApp& App() { return m_app; }
    CVELLOXDlg& Dlg() { return m_dlg; }
    CommandUi& GetUi() { return m_ui; }
    ManualLoop& Loop() { return m_loop; }

private:
    Context& m_context;
    ManualLoop m_loop;
    CommandUi m_ui;
    Cvellox_libApp m_app{m_ui, m_loop};
    JournalLookupScope m_journals{m_app, m_loop, m_ui};
    CVELLOXDlg m_dlg{m_app, m_ui, m_loop, u""};
};

} // namespace vellox::cli
