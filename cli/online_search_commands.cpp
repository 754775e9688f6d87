// Bibliant - personal reference manager.
// bibliant online search, count and cited-by: the literature search of the window program run
// from the command line. A search runs on the command's own thread, which is also the main
// thread of its library session, so each result goes straight into the library's titles.
#include "app/VELLOXDlg.h"
#include "cli/command_table.h"
#include "cli/json.h"
#include "cli/library_session.h"
#include "import/ImportDialog.h"
#include "online/eutils_terms.h"
#include "online/literature_search.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "search/search_term.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "styles/text/string_tools.h"

#include <atomic>
#include <csignal>
#include <ctime>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace vellox::cli {
namespace {

// Set by Ctrl-C while a search runs: the run stops as the dialog's Cancel stops it, and what
// was saved so far stays.
std::atomic<int> g_interrupted{0};

extern "C" void OnInterrupt(int) {
    g_interrupted.store(1);
}

// Ctrl-C cancels the run while the object lives.
class InterruptScope {
public:
    InterruptScope() {
        g_interrupted.store(0);
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_previous);
    }
    ~InterruptScope() { sigaction(SIGINT, &m_previous, nullptr); }
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

private:
    struct sigaction m_previous {};
};

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::string DatabaseList() {
    std::string list;
    for (const OnlineDatabase& row : OnlineDatabases()) {
        list += "  \"" + ToUtf8(row.key) + "\"";
        if (!row.displayName.empty() && row.displayName != row.key) {
            list += " or \"" + ToUtf8(row.displayName) + "\"";
        }
        list += "\n";
    }
    return list;
}

