// Bibliant - personal reference manager.
// The settings of the online services as a form: every value under the "OnDB_PUBMED" key that a
// user sets (the NCBI contact address and key, CrossRef, the PDF converter, the time limits and
// the service addresses), each with its label, its default and its check. The settings dialog
// shows a form and saves it on OK; the command line checks what it writes with the same checks.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

enum class OnlineSettingKind {
    Email,   // an e-mail address, or blank for none
    Secret,  // a key: shown masked, no blanks inside
    Switch,  // "1" on, "0" off
    Program, // a program name looked up on PATH, or a path to one (a warning when missing)
    Seconds, // a whole number of seconds, 1 to kMaxSettingSeconds
    Address, // an http:// or https:// address with a host
};

// The longest time limit a setting may hold: a day (what the readers of the settings accept).
inline constexpr long long kMaxSettingSeconds = 24LL * 60 * 60;

struct OnlineSettingField {
    const char16_t* name;  // the value's name under kOnlineSettingsKey
    const char16_t* label; // as the dialog shows it, with its mnemonic ("&") and a colon
    const char16_t* noun;  // how messages name it ("NCBI contact address")
    const char16_t* group; // the box the dialog shows it in
    OnlineSettingKind kind;
    const char16_t* defaultValue; // what a missing or blank value stands for
    const char16_t* tip;          // a sentence on what it does
};

// The fields in the order the dialog shows them; the groups follow one another.
std::span<const OnlineSettingField> OnlineSettingFields();
// The field named `name` (case ignored), or null.
const OnlineSettingField* FindOnlineSetting(std::u16string_view name);

// Checks a value of `field`: false with the message in `error`. A blank value always passes,
// as it stands for the default; surrounding blanks are not part of the value.
bool CheckOnlineSetting(const OnlineSettingField& field, std::u16string_view value,
                        std::u16string& error);
// Advice on a value that passes the checks but cannot work as things stand (a converter that
// is not installed, which may be installed later); empty when there is none.
std::u16string OnlineSettingWarning(const OnlineSettingField& field, std::u16string_view value);

class OnlineSettingsForm {
public:
    // Reads the stored values. A value that is missing or blank shows its default (the value
    // that the program uses then); a switch shows "1" unless it holds "0".
    void Load();

    size_t Count() const { return m_values.size(); }
    const OnlineSettingField& Field(size_t index) const;
    // The index of the field named `name`; Count() when there is none.
    size_t IndexOf(std::u16string_view name) const;
    const std::u16string& Value(size_t index) const { return m_values.at(index); }
    void SetValue(size_t index, std::u16string value);
    bool IsDefault(size_t index) const;
    void RestoreDefault(size_t index);
    // True when a value differs from what Load read.
    bool Modified() const { return m_values != m_loaded; }

    // Checks every value in the dialog's order. The first refusal gives false, its message in
    // `error` and the field's index in `field`.
    bool Validate(std::u16string& error, size_t& field) const;
    // The first value with advice (OnlineSettingWarning): true with the advice in `warning` and
    // the field's index in `field`; false when there is none.
    bool FirstWarning(std::u16string& warning, size_t& field) const;
    // OK: Validate, then every value in one replacement of the settings file. A value equal to
    // its default is stored blank (the program's default then follows the program) and is
    // written only where something else was stored before. False after a refusal (`field` is
    // the field to correct) or when the file could not be written (`field` is Count()).
    bool Save(std::u16string& error, size_t& field);

private:
    std::vector<std::u16string> m_values;
    std::vector<std::u16string> m_loaded;
    // Whether each value was stored (not blank) when the form was loaded.
    std::vector<bool> m_stored;
};

} // namespace vellox
