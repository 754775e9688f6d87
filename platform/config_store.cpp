// Bibliant - personal reference manager.
// The configuration store: one text file per hive.
//
// File layout (UTF-8, one item per line, every line ends with a line feed):
//   # Bibliant configuration HKCU
//   [Software\Bibliant\Configuration]
//   s LIB_NAME=/home/ann/papers.library
//   d Flags=1
//   #end
// Control characters and "%" are written as %XX; in names also "=", and in key names "[" and
// "]". The "#end" line tells a complete file from a truncated one.
#include "platform/config_store.h"

#include "platform/messages.h"
#include "platform/notify.h"
#include "platform/safe_write.h"
#include "platform/system.h"
#include "platform/text_convert.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>

namespace vellox {
namespace {

namespace fs = std::filesystem;

// A file counts as complete only when this is its last line. Any line after it, even a blank or a
// comment, resets completeness in Parse.
constexpr std::string_view kEndLine = "#end";

// Names match case-insensitively, one UTF-16 unit at a time with ICU default folding, and lengths
// must be equal. So "Flags" matches "FLAGS", but no folding that changes length applies.
bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (u_foldCase(a[i], U_FOLD_CASE_DEFAULT) != u_foldCase(b[i], U_FOLD_CASE_DEFAULT)) {
            return false;
        }
    }
    return true;
}

