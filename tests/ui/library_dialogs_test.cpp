// Bibliant - personal reference manager.
// The dialogs of the open library, driven from the keyboard on the offscreen platform over a
// main window's logic with a real library in a temporary folder: the import dialog (with a
// corpus import that is cancelled mid-way), the local search dialog, the style chooser, the
// folder dialog and the start-up wizard; each one's main path, its refusals and a screenshot.
#include "app/CSearchDlg.h"
#include "app/VELLOXDlg.h"
#include "app/command_ids.h"
#include "app/search_results.h"
#include "app/vellox_lib.h"
#include "platform/config_store.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "platform/worker.h"
#include "qt_test_support.h"
#include "store/CTitle.h"
#include "store/title_file.h"
#include "support/test_support.h"
#include "ui/library_dialogs.h"
#include "ui/qt_main_thread.h"
#include "ui/qt_text.h"
#include "ui/qt_ui.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>

using namespace vellox;
using namespace vellox::ui;
using vellox::test::CheckDialog;
using vellox::test::FocusOf;
using vellox::test::PendingActions;
using vellox::test::Screenshot;
namespace fs = std::filesystem;

namespace {

// Sends the key to the widget that FocusOf picks for the dialog, not to the dialog itself, so the
// key reaches the control that holds the keyboard.
void Press(QWidget* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(FocusOf(dialog), key, modifiers);
}

// Finds the text label of a QMessageBox by the object name Qt gives it. For a window without that
// label, such as one of the library dialogs, the result is an empty string.
QString LabelText(QWidget* box) {
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    return label ? label->text() : QString();
}

// The plain text of a message box (its label is rich text).
QString MessageText(QWidget* box) {
    // Parsing the label as HTML and asking for plain text removes tags and entities, so callers
    // can compare whole sentences and split lines on "\n".
    QTextDocument document;
    document.setHtml(LabelText(box));
    return document.toPlainText();
}

// Runs `act` with the next modal window that is not `under` (a message over a dialog).
void WhenModalOver(QWidget* under, std::function<void(QWidget*)> act) {
    // Parenting the timer to PendingActions means that cleanup's delete of that object also
    // destroys any timer still waiting for a modal that never opened.
    auto* timer = new QTimer(PendingActions());
    // The modal opens later, inside the event loop of a call that blocks, so the timer polls every
    // 10 ms instead of firing once.
    timer->setInterval(10);
    // The captures are copies, so `act` still exists after the caller's frame is gone, for as long
    // as the timer waits.
    QObject::connect(timer, &QTimer::timeout, [timer, under, act] {
        QWidget* modal = QApplication::activeModalWidget();
        // A ticking timer ignores ticks until a visible modal other than `under` is up. With
        // `under` null, any visible modal matches, including a dialog that the caller is about to
        // open.
        if (!modal || modal == under || !modal->isVisible()) {
            return;
        }
        // The timer stops before `act` runs because `act` may open further modals and spin nested
        // event loops, and those loops would otherwise tick this handler again. deleteLater waits
        // for the event loop because the timer is still emitting this signal.
        timer->stop();
        timer->deleteLater();
        // The offscreen platform does not activate new windows by itself, so the modal is
        // activated and its events are flushed before keys are sent to it.
        modal->activateWindow();
        QApplication::processEvents();
        act(modal);
    });
    timer->start();
}

// WhenModal for a dialog under test: when a check fails, the dialog (and any message over it)
// is closed, so the failure is reported instead of the run waiting for it.
void Drive(std::function<void(QWidget*)> act) {
    // Passing no `under` makes the first visible modal of any kind the dialog under test.
    WhenModalOver(nullptr, [act](QWidget* dialog) {
        act(dialog);
        // A failed QVERIFY or QCOMPARE in `act` only returns from `act`. Rejecting every modal
        // QDialog from the top down lets each blocking exec return, so the test function can
        // finish. A modal that is not a QDialog ends this loop.
        if (QTest::currentTestFailed()) {
            while (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                modal->done(QDialog::Rejected);
                QApplication::processEvents();
            }
        }
    });
}

// Presses the button of `dialog` that `mnemonic` names and waits until the click (which
// comes a moment later) has happened and whatever it opened has been answered: `done`.
void PressMnemonic(QWidget* dialog, Qt::Key mnemonic, const std::function<bool()>& done) {
    // Alt plus the mnemonic letter triggers the button's shortcut. On failure, QVERIFY here
    // returns only from this helper, and the caller goes on with the test already marked failed.
    QTest::keyClick(dialog, mnemonic, Qt::AltModifier);
    // The wait lasts up to 10 s. `done` is usually a count of answered messages, for example
    // told.size() == 1 after the first message.
    QVERIFY(QTest::qWaitFor(done, 10000));
    // The offscreen platform has no window manager to give the dialog the keyboard back.
    dialog->activateWindow();
    QApplication::processEvents();
}

// Answers the next message over `under` with Enter and keeps its text.
void AnswerNext(QWidget* under, QStringList& texts) {
    // `texts` is captured by reference, so the list must outlive the answer. Every caller keeps it
    // in the frame of the test or of the Drive lambda that is still waiting. Enter activates the
    // box's default button.
    WhenModalOver(under, [&texts](QWidget* box) {
        texts << MessageText(box);
        Press(box, Qt::Key_Return);
    });
}

// Joins the item texts with "|", so a list of EndNote, ProCite and Reference Manager gives
// "EndNote|ProCite|Reference Manager". One comparison then checks both the contents and the order.
QString Titles(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts << list->item(i)->text();
    }
    return texts.join(u'|');
}

