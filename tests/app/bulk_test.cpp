// Bibliant - personal reference manager.
// Deleting and moving several titles at once on the workers, in a real library: the two
// stages of deletion, the questions, the progress texts, Cancel, and a move cut short by a
// crash.
#include "library_support.h"
#include "platform/messages.h"
#include "store/TitleMan.h"
#include "store/title_files.h"
#include "styles/Style.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace vellox::test {
namespace {

namespace fs = std::filesystem;

class BulkTest : public LibraryTest {
protected:
    void Open() {
        ASSERT_TRUE(dlg.CreateLibrary(LibraryPath()));
        WaitLoaded();
        ui.ClearEvents();
    }
    // The node of the title with `title`, or kNone.
    FolderTree::NodeId NodeOf(std::u16string_view title) {
        FolderTree::NodeId found = FolderTree::kNone;
        Walk(dlg.Tree().Root(), [&](FolderTree::NodeId node) {
            const CTitle* record = dlg.TitleOfNode(node);
            if (record && record->GetField(u"Title") == title) {
                found = node;
            }
        });
        return found;
    }
    void Walk(FolderTree::NodeId node, const std::function<void(FolderTree::NodeId)>& visit) {
        for (FolderTree::NodeId child : dlg.Tree().Children(node)) {
            visit(child);
            Walk(child, visit);
        }
    }
    // Title -> folder of every managed record, and the same as the tree shows it.
    std::map<std::u16string, std::u16string> Records() {
        std::map<std::u16string, std::u16string> records;
        for (int i = 0; i < dlg.Titles().GetCount(); ++i) {
            if (const CTitle* title = dlg.Titles().GetAt(i)) {
                EXPECT_TRUE(records.emplace(title->GetField(u"Title"), title->Folder()).second)
                    << "each title once";
            }
        }
        return records;
    }
    std::map<std::u16string, std::u16string> TreeRecords() {
        std::map<std::u16string, std::u16string> records;
        Walk(dlg.Tree().Root(), [&](FolderTree::NodeId node) {
            if (const CTitle* title = dlg.TitleOfNode(node)) {
                records[title->GetField(u"Title")] = dlg.Tree().FolderPath(node);
            }
        });
        return records;
    }
    // What a fresh load of the library finds.
    std::map<std::u16string, std::u16string> Reloaded() {
        EXPECT_TRUE(dlg.OpenLibrary(u""));
        EXPECT_TRUE(dlg.OpenLibrary(LibraryPath()));
        WaitLoaded();
        return Records();
    }
    size_t FilesIn(const fs::path& folder) {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            count += entry.is_regular_file() ? 1 : 0;
        }
        return count;
    }
};

using Folders = std::map<std::u16string, std::u16string>;

