// Bibliant - personal reference manager.
// Importing against bibutils: the same N records (default 10,000) of each format go through
// our import and through the bibutils converter of that format, and the bench prints each
// one's time, records per second and the ratio ours / theirs.
//
//   Web of Science   the records of the sample exports (corpus/wos)      against isi2xml
//   EndNote XML      the records of the sample exports (corpus/endnote_xml) against endx2xml
//   MEDLINE          the records of the sample exports (corpus/medline)  against med2xml,
//                    information only: med2xml reads PubMed XML, so it is handed the same
//                    records written as PubMed XML, not the file we read.
//
// The records are made by cycling through the sample records, each copy with its own title
// (and identifier), so that every copy becomes a title file of its own. Our side is the import
// as the program runs it: a new library, every record stored into its own title file, and the
// run's title files flushed to the disk together at its end (as the import dialog does); the
// import and that flush are timed. The peer's side is its whole process, reading the same
// file and writing its MODS XML to a file; its exit status and output are checked (it must
// have converted every record). The reader's time alone (the file read and every record
// built, nothing stored) is printed too, for telling reading from storing.
//
// Goal: ours at most 0.5 of the peer's time on Web of Science and on EndNote XML. The exit
// status is non-zero when a goal is missed or a check fails.
//
// usage: [TMPDIR=folder] bench_import [N [ROUNDS [FORMAT]]]
//   ROUNDS = 2 by default, the best counts; FORMAT: only the formats whose name contains it
//   ("Web", "EndNote", "MEDLINE"). $TMPDIR chooses the file system (a tmpfs shows the cost
//   without the disk's flushes). Processor times are printed beside the times, for telling
//   the work done from the waiting on a busy machine; the goals are on the times.
#include "bench_goals.h"
#include "bench_library.h"
#include "import/import_job.h"
#include "import/import_sources.h"
#include "import/importers.h"
#include "platform/main_thread.h"
#include "platform/text_convert.h"
#include "platform/worker.h"
#include "store/CTitle.h"
#include "store/library_file.h"
#include "store/save_title.h"
#include "store/title_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vellox;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

extern char** environ;

