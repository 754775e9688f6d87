// Bibliant - personal reference manager.
// Creating, opening, loading and closing libraries through the main window, headless.
#include "library_support.h"
#include "platform/messages.h"
#include "store/CEfileWriter.h"
#include "store/library_file.h"
#include "styles/text/string_tools.h"

using namespace vellox;
using namespace vellox::test;

namespace {

// The file names of the title nodes under `folder`, in tree order.
std::vector<std::u16string> TitleFilesUnder(CVELLOXDlg& dlg, FolderTree::NodeId folder) {
    // Folder children are written as "<Name>", so the result also shows where folders sit among
    // the titles.
    std::vector<std::u16string> names;
    for (FolderTree::NodeId child : dlg.Tree().Children(folder)) {
        if (CTitle* title = dlg.TitleOfNode(child)) {
            names.push_back(title->FileName());
        } else {
            names.push_back(u"<" + dlg.Tree().Name(child) + u">");
        }
    }
    return names;
}

TEST_F(LibraryTest, CreateWritesTheLibraryFileAndOpensIt) {
    // RecorderView records every window title it is given; the last one is checked below.
    std::vector<std::u16string>& titles = view.titles;
    titles.clear();
    // A path passed in skips the file dialog, which is why no message is expected further down.
    ASSERT_TRUE(dlg.CreateLibrary(LibraryPath("my papers.library")));
    WaitLoaded();
    std::u16string error;
    // The new file passes the library check, and its "<name>.files" directory is created beside
    // it.
    EXPECT_EQ(CheckLibraryFile(dir.path() / "my papers.library", error), LibraryCheck::Ok);
    EXPECT_TRUE(std::filesystem::is_directory(FilesRoot("my papers.library")));
    EXPECT_TRUE(dlg.IsLibraryOpen());
    // Index 0 of the recent list holds the newest library.
    EXPECT_EQ(dlg.Prefs().recentLibraries[0], LibraryPath("my papers.library"));
    ASSERT_FALSE(titles.empty());
    // The window title is the product name followed by " - " and the library's file name.
    EXPECT_EQ(titles.back(), u"Bibliant R503 - my papers.library");
    ASSERT_GT(dlg.Log().Count(), 0u);
    EXPECT_NE(dlg.Log().Entries().back().find(u"New library created."), std::u16string::npos);
    EXPECT_TRUE(ui.Texts("message").empty()) << "shown only when the path came from the dialog";

    // A second create on the same path opens the existing library instead.
    ASSERT_TRUE(dlg.CreateLibrary(LibraryPath("my papers.library")));
    ASSERT_FALSE(ui.Texts("message").empty());
    EXPECT_EQ(ui.Texts("message").back(),
              FormatMessage(u"The file %s already exists. I will not overwrite it.",
                            {LibraryPath("my papers.library")}) +
                  u"\n\nLoading the library instead.");
}

// An empty path opens the file dialog; the two queued choices answer it twice.
TEST_F(LibraryTest, CreateFromTheDialogInsistsOnTheLibraryExtension) {
    ui.PushFiles({LibraryPath("notes.txt")});
    ui.PushFiles({LibraryPath("Notes.LIBRARY")});
    ASSERT_TRUE(dlg.CreateLibrary(u""));
    // "notes.txt" is refused and the dialog is asked again; "Notes.LIBRARY" is accepted, so the
    // extension is compared without regard to case, and the success message is shown because the
    // path came from the dialog.
    EXPECT_EQ(ui.Texts("message"), (std::vector<std::u16string>{
                                       u"Bibliant libraries need to have the .library extension.",
                                       u"New library created."}));
    EXPECT_EQ(ui.Texts("files").size(), 2u);
}

TEST_F(LibraryTest, RefusedFilesLeaveTheRecentListAndKeepTheOpenLibrary) {
    ASSERT_TRUE(dlg.CreateLibrary(LibraryPath()));
    WaitLoaded();
    // A ".library" file holding a title file's header, one that is no container, and none.
    {
        // Title.library is written in the container format but holds a title file's header, so it
        // gets the tampered message, while Garbage.library gets only the generic prefix, checked
        // by StartsWith.
        CEfileWriter writer(0);
        std::u16string error;
        ASSERT_TRUE(writer.Create(dir.path() / "Title.library", error));
        writer.WriteString(u"Vellox .article File Specification 1.0\n");
        ASSERT_TRUE(writer.Close(error));
    }
    WriteFile(dir.path() / "Garbage.library", "not a container at all");
    struct Case {
        const char* file;
        std::u16string expected;
    } cases[] = {
        {"Title.library", u"Library could not be opened.\nThe .library file " +
                              ShortDisplayPath(LibraryPath("Title.library")) +
                              u" seems to have been tampered with or is not a Bibliant library."},
        {"Garbage.library", u"Library could not be opened.\n"},
        {"Missing.library",
         u"File \"" + LibraryPath("Missing.library") + u"\" could not be found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ui.ClearEvents();
        // The upper-case copy in slot 5 must still be found and blanked, so the recent list is
        // matched without regard to case.
        dlg.Prefs().recentLibraries[5] = ToUpper(LibraryPath(c.file));
        EXPECT_FALSE(dlg.OpenLibrary(LibraryPath(c.file)));
        ASSERT_EQ(ui.Texts("message").size(), 1u);
        EXPECT_TRUE(StartsWith(ui.Texts("message")[0], c.expected)) << Utf8(ui.Texts("message")[0]);
        EXPECT_EQ(dlg.Prefs().recentLibraries[5], u"");
        // A refused file leaves the library created above open.
        EXPECT_TRUE(dlg.IsLibraryOpen());
        EXPECT_EQ(dlg.LibraryPath(), LibraryPath());
    }
}

TEST_F(LibraryTest, TheEleventhLibraryPushesEntryNineOut) {
    std::vector<std::u16string> paths;
    // Eleven creates; the recent list has ten slots, 0 to 9.
    for (int i = 0; i < 11; ++i) {
        paths.push_back(LibraryPath("lib" + std::to_string(i) + ".library"));
        ASSERT_TRUE(dlg.CreateLibrary(paths.back()));
    }
    // Opening one again, in other letters, changes nothing.
    ASSERT_TRUE(dlg.OpenLibrary(paths[3]));
    // Slot 4 holds paths[3]; upper-casing it and opening paths[3] again must neither move nor
    // duplicate the entry, hence EqualsNoCase below.
    dlg.Prefs().recentLibraries[4] = ToUpper(dlg.Prefs().recentLibraries[4]);
    ASSERT_TRUE(dlg.OpenLibrary(paths[3]));
    WaitLoaded();
    const auto& recent = dlg.Prefs().recentLibraries;
    // Expected layout: slot 0 holds the newest, paths[10], and slots 1 to 9 hold paths[0] to
    // paths[8] in order, so paths[9] is the one that fell out.
    EXPECT_EQ(recent[0], paths[10]);
    for (int i = 1; i < 10; ++i) {
        EXPECT_TRUE(EqualsNoCase(recent[static_cast<size_t>(i)], paths[static_cast<size_t>(i - 1)]))
            << i;
    }
    auto items = dlg.RecentLibraryItems();
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[9].command, 32824);
    EXPECT_EQ(items[0].text, paths[10]); // as it is: the file system tells case apart
}

// Every title has the same authors, so the order is judged from the file names given here;
// alphabetically ABC_BROWN would come first, yet the expected order differs.
TEST_F(LibraryTest, LoaderSkipsTempAndSortsFoldersFirstThenByAuthors) {
    std::u16string error;
    ASSERT_TRUE(WriteLibraryFile(dir.path() / "Bib.library", error));
    PutTitle(u"Reviews\\", u"Heart", "ZED_ADAMS HEART.article");
    PutTitle(u"Reviews\\", u"Lung", "ABC_BROWN LUNG.article");
    PutTitle(u"Reviews\\", u"Liver", "A_@0022BAKER@0022 LIVER.article");
    PutTitle(u"Reviews\\", u"Kidney", "M.article");
    PutTitle(u"Reviews\\Sub\\", u"Bone");
    // Both spellings of TEMP are skipped with their titles, while "Temp Notes" is kept; seven
    // titles remain: Heart, Lung, Liver, Kidney, Bone, Kept and Top.
    PutTitle(u"TEMP\\", u"Viewing copy");
    PutTitle(u"temp\\", u"Another viewing copy");
    PutTitle(u"Temp Notes\\", u"Kept");
    PutTitle(u"", u"Top");
    // Of these three files only the broken title is logged; the text file and the half-saved one
    // are passed over silently.
    WriteFile(FilesRoot() / "Reviews" / "broken.article", "junk");
    WriteFile(FilesRoot() / "Reviews" / "readme.txt", "not a title");
    WriteFile(FilesRoot() / "Reviews" / (std::string(kSavingPrefix) + "x.article"), "half");

    ASSERT_TRUE(dlg.OpenLibrary(LibraryPath()));
    // OpenLibrary returns while the loader is still running, and the library already counts as
    // open.
    EXPECT_TRUE(dlg.IsLibraryOpen()) << "open while loading";
    WaitLoaded();
    FolderTree& tree = dlg.Tree();
    EXPECT_EQ(dlg.Titles().GetCount(), 7);
    EXPECT_EQ(tree.TitleCount(tree.Root()), 7);
    EXPECT_EQ(tree.FindFolder(u"TEMP\\"), FolderTree::kNone);
    EXPECT_EQ(tree.FindFolder(u"temp\\"), FolderTree::kNone);
    ASSERT_NE(tree.FindFolder(u"Temp Notes\\"), FolderTree::kNone);
    const FolderTree::NodeId reviews = tree.FindFolder(u"Reviews\\");
    // The Reviews count includes Bone from the Sub folder below it, making five.
    EXPECT_EQ(tree.TitleCount(reviews), 5);
    EXPECT_EQ(tree.Value(reviews), -3 - 5);
    EXPECT_EQ(TitleFilesUnder(dlg, reviews),
              (std::vector<std::u16string>{u"<Sub>", u"M.article", u"ZED_ADAMS HEART.article",
                                           u"A_@0022BAKER@0022 LIVER.article",
                                           u"ABC_BROWN LUNG.article"}));
    // The first title loaded is selected; the broken file went to the log.
    EXPECT_NE(tree.Selected(), FolderTree::kNone);
    ASSERT_EQ(dlg.Log().Count(), 1u);
    EXPECT_NE(dlg.Log().Entries()[0].find(u"has invalid format"), std::u16string::npos);
    EXPECT_EQ(dlg.Status().Text(), u"7 title(s)");
    EXPECT_EQ(dlg.TitleOfNode(tree.Children(tree.FindFolder(u"Reviews\\Sub\\"))[0])->Folder(),
              u"Reviews\\Sub\\");
}

TEST_F(LibraryTest, OpeningAnotherLibraryStopsTheLoaderAndClearsEverything) {
    for (const char* name : {"A.library", "B.library"}) {
        std::u16string error;
        ASSERT_TRUE(WriteLibraryFile(dir.path() / name, error));
    }
    // Thirty titles keep A's loader busy long enough for B to be opened while it is still running.
    for (int i = 0; i < 30; ++i) {
        PutTitle(u"Old\\", u"Old title " + FromUtf8(std::to_string(i)), {}, "A.library");
    }
    PutTitle(u"New\\", u"New title", {}, "B.library");
    ASSERT_TRUE(dlg.OpenLibrary(LibraryPath("A.library")));
    loop.RunPending(); // the loader is under way
    ASSERT_TRUE(dlg.OpenLibrary(LibraryPath("B.library")));
    WaitLoaded();
    // Only B's title survives, so nothing A's loader had queued reached the new library.
    EXPECT_EQ(dlg.Titles().GetCount(), 1);
    EXPECT_EQ(dlg.Titles().GetAt(0)->Folder(), u"New\\");
    EXPECT_EQ(dlg.Tree().FindFolder(u"Old\\"), FolderTree::kNone);

    // Closing empties the library and the title.
    ASSERT_TRUE(dlg.OpenLibrary(u""));
    EXPECT_FALSE(dlg.IsLibraryOpen());
    EXPECT_FALSE(dlg.LibraryMenusEnabled());
    EXPECT_EQ(dlg.Titles().GetCount(), 0);
    EXPECT_EQ(dlg.Tree().NodeCount(), 1u);
    EXPECT_EQ(dlg.WindowTitle(), u"Bibliant R503");
}

TEST_F(LibraryTest, StatisticsCountDeletedItemsApart) {
    std::u16string error;
    ASSERT_TRUE(WriteLibraryFile(dir.path() / "Bib.library", error));
    for (int i = 0; i < 10; ++i) {
        // Two titles go to Deleted Items, three to Reviews and five to the top level.
        std::u16string folder = i < 2 ? u"Deleted Items\\" : (i < 5 ? u"Reviews\\" : u"");
        PutTitle(folder, u"Title number " + FromUtf8(std::to_string(i)));
    }
    ASSERT_TRUE(dlg.OpenLibrary(LibraryPath()));
    WaitLoaded();
    dlg.ShowLibraryStatistics();
    const std::u16string expected = LibraryPath() + u"\n8 items (+2 deleted)";
    EXPECT_EQ(ui.Texts("message"), std::vector<std::u16string>{expected});
    // The status line shows the same text after CleanLogText, so its newline becomes " - ".
    EXPECT_EQ(dlg.Status().Text(), CleanLogText(expected));
    EXPECT_EQ(dlg.Tree().DeletedCount(), 2);
}

} // namespace

