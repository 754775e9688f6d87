// Bibliant - personal reference manager.
// The ProCite importer over hand-made exports in ProCite's default shape.
#include "import_support.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace vellox {
namespace {

using test::ImportRun;
using test::TempDir;
using test::Utf8;

// A definition line gives the marker, the workform name, then the column labels in order; record
// lines of that workform list their values in the same order. Here Record no is the first label,
// so a record's first value after the workform is its number.
constexpr char kArticleDefinition[] = "<Workform Definition>,\"Journal Article\",\"Record "
                                      "no\",\"Author, Analytic\",\"Article Title\","
                                      "\"Journal Title\",\"Date of Publication\"\r\n";

// Every case writes its own export.txt into the given folder and runs the ProCite source on it;
// the result is the number of titles stored.
std::uint32_t RunProCite(ImportRun& run, const TempDir& dir, std::string_view content) {
    const auto path = dir.path() / "export.txt";
    test::WriteFile(path, content);
    return run.Run(u"ProCite", path);
}

// Status texts in the order the host received them, as UTF-8.
std::vector<std::string> Statuses(const ImportRun& run) {
    std::vector<std::string> texts;
    for (const auto& status : run.host.statuses) {
        texts.push_back(Utf8(status));
    }
    return texts;
}

TEST(ProCiteImport, DefaultExportFieldByField) {
    ImportRun run;
    // The export holds four records, but the newspaper one is not read, so three are stored.
    EXPECT_EQ(run.Run(u"ProCite", test::SourceDir() / "tests/import/data/procite_default.txt"), 3u);
    EXPECT_TRUE(run.host.told.empty());
    ASSERT_EQ(run.host.stored.size(), 3u);

    const CTitle& article = *run.host.stored[0];
    EXPECT_EQ(Utf8(article.GetTypeName()), "Journal Article");
    // Imported titles go into a folder named after the source, written with a trailing backslash.
    EXPECT_EQ(Utf8(article.Folder()), "ProCite\\");
    EXPECT_EQ(run.host.Field(0, u"Authors"), "Smith, J.\nJones, A. B."); // "//" between names
    EXPECT_EQ(run.host.Field(0, u"Title"), "Hip fractures in the elderly");
    EXPECT_EQ(run.host.Field(0, u"Journal"), "British Journal of Surgery");
    EXPECT_EQ(run.host.Field(0, u"Year"), "1995");
    EXPECT_EQ(run.host.Field(0, u"Volume"), "82");
    EXPECT_EQ(run.host.Field(0, u"Issue"), "3");
    EXPECT_EQ(run.host.Field(0, u"Pages"), "345-351");
    EXPECT_EQ(run.host.Field(0, u"ISSN"), "0007-1323");
    EXPECT_EQ(run.host.Field(0, u"Abstract"), "An abstract.");
    // A newline follows non-empty notes; the thesis below shows that empty notes stay empty.
    EXPECT_EQ(run.host.Field(0, u"Notes"), "Some notes\n");
    EXPECT_EQ(run.host.Field(0, u"Correspondence Address/Affiliations"), "Dept of Surgery, Leeds");
    EXPECT_EQ(article.Colour(), kImportedTitleColour);

    // The book's definition has no "Record no"; its columns still line up.
    EXPECT_EQ(Utf8(run.host.stored[1]->GetTypeName()), "Book");
    EXPECT_EQ(run.host.Field(1, u"Authors"), "Brown, C.");
    // The translated title fills Title only because the monographic title is empty; the Book Whole
    // case further down keeps the monographic one.
    EXPECT_EQ(run.host.Field(1, u"Title"), "A translated title"); // the monographic title is empty
    EXPECT_EQ(run.host.Field(1, u"Edition"), "2");
    EXPECT_EQ(run.host.Field(1, u"City"), "London");
    EXPECT_EQ(run.host.Field(1, u"Publisher"), "Oxford University Press");
    EXPECT_EQ(run.host.Field(1, u"Year"), "1998");
    EXPECT_EQ(run.host.Field(1, u"Volume"), "2");
    EXPECT_EQ(run.host.Field(1, u"ISBN"), "0-19-123456-7");
    EXPECT_EQ(run.host.Field(1, u"Notes"), "Book notes\n");

    EXPECT_EQ(Utf8(run.host.stored[2]->GetTypeName()), "Thesis");
    EXPECT_EQ(run.host.Field(2, u"Authors"), "Green, D.");
    EXPECT_EQ(run.host.Field(2, u"Title"), "A thesis on things");
    EXPECT_EQ(run.host.Field(2, u"Institution"), "University of Leeds");
    EXPECT_EQ(run.host.Field(2, u"City"), "Leeds");
    EXPECT_EQ(run.host.Field(2, u"Year"), "1990");
    EXPECT_EQ(run.host.Field(2, u"Notes"), "");

    // The newspaper record is not read: one Not Done.
    const auto statuses = Statuses(run);
    ASSERT_GE(statuses.size(), 2u);
    // The last progress line shows integer percent with both counts, and Completed follows it.
    EXPECT_EQ(statuses[statuses.size() - 2], "100% complete [3 Done, 1 Not Done].");
    EXPECT_EQ(statuses.back(), "Completed.");
}

TEST(ProCiteImport, RecordNumbersAndDefinitions) {
    struct Case {
        const char* name;
        std::string content;
        std::size_t stored;
        const char* title; // of the first stored title
    };
    // This definition has no Record no label, so the importer must itself tell whether a record's
    // first value is a number, an empty number or already the first author.
    const std::string withoutNumberLabel =
        "<Workform Definition>,\"Journal Article\",\"Author, Analytic\",\"Article Title\"\r\n";
    // In the first four cases the author lands in Authors whether the record number is labelled,
    // unlabelled, empty or missing. A definition with no labels or no definition at all stores
    // nothing, and a record before any definition is lost while later ones are read. Workform
    // names match without regard to case or commas, and either CRLF or LF line ends, or none on
    // the last line, work.
    const Case cases[] = {
        {"definition lists the record number",
         std::string(kArticleDefinition) +
             "\"Journal Article\",\"7\",\"Smith, J.\",\"The title\",\"Lancet\",\"2001\"\r\n",
         1, "The title"},
        {"definition leaves the record number out",
         withoutNumberLabel + "\"Journal Article\",\"7\",\"Smith, J.\",\"The title\"\r\n", 1,
         "The title"},
        {"an empty record number",
         withoutNumberLabel + "\"Journal Article\",\"\",\"Smith, J.\",\"The title\"\r\n", 1,
         "The title"},
        {"record without a number",
         withoutNumberLabel + "\"Journal Article\",\"Smith, J.\",\"The title\"\r\n", 1,
         "The title"},
        {"the inserted label serves every later record",
         withoutNumberLabel + "\"Journal Article\",\"1\",\"Smith, J.\",\"One\"\r\n"
                              "\"Journal Article\",\"2\",\"Jones, K.\",\"Two\"\r\n",
         2, "One"},
        {"definition without labels drops the record",
         "<Workform Definition>,\"Journal Article\"\r\n\"Journal Article\",\"1\",\"Smith, J.\"\r\n",
         0, ""},
        {"no definition leaves a blank record",
         "\"Journal Article\",\"1\",\"Smith, J.\",\"The title\"\r\n", 0, ""},
        {"a definition after a record serves the records after it",
         "\"Journal Article\",\"1\",\"Jones, K.\",\"Lost\"\r\n" + std::string(kArticleDefinition) +
             "\"Journal Article\",\"2\",\"Smith, J.\",\"Found\"\r\n",
         1, "Found"},
        {"workform names ignore case and commas",
         std::string(kArticleDefinition) +
             "\"journal, article\",\"1\",\"Smith, J.\",\"The title\"\r\n",
         1, "The title"},
        {"last line without a line end",
         std::string(kArticleDefinition) + "\"Journal Article\",\"1\",\"Smith, J.\",\"The title\"",
         1, "The title"},
        {"line feeds only",
         "<Workform Definition>,\"Journal Article\",\"Author, Analytic\",\"Article Title\"\n"
         "\"Journal Article\",\"1\",\"Smith, J.\",\"The title\"\n",
         1, "The title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ImportRun run;
        // Each case gets its own folder and run, so no definition carries over from one case to
        // the next.
        EXPECT_EQ(RunProCite(run, dir, c.content), c.stored);
        ASSERT_EQ(run.host.stored.size(), c.stored);
        if (c.stored > 0) {
            EXPECT_EQ(run.host.Field(0, u"Title"), c.title);
            EXPECT_EQ(run.host.Field(0, u"Authors"), "Smith, J.");
        }
        // No case is an error to the user; the dropped records only change the counts.
        EXPECT_TRUE(run.host.told.empty());
    }
}

TEST(ProCiteImport, NotDoneRecordsAndBlankLines) {
    TempDir dir;
    ImportRun run;
    // An unknown workform, a dropped record and a blank line: three Not Done.
    const std::string content = std::string(kArticleDefinition) +
                                "\"Journal Article\",\"1\",\"Smith, J.\",\"One\"\r\n"
                                "\"Report\",\"2\",\"Jones, K.\",\"A report\"\r\n"
                                "\r\n"
                                "\"Journal Article\",\"3\",\"\",\"\",\"\",\"\"\r\n"
                                "\"Journal Article\",\"4\",\"Brown, C.\",\"Four\"\r\n";
    EXPECT_EQ(RunProCite(run, dir, content), 2u);
    const auto statuses = Statuses(run);
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses[statuses.size() - 2], "100% complete [2 Done, 3 Not Done].");
}

TEST(ProCiteImport, LabelsFillOnlyTheFieldsOfTheirWorkform) {
    struct Case {
        const char* workform;   // of the definition
        const char* recordForm; // of the record line
        const char* field;
        const char* expected;
    };
    // Every definition has the same labels; which ones count depends on the workform.
    const char* labels =
        "\"Record no\",\"Author, Monographic\",\"Title, Monographic\",\"Translated Title\","
        "\"Article Title\",\"Title, Analytic\",\"ISBN\",\"Issue ID\",\"University\"";
    const char* values =
        "\"1\",\"Smith, J.\",\"Monographic\",\"Translated\",\"Article\",\"Analytic\","
        "\"0-19-1\",\" 4 \",\"Leeds University\"";
    // Book Whole takes the monographic title and the ISBN but leaves University unused, so
    // Institution is empty. Journal Article takes Article Title, and the Issue ID " 4 " is trimmed
    // to "4". A record line naming G is read with the Dissertation definition, taking the Analytic
    // title and University as the Institution.
    const Case cases[] = {
        {"Book Whole", "Book Whole", "Title",
         "Monographic"}, // the translated title does not replace it
        {"Book Whole", "Book Whole", "ISBN", "0-19-1"},
        {"Book Whole", "Book Whole", "Institution", ""},
        {"Journal Article", "Journal Article", "Title", "Article"},
        {"Journal Article", "Journal Article", "Issue", "4"},
        {"Journal Article", "Journal Article", "Authors", "Smith, J."},
        {"Dissertation", "G", "Title", "Analytic"},
        {"Dissertation", "G", "Institution", "Leeds University"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.workform) + " " + c.field);
        TempDir dir;
        ImportRun run;
        RunProCite(run, dir,
                   std::string("<Workform Definition>,\"") + c.workform + "\"," + labels +
                       "\r\n\"" + c.recordForm + "\"," + values + "\r\n");
        ASSERT_EQ(run.host.stored.size(), 1u);
        EXPECT_EQ(run.host.Field(0, test::U16(c.field)), c.expected);
    }
}

