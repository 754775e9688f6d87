// Bibliant - personal reference manager.
// Importing a MEDLINE file: generates a file of N records (default 10,000) by cycling through
// the records of the sample MEDLINE exports (each copy with its own PMID and title), creates
// a new library in a temporary folder and imports the file into it as the import worker
// does, every record stored by the library's titles (LibraryTitles::SaveNewTitle) into its own
// title file.
// Prints records per second. Where bibutils' med2xml is installed it converts the same
// records and the bench prints our time / its time (goal: at most 2, although we also write
// one title file per record). med2xml reads PubMed XML only (given the tagged text it
// converts nothing), so it is handed the same records written as PubMed XML.
//
// Each title file is flushed to the disk when it is written (crash safety), so on a disk the
// import is bound by those flushes; the bench also prints the reader's time alone (the file
// read and every record built, nothing stored) against med2xml.
//
// usage: [TMPDIR=folder] bench_import [N]
#include "import/import_job.h"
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
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace vellox;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

fs::path SharedDir() {
    const char* dir = std::getenv("BIBLIANT_SHARED_DIR");
    return dir ? fs::path(dir) : fs::path(VELLOX_SHARED_DIR);
}

// One record of a sample file: its lines without line breaks.
using Record = std::vector<std::string>;

std::vector<Record> ReadRecords(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<Record> records;
    Record record;
    std::string line;
    auto finish = [&] {
        bool hasPmid = false;
        bool hasTitle = false;
        for (const std::string& l : record) {
            hasPmid = hasPmid || l.rfind("PMID-", 0) == 0;
            hasTitle = hasTitle || l.rfind("TI  -", 0) == 0;
        }
        if (hasPmid && hasTitle) {
            records.push_back(record);
        }
        record.clear();
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            finish();
        } else {
            record.push_back(line);
        }
    }
    finish();
    return records;
}

std::vector<Record> SampleRecords() {
    std::vector<Record> all;
    const fs::path folder = SharedDir() / "corpus" / "medline";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".txt" || ext == ".nbib" || ext == ".medline") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        for (Record& r : ReadRecords(file)) {
            all.push_back(std::move(r));
        }
    }
    return all;
}

