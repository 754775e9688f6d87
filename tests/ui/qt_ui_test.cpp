// Bibliant - personal reference manager.
// The Qt dialogs of the user-interaction port, driven from the keyboard on the offscreen
// platform: each dialog's main path and its cancel, what it shows, and a screenshot.
#include "import/ImportDialog.h"
#include "platform/messages.h"
#include "platform/worker.h"
#include "qt_test_support.h"
#include "support/test_support.h"
#include "ui/progress_window.h"
#include "ui/qt_main_thread.h"
#include "ui/qt_text.h"
#include "ui/qt_ui.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <thread>

using namespace vellox;
using namespace vellox::ui;
using vellox::test::CheckDialog;
using vellox::test::FocusOf;
using vellox::test::Screenshot;
using vellox::test::WhenModal;

namespace {

// A formatted reference as the core hands it over inside a question.
const std::u16string kSaveQuestion =
    u"Would you like to save this Journal Article?\n"
    u"{\\rtf1\\ansi\\ansicpg1252 Smith JA. Heart failure in mice. {\\i Br J Surg} "
    u"{\\b 1995};82(3):345-51.\\par }";

// Keys go to the dialog's focus widget, as a user's would, or to the dialog when nothing has the
// focus.
void Press(QWidget* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(FocusOf(dialog), key, modifiers);
}

// Unlike test::MessageText this keeps the label's raw text, markup included, so tests can look for
// HTML tags.
QString LabelText(QWidget* box) {
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    return label ? label->text() : QString();
}

} // namespace

class QtUiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::UseDefaultFont(); }
    void cleanup() { test::UseDefaultFont(); }

    // WhenModal is armed before ShowMessage because ShowMessage blocks in the box's own event
    // loop; the lambda runs inside that loop, and Return closes the box so the call returns.
    void messageRendersTheReferenceAsRichText() {
        QtUi ui;
        QString shown;
        WhenModal([&](QWidget* box) {
            shown = LabelText(box);
            QCOMPARE(box->windowTitle(), QStringLiteral("Bibliant"));
            CheckDialog(box);
            Screenshot(box, QStringLiteral("message_box"));
            Press(box, Qt::Key_Return);
        });
        ui.ShowMessage(kSaveQuestion, MessageKind::Information);
        QVERIFY(shown.contains(QStringLiteral("Would you like to save this Journal Article?")));
        // The RTF italic group of the reference arrives as an HTML italic element, and no RTF
        // control word or brace is left.
        QVERIFY(shown.contains(QStringLiteral("<i>Br J Surg</i>")));
        QVERIFY(!shown.contains(QStringLiteral("rtf")));
        QVERIFY(!shown.contains(u'{'));
    }

    void messageEscapesMarkupOfPlainTexts() {
        // Plain text is escaped for HTML and each newline becomes a line break.
        QCOMPARE(MessageHtml(u"a <b> & c\nd"),
                 QStringLiteral("<html><body>a &lt;b&gt; &amp; c<br>d</body></html>"));
    }

    void questionsAnswerFromTheKeyboard_data() {
        QTest::addColumn<int>("kind"); // 0 OK/Cancel, 1 Yes/No, 2 Yes/No/Cancel
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("caption");
        QTest::newRow("ok by Enter") << 0 << int(Qt::Key_Return) << int(Answer::Ok) << "Bibliant";
        QTest::newRow("cancel by Escape")
            << 0 << int(Qt::Key_Escape) << int(Answer::Cancel) << "Bibliant";
        // With no Cancel button, Escape on a Yes/No box answers No; only the three-button question
        // carries the Confirm caption.
        QTest::newRow("yes by Enter") << 1 << int(Qt::Key_Return) << int(Answer::Yes) << "Bibliant";
        QTest::newRow("no by Escape") << 1 << int(Qt::Key_Escape) << int(Answer::No) << "Bibliant";
        QTest::newRow("confirm yes") << 2 << int(Qt::Key_Return) << int(Answer::Yes) << "Confirm";
        QTest::newRow("confirm cancel")
            << 2 << int(Qt::Key_Escape) << int(Answer::Cancel) << "Confirm";
    }

    void questionsAnswerFromTheKeyboard() {
        QFETCH(int, kind);
        QFETCH(int, key);
        QFETCH(int, expected);
        QFETCH(QString, caption);
        QtUi ui;
        WhenModal([&](QWidget* box) {
            QCOMPARE(box->windowTitle(), caption);
            CheckDialog(box);
            Screenshot(box, QStringLiteral("question_%1").arg(kind));
            Press(box, Qt::Key(key));
        });
        const std::u16string text = u"Remove Smith 1995?";
        // The answer is compared as an int with the row's expected Answer.
        Answer answer = kind == 0   ? ui.AskOkCancel(text)
                        : kind == 1 ? ui.AskYesNo(text)
                                    : ui.AskYesNoCancel(text);
        QCOMPARE(int(answer), expected);
    }

    // A click on No in the three-button box gives No rather than Cancel.
    void confirmTakesNoByItsButton() {
        QtUi ui;
        WhenModal([](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            QVERIFY(message);
            message->button(QMessageBox::No)->click();
        });
        QCOMPARE(ui.AskYesNoCancel(u"Remove Smith 1995?"), Answer::No);
    }

    // The proposal is shown with its text selected, so the typed name replaces it; Escape then
    // yields an empty optional.
    void promptReturnsTheTypedTextOrNothing() {
        QtUi ui;
        WhenModal([](QWidget* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("text"));
            QCOMPARE(edit->text(), QStringLiteral("Reviews"));
            QVERIFY(edit->hasSelectedText()); // typing replaces the proposal
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("prompt"));
            QTest::keyClicks(edit, QStringLiteral("Heart failure"));
            Press(dialog, Qt::Key_Return);
        });
        auto typed =
            ui.PromptText(FormatMessage(Message(kMsgRenameFolderPrompt), {u"Reviews"}), u"Reviews");
        QCOMPARE(typed, std::optional<std::u16string>(u"Heart failure"));

        WhenModal([](QWidget* dialog) { Press(dialog, Qt::Key_Escape); });
        QVERIFY(!ui.PromptText(u"Name?", u"x"));
    }

    // Label and pattern come as pipe-separated pairs: a label that already shows its pattern stays
    // as it is, while in the second case each label gains its patterns in parentheses, ';' between
    // patterns becomes a space, and the filters are joined by ';;'.
    void fileFiltersTakeQtsForm() {
        QCOMPARE(QtFileFilter(u"Bibliant Libraries (*.library)|*.library"),
                 QStringLiteral("Bibliant Libraries (*.library)"));
        QCOMPARE(QtFileFilter(u"EndNote XML|*.xml|Text files|*.txt;*.text"),
                 QStringLiteral("EndNote XML (*.xml);;Text files (*.txt *.text)"));
    }

    void fileChooserOpensAndSavesWithTheFilter() {
        test::TempDir dir;
        test::WriteFile(dir.path() / "Papers.library", "x");
        QtUi ui;
        FileChoice open;
        open.title = Message(kMsgOpen);
        open.filter = u"Bibliant Libraries (*.library)|*.library";
        open.defaultExtension = u"library";
        open.initialPath = test::U16(dir.path().string());
        // The name is typed into the file dialog's own name field and Return accepts it, so the
        // chooser returns the full path inside initialPath.
        WhenModal([](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(files);
            QCOMPARE(files->nameFilters(), QStringList{"Bibliant Libraries (*.library)"});
            Screenshot(dialog, QStringLiteral("file_open"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QTest::keyClicks(name, QStringLiteral("Papers.library"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        std::vector<std::u16string> chosen = ui.ChooseFiles(open);
        QCOMPARE(chosen.size(), size_t{1});
        QCOMPARE(chosen[0], test::U16((dir.path() / "Papers.library").string()));

        FileChoice save = open;
        // The typed name New gets the default extension, so the result is New.library in the same
        // folder.
        save.save = true;
        WhenModal([](QWidget* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QTest::keyClicks(name, QStringLiteral("New"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        chosen = ui.ChooseFiles(save);
        QCOMPARE(chosen.size(), size_t{1});
        QCOMPARE(chosen[0], test::U16((dir.path() / "New.library").string()));

        WhenModal([](QWidget* dialog) { Press(dialog, Qt::Key_Escape); });
        // Escape cancels, and the chooser returns no files.
        QVERIFY(ui.ChooseFiles(open).empty());
    }

    void folderChooserPicksOrNamesALibraryFolder() {
        QtUi ui;
        // Folders come from the callback as paths ending in a backslash; the tree's top item is
        // the library name and each path level becomes a nested item.
        ui.SetLibraryFolders([] {
            return QtUi::LibraryFolders{u"Papers",
                                        {u"Reviews\\", u"Reviews\\Heart\\", u"Trials\\"}};
        });
        WhenModal([](QWidget* dialog) {
            auto* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("folders"));
            QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Papers"));
            QCOMPARE(tree->currentItem()->text(0), QStringLiteral("Heart"));
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("library_folder"));
            // Up goes to the parent folder, and the path follows.
            QTest::keyClick(tree, Qt::Key_Up);
            auto* path = dialog->findChild<QLineEdit*>(QStringLiteral("path"));
            QCOMPARE(path->text(), QStringLiteral("Reviews\\"));
            Press(dialog, Qt::Key_Return);
        });
        QCOMPARE(ui.ChooseFolder(u"Where would you like to store Smith 1995?", u"Reviews\\Heart\\"),
                 std::optional<std::u16string>(u"Reviews\\"));

        WhenModal([](QWidget* dialog) {
            auto* path = dialog->findChild<QLineEdit*>(QStringLiteral("path"));
            // The mnemonic of "Folder:" reaches the path, where a new folder can be named.
            QTest::keyClick(dialog, Qt::Key_F, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), path);
            // A path that is not in the list comes back as typed, which is how a new folder is
            // named.
            path->setText(QStringLiteral("Trials\\Phase 2\\"));
            Press(dialog, Qt::Key_Return);
        });
        QCOMPARE(ui.ChooseFolder(u"Move to?", u""),
                 std::optional<std::u16string>(u"Trials\\Phase 2\\"));

        WhenModal([](QWidget* dialog) { Press(dialog, Qt::Key_Escape); });
        // Escape yields an empty optional.
        QVERIFY(!ui.ChooseFolder(u"Move to?", u""));
    }

    void recordFormEditsInPlace() {
        QtUi ui;
        EditorForm form;
        form.caption = u"Edit";
        form.kindName = u"Journal Article";
        // Each field's edit is found by the field's name; Return writes the edits back into
        // form.fields, here turning the year 1995 into 1996.
        form.fields = {{u"Title", u"heart failure"}, {u"Authors", u"Smith JA"}, {u"Year", u"1995"}};
        WhenModal([](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit"));
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("record_form"));
            auto* year = dialog->findChild<QLineEdit*>(QStringLiteral("Year"));
            year->setFocus();
            year->selectAll();
            QTest::keyClicks(year, QStringLiteral("1996"));
            Press(dialog, Qt::Key_Return);
        });
        QVERIFY(ui.EditRecord(form));
        QCOMPARE(form.fields[2].second, std::u16string(u"1996"));

        WhenModal([](QWidget* dialog) {
            QTest::keyClicks(FocusOf(dialog), QStringLiteral("zzz"));
            Press(dialog, Qt::Key_Escape);
        });
        // Cancelling returns false and leaves every field as it was, even after zzz was typed.
        QVERIFY(!ui.EditRecord(form));
        QCOMPARE(form.fields[0].second, std::u16string(u"heart failure"));
    }

    void colourChooserKeepsTheCustomColours() {
        QtUi ui;
        std::array<uint32_t, 16> custom{};
        custom.fill(0xFFFFFF);
        custom[0] = 0x5096FF; // red 255, green 150, blue 80
        WhenModal([](QWidget* dialog) {
            auto* colours = qobject_cast<QColorDialog*>(dialog);
            QVERIFY(colours);
            QCOMPARE(QColorDialog::customColor(0), QColor(255, 150, 80));
            // The start colour 0xCAB0A0 unpacks with red in the low byte, as custom[0] does: red
            // 0xA0 = 160, green 0xB0 = 176, blue 0xCA = 202.
            QCOMPARE(colours->currentColor(), QColor(160, 176, 202));
            Screenshot(dialog, QStringLiteral("colour"));
            QColorDialog::setCustomColor(1, QColor(1, 2, 3));
            colours->setCurrentColor(QColor(10, 20, 30));
            Press(dialog, Qt::Key_Return);
        });
        // The chosen (10, 20, 30) packs to 0x1E140A; custom colours set in the dialog are copied
        // back, so custom colour 1 at (1, 2, 3) becomes 0x030201 while custom[0] keeps its value.
        QCOMPARE(ui.ChooseColour(0xCAB0A0, custom), std::optional<uint32_t>(0x1E140A));
        QCOMPARE(custom[0], 0x5096FFu);
        QCOMPARE(custom[1], 0x030201u);

        WhenModal([](QWidget* dialog) { Press(dialog, Qt::Key_Escape); });
        // Escape yields an empty optional.
        QVERIFY(!ui.ChooseColour(0, custom));
    }

    void progressShowsTextsAndTakesCancel() {
        QtUi ui;
        ui.BeginProgress(u"Moving Titles");
        ui.SetProgress(u"Moving 1 of 3\nSmith JA et. al.", -1);
        ProgressWindow* window = ui.Progress();
        QVERIFY(window && window->isVisible() && window->isModal());
        QCOMPARE(window->windowTitle(), QStringLiteral("Moving Titles"));
        QCOMPARE(window->Text(), QStringLiteral("Moving 1 of 3\nSmith JA et. al."));
        auto* bar = window->findChild<QProgressBar*>();
        // With -1 as the value the bar shows busy with a maximum of 0; a later 40 sets the bar's
        // value to 40.
        QCOMPARE(bar->maximum(), 0); // busy
        CheckDialog(window);
        Screenshot(window, QStringLiteral("progress"));
        QVERIFY(!ui.ProgressCancelled());
        ui.SetProgress(u"40% complete [2 Done, 0 Not Done].", 40);
        QCOMPARE(bar->value(), 40);
        // Escape only marks the progress cancelled; the window stays until EndProgress, after
        // which Progress() is null.
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(ui.ProgressCancelled());
        QVERIFY(window->isVisible()); // until the work has stopped
        ui.EndProgress();
        QVERIFY(!ui.Progress());
    }

    void progressCancelStopsARealWorker() {
        // The shape of the bulk workers: the worker reports each item through the main thread
        // and stops when the display says Cancel.
        QtMainThread mainThread;
        QtUi ui;
        WorkerSlot slot(mainThread);
        std::atomic<int> done{0};
        ui.BeginProgress(u"Deleting Titles");
        // Each item's text goes through Send, so ProgressCancelled is read on the GUI thread; a
        // cancel seen there becomes the worker's RequestCancel, which ends its loop.
        QVERIFY(slot.Start("TitleDeleter", [&](WorkerSlot& self) {
            for (int i = 1; i <= 1000 && !self.CancelRequested(); ++i) {
                mainThread.Send([&] {
                    ui.SetProgress(u"Deleting " + test::U16(std::to_string(i)) + u" of 1000", -1);
                    if (ui.ProgressCancelled()) {
                        self.RequestCancel();
                    }
                });
                ++done;
                // At 5 ms per item 1000 items take about five seconds, so the click lands long
                // before the end.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }));
        QTRY_VERIFY(done.load() >= 3);
        ui.Progress()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        // The worker's Send needs GUI events to complete, so the GUI thread keeps processing until
        // the slot reports done; done below 1000 shows the cancel stopped it.
        while (!slot.Done().IsSet()) {
            mainThread.ProcessFor(std::chrono::milliseconds(20));
        }
        ui.EndProgress();
        QVERIFY(done.load() < 1000);
    }

    // The worker runs about 300 ms unless cancelled; WaitForWorker shows the wait window
    // meanwhile, and the single shot at 50 ms inspects it from inside that wait.
    void waitWindowStaysUntilTheWorkerEnds() {
        QtMainThread mainThread;
        QtUi ui;
        WorkerSlot slot(mainThread);
        QVERIFY(slot.Start("Loader", [](WorkerSlot& self) {
            for (int i = 0; i < 30 && !self.CancelRequested(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }));
        bool seen = false;
        QTimer::singleShot(50, [&] {
            WaitWindow* wait = ui.Wait();
            QVERIFY(wait && wait->isVisible());
            auto* label = wait->findChild<QLabel*>(QStringLiteral("text"));
            QCOMPARE(label->text(),
                     QStringLiteral("Please wait while background processes complete."));
            CheckDialog(wait);
            Screenshot(wait, QStringLiteral("wait"));
            QTest::keyClick(wait, Qt::Key_Escape); // not a way out
            QVERIFY(wait->isVisible());
            seen = true;
        });
        // Once the worker ends, WaitForWorker returns kWaitDone and the wait window is gone.
        QCOMPARE(WaitForWorker(slot.Done(), -1, ui, mainThread), int(kWaitDone));
        QVERIFY(seen);
        QVERIFY(!ui.Wait());
    }

    void rangeChooserTakesARangeAndRefusesBadOnes() {
        QtUi ui;
        long long first = 0;
        long long last = 9;
        // first and last are zero-based and shown one-based, so 0 and 9 appear as 1 and 10; 25 is
        // the number of results and the highest value accepted.
        CGetImportRangeDlg chooser(u"25 results returned.\nClick OK to continue", first, last, 25,
                                   false);
        QStringList refusals;
        WhenModal([&](QWidget* dialog) {
            auto* from = dialog->findChild<QLineEdit*>(QStringLiteral("from"));
            auto* to = dialog->findChild<QLineEdit*>(QStringLiteral("to"));
            QCOMPARE(from->text(), QStringLiteral("1"));
            QCOMPARE(to->text(), QStringLiteral("10"));
            QCOMPARE(dialog->findChild<QGroupBox*>()->title(), QStringLiteral("Get results"));
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("range"));
            // "to:" by its mnemonic; 30 is more than there are.
            QTest::keyClick(dialog, Qt::Key_T, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), to);
            to->selectAll();
            QTest::keyClicks(to, QStringLiteral("30"));
            // The refusal box opens from within the dialog's Return handling, so its wait is armed
            // before Return is pressed; the zero-delay shot runs after the box has closed and the
            // dialog's loop has resumed.
            WhenModal([&, dialog, to](QWidget* box) {
                refusals << LabelText(box);
                Press(box, Qt::Key_Return);
                QTimer::singleShot(0, [&, dialog, to] {
                    QCOMPARE(dialog->focusWidget(), to); // back in the offending field
                    to->selectAll();
                    QTest::keyClicks(to, QStringLiteral("20"));
                    Press(dialog, Qt::Key_Return);
                });
            });
            Press(dialog, Qt::Key_Return);
        });
        QVERIFY(chooser.Run(ui));
        QCOMPARE(refusals, QStringList{"The maximum acceptable value is 25"});
        QCOMPARE(first, 0LL);
        // The accepted 20 is stored zero-based as 19, and first stays 0.
        QCOMPARE(last, 19LL);

        WhenModal([](QWidget* dialog) {
            auto* from = dialog->findChild<QLineEdit*>(QStringLiteral("from"));
            from->clear();
            // An empty first field is refused with a message, and Escape then cancels the chooser,
            // so Run returns false.
            WhenModal([dialog](QWidget* box) {
                QCOMPARE(LabelText(box), QStringLiteral("Please specify the minimum value"));
                Press(box, Qt::Key_Return);
                QTimer::singleShot(0, [dialog] { Press(dialog, Qt::Key_Escape); });
            });
            Press(dialog, Qt::Key_Return);
        });
        QVERIFY(!chooser.Run(ui));
    }

    void rangeChooserWithTheFirstValueLocked() {
        QtUi ui;
        // With the first value locked, from is disabled and the focus starts in to; the typed 50
        // replaces the proposal and is stored as 49.
        RangeChoice choice{u"120 results returned.", 0, 9, 120, true};
        WhenModal([](QWidget* dialog) {
            QVERIFY(!dialog->findChild<QLineEdit*>(QStringLiteral("from"))->isEnabled());
            QCOMPARE(QApplication::focusWidget(),
                     dialog->findChild<QLineEdit*>(QStringLiteral("to")));
            QTest::keyClicks(FocusOf(dialog), QStringLiteral("50"));
            Press(dialog, Qt::Key_Return);
        });
        QVERIFY(ui.ChooseRange(choice));
        QCOMPARE(choice.first, 0LL);
        QCOMPARE(choice.last, 49LL);
    }

    void loginAsksOnlyTheItemsOfTheDatabase() {
        QtUi ui;
        LoginChoice choice;
        choice.caption = u"Login...";
        choice.message = u"This database requires a login:";
        // askGroup stays false, so the group field is disabled while still masked like the
        // password.
        choice.askUser = true;
        choice.askPassword = true;
        choice.user = u"jsmith";
        WhenModal([](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Login..."));
            auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("password"));
            auto* group = dialog->findChild<QLineEdit*>(QStringLiteral("group"));
            QCOMPARE(password->echoMode(), QLineEdit::Password);
            QCOMPARE(group->echoMode(), QLineEdit::Password);
            QVERIFY(!group->isEnabled());
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("login"));
            // Alt+P moves the focus to the password; the user name given in the choice comes back
            // unchanged.
            QTest::keyClick(dialog, Qt::Key_P, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), password);
            QTest::keyClicks(password, QStringLiteral("s3cret"));
            Press(dialog, Qt::Key_Return);
        });
        QVERIFY(ui.AskLogin(choice));
        QCOMPARE(choice.user, std::u16string(u"jsmith"));
        QCOMPARE(choice.password, std::u16string(u"s3cret"));

        WhenModal([](QWidget* dialog) { Press(dialog, Qt::Key_Escape); });
        // Escape makes AskLogin return false.
        QVERIFY(!ui.AskLogin(choice));
    }

    // Each dialog is checked and captured at 16 points; cleanup() restores the default font for
    // the next test.
    void dialogsGrowWithALargeFont() {
        test::UseLargeFont();
        QtUi ui;
        WhenModal([](QWidget* dialog) {
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("login_large_font"));
            Press(dialog, Qt::Key_Escape);
        });
        LoginChoice choice;
        choice.caption = u"Login...";
        choice.message = u"This database requires a login:";
        // Asking for all three items enables every field, the fullest form of the login dialog.
        choice.askUser = choice.askPassword = choice.askGroup = true;
        ui.AskLogin(choice);
        RangeChoice range{u"120 results returned.\nClick OK to continue", 0, 9, 120, false};
        WhenModal([](QWidget* dialog) {
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("range_large_font"));
            Press(dialog, Qt::Key_Escape);
        });
        ui.ChooseRange(range);
        WhenModal([](QWidget* dialog) {
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("library_folder_large_font"));
            Press(dialog, Qt::Key_Escape);
        });
        ui.ChooseFolder(u"Where would you like to store Smith 1995?", u"");
        WhenModal([](QWidget* dialog) {
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("question_large_font"));
            Press(dialog, Qt::Key_Escape);
        });
        ui.AskYesNoCancel(u"Remove Smith 1995?");
        // The wait and progress windows are shown without blocking, so they are checked directly
        // between Begin and End.
        ui.BeginWait(Message(kMsgWaitForBackground));
        CheckDialog(ui.Wait());
        Screenshot(ui.Wait(), QStringLiteral("wait_large_font"));
        ui.EndWait();
        ui.BeginProgress(u"Moving Titles");
        ui.SetProgress(u"Moving 12 of 345\nShahtalebi MA et. al.", -1);
        CheckDialog(ui.Progress());
        Screenshot(ui.Progress(), QStringLiteral("progress_large_font"));
        ui.EndProgress();
    }

    void messagesFromAWorkerThreadShowOnTheGuiThread() {
        QtUi ui;
        QThread* shownOn = nullptr;
        WhenModal([&](QWidget* box) {
            // The box's thread is recorded to show the message was built on the GUI thread, not on
            // the worker that asked.
            shownOn = box->thread();
            Press(box, Qt::Key_Return);
        });
        std::atomic<int> answer{-1};
        std::thread worker([&] { answer = int(ui.AskOkCancel(u"Continue?")); });
        // The worker waits for the answer; the event loop runs until it has it.
        QTRY_COMPARE(answer.load(), int(Answer::Ok));
        worker.join();
        QCOMPARE(shownOn, qApp->thread());
    }

    void balloonsWithoutATrayGoToTheFallback() {
        QtUi ui;
        std::u16string fallback;
        ui.SetBalloonFallback([&](const std::u16string& text) { fallback = text; });
        const std::u16string text(300, u'x');
        // Without a tray ShowBalloon returns false and hands the text to the fallback cut to 255
        // characters, here from 300.
        QVERIFY(!ui.ShowBalloon(text)); // not shown as a balloon
        QCOMPARE(fallback.size(), size_t{255});
    }
};

QTEST_MAIN(QtUiTest)
#include "qt_ui_test.moc"
