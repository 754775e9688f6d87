// Bibliant - personal reference manager.
// Start-up with the shipped data: the default style, the style list and the journal list
// arrive through their timers, and journal articles complete their journal fields.
#include "app/VELLOXDlg.h"
#include "app/vellox_lib.h"
#include "platform/main_thread.h"
#include "platform/system.h"
#include "recorder_view.h"
#include "search/cold_keywords.h"
#include "store/CTitle.h"
#include "styles/text/string_tools.h"
#include "support/scripted_ui.h"

#include <gtest/gtest.h>

using namespace vellox;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(StartupWithShippedData, ListsLoadInSlicesAndTheDefaultStyleIsChosen) {
    // The program folder of this run is a temporary folder: fill it with the built data.
    for (const char* name :
         {"Vxstyle.list.e", "Vxjour2.list.e", "Vxdef.style", "COLD_KEYWORDS.dat"}) {
        fs::copy_file(fs::path(VELLOX_BUILD_PROGRAM_DIR) / name, ProgramFolder() / name,
                      fs::copy_options::overwrite_existing);
    }
    ManualLoop loop(ManualLoop::Clock::Virtual);
    ScriptedUi ui;
    {
        Cvellox_libApp app(ui, loop);
        app.Start();
        EXPECT_EQ(app.Styles().DefaultStyle().Name(), u"APA");
        EXPECT_EQ(app.Styles().Styles().GetCount(), 0); // nothing before the first tick
        EXPECT_TRUE(IsColdKeyword(u"The"));
        EXPECT_FALSE(IsColdKeyword(u"cardiology"));
        CVELLOXDlg dlg(app, ui, loop, u"");
        test::RecorderView view;
        view.runStartupWizard = [] {};
        dlg.SetView(&view);
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.WindowTitle(), u"Bibliant R503 - APA");

        for (int tick = 0;
             tick < 2000 && !(app.Styles().IsStyleListLoaded() && app.JournalLoader()->Finished());
             ++tick) {
            loop.AdvanceBy(100ms);
        }
        ASSERT_TRUE(app.Styles().IsStyleListLoaded());
        ASSERT_TRUE(app.JournalLoader()->Finished());
        EXPECT_GE(app.Styles().Styles().GetCount(), 25);
        EXPECT_GT(app.Journals().Count(), 30000);
        EXPECT_TRUE(ui.Texts("message").empty());

        auto article = CreateTitleByKeyword(u"article");
        std::u16string error;
        ASSERT_TRUE(article->SetField(u"Journal", u"J Biol Chem 1998; 273(5): 100-9", error));
        EXPECT_EQ(article->GetField(u"Journal"), u"Journal of Biological Chemistry");
        EXPECT_EQ(article->GetField(u"ISSN"), u"0021-9258");
        EXPECT_EQ(article->GetField(u"Volume"), u"273");
        app.End();
    }
    // Once the application object has ended, no lookup refers to its journal list.
    auto article = CreateTitleByKeyword(u"article");
    std::u16string error;
    article->SetField(u"Journal", u"J Biol Chem", error);
    EXPECT_EQ(article->GetField(u"Journal"), u"J Biol Chem");
}

// The styles-menu timer hands the style list to the Styles menu ten styles a tick, in the
// list's order with their trimmed group names, until the list has loaded and every style is in;
// the chosen style (the default style's) stays chosen, and shutdown stops the timer.
TEST(StartupWithShippedData, StylesMenuFillsTenStylesATick) {
    for (const char* name : {"Vxstyle.list.e", "Vxdef.style", "COLD_KEYWORDS.dat"}) {
        fs::copy_file(fs::path(VELLOX_BUILD_PROGRAM_DIR) / name, ProgramFolder() / name,
                      fs::copy_options::overwrite_existing);
    }
    ManualLoop loop(ManualLoop::Clock::Virtual);
    ScriptedUi ui;
    Cvellox_libApp app(ui, loop);
    app.Start();
    CVELLOXDlg dlg(app, ui, loop, u"");
    test::RecorderView view;
    view.runStartupWizard = [] {};
    dlg.SetView(&view);
    dlg.OnInitDialog();
    EXPECT_TRUE(view.styleMenuBatches.empty()); // the first tick is 250 ms away
    for (int tick = 0; tick < 2000 && !(app.Styles().IsStyleListLoaded() &&
                                        dlg.StylesInMenu() == app.Styles().Styles().GetCount());
         ++tick) {
        loop.AdvanceBy(50ms);
    }
    const int count = app.Styles().Styles().GetCount();
    ASSERT_GE(count, 25);
    ASSERT_EQ(dlg.StylesInMenu(), count);
    int next = 0;
    for (const std::vector<StyleMenuItem>& batch : view.styleMenuBatches) {
        EXPECT_LE(batch.size(), CVELLOXDlg::kStylesPerTick);
        for (const StyleMenuItem& item : batch) {
            const CStyle* style = app.Styles().Styles().GetAt(next);
            ASSERT_NE(style, nullptr);
            EXPECT_EQ(item.command, 40500 + next);
            EXPECT_EQ(item.name, style->Name());
            EXPECT_EQ(item.group, Trim(style->Group()));
            ++next;
        }
    }
    EXPECT_EQ(next, count);
    EXPECT_EQ(dlg.ChosenStyleName(), u"APA");
    // Nothing more once every style is in.
    const size_t batches = view.styleMenuBatches.size();
    loop.AdvanceBy(1000ms);
    EXPECT_EQ(view.styleMenuBatches.size(), batches);
    // Shutdown stops a pending tick.
    dlg.StartStylesMenuTimer();
    dlg.Shutdown();
    loop.AdvanceBy(1000ms);
    EXPECT_EQ(view.styleMenuBatches.size(), batches);
    app.End();
}
