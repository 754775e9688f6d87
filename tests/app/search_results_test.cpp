// Bibliant - personal reference manager.
// The main window's local search: the dialog and its history, the report's links and the
// term menu, the hot-term clicks, and the state across libraries.
#include "app/CSearchDlg.h"
#include "app/search_results.h"
#include "library_support.h"
#include "platform/messages.h"

namespace vellox::test {
namespace {

using TermAction = SearchResults::TermAction;

// Fixture that creates a library at LibraryPath(), waits for it to load and then clears the
// recorded UI events, so ui.Texts in each test sees only what that test causes.
class SearchTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_TRUE(dlg.CreateLibrary(LibraryPath()));
        WaitLoaded();
        ui.ClearEvents();
    }

    // Stores an article; returns its index in the title manager.
    int Store(const std::u16string& title, const std::u16string& authors,
              const std::u16string& folder = u"") {
        // Creates the title under the "article" keyword; SetField reports its failures through
        // error, and a failed field only marks the test failed.
        auto record = CreateTitleByKeyword(u"article");
        std::u16string error;
        EXPECT_TRUE(record->SetField(u"Title", title, error));
        EXPECT_TRUE(record->SetField(u"Authors", authors, error));
        record->SetFolder(folder);
        EXPECT_TRUE(dlg.SaveNewTitle(record.get(), u"nul"));
        // The index comes from a lookup by the record's Uuid after saving; in a fresh library it
        // follows save order, so the third Store returns 2.
        return dlg.Titles().FindByUuid(record->Uuid());
    }

    // Clicks the report link with this text (the `nth` of them).
    SearchResults::LinkKind Click(const std::u16string& text, int nth = 0) {
        // Links are searched in report order, and only those whose text matches count toward nth.
        for (const ReportLink& link : search().Report().links) {
            // The post-decrement compares before it counts down, so nth = 1 passes over the first
            // matching link (1 == 0 fails, nth becomes 0) and clicks the second.
            if (link.text == text && nth-- == 0) {
                return search().OnReportLink(link.start, link.end);
            }
        }
        // When no link matches, the failure is recorded but the test goes on, and the caller
        // receives LinkKind::None.
        ADD_FAILURE() << "no link " << Utf8(text);
        return SearchResults::LinkKind::None;
    }

    SearchResults& search() { return dlg.Search(); }
    // Renders the current terms as query text, so assertions can compare whole queries as strings.
    std::string Query() { return Utf8(QueryText(search().Terms())); }
};

TEST_F(SearchTest, CommandAsksForTheQueryKeepsHistoryAndReopensOnAnError) {
    Store(u"Heart failure", u"Smith, J.");
    // Two answers are queued for the prompt. The first names a field that cannot be searched, so
    // the prompt appears again and takes the padded second answer.
    ui.PushText(u"heart[xyz]");
    ui.PushText(u"  heart  ");
    EXPECT_EQ(dlg.OnCommand(32888), CVELLOXDlg::CommandResult::Done);
    const auto messages = ui.Texts("message");
    ASSERT_EQ(messages.size(), 1u);
    // rfind with position 0 only matches at the start, so this checks that the message begins with
    // the field error.
    EXPECT_EQ(Utf8(messages[0]).rfind("'xyz' is not a field name you can search on", 0), 0u);
    EXPECT_EQ(ui.Texts("prompt"),
              (std::vector<std::u16string>{u"Search Bibliant", u"Search Bibliant"}));
    EXPECT_EQ(search().TitlesFound(), 1);
    // Both the rejected query and the trimmed one are kept, newest first.
    EXPECT_EQ(CSearchDlg::LoadHistory(), (std::vector<std::u16string>{u"heart", u"heart[xyz]"}));

    // The view's dialog opens with the current query, and again with the typed text after
    // an error.
    std::vector<std::u16string> shown;
    std::deque<std::u16string> answers{u"smith[Authors]  or nothing[bad]", u"smith[Authors]"};
    // The hook stands in for the modal dialog. Returning nullopt acts as Cancel, which is what the
    // second DoModal gets once answers is empty.
    search().showSearchDialog = [&](CSearchDlg& dialog) -> std::optional<std::u16string> {
        shown.push_back(dialog.Query());
        EXPECT_EQ(dialog.HotTerms().size(), dlg.HotTerms().Size());
        if (answers.empty()) {
            return std::nullopt;
        }
        std::u16string answer = answers.front();
        answers.pop_front();
        return answer;
    };
    CSearchDlg dialog(dlg, ui);
    EXPECT_TRUE(dialog.DoModal());
    // The first showing holds the current query "heart"; after the error the dialog opens again
    // holding the typed text, not the old query.
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"heart", u"smith[Authors]  or nothing[bad]"}));
    // The field name Authors comes back as the tag "au", and the doubled spaces are gone.
    EXPECT_EQ(Query(), "smith[au]");
    EXPECT_FALSE(dialog.DoModal()); // cancelled: the terms stay
    EXPECT_EQ(Query(), "smith[au]");
}

