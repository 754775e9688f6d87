// Bibliant - personal reference manager.
// The user manual: HTML pages shipped in the "help" folder of the program folder, one page per
// chapter, opened by help topic.
#pragma once

#include <filesystem>
#include <string_view>

namespace vellox {

// The topic of Help Contents (F1): the manual's front page.
inline constexpr char16_t kHelpFrontPage[] = u"Help Front Page";
// The other topics: the chapters the dialogs point to.
inline constexpr char16_t kHelpTopicOnlineSearch[] = u"Online Search";

// "help" in ProgramFolder().
std::filesystem::path HelpFolder();
// The page of `topic` (case ignored) in HelpFolder(), whether it exists or not; empty for a
// topic the manual does not have.
std::filesystem::path HelpTopicPage(std::u16string_view topic);

} // namespace vellox
