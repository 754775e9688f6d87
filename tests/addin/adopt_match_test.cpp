// Bibliant - personal reference manager.
// Which library title a cited item stands for (DOI, else PubMed id, else title, year and first
// author), and the open library as the target that stores the new ones.
#include "addin/adopt_csl.h"
#include "addin/adopt_match.h"
#include "addin/adopt_target.h"
#include "platform/main_thread.h"
#include "platform/worker.h"
#include "store/CTitle.h"
#include "store/save_title.h"
#include "support/test_support.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace vellox {
namespace {

namespace fs = std::filesystem;
using test::Utf8;

// FindDoi returns the DOI in lower case. It drops a link prefix and any trailing period or closing
// parenthesis, keeps parentheses inside the DOI, and stops at '<'. A version number with no slash
// gives nothing, and so does a "10." prefix buried in a longer number.
TEST(WorkKeys, FindIdentifiersInNotes) {
    const std::pair<const char16_t*, const char16_t*> dois[] = {
        {u"https://doi.org/10.1007/S00382-013-1683-2\n", u"10.1007/s00382-013-1683-2"},
        {u"DOI: 10.1002/(SICI)1097-0258(19980815)17:15<1661::AID-SIM968>3.0.CO;2-2",
         u"10.1002/(sici)1097-0258(19980815)17:15"},
        {u"See doi:10.5194/gmd-9-3751-2016.", u"10.5194/gmd-9-3751-2016"},
        {u"(https://dx.doi.org/10.1000/182)", u"10.1000/182"},
        {u"version 10.12 of the tool", u""},
        {u"110.1000/182", u""},
        {u"", u""},
    };
    for (const auto& [text, doi] : dois) {
        EXPECT_EQ(FindDoi(text), doi) << Utf8(text);
    }
    // FindPmid takes the number from a PubMed link or from a PMID label in either case. A PMCID
    // does not count, and "pubmed" with no number gives nothing.
    const std::pair<const char16_t*, const char16_t*> pmids[] = {
        {u"https://www.ncbi.nlm.nih.gov/pubmed/12345678\n", u"12345678"},
        {u"https://pubmed.ncbi.nlm.nih.gov/987/", u"987"},
        {u"PMID: 4242", u"4242"},
        {u"pmid 17", u"17"},
        {u"PMCID: PMC765432", u""},
        {u"pubmed search", u""},
    };
    for (const auto& [text, pmid] : pmids) {
        EXPECT_EQ(FindPmid(text), pmid) << Utf8(text);
    }
}

// A parse failure is recorded as a non-fatal failure and null is returned.
std::unique_ptr<CTitle> Item(const char* json) {
    std::u16string error;
    std::unique_ptr<CTitle> title = CslItemToTitle(json, error);
    EXPECT_NE(title, nullptr) << Utf8(error);
    return title;
}

// The title is built but not saved. Notes defaults to empty, so the record carries no identifier.
std::unique_ptr<CTitle> Stored(const char16_t* keyword, const char16_t* title,
                               const char16_t* authors, const char16_t* year,
                               const char16_t* notes = u"") {
    std::unique_ptr<CTitle> record = CreateTitleByKeyword(keyword);
    record->SetFieldQuiet(u"Title", title);
    record->SetFieldQuiet(u"Authors", authors);
    record->SetFieldQuiet(u"Year", year);
    record->SetFieldQuiet(u"Notes", notes);
    return record;
}

// The library starts with four saved titles. One is known only by a DOI in Notes, one by a PubMed
// link, one by its work, and one has a DOI and shares its words with a test case.
class AdoptTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Root());
        titles.Reset(Root() / "");
        std::u16string report;
        // What the library holds before the document comes.
        auto byDoi = Stored(u"article", u"Old title of a DOI paper", u"Nobody, N.", u"2001",
                            u"DOI: 10.1000/ABC");
        auto byPmid = Stored(u"article", u"A PubMed paper", u"Paper, P.", u"2002",
                             u"https://www.ncbi.nlm.nih.gov/pubmed/555");
        auto byWork =
            Stored(u"book", u"A Comparison: of Full-Field Initialization", u"Smith, D.", u"2013");
        auto otherDoi =
            Stored(u"article", u"Same words", u"Same, S.", u"2010", u"https://doi.org/10.1234/one");
        for (auto* record : {&byDoi, &byPmid, &byWork, &otherDoi}) {
            ASSERT_TRUE(titles.SaveNewTitle(**record, u"", report)) << Utf8(report);
        }
        // The uuids are copied out because the records are released when SetUp returns.
        doiUuid = byDoi->Uuid();
        pmidUuid = byPmid->Uuid();
        workUuid = byWork->Uuid();
        otherUuid = otherDoi->Uuid();
        // The target is built once the library is filled.
        target = std::make_unique<LibraryAdoptTarget>(titles);
    }
    fs::path Root() const { return dir.path() / "Bib.library.files"; }
    // "none" stands for both a JSON parse failure and no match, so either kind of mismatch shows
    // in the output.
    std::u16string FoundUuid(const char* json) {
        const std::unique_ptr<CTitle> item = Item(json);
        const CTitle* found = item ? target->FindSame(*item) : nullptr;
        return found ? found->Uuid() : u"none";
    }

    test::TempDir dir;
    ManualLoop loop;
    LibraryTitles titles{loop};
    std::unique_ptr<LibraryAdoptTarget> target;
    std::u16string doiUuid, pmidUuid, workUuid, otherUuid;
};

