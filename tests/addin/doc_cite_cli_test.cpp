// Bibliant - personal reference manager.
// bibliant doc cite|quote|edit|update|style, run as a separate process on a library and a .docx
// file in a temp folder, with the shipped styles copied into the program folder.
#include "addin/citation_field.h"
#include "addin/docx_document.h"
#include "cli_runner.h"
#include "platform/system.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace vellox;
using namespace vellox::test;
namespace fs = std::filesystem;

namespace {

class DocCiteCli : public ::testing::Test {
protected:
    // Copies the shipped styles into the program folder so that style names such as Vancouver
    // resolve.
    ShippedFiles styles{VELLOX_BUILD_PROGRAM_DIR};
    void SetUp() override {
        // Each test starts from an empty user data folder.
        fs::remove_all(UserDataFolder());
        fs::create_directories(UserDataFolder());
        // A session of its own: no running program answers unless a test starts one.
        fs::create_directory(dir.path() / "run");
        // The runtime folder is restricted to its owner, as a runtime folder is expected to be.
        fs::permissions(dir.path() / "run", fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (dir.path() / "run").c_str(), 1);
        library = (dir.path() / "Cli.library").string();
        // Creates the library file that every later command names with --library.
        ASSERT_EQ(Bibliant({"library", "create", library}).code, 0);
        smith = Add({"--kind", "article", "--field", "Title=Deep sea fishes", "--field",
                     "Authors=Smith J, Jones AB", "--field", "Year=2001", "--field",
                     "Journal=Nature", "--field", "Journal Abbreviation=Nature"});
        brown = Add({"--kind", "book", "--field", "Title=Shallow water", "--field",
                     "Authors=Brown C", "--field", "Year=1999"});
        // The document holds one paragraph of two sentences, which the --after tests search for.
        auto document = DocxDocument::CreateEmpty();
        document->Range(0, 0)->SetText(u"Fishes swim. Water is shallow.\r");
        file = (dir.path() / "paper.docx").string();
        std::u16string error;
        ASSERT_TRUE(document->Save(file, error)) << Utf8(error);
    }
    // Undoes the setenv in SetUp so that later tests in the process see no runtime folder.
    void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }
    // Prepends the library and "add" to the arguments. The identifier is taken as the first 38
    // characters of the output, the length of a braced Uuid such as
    // {00000000-0000-0000-0000-000000000000}.
    std::string Add(std::vector<std::string> args) {
        args.insert(args.begin(), {"--library", library, "add"});
        Outcome added = Bibliant(args);
        EXPECT_EQ(added.code, 0) << added.err;
        return added.out.substr(0, 38);
    }
    Outcome Doc(std::vector<std::string> args) {
        // --yes answers the confirmation prompt, which a run without a terminal would otherwise
        // refuse.
        args.insert(args.begin(), {"--library", library, "--yes", "doc"});
        return Bibliant(args);
    }
    std::unique_ptr<DocxDocument> Reopen() {
        std::u16string error;
        auto document = DocxDocument::Open(file, error);
        EXPECT_TRUE(document) << Utf8(error);
        return document;
    }
    // Result and cited Uuids of each citation field, and the number of reference lists.
    struct Fields {
        std::vector<std::u16string> results;
        std::vector<std::vector<std::u16string>> cited;
        std::vector<bool> quotes;
        int lists = 0;
    };
    // Reopens the saved file and walks fields 1 to Count() in order. Reference lists are only
    // counted. Each citation field adds its result, its quote flag and the Uuids decoded from its
    // data into a fresh TitleMan. If the file cannot be opened, an empty Fields is returned.
    Fields Read() {
        Fields read;
        auto document = Reopen();
        if (!document) {
            return read;
        }
        for (int i = 1; i <= document->Fields().Count(); ++i) {
            WordField* field = document->Fields().Item(i);
            if (IsReferenceListField(*field)) {
                ++read.lists;
            }
            if (!IsCitationField(*field)) {
                continue;
            }
            read.results.push_back(field->Result());
            read.quotes.push_back(IsQuoteField(*field));
            TitleMan titles;
            std::vector<int> indexes;
            EXPECT_TRUE(ReadPayload(field->Data(), titles, indexes, false).ok);
            std::vector<std::u16string> uuids;
            for (const int index : indexes) {
                uuids.push_back(titles.GetAt(index)->Uuid());
            }
            read.cited.push_back(uuids);
        }
        return read;
    }

    TempDir dir;
    std::string library, smith, brown, file;
};

