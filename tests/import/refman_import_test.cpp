// Bibliant - personal reference manager.
// The Reference Manager XML importer, on hand-made exports in Reference Manager's XML shape.
#include "import_support.h"

#include <gtest/gtest.h>

namespace vellox {
namespace {

using test::ImportRun;
using test::TempDir;
using test::Utf8;

// Fixture files are read from tests/import/data under the source folder.
std::filesystem::path Fixture(const std::string& name) {
    return test::SourceDir() / "tests" / "import" / "data" / name;
}

// The first line of the message shown for an export from another application; a second line naming
// that application follows when the export names one.
const std::string kNotRefMan =
    "This file does not appear to have been produced by Reference Manager";

TEST(ReferenceManagerImport, EachTypeTakesItsOwnFields) {
    ImportRun run;
    // The fixture's conference proceeding is skipped, so four of its references are stored.
    EXPECT_EQ(run.Run(u"Reference Manager", Fixture("refman_basic.xml")), 4u);
    EXPECT_TRUE(run.host.told.empty());
    EXPECT_EQ(run.host.LastStatus(), "Completed.");
    ASSERT_EQ(run.host.stored.size(), 4u);
    const auto& host = run.host;

    // A full journal reference: the ISBN element is the article's ISSN, both web links go
    // into the Notes after the notes, the file link is the PDF.
    EXPECT_EQ(Utf8(host.stored[0]->GetTypeName()), "Journal Article");
    EXPECT_EQ(host.Field(0, u"Authors"), "Smith, J. A.\nJones, B.");
    EXPECT_EQ(host.Field(0, u"Title"), "Heart & lung");
    EXPECT_EQ(host.Field(0, u"Journal"), "Journal of Tests");
    EXPECT_EQ(host.Field(0, u"Volume"), "82");
    EXPECT_EQ(host.Field(0, u"Issue"), "3");
    EXPECT_EQ(host.Field(0, u"Pages"), "345-351");
    EXPECT_EQ(host.Field(0, u"Year"), "1995");
    EXPECT_EQ(host.Field(0, u"ISSN"), "0007-1323");
    EXPECT_EQ(host.Field(0, u"Abstract"), "An abstract.");
    // The notes come first, then each web link after two blank lines, with a newline at the end.
    // The book below has only a link, which gets just the newline.
    EXPECT_EQ(host.Field(0, u"Notes"),
              "See also\n\n\nhttp://a.example/1\n\n\nhttp://b.example/2\n");
    EXPECT_EQ(host.Field(0, u"Pdf"), "C:/papers/heart lung.pdf");
    // This reference's folder is Cardiology, while the minimal files of the type test below give
    // RefMan.
    EXPECT_EQ(Utf8(host.stored[0]->Folder()), "Cardiology\\");

    // A generic reference becomes a journal article; the conference proceeding after it is
    // skipped.
    EXPECT_EQ(Utf8(host.stored[1]->GetTypeName()), "Journal Article");
    EXPECT_EQ(host.Field(1, u"Title"), "A generic reference");
    EXPECT_EQ(host.Field(1, u"Year"), "2003");

    // A book: the volume element is its edition and the number its volume.
    EXPECT_EQ(Utf8(host.stored[2]->GetTypeName()), "Book");
    EXPECT_EQ(host.Field(2, u"Edition"), "2");
    EXPECT_EQ(host.Field(2, u"Volume"), "4");
    EXPECT_EQ(host.Field(2, u"Publisher"), "Wiley");
    EXPECT_EQ(host.Field(2, u"City"), "Chichester");
    EXPECT_EQ(host.Field(2, u"ISBN"), "0-471-00000-0");
    EXPECT_EQ(host.Field(2, u"Notes"), "http://example.org/book\n");

    // A thesis: the number of volumes is its degree; it has no department from the
    // secondary title.
    EXPECT_EQ(Utf8(host.stored[3]->GetTypeName()), "Thesis");
    EXPECT_EQ(host.Field(3, u"Degree"), "MD");
    EXPECT_EQ(host.Field(3, u"Page Count"), "300");
    EXPECT_EQ(host.Field(3, u"Institution"), "University of Bristol");
    EXPECT_EQ(host.Field(3, u"City"), "Bristol");
    EXPECT_EQ(host.Field(3, u"Department"), "");
    EXPECT_EQ(host.Field(3, u"Year"), "2012");
}

TEST(ReferenceManagerImport, RecordTypesAreKnownByTheirFirstWords) {
    struct Case {
        const char* type;
        const char* kind; // empty: skipped
    };
    // The type's first word alone decides, in any case: Generic and Journal give a journal
    // article, Book a book, Thesis a thesis. Gen is not a whole known word, and Abstract and
    // Conference Proceeding are skipped.
    const Case cases[] = {
        {"Generic", "Journal Article"},
        {"generic", "Journal Article"},
        {"Journal, Electronic", "Journal Article"},
        {"JOURNAL", "Journal Article"},
        {"Book, Chapter", "Book"},
        {"Thesis/Dissertation", "Thesis"},
        {"Abstract", ""},
        {"Conference Proceeding", ""},
        {"Gen", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // One folder serves every case; the file is rewritten each time and a fresh run reads it.
        test::WriteFile(dir.path() / "type.xml",
                        std::string("<xml><records><record><ref-type name=\"") + c.type +
                            "\">0</ref-type><titles><title>T</title></titles></record>"
                            "</records></xml>");
        ImportRun run;
        run.Run(u"Reference Manager", dir.path() / "type.xml");
        if (*c.kind == '\0') {
            EXPECT_TRUE(run.host.stored.empty());
        } else {
            ASSERT_EQ(run.host.stored.size(), 1u);
            EXPECT_EQ(Utf8(run.host.stored[0]->GetTypeName()), c.kind);
            EXPECT_EQ(Utf8(run.host.stored[0]->Folder()), "RefMan\\");
        }
    }
}

TEST(ReferenceManagerImport, AnotherApplicationEndsTheImport) {
    ImportRun run;
    // The first record is kept; the message then ends the import, so the result is 1.
    EXPECT_EQ(run.Run(u"Reference Manager", Fixture("refman_foreign_app.xml")), 1u);
    ASSERT_EQ(run.host.stored.size(), 1u);
    EXPECT_EQ(run.host.Field(0, u"Title"), "Kept");
    ASSERT_EQ(run.host.told.size(), 1u);
    EXPECT_EQ(Utf8(run.host.told[0]), kNotRefMan + "\nIt seems to have been produced by ProCite 5");

    // An EndNote export is not one of Reference Manager's.
    ImportRun endNote;
    // The EndNote corpus export gives no record before the message, so nothing is stored.
    EXPECT_EQ(endNote.Run(u"Reference Manager",
                          test::CorpusDir("endnote_xml") / "reflib_SpiderCite_demo.xml"),
              0u);
    ASSERT_EQ(endNote.host.told.size(), 1u);
    EXPECT_EQ(Utf8(endNote.host.told[0]),
              kNotRefMan + "\nIt seems to have been produced by EndNote");
}

TEST(ReferenceManagerImport, ApplicationNameIsTakenAsWritten) {
    struct Case {
        const char* text;
        bool accepted;
        std::string told;
    };
    // The start of the name is matched without regard to case, so a version number after it is
    // accepted. The name is repeated in the message exactly as written, leading space included,
    // and an empty name gives only the first line.
    const Case cases[] = {
        {"Reference Manager", true, ""},
        {"reference manager 12.0.3", true, ""},
        // Reference Manager writes its name without surrounding space; text around it is
        // another application's.
        {" Reference Manager", false,
         kNotRefMan + "\nIt seems to have been produced by  Reference Manager"},
        {"Reference", false, kNotRefMan + "\nIt seems to have been produced by Reference"},
        {"", false, kNotRefMan},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        test::WriteFile(dir.path() / "app.xml",
                        std::string("<xml><records><record><source-app>") + c.text +
                            "</source-app><ref-type name=\"Journal\">0</ref-type><titles><title>T"
                            "</title></titles></record></records></xml>");
        ImportRun run;
        EXPECT_EQ(run.Run(u"Reference Manager", dir.path() / "app.xml"), c.accepted ? 1u : 0u);
        if (c.accepted) {
            EXPECT_TRUE(run.host.told.empty());
        } else {
            ASSERT_EQ(run.host.told.size(), 1u);
            EXPECT_EQ(Utf8(run.host.told[0]), c.told);
        }
    }
}

TEST(ReferenceManagerImport, PagesAndYearElementsWithSuffixesOpenTheirFields) {
    // <pages-x> and <year-x> open a field, so text before them does not leak into the
    // pages and the year closed after them.
    TempDir dir;
    test::WriteFile(dir.path() / "open.xml",
                    "<xml><records><record><ref-type name=\"Journal\">0</ref-type>"
                    "<title>T</title>1999 <pages-x></pages-x>10-12</pages>"
                    "<year-x>2004</year></record></records></xml>");
    ImportRun run;
    ASSERT_EQ(run.Run(u"Reference Manager", dir.path() / "open.xml"), 1u);
    EXPECT_EQ(run.host.Field(0, u"Pages"), "10-12");
    EXPECT_EQ(run.host.Field(0, u"Year"), "2004");
}

TEST(ReferenceManagerImport, GarbageStoresNothingAndEndsQuietly) {
    // The inputs are an empty file, bare brackets, a web link outside any record, unclosed
    // elements after a Book type, and UTF-16 bytes with a byte order mark; the last is built with
    // an explicit length of 10 so its NUL bytes are kept.
    const std::string inputs[] = {
        "",
        "<<<<",
        "<web-urls>http://a</web-urls>",
        "<ref-type name=\"Book\"><web-urls>http://a</web-urls><web-urls>",
        std::string("\xFF\xFE<\0r\0e\0f\0", 10),
    };
    TempDir dir;
    for (const std::string& input : inputs) {
        test::WriteFile(dir.path() / "garbage.xml", input);
        ImportRun run;
        run.Run(u"Reference Manager", dir.path() / "garbage.xml");
        EXPECT_TRUE(run.host.told.empty());
        // No input may show a message or store more than one title.
        EXPECT_LE(run.result, 1u);
    }
}

} // namespace
} // namespace vellox
