// Bibliant - personal reference manager.
// bibliant doc adopt on real files: a library in a temporary folder, the Zotero document of
// the corpus, the report in text and JSON, --output, and the failures.
#include "cli/command_table.h"
#include "cli/doc_adopt.h"
#include "support/test_support.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellox::cli {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

// Runs the document-adoption command in-process against a library in a temporary folder and a copy
// of a corpus document, checking its text and JSON reports, the --output option and its failures.
// Call gives each command a Context whose output and error streams are files, then reads them back
// into an Outcome. Before each test the fixture makes the library with the library command.
// TitleCount lists that library, so each test can check how many titles were added.
struct Outcome {
    int code = -1;
    std::string out, err;
};

// Runs one command function with its output caught in files.
Outcome Call(int (*command)(Context&, Arguments&), std::vector<std::string> args,
             const std::string& library, bool json = false) {
    // It lives only for this call, and both files are read before it goes out of scope.
    TempDir io;
    Context context;
    context.json = json;
    context.library = library;
    context.out = std::fopen((io.path() / "out").c_str(), "w");
    context.err = std::fopen((io.path() / "err").c_str(), "w");
    Arguments arguments(std::move(args));
    Outcome run;
    run.code = command(context, arguments);
    // The streams are closed before reading so that everything the command buffered has reached
    // the files.
    std::fclose(context.out);
    std::fclose(context.err);
    run.out = ReadFile(io.path() / "out");
    run.err = ReadFile(io.path() / "err");
    return run;
}

class DocAdoptCommand : public ::testing::Test {
protected:
    void SetUp() override {
        library = (dir.path() / "Adopt.library").string();
        // The library path is empty because the create command names its library in its arguments.
        const Outcome created = Call(RunLibrary, {"create", library}, "");
        ASSERT_EQ(created.code, 0) << created.err;
        document = dir.path() / "paper.docx";
        fs::copy_file(test::CorpusDir("docx") / "pandoc_zotero_citations.docx", document);
    }
    int TitleCount() {
        const Outcome list = Call(RunList, {}, library);
        EXPECT_EQ(list.code, 0) << list.err;
        // Counts output lines, so it assumes the list command prints one line per title.
        return static_cast<int>(std::count(list.out.begin(), list.out.end(), '\n'));
    }

    TempDir dir;
    std::string library;
    fs::path document;
};

TEST_F(DocAdoptCommand, AdoptsTheZoteroDocumentInPlaceAndThenFindsNothingMore) {
    const std::string original = ReadFile(document);
    const Outcome run = Call(RunDocAdopt, {document.string()}, library);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Citations adopted: 3\nTitles added: 3\nTitles reused: 0\n"
                       "Reference lists adopted: 1\nFields left untouched: 0\n");
    // Without --output, the document itself is rewritten.
    EXPECT_NE(ReadFile(document), original);
    EXPECT_EQ(TitleCount(), 3);

    // A second pass finds nothing left to adopt: every count is zero and no title is added.
    const Outcome again = Call(RunDocAdopt, {document.string()}, library, true);
    ASSERT_EQ(again.code, 0) << again.err;
    for (const char* part : {"\"citationsAdopted\":0", "\"titlesAdded\":0", "\"titlesReused\":0",
                             "\"referenceLists\":0", "\"untouched\":[]"}) {
        EXPECT_NE(again.out.find(part), std::string::npos) << part << "\n" << again.out;
    }
    EXPECT_EQ(TitleCount(), 3);
}

TEST_F(DocAdoptCommand, OutputGoesElsewhereAndTheLibraryIsReused) {
    const std::string original = ReadFile(document);
    const fs::path output = dir.path() / "ours.docx";
    const Outcome run =
        Call(RunDocAdopt, {document.string(), "--output", output.string()}, library, true);
    ASSERT_EQ(run.code, 0) << run.err;
    // With --output, the original stays byte for byte the same.
    EXPECT_EQ(ReadFile(document), original);
    EXPECT_TRUE(fs::exists(output));
    EXPECT_NE(run.out.find("\"titlesAdded\":3"), std::string::npos) << run.out;

    // The original once more: its items are the library's titles now.
    const Outcome second = Call(RunDocAdopt, {document.string()}, library, true);
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_NE(second.out.find("\"citationsAdopted\":3"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("\"titlesAdded\":0"), std::string::npos) << second.out;
    // The three items now match existing titles, so they are reused rather than added, and the
    // library still holds three.
    EXPECT_NE(second.out.find("\"titlesReused\":3"), std::string::npos) << second.out;
    EXPECT_EQ(TitleCount(), 3);
}

TEST_F(DocAdoptCommand, Failures) {
    // A file that is no zip package makes opening fail, with an error prefixed by the file name.
    test::WriteFile(dir.path() / "notes.docx", "not a zip package");
    const struct {
        std::vector<std::string> args;
        int code;
        std::string err;
    } cases[] = {
        {{}, 2, "the document to adopt is missing"},
        {{document.string(), "--style", "x"}, 2, "--style"},
        {{(dir.path() / "notes.docx").string()}, 1, "notes.docx: "},
        {{(dir.path() / "missing.docx").string()}, 1, "missing.docx: "},
    };
    // Usage errors (no document, an unknown option) exit with 2, and documents that cannot be
    // opened exit with 1.
    for (const auto& c : cases) {
        const Outcome run = Call(RunDocAdopt, c.args, library);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    // No failing run adds a title.
    EXPECT_EQ(TitleCount(), 0);
}

} // namespace
} // namespace vellox::cli