// The database of --db: its key or its shown name, case ignored; -1 when there is none.
int FindDatabase(const std::string& name) {
    const auto rows = OnlineDatabases();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (EqualsAsciiNoCase(name, ToUtf8(rows[i].key)) ||
            EqualsAsciiNoCase(name, ToUtf8(rows[i].ShownName()))) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The sort choice of --sort by its shown name, case ignored; -1 when there is none.
int FindSort(const std::string& name) {
    const auto choices = OnlineSortChoices();
    for (size_t i = 0; i < choices.size(); ++i) {
        if (EqualsAsciiNoCase(name, ToUtf8(choices[i].name))) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// "FROM-TO" as typed in the range chooser's two fields. The first "-" after the first
// character divides them, so a negative FROM reaches the chooser's own checks; "-TO" and
// "FROM-" leave a field empty, as the chooser can be left.
bool SplitRange(const std::string& text, std::u16string& from, std::u16string& to) {
    if (text.empty()) {
        return false;
    }
    size_t dash = text.find('-', 1);
    if (dash == std::string::npos && text[0] == '-') {
        dash = 0;
    }
    if (dash == std::string::npos) {
        return false;
    }
    from = FromUtf8(text.substr(0, dash));
    to = FromUtf8(text.substr(dash + 1));
    return true;
}

// The dialog's hidden date controls: 1 January 1900 to today.
std::u16string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    const size_t length = std::strftime(buffer, sizeof buffer, "%Y/%m/%d", &local);
    return FromUtf8(std::string_view(buffer, length));
}

// What a run reaches of "the dialog" on the command line: status texts as progress lines on
// standard error, messages on standard error, the range chooser answered by --range, results
// saved into the library of the command.
class CliRunHost : public OnlineRunHost {
public:
    enum class Mode { Search, CountOnly };

    CliRunHost(Context& context, Mode mode, bool quiet, LibraryTitles* titles,
               std::optional<std::string> range)
        : m_context(context), m_mode(mode), m_quiet(quiet), m_titles(titles),
          m_range(std::move(range)),
          m_terminal(isatty(fileno(context.err)) != 0 && !quiet && mode == Mode::Search) {}

    void SetStatus(const std::u16string& text) override {
        if (m_quiet || m_mode == Mode::CountOnly || text.empty() || text == m_lastStatus) {
            return;
        }
        m_lastStatus = text;
        if (m_terminal) {
            std::fprintf(m_context.err, "\r%s\033[K", ToUtf8(text).c_str());
            m_progressShown = true;
        } else {
            std::fprintf(m_context.err, "%s\n", ToUtf8(text).c_str());
        }
        std::fflush(m_context.err);
    }

    void Tell(const std::u16string& text) override {
        messages.push_back(text);
        if (m_mode == Mode::Search) {
            EndProgressLine();
            std::fprintf(m_context.err, "bibliant: %s\n", ToUtf8(text).c_str());
        }
    }

    bool ChooseRange(const std::u16string& message, long long& first, long long& last,
                     long long largest, bool lockFirst) override {
        rangeOffered = true;
        largestOffered = largest;
        if (m_mode == Mode::CountOnly) {
            return false; // the count is all that was asked for
        }
        // The first line of the chooser's text ("63 results returned."), kept on a terminal.
        if (!m_quiet) {
            EndProgressLine();
            const std::u16string line = message.substr(0, message.find(u'\n'));
            std::fprintf(m_context.err, "%s\n", ToUtf8(line).c_str());
            m_lastStatus = line;
        }
        CGetImportRangeDlg chooser(message, first, last, largest, lockFirst);
        std::u16string from = chooser.FromText();
        std::u16string to = chooser.ToText();
        if (m_range && !SplitRange(*m_range, from, to)) {
            rangeError = u"--range is FROM-TO, not " + FromUtf8(*m_range);
            return false;
        }
        if (lockFirst && from != chooser.FromText()) {
            rangeError = std::u16string(OnlineDatabaseAt(kDatabaseScholar).ShownName()) +
                         u" results always start at the first one: give --range " +
                         chooser.FromText() + u"-" + to;
            return false;
        }
        CGetImportRangeDlg::Field focus = CGetImportRangeDlg::kFrom;
        std::u16string error;
        if (!chooser.OnOk(from, to, error, focus)) {
            rangeError = error;
            return false;
        }
        return true;
    }

    bool StoreTitle(std::unique_ptr<CTitle> title) override {
        if (!m_titles) {
            return false;
        }
        std::u16string report;
        if (!m_titles->SaveNewTitle(*title, u"nul", report)) {
            return false;
        }
        uuids.push_back(title->Uuid());
        return true;
    }

    bool Cancelled() const override { return g_interrupted.load() != 0; }

    // Notes go to standard error, unless --quiet.
    void Log(const std::u16string& text) override {
        if (m_quiet) {
            return;
        }
        EndProgressLine();
        std::fprintf(m_context.err, "bibliant: %s\n", ToUtf8(text).c_str());
    }

    // Ends a progress line that a terminal shows in place.
    void EndProgressLine() {
        if (m_progressShown) {
            std::fprintf(m_context.err, "\r\033[K");
            m_progressShown = false;
        }
    }

    std::vector<std::u16string> messages;
    std::vector<std::u16string> uuids;
    std::u16string rangeError;
    bool rangeOffered = false;
    long long largestOffered = 0;

private:
    Context& m_context;
    Mode m_mode;
    bool m_quiet;
    LibraryTitles* m_titles;
    std::optional<std::string> m_range;
    bool m_terminal;
    bool m_progressShown = false;
    std::u16string m_lastStatus;
};

// The dialog's checks of Search, then the job: false with the message printed.
bool PrepareJob(Context& context, const std::u16string& query, int database, int sort,
                OnlineSearchJob& job, int& code) {
    // A query of blanks alone would send an empty term, as the dialog knows.
    if (Trim(query).empty()) {
        code = Fail(context, ToUtf8(text::kOnlineEnterTerms));
        return false;
    }
    std::u16string error;
    if (!CheckSortChoice(database, sort, error)) {
        code = Fail(context, ToUtf8(error));
        return false;
    }
    SearchTermList parsed;
    if (!ParseOnline(query, parsed, error)) {
        code = Fail(context, ToUtf8(error));
        return false;
    }
    std::u16string term;
    if (!TranslateEutilsTerm(parsed, OnlineDatabaseAt(database), term, error)) {
        code = Fail(context, ToUtf8(error));
        return false;
    }
    job.query = term;
    job.database = database;
    job.sortKey = std::u16string(OnlineSortChoices()[static_cast<size_t>(sort)].key);
    job.minDate = u"1900/01/01";
    job.maxDate = Today();
    return true;
}

// Every remaining positional argument, joined by spaces (the words of the query).
std::optional<std::string> TakeQuery(Arguments& arguments) {
    std::optional<std::string> query;
    while (std::optional<std::string> word = arguments.TakePositional()) {
        query = query ? *query + " " + *word : *word;
    }
    return query;
}

// The run's outcome as the dialog's worker reports it, on standard output (or as JSON).
int Report(Context& context, const OnlineRun& run, CliRunHost& host, bool succeeded,
           const std::u16string& typedQuery) {
    host.EndProgressLine();
    const OnlineRunCounts& counts = run.Counts();
    const OnlineSearchJob& job = run.Job();
    std::u16string failure;
    if (!host.rangeError.empty()) {
        failure = host.rangeError;
        std::fprintf(context.err, "bibliant: %s\n", ToUtf8(failure).c_str());
    } else if (!succeeded) {
        failure = host.messages.empty() ? u"The search failed." : host.messages.back();
    }
    if (host.Cancelled() && counts.saved > 0) {
        std::fprintf(
            context.err, "bibliant: %s\n",
            ToUtf8(Message(kMsgTitlesImported) + u"\n" + FromNumber(counts.saved)).c_str());
    }
    const std::u16string completion =
        job.lookup ? FormatMessage(text::kOnlineFoundImported,
                                   {FromNumber(counts.reported), FromNumber(counts.saved)})
                   : FormatMessage(text::kOnlineImported, {FromNumber(counts.saved)});
    if (context.json) {
        JsonWriter json;
        json.BeginObject();
        json.Key("database").Value(run.Database().key);
        json.Key("query").Value(typedQuery);
        json.Key("count").Value(static_cast<long long>(counts.reported));
        json.Key("saved").Value(static_cast<long long>(counts.saved));
        json.Key("discarded").Value(static_cast<long long>(counts.discarded));
        json.Key("uuids").StringArray(host.uuids);
        if (!failure.empty()) {
            json.Key("error").Value(failure);
        }
        if (host.Cancelled()) {
            json.Key("cancelled").Value(true);
        }
        json.EndObject();
        std::fprintf(context.out, "%s\n", json.Text().c_str());
    } else {
        std::fprintf(context.out, "%s\n", ToUtf8(completion).c_str());
    }
    return failure.empty() ? kExitOk : kExitFailure;
}

// The run of a prepared job into the library of the command.
int RunIntoLibrary(Context& context, Session& session, OnlineSearchJob job, bool quiet,
                   std::optional<std::string> range, const std::u16string& typedQuery) {
    CliRunHost host(context, CliRunHost::Mode::Search, quiet, &session.Titles(), std::move(range));
    OnlineRun run(std::move(job), host, OnlineSettings::Load());
    bool succeeded = false;
    {
        InterruptScope interrupt;
        succeeded = RunOnlineSearch(run);
    }
    session.Loop().RunPending();
    return Report(context, run, host, succeeded, typedQuery);
}

// The --db and --sort choices as indexes; false with the usage failure in `code`.
bool ChooseDatabaseAndSort(Context& context, const std::optional<std::string>& databaseName,
                           const std::string& sortName, int& database, int& sort, int& code) {
    if (!databaseName) {
        code =
            Fail(context, "--db NAME is needed; the databases are:\n" + DatabaseList(), kExitUsage);
        return false;
    }
    database = FindDatabase(*databaseName);
    if (database < 0) {
        code = Fail(context,
                    "unknown database \"" + *databaseName + "\"; the databases are:\n" +
                        DatabaseList(),
                    kExitUsage);
        return false;
    }
    sort = FindSort(sortName);
    if (sort < 0) {
        code = Fail(context, "--sort is \"As is\", Author, Journal or Date, not " + sortName,
                    kExitUsage);
        return false;
    }
    return true;
}

int Search(Context& context, Arguments& arguments) {
    const std::optional<std::string> databaseName = arguments.TakeOption("--db");
    const std::optional<std::string> range = arguments.TakeOption("--range");
    const std::string sortName = arguments.TakeOption("--sort").value_or("As is");
    const bool quiet = arguments.TakeFlag("--quiet");
    const std::optional<std::string> query = TakeQuery(arguments);
    int code = kExitOk;
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    int database = 0;
    int sort = 0;
    if (!ChooseDatabaseAndSort(context, databaseName, sortName, database, sort, code)) {
        return code;
    }
    std::u16string from;
    std::u16string to;
    if (range && !SplitRange(*range, from, to)) {
        return Fail(context, "--range is FROM-TO (1-based, as in 1-20), not " + *range, kExitUsage);
    }
    if (!query) {
        return Fail(context, "the query is missing (see bibliant online --help)", kExitUsage);
    }
    const std::u16string typed = FromUtf8(*query);
    OnlineSearchJob job;
    if (!PrepareJob(context, typed, database, sort, job, code)) {
        return code;
    }
    Session session(context);
    if (!session.OpenLibrary(code)) {
        return code;
    }
    return RunIntoLibrary(context, session, std::move(job), quiet, range, typed);
}

int Count(Context& context, Arguments& arguments) {
    const std::optional<std::string> databaseName = arguments.TakeOption("--db");
    const std::string sortName = arguments.TakeOption("--sort").value_or("As is");
    arguments.TakeFlag("--quiet"); // a count shows no progress anyway
    const std::optional<std::string> query = TakeQuery(arguments);
    int code = kExitOk;
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    int database = 0;
    int sort = 0;
    if (!ChooseDatabaseAndSort(context, databaseName, sortName, database, sort, code)) {
        return code;
    }
    if (!query) {
        return Fail(context, "the query is missing (see bibliant online --help)", kExitUsage);
    }
    const std::u16string typed = FromUtf8(*query);
    OnlineSearchJob job;
    if (!PrepareJob(context, typed, database, sort, job, code)) {
        return code;
    }
    // No library is needed: the run ends at the range chooser, before any result is fetched.
    CliRunHost host(context, CliRunHost::Mode::CountOnly, true, nullptr, std::nullopt);
    OnlineRun run(std::move(job), host, OnlineSettings::Load());
    bool succeeded = false;
    {
        InterruptScope interrupt;
        succeeded = RunOnlineSearch(run);
    }
    if (!succeeded) {
        const std::u16string failure =
            host.messages.empty() ? u"The search failed." : host.messages.back();
        return Fail(context, ToUtf8(failure));
    }
    if (host.Cancelled()) {
        return Fail(context, "the count was interrupted");
    }
    const long long count = host.rangeOffered ? host.largestOffered : run.Counts().reported;
    if (context.json) {
        JsonWriter json;
        json.BeginObject();
        json.Key("database").Value(run.Database().key);
        json.Key("query").Value(typed);
        json.Key("count").Value(count);
        json.EndObject();
        std::fprintf(context.out, "%s\n", json.Text().c_str());
    } else {
        std::fprintf(context.out, "%lld\n", count);
    }
    return kExitOk;
}

int CitedBy(Context& context, Arguments& arguments) {
    const std::optional<std::string> range = arguments.TakeOption("--range");
    const bool quiet = arguments.TakeFlag("--quiet");
    const std::optional<std::string> uuid = arguments.TakePositional();
    int code = kExitOk;
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    if (!uuid) {
        return Fail(context,
                    "the identifier of the article is missing (see bibliant online --help)",
                    kExitUsage);
    }
    std::u16string from;
    std::u16string to;
    if (range && !SplitRange(*range, from, to)) {
        return Fail(context, "--range is FROM-TO (1-based, as in 1-20), not " + *range, kExitUsage);
    }
    Session session(context);
    if (!session.OpenLibrary(code)) {
        return code;
    }
    int index = -1;
    const CTitle* record = FindStoredTitle(context, session.Titles().Titles(), *uuid, index, code);
    if (!record) {
        return code;
    }
    // As "Find Citations" opens the search: Google Scholar, the title's query, a lookup in
    // citation mode.
    const std::u16string typed = CVELLOXDlg::FindCitationsQuery(*record);
    OnlineSearchJob job;
    if (!PrepareJob(context, typed, kDatabaseScholar, kSortAsIs, job, code)) {
        return code;
    }
    job.lookup = true;
    job.citation = true;
    return RunIntoLibrary(context, session, std::move(job), quiet, range, typed);
}

} // namespace

int RunOnlineSearchCommand(Context& context, Arguments& arguments, const std::string& action) {
    if (action == "search") {
        return Search(context, arguments);
    }
    if (action == "count") {
        return Count(context, arguments);
    }
    return CitedBy(context, arguments);
}

} // namespace vellox::cli
