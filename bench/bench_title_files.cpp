// Bibliant - personal reference manager.
// Title files: writes N title files (mixed kinds, nested folders) with Save, loads them back
// with Load, and reads the same files raw (open, read whole, close) as the floor of loading.
// Prints titles per second for each and the ratio of loading to the floor. The ratio is taken
// on the processor time of the loading thread (user and system: opening and reading the files
// is most of the floor), which a busy machine does not inflate; the wall-clock ratio is printed
// beside it. Goal: ratio at most 1.5; the exit status is non-zero when it is missed or a file
// did not load.
//   bench_title_files [N [ROUNDS]]   (N = 10000 by default; loads and raw reads alternate
//                                    ROUNDS times, 7 by default, and the best round of each
//                                    counts)
#include "bench_clock.h"
#include "bench_goals.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"
#include "store/title_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vellox;
using bench::Clock;
using bench::SecondsSince;
using bench::ThreadProcessorSeconds;

namespace {

std::unique_ptr<CTitle> MakeTitle(size_t i) {
    static const char16_t* kinds[] = {u"article", u"book",    u"thesis", u"confpro",
                                      u"title",   u"traport", u"data"};
    auto title = CreateTitleByKeyword(kinds[i % 7]);
    std::u16string n = FromUtf8(std::to_string(i));
    std::u16string error;
    title->SetStoredText(u"Title",
                         n + u": effects of treatment on outcomes in heart failure, a trial");
    title->SetStoredText(u"Authors", u"Smith, J. A.\nBrown, C.\nvan Dyke, P.");
    title->SetStoredText(u"Year", FromUtf8(std::to_string(1950 + i % 70)));
    title->SetStoredText(u"Notes", u"Read for the review.\nImportant.");
    title->SetStoredText(u"Journal", u"British Journal of Surgery");
    title->SetStoredText(u"Volume", u"82");
    title->SetStoredText(u"Pages", u"345-351");
    title->SetStoredText(u"Abstract", std::u16string(600, u'a'));
    title->SetUuid(u"{0F8FAD5B-D9CB-469F-A165-" + FromUtf8(std::to_string(100000000000 + i)) +
                   u"}");
    title->SetFolder(u"Folder " + FromUtf8(std::to_string(i % 20)) + u"\\Sub " +
                     FromUtf8(std::to_string(i % 3)) + u"\\");
    return title;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // lines appear as they are printed, also in a pipe
    size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    char pattern[] = "/tmp/bench-titles-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = pattern;

    std::vector<fs::path> paths;
    std::vector<std::u16string> keywords;
    paths.reserve(count);
    auto start = Clock::now();
    for (size_t i = 0; i < count; ++i) {
        auto title = MakeTitle(i);
        std::u16string error;
        bool hasError = false;
        if (!title->Save(root, error, hasError)) {
            std::fprintf(stderr, "save failed: %s\n", ToUtf8(error).c_str());
            return 1;
        }
        keywords.push_back(title->GetTypeKeyword());
        paths.push_back(root / FolderToPath(title->Folder()) / ToUtf8(title->MakeTitleFileName()));
    }
    const double writeSeconds = SecondsSince(start);

    // Warm the cache the same way for both reads: the raw read first, then the loads, then
    // the raw read again for the figure.
    std::vector<char> buffer(1 << 16);
    auto rawRead = [&] {
        size_t bytes = 0;
        for (const fs::path& path : paths) {
            int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ssize_t got = 0;
            while ((got = read(fd, buffer.data(), buffer.size())) > 0) {
                bytes += static_cast<size_t>(got);
            }
            close(fd);
        }
        return bytes;
    };
    rawRead();

    // Best round of each: the round least disturbed by the rest of the machine.
    struct Best {
        double processor = 1e9;
        double wall = 1e9;
        void Take(double cpu, double seconds) {
            processor = std::min(processor, cpu);
            wall = std::min(wall, seconds);
        }
    };
    Best load, raw;
    size_t loaded = 0, bytes = 0;
    for (int round = 0; round < std::max(rounds, 1); ++round) {
        double cpu = ThreadProcessorSeconds();
        start = Clock::now();
        loaded = 0;
        for (size_t i = 0; i < count; ++i) {
            auto title = CreateTitleByKeyword(keywords[i]);
            std::u16string error;
            loaded += title->Load(root, paths[i], error) ? 1 : 0;
        }
        load.Take(ThreadProcessorSeconds() - cpu, SecondsSince(start));
        cpu = ThreadProcessorSeconds();
        start = Clock::now();
        bytes = rawRead();
        raw.Take(ThreadProcessorSeconds() - cpu, SecondsSince(start));
    }

    std::printf("titles: %zu (loaded %zu), %.1f MB of title files\n", count, loaded, bytes / 1e6);
    std::printf("save: %.0f titles/s\n", count / writeSeconds);
    std::printf("load: %.0f titles/s (processor %.1f ms, wall %.1f ms)\n", count / load.processor,
                load.processor * 1e3, load.wall * 1e3);
    std::printf("raw read floor: %.0f files/s (processor %.1f ms, wall %.1f ms)\n",
                count / raw.processor, raw.processor * 1e3, raw.wall * 1e3);
    std::printf("      load / raw read wall time: %.2f (information)\n", load.wall / raw.wall);
    bench::Goals goals;
    goals.Require("every title file loaded", loaded == count);
    goals.AtMost("load / raw read processor time", load.processor / raw.processor, 1.5);
    fs::remove_all(root);
    return goals.Finish();
}