TEST_F(AdoptTargetTest, FindsTheSameWork) {
    // The third case differs from the stored work in kind, case, punctuation and initials and
    // still matches. In the fourth, a DOI the library lacks falls back to title, year and first
    // author.
    const std::pair<const char*, std::u16string*> cases[] = {
        // by DOI, whatever the title says, in any case
        {R"({"type":"article-journal","title":"New title","DOI":"10.1000/abc"})", &doiUuid},
        // by PubMed id
        {R"({"type":"article-journal","title":"Other","PMID":"555"})", &pmidUuid},
        // by title, year and first surname, without case, punctuation or initials
        {R"({"type":"article-journal","title":"a comparison of full field initialization",
            "author":[{"family":"SMITH","given":"Doug M."}],"issued":{"date-parts":[[2013]]}})",
         &workUuid},
        // a DOI the library does not know falls back to the work
        {R"({"type":"book","title":"A comparison of full-field initialization","DOI":"10.9999/new",
            "author":[{"family":"Smith","given":"D"}],"issued":{"date-parts":[[2013]]}})",
         &workUuid},
    };
    for (const auto& [json, uuid] : cases) {
        EXPECT_EQ(Utf8(FoundUuid(json)), Utf8(*uuid)) << json;
    }
}

TEST_F(AdoptTargetTest, DoesNotTakeADifferentWork) {
    // In the third case a DOI match would fail and the work would match. Yet the two DOIs differ,
    // so the titles are not treated as the same.
    const char* const cases[] = {
        // another year
        R"({"title":"A comparison of full-field initialization",
            "author":[{"family":"Smith","given":"D"}],"issued":{"date-parts":[[2014]]}})",
        // another first author
        R"({"title":"A comparison of full-field initialization",
            "author":[{"family":"Jones","given":"D"}],"issued":{"date-parts":[[2013]]}})",
        // the same title, year and author, but each names its own DOI
        R"({"title":"Same words","DOI":"10.1234/two","author":[{"family":"Same","given":"S"}],
            "issued":{"date-parts":[[2010]]}})",
        // an unknown PubMed id and nothing else in common
        R"({"title":"Unrelated","PMID":"556"})",
    };
    for (const char* json : cases) {
        EXPECT_EQ(Utf8(FoundUuid(json)), "none") << json;
    }
}

// The new title gets a 38-character uuid and index 4, after the four stored in SetUp. Its file is
// written into the library's folder, and it can then be found by its DOI in a different case.
TEST_F(AdoptTargetTest, StoresNewTitlesAndFindsThemAfterwards) {
    std::unique_ptr<CTitle> item = Item(R"({"type":"article-journal","title":"Brand new",
        "DOI":"10.7777/new","author":[{"family":"New","given":"N"}],"issued":{"date-parts":[[2020]]}})");
    std::u16string error;
    const CTitle* stored = target->Add(std::move(item), error);
    ASSERT_NE(stored, nullptr) << Utf8(error);
    EXPECT_EQ(stored->Uuid().size(), 38u);
    EXPECT_EQ(titles.Titles().FindByUuid(stored->Uuid()), 4);
    EXPECT_TRUE(fs::exists(Root() / Utf8(stored->MakeTitleFileName())));
    const std::u16string uuid = stored->Uuid();
    EXPECT_EQ(FoundUuid(R"({"title":"x","DOI":"10.7777/NEW"})"), uuid);

    // The library reloaded from its files finds them all the same way.
    titles.Reset(Root() / "");
    ASSERT_TRUE(titles.StartLoading());
    ASSERT_TRUE(loop.RunUntil([&] { return titles.LoaderSlot().Done().IsSet(); },
                              std::chrono::seconds(20)));
    loop.RunPending();
    target = std::make_unique<LibraryAdoptTarget>(titles);
    EXPECT_EQ(Utf8(FoundUuid(R"({"title":"x","DOI":"10.7777/new"})")), Utf8(uuid));
    EXPECT_EQ(Utf8(FoundUuid(R"({"title":"x","PMID":"555"})")), Utf8(pmidUuid));
}

// This item has the same title and kind as the stored book, so its file name collides. Add returns
// null and the store's reason comes back in `error`.
TEST_F(AdoptTargetTest, ATitleTheStoreRefusesComesBackWithTheReason) {
    // The title file's name is taken by a title of the same name and kind.
    std::unique_ptr<CTitle> item =
        Item(R"({"type":"book","title":"A Comparison: of Full-Field Initialization",
        "author":[{"family":"Smith","given":"D"}],"issued":{"date-parts":[[2013]]}})");
    std::u16string error;
    EXPECT_EQ(target->Add(std::move(item), error), nullptr);
    EXPECT_NE(error.find(u"already exists"), std::u16string::npos) << Utf8(error);
}

} // namespace
} // namespace vellox
