// Bibliant - personal reference manager.
// The main window's commands: node labels, previews, the command table and keys, the style
// choice and the Find Citations query.
#include "app/document_viewer.h"
#include "library_support.h"
#include "platform/messages.h"
#include "store/TitleMan.h"
#include "styles/Style.h"
#include "styles/text/string_tools.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

namespace vellox::test {
namespace {

using Result = CVELLOXDlg::CommandResult;

// Builds an "article" record with the given title, an optional year and the authors. A field that
// fails to set fails the test, but the record is still returned.
std::unique_ptr<CTitle> Article(std::u16string_view title, std::vector<std::u16string> authors,
                                std::u16string_view year = {}) {
    auto record = CreateTitleByKeyword(u"article");
    std::u16string error;
    EXPECT_TRUE(record->SetField(u"Title", title, error));
    if (!year.empty()) {
        EXPECT_TRUE(record->SetField(u"Year", year, error));
    }
    record->SetAuthors(std::move(authors));
    return record;
}

// From the cases: with no authors the label is the title alone, even when there is a year. One
// author gives the surname, two are joined with "and", and three or more become "et al.". The year
// appears in parentheses only when it is given.
TEST(TitleLabelTest, AuthorsYearAndTitle) {
    struct Case {
        std::vector<std::u16string> authors;
        std::u16string year;
        std::u16string label;
    } cases[] = {
        {{}, u"1998", u"Heart failure"},
        {{u"Smith, J."}, u"", u"Smith Heart failure"},
        {{u"Smith, J."}, u"1998", u"Smith (1998) Heart failure"},
        {{u"Smith, J.", u"Jones, K."}, u"1998", u"Smith and Jones (1998) Heart failure"},
        {{u"Smith, J.", u"Jones, K.", u"Brown, A."}, u"2001", u"Smith et al. (2001) Heart failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.label));
        EXPECT_EQ(CVELLOXDlg::TitleLabel(*Article(u"Heart failure", c.authors, c.year)), c.label);
    }
}

// The cases show the cleaning steps. Trailing "." and "?" go, every bracket and parenthesis is
// dropped, and leading and trailing dots are stripped. For example, "...(A [b] c)..." becomes "A b
// c". The first author's surname, trimmed of spaces ("  van Dijk , P." gives "van Dijk"), is
// appended as "author:".
TEST(FindCitationsQueryTest, TrimsTitleAndAddsFirstAuthor) {
    struct Case {
        std::u16string title;
        std::vector<std::u16string> authors;
        std::u16string query;
    } cases[] = {
        {u"Heart failure.", {u"Smith, J.", u"Jones, K."}, u"Heart failure author:Smith"},
        {u"[Stroke [risk]] in the elderly?", {}, u"Stroke risk in the elderly"},
        {u"...(A [b] c)...", {u"  van Dijk , P."}, u"A b c author:van Dijk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.title));
        EXPECT_EQ(CVELLOXDlg::FindCitationsQuery(*Article(c.title, c.authors)), c.query);
    }
}

class CommandsTest : public LibraryTest {
protected:
    void Open() {
        ASSERT_TRUE(dlg.CreateLibrary(LibraryPath()));
        WaitLoaded();
        ui.ClearEvents();
    }
    // Matches both the title and the folder exactly. If several nodes match, the last one visited
    // in depth-first order wins, because the walk does not stop.
    FolderTree::NodeId NodeOf(std::u16string_view title, std::u16string_view folder) {
        FolderTree::NodeId found = FolderTree::kNone;
        Walk(dlg.Tree().Root(), [&](FolderTree::NodeId node) {
            const CTitle* record = dlg.TitleOfNode(node);
            if (record && record->GetField(u"Title") == title && record->Folder() == folder) {
                found = node;
            }
        });
        return found;
    }
    // A pre-order depth-first walk of everything below `node`; `node` itself is not visited.
    void Walk(FolderTree::NodeId node, const std::function<void(FolderTree::NodeId)>& visit) {
        for (FolderTree::NodeId child : dlg.Tree().Children(node)) {
            visit(child);
            Walk(child, visit);
        }
    }
    // Gives the position of the title's node in the tree's own numbering of titles. The preview
    // shows this number plus one.
    int IndexOf(std::u16string_view title, std::u16string_view folder) {
        return dlg.Tree().TitleIndex(NodeOf(title, folder));
    }
};

// Titles that are equal ignoring case count as other copies, except those in any "Deleted Items"
// folder or its subfolders, whatever the case of the folder name. "Heart failure two" differs, so
// it is not a copy.
TEST_F(CommandsTest, TitlePreviewListsOtherCopiesUuidAndNotes) {
    PutTitle(u"", u"Heart failure");
    PutTitle(u"Reviews\\", u"heart FAILURE");
    PutTitle(u"Deleted Items\\", u"Heart failure");
    PutTitle(u"DELETED ITEMS\\Old\\", u"Heart failure"); // deleted too, whatever the case
    PutTitle(u"Other\\", u"Heart failure two");
    Open();
    ASSERT_NE(NodeOf(u"Heart failure", u"DELETED ITEMS\\Old\\"), FolderTree::kNone);
    const FolderTree::NodeId node = NodeOf(u"Heart failure", u"");
    ASSERT_NE(node, FolderTree::kNone);
    CTitle* record = dlg.TitleOfNode(node);
    std::u16string error;
    ASSERT_TRUE(record->SetField(u"Notes", u"read twice", error));
    ASSERT_TRUE(record->SetField(u"Abstract", u"We studied hearts.", error));
    ASSERT_TRUE(
        record->SetField(u"Correspondence Address/Affiliations", u"Dept. of Cardiology", error));
    // The record's colour becomes the preview's background.
    record->SetColour(0x112233);

    const CVELLOXDlg::Preview preview = dlg.PreviewOf(node);
    EXPECT_EQ(preview.background, 0x112233u);
    EXPECT_FALSE(preview.entryRtf.empty());
    // The tail lists, in order: the folder, every other copy with its one-based title number, the
    // uuid, the abstract, then the Notes and Affiliations headings with their text. The
    // "Correspondence Address/Affiliations" field is shown under the shorter heading.
    const std::u16string expectedTail = u"Main library folder\n"
                                        u"Also cataloged (title " +
                                        FromNumber(IndexOf(u"heart FAILURE", u"Reviews\\") + 1) +
                                        u") under Reviews\\\n"
                                        u"uuid: " +
                                        record->Uuid() +
                                        u"\n"
                                        u"We studied hearts.\n"
                                        u"Notes\nread twice\n"
                                        u"Affiliations\nDept. of Cardiology\n";
    // Only the tail is compared, because the formatted entry before it depends on the chosen
    // style.
    ASSERT_GE(preview.text.size(), expectedTail.size());
    EXPECT_EQ(preview.text.substr(preview.text.size() - expectedTail.size()), expectedTail)
        << Utf8(preview.text);

    // The copy in Reviews sees the one in the main folder; neither sees the deleted one.
    const std::u16string other = dlg.PreviewOf(NodeOf(u"heart FAILURE", u"Reviews\\")).text;
    EXPECT_NE(other.find(u") under Main library folder\n"), std::u16string::npos) << Utf8(other);
    // The preview is lowercased first, so "Deleted Items" in any case counts as a failure.
    EXPECT_EQ(ToLower(other).find(u"deleted items"), std::u16string::npos) << Utf8(other);
}

// A folder's preview is its name and its title count; the root is called "Main library folder".
// Folders get the default background 0xC0C0C0, and a folder node's label is the bare folder name.
TEST_F(CommandsTest, FolderPreviewFollowsTheCount) {
    PutTitle(u"Reviews\\", u"One");
    PutTitle(u"Reviews\\", u"Two");
    Open();
    const FolderTree::NodeId reviews = dlg.Tree().FindFolder(u"Reviews\\");
    EXPECT_EQ(dlg.FolderPreviewText(reviews), u"Reviews\n2 titles");
    EXPECT_EQ(dlg.FolderPreviewText(dlg.Tree().Root()), u"Main library folder\n2 titles");
    EXPECT_EQ(dlg.PreviewOf(reviews).background, 0xC0C0C0u);
    EXPECT_EQ(dlg.NodeLabel(reviews), u"Reviews");
    // A title node's label takes the same form as TitleLabel: the author's surname, then the
    // title, and no year here.
    EXPECT_EQ(dlg.NodeLabel(NodeOf(u"One", u"Reviews\\")), u"Smith One");

    // The window tells itself when the selected folder's count changes, whatever changed it.
    dlg.Tree().Select(reviews);
    dlg.ShowPreview();
    // The deletion does not update the preview at once. RunPending delivers the queued notice, and
    // the count then reads "1 title" in the singular.
    ASSERT_TRUE(dlg.DeleteTitleNode(NodeOf(u"One", u"Reviews\\")));
    loop.RunPending();
    EXPECT_EQ(dlg.CurrentPreview().text, u"Reviews\n1 title");
    // EnsureFolderNode makes an empty folder, which previews as "0 titles".
    const FolderTree::NodeId other = dlg.EnsureFolderNode(u"Other\\");
    dlg.SelectNode(other);
    EXPECT_EQ(dlg.CurrentPreview().text, u"Other\n0 titles");
    // A move into the selected folder changes that folder's count, and the preview follows once
    // the pending work has run.
    ASSERT_NE(dlg.MoveTitleNode(NodeOf(u"Two", u"Reviews\\"), u"Other\\"), FolderTree::kNone);
    loop.RunPending();
    EXPECT_EQ(dlg.CurrentPreview().text, u"Other\n1 title");
}

TEST_F(CommandsTest, PreviewFollowsChangesBehindTheSelection) {
    PutTitle(u"Reviews\\", u"One");
    PutTitle(u"", u"Two");
    Open();
    const FolderTree::NodeId reviews = dlg.Tree().FindFolder(u"Reviews\\");
    dlg.SelectNode(reviews);
    ui.PushText(u"surveys");
    // The chooser answers "surveys" and the folder shows as "Surveys". The node stays selected,
    // and its preview follows the new name at once.
    ASSERT_TRUE(dlg.RenameFolder(reviews));
    EXPECT_EQ(dlg.CurrentPreview().text, u"Surveys\n1 title");

    dlg.SelectNode(NodeOf(u"One", u"Surveys\\"));
    ASSERT_NE(dlg.CurrentPreview().text.find(u"Surveys\\\n"), std::u16string::npos);
    // Deleting the title that is selected empties the preview instead of leaving the old text.
    ASSERT_TRUE(dlg.DeleteTitleNode(dlg.Tree().Selected()));
    EXPECT_EQ(dlg.CurrentPreview().text, u"");

    dlg.SelectNode(NodeOf(u"Two", u""));
    ASSERT_NE(dlg.CurrentPreview().text, u"");
    // Closing the library clears the preview text and also puts the background back to 0xC0C0C0.
    ASSERT_TRUE(dlg.OpenLibrary(u"")); // closing clears the preview
    EXPECT_EQ(dlg.CurrentPreview().text, u"");
    EXPECT_EQ(dlg.CurrentPreview().background, 0xC0C0C0u);
}

// Each command id is sent with no library open. A command that is not available shows no event and
// only writes the status line. An unknown id yields Unknown and shows nothing at all.
TEST_F(CommandsTest, CommandTableOutcomes) {
    struct Case {
        int command;
        Result result;
        std::string event; // the kind of the one event shown, if any
        std::u16string text;
    } cases[] = {
        {57637, Result::Done, "message", u"Not implemented yet."},
        {32903, Result::Done, "message", text::kAddinInstalled},
        {32860, Result::NotAvailable, "", u""},
        {32861, Result::Done, "message", u"Could not open the help file."},
        {32868, Result::NotAvailable, "", u""},
        {32799, Result::Done, "message", u"The are no titles."},
        {32801, Result::Done, "message", u"The are no titles."},
        {32832, Result::Done, "message", Message(kMsgNoLibraryLoaded)},
        {32828, Result::Done, "message", Message(kMsgNoLibraryLoaded)},
        {32888, Result::Done, "message", Message(kMsgNoLibraryLoaded)},
        {32791, Result::Done, "message",
         u"Please select the journal article first, to find where it is cited."},
        {12345, Result::Unknown, "", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ui.ClearEvents();
        // Clearing the status first means the check below sees only text written by this command.
        dlg.Status().Set(u"");
        EXPECT_EQ(dlg.OnCommand(c.command), c.result);
        if (c.event.empty()) {
            EXPECT_TRUE(ui.Events().empty());
        } else {
            EXPECT_EQ(ui.Texts(c.event), std::vector<std::u16string>{c.text});
        }
        if (c.result == Result::NotAvailable) {
            EXPECT_EQ(dlg.Status().Text(), u"Not implemented yet.");
        }
    }
}

// Delete on a folder that still holds titles is refused with the folder-not-empty message. Delete
// on a title asks first, then moves it into "Deleted Items" on a worker.
TEST_F(CommandsTest, DeleteKeyFollowsTheSelectedNode) {
    PutTitle(u"Reviews\\", u"One");
    Open();
    // A folder node: the folder is to be deleted, and a folder with titles is refused.
    dlg.Tree().Select(dlg.Tree().FindFolder(u"Reviews\\"));
    EXPECT_TRUE(dlg.OnKey({CVELLOXDlg::Key::Delete}, true, true));
    ASSERT_EQ(ui.Texts("message").size(), 1u);
    EXPECT_NE(ui.Texts("message")[0].find(Message(kMsgFolderNotEmpty)), std::u16string::npos);
    // A title node: the title goes to "Deleted Items".
    ui.ClearEvents();
    dlg.Tree().Select(NodeOf(u"One", u"Reviews\\"));
    ui.PushAnswer(Answer::Ok);
    EXPECT_TRUE(dlg.OnKey({CVELLOXDlg::Key::Delete}, true, true));
    // Waits up to 20 seconds for the bulk move's slot to signal done. RunPending then applies the
    // result on the main loop, so the tree shows the moved node.
    loop.RunUntil([&] { return dlg.BulkMoveSlot().Done().IsSet(); }, std::chrono::seconds(20));
    loop.RunPending();
    EXPECT_NE(NodeOf(u"One", u"Deleted Items\\"), FolderTree::kNone);
}

TEST_F(CommandsTest, KeysAndTicks) {
    // Key arguments are the kind, the letter and then two flags. The same letter with the other
    // flag set maps to 0, so the letter and the flags must match together.
    EXPECT_EQ(CVELLOXDlg::AcceleratorCommand({CVELLOXDlg::Key::Letter, u'B', true}), 32833);
    EXPECT_EQ(CVELLOXDlg::AcceleratorCommand({CVELLOXDlg::Key::Letter, u'X', false, true}), 32808);
    EXPECT_EQ(CVELLOXDlg::AcceleratorCommand({CVELLOXDlg::Key::Letter, u'X', true}), 0);
    EXPECT_EQ(CVELLOXDlg::AcceleratorCommand({CVELLOXDlg::Key::Enter}), 32790);
    EXPECT_EQ(CVELLOXDlg::AcceleratorCommand({CVELLOXDlg::Key::F3}), 32786);
    PutTitle(u"A\\B\\", u"One");
    PutTitle(u"", u"Two");
    Open();
    // Accelerators of an inactive window are not translated.
    EXPECT_FALSE(dlg.OnKey({CVELLOXDlg::Key::Letter, u'A', true}, false, false));
    EXPECT_TRUE(ui.Events().empty());

    const FolderTree::NodeId a = dlg.Tree().FindFolder(u"A\\");
    dlg.Tree().Select(a);
    // Space on a folder ticks every title below it, including those in the nested folder A\B\, and
    // leaves titles outside it alone. A second Space unticks them again.
    EXPECT_TRUE(dlg.OnKey({CVELLOXDlg::Key::Space}, true, true));
    EXPECT_TRUE(dlg.Tree().IsTicked(NodeOf(u"One", u"A\\B\\")));
    EXPECT_FALSE(dlg.Tree().IsTicked(NodeOf(u"Two", u"")));
    EXPECT_TRUE(dlg.OnKey({CVELLOXDlg::Key::Space}, true, true));
    EXPECT_FALSE(dlg.Tree().IsTicked(NodeOf(u"One", u"A\\B\\")));

    // The shown effect of 32799 is that both titles are ticked, and 32801 clears every tick.
    EXPECT_EQ(dlg.OnCommand(32799), Result::Done);
    EXPECT_EQ(dlg.Tree().TickedTitles().size(), 2u);
    EXPECT_EQ(dlg.OnCommand(32801), Result::Done);
    EXPECT_TRUE(dlg.Tree().TickedTitles().empty());

    int minimised = 0;
    // Escape with the third argument false minimises through the view's hook.
    view.minimiseWindow = [&] { ++minimised; };
    EXPECT_TRUE(dlg.OnKey({CVELLOXDlg::Key::Escape}, true, false));
    EXPECT_EQ(minimised, 1);
}

// For the selected article, 32791 opens the search with the cleaned query and both flags true.
// 32858 opens it with an empty query and both flags false.
TEST_F(CommandsTest, FindCitationsOpensTheSearchWithBothFlags) {
    PutTitle(u"", u"Heart failure.");
    Open();
    std::vector<std::tuple<std::u16string, bool, bool>> searches;
    view.openLiteratureSearch = [&](const std::u16string& query, bool scholar, bool cited) {
        searches.emplace_back(query, scholar, cited);
    };
    dlg.Tree().Select(NodeOf(u"Heart failure.", u""));
    EXPECT_EQ(dlg.OnCommand(32791), Result::Done);
    EXPECT_EQ(dlg.OnCommand(32858), Result::Done);
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_EQ(searches[0],
              std::make_tuple(std::u16string(u"Heart failure author:Smith"), true, true));
    EXPECT_EQ(searches[1], std::make_tuple(std::u16string(), false, false));
}

// A style chosen through its menu command 40500 + index becomes the default style. The window
// title gains " - <name>", and the view hears of it once.
TEST_F(CommandsTest, ChoosingAStyleRetitlesAndReformats) {
    std::vector<std::u16string> fields(CStyle::kFieldCount);
    fields[CStyle::kName] = u"Plain";
    fields[CStyle::kDescription] = u"A plain style";
    fields[CStyle::kArticleTemplate] = u"TITLE.";
    const int index = app.Styles().Styles().AddFromFields(fields);
    ASSERT_GE(index, 0);
    int chosen = 0;
    view.onStyleChosen = [&] { ++chosen; };

    // ChooseStyle(index + 1) is refused, and no notice reaches the view.
    EXPECT_FALSE(dlg.ChooseStyle(index + 1));
    EXPECT_EQ(dlg.OnCommand(40500 + index), Result::Done);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(dlg.ChosenStyleName(), u"Plain");
    EXPECT_EQ(app.Styles().DefaultStyle().Name(), u"Plain");
    EXPECT_NE(dlg.WindowTitle().find(u" - Plain"), std::u16string::npos);
    // Choosing it again, whatever the case of the chosen name, changes nothing.
    dlg.SetChosenStyleName(u"PLAIN");
    EXPECT_FALSE(dlg.ChooseStyle(index));
    EXPECT_EQ(chosen, 1);

    // The style chooser's answer is chosen the same way; closing it without one changes nothing.
    fields[CStyle::kName] = u"Other";
    const int other = app.Styles().Styles().AddFromFields(fields);
    std::optional<int> answer;
    // The chooser first returns nullopt, so nothing changes and the name stays "PLAIN". Once it
    // returns `other`, that style is chosen in the same way as from the menu.
    view.runStyleChooser = [&] { return answer; };
    EXPECT_EQ(dlg.OnCommand(32868), Result::Done);
    EXPECT_EQ(dlg.ChosenStyleName(), u"PLAIN");
    answer = other;
    EXPECT_EQ(dlg.OnCommand(32868), Result::Done);
    EXPECT_EQ(dlg.ChosenStyleName(), u"Other");
    EXPECT_EQ(app.Styles().DefaultStyle().Name(), u"Other");
    EXPECT_EQ(chosen, 2);
}

TEST_F(CommandsTest, PreviewLogsTheWarningOfABorrowedTemplate) {
    std::vector<std::u16string> fields(CStyle::kFieldCount);
    fields[CStyle::kName] = u"Plain";
    fields[CStyle::kArticleTemplate] = u"*TITLE.";
    // A template that starts with "*" makes the preview log exactly one warning when a title of
    // that type is first shown.
    ASSERT_TRUE(app.Styles().ChooseStyleAt(app.Styles().Styles().AddFromFields(fields)));
    PutTitle(u"", u"Heart failure");
    Open();
    const size_t before = dlg.Log().Count();
    dlg.SelectNode(NodeOf(u"Heart failure", u""));
    ASSERT_EQ(dlg.Log().Count(), before + 1);
    const std::u16string expected =
        u"Plain style does specify a citation format for titles of type 'Journal Article'.";
    const std::u16string& entry = dlg.Log().Entries().back();
    EXPECT_TRUE(entry.ends_with(expected)) << Utf8(entry);
}

// The wizard's library goes into the documents folder; the user's folders point into the
// test's temporary folder while it runs.
class WizardTest : public CommandsTest {
protected:
    // Saves XDG_CONFIG_HOME and writes a user-dirs.dirs whose documents folder is dir/docs. It
    // then points XDG_CONFIG_HOME at that config folder, so the wizard's library lands inside the
    // test folder. TearDown restores the old value, or unsets the variable if there was none.
    void SetUp() override {
        CommandsTest::SetUp();
        const char* old = std::getenv("XDG_CONFIG_HOME");
        savedConfigHome = old ? std::optional<std::string>(old) : std::nullopt;
        std::filesystem::create_directories(dir.path() / "config");
        std::filesystem::create_directories(Documents());
        std::ofstream(dir.path() / "config" / "user-dirs.dirs")
            << "XDG_DOCUMENTS_DIR=\"" << Documents().string() << "\"\n";
        setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    }
    void TearDown() override {
        if (savedConfigHome) {
            setenv("XDG_CONFIG_HOME", savedConfigHome->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }
    std::filesystem::path Documents() const { return dir.path() / "docs"; }
    std::optional<std::string> savedConfigHome;
};

TEST_F(WizardTest, CancelAtTheWelcomeCreatesNothing) {
    ui.PushAnswer(Answer::Cancel);
    // HasUnscripted being false afterwards shows that the wizard asked exactly what was scripted,
    // no more and no less.
    EXPECT_EQ(dlg.OnCommand(32897), Result::Done);
    EXPECT_FALSE(dlg.IsLibraryOpen());
    EXPECT_FALSE(std::filesystem::exists(Documents() / "Bibliant.library"));
    EXPECT_FALSE(ui.HasUnscripted());
    // Without a literature search the wizard stops once the library is made.
    ui.PushAnswer(Answer::Ok);
    // With Ok but no literature search in the view, the wizard makes the library, asks for no
    // research area, and reports the search as not implemented.
    EXPECT_EQ(dlg.OnCommand(32897), Result::Done);
    EXPECT_TRUE(dlg.IsLibraryOpen());
    EXPECT_TRUE(ui.Texts("prompt").empty());
    EXPECT_EQ(dlg.Status().Text(), u"Not implemented yet.");
    EXPECT_FALSE(ui.HasUnscripted());
}

TEST_F(WizardTest, SearchesUntilTheLibraryHoldsMoreThanOneTitle) {
    // Each search stores one title.
    std::vector<std::tuple<std::u16string, bool, bool>> searches;
    view.openLiteratureSearch = [&](const std::u16string& query, bool scholar, bool cited) {
        searches.emplace_back(query, scholar, cited);
        auto record = Article(query, {u"Smith, J."});
        // Each search stores one new title, so the wizard's count grows by one per search.
        EXPECT_TRUE(dlg.SaveNewTitle(record.get(), u"nul"));
    };
    ui.PushAnswer(Answer::Ok); // welcome
    // A blank answer counts as empty, and the example "recurrent stroke risk" is used in its
    // place.
    ui.PushText(u" ");         // no research area: the example is used
    ui.PushAnswer(Answer::No); // not life sciences: Google Scholar
    ui.PushAnswer(Answer::Ok); // one title: try again
    ui.PushText(u"heart failure");
    ui.PushAnswer(Answer::Yes);
    // Trace: the first search runs with the example and flags (true, false). One title is too few,
    // so Ok tries again with "heart failure". Yes gives flags (false, false). Two titles end the
    // loop.
    dlg.RunStartupWizard();

    EXPECT_TRUE(std::filesystem::exists(Documents() / "Bibliant.library"));
    EXPECT_TRUE(dlg.IsLibraryOpen());
    EXPECT_EQ(searches,
              (std::vector<std::tuple<std::u16string, bool, bool>>{
                  {u"recurrent stroke risk", true, false}, {u"heart failure", false, false}}));
    EXPECT_EQ(ui.Texts("prompt"),
              (std::vector<std::u16string>{
                  u"Describe your research area in 3 words (for example, recurrent stroke risk)",
                  u"Describe your research area in 3 words (for example, recurrent stroke risk)"}));
    const std::vector<std::u16string> questions = ui.Texts("okcancel");
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_TRUE(questions[0].starts_with(u"Welcome to the start-up wizard.\r\n\r\n"));
    EXPECT_EQ(questions[1], u"That doesn't seem to have produced many search results.\r\n\r\n"
                            u"Try describing your research area with different keywords or "
                            u"alternatively click Cancel to move on.");
    const std::vector<std::u16string> messages = ui.Texts("message");
    ASSERT_GE(messages.size(), 3u);
    // end()[-3] is the third message from the end, so messages shown earlier do not shift the
    // check.
    EXPECT_EQ(messages.end()[-3], u"You did not enter your research area so I will use "
                                  u"'recurrent stroke risk' instead.");
    EXPECT_TRUE(messages.end()[-2].starts_with(u"OK, here are some example research articles"));
    EXPECT_EQ(messages.back(), u"Do not hesitate to get in touch with me if you can't find the "
                               u"feature you need and enjoy!");
    EXPECT_FALSE(ui.HasUnscripted());
}

// No title at all makes the retry question say "any" instead of "many". Cancel leaves the loop
// after a single search.
TEST_F(WizardTest, NoResultsAsksWithAnyAndCancelMovesOn) {
    int searches = 0;
    view.openLiteratureSearch = [&](const std::u16string&, bool, bool) { ++searches; };
    ui.PushAnswer(Answer::Ok);
    ui.PushText(u"rare disease");
    ui.PushAnswer(Answer::Yes);
    ui.PushAnswer(Answer::Cancel);
    dlg.RunStartupWizard();
    EXPECT_EQ(searches, 1);
    ASSERT_EQ(ui.Texts("okcancel").size(), 2u);
    EXPECT_TRUE(
        ui.Texts("okcancel")[1].starts_with(u"That doesn't seem to have produced any search"));
    EXPECT_FALSE(ui.HasUnscripted());
}

TEST_F(CommandsTest, RequestsArePassedOnOrHandledInTheCore) {
    // A PDF import request runs the PDF import of the core: a file without text stores
    // nothing, and the log says so between its two lines. (With a contact address set, NCBI's
    // request for one does not come before them.)
    ASSERT_TRUE(WriteConfigValue(u"OnDB_PUBMED", u"NCBI_EMAIL", u"ann@example.org"));
    const size_t before = dlg.Log().Count();
    const std::u16string missing = (dir.path() / "gone" / "a.pdf").u16string();
    // The file does not exist, so the import returns false. The log gains at least three lines,
    // starting with "Importing <path>" and ending with the failure line, and nothing is stored.
    EXPECT_FALSE(dlg.OnImportPdfRequest(missing));
    ASSERT_GE(dlg.Log().Count(), before + 3);
    const auto& log = dlg.Log().Entries();
    EXPECT_NE(log[before].find(u"Importing " + missing), std::u16string::npos);
    EXPECT_NE(log.back().find(u"Import was unsuccessfull"), std::u16string::npos);
    EXPECT_EQ(dlg.Store().Titles().GetCount(), 0);
    std::vector<std::u16string> seen;
    view.markFeed = [&](int index, bool received) {
        seen.push_back(FromNumber(index) + (received ? u"r" : u"c"));
    };
    // The feed mark goes to the view's markFeed as index 3, received. The report link is handled
    // in the core, so the view sees only "3r".
    EXPECT_EQ(dlg.OnFeedMarkRequest(3, true), Result::Done);
    EXPECT_EQ(dlg.OnReportLinkRequest(1, 4), Result::Done); // the local search handles it
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"3r"}));
}

// The view hears of the library as it opens, in order, and is asked for the parts it has; a
// part it lacks, or no view at all, makes the command not available.
TEST_F(CommandsTest, TheViewHearsOfTheLibraryAndIsAskedForItsParts) {
    // Closing sends four notices in a fixed order. Opening begins with the same four, and more may
    // follow them.
    view.calls.clear();
    ASSERT_TRUE(dlg.OpenLibrary(u""));
    EXPECT_EQ(view.calls, (std::vector<std::string>{"LibraryCleared", "PreviewChanged",
                                                    "WindowTitleChanged", "MenusChanged"}));
    view.calls.clear();
    Open();
    ASSERT_GE(view.calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(view.calls.begin(), view.calls.begin() + 4),
              (std::vector<std::string>{"LibraryCleared", "PreviewChanged", "WindowTitleChanged",
                                        "MenusChanged"}));
    EXPECT_EQ(view.titles.back(), u"Bibliant R503 - Bib.library");

    // A new title selects its node and marks the preview.
    view.calls.clear();
    auto record = CreateTitleByKeyword(u"book");
    std::u16string error;
    ASSERT_TRUE(record->SetField(u"Title", u"Atlas", error));
    ASSERT_TRUE(dlg.SaveNewTitle(record.get()));
    // Saving a new title sends only PreviewChanged to the view.
    EXPECT_EQ(view.calls, std::vector<std::string>{"PreviewChanged"});

    // Without the import hook the command is NotAvailable and writes the status line. Once the
    // hook is set, the two commands pass their modes through. The view counted three
    // OpenImportDialog calls, so it is asked even on the call where it then reports not available.
    EXPECT_EQ(dlg.OnCommand(32860), Result::NotAvailable);
    EXPECT_EQ(dlg.Status().Text(), u"Not implemented yet.");
    std::vector<std::u16string> modes;
    view.openImportDialog = [&](const std::u16string& mode) { modes.push_back(mode); };
    EXPECT_EQ(dlg.OnCommand(32860), Result::Done);
    EXPECT_EQ(dlg.OnCommand(32901), Result::Done);
    EXPECT_EQ(modes, (std::vector<std::u16string>{u"EndNote", u"pdfcomputer"}));
    EXPECT_EQ(view.Count("OpenImportDialog"), 3);

    int minimised = 0;
    view.minimiseWindow = [&] { ++minimised; };
    // After the view is detached, commands that need its parts are NotAvailable. The old view's
    // minimise hook is never called.
    dlg.SetView(nullptr);
    dlg.WriteLog(u"", false);
    EXPECT_EQ(dlg.OnCommand(32883), Result::NotAvailable);
    EXPECT_EQ(dlg.OnCommand(32860), Result::NotAvailable);
    EXPECT_EQ(dlg.Status().Text(), u"Not implemented yet.");
    EXPECT_EQ(minimised, 0);
}

TEST(DocumentViewerTest, PanesAreUsedInTurn) {
    DocumentViewer viewer;
    // The rule for panes: an empty current pane is used first, then the next pane if it is free,
    // then the first empty pane. When every pane is in use, the next pane is taken in turn.
    EXPECT_EQ(viewer.ChoosePane(), 0); // the current pane, empty
    viewer.Show(0, "a", "A");
    EXPECT_EQ(viewer.ChoosePane(), 1);
    viewer.Show(1, "b", "B");
    viewer.Show(3, "d", "D");
    viewer.BringForward(0);
    EXPECT_EQ(viewer.ChoosePane(), 2); // next (1) in use: the first empty pane
    viewer.Show(2, "c");
    viewer.Show(4, "e");
    viewer.BringForward(0);
    EXPECT_EQ(viewer.ChoosePane(), 1); // none empty: the next pane
    // FindLibraryFile matches case-sensitively. An empty name finds nothing, even though pane 2
    // was shown without a library file.
    EXPECT_EQ(viewer.FindLibraryFile("D"), 3);
    EXPECT_EQ(viewer.FindLibraryFile("d"), -1); // compared with case
    EXPECT_EQ(viewer.FindLibraryFile(""), -1);
}

// The extension comes from the Pdf field, trimmed, with its case kept. It falls back to ".pdf"
// when the field is empty, has no dot, has a dot only in a folder name, has a dot followed by a
// path, or ends in a bare dot.
TEST(ViewCopyExtensionTest, TakenFromThePdfFieldOnlyWhenSafe) {
    struct Case {
        std::u16string pdf;
        std::u16string extension;
    } cases[] = {
        {u"/home/a/paper.PDF ", u".PDF"}, {u"", u".pdf"},           {u"noext", u".pdf"},
        {u"C:\\dir.v2\\file", u".pdf"},   {u"a./../../x", u".pdf"}, {u"a.", u".pdf"},
        {u"scan.djvu", u".djvu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.pdf));
        auto record = Article(u"T", {});
        record->SetFieldQuiet(u"Pdf", c.pdf);
        EXPECT_EQ(CVELLOXDlg::ViewCopyExtension(*record), c.extension);
    }
}

class ViewerTest : public CommandsTest {
protected:
    // Puts a repository PDF next to the title's file and gives the record's Pdf field.
    std::filesystem::path GivePdf(FolderTree::NodeId node, const std::string& content) {
        // The Pdf field points elsewhere, but the content is written at the repository path, so
        // the viewer is shown to use the repository copy.
        CTitle* record = dlg.TitleOfNode(node);
        record->SetFieldQuiet(u"Pdf", u"/elsewhere/original.pdf");
        const std::filesystem::path pdf = dlg.RepositoryPdfPath(*record);
        WriteFile(pdf, content);
        return pdf;
    }
    static void WriteFile(const std::filesystem::path& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Counts the entries in FilesRoot()/TEMP. The error_code form makes a missing folder count as
    // 0 instead of throwing.
    size_t TempFiles() {
        std::error_code ec;
        return std::distance(std::filesystem::directory_iterator(FilesRoot() / "TEMP", ec),
                             std::filesystem::directory_iterator());
    }
};

TEST_F(ViewerTest, ShowsACopyAfterThePauseAndReusesItsPane) {
    PutTitle(u"", u"One");
    PutTitle(u"", u"Two");
    Open();
    const FolderTree::NodeId one = NodeOf(u"One", u"");
    const FolderTree::NodeId two = NodeOf(u"Two", u"");
    const auto pdf = GivePdf(one, "first");
    GivePdf(two, "second");
    std::vector<int> panesShown;
    view.showDocument = [&](int pane) { panesShown.push_back(pane); };

    // Moving on within the pause shows nothing.
    dlg.SelectNode(one);
    dlg.SelectNode(dlg.Tree().Root());
    loop.RunUntil([&] { return loop.PendingTimers() == 0; }, std::chrono::seconds(5));
    EXPECT_TRUE(dlg.Viewer().PaneAt(0).shown.empty());
    EXPECT_EQ(TempFiles(), 0u);

    dlg.SelectNode(one);
    ASSERT_TRUE(loop.RunUntil([&] { return !dlg.Viewer().PaneAt(0).shown.empty(); },
                              std::chrono::seconds(5)));
    // The copy lives in TEMP with a ".TMP.pdf" name and holds the library file's bytes. The pane
    // records both the library file and the copy.
    const auto& pane = dlg.Viewer().PaneAt(0);
    EXPECT_EQ(pane.libraryFile, pdf);
    EXPECT_EQ(pane.shown.parent_path(), FilesRoot() / "TEMP");
    EXPECT_TRUE(pane.shown.filename().string().ends_with(".TMP.pdf"));
    EXPECT_EQ(ReadFile(pane.shown), "first");

    dlg.SelectNode(two);
    ASSERT_TRUE(
        loop.RunUntil([&] { return dlg.Viewer().Current() == 1; }, std::chrono::seconds(5)));
    EXPECT_EQ(ReadFile(dlg.Viewer().PaneAt(1).shown), "second");
    // Back to the first: its pane comes forward, without a new copy.
    dlg.SelectNode(one);
    ASSERT_TRUE(
        loop.RunUntil([&] { return dlg.Viewer().Current() == 0; }, std::chrono::seconds(5)));
    // Going back to the first title reuses its pane, so there are still only two copies.
    EXPECT_EQ(TempFiles(), 2u);
    // The view was told each time which pane comes forward.
    EXPECT_EQ(panesShown, (std::vector<int>{0, 1, 0}));
}

TEST_F(ViewerTest, AViewWithoutViewerSaysSo) {
    PutTitle(u"", u"One");
    Open();
    const FolderTree::NodeId one = NodeOf(u"One", u"");
    GivePdf(one, "first");
    dlg.SelectNode(one);
    ASSERT_TRUE(loop.RunUntil([&] { return !dlg.Viewer().PaneAt(0).shown.empty(); },
                              std::chrono::seconds(5)));
    // The view has no showDocument hook. It is still asked once, and the status says not
    // implemented.
    EXPECT_EQ(view.Count("ShowDocument"), 1);
    EXPECT_EQ(dlg.Status().Text(), text::kNotImplementedYet);
}

TEST_F(ViewerTest, ResearchDataOpensAtOnce) {
    PutTitle(u"", u"Set", {}, "Bib.library", u"data");
    Open();
    const FolderTree::NodeId node = NodeOf(u"Set", u"");
    const auto pdf = GivePdf(node, "data");
    std::vector<std::filesystem::path> opened;
    view.openWithDefaultProgram = [&](const std::filesystem::path& file) {
        opened.push_back(file);
    };
    // This title is opened with the default program straight away; no pause timer is left pending.
    dlg.SelectNode(node);
    EXPECT_EQ(opened, std::vector<std::filesystem::path>{pdf});
    EXPECT_EQ(loop.PendingTimers(), 0u);
}

// Menus grey the commands whose work is not built in: they only say "Not implemented yet.".
// The literature search is there when the view has it; the PDF import is the core's own.
TEST_F(CommandsTest, CommandsWithoutTheirWorkAreNotAvailable) {
    struct Case {
        int command;
        bool available;
    };
    // Availability with no view hooks set: a command reported unavailable is checked to answer
    // NotAvailable, except kFindCitations, whose call is not made here.
    const Case withoutParts[] = {{cmd::kSelectLibrary, true},   {cmd::kImportMedlars, true},
                                 {cmd::kCreateFolder, true},    {cmd::kInstallAddin, true},
                                 {cmd::kFindBooks, false},      {cmd::kRssFeeds, false},
                                 {cmd::kHelpContents, true},    {cmd::kFindArticles, false},
                                 {cmd::kFindCitations, false},  {cmd::kImportPdfFile, true},
                                 {cmd::kImportPdfFolder, true}, {cmd::kImportPdfComputer, true}};
    for (const Case& c : withoutParts) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(dlg.CommandAvailable(c.command), c.available);
        if (!c.available && c.command != cmd::kFindCitations) {
            EXPECT_EQ(dlg.OnCommand(c.command), CVELLOXDlg::CommandResult::NotAvailable);
        }
    }
    // Giving the view a literature search makes both search commands available.
    view.openLiteratureSearch = [](const std::u16string&, bool, bool) {};
    EXPECT_TRUE(dlg.CommandAvailable(cmd::kFindArticles));
    EXPECT_TRUE(dlg.CommandAvailable(cmd::kFindCitations));
}

} // namespace
} // namespace vellox::test
