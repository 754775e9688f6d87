// Bibliant - personal reference manager.
// A Ui for tests: answers come from a queue prepared by the test, and every interaction is
// recorded with its text. An interaction without a prepared answer is recorded as unscripted
// and gets the cancelling answer.
#pragma once

#include "platform/ui.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace vellox {

class ScriptedUi : public Ui {
public:
    struct Event {
        std::string kind; // "message", "okcancel", "yesno", "yesnocancel", "prompt", "files",
                          // "folder", "editor", "colour", "progress", "progress-end", "wait",
                          // "wait-end", "range", "login", "balloon"
        std::u16string text;
        bool scripted = true;
    };

    // Answers, consumed in order by the interactions that take them.
    void PushAnswer(Answer answer);
    void PushText(std::optional<std::u16string> text);
    void PushFiles(std::vector<std::u16string> files);
    void PushEditor(std::function<bool(EditorForm&)> edit);
    void PushColour(std::optional<uint32_t> colour);
    void PushRange(std::optional<std::pair<long long, long long>> range);
    void PushLogin(std::optional<LoginChoice> login);
    // The progress display reports cancelled after `checks` more calls of ProgressCancelled.
    void CancelProgressAfter(int checks);
    // Runs `handle` (without the Ui's lock) at each call of ProgressCancelled, before it
    // answers: where a window would handle the keys and clicks that came meanwhile.
    void WhileWorkWaits(std::function<void()> handle);

    std::vector<Event> Events() const;
    // What each file chooser was asked to show, in order.
    std::vector<FileChoice> FileChoices() const;
    // Texts of the events of one kind, in order.
    std::vector<std::u16string> Texts(const std::string& kind) const;
    bool HasUnscripted() const;
    void ClearEvents();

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
    using Scripted =
        std::variant<Answer, std::optional<std::u16string>, std::vector<std::u16string>,
                     std::function<bool(EditorForm&)>, std::optional<uint32_t>,
                     std::optional<std::pair<long long, long long>>, std::optional<LoginChoice>>;
    template <typename T> bool Take(T& value);
    void Record(std::string kind, const std::u16string& text, bool scripted);

    mutable std::mutex m_mutex;
    std::deque<Scripted> m_answers;
    std::vector<Event> m_events;
    std::vector<FileChoice> m_fileChoices;
    int m_cancelAfter = -1;
    std::function<void()> m_whileWorkWaits;
};

} // namespace vellox