// Works on the UTF-8 bytes. Control bytes, DEL, "%" and any byte in alsoEscaped become "%" plus
// two uppercase hex digits, so a line feed becomes "%0A". Bytes of multibyte characters are 0x80
// or above and pass through unchanged.
std::string Escape(std::u16string_view text, std::string_view alsoEscaped) {
    std::string utf8 = ToUtf8(text);
    std::string out;
    out.reserve(utf8.size());
    for (unsigned char c : utf8) {
        if (c < 0x20 || c == 0x7F || c == '%' ||
            alsoEscaped.find(static_cast<char>(c)) != std::string_view::npos) {
            // Four bytes hold "%XX" plus the terminating NUL.
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02X", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Inverse of Escape and accepts either hex case. Returns false, leaving result untouched, when a
// "%" is not followed by two hex digits, as in a trailing "%4".
bool Unescape(std::string_view text, std::u16string& result) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
            return false;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    result = FromUtf8(out);
    return true;
}

// Linear search with SameName. Of two keys that differ only in case, the earlier one is returned.
ConfigStore::Key* FindKey(ConfigStore::Hive& hive, std::u16string_view name) {
    for (auto& key : hive) {
        if (SameName(key.name, name)) {
            return &key;
        }
    }
    return nullptr;
}

ConfigStore::Value* FindValue(ConfigStore::Key& key, std::u16string_view name) {
    for (auto& [valueName, value] : key.values) {
        if (SameName(valueName, name)) {
            return &value;
        }
    }
    return nullptr;
}

// Returns the existing key, or appends an empty key with this spelling at the end, which any case
// variant then finds.
ConfigStore::Key& KeyFor(ConfigStore::Hive& hive, std::u16string_view name) {
    if (ConfigStore::Key* key = FindKey(hive, name)) {
        return *key;
    }
    hive.push_back({std::u16string(name), {}});
    return hive.back();
}

// Holds an exclusive advisory lock on the hive's lock file while alive.
class HiveLock {
public:
    // The lock file is the hive path plus ".lock", created owner-only. flock blocks until any
    // other holder releases the lock and is retried when a signal interrupts it.
    explicit HiveLock(const fs::path& hivePath) {
        fs::path lockPath = hivePath;
        lockPath += ".lock";
        m_fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            while (flock(m_fd, LOCK_EX) != 0) {
                // Any other flock failure closes the descriptor; ok() then reports false and
                // error() gives the errno.
                if (errno != EINTR) {
                    close(m_fd);
                    m_fd = -1;
                    break;
                }
            }
        }
        m_errno = m_fd < 0 ? errno : 0;
    }
    ~HiveLock() {
        if (m_fd >= 0) {
            flock(m_fd, LOCK_UN);
            close(m_fd);
        }
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;
    bool ok() const { return m_fd >= 0; }
    int error() const { return m_errno; }

private:
    int m_fd = -1;
    int m_errno = 0;
};

} // namespace

ConfigStore::ConfigStore(std::u16string hive) : ConfigStore(std::move(hive), ConfigFolder()) {}

ConfigStore::ConfigStore(std::u16string hive, const fs::path& folder)
    : m_hive(std::move(hive)), m_path(folder / (ToUtf8(m_hive) + ".conf")) {}

// A line counts only once its line feed is found. A key seen twice merges into the first. A
// repeated value name within a key overwrites the earlier value. Bad lines are skipped, but the
// number of the first bad line is kept for the message.
ConfigStore::Hive ConfigStore::Parse(std::string_view fileText, std::u16string& error) {
    Hive hive;
    error.clear();
    Key* current = nullptr;
    bool complete = false;
    size_t lineNumber = 0;
    size_t firstBadLine = 0;
    size_t start = 0;
    while (start < fileText.size()) {
        size_t end = fileText.find('\n', start);
        ++lineNumber;
        if (end == std::string_view::npos) {
            // A last line without its line feed was cut short: drop it.
            firstBadLine = firstBadLine ? firstBadLine : lineNumber;
            break;
        }
        std::string_view line = fileText.substr(start, end - start);
        start = end + 1;
        // "complete" ends up true only if "#end" is the very last line.
        if (line == kEndLine) {
            complete = true;
            continue;
        }
        complete = false;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // The writer escapes every control character, so a raw one means damage.
        bool raw = false;
        for (unsigned char c : line) {
            raw = raw || c < 0x20;
        }
        if (raw) {
            firstBadLine = firstBadLine ? firstBadLine : lineNumber;
            continue;
        }
        // A key line is the unescaped text between the brackets. If unescaping fails, control
        // falls through and the line is marked bad.
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            std::u16string name;
            if (Unescape(line.substr(1, line.size() - 2), name)) {
                current = &KeyFor(hive, name);
                continue;
            }
        } else if (current && line.size() > 2 && (line[0] == 's' || line[0] == 'd') &&
                   line[1] == ' ') {
            // The first "=" after the type letter ends the name, which is why Escape escapes "="
            // in names. A value line before any key line, or with an empty name, is marked bad.
            size_t equals = line.find('=', 2);
            std::u16string name, text;
            if (equals != std::string_view::npos && Unescape(line.substr(2, equals - 2), name) &&
                Unescape(line.substr(equals + 1), text) && !name.empty()) {
                Value value;
                if (line[0] == 'd') {
                    std::string digits = ToUtf8(text);
                    char* endPtr = nullptr;
                    errno = 0;
                    unsigned long number = std::strtoul(digits.c_str(), &endPtr, 10);
                    // A dword must be plain decimal that fits in 32 bits. "4294967296" or "12a"
                    // marks the line bad and the value is skipped.
                    if (digits.empty() || *endPtr != '\0' || errno != 0 || number > 0xFFFFFFFFul) {
                        firstBadLine = firstBadLine ? firstBadLine : lineNumber;
                        continue;
                    }
                    value.isDword = true;
                    value.dword = static_cast<uint32_t>(number);
                } else {
                    value.text = std::move(text);
                }
                if (Value* existing = FindValue(*current, name)) {
                    *existing = std::move(value);
                } else {
                    current->values.emplace_back(std::move(name), std::move(value));
                }
                continue;
            }
        }
        firstBadLine = firstBadLine ? firstBadLine : lineNumber;
    }
    if (!fileText.empty() && (!complete || firstBadLine)) {
        error = u"damaged";
        if (firstBadLine) {
            error += u" at line " + FromUtf8(std::to_string(firstBadLine));
        } else {
            error += u": the file ends early";
        }
    }
    return hive;
}

