// Bibliant - personal reference manager.
// bibliant library, folder and list, run as a separate process on a library in a temp folder.
#include "cli_runner.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vellox::test;
namespace fs = std::filesystem;

namespace {

TEST(LibraryCli, LibraryFolderAndListCommands) {
    TempDir dir;
    const std::string library = (dir.path() / "Cli.library").string();
    Outcome created = Bibliant({"library", "create", library});
    ASSERT_EQ(created.code, 0) << created.err;
    EXPECT_EQ(created.out, "New library created.\n");

    // Later commands work on the library opened last.
    const struct {
        std::vector<std::string> args;
        int code;
        std::string err; // a part of standard error
    } steps[] = {
        {{"folder", "create", "reviews"}, 0, ""},
        {{"folder", "create", "autumn", "--parent", "Reviews"}, 0, ""},
        {{"folder", "create", "old:new"}, 1, "Please enter a valid name for the folder."},
        {{"folder", "create", ".."}, 1, "Please enter a valid name for the folder."},
        {{"folder", "rename", "Reviews/Autumn", "x?y"}, 1, "Please enter a valid name for the folder."},
        {{"folder", "rename", "Reviews/Autumn", "spring"}, 0, ""},
        {{"folder", "delete", "Reviews"}, 1, "This folder is not empty."},
        {{"folder", "delete", "Reviews/Spring"}, 1, "Press OK to delete folder Spring\\"},
        {{"--yes", "folder", "delete", "Reviews/Spring"}, 0, ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.args[1] + " " + step.args[2]);
        Outcome run = Bibliant(step.args);
        EXPECT_EQ(run.code, step.code) << run.err;
        EXPECT_NE(run.err.find(step.err), std::string::npos) << run.err;
    }
    EXPECT_TRUE(fs::is_directory(dir.path() / "Cli.library.files" / "Reviews"));
    EXPECT_FALSE(fs::exists(dir.path() / "Cli.library.files" / "Reviews" / "Spring"));
    EXPECT_FALSE(fs::exists(dir.path() / "Cli.library.files" / "Reviews" / "Autumn"));

    Outcome stats = Bibliant({"library", "stats"});
    EXPECT_EQ(stats.code, 0);
    EXPECT_NE(stats.out.find("\n0 items\n"), std::string::npos) << stats.out;
    Outcome list = Bibliant({"list", "--json", "--folder", "Reviews"});
    EXPECT_EQ(list.code, 0);
    EXPECT_EQ(list.out, "[]\n");

    EXPECT_EQ(Bibliant({"library", "close"}).code, 0);
    Outcome none = Bibliant({"list"});
    EXPECT_EQ(none.code, 1);
    Outcome given = Bibliant({"--library", library, "list"});
    EXPECT_EQ(given.code, 0) << given.err;

    Outcome refused = Bibliant({"library", "open", (dir.path() / "Missing.library").string()});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("could not be found."), std::string::npos);
}

} // namespace