TEST_F(SearchTest, HistoryHoldsTenQueriesNewestFirst) {
    CSearchDlg dialog(dlg, ui);
    ASSERT_TRUE(dialog.Open());
    // Runs q0 to q11. With ten entries kept, q0 and q1 drop off, leaving q11 first and q2 last.
    for (int i = 0; i < 12; ++i) {
        dialog.Search(u"q" + FromNumber(i));
    }
    dialog.Search(u"q5"); // already there: not moved
    // A query of only spaces is turned away before it reaches the history.
    EXPECT_EQ(dialog.Search(u"   "), CSearchDlg::Outcome::EmptyQuery);
    const auto history = CSearchDlg::LoadHistory();
    ASSERT_EQ(history.size(), 10u);
    EXPECT_EQ(Utf8(history.front()), "q11");
    EXPECT_EQ(Utf8(history.back()), "q2");
    std::u16string value;
    // The last history entry is also readable under key ST_9 of section OnDB_LOC, and here it
    // holds q2.
    EXPECT_TRUE(ReadConfigValue(u"OnDB_LOC", u"ST_9", value));
    EXPECT_EQ(Utf8(value), "q2");
}

TEST_F(SearchTest, TitleLinksSelectTheTitleAndSetTheReturnPoint) {
    Store(u"Stroke risk", u"Jones, K.");
    Store(u"Heart", u"Jones, K.");
    const int third = Store(u"Stroke units", u"Jones, K.");
    ASSERT_EQ(third, 2);
    // A single term with an empty operator, holding the word "stroke".
    search().Terms() = {{u"", {u"stroke"}}};
    search().Run();
    EXPECT_TRUE(search().ReportShown());
    // While the report is shown, the results control is hidden.
    EXPECT_FALSE(search().ResultsControlVisible());
    // WM_USER+17 from the view.
    ASSERT_FALSE(search().Report().links.empty());
    const ReportLink& title3 = search().Report().links.back();
    ASSERT_EQ(Utf8(title3.text), "Title 3");
    EXPECT_EQ(dlg.OnReportLinkRequest(title3.start, title3.end), CVELLOXDlg::CommandResult::Done);
    EXPECT_EQ(dlg.Tree().TitleIndex(dlg.Tree().Selected()), 2);
    ASSERT_FALSE(search().Report().links.empty());
    const ReportLink& link = search().Report().links.back();
    // The link is read again after the click, and the return point is the character range of the
    // clicked title link.
    EXPECT_EQ(search().ReturnPoint(), std::make_pair(link.start, link.end));
    EXPECT_TRUE(search().ResultsControlVisible());
    // Showing the report again returns that saved range and hides the results control again.
    EXPECT_EQ(search().ShowReportAgain(), std::make_optional(std::make_pair(link.start, link.end)));
    EXPECT_FALSE(search().ResultsControlVisible());

    // A title that is gone says so.
    ASSERT_TRUE(dlg.Titles().RemoveAt(0));
    // After index 0 is removed, the "Title 1" link is still reported as a Title link, and the user
    // gets a message instead of a selection.
    EXPECT_EQ(Click(u"Title 1"), SearchResults::LinkKind::Title);
    EXPECT_EQ(ui.Texts("message"),
              std::vector<std::u16string>{u"This title seems to have been deleted."});
}

