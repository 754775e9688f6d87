// Bibliant - personal reference manager.
// The command line's Ui.
#include "cli/cli_ui.h"

#include "platform/text_convert.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace vellox::cli {
namespace {

void Print(const std::u16string& text) {
    std::fprintf(stderr, "%s\n", ToUtf8(text).c_str());
}

} // namespace

// Questions are written to standard error and answered on standard input, so both must be
// terminals.
CliUi::CliUi(bool assumeYes, bool verbose)
    : m_assumeYes(assumeYes), m_verbose(verbose),
      m_interactive(isatty(STDIN_FILENO) && isatty(STDERR_FILENO)) {}

void CliUi::ShowMessage(const std::u16string& text, MessageKind) {
    Print(text);
}

// Without a terminal the question is still printed, then marked refused so the command can fail.
// End of input on a terminal counts as a plain no, not a refusal. An answer is yes only when it
// starts with y or o in either case, so an empty line takes the capitalised default.
std::optional<bool> CliUi::AskTerminal(const std::u16string& text, const char* choices) {
    if (!m_interactive) {
        Print(text);
        std::fprintf(stderr, "(no terminal to answer on; use --yes to answer OK)\n");
        m_refused = true;
        return std::nullopt;
    }
    std::fprintf(stderr, "%s %s ", ToUtf8(text).c_str(), choices);
    std::string line;
    if (!std::getline(std::cin, line)) {
        return false;
    }
    return !line.empty() && (line[0] == 'y' || line[0] == 'Y' || line[0] == 'o' || line[0] == 'O');
}

// A refusal and a no both become Cancel.
Answer CliUi::AskOkCancel(const std::u16string& text) {
    if (m_assumeYes) {
        return Answer::Ok;
    }
    auto yes = AskTerminal(text, "[ok/Cancel]");
    return yes.value_or(false) ? Answer::Ok : Answer::Cancel;
}

Answer CliUi::AskYesNo(const std::u16string& text) {
    if (m_assumeYes) {
        return Answer::Yes;
    }
    auto yes = AskTerminal(text, "[y/N]");
    return yes.value_or(false) ? Answer::Yes : Answer::No;
}

// Only a missing terminal gives Cancel; end of input and any other answer give No.
Answer CliUi::AskYesNoCancel(const std::u16string& text) {
    if (m_assumeYes) {
        return Answer::Yes;
    }
    auto yes = AskTerminal(text, "[y/N]");
    if (!yes) {
        return Answer::Cancel;
    }
    return *yes ? Answer::Yes : Answer::No;
}

// An empty line keeps `initial`. End of input gives nullopt without marking the question refused.
std::optional<std::u16string> CliUi::PromptText(const std::u16string& prompt,
                                                const std::u16string& initial) {
    if (!m_interactive) {
        Print(prompt);
        m_refused = true;
        return std::nullopt;
    }
    std::fprintf(stderr, "%s [%s] ", ToUtf8(prompt).c_str(), ToUtf8(initial).c_str());
    std::string line;
    if (!std::getline(std::cin, line)) {
        return std::nullopt;
    }
    return line.empty() ? initial : FromUtf8(line);
}

// Choosers and forms return their cancelled result at once, without reading the terminal or
// marking a refusal.
std::vector<std::u16string> CliUi::ChooseFiles(const FileChoice&) {
    return {};
}

std::optional<std::u16string> CliUi::ChooseFolder(const std::u16string&, const std::u16string&) {
    return std::nullopt;
}

bool CliUi::EditRecord(EditorForm&) {
    return false;
}

std::optional<uint32_t> CliUi::ChooseColour(uint32_t, std::array<uint32_t, 16>&) {
    return std::nullopt;
}

void CliUi::BeginProgress(const std::u16string& caption) {
    if (m_verbose) {
        Print(caption);
    }
}

void CliUi::SetProgress(const std::u16string& text, int) {
    if (m_verbose) {
        Print(text);
    }
}

// Never reports a cancellation, so callers that poll it never stop early.
bool CliUi::ProgressCancelled() {
    return false;
}
void CliUi::EndProgress() {}

void CliUi::BeginWait(const std::u16string& text) {
    if (m_verbose) {
        Print(text);
    }
}

void CliUi::EndWait() {}

// Accepts the range exactly as passed in and leaves it unchanged.
bool CliUi::ChooseRange(RangeChoice&) {
    return true;
}

bool CliUi::AskLogin(LoginChoice&) {
    return false;
}

// Reports success even when nothing is printed.
bool CliUi::ShowBalloon(const std::u16string& text) {
    if (m_verbose && !text.empty()) {
        Print(text);
    }
    return true;
}

} // namespace vellox::cli
