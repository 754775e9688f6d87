// Bibliant - personal reference manager.
// Loading and saving the user's preferences.
#include "app/preferences.h"

#include "platform/config_store.h"
#include "platform/messages.h"

namespace vellox {
namespace {

std::u16string RecentName(size_t index) {
    // Index 3 gives "RECENT_LIB3". Saving and loading both use this, so their key names always
    // match.
    return u"RECENT_LIB" + FromNumber(static_cast<long long>(index));
}

} // namespace

// Skips leading spaces and tabs, then reads decimal digits. Anything after the first non-digit is
// ignored, so " 42abc" gives 42. `value` is written only on success.
bool ParseUnsigned(std::u16string_view text, uint32_t& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    uint64_t number = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
        number = number * 10 + static_cast<uint64_t>(text[i] - u'0');
        // Checked after every digit in 64 bits, which cannot overflow first. "4294967295" passes
        // and "4294967296" fails.
        if (number > 0xFFFFFFFFull) {
            return false;
        }
    }
    if (digits == 0) {
        return false;
    }
    value = static_cast<uint32_t>(number);
    return true;
}

// Each value is read on its own, so one missing or bad value leaves the others loaded and its
// field unchanged.
bool LoadPreferences(Preferences& preferences, ConfigStore& store) {
    if (!store.KeyExists(kConfigurationKey)) {
        return false;
    }
    if (auto value = store.ReadString(kConfigurationKey, u"LIB_NAME")) {
        preferences.libraryPath = *value;
    }
    for (size_t i = 0; i < preferences.recentLibraries.size(); ++i) {
        if (auto value = store.ReadString(kConfigurationKey, RecentName(i))) {
            preferences.recentLibraries[i] = *value;
        }
    }
    uint32_t number = 0;
    if (auto value = store.ReadString(kConfigurationKey, u"LAST_TYPE_ADDED");
        value && ParseUnsigned(*value, number) && number != 0) {
        preferences.lastTypeAdded = number;
    }
    if (auto value = store.ReadString(kConfigurationKey, u"FIRST_RUN");
        value && ParseUnsigned(*value, number)) {
        preferences.firstRun = number;
    }
    return true;
}

bool SavePreferences(const Preferences& preferences, ConfigStore& store, std::u16string& error) {
    std::vector<std::pair<std::u16string, std::u16string>> values;
    values.emplace_back(u"LIB_NAME", preferences.libraryPath);
    for (size_t i = 0; i < preferences.recentLibraries.size(); ++i) {
        values.emplace_back(RecentName(i), preferences.recentLibraries[i]);
    }
    values.emplace_back(u"LAST_TYPE_ADDED", FromNumber(preferences.lastTypeAdded));
    values.emplace_back(u"FIRST_RUN", FromNumber(preferences.firstRun));
    // All values go to the store in a single WriteStrings call. `error` is set only when that call
    // fails.
    bool ok = store.WriteStrings(kConfigurationKey, values);
    if (!ok) {
        error = Message(kMsgCouldNotSavePreferences) + u"\n" + Message(kMsgRegistryProblem);
    }
    return ok;
}

} // namespace vellox