TEST_F(SearchTest, TermMenuDeletesRetagsAndClears) {
    Store(u"Smith and sons", u"Jones, K.");
    Store(u"Forging", u"Smith, J.");
    std::optional<TermAction> choice;
    std::u16string offered;
    search().chooseTermAction = [&](const std::u16string& term) {
        offered = term;
        return choice;
    };
    // The query is "smith or forging or smith". The second "smith" link clicked below belongs to
    // the third term.
    search().Terms() = {{u"", {u"smith"}}, {u"or", {u"forging"}}, {u"or", {u"smith"}}};
    search().Run();
    choice = TermAction::SearchInTitle;
    EXPECT_EQ(Click(u"smith", 1), SearchResults::LinkKind::Term);
    EXPECT_EQ(Utf8(offered), "smith");
    // For this second "smith" link the pending rank is 1, and only that term receives the [ti]
    // tag.
    EXPECT_EQ(search().PendingRank(), 1);
    EXPECT_EQ(Query(), "smith or forging or smith[ti]");
    EXPECT_EQ(search().TitlesFound(), 2);

    // Already in the title, by tag or by name: nothing changes.
    Click(u"smith[ti]");
    search().Terms()[0].words[0] = u"smith[Title]";
    search().Run();
    Click(u"smith[Title]");
    EXPECT_EQ(ui.Texts("message"), (std::vector<std::u16string>{u"ALREADY SEARCHING IN TITLE",
                                                                u"ALREADY SEARCHING IN TITLE"}));
    EXPECT_EQ(Query(), "smith[Title] or forging or smith[ti]");

    choice = TermAction::DeleteTerm;
    // DeleteTerm removes just the clicked term together with its operator.
    Click(u"forging");
    EXPECT_EQ(Query(), "smith[Title] or smith[ti]");
    choice = TermAction::DeleteAllTerms;
    Click(u"smith[ti]");
    // DeleteAllTerms empties the query and also removes the report.
    EXPECT_TRUE(search().Terms().empty());
    EXPECT_FALSE(search().HasReport());
}

TEST_F(SearchTest, RankCountsOnlyTheQueryWords) {
    // "in" also occurs in the fixed header text ("containing"); the rank counts words.
    Store(u"Living in", u"Jones, K.");
    search().Terms() = {{u"", {u"in"}}, {u"or", {u"living"}}};
    search().Run();
    search().chooseTermAction = [](const std::u16string&) { return TermAction::DeleteTerm; };
    Click(u"in");
    EXPECT_EQ(Query(), "living");
}

TEST_F(SearchTest, OtherLinksClearTheLogOrOpenAddresses) {
    Store(u"Clear Log keeping", u"Jones, K.");
    dlg.WriteLog(u"something", true);
    std::vector<std::u16string> opened;
    search().openWebAddress = [&](const std::u16string& address) { opened.push_back(address); };
    // One term holding three words that look like report commands and addresses.
    search().Terms() = {{u"", {u"Clear Log", u"www.example.org", u"HTTP://x"}}};
    search().Run();
    // The "Clear Log" link empties the log even though it arrived as query text.
    EXPECT_EQ(Click(u"Clear Log"), SearchResults::LinkKind::ClearLog);
    EXPECT_EQ(dlg.Log().Count(), 0u);
    Click(u"www.example.org");
    Click(u"HTTP://x");
    // Both address forms, including the upper-case scheme, go to the openWebAddress hook
    // unchanged.
    EXPECT_EQ(opened, (std::vector<std::u16string>{u"www.example.org", u"HTTP://x"}));
}

