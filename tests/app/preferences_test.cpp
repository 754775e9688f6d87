// Bibliant - personal reference manager.
// Preferences: defaults, the number rules, saving and its failure.
#include "app/preferences.h"
#include "platform/config_store.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace vellox;
using namespace vellox::test;

// The store is rooted in an empty temporary folder, so the configuration key is missing.
// LoadPreferences reports false and changes no default: kind 32828, firstRun 1, no library.
TEST(Preferences, MissingKeyKeepsEveryDefault) {
    TempDir dir;
    ConfigStore store(u"HKCU", dir.path());
    Preferences preferences;
    EXPECT_FALSE(LoadPreferences(preferences, store));
    EXPECT_EQ(preferences.lastTypeAdded, 32828u);
    EXPECT_EQ(preferences.firstRun, 1u);
    EXPECT_TRUE(preferences.libraryPath.empty());
}

// Only a nonzero number that fits is taken. "0", "abc" and "" give 32828, and " 7" gives 7 because
// a leading space is accepted. "99999999999" gives 32828 because it is above the uint32 maximum of
// 4294967295. Each load returns true, because the key exists.
TEST(Preferences, LastTypeAddedTakesOnlyNumbersOtherThanZero) {
    const struct {
        std::u16string stored;
        uint32_t expected;
    } cases[] = {{u"0", 32828},     {u"abc", 32828}, {u"", 32828},
                 {u"32829", 32829}, {u" 7", 7},      {u"99999999999", 32828}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.stored));
        TempDir dir;
        ConfigStore store(u"HKCU", dir.path());
        ASSERT_TRUE(store.WriteString(kConfigurationKey, u"LAST_TYPE_ADDED", c.stored));
        Preferences preferences;
        EXPECT_TRUE(LoadPreferences(preferences, store));
        EXPECT_EQ(preferences.lastTypeAdded, c.expected);
    }
}

TEST(Preferences, RoundTripOfEveryValue) {
    TempDir dir;
    ConfigStore store(u"HKCU", dir.path());
    Preferences saved;
    saved.libraryPath = u"/home/ann/Library/papers.library";
    // Only slots 0 and 9 of the recent list are set, so the slots in between must come back empty.
    saved.recentLibraries[0] = u"/home/ann/a.library";
    saved.recentLibraries[9] = u"/home/ann/j.library";
    saved.lastTypeAdded = 32830;
    saved.firstRun = 0;
    std::u16string error;
    ASSERT_TRUE(SavePreferences(saved, store, error));
    Preferences loaded;
    ASSERT_TRUE(LoadPreferences(loaded, store));
    EXPECT_EQ(loaded.libraryPath, saved.libraryPath);
    EXPECT_EQ(loaded.recentLibraries, saved.recentLibraries);
    EXPECT_EQ(loaded.lastTypeAdded, 32830u);
    EXPECT_EQ(loaded.firstRun, 0u);
    // The values are stored as text; firstRun 0 is written as "0".
    EXPECT_EQ(store.ReadString(kConfigurationKey, u"FIRST_RUN"), u"0");
    // Slot 5 was never set and reads back as an empty string.
    EXPECT_EQ(store.ReadString(kConfigurationKey, u"RECENT_LIB5"), u"");
}

TEST(Preferences, SaveFailureGivesTheTwoMessages) {
    TempDir dir;
    WriteFile(dir.path() / "file", "x");
    // The store's root runs through a regular file, so nothing can be created below it and the
    // save fails.
    ConfigStore store(u"HKCU", dir.path() / "file" / "sub");
    std::u16string error;
    EXPECT_FALSE(SavePreferences(Preferences{}, store, error));
    // The error holds both lines, joined by a newline.
    EXPECT_EQ(error, u"Could not save the user preferences.\nThere was a communication problem "
                     u"with the Windows registry.");
}
