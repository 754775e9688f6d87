// Bibliant - personal reference manager.
// Per-user configuration: keys of named string (and 32-bit) values, kept in one file per hive
// in ConfigFolder(). Every write re-reads the file under an advisory lock, applies the change
// and replaces the file atomically, so two processes never lose each other's values.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

// The key of the program's preferences; dialogs keep theirs in subkeys of it.
inline constexpr char16_t kConfigurationKey[] = u"Software\\Bibliant\\Configuration";

class ConfigStore {
public:
    // `hive` names the file: "HKCU" for the user's settings, "HKCR" for class registrations.
    explicit ConfigStore(std::u16string hive = u"HKCU");
    ConfigStore(std::u16string hive, const std::filesystem::path& folder);

    // Key and value names are matched without regard to case.
    std::optional<std::u16string> ReadString(std::u16string_view key, std::u16string_view name);
    std::optional<uint32_t> ReadDword(std::u16string_view key, std::u16string_view name);
    bool WriteString(std::u16string_view key, std::u16string_view name, std::u16string_view value);
    // Writes several values of one key in one replacement of the file.
    bool WriteStrings(std::u16string_view key,
                      const std::vector<std::pair<std::u16string, std::u16string>>& values);
    bool WriteDword(std::u16string_view key, std::u16string_view name, uint32_t value);
    bool DeleteValue(std::u16string_view key, std::u16string_view name);
    // Deletes the key and every key below it.
    bool DeleteKey(std::u16string_view key);
    bool KeyExists(std::u16string_view key);
    // Value names of a key, in the order they were first written.
    std::vector<std::u16string> ValueNames(std::u16string_view key);

    // Text of the last failure, or of the damage found in the file at the last read (the
    // values that could be read are used all the same).
    const std::u16string& LastError() const { return m_error; }
    std::filesystem::path FilePath() const { return m_path; }

    struct Value {
        bool isDword = false;
        std::u16string text;
        uint32_t dword = 0;
    };
    struct Key {
        std::u16string name;                                  // as first written
        std::vector<std::pair<std::u16string, Value>> values; // in order of first writing
    };
    using Hive = std::vector<Key>;

    // The file format, exposed for tests and fuzzing. Parse keeps every value it can read
    // and reports damage in `error`.
    static Hive Parse(std::string_view fileText, std::u16string& error);
    static std::string Serialise(const Hive& hive);

private:
    template <typename Change> bool Modify(Change change);
    Hive ReadHive();

    std::u16string m_hive;
    std::filesystem::path m_path;
    std::u16string m_error;
};

// Read and write one string value under "Software\Bibliant\Configuration", or under its
// subkey `subkey` when that is not empty. Writing creates the key.
bool ReadConfigValue(std::u16string_view subkey, std::u16string_view name, std::u16string& value);
bool WriteConfigValue(std::u16string_view subkey, std::u16string_view name,
                      std::u16string_view value);

} // namespace vellox