// Title files of a library's files folder (every file except the temporary copies).
int TitleFilesIn(const fs::path& filesRoot) {
    // The bool comparison adds 1 for each regular file without a .pdf extension. The directory
    // iterator throws if `filesRoot` does not exist.
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(filesRoot)) {
        count += entry.is_regular_file() && entry.path().extension() != ".pdf";
    }
    return count;
}

// Sets the program folder to the build tree's before the application object looks for it.
struct BuildProgramFolder {
    // Window declares this as a member before `app`, and members are built in declaration order.
    // The variable is therefore set before the application object is constructed.
    BuildProgramFolder() { qputenv("BIBLIANT_PROGRAM_DIR", VELLOX_BUILD_PROGRAM_DIR); }
};

// A main window's logic with a Qt Ui and the Qt event loop, in an isolated environment.
struct Window {
    // By the time this body runs, every member has already been constructed in declaration order.
    // The body then clears the settings, attaches the Ui to a visible frame that parents the
    // dialogs, and starts the application unless `start` is false.
    explicit Window(bool start = true) {
        // Deleting the key means that settings written by an earlier test do not carry over into
        // this one.
        ConfigStore().DeleteKey(u"Software\\Bibliant");
        ui.SetParentWindow(&frame);
        frame.resize(900, 700);
        frame.show();
        if (start) {
            app.Start();
        }
    }
    // End runs in the destructor body, before the members are destroyed in reverse order, so `app`
    // is stopped while `dlg`, `ui` and the main thread still exist.
    ~Window() { app.End(); }

    // The library file lies in the temporary folder and is converted from UTF-8 to the UTF-16
    // string that the library calls take.
    std::u16string LibraryPath() const { return FromUtf8((dir.path() / "Bib.library").string()); }
    // The titles' files go in a folder beside the library, named after it with ".files" added.
    fs::path FilesRoot() const { return dir.path() / "Bib.library.files"; }
    // Creates the library (empty) or opens it, and waits until its titles are in.
    bool OpenLibrary() {
        // A failure to create or open the library is returned as false, so the caller's QVERIFY
        // reports it.
        if (!dlg.CreateLibrary(LibraryPath())) {
            return false;
        }
        // Waits up to 20 s for the loader's Done flag. If that runs out, the function reports
        // failure instead of using a half-loaded library.
        if (!QTest::qWaitFor([this] { return dlg.LoaderSlot().Done().IsSet(); }, 20000)) {
            return false;
        }
        // The loader's last requests (the titles' nodes) are queued before it ends.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return true;
    }
    // Writes a journal article into the library's folder `folder` ("A\B\").
    void PutTitle(const std::u16string& folder, const std::u16string& title,
                  const std::u16string& authors) {
        // Titles written this way must come before OpenLibrary, so the loader finds them on disk.
        // Each QVERIFY here returns only from this helper.
        auto record = CreateTitleByKeyword(u"article");
        QVERIFY(record);
        std::u16string error;
        QVERIFY(record->SetField(u"Title", title, error));
        QVERIFY(record->SetField(u"Authors", authors, error));
        record->SetFolder(folder);
        bool hasError = false;
        // create_directories does nothing if the folder exists, so several titles can be put in
        // one after another.
        fs::create_directories(FilesRoot());
        // Saving into FilesRoot() with a trailing separator places the record under its folder. On
        // failure, the library's error text is shown as UTF-8.
        QVERIFY2(record->Save(FilesRoot() / "", error, hasError), test::Utf8(error).c_str());
    }

    // Declaration order is construction order. The environment and the program folder are set up
    // before `app`; `app`, `dlg` and `context` need the objects declared above them; everything is
    // destroyed in reverse.
    test::IsolatedEnvironment environment;
    BuildProgramFolder programFolder;
    test::TempDir dir;
    QtMainThread mainThread;
    QtUi ui;
    QWidget frame;
    Cvellox_libApp app{ui, mainThread};
    CVELLOXDlg dlg{app, ui, mainThread, u""};
    // The context carries the dialog logic, the application, the Ui, the main thread and the frame
    // that parents every Run* dialog.
    LibraryDialogContext context{dlg, app, ui, mainThread, &frame};
};

} // namespace

