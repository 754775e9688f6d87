// Bibliant - personal reference manager.
// The command line's Ui: messages go to standard error; questions are answered OK by --yes,
// asked on the terminal when there is one, and refused otherwise (the question is shown and
// the command fails). Choosers and forms cannot be shown and are cancelled.
#pragma once

#include "platform/ui.h"

#include <string>

namespace vellox::cli {

class CliUi : public Ui {
public:
    CliUi(bool assumeYes, bool verbose);

    // True when a question was refused for want of a terminal.
    bool Refused() const { return m_refused; }

    void ShowMessage(const std::u16string& text, MessageKind kind) override;
    Answer AskOkCancel(const std::u16string& text) override;
    Answer AskYesNo(const std::u16string& text) override;
    Answer AskYesNoCancel(const std::u16string& text) override;
    std::optional<std::u16string> PromptText(const std::u16string& prompt,
                                             const std::u16string& initial) override;
    std::vector<std::u16string> ChooseFiles(const FileChoice& choice) override;
    std::optional<std::u16string> ChooseFolder(const std::u16string& title,
                                               const std::u16string& initial) override;
    bool EditRecord(EditorForm& form) override;
    std::optional<uint32_t> ChooseColour(uint32_t initial,
                                         std::array<uint32_t, 16>& customColours) override;
    void BeginProgress(const std::u16string& caption) override;
    void SetProgress(const std::u16string& text, int percent) override;
    bool ProgressCancelled() override;
    void EndProgress() override;
    void BeginWait(const std::u16string& text) override;
    void EndWait() override;
    bool ChooseRange(RangeChoice& choice) override;
    bool AskLogin(LoginChoice& choice) override;
    bool ShowBalloon(const std::u16string& text) override;

private:
    // Reads y/n from the terminal; nullopt without one.
    std::optional<bool> AskTerminal(const std::u16string& text, const char* choices);
    bool m_assumeYes;
    bool m_verbose;
    bool m_interactive;
    bool m_refused = false;
};

} // namespace vellox::cli
