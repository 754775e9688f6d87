// Bibliant - personal reference manager.
// Local search: a library of 100,000 titles in memory (articles, books and theses with
// authors, journal and abstract), searched with the three-word query
// "zebrafish[ti] and heart or lamprey", which few titles match, so the whole library is
// scanned and the report lists fewer than 50 titles. Prints the time of RunLocalSearch and,
// as the floor, the time of a plain substring scan (case-sensitive find) of the same field
// texts read the same way, without copies and without looking fields up by name
// (CTitle::FieldView for the Title of the tagged word, CTitle::FieldViews for every field of
// the full field list for the others), and the ratio. Both are timed on the processor time of
// the thread (single-threaded work; a busy machine does not inflate it), the wall clock
// printed beside. Goal: ratio at most 1.5; the exit status is non-zero when it is missed or
// the search and the scan disagree on the titles found.
//   bench_search [TITLES] [ROUNDS]   (100000 and 5 by default; the best round of each counts)
#include "bench_clock.h"
#include "bench_goals.h"
#include "platform/messages.h"
#include "search/local_search.h"
#include "search/search_term.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "styles/Style.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vellox;
using bench::Clock;
using bench::SecondsSince;
using bench::ThreadProcessorSeconds;

namespace {

const char16_t* const kWords[] = {
    u"effect",   u"of",       u"inhibitors", u"on",       u"mortality",  u"in",     u"patients",
    u"with",     u"heart",    u"failure",    u"a",        u"randomised", u"trial",  u"surgery",
    u"outcomes", u"review",   u"the",        u"children", u"stroke",     u"risk",   u"cohort",
    u"blood",    u"pressure", u"care",       u"model",    u"cells",      u"growth", u"signal"};
const char16_t* const kSurnames[] = {u"Smith", u"Jones",  u"Brown",  u"Li",    u"Garcia", u"Nguyen",
                                     u"Rossi", u"Tanaka", u"Okafor", u"Silva", u"Cohen"};
const char16_t* const kJournals[] = {u"British Journal of Surgery", u"The Lancet",
                                     u"Journal of Clinical Oncology", u"Nature Medicine"};
const char16_t* const kKinds[] = {u"article", u"article", u"article", u"book", u"thesis"};

// A small deterministic generator, so every run builds the same library.
struct Random {
    unsigned long long state = 88172645463325252ULL;
    size_t Next(size_t bound) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<size_t>(state % bound);
    }
};

std::u16string Sentence(Random& random, int words) {
    std::u16string out;
    for (int i = 0; i < words; ++i) {
        out += (i ? u" " : u"");
        out += kWords[random.Next(std::size(kWords))];
    }
    return out;
}

void Fill(TitleMan& titles, int count) {
    Random random;
    for (int i = 0; i < count; ++i) {
        auto record = CreateTitleByKeyword(kKinds[random.Next(std::size(kKinds))]);
        std::u16string title = Sentence(random, 6 + static_cast<int>(random.Next(5)));
        if (i % 4000 == 17) {
            title += u" in zebrafish"; // 25 titles in 100,000
        }
        std::u16string error;
        record->SetField(u"Title", title, error);
        record->SetField(u"Authors",
                         std::u16string(kSurnames[random.Next(std::size(kSurnames))]) + u", J.; " +
                             kSurnames[random.Next(std::size(kSurnames))] + u", A. B.",
                         error);
        record->SetField(u"Year", FromNumber(1980 + static_cast<long long>(random.Next(40))),
                         error);
        record->SetField(u"Journal", kJournals[random.Next(std::size(kJournals))], error);
        record->SetField(u"Abstract", Sentence(random, 40), error);
        titles.Add(std::move(record));
    }
}

CStyle BenchStyle() {
    std::vector<std::u16string> fields(CStyle::kFieldCount);
    fields[CStyle::kName] = u"Bench";
    fields[CStyle::kNameSeparator] = u", ";
    fields[CStyle::kEtAlText] = u" et al.";
    fields[CStyle::kArticleTemplate] = u"AU YEAR. TITLE. JOURNAL.";
    fields[CStyle::kBookTemplate] = u"AU YEAR. TITLE.";
    fields[CStyle::kThesisTemplate] = u"AU YEAR. TITLE.";
    return CStyle(std::move(fields));
}

long Occurrences(std::u16string_view text, std::u16string_view word) {
    long count = 0;
    for (size_t at = text.find(word); at != std::u16string_view::npos;
         at = text.find(word, at + word.size())) {
        ++count;
    }
    return count;
}

// The floor: the same field texts, read once per title without copies (CTitle::FieldViews, the
// search's own way of reading them), scanned with a plain find.
long PlainScan(const TitleMan& titles) {
    std::vector<std::u16string_view> fields;
    std::vector<std::u16string> joined; // one per field, for Authors and Editors
    std::u16string titleJoined;
    long hits = 0;
    for (int i = 0; i < titles.GetCount(); ++i) {
        const CTitle& title = *titles.GetAt(i);
        title.FieldViews(fields, joined);
        const long tagged = Occurrences(title.FieldView(u"Title", titleJoined), u"zebrafish");
        long heart = 0, lamprey = 0;
        for (const std::u16string_view text : fields) {
            heart += Occurrences(text, u"heart");
            lamprey += Occurrences(text, u"lamprey");
        }
        hits += ((tagged > 0 && heart > 0) || lamprey > 0) ? 1 : 0;
    }
    return hits;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // lines appear as they are printed, also in a pipe
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    TitleMan titles;
    const Clock::time_point built = Clock::now();
    Fill(titles, count);
    std::printf("library of %d titles built in %.2f s\n", count, SecondsSince(built));

    const CStyle style = BenchStyle();
    SearchTermList query;
    std::u16string error;
    if (!ParseLocal(u"zebrafish[ti] and heart or lamprey", query, error)) {
        std::fprintf(stderr, "query not understood\n");
        return 1;
    }
    // Rounds of the search and the scan alternate, so that both see the same machine.
    double best = 1e9, floor = 1e9, bestWall = 1e9, floorWall = 1e9;
    int listed = 0;
    long plainHits = 0;
    for (int round = 0; round < rounds; ++round) {
        double cpu = ThreadProcessorSeconds();
        Clock::time_point start = Clock::now();
        const SearchReport report = RunLocalSearch(query, titles, &style);
        best = std::min(best, ThreadProcessorSeconds() - cpu);
        bestWall = std::min(bestWall, SecondsSince(start));
        listed = report.TitlesListed();
        cpu = ThreadProcessorSeconds();
        start = Clock::now();
        plainHits = PlainScan(titles);
        floor = std::min(floor, ThreadProcessorSeconds() - cpu);
        floorWall = std::min(floorWall, SecondsSince(start));
    }
    std::printf("titles listed: %d (plain scan: %ld)\n", listed, plainHits);
    std::printf("RunLocalSearch: %.1f ms processor (%.1f ms wall)\n", best * 1000, bestWall * 1000);
    std::printf("plain substring scan (floor): %.1f ms processor (%.1f ms wall)\n", floor * 1000,
                floorWall * 1000);
    bench::Goals goals;
    goals.Require("the search lists the titles the scan finds", listed == plainHits);
    goals.AtMost("RunLocalSearch / plain scan processor time", best / floor, 1.5);
    return goals.Finish();
}
