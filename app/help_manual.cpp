// Bibliant - personal reference manager.
// The help topics and their pages, and the window's Help commands.
#include "app/help_manual.h"

#include "app/VELLOXDlg.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "styles/text/string_tools.h"

#include <system_error>

namespace vellox {
namespace {

// Pairs a help topic with the file name of its page, which HelpTopicPage joins to HelpFolder().
struct HelpTopic {
    const char16_t* topic;
    const char* page;
};

constexpr HelpTopic kTopics[] = {
    {kHelpFrontPage, "index.html"},
    {kHelpTopicOnlineSearch, "online-search.html"},
};

} // namespace

std::filesystem::path HelpFolder() {
    return ProgramFolder() / "help";
}

std::filesystem::path HelpTopicPage(std::u16string_view topic) {
    // A linear scan with case ignored, so "online search" finds the same page as
    // kHelpTopicOnlineSearch; the first matching entry wins.
    for (const HelpTopic& entry : kTopics) {
        if (EqualsNoCase(entry.topic, topic)) {
            return HelpFolder() / entry.page;
        }
    }
    return {};
}

// Any failure ends in the one kHelpFileMissing message: an unknown topic (empty path), a page that
// is not a regular file, no view, or a pane that can neither be shown nor opened with the default
// program. Either way the command counts as Done.
CVELLOXDlg::CommandResult CVELLOXDlg::ShowHelpTopic(std::u16string_view topic) {
    const std::filesystem::path page = HelpTopicPage(topic);
    std::error_code ec;
    // Passing `ec` keeps is_regular_file from throwing; an error there counts as no page.
    if (!page.empty() && std::filesystem::is_regular_file(page, ec) && m_view) {
        // A pane already showing the page is brought forward rather than opening a second copy.
        int pane = m_viewer.FindShown(page);
        if (pane >= 0) {
            m_viewer.BringForward(pane);
        } else {
            pane = m_viewer.ChoosePane();
            m_viewer.Show(pane, page, {}, text::kHelpTabLabel);
        }
        if (m_log.ViewShown()) {
            m_log.SetViewShown(false); // the viewer is behind the log view
        }
        if (m_view->ShowDocument(pane) || m_view->OpenWithDefaultProgram(page)) {
            return CommandResult::Done;
        }
    }
    m_ui.ShowMessage(text::kHelpFileMissing, MessageKind::Error);
    return CommandResult::Done;
}

AboutInfo CVELLOXDlg::About() const {
    return MakeAboutInfo(m_libraryOpen ? LibraryPath() : std::u16string());
}

} // namespace vellox
