// Bibliant - personal reference manager.
// Command-line arguments of one subcommand: options are taken out by name, what remains are
// the positional arguments in order.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vellox::cli {

class Arguments {
public:
    explicit Arguments(std::vector<std::string> items) : m_items(std::move(items)) {}

    // True (and removed) when the flag is present.
    bool TakeFlag(const std::string& name);
    // The value after the option ("--kind article" or "--kind=article"), removed; nullopt when
    // absent. A missing value is an error (see Error()).
    std::optional<std::string> TakeOption(const std::string& name);
    // Every value of a repeatable option, in order.
    std::vector<std::string> TakeAll(const std::string& name);
    // The first remaining argument, removed.
    std::optional<std::string> TakePositional();
    // Remaining arguments.
    const std::vector<std::string>& Rest() const { return m_items; }
    // An option that was not expected: the first remaining argument starting with "--".
    std::optional<std::string> UnknownOption() const;
    const std::string& Error() const { return m_error; }

private:
    std::vector<std::string> m_items;
    std::string m_error;
};

} // namespace vellox::cli
