// Bibliant - personal reference manager.
// EndNote XML import: writes an export of N records (the shape EndNote 20 writes, with style
// wrappers and long abstracts), imports it with a host that keeps nothing, and reads the same
// file raw (open, read whole, count the tags) as the floor. Prints records and megabytes per
// second for both and the ratio of importing to the floor. Information only: no goal is
// tested; the exit status is non-zero when a record was not imported.
//   bench_xml_import [N [ROUNDS]]   (N = 5000 by default; the best of ROUNDS = 3 counts)
#include "import/import_job.h"
#include "import/importers.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using namespace vellox;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class CountingHost : public ImportHost {
public:
    void Tell(const std::u16string&) override {}
    bool Ask(const std::u16string&) override { return true; }
    void SetStatus(const std::u16string&) override {}
    bool StoreTitle(const CTitle&) override { return true; }
    bool ImportPdf(const std::u16string&) override { return false; }
};

std::string Styled(const std::string& text) {
    return "<style face=\"normal\" font=\"default\" size=\"100%\">" + text + "</style>";
}

std::string Record(std::size_t i) {
    const std::string n = std::to_string(i);
    std::string r =
        "<record><database name=\"Bench.enl\" path=\"C:\\Bench.enl\">Bench.enl</database>"
        "<source-app name=\"EndNote\" version=\"20.2\">EndNote</source-app><rec-number>" +
        n + "</rec-number><ref-type name=\"Journal Article\">17</ref-type><contributors><authors>";
    for (const char* name :
         {"Antoniou, C.", "Dessinioti, C.", "Sotiriadis, D.", "Kalokasidis, K."}) {
        r += "<author>" + Styled(name) + "</author>";
    }
    r += "</authors></contributors><auth-address>" +
         Styled("1st Department of Dermatology, University of Athens, Athens, Greece.&#xD;KLOX "
                "Technologies Inc., Laval, Canada.") +
         "</auth-address><titles><title>" +
         Styled("Trial " + n + " evaluating the efficacy and safety of blue light phototherapy") +
         "</title><secondary-title>" + Styled("Int J Dermatol") +
         "</secondary-title></titles><pages>" + Styled("1321-8") + "</pages><volume>" +
         Styled("55") + "</volume><number>" + Styled("12") + "</number><dates><year>" +
         Styled("2016") + "</year></dates><abstract>" + Styled(std::string(1500, 'a')) +
         "</abstract><urls><related-urls><url>https://example.org/" + n +
         "</url></related-urls></urls></record>";
    return r;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // lines appear as they are printed, also in a pipe
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 5000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const fs::path path = fs::temp_directory_path() / "bench-endnote-import.xml";
    {
        std::ofstream out(path, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><xml><records>";
        for (std::size_t i = 0; i < count; ++i) {
            out << Record(i);
        }
        out << "</records></xml>";
    }
    const double megabytes = static_cast<double>(fs::file_size(path)) / 1e6;

    double importBest = 1e9;
    double floorBest = 1e9;
    std::uint32_t stored = 0;
    std::size_t tags = 0;
    for (int round = 0; round < rounds; ++round) {
        CountingHost host;
        std::atomic<int> windowState{kImportWindowCreated};
        std::atomic<int> cancel{0};
        ImportJob job{host, windowState, cancel, FromUtf8(path.string()), u"EndNote", {}};
        auto start = Clock::now();
        stored = ImportEndNote(job);
        importBest = std::min(importBest, Seconds(start));

        start = Clock::now();
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        tags = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '<'));
        floorBest = std::min(floorBest, Seconds(start));
    }
    fs::remove(path);
    if (stored != count) {
        std::fprintf(stderr, "stored %u of %zu records\n", stored, count);
        return 1;
    }
    std::printf("EndNote import: %zu records, %.1f MB, %zu tags\n", count, megabytes, tags);
    std::printf("  import      %8.3f s  %9.0f records/s  %7.1f MB/s\n", importBest,
                count / importBest, megabytes / importBest);
    std::printf("  raw read    %8.3f s  %9.0f records/s  %7.1f MB/s\n", floorBest,
                count / floorBest, megabytes / floorBest);
    std::printf("  ratio import / raw read: %.1f (information only, no goal)\n",
                importBest / floorBest);
    std::printf("result: PASS, no goal (information only)\n");
    return 0;
}
