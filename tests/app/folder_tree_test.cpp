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
    EXPECT_EQ(tree.Children(reviews).front(), tree.FindFolder(u"Reviews\\2001\\"));
    EXPECT_EQ(tree.Children(reviews)[1], later);

    EXPECT_TRUE(tree.RemoveFolder(u"Reviews\\"));
    EXPECT_EQ(tree.TitleCount(tree.Root()), 1);
    EXPECT_FALSE(tree.RemoveFolder(u""));
    EXPECT_EQ(tree.EnsureFolder(u"A\\\\B\\"), FolderTree::kNone);
}

} // namespace
