// Bibliant - personal reference manager.
// bibliant styles and bibliant style show, run as a separate process against a style list
// written into the test's program folder (BIBLIANT_PROGRAM_DIR, inherited by the child).
#include "cli_runner.h"
#include "platform/system.h"
#include "store/CEfileWriter.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace vellox;
using namespace vellox::test;
namespace fs = std::filesystem;

namespace {

// Each test gets its own style list, written in SetUp and deleted in TearDown, in place of a
// shipped list.
class StyleCli : public ::testing::Test {
protected:
    void SetUp() override {
        // Each style starts at a <SE> line and gives, in order, its name, description and group,
        // then its further fields. Text from $ on is comment, so the first line is a comment on
        // its own.
        std::u16string text = u"$ Test styles\n"
                              u"<SE>\n"
                              u"APA\n"
                              u"American Psychological Association $ comment\n"
                              u"Generic\n"
                              u"<SE>\n"
                              u"Vancouver\n"
                              u"Numbered, \"Medicine\" \u00e9\n"
                              u" Medicine \n";
        // Adds Vancouver's fields 3 to 21. For i = 3 the letter is 'a' + 3, so the line is "vd",
        // and field 6 is "vg".
        for (int i = 3; i < 22; ++i) {
            text += u"v" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u"\n";
        }
        // Field 22 has spaces around it that the list trims. Fields 23 and 24 are the lines
        // "{\super " and "}".
        text += u"  CIT_NUM  \n{\\super \n}\n";
        // Harvard has an empty description, the group General and no further fields.
        text += u"<SE>\nHarvard\n\n General\n";
        CEfileWriter writer(0);
        std::u16string error;
        // Create and Close report failure through their bool result and the error text; either
        // failure stops the test.
        ASSERT_TRUE(writer.Create(ListPath(), error));
        writer.WriteString(text);
        ASSERT_TRUE(writer.Close(error));
    }
    void TearDown() override { fs::remove(ListPath()); }
    static fs::path ListPath() { return ProgramFolder() / "Vxstyle.list.e"; }
};

TEST_F(StyleCli, ListsTheStyles) {
    Outcome run = Bibliant({"styles"});
    ASSERT_EQ(run.code, 0) << run.err;
    // Each line holds name, group and description, separated by tabs. The groups Generic and
    // General show as empty while Medicine is kept. The é comes out as UTF-8, and APA's
    // description keeps the space that stood before its $ comment.
    EXPECT_EQ(run.out, "APA\t\tAmerican Psychological Association \n"
                       "Vancouver\tMedicine\tNumbered, \"Medicine\" \xC3\xA9\n"
                       "Harvard\t\t\n");
    EXPECT_TRUE(run.err.empty());

    const std::string json =
        "[{\"name\":\"APA\",\"group\":\"\",\"description\":\"American Psychological "
        "Association \"},{\"name\":\"Vancouver\",\"group\":\"Medicine\",\"description\":"
        "\"Numbered, \\\"Medicine\\\" \xC3\xA9\"},{\"name\":\"Harvard\",\"group\":\"\","
        "\"description\":\"\"}]\n";
    // --json is accepted before or after the command name, with the same output.
    for (auto args : {std::vector<std::string>{"styles", "--json"},
                      std::vector<std::string>{"--json", "styles"}}) {
        Outcome listed = Bibliant(args);
        ASSERT_EQ(listed.code, 0) << listed.err;
        EXPECT_EQ(listed.out, json);
    }
}

TEST_F(StyleCli, ShowsOneStyle) {
    // Style names match without regard to case: vancouver here, HARVARD below.
    Outcome run = Bibliant({"style", "show", "vancouver"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<std::string> lines;
    size_t start = 0;
    // Splits the output at each newline. A final piece with no newline after it would not be kept.
    for (size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(run.out.substr(start, end - start));
    }
    // Vancouver has 25 fields, 0 to 24, one per line.
    ASSERT_EQ(lines.size(), 25u);
    // Indexes are right-aligned in two columns, so field 0 begins " 0" and field 22 begins "22".
    EXPECT_EQ(lines[0].rfind(" 0  name ", 0), 0u);
    EXPECT_TRUE(lines[0].ends_with("  Vancouver"));
    EXPECT_EQ(lines[2].rfind(" 2  group", 0), 0u);
    EXPECT_TRUE(lines[2].ends_with("  Medicine")); // the list trims its lines
    // Field 6 is labelled with the journal article type name and holds "vg".
    EXPECT_TRUE(lines[6].find("Journal Article") != std::string::npos);
    EXPECT_TRUE(lines[6].ends_with("  vg"));
    EXPECT_EQ(lines[22].rfind("22  in-text citation kind", 0), 0u);
    EXPECT_TRUE(lines[22].ends_with("  CIT_NUM"));
    EXPECT_TRUE(lines[24].ends_with("  }"));

    Outcome json = Bibliant({"style", "show", "HARVARD", "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    // JSON gives all 25 fields as stored: Harvard's three, including the group General, then 22
    // empty strings for fields 3 to 24.
    std::string expected = "{\"name\":\"Harvard\",\"fields\":[\"Harvard\",\"\",\"General\"";
    for (int i = 3; i < 25; ++i) {
        expected += ",\"\"";
    }
    EXPECT_EQ(json.out, expected + "]}\n");
}

TEST_F(StyleCli, Failures) {
    Outcome unknown = Bibliant({"style", "show", "Chicago"});
    // An unknown style name fails with code 1 and prints nothing on standard output.
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.err.find("no style named \"Chicago\""), std::string::npos);
    EXPECT_TRUE(unknown.out.empty());

    // Missing, unknown or extra arguments are usage errors with code 2.
    EXPECT_EQ(Bibliant({"style"}).code, 2);
    EXPECT_EQ(Bibliant({"style", "list"}).code, 2);
    EXPECT_EQ(Bibliant({"style", "show"}).code, 2);
    EXPECT_EQ(Bibliant({"style", "show", "APA", "extra"}).code, 2);
    EXPECT_EQ(Bibliant({"styles", "extra"}).code, 2);
    EXPECT_EQ(Bibliant({"styles", "--bogus"}).code, 2);

    // With the list file gone, both commands fail with code 1 and the same message naming the
    // file.
    fs::remove(ListPath());
    for (auto args :
         {std::vector<std::string>{"styles"}, std::vector<std::string>{"style", "show", "APA"}}) {
        Outcome missing = Bibliant(args);
        EXPECT_EQ(missing.code, 1);
        EXPECT_EQ(missing.err, "bibliant: There was an error while loading the style data. File "
                               "Vxstyle.list.e could not be found.\n");
        EXPECT_TRUE(missing.out.empty());
    }
}

TEST_F(StyleCli, HelpNoLongerSaysPlanned) {
    for (const char* command : {"styles", "style"}) {
        Outcome help = Bibliant({command, "--help"});
        EXPECT_EQ(help.code, 0);
        EXPECT_EQ(help.out.find("Not available"), std::string::npos);
    }
    Outcome list = Bibliant({"--help"});
    // The top-level help must describe a command that lists the citation styles.
    EXPECT_NE(list.out.find("list the citation styles\n"), std::string::npos);
}

} // namespace
