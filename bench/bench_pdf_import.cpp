// Bibliant - personal reference manager.
// The PDF folder import end to end: a folder of PDFs imported by the "Pdf Folder" source into a
// new library, each PDF through the real pdftotext and lookups against real HTTP servers on
// 127.0.0.1 standing in for PubMed and CrossRef. The folder is a realistic mix of how PDFs end:
//   - a third are found in PubMed by the DOI in their text (generated papers, the DOI written
//     as "DOI: 10.1000/..." or "doi:10.1000/...");
//   - a third are found in PubMed by words of their text: the corpus PDFs that have a text
//     layer (real papers of several pages, some with DOIs PubMed and CrossRef do not know) and
//     generated papers whose first keyword queries find nothing or several records;
//   - a sixth are found by CrossRef (generated papers with a DOI PubMed does not know);
//   - a sixth fall back to the title named after the file: PDFs with hardly any text (corpus
//     PDFs holding one word or a bare DOI) and generated memos none of whose words find a
//     record.
// The stand-in for PubMed finds one record (a new one each time, so that every title stored
// is a title of its own) for a DOI of 10.1000/ and for a keyword query, except that a query with
// a word of the memos or of the generated papers' journal line finds nothing, and one of five
// words holding "solubility" finds three records. PDFs the converter gets no text from (the
// encrypted corpus PDF) are left out: they end as no title by design.
//
// Goal: our own processor time per PDF (the importing thread's: reading the text, the lookups'
// requests and answers, the records and the title files), which leaves out the converter (a
// process of its own) and the waits NCBI's request rate imposes (the thread sleeps), at most
// half the converter's processor time on the same files (the converter processes' user and
// system time, as the waits for them report it). The exit status is non-zero when the goal is
// missed or when a PDF is lost: every PDF must end as a title, each the way the mix plans.
//
// The lookups keep to NCBI's request rate (10 a second with an API key), so the wall time is
// bound by that rate rather than by our work; the time the rate alone needs for the requests
// the run made is printed beside it.
//
//   bench_pdf_import [COUNT]   (120 by default: 20 PDFs to each sixth of the mix)
#include "bench_clock.h"
#include "bench_goals.h"
#include "import/import_job.h"
#include "import/import_sources.h"
#include "online/pdf_importer.h"
#include "online/rate_limiter.h"
#include "platform/main_thread.h"
#include "platform/text_convert.h"
#include "search/cold_keywords.h"
#include "store/library_file.h"
#include "store/save_title.h"
#include "support/loopback_server.h"
#include "support/pdf_maker.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vellox;
using bench::Clock;

