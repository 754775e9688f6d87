// Bibliant - personal reference manager.
// The user's preferences, kept as string values under "Software\Bibliant\Configuration".
#pragma once

#include "app/command_ids.h"

#include <array>
#include <cstdint>
#include <string>

namespace vellox {

class ConfigStore;

// Kind number of a journal article, the kind added when none was added before.
inline constexpr uint32_t kDefaultLastTypeAdded = cmd::kKindJournalArticle;

struct Preferences {
    std::u16string libraryPath;                     // "LIB_NAME"
    std::array<std::u16string, 10> recentLibraries; // "RECENT_LIB0" .. "RECENT_LIB9"
    uint32_t lastTypeAdded = kDefaultLastTypeAdded; // "LAST_TYPE_ADDED"; 0 is ignored
    uint32_t firstRun = 1;                          // "FIRST_RUN"; 0 after the first start
};

// Reads the values present; absent or unreadable values keep what `preferences` holds.
// False when the key does not exist (everything keeps its default).
bool LoadPreferences(Preferences& preferences, ConfigStore& store);
// Writes every value. False with `error` = "Could not save the user preferences." and the
// registry text on a second line when the store could not be written.
bool SavePreferences(const Preferences& preferences, ConfigStore& store, std::u16string& error);

// A decimal number as the preferences hold it: leading white space, then digits; false when
// there are no digits or the number does not fit 32 bits.
bool ParseUnsigned(std::u16string_view text, uint32_t& value);

} // namespace vellox
