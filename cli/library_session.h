// Bibliant - personal reference manager.
// The main window's library logic for one command: opened on a manual loop that is pumped
// until the library loader has finished. Shared by the commands that work on a library.
#pragma once

#include "app/VELLOXDlg.h"
#include "app/vellox_lib.h"
#include "cli/cli_ui.h"
#include "cli/command_table.h"
#include "platform/main_thread.h"

#include <optional>
#include <string>
#include <utility>

namespace vellox::cli {

// The command line's Ui with the answer to the one prompt a command may meet (the new name of
// a folder) given on the command line; asked again, it cancels. Counts the messages shown.
class CommandUi : public CliUi {
public:
    using CliUi::CliUi;
    void Preset(std::u16string text) { m_preset = std::move(text); }
    int MessagesShown() const { return m_messages; }

    void ShowMessage(const std::u16string& text, MessageKind kind) override {
        ++m_messages;
        CliUi::ShowMessage(text, kind);
    }
    std::optional<std::u16string> PromptText(const std::u16string&,
                                             const std::u16string&) override {
        return std::exchange(m_preset, std::nullopt);
    }

private:
    std::optional<std::u16string> m_preset;
    int m_messages = 0;
};

class Session {
public:
    explicit Session(Context& context);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The library of --library, else the one opened last; opened and loaded in full. False
    // with the failure printed.
    bool OpenLibrary(int& code);
    // Pumps the loop until the library loader has finished; the log on standard error with
    // --verbose.
    void WaitLoaded();

    static std::u16string Absolute(const std::string& path);

    Cvellox_libApp& App() { return m_app; }
    CVELLOXDlg& Dlg() { return m_dlg; }
    CommandUi& GetUi() { return m_ui; }
    ManualLoop& Loop() { return m_loop; }

private:
    Context& m_context;
    ManualLoop m_loop;
    CommandUi m_ui;
    Cvellox_libApp m_app{m_ui, m_loop};
    CVELLOXDlg m_dlg{m_app, m_ui, m_loop, u""};
    bool m_journalLookup = false;
};

// The stored title with `uuid` and its index, or nullptr after the failure was printed.
CTitle* FindStoredTitle(Context& context, CVELLOXDlg& dlg, const std::string& uuid, int& index,
                        int& code);

} // namespace vellox::cli
