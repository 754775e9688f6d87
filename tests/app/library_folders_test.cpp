// Bibliant - personal reference manager.
// Creating, renaming and deleting library folders through the main window, headless.
#include "library_support.h"
#include "platform/messages.h"
#include "store/library_file.h"
#include "styles/text/string_tools.h"

using namespace vellox;
using namespace vellox::test;
namespace fs = std::filesystem;

namespace {

// The exact text shown for any refused folder name; the tests compare message texts against it
// rather than repeating the wording.
const std::u16string kInvalidName = Message(kMsgInvalidFolderName);

// Fixture: a library whose Reviews folder nests 2001 and 2001\Spring, with one title at each
// level, plus the directories Holder, Holder\Empty and Taken, which hold no title files.
class LibraryFoldersTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        std::u16string error;
        // The library file must exist before OpenLibrary; the titles saved next go under
        // FilesRoot(), the ".files" directory beside it.
        ASSERT_TRUE(WriteLibraryFile(dir.path() / "Bib.library", error));
        PutTitle(u"Reviews\\", u"Heart");
        PutTitle(u"Reviews\\2001\\", u"Lung");
        PutTitle(u"Reviews\\2001\\Spring\\", u"Liver");
        fs::create_directories(FilesRoot() / "Holder" / "Empty");
        fs::create_directories(FilesRoot() / "Taken");
        // Opening starts the loader, and WaitLoaded pumps the loop until it is done, so the tree
        // holds every folder before a test looks one up.
        ASSERT_TRUE(dlg.OpenLibrary(LibraryPath()));
        WaitLoaded();
        // Drops whatever opening showed, so each test's ui.Texts() holds only what its own calls
        // produced.
        ui.ClearEvents();
    }
    // Paths end in a backslash, as in "Reviews\2001\"; an unknown path gives FolderTree::kNone,
    // which the tests compare against.
    FolderTree::NodeId Folder(std::u16string_view path) { return dlg.Tree().FindFolder(path); }
};

// An empty parent means a top-level folder. Each name must be refused with exactly one message,
// the invalid-name text.
TEST_F(LibraryFoldersTest, CreateRefusesNamesThatAreNoFileNames) {
    // Empty and blank names, the dot names, both path separators, a colon, a question mark and a
    // control character.
    for (const char16_t* name :
         {u"", u"  ", u".", u"..", u"old:new", u"a/b", u"a\\b", u"x?", u"tab\x01"}) {
        SCOPED_TRACE(Utf8(name));
        // Cleared on every pass so the equality check sees this name's message alone.
        ui.ClearEvents();
        EXPECT_FALSE(dlg.CreateFolder(u"", name));
        EXPECT_EQ(ui.Texts("message"), std::vector<std::u16string>{kInvalidName});
    }
    // The colon case must not have made an "old" entry next to the library file either.
    EXPECT_FALSE(fs::exists(dir.path() / "old"));
}

TEST_F(LibraryFoldersTest, CreateMakesTheNodeAndTheDirectory) {
    // Queues the answer for the next OK/Cancel question; CreateFolder asks one before it creates
    // anything.
    ui.PushAnswer(Answer::Ok);
    // The name is tidied before use: outer blanks trimmed, the inner newline and blanks reduced to
    // one space, and each word capitalised, so "  new\n topics " becomes "New Topics" in the
    // question, the tree and on disk.
    EXPECT_TRUE(dlg.CreateFolder(u"", u"  new\n topics "));
    EXPECT_EQ(ui.Texts("okcancel"),
              std::vector<std::u16string>{
                  u"Creating main library folder New Topics. Please click OK to continue."});
    EXPECT_NE(Folder(u"New Topics\\"), FolderTree::kNone);
    EXPECT_TRUE(fs::is_directory(FilesRoot() / "New Topics"));

    ui.PushAnswer(Answer::Ok);
    // The parent is matched without regard to case; the question shows the tree's own spelling
    // "Reviews\2001\" and the capitalised "Autumn".
    EXPECT_TRUE(dlg.CreateFolder(u"reviews\\2001\\", u"autumn"));
    ASSERT_FALSE(ui.Texts("okcancel").empty());
    EXPECT_EQ(ui.Texts("okcancel").back(),
              u"Creating folder Autumn within Reviews\\2001\\. Please click OK to continue.");
    EXPECT_TRUE(fs::is_directory(FilesRoot() / "Reviews" / "2001" / "Autumn"));

    // "new topics" differs from the folder made above only in case and still counts as existing;
    // "Nowhere\" is a parent the tree does not have.
    struct Refusal {
        std::u16string parent, name, message;
    } refusals[] = {
        {u"", u"new topics", u"This folder already exists."},
        {u"Nowhere\\", u"Sub",
         u"Please select the location where you want the folder to be created."},
    };
    for (const Refusal& r : refusals) {
        ui.ClearEvents();
        EXPECT_FALSE(dlg.CreateFolder(r.parent, r.name, true));
        EXPECT_EQ(ui.Texts("message"), std::vector<std::u16string>{r.message});
    }
    // Cancelling the confirmation creates nothing.
    ui.PushAnswer(Answer::Cancel);
    EXPECT_FALSE(dlg.CreateFolder(u"", u"Later"));
    EXPECT_FALSE(fs::exists(FilesRoot() / "Later"));
}

