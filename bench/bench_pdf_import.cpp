// Bibliant - personal reference manager.
// The PDF folder import end to end: a folder of 200 PDFs (copies of the corpus PDFs, and every
// fourth one a generated PDF with a title, authors, a DOI and an abstract) imported
// by the "Pdf Folder" source into a new library, each PDF through the real pdftotext and a
// PubMed lookup against a real HTTP server on 127.0.0.1 that finds one captured record for
// every query. Printed: PDFs per second, and the share of the wall time spent in pdftotext
// (the same 200 conversions timed on their own, through ExtractText).
//
// The lookups keep to NCBI's request rate (10 a second with an API key), so the run is bound
// by that rate rather than by our own work; the last line prints the time the rate alone
// needs for the requests the run made.
//
//   bench_pdf_import [COUNT]   (200 by default)
#include "import/import_job.h"
#include "import/import_sources.h"
#include "online/pdf_importer.h"
#include "platform/main_thread.h"
#include "platform/text_convert.h"
#include "search/cold_keywords.h"
#include "store/library_file.h"
#include "store/save_title.h"
#include "support/loopback_server.h"
#include "support/pdf_maker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vellox;
using Clock = std::chrono::steady_clock;

namespace {

fs::path SharedDir() {
    const char* dir = std::getenv("BIBLIANT_SHARED_DIR");
    return dir ? fs::path(dir) : fs::path(VELLOX_SHARED_DIR);
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The import worker's host, here on one thread: each PDF goes straight to the importer.
class DirectHost : public ImportHost {
public:
    explicit DirectHost(PdfImporter& importer) : m_importer(importer) {}
    void Tell(const std::u16string& text) override {
        std::fprintf(stderr, "%s\n", ToUtf8(text).c_str());
    }
    bool Ask(const std::u16string&) override { return true; }
    void SetStatus(const std::u16string&) override {}
    bool StoreTitle(const CTitle&) override { return false; }
    bool ImportPdf(const std::u16string& path) override { return m_importer.ImportOnePdf(path); }

private:
    PdfImporter& m_importer;
};

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    char pattern[] = "/tmp/bench-pdf-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir(pattern);
    const fs::path folder = dir / "pdfs";
    fs::create_directories(folder);
    std::vector<fs::path> corpus;
    for (const auto& entry : fs::directory_iterator(SharedDir() / "corpus" / "pdf")) {
        if (entry.path().extension() == ".pdf") {
            corpus.push_back(entry.path());
        }
    }
    std::sort(corpus.begin(), corpus.end());
    if (corpus.empty()) {
        std::fprintf(stderr, "no corpus PDFs in %s\n", (SharedDir() / "corpus/pdf").c_str());
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%03d-", i);
        if (i % 4 == 3) {
            // A generated paper: a text layer such as a journal's PDF has.
            const std::string n = std::to_string(i);
            vellox::test::WriteMinimalPdf(
                folder / (name + std::string("generated.pdf")),
                {"Journal of Reproducible Benchmarks 12 (2024) 101-" + n,
                 "Influence of temperature on the solubility of crystalline polymers " + n,
                 "A. Smith, B. Jones and C. Garcia", "DOI: 10.1000/bench." + n,
                 "Abstract. Crystalline polymers dissolve slowly; this study measures the",
                 "solubility of twelve polymers between 20 and 80 degrees Celsius."});
            continue;
        }
        fs::copy_file(corpus[i % corpus.size()],
                      folder / (name + corpus[i % corpus.size()].filename().string()));
    }

    // One captured PubMed record for every query.
    const std::string text = ReadWhole(SharedDir() / "corpus/ncbi/biopython_efetch_pubmed1.xml");
    const size_t begin = text.find("<PubmedArticle>");
    const size_t end = text.find("</PubmedArticle>", begin);
    test::LoopbackServer server;
    server.Serve("/entrez/eutils/esearch.fcgi",
                 test::LoopbackAnswer::Text("<?xml version=\"1.0\" ?>\n<eSearchResult><Count>1"
                                            "</Count><IdList><Id>1000000</Id></IdList>"
                                            "</eSearchResult>\n",
                                            "text/xml"));
    server.Serve("/entrez/eutils/efetch.fcgi",
                 test::LoopbackAnswer::Text("<?xml version=\"1.0\" ?>\n<PubmedArticleSet>\n" +
                                                text.substr(begin, end + 16 - begin) +
                                                "\n</PubmedArticleSet>\n",
                                            "text/xml"));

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
    online.eutilsUrl = FromUtf8(server.BaseUrl());
    online.ncbiApiKey = u"bench";
    PdfImportSettings settings;
    settings.crossrefUrl = FromUtf8(server.BaseUrl());
    ColdKeywordList cold;
    RateLimits limits;
    PdfImporter importer(
        titles, online, settings, cold, [](const std::u16string&) {}, {}, {}, &limits);
    DirectHost host(importer);
    std::atomic<int> windowState{kImportWindowCreated};
    std::atomic<int> cancel{0};
    // A folder chosen itself is taken as the folder.
    ImportJob job{host, windowState, cancel, FromUtf8(folder.string()), kSourcePdfFolder, {}};
    const Clock::time_point start = Clock::now();
    const std::uint32_t done = RunImporter(job);
    const double importSeconds = Seconds(Clock::now() - start);

    // The same conversions on their own.
    const Clock::time_point convertStart = Clock::now();
    for (const auto& entry : fs::directory_iterator(folder)) {
        PdfTextFile textFile;
        ExtractText(entry.path(), textFile.Path(), settings);
    }
    const double convertSeconds = Seconds(Clock::now() - convertStart);
    const size_t requests = server.RequestCount();
    const double rateFloor = static_cast<double>(requests) / online.NcbiRequestsPerSecond();

    std::printf("PDFs: %d, stored: %u, not stored: %u, requests: %zu\n", count, done,
                job.counts.notDone, requests);
    std::printf("import: %.2f s wall, %.2f PDFs per second\n", importSeconds,
                count / importSeconds);
    std::printf("pdftotext: %.2f s (%.0f%% of the import)\n", convertSeconds,
                100.0 * convertSeconds / importSeconds);
    // The rate counts request starts in any one-second window, so conversions run inside
    // its pauses: the floor is a bound on the whole import, not a part to subtract.
    std::printf("NCBI's rate alone (%zu requests at %d a second): %.2f s\n", requests,
                online.NcbiRequestsPerSecond(), rateFloor);
    fs::remove_all(dir);
    return 0;
}
