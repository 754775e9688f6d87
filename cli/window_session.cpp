// Bibliant - personal reference manager.
// The main window of the commands that need it.
#include "cli/window_session.h"

#include "platform/text_convert.h"
#include "platform/worker.h"
#include "search/Journal.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "store/journal_lookup.h"

#include <filesystem>

namespace vellox::cli {

WindowSession::WindowSession(Context& context)
    : m_context(context), m_ui(context.assumeYes, context.verbose) {
    // Previews and questions show entries formatted in the default style, as the application
    // object loads it at start.
    m_app.Styles().LoadDefaultStyle();
    m_dlg.LoadPreferences();
}

WindowSession::~WindowSession() = default;

bool WindowSession::OpenLibrary(int& code) {
    std::u16string path = m_dlg.Prefs().libraryPath;
    if (!m_context.library.empty()) {
        path = Session::Absolute(m_context.library);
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

void WindowSession::WaitLoaded() {
    m_loop.RunUntil([&] { return m_dlg.LoaderSlot().Done().IsSet(); }, std::chrono::hours(1));
    m_loop.RunPending();
    if (m_context.verbose) {
        for (const std::u16string& entry : m_dlg.Log().Entries()) {
            std::fprintf(m_context.err, "%s\n", ToUtf8(entry).c_str());
        }
    }
}

} // namespace vellox::cli
