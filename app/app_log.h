// Bibliant - personal reference manager.
// The log and the status line: the models through which every part of the program reports in
// the background. Both belong to the main thread; views observe them.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellox {

// "\n" becomes " - " and non-printable characters are removed from both ends.
std::u16string CleanLogText(std::u16string_view text);
// The time stamp, " - " and the text; the text alone when the time stamp is empty.
std::u16string FormatLogEntry(std::u16string_view timeStamp, std::u16string_view text);

class AppLog {
public:
    static constexpr size_t kMaxEntries = 500;
    using Observer = std::function<void()>;

    // Appends a formatted entry; the oldest entry goes first when the log is full.
    void Add(std::u16string entry);
    void Clear();
    // Oldest first.
    const std::deque<std::u16string>& Entries() const { return m_entries; }
    size_t Count() const { return m_entries.size(); }

    // The log link: hidden while the log is empty (and its view closed); "%d log %s" with
    // "entry" or "entries", or "Close Log" while the log view is shown.
    bool LinkVisible() const;
    std::u16string LinkCaption() const;
    std::u16string LinkTip() const;

    // The log view: shown or not, and its lines: the "Clear Log" link, then the entries
    // newest first, numbered from 1.
    void SetViewShown(bool shown);
    bool ViewShown() const { return m_viewShown; }
    std::vector<std::pair<int, std::u16string>> ViewEntries() const;

    // Called after every change of entries or of the view state.
    void Subscribe(Observer observer) { m_observers.push_back(std::move(observer)); }

private:
    void Changed();

    std::deque<std::u16string> m_entries;
    bool m_viewShown = false;
    std::vector<Observer> m_observers;
};

class StatusLine {
public:
    using Observer = std::function<void(const std::u16string&)>;
    void Set(std::u16string text);
    const std::u16string& Text() const { return m_text; }
    void Subscribe(Observer observer) { m_observers.push_back(std::move(observer)); }

private:
    std::u16string m_text;
    std::vector<Observer> m_observers;
};

} // namespace vellox
