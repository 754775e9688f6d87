// Bibliant - personal reference manager.
// The EndNote XML importer on real exports and on hand-made files for the cases they do not
// show.
#include "import_support.h"
#include "platform/messages.h"

#include <gtest/gtest.h>
#include <regex>

namespace vellox {
namespace {

using test::ImportRun;
using test::TempDir;
using test::Utf8;

// Real exports kept in the shared test corpus, under its endnote_xml folder.
std::filesystem::path Corpus(const std::string& name) {
    return test::CorpusDir("endnote_xml") / name;
}

// Hand-made exports kept with these tests in the source tree.
std::filesystem::path Fixture(const std::string& name) {
    return test::SourceDir() / "tests" / "import" / "data" / name;
}

// Records of the three imported types, counted in the file itself.
std::size_t ImportableRecords(const std::filesystem::path& path) {
    const std::string text = test::ReadFile(path);
    // Counts ref-type elements named after one of the three kept types. For example, a file with
    // two Journal Article records and one Report gives 2. The pattern is static, so it is built
    // once for all calls.
    static const std::regex type(R"re(<ref-type name="(Journal Article|Book|Thesis)")re");
    return static_cast<std::size_t>(std::distance(
        std::sregex_iterator(text.begin(), text.end(), type), std::sregex_iterator()));
}

// Every message about a file from another application starts with this line. When that application
// is named, a second line names it.
const std::string kNotEndNote = "This file does not appear to have been produced by EndNote";

// One export, the number of records it should store, and the single message it should give.
struct CorpusFile {
    const char* name;
    std::uint32_t stored;
    std::string told; // empty: nothing is told
};

TEST(EndNoteImport, EveryRecordOfTheImportedTypesOfEachExportIsStored) {
    const CorpusFile files[] = {
        {"reflib_blue-light.xml", 102, ""},
        {"reflib_SpiderCite_demo.xml", 10, ""},
        {"reflib_multipart.xml", 1, ""},
        {"pandoc_endnotexml-reader.xml", 2, ""},
        {"jabref_EndnoteXmlImporterTestArticle2.xml", 2, ""},
        {"jabref_EndnoteXmlImporterTestLabelAndMultiTitle.xml", 3, ""},
        {"jabref_EndnoteXmlImporterTest_WithoutUrlStyle2.xml", 2, ""},
        // A report is none of the imported types: skipped without a word.
        {"jabref_EndnoteXmlImporterTestReport.xml", 0, ""},
        // The EndNote dialect written by another program stops at its first record.
        {"jabref_EndnoteXmlImporterTestArticle.xml", 0,
         kNotEndNote + "\nIt seems to have been produced by Bookends"},
        {"jabref_EndnoteXmlImporterTest_EmptyKeywordStyle.xml", 0,
         kNotEndNote + "\nIt seems to have been produced by Bookends"},
    };
    for (const CorpusFile& file : files) {
        SCOPED_TRACE(file.name);
        ImportRun run;
        // Run returns how many records were stored, which must match the titles the host received.
        EXPECT_EQ(run.Run(u"EndNote", Corpus(file.name)), file.stored);
        ASSERT_EQ(run.host.stored.size(), file.stored);
        if (file.told.empty()) {
            // With no message, every record of a kept type must be stored, as counted
            // independently from the file's text.
            EXPECT_EQ(file.stored, ImportableRecords(Corpus(file.name)));
            EXPECT_TRUE(run.host.told.empty());
            ASSERT_FALSE(run.host.statuses.empty());
            EXPECT_EQ(run.host.LastStatus(), "Completed.");
        } else {
            // A foreign export gives exactly one message and stores nothing, since its first
            // record already names the other application.
            ASSERT_EQ(run.host.told.size(), 1u);
            EXPECT_EQ(Utf8(run.host.told[0]), file.told);
        }
        for (const auto& title : run.host.stored) {
            const std::string type = Utf8(title->GetTypeName());
            EXPECT_TRUE(type == "Journal Article" || type == "Book" || type == "Thesis") << type;
            // Every imported title gets the colour 0xC0C0C0 and a non-empty folder.
            EXPECT_EQ(title->Colour(), 0xC0C0C0u);
            EXPECT_FALSE(title->Folder().empty());
        }
    }
}

// Fields of one stored record, picked by its index in storing order. An empty text means the field
// must be empty.
struct ExpectedRecord {
    const char* file;
    std::size_t index;
    const char* type;
    std::size_t authorCount;
    const char* firstAuthor;
    const char* year;
    const char* journal;
    const char* volume;
    const char* issue;
    const char* pages;
    const char* folder;
};

TEST(EndNoteImport, RecordsOfRealExportsKeepTheirFields) {
    const ExpectedRecord records[] = {
        {"reflib_SpiderCite_demo.xml", 0, "Journal Article", 9, "Antoniou, C.", "2016",
         "Int J Dermatol", "55", "12", "1321-1328", "SpiderCite Demo\\"},
        {"reflib_SpiderCite_demo.xml", 1, "Journal Article", 4, "Ash, C.", "2015",
         "J Cosmet Laser Ther", "17", "4", "170-176", "SpiderCite Demo\\"},
        {"reflib_blue-light.xml", 0, "Journal Article", 5, "Shahtalebi, M. A.", "2018",
         "Adv Biomed Res", "7", "", "53", "RefLib Test Library\\"},
        {"reflib_blue-light.xml", 101, "Journal Article", 4, "Johansen, Y.", "2003",
         "Z Naturforsch C J Biosci", "58", "5-6", "401-407", "RefLib Test Library\\"},
        // Pretty-printed: element texts carry line breaks and indentation.
        {"pandoc_endnotexml-reader.xml", 0, "Journal Article", 1, "Chapman, A. G.", "1937",
         "Ecology", "18", "1", "93-105", "EndNote Ecology\\"},
        {"pandoc_endnotexml-reader.xml", 1, "Journal Article", 1, "Strohecker, H. F.", "1937",
         "Ecology", "18", "1", "162-168", "EndNote Ecology\\"},
        // A book takes no journal, issue or pages.
        {"jabref_EndnoteXmlImporterTestArticle2.xml", 1, "Book", 1, "Strohecker, H. F.", "1937", "",
         "18", "", "", "EndNote Ecology\\"},
        {"jabref_EndnoteXmlImporterTestLabelAndMultiTitle.xml", 2, "Journal Article", 3,
         "Ainley, D. G.", "1990", "Journal of Animal Ecology", "59", "", "1-20", "Test\\"},
        {"reflib_multipart.xml", 0, "Journal Article", 0, "", "", "Foo & Journal", "", "", "",
         "RefLib Test Library\\"},
    };
    for (const ExpectedRecord& expected : records) {
        SCOPED_TRACE(std::string(expected.file) + " #" + std::to_string(expected.index));
        ImportRun run;
        run.Run(u"EndNote", Corpus(expected.file));
        // ASSERT, so the indexing below cannot run past the stored titles.
        ASSERT_GT(run.host.stored.size(), expected.index);
        const CTitle& title = *run.host.stored[expected.index];
        EXPECT_EQ(Utf8(title.GetTypeName()), expected.type);
        ASSERT_EQ(title.Authors().size(), expected.authorCount);
        // The first author is checked only when there is one; the multipart record has none.
        if (expected.authorCount > 0) {
            EXPECT_EQ(Utf8(title.Authors()[0]), expected.firstAuthor);
        }
        EXPECT_EQ(Utf8(title.GetField(u"Year")), expected.year);
        EXPECT_EQ(Utf8(title.GetField(u"Journal")), expected.journal);
        EXPECT_EQ(Utf8(title.GetField(u"Volume")), expected.volume);
        EXPECT_EQ(Utf8(title.GetField(u"Issue")), expected.issue);
        EXPECT_EQ(Utf8(title.GetField(u"Pages")), expected.pages);
        // Folders come from the export's database name and end with a backslash.
        EXPECT_EQ(Utf8(title.Folder()), expected.folder);
    }
}

TEST(EndNoteImport, TextsOfRealExportsAreDecoded) {
    ImportRun run;
    run.Run(u"EndNote", Corpus("reflib_blue-light.xml"));
    ASSERT_EQ(run.host.stored.size(), 102u);
    // UTF-8 names, and "&#xD;" line separators removed from the affiliations.
    EXPECT_EQ(Utf8(run.host.stored[101]->Authors()[1]), "Widerøe, H. C.");
    EXPECT_EQ(run.host.Field(0, u"Correspondence Address/Affiliations").find("&#xD;"),
              std::string::npos);
    // Abstracts written with escaped paragraph and emphasis markup keep their text only; a
    // less-than sign of the text ("p&lt;0.05") is no markup and stays.
    std::size_t marked = 0;
    // Goes through every abstract: none may keep an escaped p or em tag.
    for (std::size_t i = 0; i < run.host.stored.size(); ++i) {
        const std::string abstract = run.host.Field(i, u"Abstract");
        for (const char* tag : {"&lt;p&gt;", "&lt;/p&gt;", "&lt;em&gt;", "&lt;/em&gt;"}) {
            EXPECT_EQ(abstract.find(tag), std::string::npos) << i;
        }
        // Exactly one abstract holds this citation, and it must begin a new line after the
        // sentence before it.
        if (abstract.find("J Drugs Dermatol. 2017;16(4):329-331.") != std::string::npos) {
            ++marked;
            EXPECT_NE(abstract.find("sebaceous hyperplasia.\nJ Drugs Dermatol."), std::string::npos)
                << abstract;
        }
    }
    EXPECT_EQ(marked, 1u);

    ImportRun multipart;
    multipart.Run(u"EndNote", Corpus("reflib_multipart.xml"));
    ASSERT_EQ(multipart.host.stored.size(), 1u);
    // The record's title and affiliation both read Foo & Bar, with a plain ampersand.
    EXPECT_EQ(multipart.host.Field(0, u"Title"), "Foo & Bar");
    EXPECT_EQ(multipart.host.Field(0, u"Correspondence Address/Affiliations"), "Foo & Bar");

    ImportRun pretty;
    pretty.Run(u"EndNote", Corpus("pandoc_endnotexml-reader.xml"));
    ASSERT_EQ(pretty.host.stored.size(), 2u);
    // The pretty-printed title comes out on one line with single spaces, without the file's line
    // breaks and indentation.
    EXPECT_EQ(pretty.host.Field(0, u"Title"),
              "An ecological basis for reforestation of submariginal lands in the Central "
              "Hardwood Region");
}

TEST(EndNoteImport, HandMadeExportShowsTheFieldRulesOfEachType) {
    ImportRun run;
    // Four records are stored; the conference paper in the file is not counted.
    EXPECT_EQ(run.Run(u"EndNote", Fixture("endnote_edges.xml")), 4u);
    EXPECT_TRUE(run.host.told.empty());
    ASSERT_EQ(run.host.stored.size(), 4u);
    const auto& host = run.host;

    // Article: the title's style wrappers join up, &amp; is decoded and &lt; kept, but escaped
    // inline markup (&lt;i&gt;, &lt;sub&gt;) is taken out; a file link becomes a path; the
    // database names the folder.
    const CTitle& article = *host.stored[0];
    EXPECT_EQ(Utf8(article.GetTypeName()), "Journal Article");
    EXPECT_EQ(host.Field(0, u"Title"), "Heart & lung &lt; trials of H2O");
    // Authors are stored one per line.
    EXPECT_EQ(host.Field(0, u"Authors"), "Brown, K.\nSmith, J. A.");
    EXPECT_EQ(host.Field(0, u"Journal"), "Journal of Tests");
    EXPECT_EQ(host.Field(0, u"Volume"), "12");
    EXPECT_EQ(host.Field(0, u"Issue"), "3");
    EXPECT_EQ(host.Field(0, u"Pages"), "1234-1245");
    EXPECT_EQ(host.Field(0, u"Year"), "2001");
    EXPECT_EQ(host.Field(0, u"Abstract"), "An abstract.\nSecond paragraph.");
    EXPECT_EQ(host.Field(0, u"Pdf"), "C:/papers/a b.pdf");
    EXPECT_EQ(Utf8(article.Folder()), "My Papers\\");

    // The conference paper between them is skipped without a count; the book after it takes
    // its own fields, a web link whole, and the default folder after an empty database name.
    const CTitle& book = *host.stored[1];
    EXPECT_EQ(Utf8(book.GetTypeName()), "Book");
    EXPECT_EQ(host.Field(1, u"Title"), "A book");
    EXPECT_EQ(host.Field(1, u"Volume"), "2");
    EXPECT_EQ(host.Field(1, u"Edition"), "3");
    EXPECT_EQ(host.Field(1, u"Publisher"), "Oxford University Press");
    EXPECT_EQ(host.Field(1, u"City"), "Oxford");
    EXPECT_EQ(host.Field(1, u"ISBN"), "0-19-000000-1");
    EXPECT_EQ(host.Field(1, u"Pdf"), "http://example.org/book");
    // Only the start is checked, since the notes may go on after "First note".
    EXPECT_EQ(host.Field(1, u"Notes").rfind("First note", 0), 0u);
    EXPECT_EQ(Utf8(book.Folder()), "EndNote\\");

    const CTitle& thesis = *host.stored[2];
    EXPECT_EQ(Utf8(thesis.GetTypeName()), "Thesis");
    EXPECT_EQ(host.Field(2, u"Department"), "Department of Physics");
    EXPECT_EQ(host.Field(2, u"Institution"), "University of Leeds");
    EXPECT_EQ(host.Field(2, u"City"), "Leeds");
    EXPECT_EQ(host.Field(2, u"Page Count"), "250");
    EXPECT_EQ(host.Field(2, u"Degree"), "PhD");
    EXPECT_EQ(host.Field(2, u"Year"), "2010");
    EXPECT_EQ(Utf8(thesis.Folder()), "EndNote\\");

    // The last record has no record after it and is stored at the end of the file.
    EXPECT_EQ(host.Field(3, u"Title"), "The last record");
    EXPECT_EQ(host.Field(3, u"Authors"), "Last, D.");
    EXPECT_EQ(host.LastStatus(), "Completed.");
}

TEST(EndNoteImport, AnotherApplicationEndsTheImportAndKeepsWhatWasStored) {
    ImportRun run;
    // The third record's application is checked before its type tag ends the second record,
    // so only the first one was stored.
    EXPECT_EQ(run.Run(u"EndNote", Fixture("endnote_foreign_app.xml")), 1u);
    ASSERT_EQ(run.host.stored.size(), 1u);
    EXPECT_EQ(run.host.Field(0, u"Title"), "First");
    ASSERT_EQ(run.host.told.size(), 1u);
    // The message names the application exactly as the record gives it, version included.
    EXPECT_EQ(Utf8(run.host.told[0]), kNotEndNote + "\nIt seems to have been produced by Zotero 6");
}

TEST(EndNoteImport, ApplicationCheck) {
    struct Case {
        const char* text;
        bool accepted;
        std::string told;
    };
    // Matching ignores case and surrounding space, and accepts text that starts with EndNote. "
    // (Zotero)  " is named without its spaces and brackets. Text with no name in it, whether empty
    // or only dots, gives the first line alone.
    const Case cases[] = {
        {"EndNote", true, ""},
        {"EndNote X9", true, ""},
        {"\n   endnote 20.2  \n", true, ""},
        {"Bookends", false, kNotEndNote + "\nIt seems to have been produced by Bookends"},
        {"  (Zotero)  ", false, kNotEndNote + "\nIt seems to have been produced by Zotero"},
        {"", false, kNotEndNote},
        {"...", false, kNotEndNote},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case overwrites the same file with one Book record whose source-app holds the
        // case's text.
        test::WriteFile(dir.path() / "app.xml",
                        std::string("<xml><records><record><source-app name=\"x\">") + c.text +
                            "</source-app><ref-type name=\"Book\">6</ref-type><titles><title>T"
                            "</title></titles></record></records></xml>");
        ImportRun run;
        // An accepted application stores its one record; a rejected one stores none.
        EXPECT_EQ(run.Run(u"EndNote", dir.path() / "app.xml"), c.accepted ? 1u : 0u);
        if (c.accepted) {
            EXPECT_TRUE(run.host.told.empty());
        } else {
            ASSERT_EQ(run.host.told.size(), 1u);
            EXPECT_EQ(Utf8(run.host.told[0]), c.told);
        }
    }
}

TEST(EndNoteImport, DatabaseNamesGiveFolders) {
    struct Case {
        const char* database; // nullptr: no database element
        const char* folder;
    };
    // The folder is the database's file name without its path or .enl ending, with each word
    // capitalised and edge dashes and spaces dropped. For example, "thesis library.enl" gives
    // "Thesis Library\", while "archive.2019.enl" keeps its inner dot. No name, or only spaces,
    // gives "EndNote\".
    const Case cases[] = {
        {nullptr, "EndNote\\"},
        {"", "EndNote\\"},
        {"  ", "EndNote\\"},
        {"thesis library.enl", "Thesis Library\\"},
        {"archive.2019.enl", "Archive.2019\\"},
        {"Plain", "Plain\\"},
        {"-- notes --.enl", "Notes\\"},
        {"Tom &amp; Jerry.enl", "Tom & Jerry\\"},
        // Only the database's own name: its path would lead elsewhere.
        {"C:\\Users\\me\\..\\..\\x.enl", "X\\"},
        {"/Users/me/Library1.enl", "Library1\\"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database ? c.database : "(none)");
        std::string record = "<record>";
        // The database element is written only when the case gives one, so nullptr tests a record
        // without it.
        if (c.database) {
            record += std::string("<database name=\"x\" path=\"y\">") + c.database + "</database>";
        }
        record += "<ref-type name=\"Journal Article\">17</ref-type><titles><title>T</title>"
                  "</titles></record>";
        test::WriteFile(dir.path() / "db.xml", "<xml><records>" + record + "</records></xml>");
        ImportRun run;
        ASSERT_EQ(run.Run(u"EndNote", dir.path() / "db.xml"), 1u);
        EXPECT_EQ(Utf8(run.host.stored[0]->Folder()), c.folder);
    }
}

TEST(EndNoteImport, LinkAddresses) {
    struct Case {
        const char* url;
        const char* pdf;
    };
    const Case cases[] = {
        {"file://C:/papers/a%20b.pdf", "C:/papers/a b.pdf"},
        {"  FILE://C:%5Cpapers%5Cc.pdf  ", "C:\\papers\\c.pdf"},
        {"http://example.org/a%20b.pdf", "http://example.org/a b.pdf"},
        {"internal-pdf://1234/paper.pdf", "internal-pdf://1234/paper.pdf"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        test::WriteFile(dir.path() / "link.xml",
                        std::string("<xml><records><record><ref-type name=\"Journal Article\">17"
                                    "</ref-type><urls><pdf-urls><url>") +
                            c.url + "</url></pdf-urls></urls></record></records></xml>");
        ImportRun run;
        ASSERT_EQ(run.Run(u"EndNote", dir.path() / "link.xml"), 1u);
        EXPECT_EQ(run.host.Field(0, u"Pdf"), c.pdf);
    }
}

TEST(EndNoteImport, Windows1252ExportsAreRead) {
    TempDir dir;
    // The author and title hold single bytes above 0x7F that are not valid UTF-8. The expected
    // fields show them read as code page 1252.
    test::WriteFile(dir.path() / "cp1252.xml",
                    "<xml><records><record><ref-type name=\"Journal Article\">17</ref-type>"
                    "<contributors><authors><author>Wider\xF8"
                    "e, H. C.</author></authors>"
                    "</contributors><titles><title>Caf\xE9 \x93quoted\x94</title></titles>"
                    "</record></records></xml>");
    ImportRun run;
    ASSERT_EQ(run.Run(u"EndNote", dir.path() / "cp1252.xml"), 1u);
    EXPECT_EQ(run.host.Field(0, u"Authors"), "Widerøe, H. C.");
    EXPECT_EQ(run.host.Field(0, u"Title"), "Café “quoted”");
}

TEST(EndNoteImport, TruncatedExportsStoreTheRecordsReadSoFar) {
    const std::string text = test::ReadFile(Corpus("reflib_SpiderCite_demo.xml"));
    // Cut right after the third record's title: three records, the third with its title.
    std::size_t cut = 0;
    for (int record = 0; record < 3; ++record) {
        // Each search starts one past the previous match, so after three passes cut sits at the
        // third record's ref-type.
        cut = text.find("<ref-type", cut + 1);
    }
    // 8 is the length of "</title>", so the cut falls just after the third title's closing tag.
    cut = text.find("</title>", cut) + 8;
    TempDir dir;
    test::WriteFile(dir.path() / "cut.xml", text.substr(0, cut));
    ImportRun run;
    // All three begun records are stored, the third with only what came before the cut.
    EXPECT_EQ(run.Run(u"EndNote", dir.path() / "cut.xml"), 3u);
    ASSERT_EQ(run.host.stored.size(), 3u);
    EXPECT_EQ(run.host.Field(2, u"Title").rfind("[A prospective, randomized", 0), 0u);
    EXPECT_EQ(run.host.Field(2, u"Year"), "");

    // Cut anywhere: never more records than were begun, and never a message.
    for (std::size_t size = 0; size < text.size(); size += 997) {
        test::WriteFile(dir.path() / "cut.xml", text.substr(0, size));
        ImportRun any;
        any.Run(u"EndNote", dir.path() / "cut.xml");
        // The whole export holds ten records, so no cut may yield more.
        EXPECT_LE(any.result, 10u);
        EXPECT_TRUE(any.host.told.empty());
    }
}

TEST(EndNoteImport, GarbageStoresNothingAndEndsQuietly) {
    std::string binary;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        // A fixed seed makes the bytes the same on every run. The 32-bit state wraps on overflow,
        // and each byte is its top 8 bits.
        seed = seed * 1103515245u + 12345u;
        binary += static_cast<char>(seed >> 24);
    }
    const std::string inputs[] = {
        "no markup at all",
        ">>><<<>",
        "<ref-type name=\"Journal Article",
        "<ref-type name=\"Journal Article\"><title>",
        "<ref-type \"Book\"><title>Only a title</title>",
        std::string("<ref-type name=\"Book\">\0<title>A\0B</title>", 41),
        binary,
    };
    TempDir dir;
    for (const std::string& input : inputs) {
        test::WriteFile(dir.path() / "garbage.xml", input);
        ImportRun run;
        run.Run(u"EndNote", dir.path() / "garbage.xml");
        EXPECT_TRUE(run.host.told.empty());
        // Any of these inputs may give at most one record, never a blank one, and never a message.
        EXPECT_LE(run.result, 1u);
        for (const auto& title : run.host.stored) {
            EXPECT_FALSE(title->IsBlank());
        }
    }
}

TEST(EndNoteImport, ABlankRecordCountsAsNotDone) {
    TempDir dir;
    std::string text = "<xml><records>";
    // The middle record has an empty title.
    for (const char* title : {"One", "", "Three"}) {
        text +=
            std::string("<record><ref-type name=\"Journal Article\">17</ref-type><titles><title>") +
            title + "</title></titles></record>";
    }
    test::WriteFile(dir.path() / "blank.xml", text + "</records></xml>");
    ImportRun run;
    // Only the two titled records are stored; the blank one is counted as Not Done.
    EXPECT_EQ(run.Run(u"EndNote", dir.path() / "blank.xml"), 2u);
    ASSERT_GE(run.host.statuses.size(), 2u);
    // The status just before Completed counts one done and one not done. "Three", the last record,
    // is not yet counted there, though it is stored.
    EXPECT_EQ(Utf8(run.host.statuses[run.host.statuses.size() - 2]),
              "100% complete [1 Done, 1 Not Done].");
    EXPECT_EQ(run.host.LastStatus(), "Completed.");
}

} // namespace
} // namespace vellox