// The optional last argument reports why nothing was created.
TEST_F(LibraryFoldersTest, CreateSaysWhyItCreatedNothing) {
    // The folder dialog asks again after the first three and closes after the others.
    using Refusal = CVELLOXDlg::FolderRefusal;
    struct Case {
        const char16_t* parent;
        const char16_t* name;
        std::optional<Answer> confirmation; // unset: refused before the question
        Refusal refusal;
    } cases[] = {
        {u"", u"old:new", std::nullopt, Refusal::InvalidName},
        {u"Nowhere\\", u"Sub", std::nullopt, Refusal::NoLocation},
        {u"", u"Reviews", Answer::Ok, Refusal::Exists},
        {u"", u"Later", Answer::Cancel, Refusal::Cancelled},
        {u"", u"Fresh", Answer::Ok, Refusal::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        if (c.confirmation) {
            ui.PushAnswer(*c.confirmation);
        }
        // Preset to a value no case expects, so a call that leaves the out value untouched fails
        // the check.
        Refusal refusal = Refusal::Failed;
        // CreateFolder returns true exactly when the reported reason is None.
        EXPECT_EQ(dlg.CreateFolder(c.parent, c.name, false, &refusal), c.refusal == Refusal::None);
        EXPECT_EQ(refusal, c.refusal);
        // No question came without a scripted answer, which confirms that the first two cases ask
        // nothing.
        EXPECT_FALSE(ui.HasUnscripted());
        ui.ClearEvents();
    }
}

TEST_F(LibraryFoldersTest, RenameMovesEveryRecordBelowTheFolder) {
    ui.PushText(u"old:new"); // refused, asked again
    ui.PushText(u"..");      // refused, asked again
    ui.PushText(u"surveys");
    // The three texts answer three prompts in turn; the first two are refused with the
    // invalid-name message, and "surveys" is accepted and capitalised.
    ASSERT_TRUE(dlg.RenameFolder(Folder(u"Reviews\\")));
    ASSERT_FALSE(ui.Texts("prompt").empty());
    // The prompt names the folder without its trailing backslash.
    EXPECT_EQ(ui.Texts("prompt").front(), u"Please type a new name for folder Reviews");
    EXPECT_EQ(ui.Texts("message"), (std::vector<std::u16string>{kInvalidName, kInvalidName}));
    // The whole subtree moved on disk with the folder.
    EXPECT_TRUE(fs::is_directory(FilesRoot() / "Surveys" / "2001" / "Spring"));
    EXPECT_FALSE(fs::exists(FilesRoot() / "Reviews"));
    // Every title's own folder path is rewritten, not only the tree nodes: one title per level,
    // three in all.
    std::vector<std::u16string> folders;
    for (int i = 0; i < dlg.Titles().GetCount(); ++i) {
        folders.push_back(dlg.Titles().GetAt(i)->Folder());
    }
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::u16string>{u"Surveys\\", u"Surveys\\2001\\",
                                                    u"Surveys\\2001\\Spring\\"}));
    EXPECT_NE(Folder(u"Surveys\\2001\\Spring\\"), FolderTree::kNone);
}

TEST_F(LibraryFoldersTest, RenameRefusals) {
    // Holder is gone from disk while its node stays in the tree, which drives the "already
    // deleted" case.
    fs::remove_all(FilesRoot() / "Holder");
    struct Case {
        const char16_t* folder;
        std::optional<std::u16string> name;
        std::vector<std::u16string> messages;
    } cases[] = {
        {u"Reviews\\", u"reviews", {}},
        {u"Reviews\\",
         u"taken",
         {u"Folder could not be renamed.\nA folder with the new name you have specified already "
          u"exists."}},
        {u"Holder\\",
         u"Elsewhere",
         {u"Folder could not be renamed.\nThis folder seems to have been already deleted."}},
        {u"Reviews\\", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.folder));
        ui.ClearEvents();
        ui.PushText(c.name);
        EXPECT_FALSE(dlg.RenameFolder(Folder(c.folder)));
        EXPECT_EQ(ui.Texts("message"), c.messages);
    }
    // After all four refusals, Reviews is intact both on disk and in the tree.
    EXPECT_TRUE(fs::is_directory(FilesRoot() / "Reviews"));
    EXPECT_EQ(dlg.Tree().Name(Folder(u"Reviews\\")), u"Reviews");
}

