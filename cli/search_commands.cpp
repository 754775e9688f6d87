// Bibliant - personal reference manager.
// bibliant search: the local search of the library opened for the command, and its history.
#include "app/CSearchDlg.h"
#include "app/search_results.h"
#include "cli/command_table.h"
#include "cli/json.h"
#include "cli/window_session.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "styles/StyleMan.h"
#include "styles/default_style.h"
#include "styles/formatter.h"
#include "styles/rtf.h"

#include <string>
#include <vector>

namespace vellox::cli {
namespace {

// Needs no library: prints the stored query history, either as a JSON array or as one query per
// line.
int PrintHistory(Context& context) {
    const std::vector<std::u16string> history = CSearchDlg::LoadHistory();
    if (context.json) {
        JsonWriter json;
        json.StringArray(history);
        std::fprintf(context.out, "%s\n", json.Text().c_str());
        return kExitOk;
    }
    for (const std::u16string& query : history) {
        std::fprintf(context.out, "%s\n", ToUtf8(query).c_str());
    }
    return kExitOk;
}

// The count line of the report: its second line.
std::u16string CountLineOf(const std::u16string& visible) {
    // For "Title\n3 found\nmore" this gives "3 found". With "A\nB" it gives "B", and with no
    // newline it gives an empty string.
    const size_t first = visible.find(u'\n');
    if (first == std::u16string::npos) {
        return {};
    }
    const size_t second = visible.find(u'\n', first + 1);
    // The length second - first - 1 leaves out both newlines. An npos length takes the rest of the
    // text.
    return visible.substr(first + 1, second == std::u16string::npos ? std::u16string::npos
                                                                    : second - first - 1);
}

// report.titles and report.occurrences are read in parallel by position i. Each element of titles
// is an index into the library, and "number" shows it counted from 1, so index 0 becomes 1.
void PrintJson(Context& context, WindowSession& session) {
    const SearchResults& search = session.Dlg().Search();
    const SearchReport& report = search.Report();
    TitleMan& titles = session.Dlg().Titles();
    const CStyle& style = session.App().Styles().GetFormattingStyle();
    JsonWriter json;
    json.BeginObject();
    json.Key("query").Value(QueryText(search.Terms()));
    json.Key("countLine").Value(CountLineOf(search.VisibleText()));
    json.Key("tooMany").Value(report.tooMany);
    json.Key("titles").BeginArray();
    for (size_t i = 0; i < report.titles.size(); ++i) {
        const int index = report.titles[i];
        const CTitle* title = titles.GetAt(index);
        std::u16string entry;
        // Each entry is formatted in the app's formatting style. Its trailing newlines are cut so
        // the JSON string holds only the reference itself.
        FormatReferenceAt(titles, index, &style, &entry);
        while (!entry.empty() && entry.back() == u'\n') {
            entry.pop_back();
        }
        json.BeginObject();
        json.Key("number").Value(static_cast<long long>(index) + 1);
        // An index that no longer resolves to a title gets an empty uuid instead of being skipped.
        json.Key("uuid").Value(title ? title->Uuid() : std::u16string());
        json.Key("occurrences").Value(static_cast<long long>(report.occurrences[i]));
        json.Key("entry").Value(entry);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    std::fprintf(context.out, "%s\n", json.Text().c_str());
}

} // namespace

int RunSearch(Context& context, Arguments& arguments) {
    int code = kExitOk;
    const bool history = arguments.TakeFlag("--history");
    const bool rtf = arguments.TakeFlag("--rtf");
    std::vector<std::string> words;
    // Positional words are taken until the first argument starting with "--". With --history no
    // words are taken, so stray words are left for RejectLeftovers.
    while (!history && !arguments.Rest().empty() && arguments.Rest().front().rfind("--", 0) != 0) {
        words.push_back(*arguments.TakePositional());
    }
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    if (history) {
        return PrintHistory(context);
    }
    std::string query;
    for (const std::string& word : words) {
        query += (query.empty() ? "" : " ") + word;
    }
    // A query that is empty or holds only spaces and tabs is a usage error, caught before any
    // library is opened.
    if (query.find_first_not_of(" \t") == std::string::npos) {
        return Fail(context, "no query given (see bibliant search --help)", kExitUsage);
    }
    WindowSession session(context);
    // References are formatted in the default style, as the main window does.
    StyleContext& styles = session.App().Styles();
    styles.LoadDefaultStyle();
    styles.Loader().LoadAll();
    if (!session.OpenLibrary(code)) {
        return code;
    }
    // The search dialog works on the session's main dialog, so its results are read back from
    // session.Dlg().Search().
    CSearchDlg dialog(session.Dlg(), session.GetUi());
    if (!dialog.Open()) {
        return kExitFailure;
    }
    // A query that cannot be read has had its reason shown already.
    if (dialog.Search(FromUtf8(query)) != CSearchDlg::Outcome::Searched) {
        return kExitFailure;
    }
    const SearchResults& search = session.Dlg().Search();
    // RTF output has its non-ASCII characters escaped and gets a newline added. The plain visible
    // text is printed exactly as it is.
    if (context.json) {
        PrintJson(context, session);
    } else if (rtf) {
        std::fprintf(context.out, "%s\n", ToUtf8(EscapeRtfNonAscii(search.Report().rtf)).c_str());
    } else {
        std::fprintf(context.out, "%s", ToUtf8(search.VisibleText()).c_str());
    }
    return kExitOk;
}

} // namespace vellox::cli
