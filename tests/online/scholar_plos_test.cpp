// Bibliant - personal reference manager.
// The Google Scholar and PLoS readers: captured Scholar pages, hand-made entries for the rules
// the captured pages do not show, and PLoS answers in the documented Solr XML shape.
#include "online/plos_reader.h"
#include "online/scholar_reader.h"
#include "reader_support.h"

#include <gtest/gtest.h>

namespace vellox {
namespace {

using test::ByteModeText;
using test::Captured;
using test::Collect;
using test::CorpusFile;
using test::U16;
using test::Utf8;
using test::Utf8Text;

// Feeds the whole page at once in Count mode and checks that a count was found and the page was
// not taken for a check page before returning the number.
std::int64_t ScholarCount(std::u16string_view page) {
    ScholarCountReader reader(ScholarCountReader::Mode::Count);
    reader.Feed(page);
    EXPECT_TRUE(reader.Found());
    EXPECT_FALSE(reader.Blocked());
    return reader.Count();
}

TEST(ScholarCountReader, CountRule) {
    EXPECT_EQ(ScholarCount(u"<div class=\"gs_ab_mdw\">About 1,230 results (<b>0.05</b> sec)</div>"),
              1230);
    EXPECT_EQ(ScholarCount(u"<div>1 result (<b>0.02</b> sec)</div>"), 1);
    EXPECT_EQ(ScholarCount(u"<div>Page 2 of about 31 results (<b>0.05</b> sec)</div>"), 231);
    // A page with no result phrase leaves Found false and Count at zero, so callers must test
    // Found rather than trusting a zero.
    ScholarCountReader none(ScholarCountReader::Mode::Count);
    none.Feed(u"<div>Your search did not match any articles.</div>");
    EXPECT_FALSE(none.Found());
    EXPECT_EQ(none.Count(), 0);
}

// Both count modes and the page reader are run over the same captured check page; each Feed
// returns false there, and the page reader hands nothing to its sink.
TEST(ScholarCountReader, TheCaptchaPageIsBlockedNotACount) {
    // The page carries a result count from before the check; it must not be read as one.
    const std::u16string page = ByteModeText(CorpusFile("scholar", "geomap_scholar_blocked.html"));
    for (const auto mode : {ScholarCountReader::Mode::Count, ScholarCountReader::Mode::Citations}) {
        ScholarCountReader reader(mode);
        EXPECT_FALSE(reader.Feed(page));
        EXPECT_TRUE(reader.Blocked());
    }
    std::vector<Captured> records;
    ScholarPageReader pageReader(Collect(records));
    EXPECT_FALSE(pageReader.Feed(page));
    EXPECT_TRUE(pageReader.Blocked());
    EXPECT_TRUE(records.empty());
}

TEST(ScholarCountReader, CitationCheckGivesTheCitingWorks) {
    ScholarCountReader reader(ScholarCountReader::Mode::Citations);
    // In Citations mode the reader takes the count from the "Cited by" figure and the citing id
    // from the cites parameter of that link, as the captured result page shows with 2441 and its
    // numeric id.
    reader.Feed(Utf8Text(CorpusFile("scholar", "goscholar_parse_test_case1.html")));
    EXPECT_FALSE(reader.Blocked());
    ASSERT_TRUE(reader.Found());
    EXPECT_EQ(reader.Count(), 2441);
    EXPECT_EQ(reader.CitingId(), u"5331804836605365413");

    // An empty cites parameter still gives the count of 12 from the link text, but leaves the
    // citing id empty.
    ScholarCountReader bare(ScholarCountReader::Mode::Citations);
    bare.Feed(u"<a href=\"/scholar?cites=&amp;hl=en\">Cited by 12</a>");
    EXPECT_EQ(bare.Count(), 12);
    EXPECT_EQ(bare.CitingId(), u"");
}

// Collects every record the page reader hands to the sink; with the default limit of 0 the
// BookAndMarkerRules page still yields all four saved records, while a limit of 2 stops it after
// two.
std::vector<Captured> ReadPage(std::u16string_view page, std::size_t limit = 0) {
    std::vector<Captured> records;
    ScholarPageReader reader(Collect(records, limit));
    reader.Feed(page);
    return records;
}

TEST(ScholarPageReader, ReadsAnEntryFieldByField) {
    const std::vector<Captured> records =
        ReadPage(Utf8Text(CorpusFile("scholar", "goscholar_parse_test_case1.html")));
    ASSERT_EQ(records.size(), 1u);
    const Captured& record = records[0];
    EXPECT_EQ(record.type, u"Journal Article");
    EXPECT_EQ(record[u"Title"], u"Learning deep architectures for AI");
    EXPECT_EQ(Utf8(record[u"Notes"]), "http://dl.acm.org/citation.cfm?id=1658424\n");
    EXPECT_EQ(record[u"Authors"], u"Bengio, Y.");
    EXPECT_EQ(Utf8(record[u"Journal"]), "Foundations and Trends\xC2\xAE in Machine Learning");
    EXPECT_EQ(record[u"Year"], u"2009");
}

// Entries counts the result block the reader walked over even though none of it reached the sink,
// so the two numbers can differ.
TEST(ScholarPageReader, CitationEntriesAreNeverSaved) {
    std::vector<Captured> records;
    ScholarPageReader reader(Collect(records));
    reader.Feed(Utf8Text(CorpusFile("scholar", "goscholar_parse_test_case2.html")));
    EXPECT_EQ(reader.Entries(), 1);
    EXPECT_TRUE(records.empty());
}

// Builds the smallest result block the page reader accepts: a gs_r div holding a gs_rt title link
// and a gs_a authors line, with title and authors pasted in unescaped so tests can put entities
// and markers in them.
std::u16string Entry(std::u16string_view title, std::u16string_view authors) {
    return u"<div class=\"gs_r\"><h3 class=\"gs_rt\"><a href=\"http://example.org/a\" "
           u"data-clk=\"x\">" +
           std::u16string(title) + u"</a></h3><div class=\"gs_a\">" + std::u16string(authors) +
           u"</div></div>";
}

// Five entries cover the title rules: a BOOK marker makes the type Book and takes the publisher
// from the last segment, here as "MIT Press"; PDF and HTML markers are stripped; &amp; is decoded;
// a literal "..." drops the entry; &hellip; is removed and the gap closed to one space.
TEST(ScholarPageReader, BookAndMarkerRules) {
    const std::u16string page =
        Entry(u"[BOOK][B] Deep learning",
              u"I Goodfellow, Y Bengio, A Courville - 2016 - MIT press") +
        Entry(u"[PDF][PDF] Gradient &amp; descent", u"Y LeCun - Nature, 2015 - nature.com") +
        Entry(u"A long title ...", u"A Author - Journal, 2001 - x") +
        Entry(u"A title &hellip; cut", u"A Author - Journal, 2001 - x") +
        Entry(u"[HTML][HTML] Rift valley", u"A Author - Plos, 2001 - x.org");
    const std::vector<Captured> records = ReadPage(page);
    ASSERT_EQ(records.size(), 4u); // the title cut short with "..." is not saved
    EXPECT_EQ(records[0].type, u"Book");
    EXPECT_EQ(records[0][u"Title"], u"Deep learning");
    EXPECT_EQ(Utf8(records[0][u"Authors"]), "Goodfellow, I.\nBengio, Y.\nCourville, A.");
    EXPECT_EQ(records[0][u"Year"], u"2016");
    EXPECT_EQ(records[0][u"Publisher"], u"MIT Press");
    EXPECT_EQ(records[1].type, u"Journal Article");
    EXPECT_EQ(records[1][u"Title"], u"Gradient & descent");
    EXPECT_EQ(records[1][u"Journal"], u"Nature");
    EXPECT_EQ(records[1][u"Year"], u"2015");
    EXPECT_EQ(records[2][u"Title"], u"A title cut");
    EXPECT_EQ(records[3][u"Title"], u"Rift valley");
    // The stop asked for by the sink ends the page.
    EXPECT_EQ(ReadPage(page, 2).size(), 2u);
}

// Each case feeds one authors line straight to ReadScholarAuthorsLine; kept is its return value,
// and a "*" in authors means the author list is not compared.
TEST(ScholarAuthorsLine, StepsOverHyphensInNames) {
    struct Case {
        const char* name;
        std::u16string line;
        bool kept;
        std::string authors;
        std::string journal;
        std::string year;
    };
    // "no hyphen" is kept but fills nothing, a journal cut short with &hellip; is left empty while
    // the year survives, and a character entity in the journal rejects the line; four hyphens
    // inside names are still stepped over, five are not.
    const Case cases[] = {
        {"plain", u"Y Bengio, A Courville - Neural networks, 2013 - Elsevier", true,
         "Bengio, Y.\nCourville, A.", "Neural Networks", "2013"},
        {"hyphenated surname", u"V Morales-Oyarvide, A Smith - Nature, 2010 - nature.com", true,
         "Morales-Oyarvide, V.\nSmith, A.", "Nature", "2010"},
        {"year alone", u"A Smith - 2004 - Springer", true, "Smith, A.", "", "2004"},
        {"no hyphen", u"A Smith", true, "", "", ""},
        {"journal cut short", u"A Smith - Journal of the &hellip;, 2004 - x", true, "Smith, A.", "",
         "2004"},
        {"entity in the journal", u"A Smith - J&#233;ournal, 2004 - x", false, "", "", ""},
        {"four hyphens in names", u"A Li-B, C-D, E-F, G-H, I - Nature, 2001 - x", true, "*",
         "Nature", "2001"},
        {"five hyphens in names", u"A Li-B, C-D, E-F, G-H, I-J, K - Nature, 2001 - x", false, "",
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record needs a type set before the line is read, and the fields are then read back
        // from its current title.
        MultiTypeTitle record;
        record.SetType(u"Journal Article");
        EXPECT_EQ(ReadScholarAuthorsLine(c.line, record), c.kept);
        // A rejected line is not checked further, since what it left in the record is not part of
        // the rule.
        if (!c.kept) {
            continue;
        }
        const CTitle* title = record.CurrentTitle();
        if (std::string(c.authors) != "*") {
            EXPECT_EQ(Utf8(title->GetField(u"Authors")), c.authors);
        }
        EXPECT_EQ(Utf8(title->GetField(u"Journal")), c.journal);
        EXPECT_EQ(Utf8(title->GetField(u"Year")), c.year);
    }
}

// ---- PLoS -------------------------------------------------------------------------------------

std::string PlosFile(const char* name) {
    // PLoS answers are read from the source tree rather than from the Scholar corpus used above.
    return test::ReadFile(test::SourceDir() / "tests/online/data" / name);
}

// Feed returns false on a normal Solr answer and true on the error shape, which also leaves Found
// false, so the return value alone tells a failed query apart.
TEST(PlosCountReader, NumFoundOfTheResult) {
    PlosCountReader reader;
    EXPECT_FALSE(reader.Feed(ByteModeText(PlosFile("plos_count.xml"))));
    EXPECT_TRUE(reader.Found());
    EXPECT_EQ(reader.Count(), 1742);
    PlosCountReader none;
    EXPECT_TRUE(
        none.Feed(u"<response><lst name=\"error\"><str name=\"msg\">bad</str></lst></response>"));
    EXPECT_FALSE(none.Found());
}

TEST(PlosPageReader, ReadsDocsFieldByField) {
    std::vector<Captured> records;
    // The prefix given here is joined directly to each doc's DOI to make the article link written
    // into Notes.
    PlosPageReader reader(Collect(records), u"https://journals.plos.example/article/info%3Adoi%2F");
    reader.Feed(Utf8Text(PlosFile("plos_page.xml")));
    // Docs are saved in the order they appear, so records[1] is the second titled doc and not the
    // second doc of the answer.
    ASSERT_EQ(records.size(), 2u); // the third doc has no title
    const Captured& first = records[0];
    EXPECT_EQ(first.type, u"Journal Article");
    EXPECT_EQ(first[u"Journal"], u"PLoS ONE");
    // The journal abbreviation is filled with the same value as the journal name for this answer.
    EXPECT_EQ(first[u"Journal Abbreviation"], u"PLoS ONE");
    EXPECT_EQ(first[u"Year"], u"2012");
    EXPECT_EQ(Utf8(first[u"Authors"]), "Goshima, G.\nScholey, J. M.");
    EXPECT_EQ(Utf8(first[u"Title"]), "Control of Mitotic Spindle Length by <i>Kinesin-13</i>");
    EXPECT_EQ(Utf8(first[u"Abstract"]),
              "Spindle microtubules & their motors: a <i>Drosophila</i> study.");
    // Article type, then the article link: two lines.
    EXPECT_EQ(Utf8(first[u"Notes"]),
              "Research Article\r\nhttps://journals.plos.example/article/info%3Adoi%2F10.1371/"
              "journal.pone.0037215\n");
    const Captured& second = records[1];
    EXPECT_EQ(second[u"Title"], u"Centrosomes & spindle microtubules in worms");
    EXPECT_EQ(second[u"Year"], u"2008");
    EXPECT_EQ(Utf8(second[u"Notes"]),
              "https://journals.plos.example/article/info%3Adoi%2F10.1371/journal.pbio.0060001\n");
}

} // namespace
} // namespace vellox
