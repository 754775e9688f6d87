// Bibliant - personal reference manager.
// bibliant doc adopt run as a separate process: the Zotero document of the corpus adopted into
// a library in a temp folder, then formatted by bibliant doc update in our styles.
#include "addin/citation_field.h"
#include "addin/docx_document.h"
#include "cli_runner.h"
#include "platform/system.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace vellox;
using namespace vellox::test;
namespace fs = std::filesystem;

namespace {

// Runs the built command-line program as a separate process on a copy of a corpus document. It
// adopts the document's foreign citations into a fresh library, updates the document in the
// program's styles, and checks the fields written into the file. Doc puts the global options
// before the doc subcommand, and Reopen reads the saved document back. Before each test, SetUp
// resets the user data folder and creates the library.
class DocAdoptCli : public ::testing::Test {
protected:
    ShippedFiles styles{VELLOX_BUILD_PROGRAM_DIR};
    void SetUp() override {
        // Clearing and recreating the user data folder keeps state from earlier runs out of this
        // test.
        fs::remove_all(UserDataFolder());
        fs::create_directories(UserDataFolder());
        library = (dir.path() / "Adopt.library").string();
        ASSERT_EQ(Bibliant({"library", "create", library}).code, 0);
        file = (dir.path() / "paper.docx").string();
        fs::copy_file(CorpusDir("docx") / "pandoc_zotero_citations.docx", file);
    }
    Outcome Doc(std::vector<std::string> args, bool json = false) {
        args.insert(args.begin(), {"--library", library, "doc"});
        if (json) {
            args.insert(args.begin(), "--json");
        }
        return Bibliant(args);
    }
    std::unique_ptr<DocxDocument> Reopen() {
        std::u16string error;
        auto document = DocxDocument::Open(file, error);
        EXPECT_TRUE(document) << Utf8(error);
        return document;
    }

    TempDir dir;
    std::string library;
    std::string file;
};

TEST_F(DocAdoptCli, AdoptThenUpdateFormatsTheZoteroDocumentInOurStyle) {
    const Outcome adopt = Doc({"adopt", file});
    ASSERT_EQ(adopt.code, 0) << adopt.err;
    EXPECT_EQ(adopt.out, "Citations adopted: 3\nTitles added: 3\nTitles reused: 0\n"
                         "Reference lists adopted: 1\nFields left untouched: 0\n");
    const Outcome list = Bibliant({"--library", library, "list"});
    ASSERT_EQ(list.code, 0) << list.err;
    // The list prints one line per title, and here those are the three adopted items.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 3) << list.out;

    const Outcome update = Doc({"update", file, "--no-refresh"});
    ASSERT_EQ(update.code, 0) << update.err;
    auto document = Reopen();
    ASSERT_TRUE(document);
    // Fields are numbered from 1: the three citations come first and the reference list is the
    // fourth.
    ASSERT_EQ(document->Fields().Count(), 4);
    int citations = 0;
    for (int i = 1; i <= 3; ++i) {
        citations += IsCitationField(*document->Fields().Item(i)) ? 1 : 0;
    }
    EXPECT_EQ(citations, 3);
    WordField* references = document->Fields().Item(4);
    ASSERT_TRUE(IsReferenceListField(*references));
    // The formatted entries show the authors' names and the journal, so the reference list was
    // really rendered.
    for (const char16_t* entry : {u"Smith", u"Boer", u"Bellomo", u"Climate Dynamics"}) {
        EXPECT_NE(references->Result().find(entry), std::u16string::npos) << Utf8(entry);
    }

    // Once ours, the document has nothing left to adopt.
    const Outcome again = Doc({"adopt", file}, true);
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.out.find("\"citationsAdopted\":0"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("\"untouched\":[]"), std::string::npos) << again.out;
}

} // namespace
