// Bibliant - personal reference manager.
// The Online Settings dialog, the About box and the manual in the main window, on the offscreen
// platform: what OK saves and Cancel does not, the refusals and the question about a converter
// that is not installed, the masked key, the "Default" buttons, the About box's content, Help
// Contents and F1 in the viewer, and a missing manual. Each window is photographed.
#include "app/VELLOXDlg.h"
#include "app/command_ids.h"
#include "app/vellox_lib.h"
#include "online/online_settings.h"
#include "platform/config_store.h"
#include "platform/text_convert.h"
#include "qt_test_support.h"
#include "support/test_support.h"
#include "ui/library_dialogs.h"
#include "ui/library_panes.h"
#include "ui/main_menus.h"
#include "ui/main_window.h"
#include "ui/qt_main_thread.h"
#include "ui/qt_text.h"
#include "ui/qt_ui.h"
#include "ui/tray_owner.h"
#include "ui/viewer_panes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <memory>

using namespace vellox;
using namespace vellox::ui;
using vellox::test::CheckDialog;
using vellox::test::FocusOf;
using vellox::test::MessageText;
using vellox::test::PendingActions;
using vellox::test::Screenshot;
using vellox::test::WhenModalOver;
namespace fs = std::filesystem;

namespace {

// Builds the path of the online settings under the configuration key, joined with a backslash, so
// that `Stored` reads from the same place the dialog writes to.
std::u16string SettingsKey() {
    return std::u16string(kConfigurationKey) + u"\\" + kOnlineSettingsKey;
}

// Reads one stored online setting; an entry that was never written comes back as "<missing>",
// which lets the checks tell an absent entry apart from one stored as an empty string.
std::u16string Stored(std::u16string_view name) {
    return ConfigStore().ReadString(SettingsKey(), name).value_or(u"<missing>");
}

// The key goes to whichever widget inside `window` holds the focus, as a user's keystroke would,
// not to the window itself.
void Press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(FocusOf(window), key, modifiers);
}

// Runs `act` on the next modal dialog; when a check fails, every modal window is closed so that
// the failure is reported instead of the run waiting.
void Drive(std::function<void(QWidget*)> act) {
    // Callers set this up before running the command that opens the dialog, because that command
    // returns only once the dialog has closed.
    WhenModalOver(nullptr, [act](QWidget* dialog) {
        act(dialog);
        // A failed check returns from `act` early and leaves the dialog open; closing the modal
        // windows here lets the blocked command return so the failure can be reported.
        if (QTest::currentTestFailed()) {
            test::CloseModals();
        }
    });
}

// Answers the next message over `under` with `key` and keeps its text.
void AnswerNext(QWidget* under, QStringList& texts, Qt::Key key = Qt::Key_Return) {
    // `texts` is captured by reference and filled later, when the message appears, so the caller's
    // list must still exist at that point.
    WhenModalOver(under, [&texts, key](QWidget* box) {
        texts << MessageText(box);
        Press(box, key);
    });
}

// The program's parts and a main window over an empty settings folder, with the build tree's
// program folder (or `programFolder`), not started: no library, no wizard.
struct Program {
    // Runs after every member has been built in declaration order, so `runtime` already exists
    // when its path is exported. The Bibliant settings are deleted before `Start`, so each test
    // begins from an empty store.
    explicit Program(const fs::path& programFolder = VELLOX_BUILD_PROGRAM_DIR) {
        qputenv("BIBLIANT_PROGRAM_DIR", QByteArray::fromStdString(programFolder.string()));
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path().string()));
        ConfigStore().DeleteKey(u"Software\\Bibliant");
        ui.SetTray(&tray);
        app.Start();
        window = BuildMainWindow(parts);
        ui.SetParentWindow(window.get());
        window->resize(1100, 760);
        window->show();
        window->activateWindow();
    }
    // Teardown runs in the reverse order of setup: the UI drops the window first, then the window
    // is destroyed, and the app ends only after the window is gone.
    ~Program() {
        ui.SetParentWindow(nullptr);
        window.reset();
        app.End();
    }
    CVELLOXDlg& Dlg() { return window->Dlg(); }

    // Members are built top to bottom and destroyed bottom to top. The isolated environment and
    // runtime folder therefore outlive the app, and `app` and `parts` are built after the ui,
    // thread and tray they take.
    test::IsolatedEnvironment environment;
    test::TempDir runtime;
    QtMainThread mainThread;
    QtUi ui;
    TrayOwner tray;
    Cvellox_libApp app{ui, mainThread};
    MainWindowParts parts{app, ui, mainThread, tray, u""};
    std::unique_ptr<MainWindow> window;
};

// Finds a line edit by its object name and returns null when the dialog has none, which is why the
// first test checks the four edits it uses before touching them.
QLineEdit* Edit(QWidget* dialog, const char* name) {
    return dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
}

} // namespace

class SettingsDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Each test starts with the default font, and cleanup restores it, since one test switches to
    // a large font for a photograph.
    void initTestCase() { test::UseDefaultFont(); }
    void cleanup() {
        test::UseDefaultFont();
        // Deletes whatever pending actions a test left behind and resets the slot, so the next
        // test starts with none.
        delete PendingActions();
        PendingActions() = nullptr;
    }

    void onlineSettingsSaveOnOkAfterTheRefusalsAndNothingOnCancel() {
        Program program;
        // A non-default E-utilities address is stored so that its "Default" button is enabled, and
        // a stall timeout of 30 is stored so the dialog has to show it.
        QVERIFY(WriteConfigValue(kOnlineSettingsKey, u"EUTILS_URL", u"http://127.0.0.1:9"));
        QVERIFY(WriteConfigValue(kOnlineSettingsKey, u"STALL_TIMEOUT", u"30"));
        QStringList told;
        bool saved = false;
        Drive([&](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Online Settings"));
            QLineEdit* email = Edit(dialog, "NCBI_EMAIL");
            QLineEdit* key = Edit(dialog, "NCBI_API_KEY");
            QLineEdit* stall = Edit(dialog, "STALL_TIMEOUT");
            QLineEdit* eutils = Edit(dialog, "EUTILS_URL");
            QVERIFY(email && key && stall && eutils);
            QCOMPARE(FocusOf(dialog), email);
            QCOMPARE(email->text(), QString());
            QCOMPARE(stall->text(), QStringLiteral("30"));
            // The converter and its timeout were never stored, so the dialog shows their defaults.
            QCOMPARE(Edit(dialog, "PDF_CONVERTER")->text(), QStringLiteral("pdftotext"));
            QCOMPARE(Edit(dialog, "PDF_CONVERTER_TIMEOUT")->text(), QStringLiteral("120"));
            QVERIFY(dialog->findChild<QCheckBox*>(QStringLiteral("CROSSREF_ENABLED"))->isChecked());
            // The key is masked until Show is ticked (by its mnemonic).
            QCOMPARE(key->echoMode(), QLineEdit::Password);
            // Alt+K reaches the key field through its label's mnemonic.
            QTest::keyClick(dialog, Qt::Key_K, Qt::AltModifier);
            QCOMPARE(FocusOf(dialog), key);
            QTest::keyClicks(key, QStringLiteral("k3y"));
            // (A mnemonic clicks its button a moment later.)
            QTest::keyClick(dialog, Qt::Key_W, Qt::AltModifier);
            QTRY_COMPARE(key->echoMode(), QLineEdit::Normal);
            // A second Alt+W masks the key again, so Show works as a toggle both ways.
            QTest::keyClick(dialog, Qt::Key_W, Qt::AltModifier);
            QTRY_COMPARE(key->echoMode(), QLineEdit::Password);
            // "Default" is there for an address that is not the default.
            auto* eutilsDefault =
                dialog->findChild<QToolButton*>(QStringLiteral("EUTILS_URL_default"));
            auto* plosDefault =
                dialog->findChild<QToolButton*>(QStringLiteral("PLOS_API_URL_default"));
            // The PLOS address was never stored and is therefore the default, so its button is
            // disabled.
            QVERIFY(eutilsDefault->isEnabled());
            QVERIFY(!plosDefault->isEnabled());
            email->setFocus();
            QTest::keyClicks(email, QStringLiteral("ann@example.org"));
            // The check and the photograph come before "Default" is clicked, so the screenshot
            // shows the enabled button.
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("online_settings"));
            // Clicking the button puts the default address in the field and disables the button
            // again.
            eutilsDefault->click();
            QCOMPARE(eutils->text(), QStringLiteral("https://eutils.ncbi.nlm.nih.gov"));
            QVERIFY(!eutilsDefault->isEnabled());

            // A refused value: its message, and the focus back on it with its text selected.
            stall->setFocus();
            stall->selectAll();
            // The selected 30 is replaced by 0, which is below the range of 1 to 86400 that the
            // message quotes.
            QTest::keyClicks(stall, QStringLiteral("0"));
            // The answer is set up before Return, because the refusal appears as a modal message
            // over the dialog.
            AnswerNext(dialog, told);
            Press(dialog, Qt::Key_Return);
            QTRY_COMPARE(told.size(), 1);
            QTRY_COMPARE(FocusOf(dialog), stall);
            QVERIFY(dialog->isVisible());
            QCOMPARE(stall->selectedText(), QStringLiteral("0"));
            QCOMPARE(Stored(u"NCBI_EMAIL"), u"<missing>"); // nothing written yet
            // The refused 0 is still selected, so typing replaces it and 45 is what gets saved.
            QTest::keyClicks(stall, QStringLiteral("45"));
            Press(dialog, Qt::Key_Return);
            QTRY_VERIFY(!dialog->isVisible());
            saved = true;
        });
        // `saved` is set only on the last line of the Drive body, so it shows that the body ran to
        // its end rather than stopping at a failed check.
        program.window->RunCommand(cmd::kOnlineSettings);
        QVERIFY(saved);
        QCOMPARE(told, QStringList{QStringLiteral(
                           "The stall time limit must be a whole number of seconds from 1 to "
                           "86400.")});
        QCOMPARE(Stored(u"NCBI_EMAIL"), u"ann@example.org");
        QCOMPARE(Stored(u"NCBI_API_KEY"), u"k3y");
        QCOMPARE(Stored(u"STALL_TIMEOUT"), u"45");
        // An address reset to its default is stored as an empty string, while SCHOLAR_URL, which
        // was never touched, stays absent.
        QCOMPARE(Stored(u"EUTILS_URL"), u""); // the default again
        QCOMPARE(Stored(u"SCHOLAR_URL"), u"<missing>");
        // `Load` turns the stored text into seconds, so this is the value the program itself will
        // use.
        QCOMPARE(OnlineSettings::Load().stallTimeout, std::chrono::seconds(45));

        // Cancel (Escape) writes nothing, whatever was typed.
        const std::string before = test::ReadFile(ConfigStore().FilePath());
        bool cancelled = false;
        Drive([&](QWidget* dialog) {
            QCOMPARE(Edit(dialog, "NCBI_EMAIL")->text(), QStringLiteral("ann@example.org"));
            Edit(dialog, "NCBI_EMAIL")->clear();
            dialog->findChild<QCheckBox*>(QStringLiteral("CROSSREF_ENABLED"))->setChecked(false);
            // The short wait gives the dialog time to lay itself out in the large font before it
            // is checked. The default font is restored before Escape, so the dialog closes with
            // the default font back in place.
            test::UseLargeFont();
            QTest::qWait(50);
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("online_settings_large_font"));
            test::UseDefaultFont();
            Press(dialog, Qt::Key_Escape);
            QTRY_VERIFY(!dialog->isVisible());
            cancelled = true;
        });
        program.window->RunCommand(cmd::kOnlineSettings);
        QVERIFY(cancelled);
        QCOMPARE(test::ReadFile(ConfigStore().FilePath()), before);
    }

    void aConverterThatIsNotInstalledIsSavedOnlyAfterAQuestion() {
        Program program;
        QStringList told;
        bool done = false;
        Drive([&](QWidget* dialog) {
            QLineEdit* converter = Edit(dialog, "PDF_CONVERTER");
            converter->setFocus();
            // Selecting everything first means the typed name replaces the default "pdftotext".
            converter->selectAll();
            QTest::keyClicks(converter, QStringLiteral("no-such-converter"));
            // Cancel to the question: back to the value, nothing saved.
            WhenModalOver(dialog, [&](QWidget* box) {
                told << MessageText(box);
                Screenshot(box, QStringLiteral("online_settings_converter_question"));
                Press(box, Qt::Key_Escape);
            });
            Press(dialog, Qt::Key_Return);
            QTRY_COMPARE(told.size(), 1);
            // After Cancel the settings dialog stays open with the focus back on the converter, so
            // the value can be corrected.
            QTRY_COMPARE(FocusOf(dialog), converter);
            QCOMPARE(Stored(u"PDF_CONVERTER"), u"<missing>");
            // OK to it: saved as typed.
            WhenModalOver(dialog, [&](QWidget* box) {
                told << MessageText(box);
                // This time the question's OK button is clicked directly.
                qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
            });
            Press(dialog, Qt::Key_Return);
            QTRY_VERIFY(!dialog->isVisible());
            done = true;
        });
        // The dialog is run through `RunOnlineSettings` with a context built from the program's
        // parts, not through the menu; after OK it returns true.
        LibraryDialogContext context{program.Dlg(), program.app, program.ui, program.mainThread,
                                     program.window.get()};
        QVERIFY(RunOnlineSettings(context));
        QVERIFY(done);
        // One question appears for each Return press, and only the first question's text is
        // compared.
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0], QStringLiteral("The PDF converter \"no-such-converter\" could not be "
                                         "found: it is neither a program on the PATH nor the "
                                         "full path of one.\n\nSave the settings all the same?"));
        QCOMPARE(Stored(u"PDF_CONVERTER"), u"no-such-converter");
    }

    void aboutTellsTheVersionTheLicencesAndWhereFilesAreKept() {
        Program program;
        bool shown = false;
        Drive([&](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("About Bibliant"));
            QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("version"))
                        ->text()
                        .endsWith(QStringLiteral(" (release R503)")));
            // location0 shows the settings file, HKCU.conf in the isolated configuration folder,
            // and the field is read-only.
            auto* settingsFile = dialog->findChild<QLineEdit*>(QStringLiteral("location0"));
            QCOMPARE(settingsFile->text(),
                     QString::fromStdString((program.environment.config() / "HKCU.conf").string()));
            QVERIFY(settingsFile->isReadOnly());
            // location2 is the program folder that `Program` exported, and location3 reports no
            // library because `Program` never opens one.
            QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("location2"))->text(),
                     QStringLiteral(VELLOX_BUILD_PROGRAM_DIR));
            QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("location3"))->text(),
                     QStringLiteral("(no library is open)"));
            const QString licences =
                dialog->findChild<QTextBrowser*>(QStringLiteral("components"))->toPlainText();
            // Every component name and licence must appear in the list; QVERIFY2 names whichever
            // one is missing.
            for (const char* expected :
                 {"Qt 6", "GNU LGPL version 3", "ICU", "libcurl", "libzip", "pugixml",
                  "nlohmann/json", "pdftotext (Poppler)", "GNU GPL version 2 or later",
                  "Used only to build and test it", "GoogleTest"}) {
                QVERIFY2(licences.contains(QString::fromLatin1(expected)), expected);
            }
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("about"));
            // The user manual, from its button: the box closes and the manual is in the viewer.
            QTest::keyClick(dialog, Qt::Key_M, Qt::AltModifier);
            QTRY_VERIFY(!dialog->isVisible());
            shown = true;
        });
        program.window->Menus()->Action(cmd::kAbout)->trigger();
        QVERIFY(shown);
        ViewerPanes* viewer = program.window->Panes()->Viewer();
        QTRY_VERIFY(viewer->isVisible());
        QCOMPARE(viewer->tabText(viewer->currentIndex()), QStringLiteral("Help"));
    }

    void helpContentsAndF1ShowTheManualInTheViewer() {
        Program program;
        program.window->Menus()->Action(cmd::kHelpContents)->trigger();
        ViewerPanes* viewer = program.window->Panes()->Viewer();
        QTRY_VERIFY(viewer->isVisible());
        const int pane = viewer->currentIndex();
        QCOMPARE(viewer->tabText(pane), QStringLiteral("Help"));
        // `Browser` may give no page, so the page is checked for null before it is used.
        QTextBrowser* page = viewer->Pane(pane)->Browser();
        QVERIFY(page && page->isVisible());
        // The front page starts with its navigation line and carries "Bibliant Help" both in its
        // text and as its title.
        QVERIFY(page->toPlainText().startsWith(QStringLiteral("Contents | Getting started")));
        QVERIFY(page->toPlainText().contains(QStringLiteral("Bibliant Help")));
        QCOMPARE(page->documentTitle(), QStringLiteral("Bibliant Help"));
        // Pending events are run so that the photograph shows the loaded page.
        QApplication::processEvents();
        Screenshot(program.window.get(), QStringLiteral("help_in_viewer"));
        // A chapter, through its link in the contents.
        emit page->anchorClicked(QUrl(QStringLiteral("online-search.html")));
        QCOMPARE(page->documentTitle(), QStringLiteral("Searching online - Bibliant Help"));
        Screenshot(viewer, QStringLiteral("help_online_search"));

        // F1 shows the front page again, in the same pane, without a second one.
        program.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(program.window.get()));
        QTest::keyClick(program.window.get(), Qt::Key_F1);
        QTRY_COMPARE(page->documentTitle(), QStringLiteral("Bibliant Help"));
        // The same pane index and a single pane in use show that F1 reused the help pane.
        QCOMPARE(viewer->currentIndex(), pane);
        QCOMPARE(viewer->PanesInUse(), 1);
    }

    void aMissingManualSaysCouldNotOpenTheHelpFile() {
        // The shipped files without the manual.
        test::TempDir folder;
        // Every entry except "help" is linked into the temporary folder, so all of the program's
        // other files are found there.
        for (const auto& entry : fs::directory_iterator(VELLOX_BUILD_PROGRAM_DIR)) {
            if (entry.path().filename() != "help") {
                fs::create_symlink(entry.path(), folder.path() / entry.path().filename());
            }
        }
        Program program(folder.path());
        QStringList told;
        // The answer is registered with no window under it and set up before the command, which
        // shows the message while it runs.
        AnswerNext(nullptr, told);
        program.window->RunCommand(cmd::kHelpContents);
        QCOMPARE(told, QStringList{QStringLiteral("Could not open the help file.")});
        // When the manual cannot be opened, the viewer stays hidden.
        QVERIFY(!program.window->Panes()->Viewer()->isVisible());
    }
};

QTEST_MAIN(SettingsDialogsTest)
#include "settings_dialogs_test.moc"
