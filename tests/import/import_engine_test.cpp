// Bibliant - personal reference manager.
// The import frame, the record builder and the source table.
#include "import/MultiTypeTitle.h"
#include "import/import_file.h"
#include "import/import_sources.h"
#include "import_support.h"
#include "platform/messages.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace vellox {
namespace {

using test::ImportRun;
using test::TempDir;
using test::U16;
using test::Utf8;

// Runs the frame over `path` with a parser that reads lines and stores one article per
// non-empty line (its title), as the line importers do.
std::uint32_t RunLines(ImportRun& run, const std::filesystem::path& path,
                       const std::function<void(std::u16string&)>& onLine = {}) {
    // The job carries the run's host, window state and cancel flag, the path as UTF-16 and "Test"
    // as the source name; the last member is left empty.
    ImportJob job{run.host, run.windowState, run.cancel, U16(path.string()), u"Test", {}};
    // RunFileImport opens the file, hands it and the counts to this parser, and returns the number
    // of titles stored, which the tests below compare with what the host received.
    return RunFileImport(job, [&](ImportFile& file, ImportCounts& counts) {
        std::u16string line;
        while (true) {
            // Checking before each read is what lets a cancel or a closed window stop the run
            // between records; returning here skips Complete, so no "Completed." status is shown.
            if (file.StopRequested()) {
                return;
            }
            // ReadLine gives each line without its CR LF or LF (see the check on the fourth title
            // below) and fails at the end of the file.
            if (!file.ReadLine(line)) {
                break;
            }
            // Progress is shown before the record is stored, so the counts lag by one: after the
            // first of four 25-byte lines the status is "25% complete [0 Done, 0 Not Done].".
            file.ShowProgress(counts);
            if (onLine) {
                // The callback runs before the title is built, so a throw from it leaves the
                // current line unstored while earlier titles stay.
                onLine(line);
            }
            auto title = CreateTitleByKeyword(u"article");
            title->SetFieldQuiet(u"Title", line);
            // StoreImportedTitle adds one to counts.done or counts.notDone, as the ImportStore
            // test shows.
            StoreImportedTitle(job, title.get(), counts);
        }
        // Reached only at the end of the file; in the empty-file case it adds no status at all.
        file.Complete();
    });
}

TEST(ImportFrame, MissingFileIsToldAndStoresNothing) {
    TempDir dir;
    ImportRun run;
    const auto path = dir.path() / "nowhere.txt";
    // A missing file gives one message naming the quoted path and no progress.
    EXPECT_EQ(RunLines(run, path), 0u);
    ASSERT_EQ(run.host.told.size(), 1u);
    EXPECT_EQ(Utf8(run.host.told[0]), "File \"" + path.string() + "\" could not be found.");
    EXPECT_TRUE(run.host.statuses.empty());
}

TEST(ImportFrame, UnreadableFileTellsTheSystemsReason) {
    TempDir dir;
    ImportRun run;
    // Opening the folder itself makes the open fail for a reason other than absence.
    EXPECT_EQ(RunLines(run, dir.path()), 0u); // a folder cannot be read as a file
    ASSERT_EQ(run.host.told.size(), 1u);
    // rfind at position 0 tests for a prefix; the system's reason follows the newline and differs
    // between systems, so only the prefix is compared.
    EXPECT_EQ(
        Utf8(run.host.told[0]).rfind("Unable to open file \"" + dir.path().string() + "\".\n", 0),
        0u);
}

TEST(ImportFrame, EmptyFileShowsNoProgressAndNoCompletion) {
    TempDir dir;
    test::WriteFile(dir.path() / "empty.txt", "");
    ImportRun run;
    // With no lines there is neither progress nor a completion status.
    EXPECT_EQ(RunLines(run, dir.path() / "empty.txt"), 0u);
    EXPECT_TRUE(run.host.statuses.empty());
    EXPECT_TRUE(run.host.told.empty());
}

TEST(ImportFrame, ProgressIsShownWhenThePercentChangesAndEndsCompleted) {
    TempDir dir;
    // Four lines of 25 bytes each: 25, 50, 75 and 100 percent.
    std::string text;
    // Each line is 23 letters plus CR LF, so 25 bytes of a 100-byte file; after line n the
    // position is 25n bytes, which is 25n percent.
    for (char c : std::string("abcd")) {
        text += std::string(23, c) + "\r\n";
    }
    test::WriteFile(dir.path() / "four.txt", text);
    ImportRun run;
    EXPECT_EQ(RunLines(run, dir.path() / "four.txt"), 4u);
    std::vector<std::string> statuses;
    for (const auto& status : run.host.statuses) {
        statuses.push_back(Utf8(status));
    }
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"25% complete [0 Done, 0 Not Done].",
                                        "50% complete [1 Done, 0 Not Done].",
                                        "75% complete [2 Done, 0 Not Done].",
                                        "100% complete [3 Done, 0 Not Done].", "Completed."}));
    // Index 3 is the fourth stored title, the line of 'd's.
    EXPECT_EQ(run.host.Field(3, u"Title"), std::string(23, 'd')); // CR LF is not part of a line
}

