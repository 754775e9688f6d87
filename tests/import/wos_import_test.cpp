// Bibliant - personal reference manager.
// The Web of Science importer on the exports of other tools and on hand-made files.
#include "expected_title.h"
#include "import_support.h"
#include "platform/messages.h"

#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace vellox {
namespace {

using test::ExpectedTitle;
using test::ExpectTitle;
using test::ImportRun;
using test::TempDir;
using test::Utf8;

// Tests the tagged-record importer selected by the name in kWebOfScience. It runs over sample
// exports from other tools in the corpus and over small texts written to a temporary records.ciw.
// A record is a run of lines that start with a two-letter tag. A line that starts with spaces
// continues the tag above it, and "ER" closes the record. The parameterised suite checks that the
// count of "ER" lines equals both the returned count and the number of stored titles, all in one
// folder for the run. The remaining tests pin single tags, the choice of kind, the format check
// against unrelated text, and damaged input.
constexpr char16_t kWebOfScience[] = u"Web of Science/Knowledge";

std::filesystem::path WosFile(const char* name) {
    return test::CorpusDir("wos") / name;
}

// The records of an export: one "ER" line ends each.
std::size_t CountEndOfRecordLines(const std::filesystem::path& path) {
    // The whole file is read into memory and split with getline, which leaves the '\r' of a CRLF
    // line, so both "ER" and "ER\r" count.
    std::istringstream in(test::ReadFile(path));
    std::string line;
    std::size_t count = 0;
    while (std::getline(in, line)) {
        // The comparison is a bool, so it adds 0 or 1.
        count += line == "ER" || line == "ER\r";
    }
    return count;
}

// The TempDir member keeps the directory alive as long as the run. Each RunText overwrites
// records.ciw and runs without a template.
struct TextRun : ImportRun {
    TempDir dir;
    std::uint32_t RunText(const std::string& text) {
        test::WriteFile(dir.path() / "records.ciw", text);
        return Run(kWebOfScience, dir.path() / "records.ciw");
    }
};

// ---- The sample exports ---------------------------------------------------------------------

class WosCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(WosCorpus, EveryRecordBecomesATitleInTheRunsFolder) {
    const auto path = WosFile(GetParam());
    const std::size_t records = CountEndOfRecordLines(path);
    ImportRun run;
    EXPECT_EQ(run.Run(kWebOfScience, path), records);
    ASSERT_EQ(run.host.stored.size(), records);
    EXPECT_TRUE(run.host.told.empty());
    EXPECT_EQ(run.host.LastStatus(), "Completed.");
    ASSERT_FALSE(run.host.stored.empty());
    const std::u16string folder = run.host.stored.front()->Folder();
    // The folder name starts with "Web of Knowledge" followed by U+00AE and a space, and ends with
    // a backslash.
    EXPECT_TRUE(folder.starts_with(u"Web of Knowledge\u00AE ") && folder.ends_with(u'\\'))
        << Utf8(folder);
    for (const auto& title : run.host.stored) {
        EXPECT_EQ(title->Folder(), folder);
        EXPECT_FALSE(title->GetField(u"Title").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, WosCorpus,
    ::testing::Values("jabref_IsiImporterTest1.isi", "jabref_IsiImporterTest2.isi",
                      "jabref_IsiImporterTestInspec.isi", "jabref_IsiImporterTestMedline.isi",
                      "jabref_IsiImporterTestWOS.isi", "metaknowledge_TwoPaper.isi",
                      "metaknowledge_badFile.isi", "metaknowledge_testFile.isi"),
    [](const auto& paramInfo) {
        // The file name is cut at its first '.', because test names made from parameters may
        // contain only letters, digits and underscores.
        std::string name = paramInfo.param;
        name = name.substr(0, name.find('.'));
        return name;
    });

TEST(WosImport, SampleRecordsFieldByField) {
    struct FileExpectation {
        const char* file;
        std::vector<ExpectedTitle> titles;
    };
    const FileExpectation files[] = {
        {"jabref_IsiImporterTest1.isi",
         {{0, "Journal Article", "Optical properties of MgO doped LiNbO/sub 3/ single crystals",
           // Names are read surname first, so "James Brown" is a Mr James.
           "James, B.; James, M. B.; Brown, J. M.; Brown, J.", "2006", "Optical Materials", "28",
           "5", "467-472"}}},
        {"jabref_IsiImporterTest2.isi",
         {{0, "Journal Article", nullptr, nullptr, "2006", "Optical Materials", "28", "5", "472"},
          {1, "Journal Article", nullptr, "James, B.", "2006", nullptr, "28", "467-72", "472"},
          {2, "Journal Article", nullptr, "", "2006", nullptr, "28", "5", "467-47 2"}}},
        {"jabref_IsiImporterTestInspec.isi",
         {{1, "Journal Article",
           "Optical and photoelectric spectroscopy of photorefractive Sn/sub 2 /P/sub 2/S/sub 6/ "
           "crystals",
           "Gamernyk, R. V.; Gnatenko, Y. P.; Bukivskij, P. M.; Skubenko, P. A.; Slivka, V. Y.",
           "2006", nullptr, "18", "23", "5323-5331"}}},
        {"jabref_IsiImporterTestMedline.isi",
         {{0, "Journal Article", nullptr, "Wesensten, N. J.", "2006", "Curr Pharm Des", "12", "20",
           ""},
          {1, "Journal Article", nullptr,
           "Joffe, H.; Hall, J. E.; Gruber, S.; Sarmiento, I. A.; Cohen, L. S.; Yurgelun-Todd, D.; "
           "Martin, K. A.",
           "2006", "Menopause", "13", "3", ""}}},
        {"jabref_IsiImporterTestWOS.isi",
         {{0, "Journal Article",
           "Optical and photoelectric spectroscopy of photorefractive Sn2P2S6 crystals",
           "Gamernyk, R. V.; Gnatenko, Y. P.; Bukivskij, P. M.; Skubenko, P. A.; Slivka, V. Y.",
           "2006", "Journal of Physics-condensed Matter", "18", "23", "5323-5331"}}},
        {"metaknowledge_TwoPaper.isi",
         {{0, "Journal Article", "Supervenience and causation: A probabilistic approach", "Kim, S.",
           "2000", "SYNTHESE", "122", "3", "245-259"}}},
        {"metaknowledge_testFile.isi",
         {{0, "Journal Article", nullptr, "Brevik, I.", "1979",
           "Physics Reports-review Section of Physics Letters", "52", "3", "133-201"},
          {1, "Book", nullptr, "Cowan, J. J.; Anicin, B.", "1977", "", "67", "", ""}}},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.file);
        ImportRun run;
        run.Run(kWebOfScience, WosFile(file.file));
        for (const ExpectedTitle& expected : file.titles) {
            // ASSERT_LT stops checking this file if the import stored fewer titles than the
            // expected index needs, instead of indexing past the end.
            ASSERT_LT(expected.index, run.host.stored.size());
            ExpectTitle(*run.host.stored[expected.index], expected);
        }
    }
}

// ---- Tags -----------------------------------------------------------------------------------

TEST(WosImport, AuthorContinuationLinesAddTheirNames) {
    TextRun run;
    // Each indented line adds one more name to AU. The initials "MDP" are spelled out as "M. D.
    // P.", and the all-capitals "BREVIK" is stored as "Brevik".
    run.RunText("PT J\n"
                "AU Gyeke, MDP\n"
                "   BREVIK, I\n"
                "   Smith, J\n"
                "TI A title\n"
                "ER\n");
    ASSERT_EQ(run.host.stored.size(), 1u);
    EXPECT_EQ(run.host.Field(0, u"Authors"), "Gyeke, M. D. P.\nBrevik, I.\nSmith, J.");
}

TEST(WosImport, BeginAndEndPagesMakeThePages) {
    TextRun run;
    // The three records are separated by blank lines; only the first has both BP and EP.
    run.RunText("TI With both\nBP 10\nEP 20\nPG 11\nER\n\n"
                "TI End page only\nEP 20\nER\n\n"
                "TI Page count only\nPG 300\nER\n");
    ASSERT_EQ(run.host.stored.size(), 3u);
    EXPECT_EQ(run.host.Field(0, u"Pages"), "10-20"); // PG counts pages: it does not replace them
    // "-20": the empty begin page is dropped, and the first record's begin page stays there.
    EXPECT_EQ(run.host.Field(1, u"Pages"), "20");
    // PG alone sets no Pages.
    EXPECT_EQ(run.host.Field(2, u"Pages"), "");
}

TEST(WosImport, PageCountGoesToTheKindsThatHaveOne) {
    TextRun run;
    // PT B makes a Book, which has a Page Count field, so PG lands there.
    run.RunText("PT B\nTI A book\nPU x\nPG 300\nER\n");
    ASSERT_EQ(run.host.stored.size(), 1u);
    EXPECT_EQ(Utf8(run.host.stored[0]->GetTypeName()), "Book");
    EXPECT_EQ(run.host.Field(0, u"Page Count"), "300");
}

TEST(WosImport, PublicationTypeDecidesTheKindAndSourceKeepsWhatItSawFirst) {
    struct Case {
        const char* text;
        const char* kind;
        const char* year;
    };
    // None of these texts has an ER line, yet each still yields one stored title at the end of the
    // file. A later PT replaces an earlier one, and unknown letters give a Journal Article.
    // Without PT, CT alone gives a Conference Proceeding and PB alone gives a Book.
    const Case cases[] = {
        {"SO NATURE 1999\nPT B\nTI Book after source\n", "Book", ""}, // the source went to Journal
        {"PT B\nSO 1987\nTI Book before source\n", "Book", "1987"},
        {"PT s\nTI Series\n", "Conference Proceeding", ""},
        {"PT B\nPT J\nTI Back to article\nPY 2001\n", "Journal Article", "2001"},
        {"PT Q\nTI Unknown type\n", "Journal Article", ""},
        {"CT Optics Meeting\nTI In a meeting\n", "Conference Proceeding", ""},
        {"PB Wiley\nTI Published\n", "Book", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextRun run;
        run.RunText(c.text);
        ASSERT_EQ(run.host.stored.size(), 1u);
        EXPECT_EQ(Utf8(run.host.stored[0]->GetTypeName()), c.kind);
        EXPECT_EQ(run.host.Field(0, u"Year"), c.year);
    }
}

TEST(WosImport, ConferenceFieldsAndDoi) {
    TextRun run;
    // CT makes the record a Conference Proceeding with no PT line; DI goes to Notes as "DOI: "
    // plus the value and a line feed.
    run.RunText(
        "TI Talk\nSE Proceedings of SPIE\nCT Optics 2005\nCL Paris, France\nDI 10.1000/xyz\nER\n");
    ASSERT_EQ(run.host.stored.size(), 1u);
    EXPECT_EQ(Utf8(run.host.stored[0]->GetTypeName()), "Conference Proceeding");
    EXPECT_EQ(run.host.Field(0, u"Series Title"), "Proceedings of SPIE");
    EXPECT_EQ(run.host.Field(0, u"Conference"), "Optics 2005");
    EXPECT_EQ(run.host.Field(0, u"Conference Location"), "Paris, France");
    EXPECT_EQ(run.host.Field(0, u"Notes"), "DOI: 10.1000/xyz\n");
}

TEST(WosImport, EndLinesAreSkippedAndTheEmptyLineEndsTheRecord) {
    TextRun run;
    // The FN, VR and EF header and trailer lines and the extra blank lines create no records.
    run.RunText("FN Clarivate Analytics Web of Science\nVR 1.0\nPT J\nTI First\nER\n\nPT J\nTI "
                "Second\nER\n\n\nEF\n");
    // result holds the same count that Run returns.
    ASSERT_EQ(run.result, 2u);
    EXPECT_EQ(run.host.Field(0, u"Title"), "First");
    EXPECT_EQ(run.host.Field(1, u"Title"), "Second");
    EXPECT_TRUE(run.host.told.empty());
}

TEST(WosImport, UnrelatedLinesFailAtLineElevenWithTheFormatMessage) {
    std::string letter;
    for (int i = 0; i < 30; ++i) {
        letter += "Dear colleague, line " + std::to_string(i) + " of a letter\n";
    }
    TextRun run;
    // None of the thirty lines starts with a known tag, so nothing is stored.
    EXPECT_EQ(run.RunText(letter), 0u);
    ASSERT_EQ(run.host.told.size(), 1u);
    // The message is pinned twice: through the message table, and as UTF-8 text.
    EXPECT_EQ(run.host.told[0], Message(kMsgNotWebOfKnowledge));
    EXPECT_EQ(Utf8(run.host.told[0]),
              "This file does not appear to be in the Web of Knowledge\xC2\xAE format.");
    EXPECT_TRUE(run.host.stored.empty());
}

TEST(WosImport, CitedReferencesLaterInTheFileDoNotFailTheCheck) {
    // Ten tagged lines, then a record whose hundred cited references no table knows.
    std::string text =
        "FN Web of Science\nVR 1.0\nPT J\nAU Kim, S\nTI First\nSO SYNTHESE\nPY 2000\nVL 1\n"
        "IS 2\nBP 3\nCR A, 1990, X, V1, P1\n";
    for (int i = 0; i < 100; ++i) {
        // Each line starts with three spaces, so all one hundred continue the CR tag rather than
        // starting tags of their own.
        text += "   B" + std::to_string(i) + ", 1991, Y, V2, P2\n";
    }
    text += "ER\n\nPT J\nTI Second\nER\n\nEF\n";
    TextRun run;
    EXPECT_EQ(run.RunText(text), 2u);
    EXPECT_TRUE(run.host.told.empty());
}

// ---- Damaged input ----------------------------------------------------------------------------

TEST(WosImport, TruncatedAndBinaryInputNeverCrash) {
    const std::string whole = test::ReadFile(WosFile("metaknowledge_testFile.isi"));
    // The cuts are 1 byte, 3 bytes, a third of the file and all but the last 7 bytes; each must
    // only keep the count equal to what was stored.
    for (std::size_t cut : {std::size_t{1}, std::size_t{3}, whole.size() / 3, whole.size() - 7}) {
        TextRun run;
        const std::uint32_t done = run.RunText(whole.substr(0, cut));
        EXPECT_EQ(done, run.host.stored.size());
    }
    std::mt19937 random(11);
    // The fixed seed 11 repeats the same 50 rounds each time. Odd rounds use bytes below 128 and
    // even rounds use full bytes, each between 1 and 4000 long, placed in both AU and BP.
    for (int round = 0; round < 50; ++round) {
        std::string bytes(1 + random() % 4000, '\0');
        for (char& c : bytes) {
            c = static_cast<char>(random() % (round % 2 ? 128 : 256));
        }
        TextRun run;
        const std::uint32_t done =
            run.RunText("PT J\nTI x\nAU " + bytes + "\nBP " + bytes + "\nEP 3\n");
        EXPECT_EQ(done, run.host.stored.size());
        EXPECT_LE(run.host.told.size(), 1u);
    }
}

} // namespace
} // namespace vellox
