// Bibliant - personal reference manager.
// The library session of the commands that work on titles.
#include "cli/library_session.h"

#include "platform/config_store.h"
#include "platform/messages.h"
#include "platform/notify.h"
#include "platform/system.h"
#include "platform/text_convert.h"
#include "platform/worker.h"
#include "search/Journal.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "store/journal_lookup.h"
#include "store/library_file.h"

#include <filesystem>

namespace vellox::cli {

// Loads the journal list only when its file exists, and installs the lookup after LoadAll so the
// lookup sees the whole list; m_installed records that this scope set it.
JournalLookupScope::JournalLookupScope(Cvellox_libApp& app, MainThread& mainThread, Ui& ui) {
    JournalListLoader loader(app.Journals(), mainThread, ui);
    if (std::filesystem::exists(loader.ListPath())) {
        loader.LoadAll();
        InstallJournalLookup(app.Journals());
        m_installed = true;
    }
}

JournalLookupScope::~JournalLookupScope() {
    if (m_installed) {
        // Clears the lookup with an empty one only when this scope installed it, so a scope that
        // found no list file leaves the lookup as it was.
        SetJournalLookup({});
    }
}

Session::Session(Context& context) : m_context(context), m_ui(context.assumeYes, context.verbose) {
    ConfigStore store;
    LoadPreferences(m_preferences, store);
    if (!store.LastError().empty()) {
        LogLine(store.LastError(), true);
    }
    // Entries are formatted in the default style, as the application object loads it at start.
    m_app.Styles().LoadDefaultStyle();
    // Title events now reach the session's own overrides; the destructor detaches it again before
    // the members go away.
    m_titles.SetObserver(this);
    // Reports from code below the application layer land in the session's log.
    SetLogSink([this](std::u16string_view text) {
        std::u16string copy(text);
        if (m_loop.IsMainThread()) {
            LogLine(copy, true);
        } else {
            m_loop.Post([this, copy] { LogLine(copy, true); });
        }
    });
}

Session::~Session() {
    // The sink is cleared first, so nothing can post into a session that is being destroyed.
    SetLogSink({});
    m_titles.SetObserver(nullptr);
}

// As the main window's log: a balloon, then the entry with its time stamp.
void Session::LogLine(const std::u16string& text, bool toLog) {
    // A line with toLog false is dropped: it is neither shown nor logged.
    if (toLog) {
        std::u16string clean = CleanLogText(text);
        ShowStatusBalloon(clean);
        m_log.Add(FormatLogEntry(TimeStamp(u':'), clean));
    }
}

// --library overrides the path from the preferences and is made absolute first. On failure, `code`
// is set and the message is already printed; on success, `code` is untouched.
bool Session::OpenLibrary(int& code) {
    std::u16string path = m_preferences.libraryPath;
    if (!m_context.library.empty()) {
        path = Absolute(m_context.library);
    }
    if (path.empty()) {
        code =
            Fail(m_context,
                 "no library: give --library PATH or open one with 'bibliant library open PATH'");
        return false;
    }
    const std::u16string refusal = LibraryRefusal(path);
    if (!refusal.empty()) {
        m_ui.ShowMessage(refusal, MessageKind::Error);
        code = kExitFailure;
        return false;
    }
    // The companion folder is the library path plus ".files": for example, "/home/u/lib.bib" gives
    // "/home/u/lib.bib.files".
    const std::filesystem::path folder(ToUtf8(path + u".files"));
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directory(folder, ec);
    }
    // Appending "" gives the folder path a trailing separator, as in "lib.bib.files/".
    m_titles.Reset(folder / "");
    if (!m_titles.StartLoading()) {
        m_ui.ShowMessage(Message(kMsgThreadError), MessageKind::Error);
        code = kExitFailure;
        return false;
    }
    // Pumps the loop until the loader's done flag is set, for at most one hour. RunPending then
    // runs whatever was still posted, such as log lines from other threads.
    m_loop.RunUntil([&] { return m_titles.LoaderSlot().Done().IsSet(); }, std::chrono::hours(1));
    m_loop.RunPending();
    // With --verbose, the log collected while loading is printed only after loading ends.
    if (m_context.verbose) {
        for (const std::u16string& entry : m_log.Entries()) {
            std::fprintf(m_context.err, "%s\n", ToUtf8(entry).c_str());
        }
    }
    return true;
}

std::u16string Session::Absolute(const std::string& path) {
    std::error_code ec;
    // If absolute() fails, the input is returned unchanged. Otherwise it is normalized:
    // "./a/../lib.bib" run in /home/u gives "/home/u/lib.bib".
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return FromUtf8(ec ? path : absolute.lexically_normal().string());
}

CTitle* FindStoredTitle(Context& context, TitleMan& titles, const std::string& uuid, int& index,
                        int& code) {
    // On a miss, `index` keeps the negative value FindByUuid returned. A null from GetAt also
    // counts as not found.
    index = titles.FindByUuid(FromUtf8(uuid));
    CTitle* title = index < 0 ? nullptr : titles.GetAt(index);
    if (!title) {
        code = Fail(context, "no title with the identifier " + uuid + " in the library");
    }
    return title;
}

} // namespace vellox::cli
