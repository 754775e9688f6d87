// Bibliant - personal reference manager.
// The main window's start-up, shutdown, log and title, run headless.
#include "app/VELLOXDlg.h"
#include "app/vellox_lib.h"
#include "platform/config_store.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/notify.h"
#include "platform/system.h"
#include "platform/worker.h"
#include "recorder_view.h"
#include "styles/text/string_tools.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <thread>

using namespace vellox;
using namespace vellox::test;
using namespace std::chrono_literals;

namespace {

// Fixture shared by the main-window tests. Members are built in declaration order, so loop and ui
// already exist when app is constructed with them, and each test gets a fresh set.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts without preferences.
        ConfigStore().DeleteKey(u"Software\\Bibliant");
        // Start runs only after the key is gone, so anything it reads from the preferences comes
        // from defaults and not from an earlier test.
        app.Start();
    }
    ManualLoop loop;
    ScriptedUi ui;
    Cvellox_libApp app{ui, loop};
};

TEST_F(MainWindowTest, FirstStartRunsTheWizardAndSavesFirstRunZero) {
    CVELLOXDlg dlg(app, ui, loop, u"");
    test::RecorderView view;
    dlg.SetView(&view);
    int wizardRuns = 0;
    // RecorderView answers a request only when the test sets its function, so setting this hook
    // gives the dialog a view that has a wizard and lets the test count its runs.
    view.runStartupWizard = [&] { ++wizardRuns; };
    dlg.OnInitDialog();
    // Exactly one run, because SetUp deleted the key and so FIRST_RUN is missing.
    EXPECT_EQ(wizardRuns, 1);
    // The program folder of the tests holds no cold-keyword list: start-up says so and goes on.
    EXPECT_EQ(ui.Texts("message"),
              std::vector<std::u16string>{u"Unable to open data file " +
                                          U16((ProgramFolder() / "COLD_KEYWORDS.dat").string())});
    // ASSERT rather than EXPECT, so an empty list stops the test before front() is called on it.
    ASSERT_FALSE(ui.Texts("balloon").empty());
    EXPECT_EQ(ui.Texts("balloon").front(), u"Welcome");
    // The preferences checked below are read only after Shutdown, the step the test expects to
    // save them.
    dlg.Shutdown();
    EXPECT_TRUE(dlg.IsClosed());
    std::u16string value;
    ASSERT_TRUE(ReadConfigValue(u"", u"FIRST_RUN", value));
    EXPECT_EQ(value, u"0");
    ASSERT_TRUE(ReadConfigValue(u"", u"LAST_TYPE_ADDED", value));
    // No title was added in this run, so the stored kind is the default 32828.
    EXPECT_EQ(value, u"32828");
    ASSERT_TRUE(ReadConfigValue(u"", u"LIB_NAME", value));
    // No library was opened, so the saved library name is empty.
    EXPECT_EQ(value, u"");
}

TEST_F(MainWindowTest, LaterStartOpensTheLastLibraryAndLogsAFailure) {
    // With FIRST_RUN already 0, start-up must take the later-start path; the hook below fails the
    // test if the wizard is asked for.
    ASSERT_TRUE(WriteConfigValue(u"", u"FIRST_RUN", u"0"));
    ASSERT_TRUE(WriteConfigValue(u"", u"LIB_NAME", u"/home/ann/my papers.library"));
    // The command line is passed through unchanged and checked at the end of the test.
    CVELLOXDlg dlg(app, ui, loop, u"--cmd");
    test::RecorderView view;
    dlg.SetView(&view);
    view.runStartupWizard = [] { ADD_FAILURE() << "the wizard is for the first run"; };
    dlg.OnInitDialog();
    // The library does not exist: OpenLibrary refuses it with message 127.
    ASSERT_FALSE(ui.Texts("message").empty());
    // back() and not front(): other messages, such as the missing data file, can come before the
    // open failure.
    EXPECT_EQ(ui.Texts("message").back(),
              FormatMessage(u"File \"%s\" could not be found.", {u"/home/ann/my papers.library"}));
    EXPECT_FALSE(dlg.IsLibraryOpen());
    // Exactly one entry: the failed load is the only thing logged during start-up.
    ASSERT_EQ(dlg.Log().Count(), 1u);
    // The log names the path as it is: the file system tells case apart.
    std::u16string expected =
        FormatMessage(u"The library %s could not be loaded.", {u"/home/ann/my papers.library"});
    // The entry carries text before the " - " separator, so the test searches for the message with
    // its separator instead of comparing the whole entry.
    EXPECT_NE(dlg.Log().Entries().front().find(u" - " + expected), std::u16string::npos);
    EXPECT_EQ(dlg.CommandLine(), u"--cmd");
}

TEST_F(MainWindowTest, WriteLogGoesToTheLogWithABalloonOrToTheStatusLine) {
    CVELLOXDlg dlg(app, ui, loop, u"");
    // With true the text goes to the log and to a balloon. The newline becomes " - " and the
    // trailing \x01 is dropped: "Imported\n12 titles\x01" turns into "Imported - 12 titles".
    dlg.WriteLog(u"Imported\n12 titles\x01", true);
    ASSERT_EQ(dlg.Log().Count(), 1u);
    const std::u16string& entry = dlg.Log().Entries().front();
    // Only the tail is compared, because the entry starts with a prefix this test does not fix.
    EXPECT_EQ(entry.substr(entry.size() - std::u16string(u" - Imported - 12 titles").size()),
              u" - Imported - 12 titles");
    ASSERT_FALSE(ui.Texts("balloon").empty());
    EXPECT_EQ(ui.Texts("balloon").back(), u"Imported - 12 titles");

    // With false the text goes to the status line only, so the log count stays at 1.
    dlg.WriteLog(u"Searching...", false);
    EXPECT_EQ(dlg.Status().Text(), u"Searching...");
    EXPECT_EQ(dlg.Log().Count(), 1u);
}

