// Bibliant - personal reference manager.
// The helper window's timer filling the toolbar's style box from the shipped styles.
#include "addin/addin_helper_window.h"
#include "addin/com_addin.h"
#include "fake_office_host.h"
#include "platform/main_thread.h"
#include "platform/text_convert.h"
#include "styles/default_style.h"
#include "styles/text/string_tools.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace vellox::test {
namespace {

using namespace std::chrono_literals;

class StyleBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        styles.SetUserFolder(environment.user());
        styles.Loader().SetFolder(VELLOX_BUILD_PROGRAM_DIR);
        SetAddinServices(RecordingServices(calls, &styles));
        void* object = nullptr;
        ASSERT_EQ(DllGetClassObject(&CLSID_BibliantAddin, &IID_IClassFactory, &object), S_OK);
        auto* factory = static_cast<IClassFactory*>(object);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDTExtensibility2, &object), S_OK);
        factory->Release();
        addin = static_cast<CMyAddin*>(static_cast<IDTExtensibility2*>(object));
    }
    void TearDown() override {
        addin->Release();
        SetAddinServices({});
    }
    FakeControl& Box() { return *app.bars.Control(kToolbarName, kTagStyleBox); }
    // The names of the manager's styles as the box should list them: sorted without regard to
    // case, equal ones in the order they came.
    std::vector<std::u16string> SortedNames(int count) {
        std::vector<std::u16string> names;
        for (int i = 0; i < count; ++i) {
            names.push_back(styles.Styles().GetAt(i)->Name());
        }
        std::stable_sort(names.begin(), names.end(),
                         [](const auto& a, const auto& b) { return FoldCase(a) < FoldCase(b); });
        return names;
    }

    IsolatedEnvironment environment;
    ManualLoop loop{ManualLoop::Clock::Virtual};
    ScriptedUi ui;
    StyleContext styles{loop, ui};
    FakeOfficeApplication app;
    std::vector<std::string> calls;
    CMyAddin* addin = nullptr;
};

TEST_F(StyleBoxTest, TicksAddTenStylesEachSortedWithTheDefaultSelected) {
    styles.Loader().LoadAll();
    ASSERT_TRUE(styles.IsStyleListLoaded());
    const int total = styles.Styles().GetCount();
    ASSERT_GT(total, 30); // the shipped list
    ASSERT_TRUE(styles.ChooseStyle(u"vancouver"));
    ASSERT_EQ(styles.DefaultStyle().Name(), u"Vancouver");

    ASSERT_EQ(addin->OnConnection(&app, kConnectAfterStartup, nullptr, nullptr), S_OK);
    EXPECT_EQ(app.TimerInterval(), 215ms);
    EXPECT_TRUE(Box().list.empty());

    int ticks = 0;
    while (app.TimerInterval()) {
        app.log.clear();
        ASSERT_TRUE(app.Tick());
        ++ticks;
        const int listed = std::min(total, 10 * ticks);
        SCOPED_TRACE(listed);
        EXPECT_EQ(addin->StylesListed(), listed);
        EXPECT_EQ(Box().list, SortedNames(listed));
        if (listed < total) {
            EXPECT_EQ(app.log, (std::vector<std::string>{"KillTimer", "CommandBars.Item Bibliant",
                                                         "SetTimer 500"}));
            EXPECT_EQ(app.TimerInterval(), 500ms);
        } else {
            EXPECT_EQ(app.log,
                      (std::vector<std::string>{"KillTimer", "CommandBars.Item Bibliant"}));
        }
        // The default style is selected once it is listed.
        const auto at = std::find(Box().list.begin(), Box().list.end(), u"Vancouver");
        EXPECT_EQ(Box().listIndex, at == Box().list.end() ? 0 : at - Box().list.begin() + 1);
        ASSERT_LE(ticks, total);
    }
    EXPECT_EQ(ticks, (total + 9) / 10);
    EXPECT_EQ(Box().List(Box().listIndex), u"Vancouver");

    // Choosing an entry hands its name to the style command.
    Box().listIndex = 1;
    Box().Change();
    EXPECT_EQ(calls, std::vector<std::string>{"ChooseCitationStyle " + Utf8(Box().list[0])});
}

TEST_F(StyleBoxTest, TheTimerGoesOnWhileTheListStillLoads) {
    // Three styles are known before the list file has been read.
    for (const char16_t* name : {u"zeta", u"Alpha", u"beta"}) {
        ASSERT_GE(styles.Styles().AddFromFields({name}), 0);
    }
    ASSERT_FALSE(styles.IsStyleListLoaded());
    ASSERT_EQ(addin->OnConnection(&app, kConnectAfterStartup, nullptr, nullptr), S_OK);
    ASSERT_TRUE(app.Tick());
    EXPECT_EQ(Box().list, (std::vector<std::u16string>{u"Alpha", u"beta", u"zeta"}));
    EXPECT_EQ(app.TimerInterval(), 500ms); // everything listed, but loading goes on
    ASSERT_TRUE(app.Tick());
    EXPECT_EQ(app.TimerInterval(), 500ms);

    styles.Loader().LoadAll();
    while (app.TimerInterval()) {
        ASSERT_TRUE(app.Tick());
    }
    EXPECT_EQ(Box().list, SortedNames(styles.Styles().GetCount()));
    EXPECT_EQ(Box().ListCount(), styles.Styles().GetCount());
}

TEST_F(StyleBoxTest, AnEarlierBarsBoxIsEmptiedAndFilledAgain) {
    styles.Loader().LoadAll();
    app.bars.AddEarlierBar(true);
    ASSERT_EQ(addin->OnConnection(&app, kConnectAfterStartup, nullptr, nullptr), S_OK);
    EXPECT_TRUE(Box().list.empty());
    while (app.TimerInterval()) {
        ASSERT_TRUE(app.Tick());
    }
    EXPECT_EQ(Box().list, SortedNames(styles.Styles().GetCount()));

    // Word's own start-up after the early one empties the box again: it is filled again.
    ASSERT_EQ(addin->OnStartupComplete(nullptr), S_OK);
    EXPECT_TRUE(Box().list.empty());
    EXPECT_EQ(app.TimerInterval(), 215ms);
    while (app.TimerInterval()) {
        ASSERT_TRUE(app.Tick());
    }
    EXPECT_EQ(Box().list, SortedNames(styles.Styles().GetCount()));
    EXPECT_EQ(app.ApplicationSinks(), 1u);

    // Shutting down stops the timer with the window.
    ASSERT_EQ(addin->OnDisconnection(kDisconnectUserClosed, nullptr), S_OK);
    EXPECT_FALSE(app.windowAlive);
    EXPECT_FALSE(app.Tick());
}

} // namespace
} // namespace vellox::test