// Delete moves a selection with any title outside "Deleted Items\" into it; a selection wholly
// inside it is removed for good after the question.
TEST_F(BulkTest, DeleteTakesTwoStages) {
    PutTitle(u"", u"Alpha");
    PutTitle(u"Reviews\\", u"Beta");
    PutTitle(u"Deleted Items\\Old\\", u"Gamma");
    PutTitle(u"Reviews\\", u"Delta");
    Open();
    dlg.Tree().SetTicked(NodeOf(u"Alpha"), true);
    dlg.Tree().SetTicked(NodeOf(u"Beta"), true);
    dlg.Tree().SetTicked(NodeOf(u"Gamma"), true);
    const CTitle* gamma = dlg.TitleOfNode(NodeOf(u"Gamma"));
    ASSERT_NE(gamma, nullptr);
    // A repository PDF goes along with its title, and away with it at the end.
    const std::string gammaPdf = ToUtf8(RepositoryPdfName(*gamma));
    WriteFile(FilesRoot() / "Deleted Items" / "Old" / gammaPdf, "%PDF");

    ui.PushAnswer(Answer::Ok);
    dlg.DeleteSelectedTitles();
    EXPECT_EQ(
        ui.Texts("okcancel"),
        std::vector<std::u16string>{u"Press OK to move the selected 3 titles to Deleted Items\\"});
    ASSERT_FALSE(ui.Texts("progress").empty());
    EXPECT_EQ(ui.Texts("progress").front(), u"VELLOX - Moving Titles");
    EXPECT_EQ(dlg.LastBulkMove().done, 3);
    EXPECT_EQ(dlg.LastBulkMove().failed, 0);
    const Folders firstStage = {{u"Alpha", u"Deleted Items\\"},
                                {u"Beta", u"Deleted Items\\"},
                                {u"Gamma", u"Deleted Items\\"},
                                {u"Delta", u"Reviews\\"}};
    EXPECT_EQ(Records(), firstStage);
    EXPECT_EQ(TreeRecords(), firstStage);
    EXPECT_EQ(dlg.Tree().DeletedCount(), 3);
    EXPECT_TRUE(fs::exists(FilesRoot() / "Deleted Items" / gammaPdf));
    EXPECT_EQ(Reloaded(), firstStage);

    // All three now lie in "Deleted Items\": the second stage removes them.
    ui.ClearEvents();
    dlg.Tree().SetTicked(dlg.Tree().FindFolder(u"Deleted Items\\"), true);
    ui.PushAnswer(Answer::Ok);
    dlg.DeleteSelectedTitles();
    EXPECT_EQ(ui.Texts("okcancel"),
              std::vector<std::u16string>{
                  u"Please click OK to remove the selected 3 titles from your Bibliant library."});
    EXPECT_EQ(dlg.LastBulkDelete().done, 3);
    EXPECT_EQ(Records(), (Folders{{u"Delta", u"Reviews\\"}}));
    EXPECT_EQ(FilesIn(FilesRoot() / "Deleted Items"), 0u) << "title files and the PDF are gone";
    EXPECT_EQ(Reloaded(), (Folders{{u"Delta", u"Reviews\\"}}));
}

// The question for one title names it, and Cancel changes nothing.
TEST_F(BulkTest, FinalDeleteOfOneTitleShowsItsEntry) {
    PutTitle(u"Deleted Items\\", u"Alpha");
    PutTitle(u"Deleted Items\\", u"Beta");
    Open();
    std::vector<std::u16string> style(CStyle::kFieldCount);
    style[CStyle::kName] = u"Plain";
    style[CStyle::kArticleTemplate] = u"AU. TITLE.";
    app.Styles().DefaultStyle().SetFields(style);
    dlg.Tree().SetTicked(NodeOf(u"Beta"), true);
    dlg.Tree().Select(NodeOf(u"Alpha")); // highlighted and not ticked: it alone is selected
    ui.PushAnswer(Answer::Cancel);
    dlg.DeleteSelectedTitles();
    ASSERT_EQ(ui.Texts("okcancel").size(), 1u);
    const std::u16string question = ui.Texts("okcancel")[0];
    const std::u16string head =
        u"Please click OK to remove the selected title from your Bibliant library.\n";
    EXPECT_EQ(question.substr(0, head.size()), head);
    EXPECT_NE(question.find(u"Alpha"), std::u16string::npos);
    EXPECT_EQ(question.find(u"Beta"), std::u16string::npos);
    EXPECT_EQ(Records().size(), 2u);
    EXPECT_TRUE(ui.Texts("progress").empty());
}

