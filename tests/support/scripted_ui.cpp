// Bibliant - personal reference manager.
// ScriptedUi: prepared answers and a record of every interaction.
#include "support/scripted_ui.h"

namespace vellox {

// Only the front of the queue is examined. If the front answer has another type, nothing is
// consumed and the caller keeps its default, so a mistyped answer holds back every later one until
// an interaction of its type comes. Callers already hold m_mutex.
template <typename T> bool ScriptedUi::Take(T& value) {
    if (m_answers.empty() || !std::holds_alternative<T>(m_answers.front())) {
        return false;
    }
    value = std::move(std::get<T>(m_answers.front()));
    m_answers.pop_front();
    return true;
}

// Every caller holds m_mutex. `scripted` is false when the interaction found no matching answer at
// the front of the queue.
void ScriptedUi::Record(std::string kind, const std::u16string& text, bool scripted) {
    m_events.push_back(Event{std::move(kind), text, scripted});
}

void ScriptedUi::PushAnswer(Answer answer) {
    std::lock_guard lock(m_mutex);
    // All Push methods share one queue, so the order of pushes across answer types must follow the
    // order of the interactions.
    m_answers.emplace_back(answer);
}

void ScriptedUi::PushText(std::optional<std::u16string> text) {
    std::lock_guard lock(m_mutex);
    m_answers.emplace_back(std::move(text));
}

void ScriptedUi::PushFiles(std::vector<std::u16string> files) {
    std::lock_guard lock(m_mutex);
    m_answers.emplace_back(std::move(files));
}

void ScriptedUi::PushEditor(std::function<bool(EditorForm&)> edit) {
    std::lock_guard lock(m_mutex);
    m_answers.emplace_back(std::move(edit));
}

void ScriptedUi::PushColour(std::optional<uint32_t> colour) {
    std::lock_guard lock(m_mutex);
    m_answers.emplace_back(colour);
}

void ScriptedUi::PushRange(std::optional<std::pair<long long, long long>> range) {
    std::lock_guard lock(m_mutex);
    m_answers.emplace_back(range);
}

void ScriptedUi::PushLogin(std::optional<LoginChoice> login) {
    std::lock_guard lock(m_mutex);
    m_answers.emplace_back(std::move(login));
}

void ScriptedUi::CancelProgressAfter(int checks) {
    std::lock_guard lock(m_mutex);
    // A negative count, which is the default of -1, means progress is never reported as cancelled.
    m_cancelAfter = checks;
}

std::vector<ScriptedUi::Event> ScriptedUi::Events() const {
    std::lock_guard lock(m_mutex);
    // The events are returned as a copy made under the lock, so the caller can read them while
    // other threads keep recording.
    return m_events;
}

std::vector<FileChoice> ScriptedUi::FileChoices() const {
    std::lock_guard lock(m_mutex);
    return m_fileChoices;
}

std::vector<std::u16string> ScriptedUi::Texts(const std::string& kind) const {
    std::lock_guard lock(m_mutex);
    std::vector<std::u16string> texts;
    for (const Event& event : m_events) {
        if (event.kind == kind) {
            texts.push_back(event.text);
        }
    }
    return texts;
}

bool ScriptedUi::HasUnscripted() const {
    std::lock_guard lock(m_mutex);
    for (const Event& event : m_events) {
        if (!event.scripted) {
            return true;
        }
    }
    return false;
}

void ScriptedUi::ClearEvents() {
    std::lock_guard lock(m_mutex);
    // Only the records are cleared; answers still queued and the cancel count stay as they are.
    m_events.clear();
    m_fileChoices.clear();
}

void ScriptedUi::ShowMessage(const std::u16string& text, MessageKind) {
    std::lock_guard lock(m_mutex);
    Record("message", text, true);
}

Answer ScriptedUi::AskOkCancel(const std::u16string& text) {
    std::lock_guard lock(m_mutex);
    // With no matching answer, the preset default is returned; here that is Cancel, while AskYesNo
    // defaults to No.
    Answer answer = Answer::Cancel;
    Record("okcancel", text, Take(answer));
    return answer;
}

Answer ScriptedUi::AskYesNo(const std::u16string& text) {
    std::lock_guard lock(m_mutex);
    Answer answer = Answer::No;
    Record("yesno", text, Take(answer));
    return answer;
}

Answer ScriptedUi::AskYesNoCancel(const std::u16string& text) {
    std::lock_guard lock(m_mutex);
    Answer answer = Answer::Cancel;
    Record("yesnocancel", text, Take(answer));
    return answer;
}

std::optional<std::u16string> ScriptedUi::PromptText(const std::u16string& prompt,
                                                     const std::u16string&) {
    std::lock_guard lock(m_mutex);
    std::optional<std::u16string> text;
    Record("prompt", prompt, Take(text));
    return text;
}

std::vector<std::u16string> ScriptedUi::ChooseFiles(const FileChoice& choice) {
    std::lock_guard lock(m_mutex);
    std::vector<std::u16string> files;
    // The chooser's request is recorded even without an answer. In that case the file list
    // returned is empty.
    m_fileChoices.push_back(choice);
    Record("files", choice.title, Take(files));
    return files;
}

std::optional<std::u16string> ScriptedUi::ChooseFolder(const std::u16string& title,
                                                       const std::u16string&) {
    std::lock_guard lock(m_mutex);
    std::optional<std::u16string> folder;
    Record("folder", title, Take(folder));
    return folder;
}

// The editor function runs after the lock is released. It may therefore call back into this Ui,
// for example to show a message, without deadlocking on the non-recursive mutex.
bool ScriptedUi::EditRecord(EditorForm& form) {
    std::function<bool(EditorForm&)> edit;
    {
        std::lock_guard lock(m_mutex);
        Record("editor", form.caption, Take(edit));
    }
    return edit ? edit(form) : false;
}

// The custom colours are left untouched, and the event is recorded with empty text.
std::optional<uint32_t> ScriptedUi::ChooseColour(uint32_t, std::array<uint32_t, 16>&) {
    std::lock_guard lock(m_mutex);
    std::optional<uint32_t> colour;
    Record("colour", u"", Take(colour));
    return colour;
}

void ScriptedUi::BeginProgress(const std::u16string& caption) {
    std::lock_guard lock(m_mutex);
    Record("progress", caption, true);
}

void ScriptedUi::SetProgress(const std::u16string& text, int) {
    std::lock_guard lock(m_mutex);
    Record("progress", text, true);
}

void ScriptedUi::WhileWorkWaits(std::function<void()> handle) {
    std::lock_guard lock(m_mutex);
    m_whileWorkWaits = std::move(handle);
}

// The handler is copied under the lock and run without it, so it may call other methods of this
// Ui.
bool ScriptedUi::ProgressCancelled() {
    std::function<void()> handle;
    {
        std::lock_guard lock(m_mutex);
        handle = m_whileWorkWaits;
    }
    if (handle) {
        handle();
    }
    std::lock_guard lock(m_mutex);
    // After CancelProgressAfter(2), calls give false, false, then true on every later call, since
    // the count stays at 0.
    if (m_cancelAfter < 0) {
        return false;
    }
    if (m_cancelAfter == 0) {
        return true;
    }
    --m_cancelAfter;
    return false;
}

void ScriptedUi::EndProgress() {
    std::lock_guard lock(m_mutex);
    Record("progress-end", u"", true);
}

void ScriptedUi::BeginWait(const std::u16string& text) {
    std::lock_guard lock(m_mutex);
    Record("wait", text, true);
}

void ScriptedUi::EndWait() {
    std::lock_guard lock(m_mutex);
    Record("wait-end", u"", true);
}

bool ScriptedUi::ChooseRange(RangeChoice& choice) {
    std::lock_guard lock(m_mutex);
    std::optional<std::pair<long long, long long>> range;
    Record("range", choice.message, Take(range));
    // An empty queue, an answer of another type and a queued nullopt all return false and leave
    // `choice` unchanged.
    if (!range) {
        return false;
    }
    choice.first = range->first;
    choice.last = range->second;
    return true;
}

bool ScriptedUi::AskLogin(LoginChoice& choice) {
    std::lock_guard lock(m_mutex);
    std::optional<LoginChoice> login;
    Record("login", choice.message, Take(login));
    if (!login) {
        return false;
    }
    // Only user, password and group are copied back; the message stays what the caller set.
    choice.user = login->user;
    choice.password = login->password;
    choice.group = login->group;
    return true;
}

bool ScriptedUi::ShowBalloon(const std::u16string& text) {
    std::lock_guard lock(m_mutex);
    Record("balloon", text, true);
    // Always reports the balloon as shown.
    return true;
}

} // namespace vellox
