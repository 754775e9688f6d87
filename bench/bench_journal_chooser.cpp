// Bibliant - personal reference manager.
// The journal chooser of the editor forms with the whole shipped journal list (the program
// folder's Vxjour2.list.e), drawn on the offscreen platform. Fills the chooser batch by batch
// as its timer would and times the longest batch, then times one keystroke of the filter over
// the full list (the text "surg", which many names hold, and "zzzz", which none holds). The
// window stays responsive when no batch and no keystroke keeps the event loop for long.
// Goals: the longest batch at most 50 ms, a filter keystroke at most 100 ms.
//   bench_journal_chooser [ROUNDS]   (5 by default; the best round counts)
#include "bench_goals.h"
#include "platform/main_thread.h"
#include "search/Journal.h"
#include "ui/journal_chooser.h"
#include "ui/qt_text.h"
#include "ui/qt_ui.h"

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace vellox;
using Clock = std::chrono::steady_clock;

namespace {

double Milliseconds(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class LoadedList : public JournalSource {
public:
    explicit LoadedList(const CJournalMan& journals) : m_journals(journals) {}
    int Count() const override { return m_journals.Count(); }
    bool Entry(int index, JournalChoice& entry) const override {
        const CJournal* journal = m_journals.Entry(index);
        if (!journal) {
            return false;
        }
        entry.title = journal->Title();
        entry.name = journal->OtherName().empty() ? journal->Title() : journal->OtherName();
        entry.abbreviation = journal->Abbreviation();
        entry.issn = journal->Issn();
        return true;
    }
    bool Loading() const override { return false; }

private:
    const CJournalMan& m_journals;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    bench::Goals goals;

    ManualLoop loop;
    ui::QtUi qtUi;
    CJournalMan journals;
    JournalListLoader loader(journals, loop, qtUi);
    loader.LoadAll();
    if (!goals.Require("the shipped journal list loads",
                       loader.Error().empty() && journals.Count() > 0)) {
        return goals.Finish();
    }
    LoadedList source(journals);

    double longestBatch = 1e9;
    double filterMany = 1e9;
    double filterNone = 1e9;
    int listed = 0;
    int batches = 0;
    for (int round = 0; round < rounds; ++round) {
        ui::JournalChooserDialog chooser(source, ui::JournalChooserDialog::Offer::Journals,
                                         nullptr);
        chooser.SetTickInterval(0);
        chooser.show();
        double longest = 0;
        batches = 0;
        while (chooser.Filling()) {
            const Clock::time_point start = Clock::now();
            QApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, Milliseconds(start));
            ++batches;
        }
        longestBatch = std::min(longestBatch, longest);
        listed = chooser.Model()->rowCount();
        auto* find = chooser.findChild<QLineEdit*>(QStringLiteral("find"));
        Clock::time_point start = Clock::now();
        find->setText(QStringLiteral("surg"));
        QApplication::processEvents();
        filterMany = std::min(filterMany, Milliseconds(start));
        start = Clock::now();
        find->setText(QStringLiteral("zzzz"));
        QApplication::processEvents();
        filterNone = std::min(filterNone, Milliseconds(start));
    }
    std::printf("journals %d, listed %d, in about %d event-loop passes\n", journals.Count(), listed,
                batches);
    std::printf("longest batch %.2f ms, filter \"surg\" %.2f ms, filter \"zzzz\" %.2f ms\n",
                longestBatch, filterMany, filterNone);
    goals.Require("every journal is listed", listed == journals.Count());
    goals.AtMost("longest batch of 500 names (ms)", longestBatch, 50);
    goals.AtMost("filter keystroke over the whole list (ms)", std::max(filterMany, filterNone),
                 100);
    return goals.Finish();
}