// Each private slot is one test, run in declaration order. Slots that open a dialog register a
// Drive before the call that shows it, because that call blocks until the dialog closes.
class LibraryDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test.
    void initTestCase() { test::UseDefaultFont(); }
    // Runs after every test. It puts the default font back after dialogsGrowWithALargeFont and
    // destroys any polling timer left by a modal that never came.
    void cleanup() {
        test::UseDefaultFont();
        delete PendingActions();
        // The pointer is cleared so that the deleted object is not used again.
        PendingActions() = nullptr;
    }

    // With 1,750 records in ten copies, each copy of the corpus file holds 175.
    void importFromTheCorpusShowsProgressAndCancels() {
        Window window;
        QVERIFY(window.OpenLibrary());
        // A MEDLINE export long enough for Cancel to come while the worker is busy: the
        // corpus file ten times over (1,750 records).
        const fs::path big = window.dir.path() / "pubmed.txt";
        {
            const std::string part =
                test::ReadFile(test::CorpusDir("medline") / "metaknowledge_medline_test.medline");
            std::ofstream out(big, std::ios::binary);
            for (int i = 0; i < 10; ++i) {
                // A newline after each copy keeps the last record of one copy apart from the first
                // record of the next.
                out << part << "\n";
            }
        }
        QStringList told;
        QString progressSeen;
        QString hideWhileRunning;
        bool startWhileRunning = true;
        // The Drive lambda runs inside the modal loop of RunImportDialog. Values it records are
        // checked after that call returns.
        Drive([&](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Import References"));
            auto* sources = dialog->findChild<QListWidget*>(QStringLiteral("sources"));
            // The MEDLARS mode offers a single source, and it starts selected.
            QCOMPARE(Titles(sources), QStringLiteral("Medlars"));
            QCOMPARE(sources->currentRow(), 0);
            auto* help = dialog->findChild<QTextBrowser*>(QStringLiteral("help"));
            QVERIFY(help->toPlainText().startsWith(
                QStringLiteral("The MEDLARS® (National Library of Medicine, USA) format")));
            QVERIFY(!help->toPlainText().contains(QStringLiteral("rtf")));
            auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("file"));
            auto* start = dialog->findChild<QPushButton*>(QStringLiteral("start"));
            auto* hide = dialog->findChild<QPushButton*>(QStringLiteral("hide"));
            auto* status = dialog->findChild<QLabel*>(QStringLiteral("status"));
            auto* busy = dialog->findChild<QProgressBar*>(QStringLiteral("busy"));
            QCOMPARE(hide->text(), QStringLiteral("&Hide"));
            // In this mode the format combo is hidden, and the busy bar stays hidden until an
            // import runs.
            QVERIFY(!dialog->findChild<QComboBox*>(QStringLiteral("format"))->isVisible());
            QVERIFY(!busy->isVisible());
            // The file by its mnemonic, typed.
            QTest::keyClick(dialog, Qt::Key_I, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), file);
            QTest::keyClicks(file, QString::fromStdString(big.string()));
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("import_dialog"));

            // The answer is registered before Start is pressed, so its timer is already polling
            // when the message opens.
            AnswerNext(dialog, told); // "Please click OK to start importing references."
            PressMnemonic(dialog, Qt::Key_S, [&] { return told.size() == 1; });
            QCOMPARE(told, QStringList{"Please click OK to start importing references."});
            // The dialog stays responsive while the worker stores titles.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return status->text().contains(QStringLiteral("% complete [")) &&
                           !status->text().contains(QStringLiteral("[0 Done"));
                },
                30000));
            // These values are taken while the worker runs and are compared after the dialog has
            // closed.
            progressSeen = status->text();
            hideWhileRunning = hide->text();
            startWhileRunning = start->isEnabled();
            QVERIFY(busy->isVisible());
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("import_dialog_running"));

            // Escape is the Cancel button: it asks, and OK stops the worker.
            told.clear();
            // The first box is the cancel question. Answering it with Enter lets the worker stop,
            // and the answer registered inside catches the count message that comes next.
            WhenModalOver(dialog, [&](QWidget* box) {
                told << MessageText(box);
                Screenshot(box, QStringLiteral("import_dialog_cancel"));
                Press(box, Qt::Key_Return);
                AnswerNext(dialog, told); // the count
            });
            // While an import runs, Escape goes to the Hide button, which acts as Cancel.
            Press(dialog, Qt::Key_Escape);
            QVERIFY(dialog->isVisible());
            // Two messages have arrived: the cancel question and the count. Then Start becomes
            // enabled again and the status is cleared.
            QVERIFY(QTest::qWaitFor([&] { return told.size() == 2; }, 30000));
            QVERIFY(QTest::qWaitFor([&] { return start->isEnabled(); }, 5000));
            QCOMPARE(hide->text(), QStringLiteral("&Hide"));
            QCOMPARE(status->text(), QString());
            Press(dialog, Qt::Key_Escape); // Hide closes it now
        });
        // RunImportDialog returns true for a known mode once its dialog has closed.
        QVERIFY(RunImportDialog(window.context, u"MEDLARS"));
        QVERIFY2(progressSeen.endsWith(QStringLiteral("Not Done].")), qPrintable(progressSeen));
        QCOMPARE(hideWhileRunning, QStringLiteral("Cancel"));
        QVERIFY(!startWhileRunning);
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0], QStringLiteral("Press OK to cancel importing references."));
        // The count message has two lines. For example, "…imported were\n412" splits into the
        // sentence and "412".
        const QStringList result = told[1].split(u'\n');
        QCOMPARE(result.size(), 2);
        QCOMPARE(result[0], QStringLiteral("The number of titles successfully imported were"));
        // toInt returns 0 for text that is not a number, and the check below rejects 0.
        const int stored = result[1].toInt();
        // Stopped mid-way: some titles, not all of them, and each one on the disk.
        QVERIFY2(stored > 0 && stored < 1750, qPrintable(result[1]));
        // The count in the message must match both the titles in the library and the title files
        // on disk.
        QCOMPARE(window.dlg.Titles().GetCount(), stored);
        QCOMPARE(TitleFilesIn(window.FilesRoot()), stored);
    }

    // The TEXT mode shows the format combo with two templates, the first one selected. Three
    // presses of Start are each refused before anything is imported.
    void importDialogRefusesWhatStartCannotUse() {
        Window window;
        QVERIFY(window.OpenLibrary());
        QStringList told;
        Drive([&](QWidget* dialog) {
            auto* format = dialog->findChild<QComboBox*>(QStringLiteral("format"));
            auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("file"));
            QVERIFY(format->isVisible());
            QCOMPARE(format->count(), 2);
            QCOMPARE(format->itemText(0),
                     QStringLiteral("#.Surname_AB.Title.Journal.Year;Volume:Pages."));
            QCOMPARE(format->itemText(1),
                     QStringLiteral("# Surname_AB.Title.Journal Year;Volume(Issue):Pages."));
            QCOMPARE(format->currentText(), format->itemText(0));
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("import_dialog_text"));
            // No file.
            AnswerNext(dialog, told);
            PressMnemonic(dialog, Qt::Key_S, [&] { return told.size() == 1; });
            // A format of spaces.
            file->setFocus();
            QTest::keyClicks(file, QStringLiteral("/tmp/refs.txt"));
            // Alt+O moves the focus to the format combo through its label's mnemonic.
            QTest::keyClick(dialog, Qt::Key_O, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), format);
            // Selecting all and typing three spaces replaces the template, and a format made only
            // of spaces is refused like an empty one.
            format->lineEdit()->selectAll();
            QTest::keyClicks(format->lineEdit(), QStringLiteral("   "));
            AnswerNext(dialog, told);
            PressMnemonic(dialog, Qt::Key_S, [&] { return told.size() == 2; });
            // The second template from the list, and the question answered with Cancel.
            format->setCurrentIndex(1);
            WhenModalOver(dialog, [&](QWidget* box) {
                told << MessageText(box);
                Press(box, Qt::Key_Escape);
            });
            PressMnemonic(dialog, Qt::Key_S, [&] { return told.size() == 3; });
            QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("hide"))->text(),
                     QStringLiteral("&Hide"));
            Press(dialog, Qt::Key_Escape);
        });
        QVERIFY(RunImportDialog(window.context, u"TEXT"));
        QCOMPARE(told,
                 (QStringList{"Please choose the file to import", "Please select or enter a format",
                              "Please click OK to start importing references."}));
        // Three messages came and no title was imported.
        QCOMPARE(window.dlg.Titles().GetCount(), 0);

        // The whole computer chooses no file.
        Drive([&](QWidget* dialog) {
            // In this mode the dialog hides both the file field and the Browse button.
            QVERIFY(!dialog->findChild<QLineEdit*>(QStringLiteral("file"))->isVisible());
            QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("browse"))->isVisible());
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("import_dialog_pdfcomputer"));
            Press(dialog, Qt::Key_Escape);
        });
        QVERIFY(RunImportDialog(window.context, u"pdfcomputer"));
        // A help text in paragraphs keeps them.
        Drive([&](QWidget* dialog) {
            auto* help = dialog->findChild<QTextBrowser*>(QStringLiteral("help"));
            // The plain text keeps a blank line between the help's paragraphs.
            QVERIFY2(help->toPlainText().contains(
                         QStringLiteral("into your library.\n\nClick Browse and select")),
                     qPrintable(help->toPlainText()));
            Screenshot(dialog, QStringLiteral("import_dialog_pdffolder"));
            Press(dialog, Qt::Key_Escape);
        });
        QVERIFY(RunImportDialog(window.context, u"pdffolder"));
        // No Drive is registered here, so an unknown mode must make the call return false without
        // showing a modal.
        QVERIFY(!RunImportDialog(window.context, u"nosuchmode"));
    }

    // The EndNote mode lists three sources, and the help text follows the current source.
    void importDialogBrowsesWithTheSourcesFilter() {
        Window window;
        QVERIFY(window.OpenLibrary());
        const QString corpus = QString::fromStdString(
            (test::CorpusDir("endnote_xml") / "reflib_multipart.xml").string());
        QString filters;
        Drive([&](QWidget* dialog) {
            auto* sources = dialog->findChild<QListWidget*>(QStringLiteral("sources"));
            auto* help = dialog->findChild<QTextBrowser*>(QStringLiteral("help"));
            QCOMPARE(Titles(sources), QStringLiteral("EndNote|ProCite|Reference Manager"));
            QVERIFY(help->toPlainText().startsWith(
                QStringLiteral("You can import refences from EndNote")));
            // Down to ProCite: its help follows.
            sources->setFocus();
            QTest::keyClick(sources, Qt::Key_Down);
            QVERIFY(help->toPlainText().startsWith(
                QStringLiteral("You can import references from Procite")));
            QTest::keyClick(sources, Qt::Key_Up);
            // The chooser is cast to QFileDialog, and "fileNameEdit" is the object name of the
            // file name field in Qt's widget-based file dialog.
            WhenModalOver(dialog, [&](QWidget* chooser) {
                filters = qobject_cast<QFileDialog*>(chooser)->nameFilters().join(u';');
                auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                name->setText(corpus); // typed, a whole path would open the completer
                QTest::keyClick(name, Qt::Key_Return);
            });
            auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("file"));
            // Alt+B presses Browse. The wait ends once the chosen path is in the file field.
            PressMnemonic(dialog, Qt::Key_B, [&] { return file->text() == corpus; });
            QStringList told;
            // The start question is answered first, then the count message, which may take up to
            // 20 s to appear.
            AnswerNext(dialog, told); // start
            PressMnemonic(dialog, Qt::Key_S, [&] { return told.size() == 1; });
            AnswerNext(dialog, told); // the count
            QVERIFY(QTest::qWaitFor([&] { return told.size() == 2; }, 20000));
            QVERIFY(told[1].startsWith(
                QStringLiteral("The number of titles successfully imported were\n")));
            // Start becomes enabled again only after the import worker has finished, so the dialog
            // is closed only then.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return dialog->findChild<QPushButton*>(QStringLiteral("start"))->isEnabled();
                },
                5000));
            Press(dialog, Qt::Key_Escape);
        });
        QVERIFY(RunImportDialog(window.context, u"EndNote"));
        // The chooser's only filter is the one for the selected source's files.
        QCOMPARE(filters, QStringLiteral("XML Files (*.xml)"));
        QVERIFY(window.dlg.Titles().GetCount() > 0);
    }

    // The three titles are written before the library opens, so the loader builds hot terms from
    // their words and authors.
    void searchDialogSelectsHotTermsWhileTyping() {
        Window window;
        window.PutTitle(u"", u"Heart failure in mice", u"Smith, J.");
        window.PutTitle(u"", u"Hearing loss after noise", u"Jones, A.");
        window.PutTitle(u"", u"Lung cancer screening", u"Brown, B.");
        QVERIFY(window.OpenLibrary());
        QCOMPARE(window.dlg.Titles().GetCount(), 3);
        QVERIFY(window.dlg.HotTerms().Size() > 10);
        // One saved query seeds the history, and the query combo shows it as its only item with an
        // empty edit text.
        QVERIFY(CSearchDlg::SaveHistory({u"older query"}));
        // Hooking showSearchDialog makes OnCommand run the Qt search dialog for this window.
        window.dlg.Search().showSearchDialog = [&](CSearchDlg& dialog) {
            return RunSearchDialog(window.context, dialog);
        };
        QStringList told;
        Drive([&](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Search Bibliant"));
            auto* query = dialog->findChild<QComboBox*>(QStringLiteral("query"));
            auto* terms = dialog->findChild<QListView*>(QStringLiteral("hotTerms"));
            QCOMPARE(query->count(), 1);
            QCOMPARE(query->itemText(0), QStringLiteral("older query"));
            QCOMPARE(query->currentText(), QString());
            QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("examples"))
                        ->text()
                        .startsWith(QStringLiteral("house prices\nsearches for titles containing "
                                                   "\"house prices\"")));
            // The text of the hot term that is currently highlighted.
            auto current = [terms] { return terms->currentIndex().data().toString(); };
            QCOMPARE(QApplication::focusWidget(), query);
            // "lu" selects Lung; the query is what was typed.
            QTest::keyClicks(query->lineEdit(), QStringLiteral("lu"));
            QCOMPARE(current(), QStringLiteral("Lung"));
            QCOMPARE(query->currentText(), QStringLiteral("lu"));
            // A new word: "hea" finds Hearing first, one more letter goes on past it.
            QTest::keyClicks(query->lineEdit(), QStringLiteral(" hea"));
            QCOMPARE(current(), QStringLiteral("Hearing"));
            QTest::keyClicks(query->lineEdit(), QStringLiteral("r"));
            QCOMPARE(current(), QStringLiteral("Heart"));
            // No term begins with "hearx": the word is shortened until one does.
            QTest::keyClicks(query->lineEdit(), QStringLiteral("x"));
            QCOMPARE(current(), QStringLiteral("Hearing"));
            // Shortening changes only the highlighted term. The query keeps the "x".
            QCOMPARE(query->currentText(), QStringLiteral("lu hearx"));
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("search_dialog"));
            // Choosing a term from the list puts it into the query, cut before "(".
            QTest::keyClick(dialog, Qt::Key_T, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), terms);
            // match starts at the first row, with Qt's default starts-with flags. value(0) gives
            // an invalid index when nothing matches, and the check that follows reports it.
            const QModelIndex smith =
                terms->model()
                    ->match(terms->model()->index(0, 0), Qt::DisplayRole, "Smith (author)")
                    .value(0);
            QVERIFY(smith.isValid());
            terms->setCurrentIndex(smith);
            QCOMPARE(query->currentText(), QStringLiteral("Smith"));
            // A field that does not exist: the error, then the dialog again with the text.
            query->setEditText(QStringLiteral("smith[xyz]"));
            // The error box comes up after the search dialog has closed, so no `under` is given.
            // The second registration, made after the box is answered, catches the search dialog
            // as it reopens.
            WhenModalOver(nullptr, [&](QWidget* box) {
                told << MessageText(box);
                Press(box, Qt::Key_Return);
                WhenModalOver(nullptr, [&](QWidget* again) {
                    auto* retry = again->findChild<QComboBox*>(QStringLiteral("query"));
                    // The reopened dialog keeps the failing text, which now also sits at the top
                    // of the history.
                    QCOMPARE(retry->currentText(), QStringLiteral("smith[xyz]"));
                    QCOMPARE(retry->itemText(0), QStringLiteral("smith[xyz]"));
                    retry->setEditText(QStringLiteral("heart"));
                    Press(again, Qt::Key_Return);
                });
            });
            // Enter submits the query with the unknown field.
            Press(dialog, Qt::Key_Return);
        });
        QCOMPARE(window.dlg.OnCommand(cmd::kSearchBibliant), CVELLOXDlg::CommandResult::Done);
        QCOMPARE(told.size(), 1);
        QVERIFY(told[0].startsWith(QStringLiteral("'xyz' is not a field name you can search on")));
        // "heart" finds one of the three titles.
        QCOMPARE(window.dlg.Search().TitlesFound(), 1);
        // The history lists the newest query first and also keeps the query that failed.
        QCOMPARE(CSearchDlg::LoadHistory(),
                 (std::vector<std::u16string>{u"heart", u"smith[xyz]", u"older query"}));

        // Cancel searches nothing.
        Drive([](QWidget* dialog) { Press(dialog, Qt::Key_Escape); });
        QCOMPARE(window.dlg.OnCommand(cmd::kSearchBibliant), CVELLOXDlg::CommandResult::Done);
        QCOMPARE(window.dlg.Search().TitlesFound(), 1);
    }

    // No library is opened, and no Drive is needed because no dialog should appear, only the
    // message.
    void searchDialogNeedsALibrary() {
        Window window;
        window.dlg.Search().showSearchDialog = [&](CSearchDlg& dialog) {
            return RunSearchDialog(window.context, dialog);
        };
        QStringList told;
        AnswerNext(nullptr, told);
        window.dlg.OnCommand(cmd::kSearchBibliant);
        QCOMPARE(told, QStringList{ToQString(Message(kMsgNoLibraryLoaded))});
    }

    void styleChooserFillsByTicksAndChoosesAStyle() {
        // Constructed without starting, so that Start is called here and the style list can be
        // checked right after it.
        Window window(false);
        // The style list loads while the chooser is open: it starts empty and fills as the
        // list's slices arrive.
        window.app.Start();
        QCOMPARE(window.app.Styles().Styles().GetCount(), 0);
        const std::u16string defaultName = window.app.Styles().DefaultStyle().Name();
        QVERIFY(!defaultName.empty());
        // -1 means the dialog was never seen. The count recorded on opening must be 0.
        int seenEmpty = -1;
        QString chosenText;
        Drive([&](QWidget* dialog) {
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("styles"));
            seenEmpty = list->count();
            QVERIFY(
                QTest::qWaitFor([&] { return window.app.Styles().IsStyleListLoaded(); }, 10000));
            QVERIFY(QTest::qWaitFor(
                [&] { return list->count() == window.app.Styles().Styles().GetCount(); }, 5000));
            QVERIFY(list->count() > 10);
            // Each pair of neighbours must be in ascending order, ignoring case, so the whole list
            // is sorted.
            for (int i = 1; i < list->count(); ++i) {
                QVERIFY2(list->item(i - 1)->text().compare(list->item(i)->text(),
                                                           Qt::CaseInsensitive) <= 0,
                         qPrintable(list->item(i)->text()));
            }
            // The default style is selected as it arrives.
            QVERIFY(list->currentItem());
            QCOMPARE(list->currentItem()->text().toLower(), ToQString(defaultName).toLower());
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("style_chooser"));
            // Nothing selected: OK is refused.
            list->clearSelection();
            QStringList told;
            AnswerNext(dialog, told);
            Press(dialog, Qt::Key_Return);
            QCOMPARE(told, QStringList{"Please select the style you would like to use."});
            QVERIFY(dialog->isVisible());
            // Another style by the keyboard.
            list->setFocus();
            // Picks a row other than the current one. With the default at row 5 this is row 0;
            // with the default at row 0 it is row 1.
            const int row = list->currentRow() > 0 ? 0 : 1;
            list->setCurrentRow(row);
            chosenText = list->item(row)->text();
            Press(dialog, Qt::Key_Return);
        });
        std::optional<int> chosen;
        // After OK, `chosen` holds the index of the chosen style in the application's list. After
        // Escape, the call still returns true and `chosen` is left empty.
        QVERIFY(RunStyleChooser(window.context, chosen));
        QCOMPARE(seenEmpty, 0);
        QVERIFY(chosen);
        const CStyle* style = window.app.Styles().Styles().GetAt(*chosen);
        QVERIFY(style);
        QCOMPARE(ToQString(style->Name()).toLower(), chosenText.toLower());
        // Applying the style puts its name into the window title.
        QVERIFY(window.dlg.ChooseStyle(*chosen));
        QVERIFY(ToQString(window.dlg.WindowTitle()).contains(ToQString(style->Name())));

        Drive([](QWidget* dialog) { Press(dialog, Qt::Key_Escape); });
        QVERIFY(RunStyleChooser(window.context, chosen));
        QVERIFY(!chosen);
    }

    // The title in "Reviews\\" makes Reviews a folder of the library, and it is the folder of the
    // highlighted title.
    void folderDialogCreatesAFolderAndRefusesABadName() {
        Window window;
        window.PutTitle(u"Reviews\\", u"Heart failure in mice", u"Smith, J.");
        QVERIFY(window.OpenLibrary());
        QStringList told;
        Drive([&](QWidget* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("name"));
            auto* places = dialog->findChild<QTreeWidget*>(QStringLiteral("places"));
            QCOMPARE(QApplication::focusWidget(), name);
            QCOMPARE(places->topLevelItem(0)->text(0), QStringLiteral("Main library folder"));
            // The tree shows folders only, so the main folder has just Reviews under it.
            QCOMPARE(places->topLevelItem(0)->childCount(), 1); // the title is no place
            // The place starts at the folder of the highlighted title.
            QCOMPARE(places->currentItem(), places->topLevelItem(0)->child(0));
            // A name with a colon is refused with the invalid folder name message.
            QTest::keyClicks(name, QStringLiteral("old:new"));
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("folder_dialog"));
            AnswerNext(dialog, told);
            Press(dialog, Qt::Key_Return);
            QVERIFY(dialog->isVisible()); // asked again, the name ready to be replaced
            QCOMPARE(dialog->focusWidget(), name);
            dialog->activateWindow(); // no window manager gives it back after the message
            QApplication::processEvents();
            QVERIFY(name->hasSelectedText());
            QTest::keyClicks(name, QStringLiteral("trials"));
            // Alt+L moves the focus to the places tree. Up and Down then show that the tree holds
            // only these two places.
            QTest::keyClick(dialog, Qt::Key_L, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), places);
            QTest::keyClick(places, Qt::Key_Up);
            QCOMPARE(places->currentItem()->text(0), QStringLiteral("Main library folder"));
            QTest::keyClick(places, Qt::Key_Down);
            QCOMPARE(places->currentItem()->text(0), QStringLiteral("Reviews"));
            AnswerNext(dialog, told); // the confirmation
            Press(dialog, Qt::Key_Return);
        });
        QVERIFY(RunFolderDialog(window.context));
        // The typed "trials" is created as "Trials" inside Reviews, on disk and in the folder
        // tree, with a trailing backslash.
        QCOMPARE(told, (QStringList{ToQString(Message(kMsgInvalidFolderName)),
                                    "Creating folder Trials within Reviews\\. Please click OK to "
                                    "continue."}));
        QVERIFY(fs::is_directory(window.FilesRoot() / "Reviews" / "Trials"));
        QVERIFY(window.dlg.Tree().FindFolder(u"Reviews\\Trials\\") != FolderTree::kNone);

        // The same name again: refused, and the dialog stays until Cancel.
        told.clear();
        Drive([&](QWidget* dialog) {
            auto* places = dialog->findChild<QTreeWidget*>(QStringLiteral("places"));
            // With Reviews selected again, the same name first gets the creation question and then
            // the refusal.
            places->setCurrentItem(places->topLevelItem(0)->child(0));
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("name")),
                             QStringLiteral("Trials"));
            // The refusal is registered before the question is answered, so its timer is polling
            // when the refusal opens.
            WhenModalOver(dialog, [&](QWidget* question) {
                told << MessageText(question);
                AnswerNext(dialog, told);
                Press(question, Qt::Key_Return);
            });
            Press(dialog, Qt::Key_Return);
            QVERIFY(dialog->isVisible());
            Press(dialog, Qt::Key_Escape);
        });
        QVERIFY(RunFolderDialog(window.context));
        // value(1) returns an empty string if the second message never came, and the comparison
        // then fails instead of going out of range.
        QCOMPARE(told.value(1), QStringLiteral("This folder already exists."));
    }

    // HOME and XDG_CONFIG_HOME point into the temporary folder, and the wizard is expected to
    // create the library under its Documents folder.
    void wizardWelcomesAndCreatesTheLibrary() {
        Window window;
        const fs::path home = window.dir.path() / "home";
        fs::create_directories(home / "Documents");
        qputenv("HOME", QByteArray::fromStdString(home.string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home / ".config").string()));
        const fs::path library = home / "Documents" / "Bibliant.library";

        // Cancel at the welcome: nothing is made.
        Drive([](QWidget* box) {
            QCOMPARE(box->windowTitle(), QStringLiteral("WELCOME"));
            Press(box, Qt::Key_Escape);
        });
        // Cancel at the welcome still makes the call return true.
        QVERIFY(RunStartupWizard(window.context));
        QVERIFY(!fs::exists(library));

        QString welcome;
        Drive([&](QWidget* box) {
            welcome = MessageText(box);
            CheckDialog(box);
            Screenshot(box, QStringLiteral("wizard"));
            Press(box, Qt::Key_Return);
        });
        QVERIFY(RunStartupWizard(window.context));
        QCOMPARE(
            welcome,
            ToQString(text::kWizardWelcome).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QVERIFY(fs::exists(library));
        QVERIFY(window.dlg.IsLibraryOpen());
        QCOMPARE(window.dlg.LibraryPath(), FromUtf8(library.string()));
        // No literature search to go on with: the status line says so.
        QCOMPARE(window.dlg.Status().Text(), std::u16string(text::kNotImplementedYet));

        // Run again: the library is there already and is opened instead.
        QStringList told;
        // Enter at the welcome leads to a second box saying the library exists. That box is
        // registered from inside, after the welcome has been answered.
        Drive([&](QWidget* box) {
            Press(box, Qt::Key_Return);
            WhenModalOver(nullptr, [&](QWidget* message) {
                told << MessageText(message);
                CheckDialog(message);
                Screenshot(message, QStringLiteral("wizard_existing_library"));
                Press(message, Qt::Key_Return);
            });
        });
        QVERIFY(RunStartupWizard(window.context));
        QCOMPARE(told.size(), 1);
        QVERIFY(told[0].endsWith(QStringLiteral("already exists. I will not overwrite it.\n\n"
                                                "Loading the library instead.")));
        // The variables are unset, not restored to earlier values, so later tests run without
        // them.
        qunsetenv("HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    // Tab order is checked by name in the import and search dialogs.
    void tabGoesThroughTheControlsInOrder() {
        Window window;
        window.PutTitle(u"Reviews\\", u"Heart failure in mice", u"Smith, J.");
        QVERIFY(window.OpenLibrary());
        // The names of the controls Tab reaches from the first one, once round.
        auto tabChain = [](QWidget* dialog) {
            QStringList names;
            QWidget* first = QApplication::focusWidget();
            // The 12-step limit ends the loop even if Tab never comes back to the first control. A
            // chain of seven controls gives seven names.
            for (int i = 0; i < 12; ++i) {
                QWidget* focus = QApplication::focusWidget();
                // A control's own name, else the one its accessible interface gives (a
                // button's text without the mnemonic mark).
                QAccessibleInterface* accessible =
                    focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
                names << (!focus                               ? QStringLiteral("?")
                          : !focus->accessibleName().isEmpty() ? focus->accessibleName()
                          : accessible                         ? accessible->text(QAccessible::Name)
                                                               : QString());
                // Tab goes to the focused widget, or to the dialog when nothing has focus, which
                // adds "?" to the names.
                QTest::keyClick(focus ? focus : dialog, Qt::Key_Tab);
                if (QApplication::focusWidget() == first) {
                    break;
                }
            }
            return names;
        };
        QStringList importChain, searchChain;
        Drive([&](QWidget* dialog) {
            importChain = tabChain(dialog);
            Press(dialog, Qt::Key_Escape);
        });
        // Only the recorded chain is checked here, not the return value.
        RunImportDialog(window.context, u"TEXT");
        QCOMPARE(importChain, (QStringList{"Import from", "Help", "File", "Browse...", "Format",
                                           "Start", "Hide"}));
        // The search dialog object is built and opened directly instead of through OnCommand.
        CSearchDlg search(window.dlg, window.ui);
        QVERIFY(search.Open());
        Drive([&](QWidget* dialog) {
            searchChain = tabChain(dialog);
            Press(dialog, Qt::Key_Escape);
        });
        RunSearchDialog(window.context, search);
        QCOMPARE(searchChain, (QStringList{"Search for", "Hot terms", "Search", "Cancel"}));
    }

    // The large font stays in effect until cleanup restores the default, so every dialog below is
    // laid out with it.
    void dialogsGrowWithALargeFont() {
        test::UseLargeFont();
        Window window;
        window.PutTitle(u"Reviews\\", u"Heart failure in mice", u"Smith, J.");
        QVERIFY(window.OpenLibrary());
        Drive([](QWidget* dialog) {
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("import_dialog_large_font"));
            Press(dialog, Qt::Key_Escape);
        });
        RunImportDialog(window.context, u"EndNote");
        Drive([](QWidget* dialog) {
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("folder_dialog_large_font"));
            Press(dialog, Qt::Key_Escape);
        });
        RunFolderDialog(window.context);
        CSearchDlg search(window.dlg, window.ui);
        QVERIFY(search.Open());
        Drive([](QWidget* dialog) {
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("search_dialog_large_font"));
            Press(dialog, Qt::Key_Escape);
        });
        // Closing the search dialog with Escape makes RunSearchDialog return false.
        QVERIFY(!RunSearchDialog(window.context, search));
        std::optional<int> chosen;
        Drive([](QWidget* dialog) {
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("styles"));
            // The style list loads while the chooser is open, so the screenshot waits until it
            // holds more than ten styles.
            QVERIFY(QTest::qWaitFor([list] { return list->count() > 10; }, 10000));
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("style_chooser_large_font"));
            Press(dialog, Qt::Key_Escape);
        });
        RunStyleChooser(window.context, chosen);
    }
};

// QTEST_MAIN creates the application and runs every slot. The moc output is included because the
// test class is declared in this source file.
QTEST_MAIN(LibraryDialogsTest)
#include "library_dialogs_test.moc"