TEST(ImportFrame, CancelBetweenRecordsKeepsWhatWasStored) {
    TempDir dir;
    test::WriteFile(dir.path() / "three.txt", "One\nTwo\nThree\n");
    ImportRun run;
    // Setting the flag during the first store makes the check before the second read stop the run,
    // so one title stays stored.
    run.host.onStore = [&](const CTitle&) { run.cancel = 1; };
    EXPECT_EQ(RunLines(run, dir.path() / "three.txt"), 1u);
    ASSERT_EQ(run.host.stored.size(), 1u);
    EXPECT_EQ(run.host.Field(0, u"Title"), "One");
    // A stopped run clears the status line instead of ending with "Completed.".
    EXPECT_EQ(run.host.LastStatus(), ""); // cleared, no "Completed."
}

TEST(ImportFrame, ClosedDialogEndsSilently) {
    TempDir dir;
    test::WriteFile(dir.path() / "two.txt", "One\nTwo\n");
    ImportRun run;
    // Marking the window destroyed after the first store ends the run with nothing told and no
    // completion status.
    run.host.onStore = [&](const CTitle&) { run.windowState = kImportWindowDestroyed; };
    EXPECT_EQ(RunLines(run, dir.path() / "two.txt"), 1u);
    EXPECT_TRUE(run.host.told.empty());
    EXPECT_NE(run.host.LastStatus(), "Completed.");
}

TEST(ImportFrame, ParserErrorIsToldAndKeepsStoredTitles) {
    TempDir dir;
    test::WriteFile(dir.path() / "bad.txt", "One\nTwo\n");
    ImportRun run;
    // The throw on the second line ends the run; the message joins the quoted path and the
    // exception's text on the next line, and "One" stays stored.
    EXPECT_EQ(RunLines(run, dir.path() / "bad.txt",
                       [](std::u16string& line) {
                           if (line == u"Two") {
                               throw std::runtime_error("unexpected token");
                           }
                       }),
              1u);
    ASSERT_EQ(run.host.told.size(), 1u);
    EXPECT_EQ(Utf8(run.host.told[0]), "There was an error while processing file \"" +
                                          (dir.path() / "bad.txt").string() +
                                          "\".\nunexpected token");
}

TEST(ImportFrame, EncodingIsUtf8WhenValidElseWindows1252) {
    TempDir dir;
    test::WriteFile(dir.path() / "utf8.txt", "\xEF\xBB\xBF"
                                             "Gr\xC3\xBC"
                                             "n\n");
    // This file has no byte-order mark and is not valid UTF-8, so every byte is read as its
    // windows-1252 character.
    test::WriteFile(dir.path() / "ansi.txt", "Gr\xFC"
                                             "n \x93quoted\x94\n");
    ImportRun utf8, ansi;
    RunLines(utf8, dir.path() / "utf8.txt");
    RunLines(ansi, dir.path() / "ansi.txt");
    // The marked file is read as UTF-8 and the mark is not part of the first line.
    EXPECT_EQ(utf8.host.Field(0, u"Title"), "Gr\xC3\xBCn"); // the byte-order mark is not text
    EXPECT_EQ(ansi.host.Field(0, u"Title"), "Gr\xC3\xBCn \xE2\x80\x9Cquoted\xE2\x80\x9D");
}

