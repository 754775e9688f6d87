// Bibliant - personal reference manager.
// The MEDLARS importer on the MEDLINE exports of other tools and on hand-made files.
#include "expected_title.h"
#include "import_support.h"
#include "platform/messages.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace vellox {
namespace {

using test::ExpectedTitle;
using test::ExpectTitle;
using test::ImportRun;
using test::TempDir;
using test::Utf8;

constexpr char16_t kMedlars[] = u"Medlars";

// Files come from the shared "medline" corpus folder of the test support, not from
// tests/import/data.
std::filesystem::path MedlineFile(const char* name) {
    return test::CorpusDir("medline") / name;
}

// Imports `text` written to a file of its own.
struct TextRun : ImportRun {
    // Each TextRun has its own temporary folder, so runs in one test never share a file. A second
    // RunText call on the same object rewrites records.txt, and its host keeps the titles and
    // texts of both runs.
    TempDir dir;
    std::uint32_t RunText(const std::string& text) {
        test::WriteFile(dir.path() / "records.txt", text);
        // No format template is passed; only the text-file source uses one.
        return Run(kMedlars, dir.path() / "records.txt");
    }
};

// ---- The sample exports ---------------------------------------------------------------------

struct CorpusFile {
    // The file's name in the corpus, which also yields the test's name.
    const char* name;
    // Blocks that hold no tag of the format's table (PMID, PT, JT, MH ... only) are blank and
    // dropped; the rest become titles.
    std::size_t blankBlocks;
};

class MedlineCorpus : public ::testing::TestWithParam<CorpusFile> {};

TEST_P(MedlineCorpus, EveryRecordBecomesATitleInTheRunsFolder) {
    const auto path = MedlineFile(GetParam().name);
    // The expected count is the file's block count, as test::CountLineBlocks gives it, less the
    // blocks the format drops. For the MultipleEntries file that is its block count minus 5.
    const std::size_t records = test::CountLineBlocks(path) - GetParam().blankBlocks;
    ImportRun run;
    EXPECT_EQ(run.Run(kMedlars, path), records);
    ASSERT_EQ(run.host.stored.size(), records);
    EXPECT_TRUE(run.host.told.empty());
    ASSERT_FALSE(run.host.statuses.empty());
    EXPECT_EQ(run.host.LastStatus(), "Completed.");
    // This repeats the size check so that front() below is never read on an empty list, even when
    // the expected count is zero.
    ASSERT_FALSE(run.host.stored.empty());
    const std::u16string folder = run.host.stored.front()->Folder();
    // The run's folder begins with the source's name and the registered sign and ends with a
    // backslash. The streamed text shows the actual folder when the check fails.
    EXPECT_TRUE(folder.starts_with(u"Medlars\u00AE ") && folder.ends_with(u'\\')) << Utf8(folder);
    for (const auto& title : run.host.stored) {
        EXPECT_EQ(title->Folder(), folder); // one folder for the whole run
        EXPECT_FALSE(title->IsBlank());
    }
}

// One test per corpus file, each named after its file.
INSTANTIATE_TEST_SUITE_P(
    Files, MedlineCorpus,
    ::testing::Values(CorpusFile{"biopython_pubmed_result1.txt", 0},
                      CorpusFile{"biopython_pubmed_result2.txt", 0},
                      CorpusFile{"biopython_pubmed_result3.txt", 0},
                      CorpusFile{"jabref_MedlinePlainImporterStringOutOfBounds.txt", 0},
                      CorpusFile{"jabref_MedlinePlainImporterTestCompleteEntry.txt", 0},
                      CorpusFile{"jabref_MedlinePlainImporterTestMultiTitle.txt", 0},
                      // A line of prose and four stubs of PMID, PT, AID, JT and MH lines only.
                      CorpusFile{"jabref_MedlinePlainImporterTestMultipleEntries.txt", 5},
                      CorpusFile{"jabref_NbibImporterTest.nbib", 0},
                      CorpusFile{"metaknowledge_medline_test.medline", 0}),
    [](const auto& paramInfo) {
        // The name is cut at the first dot and every other character that is not a letter or digit
        // becomes '_', since test names take only letters, digits and underscores. For example,
        // "jabref_NbibImporterTest.nbib" becomes "jabref_NbibImporterTest".
        std::string name = paramInfo.param.name;
        name = name.substr(0, name.find('.'));
        for (char& c : name) {
            // The cast keeps bytes above 127 from reaching isalnum as negative values, which the C
            // library does not accept.
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(MedlarsImport, SampleRecordsFieldByField) {
    struct FileExpectation {
        const char* file;
        std::vector<ExpectedTitle> titles;
    };
    // Each entry lists the index of a stored title and then its expected fields. An index of 174
    // means the metaknowledge file must give at least 175 titles.
    const FileExpectation files[] = {
        {"biopython_pubmed_result1.txt",
         {{0, "Journal Article", "The Bio* toolkits--a brief overview.", "Mangalam, H.", "2002",
           "Brief Bioinform", "3", "3", "296-302"}}},
        {"biopython_pubmed_result2.txt",
         {{0, "Journal Article", "A high level interface to SCOP and ASTRAL implemented in python.",
           "Casbon, J. A.; Crooks, G. E.; Saqi, M. A.", "2006", "BMC Bioinformatics", "7", "",
           "10"},
          {1, "Journal Article",
           "GenomeDiagram: a python package for the visualization of large-scale genomic data.",
           "Pritchard, L.; White, J. A.; Birch, P. R.; Toth, I. K.", "2006", "Bioinformatics", "22",
           "5", "616-617"},
          {2, "Journal Article", "Open source clustering software.",
           "de Hoon, M. J.; Imoto, S.; Nolan, J.; Miyano, S.", "2004", "Bioinformatics", "20", "9",
           "1453-1454"}}},
        {"biopython_pubmed_result3.txt",
         {{0, "Journal Article", nullptr, "Qiao, S.; Shen, G.; Bai, J.; Chen, Y.", "2012",
           "Med Phys", "39", "10", "5795-5813"}}},
        {"jabref_NbibImporterTest.nbib",
         {{0, "Journal Article", "Proteomics: A new perspective for cancer.",
           "Shruthi, B. S.; Vinodhkumar, P.", "2016", "Adv Biomed Res", "5", "", "67"}}},
        {"jabref_MedlinePlainImporterStringOutOfBounds.txt",
         {{0, "Journal Article", "This is a test title", "", "", "", "", "", ""},
          {1, "Journal Article", "This is also a test title", "", "", "Another Invalid Line", "",
           "", ""}}},
        // The first record's source is wrapped: "...Epub 2015" / "Oct 15."; its issue is a
        // part ("1 Pt 3"), kept whole.
        {"metaknowledge_medline_test.medline",
         {{0, "Journal Article", "Bioinformatic survey of ABC transporters in dermatophytes.",
           "Gadzalski, M.; Ciesielska, A.; Staczek, P.", "2016", "Gene", "576", "1 Pt 3",
           "466-475"},
          {174, "Journal Article", nullptr, nullptr, "2016", nullptr, "293", "1", nullptr}}},
    };
    // SCOPED_TRACE names the file in any failure. The ASSERT_LT below ends the whole test at the
    // first index the run did not reach, so stored is never read past its end.
    for (const auto& file : files) {
        SCOPED_TRACE(file.file);
        ImportRun run;
        // The count the run returns is not checked here; the corpus test above covers it.
        run.Run(kMedlars, MedlineFile(file.file));
        for (const ExpectedTitle& expected : file.titles) {
            ASSERT_LT(expected.index, run.host.stored.size());
            ExpectTitle(*run.host.stored[expected.index], expected);
        }
    }
}

// The sample has two IS lines, one for print and one for linking, plus "IP - 10". The ISSN must
// come from an IS line, and the issue must stay at the IP value.
TEST(MedlarsImport, IssnLinesNameTheJournalsIssnNotItsIssue) {
    ImportRun run;
    run.Run(kMedlars, MedlineFile("biopython_pubmed_result3.txt")); // IS Print, IS Linking, IP 10
    ASSERT_EQ(run.host.stored.size(), 1u);
    EXPECT_EQ(run.host.Field(0, u"ISSN"), "0094-2405");
    EXPECT_EQ(run.host.Field(0, u"Issue"), "10");
}

// ---- Lines and records ----------------------------------------------------------------------

// Authors, journal names, issues and pages as MEDLINE writes them.
TEST(MedlarsImport, MedlineFormsOfAuthorsIssuesAndPages) {
    TextRun run;
    // Two records separated by one empty line, so exactly two titles are expected.
    ASSERT_EQ(run.RunText("TI  - Supplement paper.\n"
                          "AU  - Smith JA Jr\n"
                          "AU  - de Hoon MJ\n"
                          "AU  - van der Berg A\n"
                          "AU  - DE GROOT P\n"
                          "VI  - 32\n"
                          "IP  - 6 Suppl\n"
                          "PG  - 183-93; quiz 193-4\n"
                          "DP  - 2008 Dec\n"
                          "SO  - Int J Obes (Lond). 2008 Dec;32(6 Suppl):S1-5.\n"
                          "\n"
                          "TI  - Volume without issue.\n"
                          "AU  - Reynolds CF 3rd\n"
                          "PG  - e200283\n"
                          "SO  - J Biol Chem. 1995;270:345-51.\n"),
              2u);
    // Each case names a record, a field and that field's expected UTF-8 value.
    const struct {
        std::size_t index;
        std::u16string_view field;
        const char* value;
    } cases[] = {
        {0, u"Authors", "Smith, J. A., Jr.\nde Hoon, M. J.\nvan der Berg, A.\nDe Groot, P."},
        {0, u"Journal", "Int J Obes (Lond)"},
        {0, u"Volume", "32"},
        {0, u"Issue", "6 Suppl"},
        {0, u"Pages", "183-193; quiz 193-194"},
        {1, u"Authors", "Reynolds, C. F., 3rd"},
        {1, u"Journal", "J Biol Chem"},
        {1, u"Volume", "270"},
        {1, u"Issue", ""},
        {1, u"Pages", "e200283"},
    };
    for (const auto& c : cases) {
        // The trace reads, for example, "0 Authors".
        SCOPED_TRACE(std::to_string(c.index) + " " + Utf8(c.field));
        EXPECT_EQ(run.host.Field(c.index, c.field), c.value);
    }
}

// Across the whole metaknowledge sample, a suffix may end an author's name but never begin one. So
// a suffix must not be split off as a separate author, and these four names must be found whole.
TEST(MedlarsImport, GenerationalSuffixesOfTheSampleStayWithTheirAuthors) {
    ImportRun run;
    run.Run(kMedlars, MedlineFile("metaknowledge_medline_test.medline"));
    std::vector<std::string> found;
    for (const auto& title : run.host.stored) {
        for (const std::u16string& author : title->Authors()) {
            const std::string name = Utf8(author);
            if (name.ends_with("Jr.") || name.ends_with("3rd")) {
                found.push_back(name);
            }
            EXPECT_FALSE(name.starts_with("3rd") || name.starts_with("Jr")) << name;
        }
    }
    for (const char* name : {"Shaffer, A. L., 3rd", "Reynolds, C. F., 3rd", "Rider, S. D., Jr.",
                             "Grunwald, W. C., Jr."}) {
        EXPECT_NE(std::find(found.begin(), found.end(), name), found.end()) << name;
    }
}

// Indented lines continue the field above them. Title and abstract parts are joined with one
// space, while parts of an address are joined by an empty line.
TEST(MedlarsImport, ContinuationLinesJoinTheirField) {
    TextRun run;
    run.RunText("TI  - From danger and motherhood to health\n"
                "      and beauty.\n"
                "AB  - First half\n"
                "  second half.\n"
                "AU  - Shahtalebi MA\n"
                "AU  - Smith J\n"
                "AD  - Department of Pharmacy,\n"
                "      Isfahan.\n");
    ASSERT_EQ(run.host.stored.size(), 1u);
    EXPECT_EQ(run.host.Field(0, u"Title"), "From danger and motherhood to health and beauty.");
    EXPECT_EQ(run.host.Field(0, u"Abstract"), "First half second half.");
    EXPECT_EQ(run.host.Field(0, u"Authors"), "Shahtalebi, M. A.\nSmith, J.");
    EXPECT_EQ(run.host.Field(0, u"Correspondence Address/Affiliations"),
              "Department of Pharmacy,\n\nIsfahan.");
}

TEST(MedlarsImport, FieldsOfManyLinesAreReadWhole) {
    // Each wrapped line of an address is not a paragraph of its own, and a field of
    // thousands of lines is extended once, not once a line.
    std::string text =
        "TI  - Long\nAD  - Dept of Surgery,\n      University of\n      Manchester.\nAB  - 0";
    // Together with the "0" above, this makes 20000 numbers from 0 to 19999. The abstract then
    // starts "0 1 2 3 " and ends with the 12 characters " 19998 19999".
    for (int i = 1; i < 20000; ++i) {
        text += "\n      " + std::to_string(i);
    }
    // The VI line after the long field must still be read as a field of its own.
    text += "\nVI  - 7\n";
    TextRun run;
    run.RunText(text);
    ASSERT_EQ(run.host.stored.size(), 1u);
    EXPECT_EQ(run.host.Field(0, u"Correspondence Address/Affiliations"),
              "Dept of Surgery,\n\nUniversity of Manchester.");
    const std::string abstract = run.host.Field(0, u"Abstract");
    EXPECT_EQ(abstract.substr(0, 8), "0 1 2 3 ");
    EXPECT_EQ(abstract.substr(abstract.size() - 12), " 19998 19999");
    EXPECT_EQ(run.host.Field(0, u"Volume"), "7");
}

// When a record gives a field twice, or through two tags that fill it, the line read last wins.
TEST(MedlarsImport, LaterLinesOfATagDecide) {
    struct Case {
        const char* name;
        const char* text;
        const char* field;
        const char* value;
    };
    const Case cases[] = {
        {"IP then IS: the IS line's issue", "TI  - T\nIP  - 3\nIS  - 4\n", "Issue", "4"},
        {"IS then IP: the IP line's issue", "TI  - T\nIS  - 4\nIP  - 3\n", "Issue", "3"},
        {"VI then VL", "TI  - T\nVI  - 1\nVL  - 2\n", "Volume", "2"},
        {"DP then PY", "TI  - T\nDP  - 1999 Jan\nPY  - 2001\n", "Year", "2001"},
        {"PG replaces", "TI  - T\nPG  - 1-5\nPG  - 7-9\n", "Pages", "7-9"},
        {"tags in any case", "ti  - Lower\nvi  - 9\n", "Volume", "9"},
        {"notes collect UR NT T2 T3", "TI  - T\nUR  - http://x.org\nNT  - note\n", "Notes",
         "http://x.org\nnote\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextRun run;
        run.RunText(c.text);
        ASSERT_EQ(run.host.stored.size(), 1u);
        // test::U16 turns the field name into the UTF-16 form that Field takes.
        EXPECT_EQ(run.host.Field(0, test::U16(c.field)), c.value);
    }
}

// A PB line makes the record a Book, and "Oxford: Clarendon Press" is split at the colon into City
// and Publisher. An SO line read before the PB line is kept as a journal source. An SO line read
// after it gives the year instead.
TEST(MedlarsImport, PublisherMakesABookAndSourceReadBeforeItStaysWithTheArticle) {
    TextRun run;
    run.RunText("TI  - A book after its source\n"
                "SO  - Nature 1999\n"
                "PB  - Oxford: Clarendon Press\n"
                "\n"
                "PB  - London: Academic Press\n"
                "TI  - A book before its source\n"
                "SO  - 1987\n");
    ASSERT_EQ(run.host.stored.size(), 2u);
    EXPECT_EQ(Utf8(run.host.stored[0]->GetTypeName()), "Book");
    EXPECT_EQ(run.host.Field(0, u"Publisher"), "Clarendon Press");
    EXPECT_EQ(run.host.Field(0, u"City"), "Oxford");
    EXPECT_EQ(run.host.Field(0, u"Year"), ""); // the source line went to Journal
    EXPECT_EQ(Utf8(run.host.stored[1]->GetTypeName()), "Book");
    EXPECT_EQ(run.host.Field(1, u"Year"), "1987");
}

// The input opens with an empty line and has several empty lines in a row. The block of PMID and
// OWN lines alone fills no field, so two titles result. No progress text may count that dropped
// block as not done.
TEST(MedlarsImport, EmptyLinesEndRecordsAndBlankRecordsAreDroppedUncounted) {
    TextRun run;
    run.RunText("\nTI  - One\n\n\nPMID- 1\nOWN - NLM\n\nTI  - Two\n");
    ASSERT_EQ(run.result, 2u);
    EXPECT_EQ(run.host.Field(0, u"Title"), "One");
    EXPECT_EQ(run.host.Field(1, u"Title"), "Two");
    for (const auto& status : run.host.statuses) {
        EXPECT_EQ(Utf8(status).find("1 Not Done"), std::string::npos) << Utf8(status);
    }
}

// "SO  no separator here" lacks the dash separator, so it is skipped. The indented line after it
// has no field left to continue, so Journal stays empty, while the later VI line is still read.
TEST(MedlarsImport, LinesWithoutSeparatorAreSkippedAndEndTheField) {
    TextRun run;
    run.RunText("TI  - Title\nSO  no separator here\n  continues nothing\nVI  - 5\n");
    ASSERT_EQ(run.host.stored.size(), 1u);
    EXPECT_EQ(run.host.Field(0, u"Title"), "Title");
    EXPECT_EQ(run.host.Field(0, u"Journal"), "");
    EXPECT_EQ(run.host.Field(0, u"Volume"), "5");
}

// Here lines end with carriage returns only. Two in a row end a record, just as an empty line
// does. The byte 0xFC is taken as windows-1252 and stored as UTF-8.
TEST(MedlarsImport, LineBreaksOfEveryKindAndOldCodePage) {
    TextRun crOnly;
    crOnly.RunText("TI  - Carriage\r      returns\rAU  - M\xFCller K\r\rTI  - Second\r");
    ASSERT_EQ(crOnly.host.stored.size(), 2u);
    EXPECT_EQ(crOnly.host.Field(0, u"Title"), "Carriage returns");
    EXPECT_EQ(crOnly.host.Field(0, u"Authors"), "M\xC3\xBCller, K."); // windows-1252 0xFC
    TextRun crlf;
    // With CRLF line ends, "\r\n\r\n" counts as one empty line and ends the first record.
    crlf.RunText("TI  - Windows\r\n\r\nTI  - Lines\r\n");
    EXPECT_EQ(crlf.host.stored.size(), 2u);
}

// ---- The format check -----------------------------------------------------------------------

TEST(MedlarsImport, UnrelatedLinesFailAtLineElevenWithTheFormatMessage) {
    // Thirty lines of prose that hold no known tag.
    std::string prose;
    for (int i = 0; i < 30; ++i) {
        prose += "Line " + std::to_string(i) + " of a letter - not a reference\n";
    }
    TextRun run;
    EXPECT_EQ(run.RunText(prose), 0u);
    // The format message is given exactly once, and nothing is stored.
    ASSERT_EQ(run.host.told.size(), 1u);
    EXPECT_EQ(run.host.told[0], Message(kMsgNotMedlars));
    EXPECT_EQ(Utf8(run.host.told[0]),
              "This file does not appear to be in the MEDLARS\xC2\xAE format.");
    EXPECT_TRUE(run.host.stored.empty());
}

// "TI" and "AU" among the first ten lines pass the check, after which the unknown XX lines are
// only skipped.
TEST(MedlarsImport, TwoKnownLinesAmongTheFirstTenAreEnough) {
    std::string text = "TI  - Kept\nAU  - Smith J\n";
    for (int i = 0; i < 30; ++i) {
        text += "XX  - unknown " + std::to_string(i) + "\n";
    }
    TextRun run;
    EXPECT_EQ(run.RunText(text), 1u);
    EXPECT_TRUE(run.host.told.empty());

    // One known line: the file is given up at line 11; a record ended before stays stored.
    std::string one = "TI  - Stored before the check\n\n";
    for (int i = 0; i < 30; ++i) {
        one += "XX  - unknown " + std::to_string(i) + "\n";
    }
    TextRun failing;
    // The first record, ended by the empty line, is stored before the check gives up on the file.
    // So the run returns 1 and still tells the format message.
    EXPECT_EQ(failing.RunText(one), 1u);
    ASSERT_EQ(failing.host.told.size(), 1u);
    EXPECT_EQ(failing.host.told[0], Message(kMsgNotMedlars));
}

// The file is exactly ten lines, and only TI is a known tag. It is imported without any format
// message.
TEST(MedlarsImport, AFileOfTenLinesIsNeverChecked) {
    TextRun run;
    EXPECT_EQ(
        run.RunText(
            "TI  - Only\nA1 - x\nA2 - x\nA3 - x\nA4 - x\nA5 - x\nA6 - x\nA7 - x\nA8 - x\nA9 - x\n"),
        1u);
    EXPECT_TRUE(run.host.told.empty());
}

// This corpus fragment has one known tag among its first ten lines, so nothing is stored and the
// format message is told once.
TEST(MedlarsImport, FragmentWithOneKnownTagAmongTenLinesIsNotMedlars) {
    ImportRun run;
    EXPECT_EQ(run.Run(kMedlars, MedlineFile("jabref_MedlinePlainImporterTestMultiAbstract.txt")),
              0u);
    ASSERT_EQ(run.host.told.size(), 1u);
    EXPECT_EQ(run.host.told[0], Message(kMsgNotMedlars));
}

// ---- Damaged input ----------------------------------------------------------------------------

TEST(MedlarsImport, TruncatedFileStoresTheRecordsItHolds) {
    const std::string whole = test::ReadFile(MedlineFile("biopython_pubmed_result2.txt"));
    // Cut in the middle of the third record's abstract.
    const std::size_t cut = whole.find("PMID- 14871861") + 500;
    TextRun run;
    // The cut-off third record is still stored, and the run ends with "Completed." as a whole file
    // would.
    EXPECT_EQ(run.RunText(whole.substr(0, cut)), 3u);
    EXPECT_EQ(run.host.Field(2, u"Title"), "Open source clustering software.");
    EXPECT_EQ(run.host.LastStatus(), "Completed.");
}

TEST(MedlarsImport, BinaryAndGarbageNeverCrash) {
    // A fixed seed makes every round's bytes the same on each run. Lengths range from 1 to 4000
    // bytes.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::string bytes(1 + random() % 4000, '\0');
        for (char& c : bytes) {
            c = static_cast<char>(random());
        }
        // On odd rounds the garbage is wrapped in TI, AU and SO lines so that it passes the format
        // check and reaches field mapping. On even rounds it is raw bytes.
        if (round % 2 == 1) {
            // Garbage between tag-shaped lines, so that the check passes and the mapping runs.
            bytes = "TI  - " + bytes.substr(0, bytes.size() / 2) + "\nAU  - " +
                    bytes.substr(bytes.size() / 2) + "\nSO  - \xFF\xFE 1999;(:\n";
        }
        TextRun run;
        const std::uint32_t done = run.RunText(bytes);
        // Whatever the input, the count returned must match the titles the host kept, and at most
        // one message may be told.
        EXPECT_EQ(done, run.host.stored.size());
        EXPECT_LE(run.host.told.size(), 1u);
    }
}

} // namespace
} // namespace vellox
