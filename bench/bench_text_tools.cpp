// Bibliant - personal reference manager.
// Throughput of the normalisation that every import runs per record: title case, author
// lists and record texts. The floor is a plain copy of the same text.
#include "store/CTitle.h"
#include "styles/text/stan_tools.h"
#include "styles/text/string_tools.h"

#include <benchmark/benchmark.h>

using namespace vellox;

namespace {

// Shared by CopyFloor, TitleCase and RecordTextRoundTrip. It mixes lowercase words with
// all-capital ones and has a colon mid-sentence, so title casing has more than first letters to
// decide.
const std::u16string kTitle =
    u"the effect of ACE inhibitors on mortality in patients with heart failure: a randomised "
    u"controlled trial of enalapril in the UK and USA";
// Eight names, comma separated, with the last joined by "and"; AuthorList reports 8 items per call
// to match this count.
const std::u16string kAuthors =
    u"Smith JA, Jones AB, Brown C, van Dyke J, O'Neil P, Shahtalebi MA, Gyeke MDP and Li X";

void CopyFloor(benchmark::State& state) {
    for (auto _ : state) {
        std::u16string copy = kTitle;
        benchmark::DoNotOptimize(copy);
    }
    // Bytes are size() times 2 because each char16_t unit is two bytes. TitleCase reports the same
    // count, so the two byte rates compare directly against this copy floor.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTitle.size() * 2));
}

void TitleCase(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(MakeTitleCase(kTitle));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTitle.size() * 2));
}

void AuthorList(benchmark::State& state) {
    std::vector<std::u16string> names;
    std::u16string error;
    for (auto _ : state) {
        // Each call must start from an empty list; the vector's capacity carries over between
        // iterations.
        names.clear();
        benchmark::DoNotOptimize(StandardiseAuthorList(kAuthors, false, names, error));
    }
    state.SetItemsProcessed(state.iterations() * 8);
}

void RecordTextRoundTrip(benchmark::State& state) {
    auto title = CreateTitleByKeyword(u"article");
    std::u16string error;
    title->SetField(u"Title", kTitle, error);
    title->SetField(u"Authors", kAuthors, error);
    title->SetField(u"Journal", u"N Engl J Med 1991; 325(5): 293-302", error);
    // The target record is created once outside the loop. Each iteration times one ToRecordText
    // and one FromRecordText into the same object, not record creation.
    auto copy = CreateTitleByKeyword(u"article");
    for (auto _ : state) {
        benchmark::DoNotOptimize(copy->FromRecordText(title->ToRecordText()));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(CopyFloor);
BENCHMARK(TitleCase);
BENCHMARK(AuthorList);
BENCHMARK(RecordTextRoundTrip);
BENCHMARK_MAIN();