// Each key becomes a bracketed line with "[" and "]" escaped. Each value becomes "s " or "d ", the
// escaped name, "=", and then the escaped text or the decimal dword.
std::string ConfigStore::Serialise(const Hive& hive) {
    std::string out = "# Bibliant configuration\n";
    for (const Key& key : hive) {
        out += '[' + Escape(key.name, "[]") + "]\n";
        for (const auto& [name, value] : key.values) {
            out += value.isDword ? "d " : "s ";
            out += Escape(name, "=");
            out += '=';
            out += value.isDword ? std::to_string(value.dword) : Escape(value.text, "");
            out += '\n';
        }
    }
    out += kEndLine;
    out += '\n';
    return out;
}

// A file that cannot be opened yields an empty hive and no error. A damaged file yields its
// readable part, with a message left in m_error.
ConfigStore::Hive ConfigStore::ReadHive() {
    m_error.clear();
    FILE* file = std::fopen(m_path.c_str(), "rb");
    if (!file) {
        return {};
    }
    std::string bytes;
    char buffer[8192];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, n);
    }
    std::fclose(file);
    std::u16string damage;
    Hive hive = Parse(bytes, damage);
    if (!damage.empty()) {
        m_error = FormatMessage(text::kConfigDamaged, {FromUtf8(m_path.string())}) + u"\n" + damage;
    }
    return hive;
}

// The read, the change and the write all happen under the hive lock, so two writers cannot lose
// each other's changes. The folder is created and restricted to its owner first; errors from those
// two steps are ignored.
template <typename Change> bool ConfigStore::Modify(Change change) {
    std::error_code ec;
    fs::create_directories(m_path.parent_path(), ec);
    fs::permissions(m_path.parent_path(), fs::perms::owner_all, fs::perm_options::replace, ec);
    HiveLock lock(m_path);
    auto fail = [this](int errorNumber) {
        m_error = FormatMessage(text::kConfigWriteError, {FromUtf8(m_path.string())}) + u"\n" +
                  SystemErrorText(errorNumber);
        return false;
    };
    if (!lock.ok()) {
        return fail(lock.error());
    }
    Hive hive = ReadHive();
    if (!m_error.empty()) {
        // Keep the damaged file beside the new one so nothing that could not be read is lost.
        fs::path keep = m_path;
        keep += ".damaged";
        fs::copy_file(m_path, keep, fs::copy_options::overwrite_existing, ec);
    }
    // When change returns false the file is not written, and m_error keeps any damage message from
    // the read.
    if (!change(hive)) {
        return true; // nothing to change
    }
    int errorNumber = 0;
    if (!SafeWriteFile(m_path, Serialise(hive), kPrivateFile, errorNumber)) {
        return fail(errorNumber);
    }
    // The rewritten file replaces a damaged one, so the damage message no longer applies.
    m_error.clear();
    return true;
}

std::optional<std::u16string> ConfigStore::ReadString(std::u16string_view key,
                                                      std::u16string_view name) {
    Hive hive = ReadHive();
    Key* found = FindKey(hive, key);
    Value* value = found ? FindValue(*found, name) : nullptr;
    // A value stored as the other type counts as absent.
    if (!value || value->isDword) {
        return std::nullopt;
    }
    return value->text;
}

std::optional<uint32_t> ConfigStore::ReadDword(std::u16string_view key, std::u16string_view name) {
    Hive hive = ReadHive();
    Key* found = FindKey(hive, key);
    Value* value = found ? FindValue(*found, name) : nullptr;
    if (!value || !value->isDword) {
        return std::nullopt;
    }
    return value->dword;
}

bool ConfigStore::WriteString(std::u16string_view key, std::u16string_view name,
                              std::u16string_view value) {
    return WriteStrings(key, {{std::u16string(name), std::u16string(value)}});
}

