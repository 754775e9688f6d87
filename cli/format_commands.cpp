// Bibliant - personal reference manager.
// bibliant format, cite and hot-terms: the formatter and the hot-term list over the library
// opened for the command.
#include "cli/command_table.h"
#include "cli/json.h"
#include "cli/library_session.h"
#include "cli/window_session.h"
#include "platform/text_convert.h"
#include "search/cold_keywords.h"
#include "search/hot_terms.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "store/title_file.h"
#include "styles/Style.h"
#include "styles/StyleMan.h"
#include "styles/default_style.h"
#include "styles/formatter.h"
#include "styles/rtf.h"

#include <algorithm>
#include <vector>

namespace vellox::cli {
namespace {

enum class Output { Text, Rtf, Html };

// The output form of --text, --rtf or --html (text when none); false with kExitUsage when
// more than one is given.
bool TakeOutput(Context& context, Arguments& arguments, bool htmlOffered, Output& output,
                int& code) {
    const bool text = arguments.TakeFlag("--text");
    const bool rtf = arguments.TakeFlag("--rtf");
    const bool html = htmlOffered && arguments.TakeFlag("--html");
    if (int(text) + int(rtf) + int(html) > 1) {
        code = Fail(context, "give only one of --text, --rtf and --html", kExitUsage);
        return false;
    }
    output = rtf ? Output::Rtf : html ? Output::Html : Output::Text;
    return true;
}

// The style of --style NAME (case ignored) from the shipped list, else the program's
// formatting style (the default style, else the list's first). The list is loaded whole
// first; its loader reports its own failures. nullptr after the failure was printed.
const CStyle* ChooseStyle(Context& context, Session& session,
                          const std::optional<std::string>& name, int& code) {
    StyleContext& styles = session.App().Styles();
    styles.LoadDefaultStyle();
    styles.Loader().LoadAll();
    if (!name) {
        return &styles.GetFormattingStyle();
    }
    const CStyle* style = styles.Styles().FindByName(FromUtf8(*name));
    if (!style) {
        code = Fail(context, "no style named \"" + *name + "\" (see bibliant styles)");
    }
    return style;
}

// The indexes in the library of the titles `uuids`, in the order given, each once; false
// after the failure was printed.
bool FindTitles(Context& context, Session& session, const std::vector<std::string>& uuids,
                std::vector<int>& indexes, int& code) {
    for (const std::string& uuid : uuids) {
        int index = -1;
        if (!FindStoredTitle(context, session.Titles().Titles(), uuid, index, code)) {
            return false;
        }
        if (std::find(indexes.begin(), indexes.end(), index) == indexes.end()) {
            indexes.push_back(index);
        }
    }
    return true;
}

std::vector<std::string> TakePositionals(Arguments& arguments) {
    std::vector<std::string> values;
    while (std::optional<std::string> value = arguments.TakePositional()) {
        values.push_back(*value);
    }
    return values;
}

// A rich-text document in the asked form, ending in one line feed. Rich text is written in
// ASCII, every other character as \uN?, as its code-page header requires.
void PrintRich(Context& context, const std::u16string& rtf, Output output) {
    std::u16string text = output == Output::Rtf    ? EscapeRtfNonAscii(rtf)
                          : output == Output::Html ? RtfToHtml(rtf)
                                                   : RtfToPlainText(rtf);
    while (!text.empty() && text.back() == u'\n') {
        text.pop_back();
    }
    std::fprintf(context.out, "%s\n", ToUtf8(text).c_str());
}

} // namespace

// The library's reference list: clones of the titles outside "Deleted Items\" (and of any
// title in `cited`), in the order the style sorts its list. `listIndexOf` maps a library
// index to its index in the list (-1 when left out).
std::unique_ptr<TitleMan> LibraryReferenceList(Session& session, const CStyle& style,
                                               const std::vector<int>& cited,
                                               std::vector<int>& listIndexOf) {
    const TitleMan& library = session.Titles().Titles();
    auto list = std::make_unique<TitleMan>(style.GetField(CStyle::kSortKey));
    listIndexOf.assign(static_cast<size_t>(library.GetCount()), -1);
    for (int index = 0; index < library.GetCount(); ++index) {
        const CTitle* title = library.GetAt(index);
        const bool isCited = std::find(cited.begin(), cited.end(), index) != cited.end();
        if (title && (isCited || !IsInDeletedItems(title->Folder()))) {
            listIndexOf[static_cast<size_t>(index)] = list->Add(CloneTitle(*title));
        }
    }
    return list;
}

int RunFormat(Context& context, Arguments& arguments) {
    std::optional<std::string> styleName = arguments.TakeOption("--style");
    Output output = Output::Text;
    int code = kExitOk;
    if (!TakeOutput(context, arguments, true, output, code)) {
        return code;
    }
    std::vector<std::string> uuids = TakePositionals(arguments);
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    Session session(context);
    const CStyle* style = ChooseStyle(context, session, styleName, code);
    if (!style || !session.OpenLibrary(code)) {
        return code;
    }
    if (uuids.empty()) {
        std::vector<int> listIndexOf;
        auto list = LibraryReferenceList(session, *style, {}, listIndexOf);
        PrintRich(context, FormatReferenceList(*list, style), output);
        return kExitOk;
    }
    std::vector<int> indexes;
    if (!FindTitles(context, session, uuids, indexes, code)) {
        return code;
    }
    // The given titles alone, in the order the style sorts its reference list.
    TitleMan chosen(style->GetField(CStyle::kSortKey));
    for (int index : indexes) {
        chosen.Add(CloneTitle(*session.Titles().Titles().GetAt(index)));
    }
    PrintRich(context, FormatReferenceList(chosen, style), output);
    return kExitOk;
}

int RunCite(Context& context, Arguments& arguments) {
    std::optional<std::string> styleName = arguments.TakeOption("--style");
    const bool narrative = arguments.TakeFlag("--inline");
    Output output = Output::Text;
    int code = kExitOk;
    if (!TakeOutput(context, arguments, false, output, code)) {
        return code;
    }
    std::vector<std::string> uuids = TakePositionals(arguments);
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    if (uuids.empty()) {
        return Fail(context, "missing UUID (see bibliant cite --help)", kExitUsage);
    }
    Session session(context);
    const CStyle* style = ChooseStyle(context, session, styleName, code);
    if (!style || !session.OpenLibrary(code)) {
        return code;
    }
    std::vector<int> indexes;
    if (!FindTitles(context, session, uuids, indexes, code)) {
        return code;
    }
    // Numbers are those of the library's reference list in this style.
    std::vector<int> listIndexOf;
    auto list = LibraryReferenceList(session, *style, indexes, listIndexOf);
    for (int& index : indexes) {
        index = listIndexOf[static_cast<size_t>(index)];
    }
    PrintRich(context, FormatCitation(*list, indexes, {}, narrative, style), output);
    return kExitOk;
}

int RunHotTerms(Context& context, Arguments& arguments) {
    int code = kExitOk;
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    // As at start-up: without the common-word list every word counts, so the command goes on
    // after saying why.
    std::u16string coldError;
    ColdKeywords().Clear();
    if (!LoadColdKeywords(coldError)) {
        std::fprintf(context.err, "bibliant: %s\n", ToUtf8(coldError).c_str());
    }
    WindowSession session(context);
    if (!session.OpenLibrary(code)) {
        return code;
    }
    const std::vector<HotTerm> terms = session.Dlg().HotTerms().Terms();
    if (context.json) {
        JsonWriter json;
        json.BeginArray();
        for (const HotTerm& term : terms) {
            json.BeginObject();
            json.Key("term").Value(term.text);
            json.Key("count").Value(static_cast<long long>(term.count));
            json.EndObject();
        }
        json.EndArray();
        std::fprintf(context.out, "%s\n", json.Text().c_str());
        return kExitOk;
    }
    for (const HotTerm& term : terms) {
        std::fprintf(context.out, "%s\t%zu\n", ToUtf8(term.text).c_str(), term.count);
    }
    return kExitOk;
}

} // namespace vellox::cli
