// Bibliant - personal reference manager.
// The folder tree's counts as titles come, move and go.
#include "app/folder_tree.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vellox;

namespace {

TEST(FolderTree, CountsFollowTitlesUpTheTree) {
    FolderTree tree;
    FolderTree::NodeId a = tree.AddTitle(0, u"Reviews\\2001\\", 3);
    tree.AddTitle(1, u"reviews\\", 3);
    FolderTree::NodeId reviews = tree.FindFolder(u"REVIEWS\\");
    ASSERT_NE(reviews, FolderTree::kNone);
    EXPECT_EQ(tree.Value(reviews), -3 - 2);
    EXPECT_EQ(tree.TitleCount(tree.Root()), 2);
    EXPECT_EQ(tree.FolderPath(a), u"Reviews\\2001\\");

    // Moving into the deleted titles' folder moves the count along.
    ASSERT_NE(tree.EnsureFolder(u"Deleted Items\\"), FolderTree::kNone);
    FolderTree::NodeId moved = tree.MoveTitle(a, u"Deleted Items\\");
    ASSERT_NE(moved, FolderTree::kNone);
    EXPECT_EQ(tree.TitleIndex(moved), 0);
    EXPECT_EQ(tree.DeletedCount(), 1);
    EXPECT_EQ(tree.TitleCount(reviews), 1);
    EXPECT_EQ(tree.TitleCount(tree.Root()), 2);
    EXPECT_EQ(tree.MoveTitle(moved, u"Nowhere\\"), FolderTree::kNone);

    // A folder made later still comes before the titles.
    FolderTree::NodeId later = tree.EnsureFolder(u"Reviews\\Later\\");
    ASSERT_FALSE(tree.Children(reviews).empty());
    EXPECT_EQ(tree.Children(reviews).front(), tree.FindFolder(u"Reviews\\2001\\"));
    EXPECT_EQ(tree.Children(reviews)[1], later);

    EXPECT_TRUE(tree.RemoveFolder(u"Reviews\\"));
    EXPECT_EQ(tree.TitleCount(tree.Root()), 1);
    EXPECT_FALSE(tree.RemoveFolder(u""));
    EXPECT_EQ(tree.EnsureFolder(u"A\\\\B\\"), FolderTree::kNone);
}

// Titles filed one after another into the same folder, with the folder removed, renamed or
// the tree cleared in between: each lands in the folder its path names at that moment.
TEST(FolderTree, TitlesFollowFoldersThatChangeBetweenThem) {
    FolderTree tree;
    FolderTree::NodeId first = tree.AddTitle(0, u"A\\", 2);
    FolderTree::NodeId a = tree.Parent(first);
    EXPECT_TRUE(tree.RemoveFolder(u"A\\"));
    // Freed nodes are reused: the next folder may get the old folder's number.
    FolderTree::NodeId b = tree.EnsureFolder(u"B\\");
    FolderTree::NodeId again = tree.AddTitle(1, u"A\\", 2);
    ASSERT_NE(again, FolderTree::kNone);
    EXPECT_EQ(tree.FolderPath(again), u"A\\");
    EXPECT_NE(tree.Parent(again), b);
    EXPECT_EQ(tree.TitleCount(tree.FindFolder(u"A\\")), 1);
    EXPECT_EQ(tree.TitleCount(b), 0);

    // After a rename the old path names a new folder.
    a = tree.Parent(again);
    tree.Rename(a, u"Renamed");
    FolderTree::NodeId third = tree.AddTitle(2, u"A\\", 2);
    EXPECT_NE(tree.Parent(third), a);
    EXPECT_EQ(tree.TitleCount(a), 1);
    EXPECT_EQ(tree.TitleCount(tree.FindFolder(u"A\\")), 1);

    tree.Clear();
    FolderTree::NodeId fourth = tree.AddTitle(3, u"A\\", 2);
    EXPECT_EQ(tree.FolderPath(fourth), u"A\\");
    EXPECT_EQ(tree.TitleCount(tree.Root()), 1);
}

// A view that mirrors the tree hears of every change of its shape right after it, a removal
// before the node's number is used again.
TEST(FolderTree, ShapeHooksTellEveryChangeInOrder) {
    FolderTree tree;
    std::vector<std::string> heard;
    tree.onShape.added = [&](FolderTree::NodeId node) {
        heard.push_back("added " + std::to_string(node) + " under " +
                        std::to_string(tree.Parent(node)));
    };
    tree.onShape.removed = [&](FolderTree::NodeId node, FolderTree::NodeId parent) {
        EXPECT_FALSE(tree.Exists(node));
        heard.push_back("removed " + std::to_string(node) + " from " + std::to_string(parent));
    };
    tree.onShape.renamed = [&](FolderTree::NodeId node) {
        heard.push_back("renamed " + std::to_string(node));
    };
    tree.onShape.ticked = [&](FolderTree::NodeId node) {
        heard.push_back("ticked " + std::to_string(node));
    };
    tree.onShape.cleared = [&] { heard.push_back("cleared"); };

    const FolderTree::NodeId title = tree.AddTitle(0, u"A\\B\\", 3); // A=2, B=3, title=4
    tree.EnsureFolder(u"C\\");                                       // 5
    const FolderTree::NodeId moved = tree.MoveTitle(title, u"C\\");
    EXPECT_EQ(moved, title); // the freed number comes back at once
    tree.Rename(tree.FindFolder(u"C\\"), u"D");
    tree.SetTicked(tree.Root(), true);
    EXPECT_TRUE(tree.RemoveFolder(u"A\\"));
    tree.RemoveTitle(moved);
    tree.Clear();
    const std::vector<std::string> expected = {
        "added 2 under 1",  "added 3 under 2",  "added 4 under 3", "added 5 under 1",
        "removed 4 from 3", "added 4 under 5",  "renamed 5",       "ticked 1",
        "removed 2 from 1", "removed 4 from 5", "cleared"};
    EXPECT_EQ(heard, expected);
}

} // namespace