TEST_F(DocCiteCli, CiteQuoteEditStyleAndUpdate) {
    Outcome cite = Doc({"cite", file, "--after", "Fishes swim", smith, brown});
    ASSERT_EQ(cite.code, 0) << cite.err;
    Fields fields = Read();
    ASSERT_EQ(fields.results.size(), 1u);
    // The result orders by author, Brown before Smith, while the cited list keeps the command's
    // order.
    EXPECT_EQ(fields.results[0], u"(Brown, 1999; Smith & Jones, 2001)");
    EXPECT_EQ(fields.cited[0], (std::vector<std::u16string>{U16(smith), U16(brown)}));
    // The first citation also brings one reference list into the document.
    EXPECT_EQ(fields.lists, 1);

    Outcome quote = Doc({"quote", file, "--after", "Water is shallow", brown});
    ASSERT_EQ(quote.code, 0) << quote.err;
    fields = Read();
    ASSERT_EQ(fields.results.size(), 2u);
    // Fields are read in document order, so the quote placed after the second sentence comes
    // second.
    EXPECT_EQ(fields.quotes, (std::vector<bool>{false, true}));
    EXPECT_EQ(fields.results[1], u"Brown (1999)");

    // Citing a title the field holds already: reported, and the field stays as it was.
    Outcome again = Doc({"cite", file, "--after", "Fishes swim", brown});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.err.find("You have already cited this reference here in the text."),
              std::string::npos)
        << again.err;
    EXPECT_EQ(Read().cited[0], (std::vector<std::u16string>{U16(smith), U16(brown)}));

    // Edit removes Smith from the first citation (the insertion point just after it).
    auto document = Reopen();
    WordField* first = nullptr;
    for (int i = 1; i <= document->Fields().Count() && !first; ++i) {
        if (IsCitationField(*document->Fields().Item(i))) {
            first = document->Fields().Item(i);
        }
    }
    ASSERT_TRUE(first);
    // Finds the first citation field, then points the edit one past its result range.
    const std::string at = std::to_string(first->ResultRange()->End() + 1);
    Outcome edit = Doc({"edit", file, "--at", at, "--remove", smith});
    ASSERT_EQ(edit.code, 0) << edit.err;
    fields = Read();
    EXPECT_EQ(fields.cited[0], std::vector<std::u16string>{U16(brown)});
    EXPECT_EQ(fields.results[0], u"(Brown, 1999)");

    // The style stays chosen for the later commands.
    Outcome style = Doc({"style", file, "Vancouver"});
    ASSERT_EQ(style.code, 0) << style.err;
    fields = Read();
    EXPECT_EQ(fields.results[0], u"[1]");
    // --no-refresh updates from the titles stored in the fields without rereading the library.
    Outcome update = Doc({"update", file, "--no-refresh"});
    ASSERT_EQ(update.code, 0) << update.err;
    fields = Read();
    EXPECT_EQ(fields.results[0], u"[1]");
    EXPECT_EQ(fields.lists, 1);
}

TEST_F(DocCiteCli, UpdateRefreshesFromTheLibrary) {
    // Position 6 falls inside the first sentence, so the first field read is this citation.
    ASSERT_EQ(Doc({"cite", file, "--at", "6", smith}).code, 0);
    ASSERT_EQ(Bibliant({"--library", library, "edit", smith, "--field", "Year=2004"}).code, 0);
    ASSERT_EQ(Doc({"update", file, "--no-refresh"}).code, 0);
    // The field still shows 2001 because --no-refresh used the copy stored in the field. A plain
    // update reads the edited year from the library.
    EXPECT_EQ(Read().results[0], u"(Smith & Jones, 2001)");
    ASSERT_EQ(Doc({"update", file}).code, 0);
    EXPECT_EQ(Read().results[0], u"(Smith & Jones, 2004)");
}

// Usage errors exit with code 2 and failed commands with code 1. Each case also checks that the
// expected text appears in standard error.
TEST_F(DocCiteCli, Refusals) {
    const struct {
        std::vector<std::string> args;
        int code;
        const char* error;
    } cases[] = {
        {{"cite", file, smith}, 2, "--at POS or --after TEXT"},
        {{"cite", file, "--at", "1", "--after", "x", smith}, 2, "--at POS or --after TEXT"},
        {{"cite", file, "--at", "one", smith}, 2, "--at needs a position"},
        // Without Uuids the running program's selection is asked for; none runs here.
        {{"cite", file, "--at", "1"}, 1, "no running program to take the selected titles from"},
        {{"cite", file, "--after", "no such text", smith}, 1, "is not in the document"},
        {{"cite", file, "--at", "1", "{00000000-0000-0000-0000-000000000000}"},
         1,
         "no title with the identifier"},
        {{"edit", file, "--at", "3"},
         1,
         "Place cursor on references to edit before clicking the Edit button"},
        {{"style", file, "No such style"}, 1, "no style named"},
        {{"update", (dir.path() / "missing.docx").string()}, 1, ""},
    };
    // The empty expected text for the missing file matches any error output, so that case checks
    // only the exit code.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Outcome run = Doc(c.args);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    // None of the refused commands may have written a citation into the document.
    EXPECT_EQ(Read().results.size(), 0u);

    // Without --yes and without a terminal the confirmation is refused.
    Outcome refused = Bibliant({"--library", library, "doc", "cite", file, "--at", "1", smith});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("Would you like to cite the selected title?"), std::string::npos)
        << refused.err;
    EXPECT_EQ(Read().results.size(), 0u);
}

} // namespace
