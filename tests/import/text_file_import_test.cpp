// Bibliant - personal reference manager.
// Format templates and the text-file importer.
#include "import/text_template.h"
#include "import_support.h"

#include <gtest/gtest.h>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace vellox {
namespace {

using test::ImportRun;
using test::TempDir;
using test::U16;
using test::Utf8;
using namespace std::string_literals;

// Tests the template-driven text-file importer in two layers. The first layer covers its parts:
// ParseTextTemplate turns a template into named fields with separators, TemplateLineCutter splits
// a line at those separators, and ReadSurnameAbAuthors reads "Surname AB" author lists. The second
// layer runs the whole importer through ImportRun on a temporary file under the name "Text File",
// then checks the returned count, the titles the host stored, the messages it was told and its
// last status. kMismatch is the message expected when a line fails the template, after which no
// further line is imported.
constexpr char kMismatch[] = "This file does not appear to match the format specified";
const std::u16string kFirstPreset(kTextFileTemplates[0]);
const std::u16string kSecondPreset(kTextFileTemplates[1]);

// "name<separator>" for each field, '|' for none: a compact picture of a parsed template.
std::string Picture(const std::vector<TemplateField>& fields) {
    std::string text;
    // Each field adds its name, its separator and a kind tag, so the template "#.Title" gives "#.S
    // Title| ".
    for (const auto& field : fields) {
        text += Utf8(field.name);
        // A separator of 0 means the field runs to the end of the line; it is printed as '|' so it
        // stays visible in the picture.
        text += field.separator == 0 ? '|' : static_cast<char>(field.separator);
        // Only Skip and Authors fields are tagged; a field of any other kind ends with a bare
        // space after its separator.
        text += field.kind == TemplateFieldKind::Skip      ? "S "
                : field.kind == TemplateFieldKind::Authors ? "A "
                                                           : " ";
    }
    return text;
}

TEST(TextTemplate, ParsesNamesAndTheirSeparators) {
    // The kind does not depend on case: "surname_ab" is still an Authors field. A space is a
    // separator like any other, so "Journal Year" becomes two fields. "Volume(Issue)" stays one
    // name that ends at ':'. A template of separators only gives no fields.
    const std::pair<const char*, const char*> cases[] = {
        {"#.Surname_AB.Title.Journal.Year;Volume:Pages.",
         "#.S Surname_AB.A Title. Journal. Year; Volume: Pages. "},
        {"# Surname_AB.Title.Journal Year;Volume(Issue):Pages.",
         "# S Surname_AB.A Title. Journal  Year; Volume(Issue): Pages. "},
        {"..#..surname_ab,-Title", "#.S surname_ab,A Title| "}, // leading and doubled separators
        {"#No. Authors-Year", "#No.S Authors- Year| "},         // '#' starts a thrown-away column
        {"\tTitle\t.Year", "Title. Year| "},                    // names are trimmed
        {"", ""},
        {" .;", ""},
    };
    for (const auto& [formatTemplate, picture] : cases) {
        SCOPED_TRACE(formatTemplate);
        EXPECT_EQ(Picture(ParseTextTemplate(U16(formatTemplate))), picture);
    }
}

TEST(TextTemplate, CutsLinesAtEachFieldsSeparator) {
    struct Case {
        const char* line;
        std::u16string separators; // one a field; 0 = rest of the line
        std::vector<std::string> parts;
        bool usedUp;
    };
    // The ""s suffix makes the embedded 0 part of the std::u16string; without it the string would
    // stop before the 0. The parts keep their leading spaces, so the cutter does not trim. UsedUp
    // turns true only after a Next call finds nothing left: " Title" reaching the end of the line
    // is not enough.
    const Case cases[] = {
        {"1. Smith AB. Title", u"...", {"1", " Smith AB", " Title"}, false},
        {"1. Smith AB. Title", u"....", {"1", " Smith AB", " Title", ""}, true},
        {"..a..b", u"..", {"a", "b"}, false}, // leading separators are skipped
        {"a;b.c", u";.", {"a", "b"}, false},
        {"a;b.c", u";\0"s, {"a", "b.c"}, false}, // no separator: the rest as it is
        {"", u".", {""}, true},
        {"...", u".", {""}, true},
        {"a b c", u" \0"s, {"a", "b c"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::u16string line = U16(c.line);
        TemplateLineCutter cutter(line);
        std::vector<std::string> parts;
        // Next is called once for each separator in turn, which mirrors how the importer walks a
        // template's fields over one line.
        for (char16_t separator : c.separators) {
            parts.push_back(Utf8(cutter.Next(separator)));
        }
        EXPECT_EQ(parts, c.parts);
        EXPECT_EQ(cutter.UsedUp(), c.usedUp);
    }
}

TEST(TextTemplate, ReadsSurnameAbAuthorLists) {
    struct Case {
        const char* value;
        bool ok;
        std::vector<std::string> names;
    };
    // A piece that is "et al", in any case, is dropped. A surname of one word gives "Smith A.B.",
    // while a longer surname gets a comma before the initials. A single piece of one word makes
    // the whole list fail.
    const Case cases[] = {
        {"Smith AB, Jones CD", true, {"Smith A.B.", "Jones C.D."}},
        {"Smith AB; et al; Jones C", true, {"Smith A.B.", "Jones C."}},
        {"ET AL, Smith AB", true, {"Smith A.B."}},
        {"van der Berg J, De Souza PR", true, {"van der Berg, J.", "De Souza, P.R."}},
        {"Smith AB,, Jones", true, {"Smith A.B."}}, // the list ends at the empty piece
        {"Smith AB, Jones", false, {}},             // one word: no initials
        {"Smith", false, {}},
        {"", false, {}},
        {"et al", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<std::u16string> names;
        EXPECT_EQ(ReadSurnameAbAuthors(U16(c.value), names), c.ok);
        // Names are only compared when the read succeeds; on failure the vector's contents are not
        // part of the contract.
        if (c.ok) {
            std::vector<std::string> got;
            for (const auto& name : names) {
                got.push_back(Utf8(name));
            }
            EXPECT_EQ(got, c.names);
        }
    }
}

// Each call overwrites list.txt in the given directory, runs the importer named "Text File" with
// the template and returns the count of imported titles.
std::uint32_t RunText(ImportRun& run, const TempDir& dir, std::string_view content,
                      std::u16string_view formatTemplate) {
    const auto path = dir.path() / "list.txt";
    test::WriteFile(path, content);
    return run.Run(u"Text File", path, formatTemplate);
}

TEST(TextFileImport, FirstPresetSetsEveryField) {
    TempDir dir;
    ImportRun run;
    // The lines end in CRLF, so the '\r' must not leak into the last field.
    EXPECT_EQ(
        RunText(
            run, dir,
            "1. Smith AB, Jones CD. Hip fractures in the elderly. Br J Surg. 1995;82:345-51.\r\n"
            "2. Brown C, et al, De Souza PR. Second title. Lancet. 2001;357:1-9.\r\n",
            kFirstPreset),
        2u);
    EXPECT_TRUE(run.host.told.empty());
    ASSERT_EQ(run.host.stored.size(), 2u);
    const CTitle& first = *run.host.stored[0];
    EXPECT_EQ(Utf8(first.GetTypeName()), "Journal Article");
    // The stored author names are reformatted from the reader's "Smith A.B." into "Smith, A. B.",
    // one name to a line.
    EXPECT_EQ(run.host.Field(0, u"Authors"), "Smith, A. B.\nJones, C. D.");
    EXPECT_EQ(run.host.Field(0, u"Title"), "Hip fractures in the elderly");
    EXPECT_EQ(run.host.Field(0, u"Journal"), "Br J Surg");
    EXPECT_EQ(run.host.Field(0, u"Year"), "1995");
    EXPECT_EQ(run.host.Field(0, u"Volume"), "82");
    EXPECT_EQ(run.host.Field(0, u"Issue"), "");
    // Abbreviated page ranges are expanded: "345-51" becomes "345-351".
    EXPECT_EQ(run.host.Field(0, u"Pages"), "345-351");
    // "et al" is skipped; a surname of two words stays whole.
    EXPECT_EQ(run.host.Field(1, u"Authors"), "Brown, C.\nDe Souza, P. R.");
    EXPECT_EQ(run.host.Field(1, u"Pages"), "1-9");
    // Both titles go to one folder named after the start of the run.
    const std::string folder = Utf8(first.Folder());
    // The pattern expects the text "Imported from Text File", a time with dashes and AM/PM, then
    // day, month abbreviation and four-digit year, and a closing backslash.
    EXPECT_TRUE(std::regex_match(
        folder, std::regex(R"(Imported from Text File \d\d-\d\d-\d\d [AP]M, \d\d \w{3} \d{4}\\)")))
        << folder;
    EXPECT_EQ(Utf8(run.host.stored[1]->Folder()), folder);
    EXPECT_EQ(run.host.LastStatus(), "Completed.");
}

TEST(TextFileImport, SecondPresetCutsTheJournalAtTheSpace) {
    TempDir dir;
    ImportRun run;
    EXPECT_EQ(RunText(run, dir, "12 Smith AB. Hip fractures. Br J Surg 1995;82(3):345-51.\n",
                      kSecondPreset),
              1u);
    ASSERT_EQ(run.host.stored.size(), 1u);
    EXPECT_EQ(run.host.Field(0, u"Authors"), "Smith, A. B.");
    EXPECT_EQ(run.host.Field(0, u"Title"), "Hip fractures");
    // The second preset separates Journal from Year with a space, so only "Br" reaches Journal.
    EXPECT_EQ(run.host.Field(0, u"Journal"), "Br");
    EXPECT_EQ(run.host.Field(0, u"Year"), "1995"); // from "J Surg 1995"
    EXPECT_EQ(run.host.Field(0, u"Volume"), "");   // "Volume(Issue)" names no field
    EXPECT_EQ(run.host.Field(0, u"Issue"), "");
    EXPECT_EQ(run.host.Field(0, u"Pages"), "345-351");
}

TEST(TextFileImport, TypedTemplates) {
    struct Case {
        const char* formatTemplate;
        const char* line;
        const char* title;
        const char* year;
    };
    // Templates are trimmed and read without regard to case. The last field takes the rest of the
    // line, separators included. A line that ends before later fields still imports, with those
    // fields empty.
    const Case cases[] = {
        {"  Surname_AB;Title;Year  ", "Smith AB, Jones CD;A title;2004", "A title", "2004"},
        {"Surname_AB.Title", "Smith AB. A title. With a full stop", "A title. With a full stop",
         ""},
        {"SURNAME_AB-title-YEAR", "Smith AB-A title-1999", "A title", "1999"},
        {"#:Surname_AB:Title:Notes", "x:Smith AB:A title", "A title", ""}, // line ends early
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formatTemplate);
        TempDir dir;
        ImportRun run;
        EXPECT_EQ(RunText(run, dir, c.line, U16(c.formatTemplate)), 1u);
        ASSERT_EQ(run.host.stored.size(), 1u);
        EXPECT_EQ(run.host.Field(0, u"Title"), c.title);
        EXPECT_EQ(run.host.Field(0, u"Year"), c.year);
        // Only the first 12 characters are compared, because the first case has a second author
        // after "Smith, A. B.".
        EXPECT_EQ(run.host.Field(0, u"Authors").substr(0, 12), "Smith, A. B.");
    }
}

TEST(TextFileImport, EmptyLinesAreSkipped) {
    TempDir dir;
    ImportRun run;
    // The blank "\n" and the bare "\r\n" are neither counted nor treated as mismatches.
    EXPECT_EQ(RunText(run, dir,
                      "1. Smith AB. One. J. 1990;1:1.\n\n\r\n2. Jones CD. Two. J. 1991;2:2.\n",
                      kFirstPreset),
              2u);
    EXPECT_TRUE(run.host.told.empty());
    EXPECT_EQ(run.host.Field(1, u"Title"), "Two");
    EXPECT_EQ(run.host.LastStatus(), "Completed.");
}

TEST(TextFileImport, LinesThatDoNotMatchEndTheImport) {
    struct Case {
        const char* name;
        std::u16string formatTemplate;
        const char* badLine;
    };
    const Case cases[] = {
        {"single-word author", kFirstPreset, "2. Smith. A title. J. 1999;1:1."},
        {"too few parts", kFirstPreset, "Just a sentence without parts"},
        {"too few parts, second preset", kSecondPreset, "Just a sentence without parts"},
        {"no title", kFirstPreset, "2. Smith AB."},
        {"author list starting with an empty piece", kFirstPreset,
         "2. , Jones CD. A title. J. 1999;1:1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ImportRun run;
        // The bad line is always second, so the first line is stored and the third proves that the
        // import stopped rather than skipped the bad line.
        const std::string content = "1. Jones CD. Kept. J. 1990;1:1.\n" + std::string(c.badLine) +
                                    "\n3. Brown EF. Never read. J. 1991;2:2.\n";
        // "no title" fails because the line runs out before the Title field; the "empty piece"
        // line yields no author at all.
        EXPECT_EQ(RunText(run, dir, content, c.formatTemplate), 1u);
        ASSERT_EQ(run.host.stored.size(), 1u);
        EXPECT_EQ(run.host.Field(0, u"Title"), "Kept");
        ASSERT_EQ(run.host.told.size(), 1u);
        EXPECT_EQ(Utf8(run.host.told[0]), kMismatch);
        EXPECT_NE(run.host.LastStatus(), "Completed.");
    }
}

TEST(TextFileImport, CorpusReferenceListsDoNotFitThePresets) {
    // Real reference sections write initials first ("A. Cau") or with full stops, which the
    // "Surname AB" templates cannot read: the first line ends the import.
    const auto lists = test::CorpusDir("reflists");
    const std::pair<const char*, std::u16string> cases[] = {
        {"parscit_cora_500_refstrings.txt", kFirstPreset},
        {"parscit_cora_500_refstrings.txt", kSecondPreset},
        {"parscit_sample2.cite.txt", kFirstPreset},
        {"parscit_sample1.cite.txt", kSecondPreset},
    };
    for (const auto& [file, formatTemplate] : cases) {
        SCOPED_TRACE(file);
        ImportRun run;
        // Run reads each corpus file in place, without copying it to a temporary directory.
        EXPECT_EQ(run.Run(u"Text File", lists / file, formatTemplate), 0u);
        ASSERT_EQ(run.host.told.size(), 1u);
        EXPECT_EQ(Utf8(run.host.told[0]), kMismatch);
    }
}

TEST(TextFileImport, GarbageEndsWithTheMessageOrNothing) {
    // The fixed seed makes the 5000 random bytes the same in every run.
    std::mt19937 random(1213);
    std::string binary(5000, '\0');
    for (char& c : binary) {
        c = static_cast<char>(random() & 0xFF);
    }
    // The templates include an empty one, a lone author field and a lone skip field alongside the
    // presets.
    const std::u16string templates[] = {kFirstPreset, kSecondPreset, u"", u"Surname_AB", u"#"};
    for (const auto& formatTemplate : templates) {
        SCOPED_TRACE(Utf8(formatTemplate));
        TempDir dir;
        ImportRun run;
        const std::uint32_t done = RunText(run, dir, binary, formatTemplate);
        // Any outcome is allowed as long as the count matches what was stored and every message
        // told is the mismatch text.
        EXPECT_EQ(done, run.host.stored.size());
        for (const auto& told : run.host.told) {
            EXPECT_EQ(Utf8(told), kMismatch);
        }
    }
}

} // namespace
} // namespace vellox
