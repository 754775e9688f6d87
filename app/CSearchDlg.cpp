// Bibliant - personal reference manager.
// The search dialog's logic.
#include "app/CSearchDlg.h"

#include "app/VELLOXDlg.h"
#include "app/search_results.h"
#include "platform/config_store.h"
#include "platform/messages.h"
#include "platform/ui.h"
#include "styles/text/string_tools.h"

#include <algorithm>

namespace vellox {
namespace {

// The config value names of the history: index 3 gives "ST_3", so the entries run from "ST_0" to
// "ST_9".
std::u16string HistoryName(int i) {
    return u"ST_" + FromNumber(i);
}

} // namespace

CSearchDlg::CSearchDlg(CVELLOXDlg& dlg, Ui& ui) : m_dlg(dlg), m_ui(ui) {}

const char16_t* CSearchDlg::ExamplesText() {
    return text::kSearchExamples;
}

// Reads from "ST_0" upwards and stops at the first value that cannot be read, so a missing entry
// hides every later one; the result holds at most kHistorySize values.
std::vector<std::u16string> CSearchDlg::LoadHistory() {
    std::vector<std::u16string> history;
    for (int i = 0; i < kHistorySize; ++i) {
        std::u16string value;
        if (!ReadConfigValue(kHistoryKey, HistoryName(i), value)) {
            break;
        }
        history.push_back(std::move(value));
    }
    return history;
}

bool CSearchDlg::SaveHistory(const std::vector<std::u16string>& history) {
    // Only the first kHistorySize entries are written; stored values beyond history.size() are
    // neither written nor removed here.
    for (size_t i = 0; i < history.size() && i < static_cast<size_t>(kHistorySize); ++i) {
        if (!WriteConfigValue(kHistoryKey, HistoryName(static_cast<int>(i)), history[i])) {
            return false;
        }
    }
    return true;
}

bool CSearchDlg::Open() {
    if (!m_dlg.RequireOpenLibrary(true)) {
        return false;
    }
    // The query field starts from the current search terms. The selection is reset to -1, so the
    // next OnQueryTyped searches the hot terms from row 0.
    m_query = QueryText(m_dlg.Search().Terms());
    m_history = LoadHistory();
    m_hotTerms = m_dlg.HotTerms().Terms();
    m_selected = -1;
    return true;
}

bool CSearchDlg::DoModal() {
    if (!Open()) {
        return false;
    }
    SearchResults& search = m_dlg.Search();
    while (true) {
        // The view's dialog hook is used when set, else a prompt pre-filled with m_query; nullopt
        // means the user cancelled.
        const std::optional<std::u16string> answer =
            search.showSearchDialog ? search.showSearchDialog(*this)
                                    : m_ui.PromptText(text::kSearchDialogCaption, m_query);
        if (!answer) {
            return false;
        }
        switch (Search(*answer)) {
        case Outcome::Searched:
            return true;
        case Outcome::EmptyQuery:
            return false;
        // Search has already put the typed text into m_query, so the next pass shows it again.
        case Outcome::ParseFailed:
            break; // opens again with the typed text
        }
    }
}

void CSearchDlg::SelectHotTerm(int row) {
    if (row < 0 || row >= static_cast<int>(m_hotTerms.size())) {
        return;
    }
    m_selected = row;
    m_query = HotTermSearchText(m_hotTerms[static_cast<size_t>(row)].text);
}

int CSearchDlg::OnQueryTyped(std::u16string_view text, size_t caret, bool hasSelection) {
    m_query = text;
    // No hot term is selected while text is selected, when there are no hot terms, or when the
    // caret lies past the text.
    if (hasSelection || m_hotTerms.empty() || caret > text.size()) {
        return -1;
    }
    // The word runs between spaces around the caret: in "foo bar" with caret 5, start is 4 and end
    // is 7, giving "bar".
    size_t start = caret;
    while (start > 0 && text[start - 1] != u' ') {
        --start;
    }
    size_t end = caret;
    while (end < text.size() && text[end] != u' ') {
        ++end;
    }
    std::u16string word(text.substr(start, end - start));
    const size_t n = m_hotTerms.size();
    // Matching starts after the current row and wraps, so repeated typing cycles through matches.
    // When no term matches, the word loses its last character and the search repeats, e.g. "bax"
    // then "ba".
    const size_t first = m_selected < 0 ? 0 : static_cast<size_t>(m_selected) + 1;
    while (!word.empty()) {
        for (size_t k = 0; k < n; ++k) {
            const size_t row = (first + k) % n;
            if (StartsWithNoCase(m_hotTerms[row].text, word)) {
                m_selected = static_cast<int>(row);
                return m_selected;
            }
        }
        word.pop_back();
    }
    return -1;
}

CSearchDlg::Outcome CSearchDlg::Search(std::u16string_view query) {
    // A new non-empty query goes to the front, and the oldest entry is dropped first when the
    // history is full. A failed save is not reported.
    const std::u16string trimmed = Trim(query);
    if (!trimmed.empty() &&
        std::find(m_history.begin(), m_history.end(), trimmed) == m_history.end()) {
        if (m_history.size() >= static_cast<size_t>(kHistorySize)) {
            m_history.pop_back();
        }
        m_history.insert(m_history.begin(), trimmed);
        SaveHistory(m_history);
    }
    if (trimmed.empty()) {
        return Outcome::EmptyQuery;
    }
    SearchResults& search = m_dlg.Search();
    SearchTermList& terms = search.Terms();
    // The untrimmed query is parsed into a cleared list, and the list is cleared again on failure
    // so no partial terms remain.
    Clear(terms);
    std::u16string error;
    if (!ParseLocal(query, terms, error)) {
        m_ui.ShowMessage(error, MessageKind::Warning);
        Clear(terms);
        m_query = query;
        return Outcome::ParseFailed;
    }
    search.Run();
    return Outcome::Searched;
}

} // namespace vellox
