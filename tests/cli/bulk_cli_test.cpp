// Bibliant - personal reference manager.
// bibliant delete and move, run as a separate process on a library in a temp folder.
#include "cli_runner.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace vellox::test;
namespace fs = std::filesystem;

namespace {

// Drives bibliant move and delete through a table of steps run in order against one library. Each
// step checks the exit code, standard output, a piece of standard error and how many files each
// folder holds afterwards. FilesIn counts the regular files directly inside a folder, and Add
// stores an article and returns its identifier. Together they let the steps follow the two titles
// from Reviews to Moved, then to Deleted Items, then out of the library. The steps share that
// library, so each one expects the state that the steps before it left.
size_t FilesIn(const fs::path& folder) {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
}

std::string Add(const std::string& title, const std::string& folder) {
    Outcome added = Bibliant({"add", "--kind", "article", "--field", "Title=" + title, "--field",
                              "Authors=Smith, J.", "--folder", folder});
    EXPECT_EQ(added.code, 0) << added.err;
    // The first 38 characters of add's output are the braced identifier. Add passes no --library,
    // so it stores into the library created just before.
    return added.out.substr(0, 38);
}

// Questions need a terminal or --yes; delete goes through "Deleted Items" first.
TEST(BulkCli, MoveAndDeleteInTwoStages) {
    TempDir dir;
    const std::string library = (dir.path() / "Cli.library").string();
    const fs::path files = dir.path() / "Cli.library.files";
    ASSERT_EQ(Bibliant({"library", "create", library}).code, 0);
    const std::string alpha = Add("Alpha", "Reviews");
    const std::string beta = Add("Beta", "Reviews");
    const std::string unknown = "{00000000-0000-0000-0000-000000000000}";

    const struct {
        std::vector<std::string> args;
        int code;
        std::string out;                // standard output
        std::string err;                // a part of standard error
        size_t reviews, moved, deleted; // files in Reviews, Moved and Deleted Items afterwards
    } steps[] = {
        {{"move", alpha, "--to", "Moved"},
         1,
         "",
         "Press OK to move the selected 1 title to Moved\\",
         2,
         0,
         0},
        {{"move", alpha}, 2, "", "--to FOLDER", 2, 0, 0},
        {{"move", unknown, "--to", "Moved"}, 1, "", "no title with", 2, 0, 0},
        {{"--yes", "move", alpha, beta, "--to", "Moved"}, 0, "2 moved, 0 failed\n", "", 0, 2, 0},
        {{"delete", alpha},
         1,
         "",
         "Press OK to move the selected 1 title to Deleted Items\\",
         0,
         2,
         0},
        {{"--yes", "delete", alpha}, 0, "1 moved to Deleted Items, 0 failed\n", "", 0, 1, 1},
        {{"delete", alpha},
         1,
         "",
         "Please click OK to remove the selected title from your Bibliant library.",
         0,
         1,
         1},
        {{"--yes", "--json", "delete", alpha}, 0, "{\"deleted\": 1, \"failed\": 0}\n", "", 0, 1, 0},
        {{"--yes", "delete", alpha}, 1, "", "no title with", 0, 1, 0},
    };
    for (const auto& step : steps) {
        // Every step has at least two arguments, so the trace reads, for example, "--yes move".
        SCOPED_TRACE(step.args[0] + " " + step.args[1]);
        Outcome run = Bibliant(step.args);
        EXPECT_EQ(run.code, step.code) << run.err;
        EXPECT_EQ(run.out, step.out);
        // An empty expected err always passes, since find("") returns 0.
        EXPECT_NE(run.err.find(step.err), std::string::npos) << run.err;
        EXPECT_EQ(FilesIn(files / "Reviews"), step.reviews);
        // Moved and Deleted Items may not exist before the first move or delete.
        // directory_iterator throws on a missing folder, so a missing folder is counted as 0.
        EXPECT_EQ(fs::exists(files / "Moved") ? FilesIn(files / "Moved") : 0u, step.moved);
        EXPECT_EQ(fs::exists(files / "Deleted Items") ? FilesIn(files / "Deleted Items") : 0u,
                  step.deleted);
    }
}

} // namespace