// Only well-formed UTF-8 makes a file UTF-8: overlong forms, surrogates, code points above
// U+10FFFF, bytes no sequence starts with and a sequence cut short all make it windows-1252.
TEST(ImportFrame, OnlyWellFormedUtf8IsReadAsUtf8) {
    struct Case {
        const char* bytes;
        const char* read; // the line as UTF-8
    };
    // A valid line reads back unchanged; an invalid one comes back with each of its bytes turned
    // into its windows-1252 character and written as UTF-8.
    const Case cases[] = {
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                   // U+1F600
        {"\xE0\xA0\x80 \xED\x9F\xBF", "\xE0\xA0\x80 \xED\x9F\xBF"}, // U+0800, U+D7FF
        {"\xC1\xBF", "\xC3\x81\xC2\xBF"},                           // overlong
        {"\xE0\x9F\xBF", "\xC3\xA0\xC5\xB8\xC2\xBF"},               // overlong
        {"\xED\xB2\xA9", "\xC3\xAD\xC2\xB2\xC2\xA9"},               // a surrogate
        {"\xF4\xBF\xBF\xBF", "\xC3\xB4\xC2\xBF\xC2\xBF\xC2\xBF"},   // above U+10FFFF
        {"\xF5\xB1", "\xC3\xB5\xC2\xB1"},                           // no such lead byte
        {"x\xE2\x82", "x\xC3\xA2\xE2\x80\x9A"},                     // cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        TempDir dir;
        // Each case gets its own folder and a one-line file, so the guess at the encoding rests on
        // these bytes alone.
        test::WriteFile(dir.path() / "line.txt", std::string(c.bytes) + "\n");
        ImportRun run;
        std::u16string line;
        // The callback keeps a copy of the decoded line before it is stored.
        RunLines(run, dir.path() / "line.txt", [&](std::u16string& read) { line = read; });
        EXPECT_EQ(Utf8(line), c.read);
    }
}

TEST(ImportStore, BlankOrMissingTitlesAndRefusalsAreNotDone) {
    test::RecordingHost host;
    std::atomic<int> state{kImportWindowCreated}, cancel{0};
    // Storing needs no file, so the path and source name stay empty.
    ImportJob job{host, state, cancel, {}, {}, {}};
    ImportCounts counts;
    auto blank = CreateTitleByKeyword(u"book");
    // A null title, a blank title and a refusal by the host each count once as not done; counts
    // add up over all four calls.
    EXPECT_FALSE(StoreImportedTitle(job, nullptr, counts));
    EXPECT_FALSE(StoreImportedTitle(job, blank.get(), counts));
    blank->SetFieldQuiet(u"Title", u"Something");
    EXPECT_TRUE(StoreImportedTitle(job, blank.get(), counts));
    // The recording host now refuses every title it is offered.
    host.storeAnswer = false;
    EXPECT_FALSE(StoreImportedTitle(job, blank.get(), counts));
    EXPECT_EQ(counts.done, 1u);
    EXPECT_EQ(counts.notDone, 3u);
    EXPECT_EQ(host.stored.size(), 1u);
}

TEST(MultiTypeTitleTest, TheTypeChoosesTheMemberThatHasEveryField) {
    MultiTypeTitle builder;
    // A new builder starts as "Generic Title".
    EXPECT_EQ(builder.Type(), u"Generic Title");
    builder.SetType(u"Journal Article");
    // Fields go to every member type, and "&amp;" is stored as "&".
    builder.SetField(u"Title", u"Fish &amp; chips");
    builder.SetField(u"Journal", u"Nature");
    // The cast selects the pointer overload; a null type leaves the chosen member as it was.
    builder.SetType(static_cast<const char16_t*>(nullptr));
    ASSERT_NE(builder.CurrentTitle(), nullptr);
    EXPECT_EQ(builder.CurrentTitle()->GetTypeName(), u"Journal Article");
    EXPECT_EQ(builder.CurrentTitle()->GetField(u"Title"), u"Fish & chips");
    builder.SetType(u"Book");
    EXPECT_EQ(builder.CurrentTitle()->GetField(u"Title"), u"Fish & chips"); // fields went to all
    builder.SetType(u"journal article");
    // A type name that differs only in case picks no member, so CurrentTitle is null.
    EXPECT_EQ(builder.CurrentTitle(), nullptr); // type names are compared exactly
    builder.SetType(u"Book");
    builder.Reset();
    // Reset keeps the chosen type and blanks its title.
    EXPECT_EQ(builder.Type(), u"Book");
    EXPECT_TRUE(builder.CurrentTitle()->IsBlank());
}