TEST_F(LibraryFoldersTest, SelectionRulesOfRenameAndDelete) {
    // The loader puts folder nodes before title nodes, so the last child of Reviews is its title
    // Heart and not the 2001 folder.
    const auto inReviews = dlg.Tree().Children(Folder(u"Reviews\\"));
    ASSERT_FALSE(inReviews.empty());
    const FolderTree::NodeId title = inReviews.back();
    struct Case {
        FolderTree::NodeId node;
        std::u16string message;
    } cases[] = {
        {FolderTree::kNone, u"No folder is selected."},
        {dlg.Tree().Root(), u"No folder is selected."},
        {title, u"The selected item is not a folder."},
    };
    for (const Case& c : cases) {
        ui.ClearEvents();
        EXPECT_FALSE(dlg.RenameFolder(c.node));
        EXPECT_FALSE(dlg.DeleteFolder(c.node));
        // Rename and delete refuse each node with the same text, hence two equal messages per
        // case.
        EXPECT_EQ(ui.Texts("message"), (std::vector<std::u16string>{c.message, c.message}));
    }
}

TEST_F(LibraryFoldersTest, DeleteTakesOnlyEmptyFolders) {
    // A folder holding only an empty folder is not empty.
    EXPECT_FALSE(dlg.DeleteFolder(Folder(u"Holder\\")));
    EXPECT_EQ(ui.Texts("message"),
              std::vector<std::u16string>{u"Holder\\\nThis folder is not empty.\r\n\r\nYou need to "
                                          u"delete the items in the folder first."});

    // The comment further down shows that a file like this, one the program leaves itself, does
    // not keep a folder from counting as empty; Empty therefore gets the confirmation question.
    WriteFile(FilesRoot() / "Holder" / "Empty" / "{1234}.TMP.pdf", "%PDF");
    ui.PushAnswer(Answer::Cancel);
    EXPECT_FALSE(dlg.DeleteFolder(Folder(u"Holder\\Empty\\")));
    // The question names only the last part of the path, "Empty\".
    EXPECT_EQ(ui.Texts("okcancel"),
              std::vector<std::u16string>{u"Press OK to delete folder Empty\\"});
    EXPECT_TRUE(fs::exists(FilesRoot() / "Holder" / "Empty"));

    ui.PushAnswer(Answer::Ok);
    // On OK both the directory, including the file inside it, and the tree node go away.
    EXPECT_TRUE(dlg.DeleteFolder(Folder(u"Holder\\Empty\\")));
    EXPECT_FALSE(fs::exists(FilesRoot() / "Holder" / "Empty"));
    EXPECT_EQ(Folder(u"Holder\\Empty\\"), FolderTree::kNone);

    // A file the program did not leave there keeps the folder.
    WriteFile(FilesRoot() / "Holder" / "mine.txt", "keep");
    ui.ClearEvents();
    ui.PushAnswer(Answer::Ok);
    // Holder now has no subfolder, so the question is asked and answered OK; deleting then fails
    // on disk, and exactly one message reports it.
    EXPECT_FALSE(dlg.DeleteFolder(Folder(u"Holder\\")));
    ASSERT_EQ(ui.Texts("message").size(), 1u);
    EXPECT_TRUE(StartsWith(ui.Texts("message")[0], u"Folder could not be deleted.\n"));
    EXPECT_TRUE(fs::exists(FilesRoot() / "Holder" / "mine.txt"));

    // With the directory removed but the node kept, an OK still ends in the "already deleted"
    // message.
    fs::remove_all(FilesRoot() / "Holder");
    ui.ClearEvents();
    ui.PushAnswer(Answer::Ok);
    EXPECT_FALSE(dlg.DeleteFolder(Folder(u"Holder\\")));
    EXPECT_EQ(
        ui.Texts("message"),
        std::vector<std::u16string>{
            u"Folder could not be deleted.\nThis folder seems to have been already deleted."});
}

} // namespace