bool ConfigStore::WriteStrings(
    std::u16string_view key, const std::vector<std::pair<std::u16string, std::u16string>>& values) {
    return Modify([&](Hive& hive) {
        Key& target = KeyFor(hive, key);
        for (const auto& [name, value] : values) {
            // The fields are, in order, isDword, text and dword, so this is a text value.
            Value stored{false, value, 0};
            if (Value* existing = FindValue(target, name)) {
                *existing = std::move(stored);
            } else {
                target.values.emplace_back(name, std::move(stored));
            }
        }
        return true;
    });
}

bool ConfigStore::WriteDword(std::u16string_view key, std::u16string_view name, uint32_t value) {
    return Modify([&](Hive& hive) {
        Key& target = KeyFor(hive, key);
        Value stored{true, {}, value};
        if (Value* existing = FindValue(target, name)) {
            *existing = std::move(stored);
        } else {
            target.values.emplace_back(std::u16string(name), std::move(stored));
        }
        return true;
    });
}

bool ConfigStore::DeleteValue(std::u16string_view key, std::u16string_view name) {
    return Modify([&](Hive& hive) {
        Key* target = FindKey(hive, key);
        // Returning false only skips the write; DeleteValue still returns true.
        if (!target) {
            return false;
        }
        auto& values = target->values;
        auto before = values.size();
        std::erase_if(values, [&](const auto& entry) { return SameName(entry.first, name); });
        return values.size() != before;
    });
}

bool ConfigStore::DeleteKey(std::u16string_view key) {
    return Modify([&](Hive& hive) {
        // Removes the key and every key below it: deleting "A\B" also removes "A\B\C" but keeps
        // "A\BC". Matching is case-insensitive.
        std::u16string prefix = std::u16string(key) + u"\\";
        auto before = hive.size();
        std::erase_if(hive, [&](const Key& entry) {
            return SameName(entry.name, key) ||
                   (entry.name.size() > prefix.size() &&
                    SameName(std::u16string_view(entry.name).substr(0, prefix.size()), prefix));
        });
        return hive.size() != before;
    });
}

bool ConfigStore::KeyExists(std::u16string_view key) {
    Hive hive = ReadHive();
    return FindKey(hive, key) != nullptr;
}

std::vector<std::u16string> ConfigStore::ValueNames(std::u16string_view key) {
    Hive hive = ReadHive();
    std::vector<std::u16string> names;
    if (Key* found = FindKey(hive, key)) {
        for (const auto& entry : found->values) {
            names.push_back(entry.first);
        }
    }
    return names;
}

namespace {

// A non-empty subkey is joined below kConfigurationKey with a backslash; an empty one gives the
// configuration key itself.
std::u16string ConfigurationKey(std::u16string_view subkey) {
    std::u16string key = kConfigurationKey;
    if (!subkey.empty()) {
        key += u'\\';
        key += subkey;
    }
    return key;
}

// Damage found in the store is written to the log once per run, not at every read.
void ReportDamageOnce(const ConfigStore& store) {
    static std::atomic<bool> reported{false};
    // exchange lets only the first caller that sees damage log it, even across threads; damage
    // seen by any later store is not logged.
    if (!store.LastError().empty() && !reported.exchange(true)) {
        ReportToLog(store.LastError());
    }
}

} // namespace

// Returns false when the value is missing or stored as a dword, and value is then left unchanged.
bool ReadConfigValue(std::u16string_view subkey, std::u16string_view name, std::u16string& value) {
    ConfigStore store;
    std::optional<std::u16string> found = store.ReadString(ConfigurationKey(subkey), name);
    ReportDamageOnce(store);
    if (!found) {
        return false;
    }
    value = std::move(*found);
    return true;
}

bool WriteConfigValue(std::u16string_view subkey, std::u16string_view name,
                      std::u16string_view value) {
    ConfigStore store;
    // A damaged file met here is copied to ".damaged" and rewritten by Modify, but it is not
    // logged.
    return store.WriteString(ConfigurationKey(subkey), name, value);
}

} // namespace vellox
