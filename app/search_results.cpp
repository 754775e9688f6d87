// Bibliant - personal reference manager.
// The main window's local search: running it, the report's links and the hot-term clicks.
#include "app/search_results.h"

#include "app/VELLOXDlg.h"
#include "app/vellox_lib.h"
#include "platform/messages.h"
#include "platform/ui.h"
#include "styles/rtf.h"
#include "styles/text/string_tools.h"

#include <cstdio>

namespace vellox {
namespace {

// The percentage has one decimal, so 3 of 8 gives "37.5", and a zero count gives "0.0" instead of
// dividing by zero. The number replaces the "%.1lf" placeholder in the translated text, and "%%"
// then becomes a single "%".
std::u16string SearchingText(int index, int count) {
    char number[32];
    std::snprintf(number, sizeof number, "%.1f", count > 0 ? 100.0 * index / count : 0.0);
    std::u16string text = text::kSearchingPercent;
    // snprintf wrote only ASCII digits and a dot, so widening each char to char16_t keeps the text
    // exact.
    ReplaceAll(text, u"%.1lf",
               std::u16string(number, number + std::char_traits<char>::length(number)));
    ReplaceAll(text, u"%%", u"%");
    return text;
}

// "Title N" or "title N" (spaces allowed before the number): N; nullopt for anything else.
std::optional<long> TitleLinkNumber(std::u16string_view text) {
    if (!text.starts_with(u"Title") && !text.starts_with(u"title")) {
        return std::nullopt;
    }
    // 5 is the length of "Title" and of "title".
    size_t at = 5;
    while (at < text.size() && IsSpaceChar(text[at])) {
        ++at;
    }
    bool negative = false;
    // A sign is accepted, so "Title -3" gives -3, which the caller rejects as below 1.
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) {
        negative = text[at] == u'-';
        ++at;
    }
    if (at >= text.size() || text[at] < u'0' || text[at] > u'9') {
        return std::nullopt;
    }
    long number = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        // Once the value passes 100000000, later digits are ignored, so the result stays within
        // 1000000009 and fits a 32-bit long. "Title 12" goes 1, then 12.
        number = number > 100000000L ? number : number * 10 + (text[at] - u'0');
    }
    return negative ? -number : number;
}

// The tree node that shows title `index`, or kNone.
FolderTree::NodeId FindTitleNode(const FolderTree& tree, FolderTree::NodeId from, int index) {
    // Depth-first, in child order: the first title leaf with this index wins, searching folders
    // before later siblings.
    for (FolderTree::NodeId child : tree.Children(from)) {
        if (tree.IsFolder(child)) {
            if (FolderTree::NodeId found = FindTitleNode(tree, child, index);
                found != FolderTree::kNone) {
                return found;
            }
        } else if (tree.TitleIndex(child) == index) {
            return child;
        }
    }
    return FolderTree::kNone;
}

} // namespace

SearchResults::SearchResults(CVELLOXDlg& dlg, Cvellox_libApp& app, Ui& ui)
    : m_dlg(dlg), m_app(app), m_ui(ui) {}

void SearchResults::Changed() {
    if (onReportChanged) {
        onReportChanged();
    }
}

void SearchResults::Run() {
    std::u16string shown;
    // Only a changed line is written to the log; with one decimal the text takes at most 1001
    // values.
    auto progress = [&](int index, int count) {
        std::u16string text = SearchingText(index, count);
        if (text != shown) { // the line changes at most a thousand times
            m_dlg.WriteLog(text, false);
            shown = std::move(text);
        }
    };
    m_report =
        RunLocalSearch(m_terms, m_dlg.Titles(), &m_app.Styles().GetFormattingStyle(), progress);
    // Link positions belong to the old visible text, so a new report drops the old return point.
    m_returnPoint = {-1, -1};
    if (m_report.rtf.empty()) {
        m_visible.clear();
        m_reportShown = false;
        Changed();
        return;
    }
    m_dlg.WriteLog(u"", false);
    // Link clicks index into this plain text, so it is rebuilt with every report.
    m_visible = RtfToPlainText(m_report.rtf);
    m_reportShown = true;
    Changed();
}

// m_tipShown is kept, so the hot-term tip still appears only once.
void SearchResults::Clear() {
    vellox::Clear(m_terms);
    m_report = {};
    m_visible.clear();
    m_returnPoint = {-1, -1};
    m_reportShown = false;
    m_pendingTerm.clear();
    m_pendingRank = -1;
    Changed();
}

std::optional<std::pair<long, long>> SearchResults::ShowReportAgain() {
    if (!HasReport()) {
        return std::nullopt;
    }
    m_reportShown = true;
    Changed();
    // Either coordinate at -1 means no "Title N" link was followed since the last run.
    if (m_returnPoint.first == -1 || m_returnPoint.second == -1) {
        return std::nullopt;
    }
    return m_returnPoint;
}

// The rank counts earlier query links with the same text, scanning only the links before the first
// title link. With query links "cell", "dna", "cell", a click on the second "cell" gives 1.
// Otherwise it is the zero-based count of the text in the visible report up to the click's end, or
// -1 when the text is not there.
int SearchResults::RankOfLink(long start, long end, const std::u16string& text) const {
    int rank = 0;
    for (const ReportLink& link : m_report.links) {
        if (link.titleIndex >= 0) {
            break;
        }
        if (link.start == start && link.end == end) {
            return rank;
        }
        rank += link.text == text ? 1 : 0;
    }
    // Not one of the query's links: count the text in the report up to the end of the click.
    int count = 0;
    const std::u16string_view before =
        std::u16string_view(m_visible).substr(0, static_cast<size_t>(end));
    // Searching again from at + 1 also counts overlapping matches.
    for (size_t at = before.find(text); at != std::u16string_view::npos;
         at = before.find(text, at + 1)) {
        ++count;
    }
    return count - 1;
}