TEST(MultiTypeTitleTest, ThesisDegreesAbstractsAndIssns) {
    struct Case {
        const char* value;
        const char* degree;
    } cases[] = {
        {"Thesis (M.Sc.) University of Leeds", "MSc"},
        {"A study of operating systems", "MS"}, // the degree test looks for substrings
        {"Ph.D. dissertation", "PhD"},
        {"Nothing here", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        MultiTypeTitle builder;
        builder.SetType(u"Thesis");
        builder.SetField(u"Title", U16(c.value));
        // The degree is derived from the Title text; a title with no degree word leaves Degree
        // empty.
        EXPECT_EQ(Utf8(builder.CurrentTitle()->GetField(u"Degree")), c.degree);
    }
    MultiTypeTitle thesis;
    thesis.SetType(u"Thesis");
    thesis.SetField(u"Publisher", u"University of Leeds");
    // For a thesis, the Publisher value appears in Institution.
    EXPECT_EQ(thesis.CurrentTitle()->GetField(u"Institution"), u"University of Leeds");

    MultiTypeTitle book;
    book.SetType(u"Book");
    book.SetField(u"Abstract", u"What it is about.");
    book.SetField(u"ISSN", u"0028-0836");
    // A book has no Abstract of its own, so the abstract is appended to Notes as a line, and an
    // ISSN is kept as ISBN.
    EXPECT_EQ(book.CurrentTitle()->GetField(u"Notes"),
              u"What it is about.\n"); // the Notes rule ends a line
    EXPECT_EQ(book.CurrentTitle()->GetField(u"ISBN"), u"0028-0836");
    book.SetType(u"Journal Article");
    // The journal-article member has kept the abstract in its own field, with Notes empty.
    EXPECT_EQ(book.CurrentTitle()->GetField(u"Abstract"), u"What it is about.");
    EXPECT_EQ(book.CurrentTitle()->GetField(u"Notes"), u""); // articles keep the abstract apart
}

TEST(MultiTypeTitleTest, AuthorsAreAddedOnceInParseOrder) {
    MultiTypeTitle builder;
    builder.SetType(u"Journal Article");
    builder.AddAuthors(u"Shahtalebi MA", false);
    builder.AddAuthors(u"SHAHTALEBI, M. A.; Smith J", false);
    builder.AddAuthors(u"", false);
    // Names are normalised to "Surname, I. I."; the second spelling of the same author is dropped,
    // and an empty string adds no one.
    EXPECT_EQ(builder.CurrentTitle()->GetField(u"Authors"), u"Shahtalebi, M. A.\nSmith, J.");
    MultiTypeTitle reversed;
    reversed.SetType(u"Journal Article");
    // With true, names already in "Surname, initials" form come out in the same normalised form.
    reversed.AddAuthors(u"Gyeke, MDP", true);
    reversed.AddAuthors(u"BREVIK, I", true);
    EXPECT_EQ(reversed.CurrentTitle()->GetField(u"Authors"), u"Gyeke, M. D. P.\nBrevik, I.");
}

TEST(ImportSources, ModesListTheirSourcesInOrder) {
    auto names = [](std::u16string_view mode) {
        std::vector<std::string> out;
        for (const ImportSource* source : SourcesForMode(mode)) {
            out.push_back(Utf8(source->name));
        }
        return out;
    };
    // Modes are matched without regard to case, and each lists its sources in table order.
    EXPECT_EQ(names(u"endnote"),
              (std::vector<std::string>{"EndNote", "ProCite", "Reference Manager"}));
    EXPECT_EQ(names(u"MEDLARS"), (std::vector<std::string>{"Medlars"}));
    EXPECT_EQ(names(u"Web"), (std::vector<std::string>{"Web of Science/Knowledge"}));
    EXPECT_EQ(names(u"PDFCOMPUTER"), (std::vector<std::string>{"Pdf (Entire Computer)"}));
    // A mode with no sources gives an empty list.
    EXPECT_TRUE(names(u"bibtex").empty());

    // Source names are found without regard to case too.
    const ImportSource* wos = FindImportSource(u"web of science/knowledge");
    ASSERT_NE(wos, nullptr);
    // The filter is a description and a pattern joined by "|".
    EXPECT_EQ(SourceFileFilter(*wos), u"Web of Knowledge Files (*.ciw)|*.ciw");
    EXPECT_EQ(
        Utf8(SourceHelpRtf(*FindImportSource(u"Pdf"))),
        "{\\rtf1\\ansi\\ansicpg1252 Use this option to import a Pdf file into your library.}");
    EXPECT_EQ(SourceHelpText(*FindImportSource(u"Medlars")), Message(kMsgHelpMedlars));
    // The paragraphs of a help text stay apart in the rich text.
    const std::string folderHelp =
        "{\\rtf1\\ansi\\ansicpg1252 Use this option to import a folder of Pdf files into your "
        "library.\\line \\line Click";
    EXPECT_EQ(Utf8(SourceHelpRtf(*FindImportSource(u"Pdf Folder"))).substr(0, folderHelp.size()),
              folderHelp);
    // The whole-computer source offers no file filter, matching the dialog, which shows no file
    // field for it.
    EXPECT_TRUE(SourceFileFilter(*FindImportSource(u"Pdf (Entire Computer)")).empty());
}

} // namespace
} // namespace vellox
