// Bibliant - personal reference manager.
// The folder tree's counts as titles come, move and go.
#include "app/folder_tree.h"

#include <gtest/gtest.h>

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

} // namespace
