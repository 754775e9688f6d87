// Bibliant - personal reference manager.
// The log and the status line.
#include "app/app_log.h"

#include "platform/messages.h"
#include "styles/text/string_tools.h"

namespace vellox {

// The replacement runs on the already trimmed text, so only line breaks inside it become
// separators; for example "a\nb" becomes "a - b".
std::u16string CleanLogText(std::u16string_view text) {
    std::u16string result = TrimToPrintable(text);
    ReplaceAll(result, u"\n", u" - ");
    return result;
}

std::u16string FormatLogEntry(std::u16string_view timeStamp, std::u16string_view text) {
    if (timeStamp.empty()) {
        return std::u16string(text);
    }
    std::u16string entry(timeStamp);
    entry += u" - ";
    entry += text;
    return entry;
}

void AppLog::Add(std::u16string entry) {
    // Drops the oldest entries until a slot is free, so the count never exceeds kMaxEntries (500)
    // after the push.
    while (m_entries.size() >= kMaxEntries) {
        m_entries.pop_front();
    }
    m_entries.push_back(std::move(entry));
    Changed();
}

void AppLog::Clear() {
    m_entries.clear();
    Changed();
}

// The link stays visible while the view is open even after Clear empties the log, so the view can
// still be closed.
bool AppLog::LinkVisible() const {
    return m_viewShown || !m_entries.empty();
}

// Only a count of exactly 1 takes the singular; 0 takes the plural, though the caption is empty at
// 0.
static std::u16string EntryWord(size_t count) {
    return count == 1 ? text::kLogEntry : text::kLogEntries;
}

std::u16string AppLog::LinkCaption() const {
    if (m_viewShown) {
        return text::kCloseLog;
    }
    if (m_entries.empty()) {
        return {};
    }
    return FormatMessage(text::kLogLinkCaption,
                         {FromNumber(m_entries.size()), EntryWord(m_entries.size())});
}

std::u16string AppLog::LinkTip() const {
    if (m_viewShown) {
        return text::kCloseLogTip;
    }
    if (m_entries.empty()) {
        return {};
    }
    return FormatMessage(text::kLogLinkTip, {EntryWord(m_entries.size())});
}

void AppLog::SetViewShown(bool shown) {
    m_viewShown = shown;
    Changed();
}

// Walks from the back so the newest entry gets number 1; for example, entries a, b, c give (1,c),
// (2,b), (3,a).
std::vector<std::pair<int, std::u16string>> AppLog::ViewEntries() const {
    std::vector<std::pair<int, std::u16string>> lines;
    lines.reserve(m_entries.size());
    int number = 1;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        lines.emplace_back(number++, *it);
    }
    return lines;
}

// Observers run synchronously in subscription order, and none can be removed.
void AppLog::Changed() {
    for (const Observer& observer : m_observers) {
        observer();
    }
}

// Observers receive the stored text, so they see the new value.
void StatusLine::Set(std::u16string text) {
    m_text = std::move(text);
    for (const Observer& observer : m_observers) {
        observer(m_text);
    }
}

} // namespace vellox
