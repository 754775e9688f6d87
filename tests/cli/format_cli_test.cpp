// Bibliant - personal reference manager.
// bibliant format, cite and hot-terms, run as a separate process on a library in a temp
// folder with the shipped style list and common-word list copied into the program folder.
#include "cli_runner.h"
#include "platform/system.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace vellox;
using namespace vellox::test;
namespace fs = std::filesystem;

namespace {

// Runs format, cite, hot-terms and show --preview through the FormatCli fixture. Before each test
// the fixture copies the shipped files named here from the build's program folder into the tests'
// program folder, and it removes them afterwards. Each test starts from a new library holding the
// two titles and reaches it through Run, which prepends --library so every command names this
// library explicitly. Expected texts are exact, so a change to a style's punctuation, ordering or
// markup shows up here.
constexpr const char* kShippedFiles[] = {"Vxstyle.list.e", "Vxdef.style", "COLD_KEYWORDS.dat"};

// A library of two titles: "Deep sea fishes" by Smith J and Jones AB (2001) and "Shallow
// water" by Brown C (1999).
class FormatCli : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kShippedFiles) {
            // overwrite_existing keeps copy_file from failing when the file is already there.
            fs::copy_file(fs::path(VELLOX_BUILD_PROGRAM_DIR) / name, ProgramFolder() / name,
                          fs::copy_options::overwrite_existing);
        }
        library = (dir.path() / "Cli.library").string();
        // A fatal failure here skips the test body.
        ASSERT_EQ(Bibliant({"library", "create", library}).code, 0);
        smith =
            Add({"--kind", "article", "--field", "Title=Deep sea fishes", "--field",
                 "Authors=Smith J, Jones AB", "--field", "Year=2001", "--field", "Journal=Nature"});
        brown = Add({"--kind", "book", "--field", "Title=Shallow water", "--field",
                     "Authors=Brown C", "--field", "Year=1999"});
    }
    void TearDown() override {
        for (const char* name : kShippedFiles) {
            fs::remove(ProgramFolder() / name);
        }
    }
    std::string Add(std::vector<std::string> args) {
        // The inserted list goes in front in its own order, giving --library <path> add --kind and
        // so on. The identifier is the first 38 characters of the output.
        args.insert(args.begin(), {"--library", library, "add"});
        Outcome added = Bibliant(args);
        EXPECT_EQ(added.code, 0) << added.err;
        return added.out.substr(0, 38);
    }
    Outcome Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--library", library});
        return Bibliant(args);
    }

    // dir is built before SetUp runs, and its folder holds the library and its files for the whole
    // test.
    TempDir dir;
    std::string library, smith, brown;
};

TEST_F(FormatCli, FormatsReferenceLists) {
    const std::string apaSmith = "Smith, J., & Jones, A. B. (2001). Deep sea fishes. Nature.\n";
    const std::string apaBrown = "Brown, C. (1999). Shallow water.\n";
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"format"}, apaBrown + apaSmith},
        {{"format", "--text", smith}, apaSmith},
        {{"format", smith, brown}, apaBrown + apaSmith}, // sorted by the style, not as given
        {{"format", "--style", "vancouver", brown, smith},
         "1. Brown C. Shallow water. 1999.\n2. Smith J, Jones AB. Deep sea fishes. Nature. "
         "2001.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Outcome run = Run(c.args);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
    Outcome html = Run({"format", "--html", smith});
    EXPECT_EQ(html.code, 0) << html.err;
    // HTML escapes the ampersand and italicises the journal. Only this paragraph is checked, not
    // the page around it.
    EXPECT_NE(html.out.find(
                  "<p>Smith, J., &amp; Jones, A. B. (2001). Deep sea fishes. <i>Nature</i>.</p>"),
              std::string::npos)
        << html.out;
    Outcome rtf = Run({"format", "--rtf", smith});
    EXPECT_EQ(rtf.code, 0) << rtf.err;
    // The RTF output is checked whole: the header, the \i and \i0 italics around the journal, and
    // the two \par marks.
    EXPECT_EQ(rtf.out,
              "{\\rtf1\\ansi\\ansicpg1252 Smith, J., & Jones, A. B. (2001). Deep sea fishes. "
              "\\i Nature\\i0 .\\par \\par }\n");
}