TEST(ProCiteImport, DateOfPublicationKeepsTheYear) {
    // Year is the first number that is a year. In "12 Mar 1995" the 12 is passed over and 1995
    // kept, and a value with no such number, such as "n.d." or an empty one, leaves Year empty.
    const std::pair<const char*, const char*> cases[] = {
        {"1995 Mar", "1995"},
        {"Mar 1995", "1995"},
        {"March 12, 1995", "1995"},
        {"1987", "1987"},
        {"Spring 1987", "1987"},
        {"", ""},
        {"n.d.", ""},
        // Dates the span rule alone would lose: the first number that is a year is kept.
        {"1995 Mar 12", "1995"},
        {"12 Mar 1995", "1995"},
        {" 2001 ", "2001"},
    };
    // Each date is the sixth value, matching Date of Publication in the definition.
    for (const auto& [date, year] : cases) {
        SCOPED_TRACE(date);
        TempDir dir;
        ImportRun run;
        RunProCite(run, dir,
                   std::string(kArticleDefinition) +
                       "\"Journal Article\",\"1\",\"Smith, J.\",\"T\",\"J\",\"" + date + "\"\r\n");
        ASSERT_EQ(run.host.stored.size(), 1u);
        EXPECT_EQ(run.host.Field(0, u"Year"), year);
    }
}

