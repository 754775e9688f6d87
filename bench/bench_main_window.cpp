// Bibliant - personal reference manager.
// Opening a big library in the real main window: builds a library of N titles (default
// 100,000) in a temporary folder, starts the main window on it as the library of the last run
// (offscreen unless QT_QPA_PLATFORM says otherwise) and measures, from the start-up, the time
// until the tree shows its first title and until it shows the last, and the longest gap of a
// 10 ms timer on the event loop while the loader runs; the gaps over 50 ms and the events that
// took over 40 ms are listed, to tell where a stall comes from. Goals: first title within 1 s,
// no stall over 100 ms. The exit status is non-zero when a goal is missed or a title is not
// shown. Preferences and user files go to the temporary folder.
//
// usage: bench_main_window [N]
#include "app/VELLOXDlg.h"
#include "app/vellox_lib.h"
#include "bench_goals.h"
#include "bench_library.h"
#include "platform/config_store.h"
#include "platform/text_convert.h"
#include "platform/worker.h"
#include "store/library_file.h"
#include "ui/folder_tree_model.h"
#include "ui/main_window.h"
#include "ui/qt_main_thread.h"
#include "ui/qt_ui.h"
#include "ui/tray_owner.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace vellox;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void SetIfUnset(const char* name, const std::string& value) {
    if (!std::getenv(name)) {
        setenv(name, value.c_str(), 1);
    }
}

// Times every event the loop hands out (outermost only) and keeps the ones over 40 ms, to
// tell which part of the window a stall comes from.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    struct Slow {
        double ms;
        std::string what;
    };
    std::vector<Slow> slow;

    bool notify(QObject* receiver, QEvent* event) override {
        if (m_depth++ > 0) {
            const bool result = QApplication::notify(receiver, event);
            --m_depth;
            return result;
        }
        const auto start = Clock::now();
        const int type = event->type();
        const std::string name = receiver->metaObject()->className();
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = Seconds(Clock::now() - start) * 1000;
        if (ms > 40) {
            slow.push_back({ms, name + " event " + std::to_string(type)});
        }
        return result;
    }

private:
    int m_depth = 0;
};

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const long count = argc > 1 ? std::atol(argv[1]) : 100000;
    char pattern[] = "/tmp/bibliant-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    SetIfUnset("QT_QPA_PLATFORM", "offscreen");
    SetIfUnset("BIBLIANT_PROGRAM_DIR", VELLOX_BUILD_PROGRAM_DIR);
    // Never the user's own preferences, files or tray.
    setenv("BIBLIANT_CONFIG_DIR", (root / "config").c_str(), 1);
    setenv("BIBLIANT_USER_DIR", (root / "user").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    fs::create_directories(root / "runtime");
    fs::permissions(root / "runtime", fs::perms::owner_all);

    const fs::path library = root / "Bench.library";
    std::u16string error;
    fs::create_directories(root / "scratch");
    if (!WriteLibraryFile(library, error)) {
        std::fprintf(stderr, "%s\n", ToUtf8(error).c_str());
        return 1;
    }
    const auto built = Clock::now();
    bench::BuildLibrary(root / "Bench.library.files", count,
                        bench::MakeTemplates(root / "scratch"));
    std::printf("built %ld titles in %.2f s\n", count, Seconds(Clock::now() - built));
    WriteConfigValue(u"", u"FIRST_RUN", u"0");
    WriteConfigValue(u"", u"LIB_NAME", FromUtf8(library.string()));

    TimedApplication application(argc, argv);
    double first = -1;
    double last = -1;
    double longestStall = 0;
    long shown = 0;
    long loaded = 0;
    // Gaps of more than 50 ms: how long, when they ended, titles shown and loaded by then.
    struct Stall {
        double gap, at;
        long shown, loaded;
    };
    std::vector<Stall> stalls;
    {
        ui::QtMainThread mainThread;
        ui::QtUi qtUi;
        ui::TrayOwner tray;
        qtUi.SetTray(&tray);
        Cvellox_libApp app(qtUi, mainThread);
        app.Start();
        ui::MainWindowParts parts{app, qtUi, mainThread, tray, u""};
        std::unique_ptr<ui::MainWindow> window = ui::BuildMainWindow(parts);
        qtUi.SetParentWindow(window.get());
        window->resize(1200, 800);
        window->show();
        QApplication::processEvents();

        ui::FolderTreeModel& model = *window->TreeModel();
        CVELLOXDlg& dlg = window->Dlg();
        Clock::time_point start;
        Clock::time_point lastTick;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            const double gap = Seconds(now - lastTick);
            longestStall = std::max(longestStall, gap);
            if (gap > 0.05) {
                stalls.push_back({gap, Seconds(now - start), model.ShownTitles(),
                                  static_cast<long>(dlg.Titles().GetCount())});
            }
            lastTick = now;
            if (first < 0 && model.ShownTitles() > 0) {
                first = Seconds(now - start);
            }
            if (dlg.LoaderSlot().Done().IsSet() && !model.HasPending() &&
                model.ShownTitles() == static_cast<long>(dlg.Titles().GetCount())) {
                last = Seconds(now - start);
                QApplication::quit();
            }
        });
        QTimer::singleShot(0, [&] {
            start = Clock::now();
            lastTick = start;
            ticker.start();
            window->Start(); // the preferences name the library: it opens and loads
        });
        QTimer::singleShot(std::chrono::minutes(10), [] { QApplication::quit(); });
        QApplication::exec();
        ticker.stop();
        shown = model.ShownTitles();
        loaded = dlg.Titles().GetCount();
        dlg.Shutdown();
        qtUi.SetParentWindow(nullptr);
        window.reset();
        app.End();
    }
    std::printf("titles loaded         %ld of %ld, shown in the tree %ld\n", loaded, count, shown);
    std::printf("first title shown     %.3f s\n", first);
    std::printf("last title shown      %.3f s\n", last);
    std::printf("longest loop stall    %.1f ms\n", longestStall * 1000);
    for (const Stall& stall : stalls) {
        std::printf("  stall %.1f ms ending at %.3f s (shown %ld, loaded %ld)\n", stall.gap * 1000,
                    stall.at, stall.shown, stall.loaded);
    }
    for (const TimedApplication::Slow& slow : application.slow) {
        std::printf("  slow event %.1f ms: %s\n", slow.ms, slow.what.c_str());
    }
    bench::Goals goals;
    goals.Require("every title loaded and shown", loaded == count && shown == count && last >= 0);
    goals.AtMost("first title shown (s)", first < 0 ? 1e9 : first, 1.0, "%.3f");
    goals.AtMost("longest event-loop stall while loading (ms)", longestStall * 1000, 100.0, "%.1f");
    fs::remove_all(root);
    return goals.Finish();
}
