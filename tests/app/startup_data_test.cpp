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