SearchResults::LinkKind SearchResults::OnReportLink(long start, long end) {
    // Empty ranges and ranges past the visible text are ignored.
    if (start < 0 || end <= start || end > static_cast<long>(m_visible.size())) {
        return LinkKind::None;
    }
    const std::u16string text =
        m_visible.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    if (StartsWithNoCase(text, u"http://") || StartsWithNoCase(text, u"www.")) {
        if (openWebAddress) {
            openWebAddress(text);
        }
        return LinkKind::WebAddress;
    }
    if (text == text::kClearLog) {
        m_dlg.Log().Clear();
        Changed();
        return LinkKind::ClearLog;
    }
    // Title numbers are tried before help topics and terms, so a word spelled "Title 3" is
    // followed as a title link. The report's numbers are one-based; out-of-range numbers do
    // nothing.
    if (const std::optional<long> number = TitleLinkNumber(text)) {
        TitleMan& titles = m_dlg.Titles();
        if (*number < 1 || *number > titles.GetCount()) {
            return LinkKind::Title;
        }
        const int index = static_cast<int>(*number - 1);
        const FolderTree::NodeId node =
            titles.GetAt(index) ? FindTitleNode(m_dlg.Tree(), m_dlg.Tree().Root(), index)
                                : FolderTree::kNone;
        if (node == FolderTree::kNone) {
            m_ui.ShowMessage(text::kTitleSeemsDeleted, MessageKind::Information);
            return LinkKind::Title;
        }
        // The clicked range is kept so that ShowReportAgain can select it again after the title
        // view.
        m_returnPoint = {start, end};
        m_reportShown = false;
        m_dlg.SelectNode(node);
        Changed();
        return LinkKind::Title;
    }
    if (openHelpTopic && openHelpTopic(text)) {
        return LinkKind::Help;
    }
    // The term and its rank are stored before the menu, so the view can call DoTermAction later
    // when chooseTermAction is unset.
    m_pendingTerm = text;
    m_pendingRank = RankOfLink(start, end, text);
    if (chooseTermAction) {
        if (const std::optional<TermAction> action = chooseTermAction(text)) {
            DoTermAction(*action);
        }
    }
    return LinkKind::Term;
}

void SearchResults::DoTermAction(TermAction action) {
    switch (action) {
    case TermAction::DeleteTerm:
        // The rank picks which of several equal words is removed.
        RemoveWord(m_terms, m_pendingTerm, m_pendingRank);
        break;
    case TermAction::SearchInTitle: {
        const WordParts parts = SplitWord(m_pendingTerm);
        if (parts.hasTag && IsTitleField(FindSearchField(parts.tag))) {
            m_ui.ShowMessage(text::kAlreadySearchingInTitle, MessageKind::Information);
            return;
        }
        // An existing "[...]" tag is cut off and the rest trimmed, so "cell [au]" becomes
        // "cell[ti]".
        const size_t open = m_pendingTerm.find(u'[');
        const std::u16string phrase =
            open == std::u16string::npos ? m_pendingTerm
                                         : Trim(std::u16string_view(m_pendingTerm).substr(0, open));
        RetagWord(m_terms, m_pendingTerm, m_pendingRank, phrase + u"[ti]");
        break;
    }
    case TermAction::DeleteAllTerms:
        vellox::Clear(m_terms);
        break;
    }
    // Each action except the refused title retag runs the search again on the changed terms.
    Run();
}

void SearchResults::OnHotTermClick(size_t row) {
    // Rows past the list's end are ignored.
    if (row >= m_dlg.HotTerms().Size()) {
        return;
    }
    m_dlg.WriteLog(text::kHotTermHint, false);
    if (!m_tipShown) {
        m_tipShown = true;
        if (showTip) {
            showTip(text::kTipCaption, text::kHotTermTip);
        } else {
            m_ui.ShowMessage(text::kHotTermTip, MessageKind::Information);
        }
    }
}

void SearchResults::OnHotTermDoubleClick(size_t row, bool ctrl, bool shift) {
    if (row >= m_dlg.HotTerms().Size()) {
        return;
    }
    const std::u16string keyword = HotTermSearchText(m_dlg.HotTerms().At(row).text);
    if (keyword.empty()) {
        return;
    }
    // Ctrl starts a new term group and Shift negates it; the search runs only when the term was
    // accepted.
    if (AddHotTerm(keyword, ctrl, shift)) {
        Run();
    }
}

bool SearchResults::AddHotTerm(std::u16string_view keyword, bool newGroup, bool negate) {
    std::u16string error;
    // The library fills `error` with the reason, which follows message 214 on its own line.
    if (!vellox::AddHotTerm(m_terms, keyword, newGroup, negate, error)) {
        m_ui.ShowMessage(Message(kMsgSearchTermNotAdded) + u"\n" + error, MessageKind::Error);
        return false;
    }
    return true;
}

} // namespace vellox