TEST(ProCiteImport, QuotesAndAngleBracketsKeepTheirText) {
    TempDir dir;
    ImportRun run;
    // Angle brackets inside quotes and quotes inside angle brackets are text; an angle token
    // other than the definition marker is ignored, as is everything outside quotes.
    const std::string content =
        "<Other marker>,<Workform \"Definition\">,\"x\"\r\n" + std::string(kArticleDefinition) +
        "junk \"Journal Article\" , \"1\" ; \"Smith, J.//Jones, K.\",\"If a < b > c\" ignored\r\n";
    EXPECT_EQ(RunProCite(run, dir, content), 1u);
    ASSERT_EQ(run.host.stored.size(), 1u);
    EXPECT_EQ(run.host.Field(0, u"Title"), "If a < b > c");
    // The // between authors becomes a newline, as in the default export.
    EXPECT_EQ(run.host.Field(0, u"Authors"), "Smith, J.\nJones, K.");
}

TEST(ProCiteImport, EightBitTextIsDecoded) {
    TempDir dir;
    ImportRun run;
    // Windows-1252 (not valid UTF-8): 0xFC is u with diaeresis, 0x96 an en dash.
    RunProCite(run, dir,
               std::string(kArticleDefinition) +
                   "\"Journal Article\",\"1\",\"M\xFCller, J.\",\"Before \x96 after\"\r\n");
    ASSERT_EQ(run.host.stored.size(), 1u);
    // Field returns UTF-8, so the expected values are the UTF-8 forms of the two characters named
    // above.
    EXPECT_EQ(run.host.Field(0, u"Authors"), "M\xC3\xBCller, J.");
    EXPECT_EQ(run.host.Field(0, u"Title"), "Before \xE2\x80\x93 after");
}