TEST_F(SearchTest, HotTermClicksSearch) {
    Store(u"Economics of stroke", u"Smith, J.");
    Store(u"Economics of care", u"Jones, K.");
    // The third title is stored in the Deleted Items folder.
    Store(u"Nursing", u"Smith, J.", u"Deleted Items\\");
    const HotTermList& terms = dlg.HotTerms();
    // Finds a hot term's row by linear search; if the term is missing, the failure is recorded and
    // row 0 is used.
    auto row = [&](std::u16string_view text) {
        for (size_t i = 0; i < terms.Size(); ++i) {
            if (terms.At(i).text == text) {
                return i;
            }
        }
        ADD_FAILURE() << "no hot term " << Utf8(text);
        return size_t{0};
    };
    search().OnHotTermClick(row(u"Smith (author)"));
    search().OnHotTermClick(row(u"Smith (author)"));
    EXPECT_EQ(Utf8(dlg.Status().Text()),
              "Double click (Ctrl=OR, Shift=NOT) on the item to search for this keyword");
    // Two single clicks put the tip in the status bar but show the message box only once.
    EXPECT_EQ(ui.Texts("message").size(), 1u); // the tip, once

    search().OnHotTermDoubleClick(row(u"Smith (author)"), false, false);
    EXPECT_EQ(Query(), "Smith");
    // Two titles have Smith as author, but the one in Deleted Items is not counted.
    EXPECT_EQ(search().TitlesFound(), 1);                       // the deleted one is not listed
    // Shift combines with AND NOT: "Smith not Stroke" matches none of the titles.
    search().OnHotTermDoubleClick(row(u"Stroke"), false, true); // Shift: AND NOT
    EXPECT_EQ(search().TitlesFound(), 0);
    search().OnHotTermDoubleClick(row(u"Care"), true, false); // Ctrl: OR
    // Ctrl combines with OR. The earlier terms are grouped, and "Economics of care" matches.
    EXPECT_EQ(Query(), "(Smith not Stroke) Care");
    EXPECT_EQ(search().TitlesFound(), 1);
    EXPECT_TRUE(dlg.Status().Text().empty());
}

TEST_F(SearchTest, TypingSelectsTheNextHotTermThatBeginsWithTheWord) {
    Store(u"Economics of stroke", u"Smith, J.");
    Store(u"Ecology", u"Jones, K.");
    CSearchDlg dialog(dlg, ui);
    ASSERT_TRUE(dialog.Open());
    const auto& hot = dialog.HotTerms();
    auto textOf = [&](int selected) {
        return selected < 0 ? std::string("-") : Utf8(hot[selected].text);
    };
    // The caret is at 8, so the word before it is "ec". Repeated calls step through the matching
    // hot terms in turn and wrap back to the start.
    EXPECT_EQ(textOf(dialog.OnQueryTyped(u"house ec", 8, false)), "Ecology");
    EXPECT_EQ(textOf(dialog.OnQueryTyped(u"house ec", 8, false)), "Economics"); // the next one
    EXPECT_EQ(textOf(dialog.OnQueryTyped(u"house ec", 8, false)), "Ecology");   // wraps
    // The word "strx" is cut at caret 3 to "str", which selects Stroke.
    EXPECT_EQ(textOf(dialog.OnQueryTyped(u"strx and", 3, false)), "Stroke");    // shortened
    EXPECT_EQ(dialog.OnQueryTyped(u"qq", 2, false), -1);
    // When text is selected, typing selects no hot term and the call returns -1.
    EXPECT_EQ(dialog.OnQueryTyped(u"ec", 2, true), -1); // a selection: nothing
    dialog.SelectHotTerm(0);
    // Selecting a hot term replaces the query with the search text made from that term.
    EXPECT_EQ(Utf8(dialog.Query()), Utf8(HotTermSearchText(hot[0].text)));
    EXPECT_NE(std::u16string(CSearchDlg::ExamplesText()).find(u"house prices and Vizuzazu\r\n"),
              std::u16string::npos);
}

TEST_F(SearchTest, OpeningAnotherLibraryEmptiesTheSearch) {
    Store(u"Heart", u"Jones, K.");
    search().Terms() = {{u"", {u"heart"}}};
    search().Run();
    ASSERT_TRUE(search().HasReport());
    // Opening another library clears both the terms and the report.
    ASSERT_TRUE(dlg.OpenLibrary(u""));
    EXPECT_TRUE(search().Terms().empty());
    EXPECT_FALSE(search().HasReport());
}

} // namespace
} // namespace vellox::test
