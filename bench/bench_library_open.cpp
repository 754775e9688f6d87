// Bibliant - personal reference manager.
// Opening a library: builds a library of N titles (default 100,000; mixed kinds, nested
// folders) in a temporary folder, then times the opening of the library's titles until the
// loader has finished (every title in the title manager, and, as the main window keeps them,
// a folder tree with every title and the hot terms complete) against the raw-read floor of the same
// files (list every folder, read every file whole) measured in the same run, and reports the peak
// resident memory. The open and the floor alternate for ROUNDS rounds and the best round of
// each counts, so that both are measured on the same machine state.
//
// The loader reads the files on a worker thread while the main thread files the titles it
// hands over (posted in batches; the worker never waits for them), so the open takes as long
// as the busier of the two threads: the goal's figure is that thread's processor time (the
// open's critical path on two processors) against the floor's, both measured as processor
// time so that the other work of a shared machine does not enter them. The wall times and the
// processor time of both threads together are printed beside it. Goals: critical path at most
// 1.5 times the floor; peak resident memory at most 50 MB plus 2.5 MB per 1,000 titles (300 MB
// for the default 100,000). The exit status is non-zero when a goal is missed or a title was
// not loaded.
//
// usage: bench_library_open [N [ROUNDS]]   (ROUNDS: 3 by default)
#include "app/folder_tree.h"
#include "bench_clock.h"
#include "bench_goals.h"
#include "bench_library.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "platform/worker.h"
#include "search/hot_terms.h"
#include "store/CEfileWriter.h"
#include "store/CTitle.h"
#include "store/library_file.h"
#include "store/save_title.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace vellox;
namespace fs = std::filesystem;
using bench::Clock;
using bench::Seconds;

namespace {

// The floor: list every folder and read every file whole.
long RawRead(const std::string& folder, std::vector<char>& buffer) {
    long files = 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return 0;
    }
    while (dirent* item = readdir(dir)) {
        if (item->d_name[0] == '.') {
            continue;
        }
        std::string path = folder + "/" + item->d_name;
        if (item->d_type == DT_DIR) {
            files += RawRead(path, buffer);
            continue;
        }
        int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) {
            continue;
        }
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
        ++files;
    }
    closedir(dir);
    return files;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // lines appear as they are printed, also in a pipe
    const long count = argc > 1 ? std::atol(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    char pattern[] = "/tmp/bibliant-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    const fs::path library = root / "Bench.library";
    std::u16string error;
    fs::create_directories(root / "scratch");
    if (!WriteLibraryFile(library, error)) {
        std::fprintf(stderr, "%s\n", ToUtf8(error).c_str());
        return 1;
    }
    auto built = Clock::now();
    bench::BuildLibrary(root / "Bench.library.files", count,
                        bench::MakeTemplates(root / "scratch"));
    std::printf("built %ld titles in %.2f s\n", count, Seconds(Clock::now() - built));

    // The new files are written back before anything is measured, so that the write-back does
    // not run during some rounds and not others; then the same warm cache for both.
    ::sync();
    std::vector<char> buffer(size_t{64} * 1024);
    const std::string files = (root / "Bench.library.files").string();
    RawRead(files, buffer);

    // The best round of each.
    struct Open {
        double wall = 1e9;
        double main = 0;   // processor time of the main thread
        double loader = 0; // of the loader (the rest of the process)
        double Critical() const { return std::max(main, loader); }
    } open;
    double raw = 1e9, rawWall = 1e9;
    long rawFiles = 0, loaded = 0;
    int rootCount = 0;
    for (int round = 0; round < rounds; ++round) {
        double cpu = bench::ThreadProcessorSeconds();
        Clock::time_point start = Clock::now();
        rawFiles = RawRead(files, buffer);
        rawWall = std::min(rawWall, Seconds(Clock::now() - start));
        raw = std::min(raw, bench::ThreadProcessorSeconds() - cpu);

        ManualLoop loop;
        LibraryTitles titles{loop};
        bench::TreeKeeper keeper(titles);
        titles.SetObserver(&keeper);
        const double processStart = bench::ProcessProcessorSeconds();
        const double mainStart = bench::ThreadProcessorSeconds();
        start = Clock::now();
        if (!LibraryRefusal(FromUtf8(library.string())).empty()) {
            std::fprintf(stderr, "the library did not open\n");
            return 1;
        }
        titles.Reset(root / "Bench.library.files" / "");
        if (!titles.StartLoading()) {
            std::fprintf(stderr, "the loader did not start\n");
            return 1;
        }
        loop.RunUntil([&] { return titles.LoaderSlot().Done().IsSet(); }, std::chrono::hours(1));
        loop.RunPending();
        Open measured;
        measured.wall = Seconds(Clock::now() - start);
        measured.main = bench::ThreadProcessorSeconds() - mainStart;
        measured.loader = bench::ProcessProcessorSeconds() - processStart - measured.main;
        open.wall = std::min(open.wall, measured.wall);
        std::printf("round %d: raw %.3f, loader %.3f, main %.3f, wall %.3f\n", round, raw,
                    measured.loader, measured.main, measured.wall);
        if (round == 0 || measured.Critical() < open.Critical()) {
            open.main = measured.main;
            open.loader = measured.loader;
        }
        loaded = titles.Titles().GetCount();
        rootCount = keeper.tree.TitleCount(keeper.tree.Root());
        titles.SetObserver(nullptr);
        if (loaded != count) {
            break;
        }
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = usage.ru_maxrss / 1024.0;
    const double ratio = raw > 0 ? open.Critical() / raw : 0;
    std::printf("titles loaded       %ld of %ld (tree %d, raw files %ld)\n", loaded, count,
                rootCount, rawFiles);
    std::printf("OpenLibrary to done processor time %.3f s on the loader, %.3f s on the main "
                "thread (best of %d)\n",
                open.loader, open.main, rounds);
    std::printf("raw-read floor      processor time %.3f s\n", raw);
    std::printf("ratio               %.2f (critical path / floor)\n", ratio);
    std::printf("      both threads together / floor: %.2f; wall time %.3f s / %.3f s: %.2f "
                "(information)\n",
                raw > 0 ? (open.main + open.loader) / raw : 0, open.wall, rawWall,
                rawWall > 0 ? open.wall / rawWall : 0);
    std::printf("peak resident       %.1f MB\n", peakMb);
    bench::Goals goals;
    goals.Require("every title loaded", loaded == count);
    goals.AtMost("OpenLibrary critical path / raw-read floor, processor time", ratio, 1.5);
    goals.AtMost("peak resident MB (50 + 2.5 per 1,000 titles)", peakMb,
                 50.0 + 2.5 * static_cast<double>(count) / 1000.0, "%.1f");
    fs::remove_all(root);
    return goals.Finish();
}