TEST_F(FormatCli, CitesTitles) {
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"cite", smith}, "(Smith & Jones, 2001)\n"},
        {{"cite", "--inline", smith}, "Smith and Jones (2001)\n"},
        {{"cite", "--style", "VANCOUVER", smith, brown}, "[1-2]\n"},
        {{"cite", "--style", "Vancouver", smith}, "[2]\n"}, // its place in the library's list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Outcome run = Run(c.args);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
    Outcome rtf = Run({"cite", "--rtf", smith});
    EXPECT_EQ(rtf.code, 0) << rtf.err;
    // Only the RTF header of a citation is checked.
    EXPECT_EQ(rtf.out.rfind("{\\rtf1", 0), 0u) << rtf.out;
}

// The main window's preview and the question before a title leaves "Deleted Items" show the
// entry formatted in the default style (APA, from the program folder).
TEST_F(FormatCli, PreviewAndDeleteQuestionShowTheFormattedEntry) {
    const std::string entry = "Smith, J., & Jones, A. B. (2001). Deep sea fishes. Nature.";
    Outcome preview = Run({"show", smith, "--preview"});
    EXPECT_EQ(preview.code, 0) << preview.err;
    EXPECT_NE(preview.out.find(entry), std::string::npos) << preview.out;
    ASSERT_EQ(Run({"--yes", "delete", smith}).code, 0);
    // This second delete finds the title already in Deleted Items. Without --yes it asks and exits
    // 1, and the question contains the entry.
    Outcome question = Run({"delete", smith});
    EXPECT_EQ(question.code, 1);
    EXPECT_NE(question.err.find(entry), std::string::npos) << question.err;
}

TEST_F(FormatCli, ListsHotTerms) {
    Outcome text = Run({"hot-terms"});
    EXPECT_EQ(text.code, 0) << text.err;
    // Terms are sorted alphabetically, each followed by a tab and its count, and author and
    // journal names carry a tag.
    EXPECT_EQ(text.out,
              "Brown (author)\t1\nDeep\t1\nFishes\t1\nNature (journal)\t1\nSea\t1\nShallow\t1\n"
              "Smith (author)\t1\nWater\t1\n");
    Outcome json = Run({"--json", "hot-terms"});
    EXPECT_EQ(json.code, 0) << json.err;
    // For JSON only the start of the array is checked.
    EXPECT_EQ(json.out.rfind(
                  "[{\"term\":\"Brown (author)\",\"count\":1},{\"term\":\"Deep\",\"count\":1},", 0),
              0u)
        << json.out;
}

TEST_F(FormatCli, RefusesUnknownStylesTitlesAndMisuse) {
    const struct {
        std::vector<std::string> args;
        int code;
        std::string err; // a part of standard error
    } cases[] = {
        {{"format", "--style", "Nope"}, 1, "no style named \"Nope\""},
        {{"cite", "--style", "Nope", "{00000000-0000-0000-0000-000000000000}"},
         1,
         "no style named"},
        {{"format", "{00000000-0000-0000-0000-000000000000}"}, 1, "no title with the identifier"},
        {{"cite", "{00000000-0000-0000-0000-000000000000}"}, 1, "no title with the identifier"},
        {{"format", "--rtf", "--html"}, 2, "only one of"},
        {{"cite"}, 2, "missing UUID"},
        {{"cite", "--html", "x"}, 2, "unknown option --html"},
        {{"hot-terms", "extra"}, 2, "unexpected argument extra"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Outcome run = Run(c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        // Every refusal or misuse leaves standard output empty.
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    // Help for these commands must not present them as unavailable.
    for (const char* command : {"format", "cite", "hot-terms"}) {
        Outcome help = Bibliant({command, "--help"});
        EXPECT_EQ(help.code, 0);
        EXPECT_EQ(help.out.rfind(std::string("usage: bibliant ") + command, 0), 0u) << help.out;
        EXPECT_EQ(help.out.find("Not available"), std::string::npos) << help.out;
    }
}

} // namespace