namespace {

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double ProcessorSeconds(const rusage& usage) {
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Processor time of this process so far (user and system, every thread).
double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return ProcessorSeconds(usage);
}

fs::path SharedDir() {
    const char* dir = std::getenv("BIBLIANT_SHARED_DIR");
    return dir ? fs::path(dir) : fs::path(VELLOX_SHARED_DIR);
}

// The sample files of a corpus folder with one of the extensions, in name order.
std::vector<fs::path> SampleFiles(const std::string& corpus, std::vector<std::string> extensions) {
    std::vector<fs::path> files;
    const fs::path folder = SharedDir() / "corpus" / corpus;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string ext = entry.path().extension().string();
        if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One record of a tagged sample file: its lines without line breaks.
using Record = std::vector<std::string>;

std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// ---- MEDLINE ------------------------------------------------------------------------------

std::vector<Record> MedlineRecords() {
    std::vector<Record> records;
    for (const fs::path& file : SampleFiles("medline", {".txt", ".nbib", ".medline"})) {
        Record record;
        auto finish = [&] {
            const bool hasPmid = std::any_of(record.begin(), record.end(),
                                             [](const auto& l) { return StartsWith(l, "PMID-"); });
            const bool hasTitle = std::any_of(record.begin(), record.end(),
                                              [](const auto& l) { return StartsWith(l, "TI  -"); });
            if (hasPmid && hasTitle) {
                records.push_back(record);
            }
            record.clear();
        };
        for (const std::string& line : Lines(file)) {
            if (line.empty()) {
                finish();
            } else {
                record.push_back(line);
            }
        }
        finish();
    }
    return records;
}

// Copy `n` of a sample record: its own PMID, and its title marked with the copy's number.
Record MedlineCopy(const Record& sample, long n) {
    Record copy;
    bool titled = false;
    for (const std::string& line : sample) {
        if (StartsWith(line, "PMID-")) {
            copy.push_back("PMID- " + std::to_string(90000000 + n));
        } else if (!titled && StartsWith(line, "TI  -")) {
            copy.push_back("TI  - [" + std::to_string(n) + "] " + line.substr(6));
            titled = true;
        } else {
            copy.push_back(line);
        }
    }
    return copy;
}

// ---- The same records as PubMed XML, for med2xml ------------------------------------------

std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

struct Fields {
    std::string pmid, title, abstract, year, volume, issue, pages, journal, abbreviation, issn;
    std::vector<std::pair<std::string, std::string>> authors; // surname, initials
};

Fields ReadFields(const Record& record) {
    Fields f;
    std::string* last = nullptr;
    for (const std::string& line : record) {
        if (line.size() > 6 && line[0] == ' ') {
            if (last) {
                *last += " " + line.substr(6);
            }
            continue;
        }
        last = nullptr;
        if (line.size() < 6 || line[4] != '-') {
            continue;
        }
        std::string tag = line.substr(0, 4);
        tag.erase(tag.find_last_not_of(' ') + 1);
        const std::string value = line.substr(6);
        auto set = [&](std::string& field) {
            field = value;
            last = &field;
        };
        if (tag == "PMID")
            set(f.pmid);
        else if (tag == "TI")
            set(f.title);
        else if (tag == "AB")
            set(f.abstract);
        else if (tag == "DP")
            set(f.year);
        else if (tag == "VI")
            set(f.volume);
        else if (tag == "IP")
            set(f.issue);
        else if (tag == "PG")
            set(f.pages);
        else if (tag == "JT")
            set(f.journal);
        else if (tag == "TA")
            set(f.abbreviation);
        else if (tag == "IS" && f.issn.empty())
            f.issn = value.substr(0, 9);
        else if (tag == "AU") {
            const std::size_t space = value.rfind(' ');
            if (space == std::string::npos) {
                f.authors.emplace_back(value, "");
            } else {
                f.authors.emplace_back(value.substr(0, space), value.substr(space + 1));
            }
        }
    }
    f.year = f.year.substr(0, 4);
    return f;
}

void WritePubmedXml(std::ostream& out, const Record& record) {
    const Fields f = ReadFields(record);
    out << "<PubmedArticle><MedlineCitation Status=\"MEDLINE\" Owner=\"NLM\"><PMID Version=\"1\">"
        << XmlEscape(f.pmid)
        << "</PMID><Article PubModel=\"Print\"><Journal><ISSN IssnType=\"Print\">"
        << XmlEscape(f.issn) << "</ISSN><JournalIssue CitedMedium=\"Print\"><Volume>"
        << XmlEscape(f.volume) << "</Volume><Issue>" << XmlEscape(f.issue)
        << "</Issue><PubDate><Year>" << XmlEscape(f.year)
        << "</Year></PubDate></JournalIssue><Title>" << XmlEscape(f.journal)
        << "</Title><ISOAbbreviation>" << XmlEscape(f.abbreviation)
        << "</ISOAbbreviation></Journal><ArticleTitle>" << XmlEscape(f.title)
        << "</ArticleTitle><Pagination><MedlinePgn>" << XmlEscape(f.pages)
        << "</MedlinePgn></Pagination><Abstract><AbstractText>" << XmlEscape(f.abstract)
        << "</AbstractText></Abstract><AuthorList CompleteYN=\"Y\">";
    for (const auto& [surname, initials] : f.authors) {
        out << "<Author ValidYN=\"Y\"><LastName>" << XmlEscape(surname) << "</LastName><Initials>"
            << XmlEscape(initials) << "</Initials></Author>";
    }
    out << "</AuthorList></Article><MedlineJournalInfo><MedlineTA>" << XmlEscape(f.abbreviation)
        << "</MedlineTA></MedlineJournalInfo></MedlineCitation></PubmedArticle>\n";
}

// ---- Web of Science -----------------------------------------------------------------------

// The records of the sample exports: the lines from "PT" to "ER", for records with a title.
std::vector<Record> WosRecords() {
    std::vector<Record> records;
    for (const fs::path& file : SampleFiles("wos", {".isi", ".ciw", ".txt"})) {
        Record record;
        bool inRecord = false;
        for (const std::string& line : Lines(file)) {
            if (StartsWith(line, "PT ")) {
                record.clear();
                inRecord = true;
            }
            if (!inRecord) {
                continue;
            }
            record.push_back(line);
            if (line == "ER") {
                inRecord = false;
                if (std::any_of(record.begin(), record.end(),
                                [](const auto& l) { return StartsWith(l, "TI "); })) {
                    records.push_back(record);
                }
            }
        }
    }
    return records;
}

// Copy `n`: its title marked with the copy's number and its own accession number.
Record WosCopy(const Record& sample, long n) {
    Record copy;
    bool titled = false;
    for (const std::string& line : sample) {
        if (StartsWith(line, "UT ")) {
            copy.push_back("UT BENCH:" + std::to_string(100000000 + n));
        } else if (!titled && StartsWith(line, "TI ")) {
            copy.push_back("TI [" + std::to_string(n) + "] " + line.substr(3));
            titled = true;
        } else {
            copy.push_back(line);
        }
    }
    return copy;
}

// ---- EndNote XML --------------------------------------------------------------------------

// The <record> elements of the sample exports whose type the import takes (journal article,
// book, thesis; it skips the others, which would leave the two sides with different work)
// and that have a title.
std::vector<std::string> EndNoteRecords() {
    std::vector<std::string> records;
    for (const fs::path& file : SampleFiles("endnote_xml", {".xml"})) {
        const std::string text = ReadWhole(file);
        for (std::size_t at = text.find("<record>"); at != std::string::npos;
             at = text.find("<record>", at + 1)) {
            const std::size_t end = text.find("</record>", at);
            if (end == std::string::npos) {
                break;
            }
            std::string record = text.substr(at, end + 9 - at);
            const bool known =
                record.find("<ref-type name=\"Journal Article\"") != std::string::npos ||
                record.find("<ref-type name=\"Book\"") != std::string::npos ||
                record.find("<ref-type name=\"Thesis\"") != std::string::npos;
            if (known && record.find("<titles><title>") != std::string::npos) {
                records.push_back(std::move(record));
            }
        }
    }
    return records;
}

// Copy `n`: its title marked with the copy's number (inside the style wrapper, if any).
std::string EndNoteCopy(const std::string& sample, long n) {
    std::string copy = sample;
    std::size_t at = copy.find("<titles><title>") + 15;
    if (copy.compare(at, 6, "<style") == 0) {
        at = copy.find('>', at) + 1;
    }
    copy.insert(at, "[" + std::to_string(n) + "] ");
    return copy;
}

// ---- The files of one run -----------------------------------------------------------------

// Writes the N records of each format; false when a corpus folder holds no sample records.
struct Inputs {
    fs::path wos, endnote, medline, pubmedXml;
    std::size_t wosSamples = 0, endnoteSamples = 0, medlineSamples = 0;
};

bool WriteInputs(const fs::path& root, long count, Inputs& inputs) {
    const std::vector<Record> wos = WosRecords();
    const std::vector<std::string> endnote = EndNoteRecords();
    const std::vector<Record> medline = MedlineRecords();
    inputs.wosSamples = wos.size();
    inputs.endnoteSamples = endnote.size();
    inputs.medlineSamples = medline.size();
    if (wos.empty() || endnote.empty() || medline.empty()) {
        std::fprintf(stderr,
                     "sample records missing under %s/corpus (wos %zu, endnote_xml %zu, "
                     "medline %zu)\n",
                     SharedDir().c_str(), wos.size(), endnote.size(), medline.size());
        return false;
    }
    inputs.wos = root / "records.isi";
    inputs.endnote = root / "records.xml";
    inputs.medline = root / "records.txt";
    inputs.pubmedXml = root / "records-pubmed.xml";
    std::ofstream wosOut(inputs.wos, std::ios::binary);
    std::ofstream endnoteOut(inputs.endnote, std::ios::binary);
    std::ofstream medlineOut(inputs.medline, std::ios::binary);
    std::ofstream pubmedOut(inputs.pubmedXml, std::ios::binary);
    wosOut << "FN Thomson Reuters Web of Science\xE2\x84\xA2\nVR 1.0\n";
    endnoteOut << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><xml><records>";
    pubmedOut << "<?xml version=\"1.0\" ?>\n<PubmedArticleSet>\n";
    for (long i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        for (const std::string& line : WosCopy(wos[at % wos.size()], i)) {
            wosOut << line << "\n";
        }
        wosOut << "\n";
        endnoteOut << EndNoteCopy(endnote[at % endnote.size()], i);
        const Record copy = MedlineCopy(medline[at % medline.size()], i);
        medlineOut << "\n";
        for (const std::string& line : copy) {
            medlineOut << line << "\n";
        }
        WritePubmedXml(pubmedOut, copy);
    }
    wosOut << "EF\n";
    endnoteOut << "</records></xml>";
    pubmedOut << "</PubmedArticleSet>\n";
    return wosOut.good() && endnoteOut.good() && medlineOut.good() && pubmedOut.good();
}

// ---- Our import ---------------------------------------------------------------------------

using Importer = std::uint32_t (*)(ImportJob&);

// Takes every title and keeps nothing: the reader's own share of the time.
class DiscardingHost : public ImportHost {
public:
    void Tell(const std::u16string&) override {}
    bool Ask(const std::u16string&) override { return true; }
    void SetStatus(const std::u16string&) override {}
    bool StoreTitle(const CTitle&) override { return true; }
    bool ImportPdf(const std::u16string&) override { return false; }
};

double ReadOnly(Importer importer, const std::u16string& source, const fs::path& file) {
    DiscardingHost host;
    std::atomic<int> windowState{kImportWindowCreated};
    std::atomic<int> cancel{0};
    ImportJob job{host, windowState, cancel, FromUtf8(file.string()), source, {}};
    const auto start = Clock::now();
    importer(job);
    return Seconds(Clock::now() - start);
}

struct Stored {
    std::uint32_t stored = 0; // titles the import stored
    int inLibrary = 0;        // titles in the library afterwards
    double seconds = 0;       // the import and the flush of its title files
    double processor = 0;     // processor time of the same
    double flush = 0;         // of the time, the flush at the end
};

// Stores each title as the import dialog does (one copy saved through the library's titles with
// the null log, its file flushed with the run's), but on the calling thread, so the bench needs
// no dialog.
class StoringHost : public ImportHost {
public:
    StoringHost(LibraryTitles& titles, DeferredTitleSync& deferred)
        : m_titles(titles), m_deferred(deferred) {}
    void Tell(const std::u16string& text) override {
        std::fprintf(stderr, "told: %s\n", ToUtf8(text).c_str());
    }
    bool Ask(const std::u16string&) override { return true; }
    void SetStatus(const std::u16string&) override {}
    bool StoreTitle(const CTitle& title) override {
        std::u16string report;
        return m_titles.SaveNewTitle(CloneTitle(title), u"nul", report, nullptr, &m_deferred);
    }
    bool ImportPdf(const std::u16string&) override { return false; }

private:
    LibraryTitles& m_titles;
    DeferredTitleSync& m_deferred;
};

// The import as the program runs it: a new library at `library`, every record of `file`
// stored into its own title file (with the main window's tree and hot terms kept), and, as the
// import dialog does, the run's title files flushed to the disk together at its end. Only the
// import and that flush are timed.
std::optional<Stored> ImportIntoNewLibrary(const fs::path& library, Importer importer,
                                           const std::u16string& source, const fs::path& file) {
    ManualLoop loop;
    LibraryTitles titles{loop};
    bench::TreeKeeper keeper(titles);
    titles.SetObserver(&keeper);
    std::u16string error;
    fs::path filesFolder = library;
    filesFolder += ".files";
    std::error_code ec;
    if (!WriteLibraryFile(library, error) || !fs::create_directory(filesFolder, ec)) {
        std::fprintf(stderr, "the library was not created\n");
        return std::nullopt;
    }
    titles.Reset(filesFolder / "");

    std::atomic<int> windowState{kImportWindowCreated};
    std::atomic<int> cancel{0};
    Stored result;
    const double processor = ProcessorSeconds();
    const auto start = Clock::now();
    std::optional<DeferredTitleSync> deferred(std::in_place);
    {
        StoringHost host(titles, *deferred);
        ImportJob job{host, windowState, cancel, FromUtf8(file.string()), source, {}};
        result.stored = importer(job);
    }
    const auto flushStart = Clock::now();
    deferred.reset();
    result.flush = Seconds(Clock::now() - flushStart);
    result.seconds = Seconds(Clock::now() - start);
    result.processor = ProcessorSeconds() - processor;
    result.inLibrary = titles.Titles().GetCount();
    return result;
}

// ---- The peer -----------------------------------------------------------------------------

struct PeerRun {
    bool started = false;
    int exitStatus = -1; // -1 when it did not exit normally
    double seconds = 0;
    double processor = 0;
    std::uintmax_t outputBytes = 0;
    long records = 0;      // <mods> elements in its output
    std::string lastWords; // the last line of its messages
};

// Runs `program input` (no shell) with its output to `output` and its messages to `log`.
PeerRun RunPeer(const std::string& program, const fs::path& input, const fs::path& output,
                const fs::path& log) {
    PeerRun run;
    std::vector<std::string> arguments{program, input.string()};
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& a : arguments) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const auto start = Clock::now();
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return run;
    }
    run.started = true;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = Seconds(Clock::now() - start);
    run.processor = ProcessorSeconds(usage);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::error_code error;
    run.outputBytes = fs::file_size(output, error);
    const std::string xml = ReadWhole(output);
    for (std::size_t at = xml.find("<mods "); at != std::string::npos;
         at = xml.find("<mods ", at + 1)) {
        ++run.records;
    }
    std::string said = ReadWhole(log);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) {
        said.pop_back();
    }
    run.lastWords = said.substr(said.find_last_of('\n') + 1);
    return run;
}

