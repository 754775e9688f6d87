// Bibliant - personal reference manager.
// Reference lists: makes the reference list of N titles (mixed kinds, many titles sharing
// authors and year so that year letters are in play) in an APA-like style sorted by
// "SORT_BY_Authors_Year_Title", for N = 1,000 and 10,000, as the program does for a list:
// the titles (already in memory, as in an open library) copied into a collection sorted by
// the style's sort key, and the list formatted from it. Both steps are timed together;
// their shares are printed too.
// Goals: the 10,000-title list takes at most 12 times the processor time of the 1,000-title
// one (close to linear; processor time of the formatting thread, which a busy machine does not
// inflate, the wall-clock ratio printed beside), and, when pandoc is on the PATH, at most 0.05 of
// the time of pandoc --citeproc on the same titles (CSL JSON, a minimal APA-like CSL style).
// Pandoc's time is a whole process: start-up, reading the bibliography and the style, and writing
// RTF; its start-up alone (an empty bibliography) is printed for reference. Every list timed must
// hold one entry per title (a line of its plain text with the entry's year in brackets); the exit
// status is non-zero when one does not or a goal is missed.
// The heap keeps its pages between rounds, as it does in the running program: otherwise the
// allocator hands the large list's memory back after each round and only the larger size pays
// the kernel for touching fresh pages again, which measured the page faults, not the formatter.
//   bench_formatter [ROUNDS] [--no-pandoc]   (each list is made ROUNDS times, 5 by default,
//                                            and the best round counts)
#include "bench_clock.h"
#include "bench_goals.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "styles/Style.h"
#include "styles/formatter.h"
#include "styles/rtf.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vellox;
using bench::Clock;
using bench::SecondsSince;
using bench::ThreadProcessorSeconds;

extern char** environ;

