// Bibliant - personal reference manager.
// Operating-system facts: UUIDs, time stamps, folders.
#include "platform/system.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

using namespace vellox;
using namespace vellox::test;

// Draws 200 UUIDs. Each must be upper-case hex in braces, with 4 as the version digit and 8, 9, A
// or B as the variant digit. The set must end with 200 members, so no draw may repeat an earlier
// one.
TEST(NewUuid, IsARandomVersion4UuidInTheRecordForm) {
    std::set<std::u16string> seen;
    const std::regex form(
        "^\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}$");
    for (int i = 0; i < 200; ++i) {
        std::u16string uuid = NewUuid();
        ASSERT_TRUE(std::regex_match(Utf8(uuid), form)) << Utf8(uuid);
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 200u);
}

// The colon form is a two-digit hour from 01 to 12, minutes, seconds and AM or PM, then a
// two-digit day, a three-letter month and a four-digit year. With '-' as the separator, no colon
// may remain anywhere in the stamp.
TEST(TimeStamp, HasTheTwelveHourFormAndTheSeparator) {
    const std::regex colon(
        "^(0[1-9]|1[0-2]):[0-5][0-9]:[0-6][0-9] (AM|PM), [0-3][0-9] [A-Z][a-z]{2} [0-9]{4}$");
    EXPECT_TRUE(std::regex_match(Utf8(TimeStamp(u':')), colon)) << Utf8(TimeStamp(u':'));
    std::u16string dashed = TimeStamp(u'-');
    EXPECT_EQ(dashed.find(u':'), std::u16string::npos);
    EXPECT_TRUE(
        std::regex_match(Utf8(dashed), std::regex("^[0-9]{2}-[0-9]{2}-[0-9]{2} (AM|PM), .*")));
}

TEST(Folders, FollowTheEnvironmentOverrides) {
    // The test main set the three variables to temporary folders.
    EXPECT_EQ(ProgramFolder(), std::filesystem::path(std::getenv("BIBLIANT_PROGRAM_DIR")));
    EXPECT_EQ(UserDataFolder(), std::filesystem::path(std::getenv("BIBLIANT_USER_DIR")));
    EXPECT_EQ(ConfigFolder(), std::filesystem::path(std::getenv("BIBLIANT_CONFIG_DIR")));
    EXPECT_FALSE(UserName().empty());
    EXPECT_FALSE(DocumentsFolder().empty());
}

// The override is removed so that ConfigFolder must build its path from XDG_CONFIG_HOME plus
// "Bibliant". A relative XDG value must still give an absolute path ending in "Bibliant". The
// saved override is restored at the end so later tests see it again.
TEST(Folders, XdgConfigHomeIsUsedWithoutTheOverride) {
    std::string saved = std::getenv("BIBLIANT_CONFIG_DIR");
    unsetenv("BIBLIANT_CONFIG_DIR");
    setenv("XDG_CONFIG_HOME", "/tmp/xdg-test-home", 1);
    EXPECT_EQ(ConfigFolder(), std::filesystem::path("/tmp/xdg-test-home/Bibliant"));
    setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    EXPECT_EQ(ConfigFolder().filename(), "Bibliant");
    EXPECT_TRUE(ConfigFolder().is_absolute());
    unsetenv("XDG_CONFIG_HOME");
    setenv("BIBLIANT_CONFIG_DIR", saved.c_str(), 1);
}