// Loading fills the hot terms from the titles outside "Deleted Items\"; moving a title there
// takes its terms back; closing the library empties the list.
TEST_F(LibraryTest, HotTermsFollowLoadingMovesAndClosing) {
    // The titles are written after the library exists and then picked up by opening it again.
    ASSERT_TRUE(dlg.CreateLibrary(LibraryPath()));
    WaitLoaded();
    PutTitle(u"", u"Cardiac remodelling in mice");
    PutTitle(u"Reviews\\", u"Cardiac imaging");
    PutTitle(u"Deleted Items\\", u"Cardiac surgery");
    ASSERT_TRUE(dlg.OpenLibrary(LibraryPath()));
    WaitLoaded();
    // Terms are counted in lower case, once per title outside Deleted Items: two for "cardiac",
    // none for "surgery".
    EXPECT_EQ(dlg.HotTerms().CountOf(u"cardiac"), 2u);
    EXPECT_EQ(dlg.HotTerms().CountOf(u"surgery"), 0u);

    // Move the "imaging" title into Deleted Items through the worker request.
    const int index = [&] {
        for (int i = 0; i < dlg.Titles().GetCount(); ++i) {
            const CTitle* title = dlg.Titles().GetAt(i);
            if (title && title->GetField(u"Title") == u"Cardiac imaging") {
                return i;
            }
        }
        return -1;
    }();
    ASSERT_GE(index, 0);
    dlg.EnsureFolderNode(u"Deleted Items\\");
    FolderTree::NodeId node = FolderTree::kNone;
    // Matches the tree node of the imaging title through its index in dlg.Titles().
    for (FolderTree::NodeId child : dlg.Tree().Children(dlg.Tree().FindFolder(u"Reviews\\"))) {
        if (dlg.Tree().TitleIndex(child) == index) {
            node = child;
        }
    }
    ASSERT_NE(dlg.MoveTitleNode(node, u"Deleted Items\\"), FolderTree::kNone);
    // Moving takes the title's terms out: "cardiac" drops from 2 to 1 and "imaging" from 1 to 0.
    EXPECT_EQ(dlg.HotTerms().CountOf(u"cardiac"), 1u);
    EXPECT_EQ(dlg.HotTerms().CountOf(u"imaging"), 0u);

    ASSERT_TRUE(dlg.OpenLibrary(u""));
    EXPECT_EQ(dlg.HotTerms().Size(), 0u);
}