namespace {

const char* const kSurnames[] = {"Smith",      "Jones",  "Brown",  "van Dyke", "O'Neil",
                                 "Shahtalebi", "Li",     "Garcia", "Müller",   "Nguyen",
                                 "Kowalski",   "Dubois", "Rossi",  "Tanaka",   "Andersen",
                                 "Okafor",     "Silva",  "Cohen"};
const char* const kInitials[] = {"J.", "A. B.", "C.", "P. Q.", "M.", "R. T.", "S."};
const char* const kWords[] = {"effect",    "of",     "ACE",        "inhibitors", "on",
                              "mortality", "in",     "patients",   "with",       "heart",
                              "failure",   "a",      "randomised", "trial",      "surgery",
                              "outcomes",  "review", "the",        "children"};
const char* const kJournals[] = {"british journal of surgery", "the lancet",
                                 "journal of clinical oncology", "nature medicine"};

struct Person {
    std::string family;
    std::string initials;
};

// One record, in the program's own form and as CSL JSON.
struct BenchTitle {
    std::string kind; // title keyword
    std::vector<Person> authors;
    int year = 0;
    std::string title;
    std::string journal;
    std::string volume;
    std::string issue;
    std::string pages;
};

// Deterministic: authors come from a pool of N/8 lists and years from eight, so most
// (authors, year) pairs are shared by a few titles.
std::vector<BenchTitle> MakeTitles(size_t count) {
    static const char* const kinds[] = {"article", "article", "article", "book",
                                        "thesis",  "confpro", "title"};
    std::vector<BenchTitle> titles;
    titles.reserve(count);
    const size_t pool = std::max<size_t>(count / 8, 1);
    unsigned state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    for (size_t i = 0; i < count; ++i) {
        BenchTitle t;
        t.kind = kinds[i % 7];
        const size_t list = (i * 7919) % pool;
        const size_t names = 1 + list % 7;
        for (size_t n = 0; n < names; ++n) {
            t.authors.push_back({kSurnames[(list + n * 5) % 18], kInitials[(list + n) % 7]});
        }
        t.year = 1995 + static_cast<int>(next() % 8);
        const size_t words = 5 + next() % 9;
        for (size_t w = 0; w < words; ++w) {
            t.title += (w ? " " : "") + std::string(kWords[next() % 19]);
        }
        t.journal = kJournals[next() % 4];
        t.volume = std::to_string(1 + next() % 120);
        t.issue = next() % 3 ? std::to_string(1 + next() % 12) : "";
        const unsigned first = 1 + next() % 900;
        t.pages = std::to_string(first) + "-" + std::to_string(first + next() % 30);
        titles.push_back(std::move(t));
    }
    return titles;
}

std::unique_ptr<CTitle> ToRecord(const BenchTitle& t) {
    auto record = CreateTitleByKeyword(FromUtf8(t.kind));
    std::u16string authors;
    for (const Person& p : t.authors) {
        authors += (authors.empty() ? u"" : u"\n") + FromUtf8(p.family + ", " + p.initials);
    }
    record->SetStoredText(u"Authors", authors);
    record->SetStoredText(u"Year", FromUtf8(std::to_string(t.year)));
    record->SetStoredText(u"Title", FromUtf8(t.title));
    record->SetStoredText(u"Journal", FromUtf8(t.journal));
    record->SetStoredText(u"Conference", FromUtf8(t.journal));
    record->SetStoredText(u"Volume", FromUtf8(t.volume));
    record->SetStoredText(u"Issue", FromUtf8(t.issue));
    record->SetStoredText(u"Pages", FromUtf8(t.pages));
    record->SetStoredText(u"Publisher", u"Springer");
    record->SetStoredText(u"City", u"New York");
    record->SetStoredText(u"Institution", u"University of Leeds");
    return record;
}

CStyle ApaLikeStyle() {
    std::vector<std::u16string> fields(CStyle::kFieldCount);
    fields[CStyle::kName] = u"APA";
    fields[CStyle::kGenericTemplate] = u"AU (YEAR). I_TITLE.";
    fields[CStyle::kArticleTemplate] = u"AU (YEAR). TITLE. ~I_JOUR~, B_VOLID~(ISS)~, P_FULL.";
    fields[CStyle::kBookTemplate] = u"AU (YEAR). I_TITLE~ (Editionth ed.)~. CITY: PUBLISHER.";
    fields[CStyle::kThesisTemplate] = u"AU (YEAR). I_TITLE. ~DEG~, INSTITUTION.";
    fields[CStyle::kConfProTemplate] = u"AU (YEAR). TITLE. In ~I_CONF~ (pp. P_FULL). PUBLISHER.";
    fields[CStyle::kTraPortTemplate] = u"AU (YEAR). TITLE.";
    fields[CStyle::kEtAlFrom] = u"8";
    fields[CStyle::kEtAlKeep] = u"6";
    fields[CStyle::kNameForm] = u"WHITE, Q. Q.";
    fields[CStyle::kNameSeparator] = u", ";
    fields[CStyle::kLastNameSeparator] = u", & ";
    fields[CStyle::kEtAlText] = u", et al.";
    fields[CStyle::kSortKey] = u"SORT_BY_Authors_Year_Title";
    fields[CStyle::kNoAuthor] = u"USE_TITLE_WHEN_NOAUTHOR";
    return CStyle(std::move(fields));
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

void WriteCslJson(const std::vector<BenchTitle>& titles, const fs::path& path) {
    std::ofstream out(path);
    out << "[\n";
    for (size_t i = 0; i < titles.size(); ++i) {
        const BenchTitle& t = titles[i];
        const std::string type = t.kind == "article"   ? "article-journal"
                                 : t.kind == "book"    ? "book"
                                 : t.kind == "thesis"  ? "thesis"
                                 : t.kind == "confpro" ? "paper-conference"
                                                       : "document";
        out << (i ? ",\n" : "") << "{\"id\":\"t" << i << "\",\"type\":\"" << type
            << "\",\"author\":[";
        for (size_t a = 0; a < t.authors.size(); ++a) {
            out << (a ? "," : "") << "{\"family\":" << JsonString(t.authors[a].family)
                << ",\"given\":" << JsonString(t.authors[a].initials) << "}";
        }
        out << "],\"issued\":{\"date-parts\":[[" << t.year
            << "]]},\"title\":" << JsonString(t.title);
        if (type == "article-journal" || type == "paper-conference") {
            out << ",\"container-title\":" << JsonString(t.journal)
                << ",\"page\":" << JsonString(t.pages);
        }
        if (type == "article-journal") {
            out << ",\"volume\":" << JsonString(t.volume);
            if (!t.issue.empty()) {
                out << ",\"issue\":" << JsonString(t.issue);
            }
        } else {
            out << ",\"publisher\":\"Springer\",\"publisher-place\":\"New York\"";
        }
        out << "}";
    }
    out << "\n]\n";
}

// A minimal author-date style in the manner of APA: sorted by author, year and title, year
// suffixes for equal author-years, journal, volume, issue and pages.
constexpr char kApaCsl[] = R"csl(<?xml version="1.0" encoding="utf-8"?>
<style xmlns="http://purl.org/net/xbiblio/csl" class="in-text" version="1.0">
  <info><title>Minimal APA-like</title><id>minimal-apa-like</id>
    <updated>2024-01-01T00:00:00+00:00</updated></info>
  <macro name="author">
    <names variable="author">
      <name name-as-sort-order="all" and="symbol" sort-separator=", " initialize-with=". "
            delimiter=", " delimiter-precedes-last="always"/>
      <substitute><text variable="title"/></substitute>
    </names>
  </macro>
  <macro name="year"><date variable="issued"><date-part name="year"/></date></macro>
  <citation disambiguate-add-year-suffix="true" et-al-min="6" et-al-use-first="1">
    <layout prefix="(" suffix=")" delimiter="; ">
      <group delimiter=", ">
        <names variable="author"><name form="short" and="symbol" delimiter=", "/></names>
        <text macro="year"/>
      </group>
    </layout>
  </citation>
  <bibliography et-al-min="8" et-al-use-first="6">
    <sort><key macro="author"/><key macro="year"/><key variable="title"/></sort>
    <layout suffix=".">
      <group delimiter=" ">
        <text macro="author"/>
        <text macro="year" prefix="(" suffix=")."/>
        <text variable="title" text-case="title" suffix="."/>
        <group delimiter=", ">
          <text variable="container-title" font-style="italic" text-case="title"/>
          <group>
            <text variable="volume" font-weight="bold"/>
            <text variable="issue" prefix="(" suffix=")"/>
          </group>
          <text variable="page"/>
        </group>
        <group delimiter=": ">
          <text variable="publisher-place"/>
          <text variable="publisher"/>
        </group>
      </group>
    </layout>
  </bibliography>
</style>
)csl";

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) {
        return false;
    }
    std::string rest = path;
    for (size_t start = 0; start <= rest.size();) {
        size_t end = rest.find(':', start);
        if (end == std::string::npos) {
            end = rest.size();
        }
        const fs::path candidate = fs::path(rest.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Runs a program with an argument vector (no shell), its output written to `output`; true on
// exit 0.
bool Run(const std::vector<std::string>& arguments, const fs::path& output) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return false;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One size: the titles, and the best times.
struct Subject {
    size_t count = 0;
    std::vector<BenchTitle> titles;
    std::vector<std::unique_ptr<CTitle>> records; // the titles as the library holds them
    double ours = 1e30;       // seconds per list (collection and formatting), best round
    double processor = 1e30;  // processor seconds of the same, best round
    double collection = 1e30; // of which building the sorted collection, best round
    double formatting = 1e30; // of which formatting, best round
    double pandoc = 0;        // seconds per run, best round; 0 when not run
    size_t characters = 0;
    size_t entries = SIZE_MAX; // the fewest entries found in a list made
};

// The entries of a reference list in plain text: its lines that hold a year in brackets
// ("(1997)", "(1997b)"), as every entry of the bench's styles does. Pandoc writes one
// paragraph a line, so its rich text is counted the same way.
size_t CountEntries(std::u16string_view text) {
    size_t entries = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) {
            end = text.size();
        }
        const std::u16string_view line = text.substr(start, end - start);
        for (size_t open = line.find(u'('); open != std::u16string_view::npos;
             open = line.find(u'(', open + 1)) {
            const std::u16string_view century = line.substr(open + 1, 2);
            if (century == u"19" || century == u"20") {
                ++entries;
                break;
            }
        }
        start = end + 1;
    }
    return entries;
}

