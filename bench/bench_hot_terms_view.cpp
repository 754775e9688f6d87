// Bibliant - personal reference manager.
// The hot-terms list of the main window under load, drawn on the offscreen platform.
//   1. Loading: N distinct terms (default 100,000) are counted in bulk, as the library loader
//      counts them, and the list is shown once; the time from the end of the bulk count until
//      the list is drawn is the stall a user sees at the end of a load.
//   2. Importing: M new terms (default 20,000) arrive one at a time, as an import stores its
//      titles, each followed by one turn of the event loop; the longest turn is the worst
//      stall, and the number of model resets shows that the list is redrawn a few times a
//      second, not once per term.
// Goals, in CPU time of the program's own thread (the wall clock of a shared machine also
// counts other programs): the view shows a whole loaded list within 50 ms; no turn of the
// event loop during the import spends more than 50 ms in the view; at most one reset per
// batch interval of the import's duration (plus one). The list's own work (sorting the bulk
// count, inserting a term in order) is printed for information.
//
// usage: bench_hot_terms_view [N] [M]
#include "bench_goals.h"
#include "search/hot_terms.h"
#include "ui/hot_terms_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <time.h>

using namespace vellox;

namespace {

std::u16string Term(const char* prefix, long number) {
    char text[48];
    std::snprintf(text, sizeof text, "%s%07ld", prefix, number);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Wall-clock and CPU time of this thread since the stopwatch was made: on a busy machine the
// wall clock also counts the time other programs ran, the CPU time only this program's work.
class Stopwatch {
public:
    struct Times {
        double wallMs = 0;
        double cpuMs = 0;
    };
    Stopwatch() : m_cpu(CpuMs()) { m_wall.start(); }
    Times Elapsed() const {
        return {static_cast<double>(m_wall.nsecsElapsed()) / 1e6, CpuMs() - m_cpu};
    }

private:
    static double CpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }
    QElapsedTimer m_wall;
    double m_cpu;
};

} // namespace

int main(int argc, char** argv) {
    const long loaded = argc > 1 ? std::atol(argv[1]) : 100000;
    const long imported = argc > 2 ? std::atol(argv[2]) : 20000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    bench::Goals goals;

    static const ColdKeywordList noColdKeywords;
    HotTermList list(noColdKeywords);
    ui::HotTermModel model(list);
    ui::HotTermsView view;
    view.setModel(&model);
    view.resize(320, 800);
    view.show();
    QApplication::processEvents();
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });

    // 1. The end of a load: the list sorts its bulk count and the view shows the whole list.
    list.BeginBulk();
    for (long i = 0; i < loaded; ++i) {
        list.AddTerm(Term("Loaded", i));
    }
    Stopwatch endOfLoad;
    list.EndBulk();
    view.repaint();
    QApplication::processEvents();
    const Stopwatch::Times load = endOfLoad.Elapsed();
    // The view's own part: the whole list shown once more from scratch.
    Stopwatch again;
    model.Flush();
    view.repaint();
    QApplication::processEvents();
    const Stopwatch::Times viewPart = again.Elapsed();
    std::printf("end of a load of %ld terms: %.1f ms (%.1f ms CPU), of which the view "
                "%.1f ms (%.1f ms CPU)\n",
                loaded, load.wallMs, load.cpuMs, viewPart.wallMs, viewPart.cpuMs);
    goals.Require("every loaded term is a row", model.rowCount() == loaded);
    goals.AtMost("CPU ms of the view showing the loaded list", viewPart.cpuMs, 50.0, "%.1f");

    // 2. An import: one new term at a time (the list inserts it in order), then a turn of the
    // event loop (where the view catches up).
    resets = 0;
    Stopwatch::Times longestInsert;
    Stopwatch::Times longestTurn;
    Stopwatch import;
    for (long i = 0; i < imported; ++i) {
        Stopwatch insert;
        list.AddTerm(Term(i % 2 ? "Imported" : "Added", i));
        const Stopwatch::Times inserted = insert.Elapsed();
        Stopwatch turn;
        QApplication::processEvents();
        const Stopwatch::Times turned = turn.Elapsed();
        longestInsert.cpuMs = std::max(longestInsert.cpuMs, inserted.cpuMs);
        longestInsert.wallMs = std::max(longestInsert.wallMs, inserted.wallMs);
        longestTurn.cpuMs = std::max(longestTurn.cpuMs, turned.cpuMs);
        longestTurn.wallMs = std::max(longestTurn.wallMs, turned.wallMs);
    }
    const Stopwatch::Times importTimes = import.Elapsed();
    const int importResets = resets;
    model.Flush();
    std::printf("import of %ld terms: %.0f ms (%.0f ms CPU), %d resets; longest insert into the "
                "list %.1f ms (%.1f ms CPU), longest turn of the view %.1f ms (%.1f ms CPU)\n",
                imported, importTimes.wallMs, importTimes.cpuMs, importResets, longestInsert.wallMs,
                longestInsert.cpuMs, longestTurn.wallMs, longestTurn.cpuMs);
    goals.Require("every imported term is a row", model.rowCount() == loaded + imported);
    goals.AtMost("longest CPU ms of one turn of the view while importing", longestTurn.cpuMs, 50.0,
                 "%.1f");
    goals.AtMost("resets while importing", importResets,
                 importTimes.wallMs / ui::HotTermModel::kBatchMilliseconds + 1, "%.0f");
    return goals.Finish();
}