// The selection rule and the questions of Move To Folder and its confirmation.
TEST_F(BulkTest, MoveAsksAndMovesTheSelection) {
    PutTitle(u"A\\", u"One");
    PutTitle(u"A\\", u"Two");
    PutTitle(u"B\\", u"Three");
    Open();
    const struct {
        std::vector<std::u16string> ticked;
        std::u16string highlighted;
        std::optional<std::u16string> folder; // the chooser's answer
        Answer confirm;
        std::vector<std::u16string> questions;
        Folders after;
    } cases[] = {
        {{},
         u"One",
         u"",
         Answer::Ok,
         {u"Choose a folder to move the selected title into.",
          u"Press OK to move the selected 1 title to your main library folder"},
         {{u"One", u""}, {u"Two", u"A\\"}, {u"Three", u"B\\"}}},
        {{u"Two", u"Three"},
         u"Two",
         u"C",
         Answer::Ok,
         {u"Choose a folder to move the selected 2 titles into.",
          u"Press OK to move the selected 2 titles to C\\"},
         {{u"One", u""}, {u"Two", u"C\\"}, {u"Three", u"C\\"}}},
        {{u"Two"},
         u"",
         u"A\\",
         Answer::Cancel,
         {u"Choose a folder to move the selected title into.",
          u"Press OK to move the selected 1 title to A\\"},
         {{u"One", u""}, {u"Two", u"C\\"}, {u"Three", u"C\\"}}},
        {{u"One"},
         u"",
         std::nullopt,
         Answer::Ok,
         {u"Choose a folder to move the selected title into."},
         {{u"One", u""}, {u"Two", u"C\\"}, {u"Three", u"C\\"}}},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.questions.empty());
        SCOPED_TRACE(ToUtf8(c.questions.back()));
        ui.ClearEvents();
        dlg.Tree().SetTicked(dlg.Tree().Root(), false);
        for (const std::u16string& title : c.ticked) {
            dlg.Tree().SetTicked(NodeOf(title), true);
        }
        dlg.Tree().Select(c.highlighted.empty() ? FolderTree::kNone : NodeOf(c.highlighted));
        ui.PushText(c.folder);
        ui.PushAnswer(c.confirm);
        dlg.MoveSelectedTitles();
        std::vector<std::u16string> asked = ui.Texts("folder");
        for (const std::u16string& text : ui.Texts("okcancel")) {
            asked.push_back(text);
        }
        EXPECT_EQ(asked, c.questions);
        EXPECT_EQ(Records(), c.after);
        EXPECT_EQ(TreeRecords(), c.after);
    }
    EXPECT_EQ(Reloaded(), (Folders{{u"One", u""}, {u"Two", u"C\\"}, {u"Three", u"C\\"}}));

    // Nothing selected.
    ui.ClearEvents();
    dlg.Tree().Select(FolderTree::kNone);
    dlg.MoveSelectedTitles();
    dlg.DeleteSelectedTitles();
    EXPECT_EQ(ui.Texts("message"),
              (std::vector<std::u16string>{u"No titles selected.", u"No titles selected."}));
}

// A move into the folder a title lies in keeps both titles apart with "/copy/N/".
TEST_F(BulkTest, MoveIntoItsOwnFolderGivesACopyPrefix) {
    PutTitle(u"A\\", u"One");
    Open();
    for (const std::u16string expected : {u"/copy/1/One", u"/copy/2/One"}) {
        ui.PushAnswer(Answer::Ok);
        const auto inA = dlg.Tree().Children(dlg.Tree().FindFolder(u"A\\"));
        ASSERT_FALSE(inA.empty());
        ASSERT_TRUE(dlg.StartBulkMove({inA.front()}, u"A\\"));
        ASSERT_EQ(Records().size(), 1u);
        EXPECT_EQ(dlg.Titles().GetAt(0)->StoredText(u"Title"), expected);
        EXPECT_EQ(FilesIn(FilesRoot() / "A"), 1u);
    }
}

// Cancel stops after the title in hand: with the display cancelled at the third progress text,
// three titles are handled and the rest stay where they were; the counts and texts agree.
TEST_F(BulkTest, CancelStopsAfterTheCurrentTitle) {
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "move" : "delete");
        const std::u16string folder = kind == 0 ? u"Src\\" : u"Deleted Items\\";
        std::vector<FolderTree::NodeId> nodes;
        for (int i = 1; i <= 5; ++i) {
            PutTitle(folder, u"Title " + FromNumber(i));
        }
        Open();
        for (int i = 1; i <= 5; ++i) {
            nodes.push_back(NodeOf(u"Title " + FromNumber(i)));
        }
        ui.CancelProgressAfter(2);
        if (kind == 0) {
            ui.PushAnswer(Answer::Ok);
            ASSERT_TRUE(dlg.StartBulkMove(nodes, u"Dst\\"));
            EXPECT_EQ(dlg.LastBulkMove().done, 3);
            EXPECT_EQ(dlg.Tree().TitleCount(dlg.Tree().FindFolder(u"Dst\\")), 3);
            EXPECT_EQ(FilesIn(FilesRoot() / "Src"), 2u);
        } else {
            ASSERT_TRUE(dlg.StartBulkDelete(nodes));
            EXPECT_EQ(dlg.LastBulkDelete().done, 3);
            EXPECT_EQ(FilesIn(FilesRoot() / "Deleted Items"), 2u);
        }
        EXPECT_EQ(Records().size(), kind == 0 ? 5u : 2u);
        const std::u16string verb = kind == 0 ? u"Moving" : u"Deleting";
        const std::vector<std::u16string> progress = ui.Texts("progress");
        ASSERT_EQ(progress.size(), 5u) << "caption, first text, three titles";
        EXPECT_EQ(progress[1], verb + u" titles...");
        EXPECT_EQ(progress[4], verb + u" title 3 of 5...\nSmith, J.");
        EXPECT_EQ(ui.Texts("progress-end").size(), 1u);
        ui.CancelProgressAfter(-1);
        ASSERT_TRUE(dlg.OpenLibrary(u""));
        fs::remove_all(FilesRoot());
    }
}