// Copy `n` of a sample record: its own PMID, and its title marked with the copy's number.
Record MakeCopy(const Record& sample, long n) {
    Record copy;
    bool titled = false;
    for (const std::string& line : sample) {
        if (line.rfind("PMID-", 0) == 0) {
            copy.push_back("PMID- " + std::to_string(90000000 + n));
        } else if (!titled && line.rfind("TI  -", 0) == 0) {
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

bool HaveProgram(const char* name) {
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// ---- The import hosts --------------------------------------------------------------------

// Takes every title and keeps nothing: the reader's own share of the time.
class DiscardingHost : public ImportHost {
public:
    void Tell(const std::u16string&) override {}
    bool Ask(const std::u16string&) override { return true; }
    void SetStatus(const std::u16string&) override {}
    bool StoreTitle(const CTitle&) override { return true; }
    bool ImportPdf(const std::u16string&) override { return false; }
};

// Stores each title as the import worker does (one copy through SaveNewTitle with the null log,
// its file flushed with the run's), but on the calling thread, so the bench needs no dialog.
class BenchHost : public ImportHost {
public:
    BenchHost(LibraryTitles& titles, DeferredTitleSync& deferred)
        : m_titles(titles), m_deferred(deferred) {}
    void Tell(const std::u16string& text) override { told.push_back(text); }
    bool Ask(const std::u16string&) override { return true; }
    void SetStatus(const std::u16string&) override {}
    bool StoreTitle(const CTitle& title) override {
        std::u16string report;
        return m_titles.SaveNewTitle(CloneTitle(title), u"nul", report, nullptr, &m_deferred);
    }
    bool ImportPdf(const std::u16string&) override { return false; }

    std::vector<std::u16string> told;

private:
    LibraryTitles& m_titles;
    DeferredTitleSync& m_deferred;
};

} // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 10000;
    const std::vector<Record> samples = SampleRecords();
    if (samples.empty()) {
        std::fprintf(stderr, "no MEDLINE records under %s\n",
                     (SharedDir() / "corpus" / "medline").c_str());
        return 1;
    }
    // $TMPDIR chooses the file system (a tmpfs shows the cost without the disk's flushes).
    std::string pattern = (fs::temp_directory_path() / "bibliant-bench-import-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    const fs::path medline = root / "records.txt";
    const fs::path xml = root / "records.xml";
    {
        std::ofstream text(medline, std::ios::binary);
        std::ofstream pubmed(xml, std::ios::binary);
        pubmed << "<?xml version=\"1.0\" ?>\n<PubmedArticleSet>\n";
        for (long i = 0; i < count; ++i) {
            const Record copy = MakeCopy(samples[static_cast<std::size_t>(i) % samples.size()], i);
            text << "\n";
            for (const std::string& line : copy) {
                text << line << "\n";
            }
            WritePubmedXml(pubmed, copy);
        }
        pubmed << "</PubmedArticleSet>\n";
    }
    std::printf("records             %ld (cycling %zu sample records), file %.1f MB\n", count,
                samples.size(), fs::file_size(medline) / 1e6);

    double readerOnly = 0;
    {
        DiscardingHost host;
        std::atomic<int> windowState{kImportWindowCreated};
        std::atomic<int> cancel{0};
        ImportJob job{host, windowState, cancel, FromUtf8(medline.string()), u"Medlars", {}};
        const auto start = Clock::now();
        ImportMedlars(job);
        readerOnly = Seconds(Clock::now() - start);
    }

    double ours = 0;
    std::uint32_t stored = 0;
    int titles = 0;
    {
        ManualLoop loop;
        LibraryTitles library{loop};
        std::u16string error;
        if (!WriteLibraryFile(root / "Bench.library", error) ||
            !fs::create_directory(root / "Bench.library.files")) {
            std::fprintf(stderr, "the library was not created\n");
            return 1;
        }
        library.Reset(root / "Bench.library.files" / "");

        std::atomic<int> windowState{kImportWindowCreated};
        std::atomic<int> cancel{0};
        const auto start = Clock::now();
        {
            // As the import dialog does: the run's title files reach the disk together at its
            // end, and that flush is part of the time.
            DeferredTitleSync deferred;
            BenchHost host(library, deferred);
            ImportJob job{host, windowState, cancel, FromUtf8(medline.string()), u"Medlars", {}};
            stored = ImportMedlars(job);
            for (const std::u16string& text : host.told) {
                std::fprintf(stderr, "told: %s\n", ToUtf8(text).c_str());
            }
        }
        ours = Seconds(Clock::now() - start);
        titles = library.Titles().GetCount();
    }
    std::printf("stored              %u titles (%d in the library)\n", stored, titles);
    std::printf("import              %.3f s, %.0f records/s\n", ours,
                ours > 0 ? stored / ours : 0.0);
    std::printf("  of which reading  %.3f s (the same file, titles not stored)\n", readerOnly);

    if (!HaveProgram("med2xml")) {
        std::printf("med2xml             not installed (bibutils); no comparison\n");
    } else {
        const std::string command = "med2xml '" + xml.string() + "' > /dev/null 2> '" +
                                    (root / "med2xml.log").string() + "'";
        const auto start = Clock::now();
        const int status = std::system(command.c_str());
        const double theirs = Seconds(Clock::now() - start);
        std::ifstream log(root / "med2xml.log");
        std::stringstream said;
        said << log.rdbuf();
        std::string message = said.str();
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
            message.pop_back();
        }
        const double ratio = theirs > 0 ? ours / theirs : 0;
        std::printf("med2xml             %.3f s (%s; exit %d)\n", theirs, message.c_str(),
                    WEXITSTATUS(status));
        std::printf("ratio               %.2f (goal <= 2) %s\n", ratio,
                    ratio <= 2.0 ? "met" : "NOT MET");
        std::printf("  reading only      %.2f of med2xml's time\n",
                    theirs > 0 ? readerOnly / theirs : 0.0);
    }
    fs::remove_all(root);
    return stored == static_cast<std::uint32_t>(count) ? 0 : 1;
}
