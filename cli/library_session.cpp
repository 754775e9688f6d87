// Bibliant - personal reference manager.
// The library session of the commands.
#include "cli/library_session.h"

#include "platform/text_convert.h"
#include "platform/worker.h"
#include "search/Journal.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "store/journal_lookup.h"

#include <filesystem>

namespace vellox::cli {

Session::Session(Context& context) : m_context(context), m_ui(context.assumeYes, context.verbose) {
    m_dlg.LoadPreferences();
    // Journal articles complete their journal fields from the shipped journal list, and styles
    // that print abbreviations look them up there, as in the window program. Without the file
    // (a program folder that does not ship it) journals stay as typed.
    JournalListLoader loader(m_app.Journals(), m_loop, m_ui);
    if (std::filesystem::exists(loader.ListPath())) {
        loader.LoadAll();
        InstallJournalLookup(m_app.Journals());
        m_journalLookup = true;
    }
}

Session::~Session() {
    if (m_journalLookup) {
        SetJournalLookup({});
    }
}

bool Session::OpenLibrary(int& code) {
    std::u16string path = m_dlg.Prefs().libraryPath;
    if (!m_context.library.empty()) {
        path = Absolute(m_context.library);
    }
    if (path.empty()) {
        code =
            Fail(m_context,
                 "no library: give --library PATH or open one with 'bibliant library open PATH'");
        return false;
    }
    if (!m_dlg.OpenLibrary(path)) {
        code = kExitFailure;
        return false;
    }
    WaitLoaded();
    return true;
}

void Session::WaitLoaded() {
    m_loop.RunUntil([&] { return m_dlg.LoaderSlot().Done().IsSet(); }, std::chrono::hours(1));
    m_loop.RunPending();
    if (m_context.verbose) {
        for (const std::u16string& entry : m_dlg.Log().Entries()) {
            std::fprintf(m_context.err, "%s\n", ToUtf8(entry).c_str());
        }
    }
}

std::u16string Session::Absolute(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return FromUtf8(ec ? path : absolute.lexically_normal().string());
}

CTitle* FindStoredTitle(Context& context, CVELLOXDlg& dlg, const std::string& uuid, int& index,
                        int& code) {
    index = dlg.Titles().FindByUuid(FromUtf8(uuid));
    CTitle* title = index < 0 ? nullptr : dlg.Titles().GetAt(index);
    if (!title) {
        code = Fail(context, "no title with the identifier " + uuid + " in the library");
    }
    return title;
}

} // namespace vellox::cli