bool HaveProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && access((fs::path(folder) / name).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// ---- One format ---------------------------------------------------------------------------

struct Format {
    const char* name;
    Importer importer;
    std::u16string source;
    fs::path file;      // what we read
    const char* peer;   // the bibutils converter
    fs::path peerInput; // what it reads: the same file, or for MEDLINE the same records as XML
    bool goal;          // false: the ratio is information only
};

// Rounds of the three measurements alternate, so that each sees the same load on a shared
// machine; the best round of each counts.
void RunFormat(const Format& f, long count, int rounds, const fs::path& root, bench::Goals& goals) {
    std::printf("\n%s: %ld records, %.1f MB\n", f.name, count, fs::file_size(f.file) / 1e6);
    const bool havePeer = HaveProgram(f.peer);
    double reading = 1e30;
    Stored ours{0, 0, 1e30, 1e30, 1e30};
    PeerRun theirs;
    theirs.seconds = theirs.processor = 1e30;
    bool peerOk = havePeer;
    for (int round = 0; round < rounds; ++round) {
        reading = std::min(reading, ReadOnly(f.importer, f.source, f.file));
        const fs::path library = root / "library" / "Bench.library";
        fs::create_directories(library.parent_path());
        const std::optional<Stored> run =
            ImportIntoNewLibrary(library, f.importer, f.source, f.file);
        fs::remove_all(library.parent_path());
        if (!run) {
            goals.Require(std::string(f.name) + ": a new library for the import", false);
            return;
        }
        ours.stored = run->stored;
        ours.inLibrary = run->inLibrary;
        ours.seconds = std::min(ours.seconds, run->seconds);
        ours.processor = std::min(ours.processor, run->processor);
        ours.flush = std::min(ours.flush, run->flush);
        if (peerOk) {
            const PeerRun peer = RunPeer(f.peer, f.peerInput, root / "peer.xml", root / "peer.log");
            peerOk = peer.started && peer.exitStatus == 0 && peer.outputBytes > 0 &&
                     peer.records == count;
            if (!peerOk || round == 0) {
                theirs.started = peer.started;
                theirs.exitStatus = peer.exitStatus;
                theirs.outputBytes = peer.outputBytes;
                theirs.records = peer.records;
                theirs.lastWords = peer.lastWords;
            }
            theirs.seconds = std::min(theirs.seconds, peer.seconds);
            theirs.processor = std::min(theirs.processor, peer.processor);
            fs::remove(root / "peer.xml");
            fs::remove(root / "peer.log");
        }
    }
    std::printf("  ours      %8.3f s  %8.0f records/s  processor %.3f s  (%u titles stored, %d in "
                "the library; title files written and flushed)\n",
                ours.seconds, ours.stored / ours.seconds, ours.processor, ours.stored,
                ours.inLibrary);
    std::printf("    reading %8.3f s  %8.0f records/s  (the same file, nothing stored)\n", reading,
                count / reading);
    std::printf("    flush   %8.3f s  (the run's title files to the disk at its end, best round)\n",
                ours.flush);
    goals.Require(std::string(f.name) + ": every record stored",
                  ours.stored == static_cast<std::uint32_t>(count) && ours.inLibrary == count);

    if (!havePeer) {
        std::printf("  %-8s  not installed (bibutils, see scripts/deps.sh): no comparison\n",
                    f.peer);
        if (f.goal) {
            goals.Require(std::string(f.name) + ": " + f.peer + " installed", false);
        }
        return;
    }
    std::printf("  %-8s  %8.3f s  %8.0f records/s  processor %.3f s  (whole process; exit %d, "
                "%ld records out, %.1f MB; \"%s\")\n",
                f.peer, theirs.seconds, count / theirs.seconds, theirs.processor, theirs.exitStatus,
                theirs.records, theirs.outputBytes / 1e6, theirs.lastWords.c_str());
    if (!goals.Require(std::string(f.name) + ": " + f.peer + " exits 0, every record converted",
                       peerOk)) {
        return;
    }
    const double ratio = ours.seconds / theirs.seconds;
    if (f.goal) {
        goals.AtMost(std::string(f.name) + ", ours / " + f.peer + " time", ratio, 0.5);
    } else {
        std::printf("  ours / %s time: %.2f (information only, no goal)\n", f.peer, ratio);
    }
    std::printf("    processor time ours / %s: %.2f; reading only / %s time: %.2f\n", f.peer,
                ours.processor / theirs.processor, f.peer, reading / theirs.seconds);
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // lines appear as they are printed, also in a pipe
    const long count = argc > 1 ? std::atol(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    const std::string only = argc > 3 ? argv[3] : "";
    std::string pattern = (fs::temp_directory_path() / "bibliant-bench-import-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    Inputs inputs;
    if (count <= 0 || !WriteInputs(root, count, inputs)) {
        fs::remove_all(root);
        return 1;
    }
    std::printf("%ld records a format, cycling the sample records (Web of Science %zu, EndNote "
                "XML %zu, MEDLINE %zu); best of %d round%s; files in %s\n",
                count, inputs.wosSamples, inputs.endnoteSamples, inputs.medlineSamples, rounds,
                rounds == 1 ? "" : "s", root.parent_path().c_str());
    const Format formats[] = {
        {"Web of Science", ImportWebOfScience, kSourceWebOfScience, inputs.wos, "isi2xml",
         inputs.wos, true},
        {"EndNote XML", ImportEndNote, kSourceEndNote, inputs.endnote, "endx2xml", inputs.endnote,
         true},
        {"MEDLINE", ImportMedlars, kSourceMedlars, inputs.medline, "med2xml", inputs.pubmedXml,
         false},
    };
    bench::Goals goals;
    for (const Format& f : formats) {
        if (only.empty() || std::string(f.name).find(only) != std::string::npos) {
            RunFormat(f, count, rounds, root, goals);
        }
    }
    fs::remove_all(root);
    std::printf("\n");
    return goals.Finish();
}