// A title whose file cannot be moved stays where it was, in the tree and in the record, and
// the error reaches the status line; the others still move. Deleting a title whose file has
// gone leaves it and logs why.
TEST_F(BulkTest, FailuresDoNotStopTheRun) {
    PutTitle(u"Src\\", u"Kept");
    PutTitle(u"Src\\", u"Gone");
    Open();
    const std::vector<FolderTree::NodeId> nodes = {NodeOf(u"Gone"), NodeOf(u"Kept")};
    fs::remove(FilesRoot() / "Src" / ToUtf8(TitleFileNameOf(*dlg.TitleOfNode(nodes[0]))));
    ui.PushAnswer(Answer::Ok);
    ASSERT_TRUE(dlg.StartBulkMove(nodes, u"Dst\\"));
    EXPECT_EQ(dlg.LastBulkMove().done, 1);
    EXPECT_EQ(dlg.LastBulkMove().failed, 1);
    const Folders after = {{u"Gone", u"Src\\"}, {u"Kept", u"Dst\\"}};
    EXPECT_EQ(Records(), after);
    EXPECT_EQ(TreeRecords(), after);
    EXPECT_FALSE(dlg.Status().Text().empty());

    ASSERT_TRUE(dlg.StartBulkDelete({NodeOf(u"Gone")}));
    EXPECT_EQ(dlg.LastBulkDelete().failed, 1);
    EXPECT_EQ(Records(), after);
    ASSERT_GT(dlg.Log().Count(), 0u);
    EXPECT_NE(dlg.Log().Entries().back().find(Message(kMsgTitleDoesNotExist)),
              std::u16string::npos);
}

int g_killAt = 0;
void KillAtItem(int item) {
    if (item == g_killAt) {
        raise(SIGKILL);
    }
}

// A process killed in the middle of a bulk move, after a title's file was renamed and before
// its record learnt of it, loses no title: the next load finds every title once.
TEST_F(BulkTest, KilledMoveLosesNoTitle) {
    for (int i = 1; i <= 4; ++i) {
        PutTitle(u"Src\\", u"Title " + FromNumber(i));
    }
    Open();
    std::vector<FolderTree::NodeId> nodes;
    for (int i = 1; i <= 4; ++i) {
        nodes.push_back(NodeOf(u"Title " + FromNumber(i)));
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        g_killAt = 2;
        detail::bulkMoveStageHook = KillAtItem;
        ui.PushAnswer(Answer::Ok);
        dlg.StartBulkMove(nodes, u"Dst\\");
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    const Folders reloaded = Reloaded();
    ASSERT_EQ(reloaded.size(), 4u);
    int moved = 0;
    for (const auto& [title, folder] : reloaded) {
        moved += folder == u"Dst\\" ? 1 : 0;
    }
    EXPECT_EQ(moved, 2) << "the two titles whose files were renamed";
    EXPECT_EQ(FilesIn(FilesRoot() / "Src") + FilesIn(FilesRoot() / "Dst"), 4u);
}

} // namespace
} // namespace vellox::test