namespace {

fs::path SharedDir() {
    const char* dir = std::getenv("BIBLIANT_SHARED_DIR");
    return dir ? fs::path(dir) : fs::path(VELLOX_SHARED_DIR);
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Processor time (user and system) of the waited-for child processes so far.
double ChildrenProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A query parameter as the server received it, percent-decoded ('+' is a space).
std::string Decoded(std::string_view encoded) {
    std::string out;
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '+') {
            out += ' ';
        } else if (encoded[i] == '%' && i + 2 < encoded.size()) {
            out += static_cast<char>(std::stoi(std::string(encoded.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += encoded[i];
        }
    }
    return out;
}

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Letters only, so that a number can be part of a word the keyword phase takes.
std::string LetterCode(int n) {
    std::string code;
    do {
        code += static_cast<char>('a' + n % 26);
        n /= 26;
    } while (n > 0);
    return code;
}

// The body of a generated paper: about a page of running text.
std::vector<std::string> BodyText() {
    std::vector<std::string> lines = {
        "Abstract. Crystalline polymers dissolve slowly; this study measures the solubility",
        "of twelve polymers between 20 and 80 degrees Celsius in three common solvents.",
        "",
        "1 Introduction",
    };
    for (int i = 0; i < 40; ++i) {
        lines.push_back(
            "The dissolution rate of a semicrystalline polymer depends on chain mobility, "
            "line " +
            std::to_string(i + 1) + ".");
    }
    return lines;
}

// The words of the generated memos: none of them finds a record.
const char* const kMemoWords[] = {"Minutes",      "Committee", "Meeting",   "Agenda",
                                  "Treasurer",    "Secretary", "Apologies", "Attendance",
                                  "Refreshments", "Parking",   "Catering"};

enum class Plan { PubMedDoi, Keywords, CrossRefDoi, Fallback };

const char* PlanName(Plan plan) {
    switch (plan) {
    case Plan::PubMedDoi:
        return "PubMed by DOI";
    case Plan::Keywords:
        return "PubMed by keywords";
    case Plan::CrossRefDoi:
        return "CrossRef by DOI";
    case Plan::Fallback:
        return "title named after the file";
    }
    return "";
}

Plan EndedAs(PdfImportEnd end) {
    switch (end) {
    case PdfImportEnd::PubMedDoi:
        return Plan::PubMedDoi;
    case PdfImportEnd::Keywords:
        return Plan::Keywords;
    case PdfImportEnd::CrossRefDoi:
        return Plan::CrossRefDoi;
    default:
        return Plan::Fallback;
    }
}

Plan PlanOf(int i) {
    switch (i % 6) {
    case 0:
    case 1:
        return Plan::PubMedDoi;
    case 2:
    case 3:
        return Plan::Keywords;
    case 4:
        return Plan::CrossRefDoi;
    default:
        return Plan::Fallback;
    }
}

// The import worker's host, here on one thread: each PDF goes straight to the importer, and
// how it ended is kept by its file name.
class DirectHost : public ImportHost {
public:
    explicit DirectHost(PdfImporter& importer) : m_importer(importer) {}
    void Tell(const std::u16string& text) override {
        std::fprintf(stderr, "%s\n", ToUtf8(text).c_str());
    }
    bool Ask(const std::u16string&) override { return true; }
    void SetStatus(const std::u16string&) override {}
    bool StoreTitle(const CTitle&) override { return false; }
    bool ImportPdf(const std::u16string& path) override {
        const bool stored = m_importer.ImportOnePdf(path);
        const fs::path file(ToUtf8(path));
        ends[file.filename().string()] = {stored, m_importer.LastEnd()};
        return stored;
    }

    struct End {
        bool stored = false;
        PdfImportEnd end = PdfImportEnd::NoText;
    };
    std::map<std::string, End> ends;

private:
    PdfImporter& m_importer;
};

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // lines appear as they are printed, also in a pipe
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    char pattern[] = "/tmp/bench-pdf-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir(pattern);
    const fs::path folder = dir / "pdfs";
    fs::create_directories(folder);

    // The corpus PDFs by what their text leads to: real papers found by their words, and PDFs
    // with next to no text. The encrypted one gives no text at all and is left out.
    const fs::path corpusDir = SharedDir() / "corpus" / "pdf";
    const std::vector<std::string> papers = {
        "jabref_2024_SPLC_Becker.pdf",       "jabref_LNCS-minimal.pdf",
        "jabref_tua3i2refpage.pdf",          "refextract_1805.05865.pdf",
        "refextract_2304.10117.pdf",         "zotero_recognizePDF_test_arXiv.pdf",
        "zotero_recognizePDF_test_title.pdf"};
    const std::vector<std::string> textless = {"zotero_recognizePDF_test_DOI.pdf",
                                               "refextract_packed_pdf.pdf"};
    for (const std::string& name : papers) {
        if (!fs::is_regular_file(corpusDir / name)) {
            std::fprintf(stderr, "corpus PDF missing: %s\n", (corpusDir / name).c_str());
            return 1;
        }
    }

    std::map<std::string, Plan> plans; // by file name
    std::vector<std::string> crossrefDois;
    const std::vector<std::string> body = BodyText();
    int keywordPapers = 0, fallbacks = 0;
    for (int i = 0; i < count; ++i) {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "%03d-", i);
        const Plan plan = PlanOf(i);
        const std::string n = std::to_string(i);
        std::string name;
        std::vector<std::string> lines;
        switch (plan) {
        case Plan::PubMedDoi:
        case Plan::CrossRefDoi: {
            // The DOI as one word with its label (read upper-cased) or as the word after the
            // label (read as written).
            std::string doiLine;
            if (plan == Plan::CrossRefDoi) {
                const std::string doi = "10.2000/xref." + n;
                crossrefDois.push_back(doi);
                doiLine = "DOI: " + doi;
            } else {
                doiLine = i % 2 ? "doi:10.1000/bench." + n + "," : "DOI: 10.1000/bench." + n;
            }
            name = prefix + std::string(plan == Plan::PubMedDoi ? "doi.pdf" : "crossref.pdf");
            lines = {"Journal of Reproducible Benchmarks 12 (2024) 101-" + n,
                     "Thermal behaviour of amorphous polymer blends " + n,
                     "A. Smith, B. Jones and C. Garcia", doiLine};
            break;
        }
        case Plan::Keywords:
            // Every other one a corpus paper, in turn.
            if (const int k = keywordPapers++; k % 2 == 0) {
                const std::string& paper = papers[static_cast<size_t>(k / 2) % papers.size()];
                name = prefix + paper;
                fs::copy_file(corpusDir / paper, folder / name);
                plans[name] = plan;
                continue;
            }
            name = prefix + std::string("words.pdf");
            lines = {"Journal of Reproducible Benchmarks 12 (2024) 101-" + n,
                     "Influence of temperature on the solubility of crystalline polymers",
                     "Sample" + LetterCode(i) + " study by A. Smith, B. Jones and C. Garcia"};
            break;
        case Plan::Fallback:
            // Two of three a corpus PDF with next to no text, the third a memo.
            if (const int k = fallbacks++; k % 3 != 2) {
                const std::string& source = textless[static_cast<size_t>(k % 3)];
                name = prefix + source;
                fs::copy_file(corpusDir / source, folder / name);
                plans[name] = plan;
                continue;
            }
            name = prefix + std::string("memo.pdf");
            lines.clear();
            for (size_t w = 0; w < std::size(kMemoWords); ++w) {
                lines.push_back(std::string(kMemoWords[w]) + " of the " +
                                kMemoWords[(w + 3) % std::size(kMemoWords)] + " " + n);
            }
            break;
        }
        if (plan != Plan::Fallback) {
            lines.insert(lines.end(), body.begin(), body.end());
        }
        test::WriteMinimalPdf(folder / name, lines);
        plans[name] = plan;
    }

    // PubMed: a count request and an identifier request for each lookup, then the record of
    // the identifier given.
    const std::string captured =
        ReadWhole(SharedDir() / "corpus/ncbi/biopython_efetch_pubmed1.xml");
    const size_t begin = captured.find("<PubmedArticle>");
    const size_t end = captured.find("</PubmedArticle>", begin);
    if (begin == std::string::npos || end == std::string::npos) {
        std::fprintf(stderr, "no PubMed record in the captured answer\n");
        return 1;
    }
    const std::string article = captured.substr(begin, end + 16 - begin);
    test::LoopbackServer pubmed;
    test::LoopbackServer crossref;
    if (!pubmed.Listening() || !crossref.Listening()) {
        return 1;
    }
    long long nextId = 30000000;
    pubmed.ServeWith("/entrez/eutils/esearch.fcgi", [&nextId](const test::LoopbackRequest& r) {
        const std::string term = Lower(Decoded(test::QueryParam(r.query, "term")));
        long long found = 0;
        // A keyword query asks for each word in the title or the authors ("[au]").
        if (term.find("[au]") == std::string::npos) {
            found = term.find("10.1000/") != std::string::npos ? 1 : 0; // a DOI
        } else {
            size_t words = 0;
            for (size_t at = term.find("[au]"); at != std::string::npos;
                 at = term.find("[au]", at + 1)) {
                ++words;
            }
            found = 1;
            for (const char* word : kMemoWords) {
                if (term.find(Lower(word)) != std::string::npos) {
                    found = 0;
                }
            }
            if (term.find("benchmarks") != std::string::npos) {
                found = 0;
            } else if (found && words == 5 && term.find("solubility") != std::string::npos) {
                found = 3;
            }
        }
        std::string ids;
        if (found > 0 && r.query.find("rettype=count") == std::string::npos) {
            // A new record for every identifier request, so no two lookups store the same.
            for (long long k = 0; k < found; ++k) {
                ids += "<Id>" + std::to_string(nextId++) + "</Id>";
            }
        }
        return test::LoopbackAnswer::Text("<?xml version=\"1.0\" ?>\n<eSearchResult><Count>" +
                                              std::to_string(found) + "</Count><IdList>" + ids +
                                              "</IdList></eSearchResult>\n",
                                          "text/xml");
    });
    pubmed.ServeWith("/entrez/eutils/efetch.fcgi", [&article](const test::LoopbackRequest& r) {
        const std::string id = Decoded(test::QueryParam(r.query, "id"));
        std::string record = article;
        auto replaceElement = [&record](const std::string& open, const std::string& close,
                                        const std::string& text) {
            const size_t from = record.find(open);
            const size_t to = record.find(close, from);
            if (from != std::string::npos && to != std::string::npos) {
                record.replace(from + open.size(), to - from - open.size(), text);
            }
        };
        replaceElement("<PMID Version=\"1\">", "</PMID>", id);
        replaceElement("<ArticleTitle>", "</ArticleTitle>",
                       "Record " + id +
                           ": the treatment of AIDS behind the walls of correctional facilities.");
        return test::LoopbackAnswer::Text("<?xml version=\"1.0\" ?>\n<PubmedArticleSet>\n" +
                                              record + "\n</PubmedArticleSet>\n",
                                          "text/xml");
    });
    // CrossRef: a journal article for each DOI of the CrossRef papers; any other DOI is not
    // found (404), as CrossRef answers.
    const std::string work =
        ReadWhole(fs::path(VELLOX_SOURCE_DIR) / "tests/online/data/crossref_article.json");
    for (const std::string& doi : crossrefDois) {
        std::string answer = work;
        const std::string title = "Phonon transport in <i>layered</i> transition-metal "
                                  "dichalcogenides";
        const size_t at = answer.find(title);
        if (at == std::string::npos) {
            std::fprintf(stderr, "no title in the CrossRef sample\n");
            return 1;
        }
        answer.replace(at, title.size(), doi + ": phonon transport in layered crystals");
        std::string path = "/works/10.2000%2F" + doi.substr(std::string("10.2000/").size());
        crossref.Serve(path, test::LoopbackAnswer::Text(answer, "application/json"));
    }

    std::u16string error;
    if (!WriteLibraryFile(dir / "Bench.library", error)) {
        std::fprintf(stderr, "%s\n", ToUtf8(error).c_str());
        return 1;
    }
    fs::create_directory(dir / "Bench.library.files");
    ManualLoop loop;
    LibraryTitles titles(loop);
    titles.Reset(dir / "Bench.library.files" / "");
    OnlineSettings online;
    online.eutilsUrl = FromUtf8(pubmed.BaseUrl());
    online.ncbiApiKey = u"bench";
    PdfImportSettings settings;
    settings.crossrefUrl = FromUtf8(crossref.BaseUrl());
    ColdKeywordList cold;
    RateLimits limits;
    PdfImporter importer(
        titles, online, settings, cold, [](const std::u16string&) {}, {}, {}, &limits);
    DirectHost host(importer);
    std::atomic<int> windowState{kImportWindowCreated};
    std::atomic<int> cancel{0};
    // A folder chosen itself is taken as the folder.
    ImportJob job{host, windowState, cancel, FromUtf8(folder.string()), kSourcePdfFolder, {}};
    const double childrenStart = ChildrenProcessorSeconds();
    const double oursStart = bench::ThreadProcessorSeconds();
    const Clock::time_point start = Clock::now();
    const std::uint32_t done = RunImporter(job);
    const double importSeconds = bench::SecondsSince(start);
    const double ours = bench::ThreadProcessorSeconds() - oursStart;
    const double converter = ChildrenProcessorSeconds() - childrenStart;
    const size_t ncbiRequests = pubmed.RequestCount();
    const double rateFloor = static_cast<double>(ncbiRequests) / online.NcbiRequestsPerSecond();

    // How each PDF ended against the plan.
    std::map<Plan, int> planned, ended;
    int asPlanned = 0, lost = 0;
    for (const auto& [name, plan] : plans) {
        ++planned[plan];
        const auto found = host.ends.find(name);
        if (found == host.ends.end() || !found->second.stored) {
            ++lost;
            std::printf("lost: %s (%s)\n", name.c_str(),
                        found == host.ends.end() ? "never imported" : "no title stored");
            continue;
        }
        const Plan how = EndedAs(found->second.end);
        ++ended[how];
        if (how == plan) {
            ++asPlanned;
        } else {
            std::printf("%s: ended as %s, planned as %s\n", name.c_str(), PlanName(how),
                        PlanName(plan));
        }
    }

    std::printf("PDFs: %d, stored: %u, not stored: %u, requests: %zu to PubMed, %zu to "
                "CrossRef\n",
                count, done, job.counts.notDone, ncbiRequests, crossref.RequestCount());
    for (Plan plan : {Plan::PubMedDoi, Plan::Keywords, Plan::CrossRefDoi, Plan::Fallback}) {
        std::printf("  %-28s %3d planned, %3d ended so\n", PlanName(plan), planned[plan],
                    ended[plan]);
    }
    std::printf("import: %.2f s wall, %.2f PDFs per second\n", importSeconds,
                count / importSeconds);
    // The rate counts request starts in any one-second window, so conversions run inside
    // its pauses: the floor is a bound on the whole import, not a part to subtract.
    std::printf("NCBI's rate alone (%zu requests at %d a second): %.2f s\n", ncbiRequests,
                online.NcbiRequestsPerSecond(), rateFloor);
    std::printf("processor time: ours %.3f s (%.2f ms per PDF), pdftotext %.3f s (%.2f ms per "
                "PDF)\n",
                ours, 1e3 * ours / count, converter, 1e3 * converter / count);
    bench::Goals goals;
    goals.Require("every PDF ends as a title", lost == 0 && done == static_cast<unsigned>(count));
    goals.Require("every PDF ends the way the mix plans", asPlanned == count);
    goals.AtMost("our processor time / pdftotext's", converter > 0 ? ours / converter : 1e9, 0.5);
    fs::remove_all(dir);
    return goals.Finish();
}