TEST_F(MainWindowTest, ReportsFromWorkersReachTheLogOnTheMainThread) {
    CVELLOXDlg dlg(app, ui, loop, u"");
    std::thread worker([] { ReportToLog(u"from a worker"); });
    // join makes sure the report has been posted before the count is checked.
    worker.join();
    EXPECT_EQ(dlg.Log().Count(), 0u); // not before the main thread runs it
    // RunPending runs the queued work on the test's own thread, which acts as the main thread
    // here.
    loop.RunPending();
    ASSERT_EQ(dlg.Log().Count(), 1u);
    EXPECT_NE(dlg.Log().Entries().front().find(u"from a worker"), std::u16string::npos);
}

TEST_F(MainWindowTest, BalloonsShowAtMost255Characters) {
    std::u16string text(300, u'x');
    // It returns true even though the text is cut. 300 characters go in and the balloon shows the
    // first 255.
    EXPECT_TRUE(ShowStatusBalloon(text));
    ASSERT_FALSE(ui.Texts("balloon").empty());
    EXPECT_EQ(ui.Texts("balloon").back(), std::u16string(255, u'x'));
}

TEST_F(MainWindowTest, WindowTitleNamesStyleAndLibrary) {
    CVELLOXDlg dlg(app, ui, loop, u"");
    test::RecorderView view;
    dlg.SetView(&view);
    // A reference to the view's vector, so it also sees titles added after this line.
    const std::vector<std::u16string>& titles = view.titles;
    EXPECT_EQ(dlg.WindowTitle(), u"Bibliant R503");
    dlg.SetChosenStyleName(u"APA");
    EXPECT_EQ(dlg.WindowTitle(), u"Bibliant R503 - APA");
    // Only the file name of the library goes into the title; its folder does not.
    dlg.SetLibraryOpen(true, u"/home/ann/cardiology ECG.library");
    EXPECT_EQ(dlg.WindowTitle(), u"Bibliant R503 - APA - cardiology ECG.library");
    // Two notifications, one for each change; the title before SetChosenStyleName was not sent to
    // the view.
    EXPECT_EQ(titles.size(), 2u);
}

// The kind New adds survives a restart through "LAST_TYPE_ADDED"; a number that is no kind
// keeps Journal Article.
TEST_F(MainWindowTest, LastKindAddedIsKeptInThePreferences) {
    // Each case pairs a stored text with the kind it loads as. 32830 and 32885 are kept; "0", the
    // number 12345 and "abc" all fall back to 32828.
    const struct {
        const char16_t* stored;
        int loaded;
    } cases[] = {
        {u"32830", 32830}, {u"32885", 32885}, {u"0", 32828}, {u"12345", 32828}, {u"abc", 32828},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.stored));
        ASSERT_TRUE(WriteConfigValue(u"", u"LAST_TYPE_ADDED", c.stored));
        // A new dialog for each case, so LoadPreferences reads the value just written.
        CVELLOXDlg dlg(app, ui, loop, u"");
        dlg.LoadPreferences();
        EXPECT_EQ(dlg.LastKindAdded(), c.loaded);
    }
    {
        CVELLOXDlg dlg(app, ui, loop, u"");
        dlg.LoadPreferences();
        dlg.AddNewTitle(32829); // no library is open: the kind is remembered all the same
        // Shutdown saves the kind; the scope ends so this dialog is gone before the value is read
        // back.
        dlg.Shutdown();
    }
    std::u16string value;
    ASSERT_TRUE(ReadConfigValue(u"", u"LAST_TYPE_ADDED", value));
    EXPECT_EQ(value, u"32829");
    // A second dialog loads 32829, which completes the round trip through the preferences.
    CVELLOXDlg restarted(app, ui, loop, u"");
    restarted.LoadPreferences();
    EXPECT_EQ(restarted.LastKindAdded(), 32829);
}

TEST_F(MainWindowTest, ShutdownCancelsWorkersAndWaitsForThem) {
    CVELLOXDlg dlg(app, ui, loop, u"");
    std::atomic<int> items{0};
    // The worker keeps sending increments to the main loop until cancel is requested, so it ends
    // only if Shutdown asks it to.
    ASSERT_TRUE(dlg.BulkMoveSlot().Start("Vellox_MOVE", [&](WorkerSlot& slot) {
        while (!slot.CancelRequested()) {
            loop.Send([&] { ++items; });
            std::this_thread::sleep_for(2ms);
        }
    }));
    // 20 ms lets the worker make several passes of about 2 ms each, so Shutdown meets a running
    // worker.
    std::this_thread::sleep_for(20ms);
    dlg.Shutdown();
    // After Shutdown returns, the slot is done and no longer running, so Shutdown waited for the
    // worker.
    EXPECT_TRUE(dlg.BulkMoveSlot().Done().IsSet());
    EXPECT_FALSE(dlg.BulkMoveSlot().IsRunning());
    // Shutdown asked the user nothing that the test did not script.
    EXPECT_FALSE(ui.HasUnscripted());
}

} // namespace