TEST(ProCiteImport, ProgressFollowsTheCountsInTheFirstPercent) {
    TempDir dir;
    ImportRun run;
    // A Not Done record, a stored one, then a long tail so that both fall in the first percent.
    std::string content = std::string(kArticleDefinition) +
                          "\"Report\",\"1\",\"Jones, K.\"\r\n"
                          "\"Journal Article\",\"2\",\"Smith, J.\",\"Stored\"\r\n"
                          "\"Journal Article\",\"3\",\"" +
                          std::string(40000, 'x') + "\",\"Tail\"\r\n";
    // Records 2 and 3 are stored; the Report is the one Not Done.
    EXPECT_EQ(RunProCite(run, dir, content), 2u);
    const auto statuses = Statuses(run);
    ASSERT_GE(statuses.size(), 2u);
    // Not Done stays 0 until the first title is stored; then both counts show at 0%.
    EXPECT_EQ(statuses.front(), "0% complete [0 Done, 0 Not Done].");
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "0% complete [1 Done, 1 Not Done]."),
              statuses.end());
    EXPECT_EQ(std::find(statuses.begin(), statuses.end(), "0% complete [0 Done, 1 Not Done]."),
              statuses.end());
    EXPECT_EQ(statuses[statuses.size() - 2], "100% complete [2 Done, 1 Not Done].");
}

TEST(ProCiteImport, GarbageNeverBreaksTheImport) {
    // A fixed seed makes the random binary input the same on every run.
    std::mt19937 random(20261213);
    // The inputs are a record cut off inside a quote, stray brackets, quotes and line ends,
    // embedded NUL bytes, 5000 quotes, 2000 newlines after a marker, and a UTF-8 byte order mark
    // alone. Random binary is then added on its own and after a definition. The NUL string is
    // built with an explicit length of 9 so that its NUL bytes are kept.
    std::vector<std::string> inputs = {
        std::string(kArticleDefinition) +
            "\"Journal Article\",\"1\",\"Smith, J.\",\"Unfinished", // truncated
        "<<<<>>>>\"\"\"<\r\r\r\n\n>\"<Workform Definition>\"\"\"",
        std::string("\0\0\0\"\0\"<\0>", 9),
        std::string(kArticleDefinition) + "\"Journal Article\",\"1\"" + std::string(5000, '"'),
        "<Workform Definition>" + std::string(2000, '\n'),
        "\xEF\xBB\xBF",
    };
    std::string binary(20000, '\0');
    for (char& c : binary) {
        // Masking with 0xFF keeps each value in byte range before it is narrowed to char.
        c = static_cast<char>(random() & 0xFF);
    }
    inputs.push_back(binary);
    inputs.push_back(std::string(kArticleDefinition) + binary);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        TempDir dir;
        ImportRun run;
        // For any input, the result must equal the titles actually stored, no message may be
        // shown, and no stored title may be blank.
        const std::uint32_t done = RunProCite(run, dir, inputs[i]);
        EXPECT_EQ(done, run.host.stored.size());
        EXPECT_TRUE(run.host.told.empty()); // ProCite reports nothing for malformed files
        for (const auto& title : run.host.stored) {
            EXPECT_FALSE(title->IsBlank());
        }
    }
    // The truncated record keeps what it had.
    TempDir dir;
    ImportRun run;
    // The title's quote never closes, so Title is empty while the author read before it is kept,
    // and the record is still stored.
    EXPECT_EQ(RunProCite(run, dir, inputs[0]), 1u);
    EXPECT_EQ(run.host.Field(0, u"Title"), "");
    EXPECT_EQ(run.host.Field(0, u"Authors"), "Smith, J.");
}

} // namespace
} // namespace vellox
