// Bibliant - personal reference manager.
// The main window's local search: the query (term list), the last report with its links and
// return point, the actions behind the report's links and the hot-terms list's clicks.
// Owned by the main window; main thread only. Views draw the report and call back here.
#pragma once

#include "search/local_search.h"
#include "search/search_term.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace vellox {

class CVELLOXDlg;
class CSearchDlg;
class Cvellox_libApp;
class Ui;

class SearchResults {
public:
    SearchResults(CVELLOXDlg& dlg, Cvellox_libApp& app, Ui& ui);
    SearchResults(const SearchResults&) = delete;
    SearchResults& operator=(const SearchResults&) = delete;

    SearchTermList& Terms() { return m_terms; }
    const SearchTermList& Terms() const { return m_terms; }

    // Evaluates the terms against every title and shows the new report; with no words the
    // report is cleared. The status line shows "Searching %.1lf%%" on the way.
    void Run();
    // Opening or closing a library: terms and report are emptied.
    void Clear();

    // The last report; its rtf is empty when there is none.
    const SearchReport& Report() const { return m_report; }
    bool HasReport() const { return !m_report.rtf.empty(); }
    // The report as the view shows it (the text that link positions count in).
    const std::u16string& VisibleText() const { return m_visible; }
    int TitlesFound() const { return m_report.TitlesListed(); }
    // The last "Title N" link followed: start and end, both -1 when unset.
    std::pair<long, long> ReturnPoint() const { return m_returnPoint; }

    // ---- The "Search Results" control ---------------------------------------------------
    // Shown while a report exists and another view is shown in its place.
    bool ResultsControlVisible() const { return HasReport() && !m_reportShown; }
    bool ReportShown() const { return m_reportShown; }
    // The view tells when it shows something else (a preview, the log, a file).
    void SetReportShown(bool shown) { m_reportShown = shown; }
    // Using the control: the report is shown again; the range to select (the return point)
    // when one is set.
    std::optional<std::pair<long, long>> ShowReportAgain();

    // ---- Report links ----------------------------------------------------------------------
    enum class LinkKind { None, WebAddress, ClearLog, Title, Help, Term };
    enum class TermAction { DeleteTerm, SearchInTitle, DeleteAllTerms };
    // A click on the report between visible positions `start` and `end`.
    LinkKind OnReportLink(long start, long end);
    // The term whose link was clicked last (text and rank among equal words).
    const std::u16string& PendingTerm() const { return m_pendingTerm; }
    int PendingRank() const { return m_pendingRank; }
    // One of the term menu's items on the pending term.
    void DoTermAction(TermAction action);

    // ---- Hot terms -------------------------------------------------------------------------
    // Single click on entry `row`: the hint on the status line, and the tip the first time.
    void OnHotTermClick(size_t row);
    // Double click: the entry's text without its "(author)"/"(journal)" part is added to the
    // query (Ctrl: as a new term joined by OR; Shift: negated) and the search runs.
    void OnHotTermDoubleClick(size_t row, bool ctrl, bool shift);
    // The same with a keyword; message 214 and the reason on failure.
    bool AddHotTerm(std::u16string_view keyword, bool newGroup, bool negate);

    // Hooks of the view; unset ones are skipped.
    std::function<void()> onReportChanged;
    // The term menu ("Delete Term", "Search in Title", "Delete All Terms"); nullopt when
    // dismissed. Unset, the click only remembers the pending term.
    std::function<std::optional<TermAction>(const std::u16string& term)> chooseTermAction;
    // Offers a link text to the help system; true when it was a help topic.
    std::function<bool(const std::u16string& topic)> openHelpTopic;
    std::function<void(const std::u16string& address)> openWebAddress;
    // Shows a tip box with its caption ("Bibliant Tip"). Unset, the tip is a message box.
    std::function<void(const std::u16string& caption, const std::u16string& text)> showTip;
    // The search dialog; returns the query on OK. Unset, the query is asked for with a
    // prompt.
    std::function<std::optional<std::u16string>(CSearchDlg& dialog)> showSearchDialog;

private:
    void Changed();
    int RankOfLink(long start, long end, const std::u16string& text) const;

    CVELLOXDlg& m_dlg;
    Cvellox_libApp& m_app;
    Ui& m_ui;
    SearchTermList m_terms;
    SearchReport m_report;
    std::u16string m_visible;
    std::pair<long, long> m_returnPoint{-1, -1};
    bool m_reportShown = false;
    bool m_tipShown = false;
    std::u16string m_pendingTerm;
    int m_pendingRank = -1;
};

} // namespace vellox
