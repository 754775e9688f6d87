// Bibliant - personal reference manager.
// The "Search Bibliant" dialog's logic: the query field with its history, the copy of the
// hot-terms list and its selection while typing, the examples, and the search itself.
// The view shows the dialog and calls in; without a view the query is asked with a prompt.
#pragma once

#include "search/hot_terms.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

class CVELLOXDlg;
class Ui;

class CSearchDlg {
public:
    static constexpr int kHistorySize = 10;
    static constexpr char16_t kHistoryKey[] = u"OnDB_LOC";

    CSearchDlg(CVELLOXDlg& dlg, Ui& ui);

    // Fills the dialog: the query text of the current terms, the history and the hot terms.
    // False, after message 175, when no library is open.
    bool Open();
    // Open, then show the dialog (the view's, or a prompt) until a search ran or the user
    // cancelled; a query that cannot be parsed shows its error and opens the dialog again
    // with the typed text. True when a search ran.
    bool DoModal();

    const std::u16string& Query() const { return m_query; }
    void SetQuery(std::u16string query) { m_query = std::move(query); }
    // Newest first.
    const std::vector<std::u16string>& History() const { return m_history; }
    const std::vector<HotTerm>& HotTerms() const { return m_hotTerms; }
    int SelectedHotTerm() const { return m_selected; }
    static const char16_t* ExamplesText();

    // Selecting a hot term puts its text, cut before the first '(' and trimmed, into the
    // query field.
    void SelectHotTerm(int row);
    // Typing with a caret and no selection: the word at the caret selects the next hot term
    // that begins with it (wrapping), shortening the word until one does. The selected row,
    // or -1 when none was selected.
    int OnQueryTyped(std::u16string_view text, size_t caret, bool hasSelection);

    enum class Outcome { Searched, EmptyQuery, ParseFailed };
    // OK: the query goes into the history, is parsed into a new term list and searched.
    Outcome Search(std::u16string_view query);

    // The history stored under "OnDB_LOC": "ST_0" (newest) upwards to the first missing value.
    static std::vector<std::u16string> LoadHistory();
    // Writes "ST_0".."ST_n"; stops at the first value that cannot be written.
    static bool SaveHistory(const std::vector<std::u16string>& history);

private:
    CVELLOXDlg& m_dlg;
    Ui& m_ui;
    std::u16string m_query;
    std::vector<std::u16string> m_history;
    std::vector<HotTerm> m_hotTerms;
    int m_selected = -1;
};

} // namespace vellox
