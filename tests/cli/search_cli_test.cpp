// Bibliant - personal reference manager.
// bibliant search, run as a separate process on a library in a temp folder with the shipped
// style list copied into the program folder.
#include "cli_runner.h"
#include "platform/config_store.h"
#include "platform/system.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace vellox;
using namespace vellox::test;
namespace fs = std::filesystem;

namespace {

// SetUp copies these files into the program folder and TearDown removes them.
constexpr const char* kShippedFiles[] = {"Vxstyle.list.e", "Vxdef.style"};

class SearchCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The search history is kept in these settings, so clearing them lets the history test see
        // only its own queries.
        ConfigStore().DeleteKey(u"Software\\Bibliant"); // no history from other tests
        for (const char* name : kShippedFiles) {
            fs::copy_file(fs::path(VELLOX_BUILD_PROGRAM_DIR) / name, ProgramFolder() / name,
                          fs::copy_options::overwrite_existing);
        }
        library = (dir.path() / "Cli.library").string();
        ASSERT_EQ(Bibliant({"library", "create", library}).code, 0);
        // Only this record is outside Deleted Items. Its id is kept to check the JSON output.
        heart = Add("Heart failure in rats", "Smith J", "");
        // This title also holds "heart" but lies in Deleted Items. The count below and the empty
        // "matter" search show that such records are not found.
        Add("Heart of the matter", "Jones K", "Deleted Items");
    }
    void TearDown() override {
        for (const char* name : kShippedFiles) {
            fs::remove(ProgramFolder() / name);
        }
    }
    // Adds one article with the given title, authors and folder, failing the test if add does not
    // succeed. It returns the first 38 characters add prints, which are the record's id.
    std::string Add(const std::string& title, const std::string& authors,
                    const std::string& folder) {
        Outcome added =
            Bibliant({"--library", library, "add", "--kind", "article", "--field", "Title=" + title,
                      "--field", "Authors=" + authors, "--field", "Year=2001", "--folder", folder});
        EXPECT_EQ(added.code, 0) << added.err;
        return added.out.substr(0, 38);
    }
    // Runs one command against the test's library; args is a copy, so the caller's list is left
    // alone.
    Outcome Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--library", library});
        return Bibliant(args);
    }

    TempDir dir;
    std::string library, heart;
};

TEST_F(SearchCli, PrintsTheReportAsTextOrJson) {
    // "heart and rats" matches only the first title, since the second has heart but no rats.
    const Outcome text = Run({"search", "heart", "and", "rats"});
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_EQ(text.out.rfind("Search results for titles containing heart and rats\n"
                             "1 title matches this criteria\n\nTitle ",
                             0),
              0u)
        << text.out;
    // Each of the two terms occurs once in the matching title, giving 2.
    EXPECT_NE(text.out.find(" 2 occurences\nSmith, J. (2001). Heart failure in rats.\n"),
              std::string::npos)
        << text.out;

    // [au] limits the search to authors, where only Smith J matches. That one match gives
    // occurrences 1.
    const Outcome json = Run({"search", "--json", "smith[au]"});
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_NE(json.out.find("\"countLine\":\"1 title matches this criterion\""), std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"uuid\":\"" + heart +
                            "\",\"occurrences\":1,\"entry\":\"Smith, J. (2001). "
                            "Heart failure in rats.\""),
              std::string::npos)
        << json.out;

    // "matter" occurs only in the title in Deleted Items, so the search succeeds with no results
    // and says so in its RTF.
    const Outcome rtf = Run({"search", "--rtf", "matter"});
    ASSERT_EQ(rtf.code, 0);
    EXPECT_NE(rtf.out.find("No titles matching this criterion were found"), std::string::npos)
        << rtf.out;
}

TEST_F(SearchCli, RefusesUnknownFieldsAndKeepsTheHistory) {
    // An unknown field name fails with code 1. It prints nothing on standard output and lists the
    // searchable fields on standard error.
    const Outcome bad = Run({"search", "smith[xyz]"});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(
        bad.err.find("'xyz' is not a field name you can search on\n\nField names you can use are:\n"
                     "Title [ti]\n"),
        std::string::npos)
        << bad.err;
    EXPECT_TRUE(bad.out.empty());
    // Usage errors, a missing query or an unknown option, end with code 2 instead.
    EXPECT_EQ(Run({"search"}).code, 2);
    EXPECT_EQ(Run({"search", "--bogus", "x"}).code, 2);

    ASSERT_EQ(Run({"search", "heart"}).code, 0);
    const Outcome history = Run({"search", "--history"});
    ASSERT_EQ(history.code, 0);
    // The history is newest first: heart ran after smith[xyz]. The failed query is kept, while
    // neither usage error is.
    EXPECT_EQ(history.out, "heart\nsmith[xyz]\n");
    EXPECT_EQ(Run({"search", "--history", "--json"}).out, "[\"heart\",\"smith[xyz]\"]\n");
}

} // namespace
