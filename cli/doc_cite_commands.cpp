// Bibliant - personal reference manager.
// bibliant doc cite|quote|edit|update|style: the toolbar's citation commands on a .docx file.
#include "cli/doc_cite_commands.h"

#include "addin/docx_document.h"
#include "addin/host_link.h"
#include "addin/word_commands.h"
#include "cli/library_session.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "styles/default_style.h"
#include "styles/rtf.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <optional>

namespace vellox::cli {

namespace {

// The command line's Ui for the citation commands: rich-text questions are asked as plain
// text, and Edit's questions may be answered from a list.
class DocUi final : public CommandUi {
public:
    using CommandUi::CommandUi;
    // Answers Edit's Yes/No/Cancel questions when set.
    std::function<Answer()> answerRemove;

    // Rich-text questions start with "{\rtf"; they are turned into plain text before being asked
    // on the command line. Other text passes through as it is.
    Answer AskOkCancel(const std::u16string& text) override {
        return CommandUi::AskOkCancel(StartsWith(text, u"{\\rtf") ? RtfToPlainText(text) : text);
    }
    // Once answerRemove is set, it answers every Yes/No/Cancel question instead of the base
    // prompt, so --yes has no effect on these questions.
    Answer AskYesNoCancel(const std::u16string& text) override {
        return answerRemove ? answerRemove() : CommandUi::AskYesNoCancel(text);
    }
};

// The insertion point of --at POS or --after TEXT; false after the failure was printed.
bool TakePlace(Context& context, Arguments& arguments, std::optional<std::string>& at,
               std::optional<std::string>& after, int& code) {
    // Both options are always taken, so that exactly one of them can be checked for below.
    at = arguments.TakeOption("--at");
    after = arguments.TakeOption("--after");
    if (!arguments.Error().empty()) {
        code = Fail(context, arguments.Error(), kExitUsage);
        return false;
    }
    // Giving both options or neither fails. Exactly one insertion point must be given.
    if (at.has_value() == after.has_value()) {
        code = Fail(context, "give the insertion point with --at POS or --after TEXT", kExitUsage);
        return false;
    }
    return true;
}

// Resolves the insertion point to a character position. --at must be a whole non-negative number:
// "12a" fails on the end check and "-3" fails on the sign. --after uses the position that FindText
// returns for the text.
bool Place(Context& context, DocxApplication& word, const std::optional<std::string>& at,
           const std::optional<std::string>& after, int& code) {
    long position = -1;
    if (at) {
        const auto [end, error] = std::from_chars(at->data(), at->data() + at->size(), position);
        if (error != std::errc() || end != at->data() + at->size() || position < 0) {
            code = Fail(context, "--at needs a position (a number from 0)", kExitUsage);
            return false;
        }
    } else {
        position = word.FindText(FromUtf8(*after));
        if (position < 0) {
            code = Fail(context, "the text \"" + *after + "\" is not in the document");
            return false;
        }
    }
    // An empty selection at the position makes it an insertion point, so the citation is inserted
    // there without replacing any text.
    word.SetSelection(position, position);
    return true;
}

std::unique_ptr<DocxApplication> OpenDocument(Context& context, const std::string& file,
                                              int& code) {
    std::u16string error;
    std::unique_ptr<DocxDocument> document = DocxDocument::Open(std::filesystem::path(file), error);
    if (!document) {
        code = Fail(context, ToUtf8(error));
        return nullptr;
    }
    auto word = std::make_unique<DocxApplication>(std::move(document));
    if (context.verbose) {
        FILE* err = context.err;
        // The lambda captures the stream itself rather than the context. Empty status texts are
        // skipped, so clearing the status prints no blank line.
        word->SetStatusCallback([err](std::u16string_view text) {
            if (!text.empty()) {
                std::fprintf(err, "%s\n", ToUtf8(text).c_str());
            }
        });
    }
    return word;
}

bool SaveDocument(Context& context, DocxApplication& word, const std::string& file, int& code) {
    std::u16string error;
    // The document is written back to the path it was opened from.
    if (!word.Document()->Save(std::filesystem::path(file), error)) {
        code = Fail(context, ToUtf8(error));
        return false;
    }
    return true;
}

// The styles as the toolbar has them: the default style and the shipped list.
StyleContext& LoadStyles(Session& session) {
    // The default style is loaded before the shipped list, which matches the order the toolbar
    // uses.
    StyleContext& styles = session.App().Styles();
    styles.LoadDefaultStyle();
    styles.Loader().LoadAll();
    return styles;
}

// Routes the formatter's balloons and log texts to `host` while it lives.
class ReportRoute {
public:
    // Routing is switched on for the lifetime of this object. The destructor routes reports back
    // to nullptr, so no report reaches a host after it is gone.
    explicit ReportRoute(AddinHost& host) { RouteReportsToHost(&host); }
    ~ReportRoute() { RouteReportsToHost(nullptr); }
    ReportRoute(const ReportRoute&) = delete;
    ReportRoute& operator=(const ReportRoute&) = delete;
};

// Runs `command` on the document with `host` as the running program (the formatter's reports
// go to it meanwhile) and saves the document when the command succeeded.
int RunAndSave(Context& context, DocxApplication& word, AddinHost& host, Ui& ui,
               StyleContext& styles, const std::string& file,
               const std::function<bool(AddinContext&)>& command) {
    AddinContext commands{word, host, ui, styles};
    // The route lasts until the function returns, so reports made while saving also go to the
    // host.
    const ReportRoute route(host);
    // When the command fails, nothing is saved and the file on disk stays as it was.
    if (!command(commands)) {
        return kExitFailure;
    }
    int code = kExitOk;
    return SaveDocument(context, word, file, code) ? kExitOk : code;
}

} // namespace

// ---- LibraryHost --------------------------------------------------------------------------------

bool LibraryHost::SelectedTitles(std::vector<int32_t>& block) {
    // Fills the block the citation commands expect: the total length (the selected handles plus
    // two header entries), then how many of the handles resolve to stored titles, then the
    // handles. For example, selecting {4, 9} where 9 is missing gives {4, 1, 4, 9}.
    block.clear();
    if (!m_titles) {
        // An empty block still counts as success.
        return true; // a program without a selection answers 0
    }
    int32_t titles = 0;
    for (const int32_t handle : m_selected) {
        titles += m_titles->GetAt(handle) ? 1 : 0;
    }
    block = {static_cast<int32_t>(m_selected.size() + 2), titles};
    block.insert(block.end(), m_selected.begin(), m_selected.end());
    return true;
}

// Returns no formatted reference for any handle.
std::optional<std::u16string> LibraryHost::FormatReference(int32_t, int32_t) {
    return std::nullopt;
}

// Returns no text when there is no library or the handle has no title. RecordText below follows
// the same rule.
std::optional<std::u16string> LibraryHost::ShortDescription(int32_t handle) {
    const CTitle* title = m_titles ? m_titles->GetAt(handle) : nullptr;
    return title ? std::optional(title->GetShortDescription()) : std::nullopt;
}

std::optional<std::u16string> LibraryHost::RecordText(int32_t handle) {
    const CTitle* title = m_titles ? m_titles->GetAt(handle) : nullptr;
    return title ? std::optional(title->ToRecordText()) : std::nullopt;
}

// Without a library every Uuid is reported as not found (-1).
int32_t LibraryHost::FindUuid(std::u16string_view uuid) {
    return m_titles ? m_titles->FindByUuid(uuid) : -1;
}

// Nothing is shown. The Uuid is only remembered, so that Edit's answerRemove can match the
// question that follows against it.
bool LibraryHost::ShowTitle(std::u16string_view uuid) {
    m_lastShown = uuid;
    return true;
}

// Log texts are passed to the Ui as balloons, and ShowBalloon below turns those into information
// messages.
bool LibraryHost::LogMessage(std::u16string_view text) {
    m_ui.ShowBalloon(std::u16string(text));
    return true;
}

bool LibraryHost::ShowBalloon(std::u16string_view text) {
    // No tray here: a balloon is a message on standard error.
    m_ui.ShowMessage(std::u16string(text), MessageKind::Information);
    return true;
}

// This host cannot start a program, so the call always fails with a message that points to
// --library.
bool LibraryHost::StartProgram(std::u16string& error) {
    error = u"No running program here: give the library with --library.";
    return false;
}

// ---- Commands -----------------------------------------------------------------------------------

namespace {

// Every positional after FILE is taken as a Uuid. The document is opened and the insertion point
// placed before the library is touched, so a bad file or position fails early.
int CiteOrQuote(Context& context, Arguments& arguments, bool quote) {
    int code = kExitOk;
    std::optional<std::string> at;
    std::optional<std::string> after;
    if (!TakePlace(context, arguments, at, after, code)) {
        return code;
    }
    const std::optional<std::string> file = arguments.TakePositional();
    std::vector<std::string> uuids;
    while (std::optional<std::string> uuid = arguments.TakePositional()) {
        uuids.push_back(*uuid);
    }
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    if (!file) {
        return Fail(context, "missing FILE (see bibliant doc --help)", kExitUsage);
    }
    std::unique_ptr<DocxApplication> word = OpenDocument(context, *file, code);
    if (!word || !Place(context, *word, at, after, code)) {
        return code;
    }
    Session session(context);
    StyleContext& styles = LoadStyles(session);
    if (uuids.empty()) {
        // The titles selected in the running program (the window, or bibliant serve), asked
        // over the session socket as the toolbar's Cite button asks.
        DocUi ui(context.assumeYes, context.verbose);
        // With no Uuids given, the running program's selection is used through HostLink, and the
        // library is never opened here.
        HostLink link;
        if (!link.FindMainWindow()) {
            return Fail(context, "no running program to take the selected titles from: give the "
                                 "Uuids of the titles, or start bibliant serve or the window");
        }
        return RunAndSave(context, *word, link, ui, styles, *file, [quote](AddinContext& commands) {
            return CiteSelected(commands, quote);
        });
    }
    // The library is opened only when Uuids are given, because that is the only case that resolves
    // them.
    if (!session.OpenLibrary(code)) {
        return code;
    }
    TitleMan& titles = session.Titles().Titles();
    std::vector<int32_t> handles;
    for (const std::string& uuid : uuids) {
        int index = -1;
        // The first Uuid that does not match a stored title ends the command. Handles are kept in
        // the order the arguments gave them.
        if (!FindStoredTitle(context, titles, uuid, index, code)) {
            return code;
        }
        handles.push_back(index);
    }
    DocUi ui(context.assumeYes, context.verbose);
    LibraryHost host(titles, ui);
    host.Select(std::move(handles));
    return RunAndSave(context, *word, host, ui, styles, *file,
                      [quote](AddinContext& commands) { return CiteSelected(commands, quote); });
}

} // namespace

int RunDocCite(Context& context, Arguments& arguments) {
    return CiteOrQuote(context, arguments, false);
}

int RunDocQuote(Context& context, Arguments& arguments) {
    return CiteOrQuote(context, arguments, true);
}

int RunDocEdit(Context& context, Arguments& arguments) {
    int code = kExitOk;
    std::optional<std::string> at;
    std::optional<std::string> after;
    if (!TakePlace(context, arguments, at, after, code)) {
        return code;
    }
    // --remove may be given more than once, and each occurrence names the Uuid of a title to
    // remove.
    const std::vector<std::string> remove = arguments.TakeAll("--remove");
    const std::optional<std::string> file = arguments.TakePositional();
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    if (!file) {
        return Fail(context, "give the document", kExitUsage);
    }
    std::unique_ptr<DocxApplication> word = OpenDocument(context, *file, code);
    if (!word || !Place(context, *word, at, after, code)) {
        return code;
    }
    Session session(context);
    StyleContext& styles = LoadStyles(session);
    DocUi ui(context.assumeYes, context.verbose);
    // This host has no library, so lookups answer nothing. Its ShowTitle still records each Uuid
    // for the answers below.
    LibraryHost host(ui);
    if (!remove.empty()) {
        // Each question follows the showing of its title.
        ui.answerRemove = [&host, &remove] {
            // The Uuid from ShowTitle is compared against every --remove value, ignoring case. A
            // match answers Yes, and any other title answers No and stays in the citation.
            const bool listed = std::any_of(remove.begin(), remove.end(), [&](const auto& uuid) {
                return EqualsNoCase(FromUtf8(uuid), host.LastShown());
            });
            return listed ? Answer::Yes : Answer::No;
        };
    }
    return RunAndSave(context, *word, host, ui, styles, *file,
                      [](AddinContext& commands) { return EditCitation(commands); });
}

int RunDocUpdate(Context& context, Arguments& arguments) {
    const bool noRefresh = arguments.TakeFlag("--no-refresh");
    int code = kExitOk;
    const std::optional<std::string> file = arguments.TakePositional();
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    if (!file) {
        return Fail(context, "give the document", kExitUsage);
    }
    std::unique_ptr<DocxApplication> word = OpenDocument(context, *file, code);
    if (!word) {
        return code;
    }
    Session session(context);
    StyleContext& styles = LoadStyles(session);
    DocUi ui(context.assumeYes, context.verbose);
    // The current records come from the library given with --library, else from the running
    // program (the window, or bibliant serve) when one answers.
    if (!noRefresh && context.library.empty()) {
        HostLink link;
        if (link.FindMainWindow()) {
            return RunAndSave(context, *word, link, ui, styles, *file,
                              [&word](AddinContext& commands) {
                                  return UpdateDocument(commands, *word->Document(), true);
                              });
        }
    }
    // Refreshing from a library happens only with --library. For example, with no --library and no
    // running program, refresh is false and the document is only reformatted from the records it
    // already holds.
    const bool refresh = !noRefresh && !context.library.empty();
    if (refresh && !session.OpenLibrary(code)) {
        return code;
    }
    LibraryHost host = refresh ? LibraryHost(session.Titles().Titles(), ui) : LibraryHost(ui);
    return RunAndSave(context, *word, host, ui, styles, *file,
                      [&word, refresh](AddinContext& commands) {
                          return UpdateDocument(commands, *word->Document(), refresh);
                      });
}

int RunDocStyle(Context& context, Arguments& arguments) {
    int code = kExitOk;
    const std::optional<std::string> file = arguments.TakePositional();
    const std::optional<std::string> name = arguments.TakePositional();
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    if (!file || !name) {
        return Fail(context, "give the document and the style's name", kExitUsage);
    }
    std::unique_ptr<DocxApplication> word = OpenDocument(context, *file, code);
    if (!word) {
        return code;
    }
    Session session(context);
    StyleContext& styles = LoadStyles(session);
    // An unknown style name fails before the document is changed.
    if (!styles.Styles().FindByName(FromUtf8(*name))) {
        return Fail(context, "no style named \"" + *name + "\" (see bibliant styles)");
    }
    DocUi ui(context.assumeYes, context.verbose);
    LibraryHost host(ui);
    return RunAndSave(context, *word, host, ui, styles, *file, [&](AddinContext& commands) {
        if (ChooseCitationStyle(commands, FromUtf8(*name))) {
            // A style that was chosen is also saved as the default style, so later commands use
            // it.
            styles.SaveDefaultStyle();
            return true;
        }
        // The style was the default already: the document is formatted in it all the same.
        return UpdateDocument(commands, *word->Document(), false);
    });
}

} // namespace vellox::cli
