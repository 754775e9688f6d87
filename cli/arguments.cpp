// Bibliant - personal reference manager.
// Command-line arguments of one subcommand.
#include "cli/arguments.h"

namespace vellox::cli {

// Removes only the first match, so a repeated flag leaves its other copy for UnknownOption to
// report. Items after the "--" marker are never treated as flags.
bool Arguments::TakeFlag(const std::string& name) {
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (*it == "--") {
            break;
        }
        if (*it == name) {
            m_items.erase(it);
            return true;
        }
    }
    return false;
}

// Accepts both "NAME VALUE" and "NAME=VALUE", and whichever form comes first before "--" is used.
// Each erase is followed at once by a return, so the invalidated iterator is never advanced.
std::optional<std::string> Arguments::TakeOption(const std::string& name) {
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (*it == "--") {
            break;
        }
        if (*it == name) {
            // A trailing name with no value is removed and recorded in m_error. RejectLeftovers
            // then reports the missing value instead of an unknown option.
            if (it + 1 == m_items.end()) {
                m_error = "option " + name + " needs a value";
                m_items.erase(it);
                return std::nullopt;
            }
            std::string value = *(it + 1);
            m_items.erase(it, it + 2);
            return value;
        }
        if (it->rfind(name + "=", 0) == 0) {
            std::string value = it->substr(name.size() + 1);
            m_items.erase(it);
            return value;
        }
    }
    return std::nullopt;
}

// Stops at the first absent or valueless occurrence, so "--tag a --tag=b" gives {a, b}.
std::vector<std::string> Arguments::TakeAll(const std::string& name) {
    std::vector<std::string> values;
    while (auto value = TakeOption(name)) {
        values.push_back(*value);
    }
    return values;
}

// Options that were not taken are skipped, so callers must take options first; otherwise the value
// in "--to X" would come back as a positional. The marker itself is kept, so each later call
// returns the next item after it.
std::optional<std::string> Arguments::TakePositional() {
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (*it == "--") {
            if (it + 1 == m_items.end()) {
                return std::nullopt;
            }
            std::string value = *(it + 1);
            m_items.erase(it + 1);
            return value;
        }
        if (it->size() > 1 && (*it)[0] == '-' && (*it)[1] == '-') {
            continue;
        }
        std::string value = *it;
        m_items.erase(it);
        return value;
    }
    return std::nullopt;
}

std::optional<std::string> Arguments::UnknownOption() const {
    for (const std::string& item : m_items) {
        if (item == "--") {
            break;
        }
        if (item.size() > 1 && item[0] == '-' && item[1] == '-') {
            return item;
        }
    }
    return std::nullopt;
}

} // namespace vellox::cli
