// Bibliant - personal reference manager.
// The open library's titles for one command, without the main window: the library of
// --library (else the one opened last), checked and loaded in full on a manual loop that is
// pumped until the loader has finished. Titles are stored, replaced and read through the
// store's LibraryTitles, as every source of titles does.
#pragma once

#include "app/app_log.h"
#include "app/preferences.h"
#include "app/vellox_lib.h"
#include "cli/cli_ui.h"
#include "cli/command_table.h"
#include "platform/main_thread.h"
#include "store/save_title.h"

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

// While it lives, journal articles complete their journal fields from the shipped journal list
// and styles that print abbreviations look them up there, as in the window program. Without
// the file (a program folder that does not ship it) journals stay as typed.
class JournalLookupScope {
public:
    JournalLookupScope(Cvellox_libApp& app, MainThread& mainThread, Ui& ui);
    ~JournalLookupScope();
    JournalLookupScope(const JournalLookupScope&) = delete;
    JournalLookupScope& operator=(const JournalLookupScope&) = delete;

private:
    bool m_installed = false;
};

class Session : private LibraryTitlesObserver {
public:
    explicit Session(Context& context);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The library of --library, else the one opened last; checked, opened and loaded in full.
    // False with the failure printed.
    bool OpenLibrary(int& code);

    static std::u16string Absolute(const std::string& path);

    Cvellox_libApp& App() { return m_app; }
    LibraryTitles& Titles() { return m_titles; }
    CommandUi& GetUi() { return m_ui; }
    ManualLoop& Loop() { return m_loop; }

private:
    // The log of the session, printed on standard error with --verbose; nothing else is shown
    // while a command runs.
    bool FolderLoaded(const std::u16string&) override { return true; }
    bool TitleAdded(int, TitleArrival) override { return true; }
    void TitleChanged(int, bool) override {}
    void TitleMoved(int) override {}
    void TitleRemoved(int) override {}
    void LoadingStateChanged(bool) override {}
    void TitlesLoaded(long) override {}
    void LogLine(const std::u16string& text, bool toLog) override;

    Context& m_context;
    ManualLoop m_loop;
    CommandUi m_ui;
    Cvellox_libApp m_app{m_ui, m_loop};
    JournalLookupScope m_journals{m_app, m_loop, m_ui};
    Preferences m_preferences;
    AppLog m_log;
    LibraryTitles m_titles{m_loop};
};

// The stored title with `uuid` and its index, or nullptr after the failure was printed.
CTitle* FindStoredTitle(Context& context, TitleMan& titles, const std::string& uuid, int& index,
                        int& code);

} // namespace vellox::cli
