// Bibliant - personal reference manager.
// bibliant import, run as a separate process into a library in a temp folder.
#include "cli_runner.h"
#include "support/test_support.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

using namespace vellox;
using namespace vellox::test;
namespace fs = std::filesystem;

namespace {

// Imports a MEDLINE corpus file into a fresh library and checks the messages in text and JSON
// output. It covers a run that stores titles, misuse, and files that cannot be read or yield
// nothing. Each test creates its own library, and the later commands, which pass no --library, act
// on it. Exit 2 marks a missing or unknown argument, and exit 1 marks a file the import could not
// use.
TEST(ImportCli, ImportsAFileAndReportsTheCount) {
    TempDir dir;
    const std::string library = (dir.path() / "Imp.library").string();
    ASSERT_EQ(Bibliant({"library", "create", library}).code, 0);
    const std::string medline = (CorpusDir("medline") / "biopython_pubmed_result2.txt").string();

    // Source names match without regard to case: medlars here, MEDLARS and Medlars below.
    Outcome run = Bibliant({"import", "--source", "medlars", medline});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "The number of titles successfully imported were\n4\n");

    // A run files its titles in a folder named after the second it started in.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // The pause puts the second run in a later second. Its titles then get a folder of their own,
    // and all four are stored again.
    Outcome json = Bibliant({"--json", "import", "--source", "MEDLARS", medline});
    EXPECT_EQ(json.code, 0) << json.err;
    EXPECT_NE(json.out.find("\"done\":4"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"notDone\":0"), std::string::npos) << json.out;

    Outcome list = Bibliant({"list", "--json"});
    ASSERT_EQ(list.code, 0);
    std::size_t titles = 0;
    // Each title in the list JSON carries one "uuid" key, so counting the keys counts the titles.
    // Searching from at + 1 moves past each match.
    for (std::size_t at = list.out.find("\"uuid\""); at != std::string::npos;
         at = list.out.find("\"uuid\"", at + 1)) {
        ++titles;
    }
    EXPECT_EQ(titles, 8u); // the same file twice gives every record twice
}

TEST(ImportCli, FailuresExitNonZeroWithTheMessage) {
    TempDir dir;
    const std::string library = (dir.path() / "Imp.library").string();
    ASSERT_EQ(Bibliant({"library", "create", library}).code, 0);
    // Plain text of twelve lines, which is not a MEDLARS export.
    WriteFile(
        dir.path() / "notes.txt",
        std::string(
            "shopping "
            "list\neggs\nmilk\nbread\nbutter\ncheese\napples\npears\nplums\nrice\nbeans\npeas\n"));

    const struct {
        std::vector<std::string> args;
        int code;
        std::string err;
    } cases[] = {
        {{"import", "--source", "bibtex", "x.bib"}, 2, "unknown source \"bibtex\""},
        {{"import", "--source", "Medlars"}, 2, "the file to import is missing"},
        {{"import", "--source", "Medlars", (dir.path() / "none.txt").string()},
         1,
         "could not be found."},
        {{"import", "--source", "Medlars", (dir.path() / "notes.txt").string()},
         1,
         "This file does not appear to be in the MEDLARS\xC2\xAE format."},
    };
    for (const auto& c : cases) {
        // back() on an empty vector is undefined, so the assertion comes first.
        ASSERT_FALSE(c.args.empty());
        SCOPED_TRACE(c.args.back());
        Outcome run = Bibliant(c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

// A run that stores nothing ends with the count and, on the line below it, why.
TEST(ImportCli, NothingImportedSaysWhyOnStandardError) {
    TempDir dir;
    const std::string library = (dir.path() / "Imp.library").string();
    ASSERT_EQ(Bibliant({"library", "create", library}).code, 0);
    // An empty file, a file of plain lines and a path never written give three different reasons.
    WriteFile(dir.path() / "empty.txt", "");
    std::string notes;
    for (int i = 0; i < 12; ++i) {
        notes += "Notes of a meeting, line " + std::to_string(i) + "\n";
    }
    WriteFile(dir.path() / "notes.txt", notes);
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"empty.txt", "The file holds no records of a kind that the chosen source imports."},
        {"notes.txt", "The file does not look like an export of the chosen source (Medlars)."},
        {"none.txt", "The file could not be found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (dir.path() / c.file).string();
        Outcome run = Bibliant({"import", "--source", "Medlars", path});
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        // Standard error must end with the count line followed by the reason line.
        const std::string last = "0 references were imported\n" + std::string(c.reason) + "\n";
        // Without this check, the substr position would wrap past the end and substr would throw
        // std::out_of_range.
        ASSERT_GE(run.err.size(), last.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - last.size()), last) << run.err;

        // In JSON the same reason appears as a field, still with exit 1.
        Outcome json = Bibliant({"--json", "import", "--source", "Medlars", path});
        EXPECT_EQ(json.code, 1);
        EXPECT_NE(json.out.find("\"reason\":\"" + std::string(c.reason) + "\""), std::string::npos)
            << json.out;
    }
}

} // namespace
