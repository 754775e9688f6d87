// Bibliant - personal reference manager.
// bibliant library, folder and list, run as a separate process on a library in a temp folder.
#include "cli_runner.h"
#include "platform/system.h"
#include "support/test_support.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using namespace vellox;
using namespace vellox::test;
namespace fs = std::filesystem;

namespace {

// Drives bibliant library, folder, list, add, show and edit on libraries in temp folders, checking
// exit codes, messages and the folders left on disk. The first test walks a table of folder steps
// in order; each step relies on the library created first and on the folders the steps before it
// made. The second test adds a title, looks at it and edits it, then checks refusals. The third
// copies the shipped journal list into the program folder so that add can complete journal fields.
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
        {{"folder", "rename", "Reviews/Autumn", "x?y"},
         1,
         "Please enter a valid name for the folder."},
        {{"folder", "rename", "Reviews/Autumn", "spring"}, 0, ""},
        {{"folder", "delete", "Reviews"}, 1, "This folder is not empty."},
        {{"folder", "delete", "Reviews/Spring"}, 1, "Press OK to delete folder Spring\\"},
        {{"--yes", "folder", "delete", "Reviews/Spring"}, 0, ""},
    };
    for (const auto& step : steps) {
        // Each step has at least three arguments; for the --yes step the trace reads "folder
        // delete".
        SCOPED_TRACE(step.args[1] + " " + step.args[2]);
        Outcome run = Bibliant(step.args);
        EXPECT_EQ(run.code, step.code) << run.err;
        EXPECT_NE(run.err.find(step.err), std::string::npos) << run.err;
    }
    EXPECT_TRUE(fs::is_directory(dir.path() / "Cli.library.files" / "Reviews"));
    EXPECT_FALSE(fs::exists(dir.path() / "Cli.library.files" / "Reviews" / "Spring"));
    // Autumn was renamed to Spring and Spring was deleted, leaving Reviews empty.
    EXPECT_FALSE(fs::exists(dir.path() / "Cli.library.files" / "Reviews" / "Autumn"));

    Outcome stats = Bibliant({"library", "stats"});
    EXPECT_EQ(stats.code, 0);
    // Folders alone count as no items, and the empty folder lists as an empty JSON array.
    EXPECT_NE(stats.out.find("\n0 items\n"), std::string::npos) << stats.out;
    Outcome list = Bibliant({"list", "--json", "--folder", "Reviews"});
    EXPECT_EQ(list.code, 0);
    EXPECT_EQ(list.out, "[]\n");

    EXPECT_EQ(Bibliant({"library", "close"}).code, 0);
    // After close no library is open, so list exits 1 unless --library names one.
    Outcome none = Bibliant({"list"});
    EXPECT_EQ(none.code, 1);
    Outcome given = Bibliant({"--library", library, "list"});
    EXPECT_EQ(given.code, 0) << given.err;

    Outcome refused = Bibliant({"library", "open", (dir.path() / "Missing.library").string()});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("could not be found."), std::string::npos);
}