struct PandocRun {
    double seconds = 0; // per run, best round; 0 when pandoc failed
    size_t entries = 0; // in the output of the last run
};

// Best of `rounds` whole pandoc runs on `titles`, and the entries of its list.
PandocRun TimePandoc(const std::vector<BenchTitle>& titles, int rounds, const fs::path& folder) {
    const fs::path json = folder / ("refs" + std::to_string(titles.size()) + ".json");
    const fs::path csl = folder / "apa-like.csl";
    const fs::path doc = folder / "doc.md";
    const fs::path output = folder / "pandoc.rtf";
    WriteCslJson(titles, json);
    std::ofstream(csl) << kApaCsl;
    std::ofstream(doc) << "---\nnocite: '@*'\n---\n\n# References\n";
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point start = Clock::now();
        if (!Run({"pandoc", doc.string(), "--citeproc", "--bibliography", json.string(), "--csl",
                  csl.string(), "-t", "rtf"},
                 output)) {
            std::printf("pandoc failed on %zu titles\n", titles.size());
            return {};
        }
        best = std::min(best, SecondsSince(start));
    }
    std::ifstream in(output, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {best, CountEntries(FromUtf8(text))};
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // lines appear as they are printed, also in a pipe
    constexpr int kKeptHeap = 1 << 30;
    mallopt(M_TRIM_THRESHOLD, kKeptHeap);
    mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest it takes
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const bool withPandoc =
        OnPath("pandoc") && !(argc > 2 && std::string(argv[2]) == "--no-pandoc");
    char pattern[] = "/tmp/bench-formatter-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    const CStyle style = ApaLikeStyle();
    Subject subjects[2];
    subjects[0].count = 1000;
    subjects[1].count = 10000;
    for (Subject& subject : subjects) {
        subject.titles = MakeTitles(subject.count);
        for (const BenchTitle& t : subject.titles) {
            subject.records.push_back(ToRecord(t));
        }
    }
    // Rounds of the two sizes alternate, so that both see the same load on a shared machine.
    for (int round = 0; round < rounds; ++round) {
        for (Subject& subject : subjects) {
            const double processorStart = ThreadProcessorSeconds();
            const Clock::time_point start = Clock::now();
            TitleMan collection(style.GetField(CStyle::kSortKey));
            for (const std::unique_ptr<CTitle>& record : subject.records) {
                collection.Add(CloneTitle(*record));
            }
            const double built = SecondsSince(start);
            const Clock::time_point formatStart = Clock::now();
            const std::u16string list = FormatReferenceList(collection, &style);
            const double formatted = SecondsSince(formatStart);
            subject.ours = std::min(subject.ours, SecondsSince(start));
            subject.processor =
                std::min(subject.processor, ThreadProcessorSeconds() - processorStart);
            subject.collection = std::min(subject.collection, built);
            subject.formatting = std::min(subject.formatting, formatted);
            subject.characters = list.size();
            subject.entries = std::min(subject.entries, CountEntries(RtfToPlainText(list)));
        }
    }
    for (const Subject& subject : subjects) {
        std::printf("reference list, %5zu titles: %8.2f ms, processor %.2f ms (sorted "
                    "collection %.2f ms, FormatReferenceList %.2f ms; %zu characters)\n",
                    subject.count, subject.ours * 1e3, subject.processor * 1e3,
                    subject.collection * 1e3, subject.formatting * 1e3, subject.characters);
    }
    bench::Goals goals;
    for (const Subject& subject : subjects) {
        if (subject.entries != subject.count) {
            std::printf("the list of %zu titles has %zu entries\n", subject.count, subject.entries);
        }
        goals.Require("the list of " + std::to_string(subject.count) + " titles has every entry",
                      subject.entries == subject.count);
    }
    goals.AtMost("processor time of 10,000 titles / of 1,000",
                 subjects[1].processor / subjects[0].processor, 12.0);
    std::printf("      wall time of 10,000 titles / of 1,000: %.2f (information)\n",
                subjects[1].ours / subjects[0].ours);
    if (!withPandoc) {
        std::printf("pandoc is not on the PATH (or --no-pandoc): comparison with pandoc "
                    "--citeproc skipped (scripts/deps.sh installs it)\n");
    } else {
        const int pandocRounds = std::min(rounds, 3);
        const double startUp = TimePandoc({}, pandocRounds, folder).seconds;
        if (startUp > 0) {
            std::printf("pandoc --citeproc,     0 titles: %8.2f ms per run (its start-up and "
                        "the style read)\n",
                        startUp * 1e3);
        }
        for (Subject& subject : subjects) {
            const PandocRun run = TimePandoc(subject.titles, pandocRounds, folder);
            subject.pandoc = run.seconds;
            if (!goals.Require("pandoc --citeproc runs on " + std::to_string(subject.count) +
                                   " titles",
                               subject.pandoc > 0)) {
                continue;
            }
            if (run.entries != subject.count) {
                std::printf("pandoc's list of %zu titles has %zu entries\n", subject.count,
                            run.entries);
            }
            if (!goals.Require("pandoc's list of " + std::to_string(subject.count) +
                                   " titles has every entry",
                               run.entries == subject.count)) {
                continue;
            }
            std::printf("pandoc --citeproc, %5zu titles: %8.2f ms per run (a whole process)\n",
                        subject.count, subject.pandoc * 1e3);
            goals.AtMost("ours / pandoc, " + std::to_string(subject.count) + " titles",
                         subject.ours / subject.pandoc, 0.05, "%.4f");
        }
    }
    fs::remove_all(folder);
    return goals.Finish();
}