// add stores without questions, show finds the title by its identifier, edit rewrites it.
TEST(LibraryCli, AddShowAndEditTitles) {
    TempDir dir;
    const std::string library = (dir.path() / "Cli.library").string();
    ASSERT_EQ(Bibliant({"library", "create", library}).code, 0);
    Outcome added = Bibliant({"add", "--kind", "book", "--field", "Title=Deep sea fishes",
                              "--field", "Authors=Smith, J.", "--folder", "Reviews"});
    ASSERT_EQ(added.code, 0) << added.err;
    ASSERT_EQ(added.out.size(), 39u) << added.out; // "{...}" and a line feed
    const std::string uuid = added.out.substr(0, 38);

    Outcome shown = Bibliant({"show", uuid, "--json"});
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_NE(shown.out.find("\"Deep sea fishes\""), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("Reviews"), std::string::npos) << shown.out;

    // The main window's label, preview and Find Citations query of the title.
    Outcome preview = Bibliant({"show", uuid, "--preview"});
    EXPECT_EQ(preview.code, 0) << preview.err;
    // The preview starts with the label, here the surname Smith and the title. Later it holds the
    // folder path with its trailing backslash, then the uuid line.
    EXPECT_TRUE(preview.out.starts_with("Smith Deep sea fishes\n")) << preview.out;
    EXPECT_NE(preview.out.find("\nReviews\\\nuuid: " + uuid + "\n"), std::string::npos)
        << preview.out;
    Outcome previewJson = Bibliant({"show", uuid, "--preview", "--json"});
    // The citations query joins the title with author:Smith.
    EXPECT_NE(previewJson.out.find("\"citationsQuery\":\"Deep sea fishes author:Smith\""),
              std::string::npos)
        << previewJson.out;

    Outcome edited = Bibliant({"edit", uuid, "--field", "Title=Shallow sea fishes"});
    EXPECT_EQ(edited.code, 0) << edited.err;
    Outcome again = Bibliant({"show", uuid});
    EXPECT_NE(again.out.find("Shallow sea fishes"), std::string::npos) << again.out;
    // The old title must be gone, not kept beside the new one.
    EXPECT_EQ(again.out.find("Deep sea"), std::string::npos) << again.out;

    const struct {
        std::vector<std::string> args;
        int code;
        std::string err; // a part of standard error
    } refusals[] = {
        {{"add", "--kind", "book", "--field", "Title=Shallow sea fishes", "--field",
          "Authors=Smith, J.", "--folder", "Reviews"},
         1,
         "I will not overwrite it."},
        {{"add", "--kind", "book", "--field", "Title=X", "--folder", "../.."}, 2, "'.' or '..'"},
        {{"add", "--kind", "book", "--field", "Year=1999"},
         1,
         "At least a title or an author name"},
        {{"edit", "{00000000-0000-0000-0000-000000000000}", "--field", "Title=X"},
         1,
         "no title with"},
        {{"show"}, 2, "missing UUID"},
    };
    for (const auto& step : refusals) {
        ASSERT_FALSE(step.args.empty());
        // The trace shows the command and its last argument, for example "add Reviews".
        SCOPED_TRACE(step.args[0] + " " + step.args.back());
        Outcome run = Bibliant(step.args);
        EXPECT_EQ(run.code, step.code) << run.err;
        EXPECT_NE(run.err.find(step.err), std::string::npos) << run.err;
    }
    Outcome list = Bibliant({"list"});
    // list prints one line per title, and only the first add stored one.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 1) << list.out;
}

} // namespace

// With the shipped journal list in the program folder, a journal article stored from the
// command line completes its journal fields as in the window program.
TEST(LibraryCli, AddCompletesJournalsFromTheShippedList) {
    TempDir dir;
    const fs::path list = ProgramFolder() / "Vxjour2.list.e";
    // The shipped journal list must sit in the program folder before add runs.
    fs::copy_file(fs::path(VELLOX_BUILD_PROGRAM_DIR) / "Vxjour2.list.e", list,
                  fs::copy_options::overwrite_existing);
    const std::string library = (dir.path() / "Journals.library").string();
    ASSERT_EQ(Bibliant({"library", "create", library}).code, 0);
    Outcome added =
        Bibliant({"--library", library, "add", "--kind", "article", "--field", "Title=Kinases",
                  "--field", "Journal=J Biol Chem 1995; 270(3): 345-51"});
    ASSERT_EQ(added.code, 0) << added.err;
    // The title is shown with --json so that each field can be matched.
    Outcome shown = Bibliant({"--library", library, "--json", "show", added.out.substr(0, 38)});
    // The copy is removed as soon as show has run, before the checks.
    fs::remove(list);
    // The abbreviated citation becomes the full journal name with its ISSN, and the volume 270 is
    // split out.
    EXPECT_NE(shown.out.find("\"Journal\":\"Journal of Biological Chemistry\""), std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("\"ISSN\":\"0021-9258\""), std::string::npos);
    EXPECT_NE(shown.out.find("\"Volume\":\"270\""), std::string::npos);
}
