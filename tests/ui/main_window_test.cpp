// Bibliant - personal reference manager.
// The main window driven on the offscreen platform: a library of corpus titles opened at
// start-up, the tree's ticks, selection and keys, the Delete key on folders and titles, the
// Styles menu, the log link, a bulk move with its progress display, and the menu bar.
#include "addin/host_link.h"
#include "app/VELLOXDlg.h"
#include "app/command_ids.h"
#include "app/vellox_lib.h"
#include "import/import_job.h"
#include "import/import_sources.h"
#include "platform/config_store.h"
#include "platform/main_thread.h"
#include "platform/notify.h"
#include "platform/text_convert.h"
#include "platform/worker.h"
#include "qt_test_support.h"
#include "store/CTitle.h"
#include "store/library_file.h"
#include "store/save_title.h"
#include "styles/text/string_tools.h"
#include "support/test_support.h"
#include "ui/app_fonts.h"
#include "ui/folder_tree_model.h"
#include "ui/library_panes.h"
#include "ui/main_menus.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"
#include "ui/qt_main_thread.h"
#include "ui/qt_text.h"
#include "ui/qt_ui.h"
#include "ui/tray_owner.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace vellox;
using namespace vellox::ui;
namespace fs = std::filesystem;

namespace {

// Stores every imported record into the library through the library's own store, in the
// folder given.
class LibraryHost : public ImportHost {
public:
    // Keeps a reference to the store, so the store must outlive the host; Import below builds both
    // on its own stack with the store passed in from outside.
    LibraryHost(LibraryTitles& store, std::u16string folder)
        : m_store(store), m_folder(std::move(folder)) {}
    // Messages and status lines from the importer are dropped, and Ask answers yes to every
    // question, so no import stops to wait for a person.
    void Tell(const std::u16string&) override {}
    bool Ask(const std::u16string&) override { return true; }
    void SetStatus(const std::u16string&) override {}
    // The importer's record is cloned before the folder is set, so the title passed in is left
    // untouched; each successful SaveNewTitle adds one to stored (true counts as 1, false as 0)
    // and the same result goes back to the importer.
    bool StoreTitle(const CTitle& title) override {
        std::unique_ptr<CTitle> copy = CloneTitle(title);
        copy->SetFolder(m_folder);
        std::u16string report;
        const bool saved = m_store.SaveNewTitle(std::move(copy), u"nul", report);
        stored += saved;
        return saved;
    }
    // PDF imports are refused, so only records from the text and XML sources reach the library.
    bool ImportPdf(const std::u16string&) override { return false; }
    // Read by Import once RunImporter has returned, as the number of titles that source added.
    int stored = 0;

private:
    LibraryTitles& m_store;
    std::u16string m_folder;
};

// Builds a job for one source file and runs it with a host bound to the given folder; an empty
// folder stores the titles at the library's top level. The window state starts at
// kImportWindowCreated and the cancel flag at zero, and the return value is the host's count,
// which Program adds up into the number of titles the tree must show.
int Import(LibraryTitles& store, std::u16string_view source, const fs::path& file,
           const std::u16string& folder) {
    LibraryHost host(store, folder);
    std::atomic<int> windowState{kImportWindowCreated};
    std::atomic<int> cancel{0};
    ImportJob job{host, windowState, cancel, test::U16(file.string()), std::u16string(source), u""};
    RunImporter(job);
    return host.stored;
}

// The message box shown now: its text, after it was closed with `button`.
QString AnswerMessage(QWidget* dialog, QMessageBox::StandardButton button) {
    // Anything that is not a QMessageBox is closed, and its window title is returned in place of a
    // message text, so callers still get something to report.
    auto* box = qobject_cast<QMessageBox*>(dialog);
    if (!box) {
        dialog->close();
        return dialog->windowTitle();
    }
    // The text is read before the button is clicked, so it is captured before the box closes.
    const QString text = box->text();
    if (QAbstractButton* answer = box->button(button)) {
        answer->click();
    } else {
        box->close();
    }
    return text;
}

// A folder's node by its path ("A\B\").
int FolderNode(CVELLOXDlg& dlg, const std::u16string& path) {
    // Folder paths end with a backslash, as in "Reviews\Heart\"; the tests compare the result with
    // FolderTree::kNone to learn that a folder is absent.
    return dlg.Tree().FindFolder(path);
}

} // namespace

// Each slot builds its own Program, so every test starts from a freshly imported library and a
// reset configuration, and no test depends on what an earlier one changed.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // The program's parts and a library of corpus titles in a temporary folder, opened by
    // the window's start-up as the library of the last run.
    struct Program {
        // Declared first and so destroyed last, after the window, the app and both temporary
        // folders are gone.
        test::IsolatedEnvironment environment;
        test::TempDir dir;
        // Serves as XDG_RUNTIME_DIR, so the tray owner's session socket lives under this folder;
        // the add-in test connects to runtime/"bibliant".
        test::TempDir runtime;
        // The objects from here to window are built in this order in the constructor, and ~Program
        // takes down window and app explicitly before the members are destroyed.
        std::unique_ptr<QtMainThread> mainThread;
        std::unique_ptr<QtUi> ui;
        std::unique_ptr<TrayOwner> tray;
        std::unique_ptr<Cvellox_libApp> app;
        std::unique_ptr<MainWindowParts> parts;
        std::unique_ptr<MainWindow> window;
        // Sum of the titles stored by the four imports; StartAndLoad waits until the tree shows
        // exactly this many.
        int titles = 0;

        // Sits next to the "Corpus.library.files" folder that the constructor fills with the
        // imported titles.
        fs::path LibraryPath() const { return dir.path() / "Corpus.library"; }
        CVELLOXDlg& Dlg() { return window->Dlg(); }
        FolderTreeModel& Model() { return *window->TreeModel(); }

        Program() {
            // The program directory comes from the build, so the app finds its own files without
            // being installed.
            qputenv("BIBLIANT_PROGRAM_DIR", VELLOX_BUILD_PROGRAM_DIR);
            qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path().string()));
            std::u16string error;
            // The library file is written before any title is stored, and a failure ends the whole
            // test run through qFatal.
            if (!WriteLibraryFile(LibraryPath(), error)) {
                qFatal("library: %s", test::Utf8(error).c_str());
            }
            const fs::path root = dir.path() / "Corpus.library.files";
            fs::create_directory(root);
            {
                ManualLoop loop;
                LibraryTitles store(loop);
                // The trailing empty component gives the root path a final separator.
                store.Reset(root / "");
                const fs::path medline = test::CorpusDir("medline");
                // Spidercite titles go into one folder, two Medline files to the top level and one
                // into the nested "Reviews\Heart\", so the tree gets two top-level folders, one
                // subfolder and loose titles.
                titles += Import(store, u"EndNote",
                                 test::CorpusDir("endnote_xml") / "reflib_SpiderCite_demo.xml",
                                 u"Spidercite\\");
                titles += Import(store, u"Medlars",
                                 medline / "jabref_MedlinePlainImporterTestCompleteEntry.txt", u"");
                titles += Import(store, u"Medlars", medline / "biopython_pubmed_result1.txt", u"");
                titles += Import(store, u"Medlars", medline / "biopython_pubmed_result2.txt",
                                 u"Reviews\\Heart\\");
                // Runs the work the store queued on the manual loop before the store is destroyed.
                loop.RunPending();
            }
            // The settings are wiped, then FIRST_RUN is set to "0" and LIB_NAME to this library,
            // so start-up treats it as the library of the last run.
            ConfigStore().DeleteKey(u"Software\\Bibliant");
            WriteConfigValue(u"", u"FIRST_RUN", u"0");
            WriteConfigValue(u"", u"LIB_NAME", test::U16(LibraryPath().string()));

            mainThread = std::make_unique<QtMainThread>();
            ui = std::make_unique<QtUi>();
            tray = std::make_unique<TrayOwner>();
            // The UI gets the tray before the app is built from it.
            ui->SetTray(tray.get());
            app = std::make_unique<Cvellox_libApp>(*ui, *mainThread);
            // The app is started before the window's parts are gathered from it.
            app->Start();
            parts = std::make_unique<MainWindowParts>(
                MainWindowParts{*app, *ui, *mainThread, *tray, u""});
            window = BuildMainWindow(*parts);
            // Set once the window exists, so the UI has a parent for the dialogs it opens.
            ui->SetParentWindow(window.get());
            window->resize(1200, 800);
            window->show();
            window->activateWindow();
        }
        ~Program() {
            // Shutdown runs only while the dialog is still open, so a test that has already closed
            // it does not shut it down twice.
            if (window && !Dlg().IsClosed()) {
                Dlg().Shutdown();
            }
            // The UI drops its pointer to the window before the window is destroyed, and the app
            // is ended only after the window is gone.
            ui->SetParentWindow(nullptr);
            window.reset();
            app->End();
        }

        // Start-up, then the loader, then the tree shows every title.
        bool StartAndLoad() {
            window->Start();
            return QTest::qWaitFor(
                [&] {
                    return Dlg().LoaderSlot().Done().IsSet() && !Model().HasPending() &&
                           Model().ShownTitles() == titles;
                },
                20000);
        }
    };

private slots:
    // The default font is set once for every test, so layouts and screenshots come out the same
    // from run to run.
    void initTestCase() { test::UseDefaultFont(); }

    void opensTheLastLibraryOfCorpusTitles() {
        Program program;
        // Ten titles at least, so the folders, rows and selections used below exist.
        QVERIFY(program.titles >= 10);
        QVERIFY(QTest::qWaitForWindowExposed(program.window.get()));
        QVERIFY(program.StartAndLoad());
        CVELLOXDlg& dlg = program.Dlg();
        FolderTreeModel& model = program.Model();
        QVERIFY(dlg.IsLibraryOpen());
        QVERIFY(program.window->windowTitle().endsWith(QStringLiteral(" - Corpus.library")));
        // Folders first, with their counts; the titles' labels are the window's labels.
        const int spider = FolderNode(dlg, u"Spidercite\\");
        const int reviews = FolderNode(dlg, u"Reviews\\");
        QVERIFY(model.IsShown(spider) && model.IsShown(reviews));
        // Reviews takes row 0 and Spidercite row 1: the folders come before the loose titles.
        QCOMPARE(model.IndexOf(reviews).row(), 0);
        QCOMPARE(model.IndexOf(spider).row(), 1);
        // The top level holds the two folders plus every title outside them; with 30 titles in
        // all, 10 in Spidercite and 5 under Reviews, that gives 2 + 30 - 10 - 5 = 17 rows.
        QCOMPARE(model.rowCount(), 2 + dlg.Tree().TitleCount(dlg.Tree().Root()) -
                                       dlg.Tree().TitleCount(spider) -
                                       dlg.Tree().TitleCount(reviews));
        QCOMPARE(model.data(model.IndexOf(spider), Qt::DisplayRole).toString(),
                 QStringLiteral("Spidercite (%1)").arg(dlg.Tree().TitleCount(spider)));
        const QModelIndex firstTitle = model.index(0, 0, model.IndexOf(spider));
        QCOMPARE(model.data(firstTitle, Qt::DisplayRole).toString(),
                 ToQString(dlg.NodeLabel(model.NodeOf(firstTitle))));
        // The first title loaded is highlighted, and its preview shown.
        const int selected = dlg.Tree().Selected();
        QVERIFY(selected != FolderTree::kNone);
        QCOMPARE(model.NodeOf(program.window->Tree()->currentIndex()), selected);
        auto* preview = program.window->findChild<QTextBrowser*>(QStringLiteral("Preview"));
        QVERIFY(preview);
        // The preview fills later than the selection, so the check is retried until it has text.
        QTRY_VERIFY(!preview->toPlainText().isEmpty());
        // The library's menus are enabled.
        QVERIFY(program.window->Menus()->Menu(2)->menuAction()->isEnabled());
        program.window->Tree()->expand(model.IndexOf(reviews));
        program.window->Tree()->expand(model.IndexOf(FolderNode(dlg, u"Reviews\\Heart\\")));
        QApplication::processEvents();
        test::Screenshot(program.window.get(), QStringLiteral("main_window"));
        test::UseLargeFont();
        // The 100 ms wait gives the relayout time to finish before the second screenshot.
        QTest::qWait(100); // the window lays itself out again for the new font
        test::Screenshot(program.window.get(), QStringLiteral("main_window_large_font"));
        // The default font is restored so the following tests see it.
        test::UseDefaultFont();
    }

    void windowFontFallsBackToAnInstalledSansSerif() {
        struct Case {
            QStringList installed;
            QString chosen;
        };
        // Each case shows which candidate wins: verdana over DejaVu Sans, DejaVu Sans over Noto
        // Sans, Noto Sans over Courier, and Courier alone gives an empty string, so only the
        // families in SansSerifFallbacks can be chosen.
        const Case cases[] = {
            {{QStringLiteral("DejaVu Sans"), QStringLiteral("verdana")}, QStringLiteral("verdana")},
            {{QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")},
             QStringLiteral("DejaVu Sans")},
            {{QStringLiteral("Noto Sans"), QStringLiteral("Courier")}, QStringLiteral("Noto Sans")},
            {{QStringLiteral("Courier")}, QString()},
        };
        for (const Case& c : cases) {
            QCOMPARE(ChooseFontFamily(c.installed, SansSerifFallbacks()), c.chosen);
        }
        // On this system: DejaVu Sans is installed by the project's dependencies.
        const QFont before = QApplication::font();
        QVERIFY(!UseWindowFont().isEmpty());
        // Only the family changes; the point size stays what it was.
        QCOMPARE(QApplication::font().pointSizeF(), before.pointSizeF());
        // The font from before is put back for the later tests.
        QApplication::setFont(before);
    }

    // The add-in's requests reach the window through the session socket that the tray owner
    // serves, and are answered on this thread from the real tree.
    void answersTheAddinOverTheSessionSocket() {
        Program program;
        QVERIFY(program.StartAndLoad());
        CVELLOXDlg& dlg = program.Dlg();
        FolderTreeModel& model = program.Model();
        FolderTreeView* tree = program.window->Tree();
        // The window's tray owner must own the session, since the client below reaches the window
        // through its socket.
        QVERIFY(program.tray->IsOwner());
        const QModelIndex last = model.index(model.rowCount() - 1, 0);
        const QModelIndex before = model.index(model.rowCount() - 2, 0);
        QVERIFY(model.setData(last, Qt::Checked, Qt::CheckStateRole));
        QVERIFY(model.setData(before, Qt::Checked, Qt::CheckStateRole));
        // With the highlighted title ticked too, the ticked titles are what the add-in gets as the
        // selection.
        tree->setCurrentIndex(last); // ticked itself, so the ticks are the selection
        // The handles are the titles' indexes in the library, which is what the add-in asks for
        // and receives.
        const int32_t lastHandle = dlg.Tree().TitleIndex(model.NodeOf(last));
        const int32_t beforeHandle = dlg.Tree().TitleIndex(model.NodeOf(before));
        QVERIFY(lastHandle >= 0 && beforeHandle >= 0);

        // The client blocks until answered, so it runs beside the event loop.
        const fs::path folder = program.runtime.path() / "bibliant";
        // The request runs on a thread of its own while qWaitFor keeps the event loop turning, so
        // the window can answer on this thread; join always waits for the client, even after a 10
        // s timeout.
        auto ask = [&](auto request) {
            std::atomic<bool> done = false;
            std::thread client([&] {
                HostLink link(folder);
                request(link);
                done = true;
            });
            const bool answered = QTest::qWaitFor([&] { return done.load(); }, 10000);
            client.join();
            return answered;
        };
        bool found = false;
        std::vector<int32_t> block;
        std::optional<std::u16string> record;
        // All three requests share one link, so they go over a single connection.
        QVERIFY(ask([&](HostLink& link) {
            found = link.FindMainWindow();
            link.SelectedTitles(block);
            record = link.RecordText(lastHandle);
        }));
        QVERIFY(found);
        // The reply holds the two ticked handles in tree order, the one above before the last,
        // after the two leading values shown.
        QCOMPARE(block, (std::vector<int32_t>{4, 2, beforeHandle, lastHandle}));
        QVERIFY(record);
        QCOMPARE(*record, dlg.Titles().GetAt(lastHandle)->ToRecordText());

        // Showing a title moves the tree's highlight; the log gets the add-in's text.
        const std::u16string uuid = dlg.Titles().GetAt(beforeHandle)->Uuid();
        bool logged = false;
        QVERIFY(ask([&](HostLink& link) {
            // The title is named by its uuid, not by its handle.
            link.ShowTitle(uuid);
            logged = link.LogMessage(u"Paper.docx updated");
        }));
        QVERIFY(logged);
        // The dialog's selection changes at once, but the view's current index follows later,
        // hence the retried compare.
        QCOMPARE(dlg.Tree().Selected(), model.NodeOf(before));
        QTRY_COMPARE(model.NodeOf(tree->currentIndex()), model.NodeOf(before));
        QVERIFY(dlg.Log().Entries().back().ends_with(u" - Paper.docx updated"));
    }

    void ticksAndSelection() {
        Program program;
        QVERIFY(program.StartAndLoad());
        CVELLOXDlg& dlg = program.Dlg();
        FolderTreeModel& model = program.Model();
        FolderTreeView* tree = program.window->Tree();
        const int spider = FolderNode(dlg, u"Spidercite\\");
        // Ticking a folder's check box ticks everything below it.
        QVERIFY(model.setData(model.IndexOf(spider), Qt::Checked, Qt::CheckStateRole));
        // Row 2 requires at least three titles in Spidercite.
        const QModelIndex child = model.index(2, 0, model.IndexOf(spider));
        QVERIFY(dlg.Tree().IsTicked(model.NodeOf(child)));
        QCOMPARE(model.data(child, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // Only titles count: after ticking the folder, exactly as many titles are ticked as the
        // folder holds.
        QCOMPARE(dlg.Tree().TickedTitles().size(), size_t(dlg.Tree().TitleCount(spider)));
        // Highlighting a title makes it the window's selection.
        const QModelIndex title = model.index(model.rowCount() - 1, 0);
        // The tree needs keyboard focus for the Space presses below to reach it.
        tree->setFocus();
        tree->setCurrentIndex(title);
        QCOMPARE(dlg.Tree().Selected(), model.NodeOf(title));
        auto* preview = program.window->findChild<QTextBrowser*>(QStringLiteral("Preview"));
        // The check looks for the title's uuid in the preview text.
        QTRY_VERIFY(preview->toPlainText().contains(
            ToQString(dlg.Titles().GetAt(dlg.Tree().TitleIndex(model.NodeOf(title)))->Uuid())));
        // Space ticks the highlighted node; again unticks it.
        QTest::keyClick(tree, Qt::Key_Space);
        QVERIFY(dlg.Tree().IsTicked(model.NodeOf(title)));
        QCOMPARE(model.data(title, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QTest::keyClick(tree, Qt::Key_Space);
        QVERIFY(!dlg.Tree().IsTicked(model.NodeOf(title)));
        // A click on a node's check box ticks it.
        const QModelIndex other = model.index(model.rowCount() - 2, 0);
        const QRect rect = tree->visualRect(other);
        const int indicator = tree->style()->pixelMetric(QStyle::PM_IndicatorWidth);
        // Clicks at the middle of the check indicator: the row's left edge plus the focus-frame
        // margin, one pixel, then half the indicator's width, at the row's vertical centre.
        const QPoint box(rect.left() + tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) +
                             1 + indicator / 2,
                         rect.center().y());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box);
        QVERIFY(dlg.Tree().IsTicked(model.NodeOf(other)));
        // Deselect All unticks everything.
        program.window->RunCommand(cmd::kDeselectAll);
        // Deselect All clears every tick, the ones on the folder's children included.
        QVERIFY(dlg.Tree().TickedTitles().empty());
        QCOMPARE(model.data(child, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }

    void deleteKeyOnAFolderAndOnTitles() {
        Program program;
        QVERIFY(program.StartAndLoad());
        CVELLOXDlg& dlg = program.Dlg();
        FolderTreeModel& model = program.Model();
        FolderTreeView* tree = program.window->Tree();
        // The window must be active for the key presses below to reach the tree.
        QVERIFY(QTest::qWaitForWindowActive(program.window.get()));
        // A folder with titles is not deleted.
        tree->setFocus();
        tree->setCurrentIndex(model.IndexOf(FolderNode(dlg, u"Spidercite\\")));
        QString told;
        // The handler is registered before the key press, answers the next modal dialog with Ok
        // and keeps its text, so the check below waits until it has run.
        test::WhenModal([&](QWidget* dialog) { told = AnswerMessage(dialog, QMessageBox::Ok); });
        QTest::keyClick(tree, Qt::Key_Delete);
        QTRY_VERIFY(!told.isEmpty());
        QVERIFY2(told.contains(QStringLiteral("This folder is not empty.")), qPrintable(told));
        // After the refusal, the folder is still shown.
        QVERIFY(model.IsShown(FolderNode(dlg, u"Spidercite\\")));
        // A title goes into "Deleted Items", which the tree shows at once.
        const QModelIndex title = model.index(model.rowCount() - 1, 0);
        const int index = dlg.Tree().TitleIndex(model.NodeOf(title));
        const int before = model.rowCount();
        tree->setCurrentIndex(title);
        // The window is active again once the message has gone.
        program.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(program.window.get()));
        QStringList asked;
        // Every dialog's text is collected, and shown together with the status line if the move
        // does not finish.
        std::function<void(QWidget*)> answer = [&](QWidget* dialog) {
            asked << AnswerMessage(dialog, QMessageBox::Ok);
        };
        test::WhenModal(answer);
        QTest::keyClick(tree, Qt::Key_Delete);
        // A deleted title leaves through a bulk move, so the test waits for that move to finish
        // with exactly one title done.
        QTRY_VERIFY2(dlg.BulkMoveSlot().Done().IsSet() && dlg.LastBulkMove().done == 1,
                     qPrintable(asked.join(u'|') + program.window->statusBar()->currentMessage()));
        QTRY_VERIFY(!model.HasPending());
        // The folder exists only once the first title has been deleted.
        const int deleted = FolderNode(dlg, u"Deleted Items\\");
        QVERIFY(deleted != FolderTree::kNone);
        QVERIFY(model.IsShown(deleted));
        QCOMPARE(model.rowCount(model.IndexOf(deleted)), 1);
        QCOMPARE(dlg.Tree().TitleIndex(model.NodeOf(model.index(0, 0, model.IndexOf(deleted)))),
                 index);
        // One title fewer at the top, one folder more.
        QCOMPARE(model.rowCount(), before);
        QCOMPARE(model.data(model.IndexOf(deleted), Qt::DisplayRole).toString(),
                 QStringLiteral("Deleted Items (1)"));
    }

    void stylesMenuFillsAndChoosesAStyle() {
        Program program;
        QVERIFY(program.StartAndLoad());
        CVELLOXDlg& dlg = program.Dlg();
        MainMenus* menus = program.window->Menus();
        // The style list belongs to the app and is read through it, not through the window.
        StyleContext& styles = program.app->Styles();
        // The timer puts every style of the list into the menu, ten at a time.
        QTRY_VERIFY_WITH_TIMEOUT(styles.IsStyleListLoaded() &&
                                     static_cast<int>(menus->StyleActions().size()) ==
                                         styles.Styles().GetCount(),
                                 30000);
        QVERIFY(styles.Styles().GetCount() > 10);
        // Styles with a group sit in the group's submenu; the chosen one is checked.
        int checked = 0;
        for (const auto& [command, action] : menus->StyleActions()) {
            checked += action->isChecked();
            // A command id minus kStyleFirst gives the style's index in the list.
            const std::u16string group = styles.Styles().GetAt(command - cmd::kStyleFirst)->Group();
            auto* menu = qobject_cast<QMenu*>(action->parent());
            QVERIFY(menu);
            if (Trim(group).empty()) {
                QCOMPARE(menu, menus->StylesMenu());
            } else {
                // Menu titles write a literal ampersand as "&&", so the title is unescaped before
                // it is compared with the trimmed group name.
                QCOMPARE(menu->title().replace(QStringLiteral("&&"), QStringLiteral("&")),
                         ToQString(Trim(group)));
            }
        }
        // Exactly one style is checked before a new one is chosen.
        QCOMPARE(checked, 1);
        // Choose another style that formats the highlighted title differently: the title, the
        // check mark and the preview follow.
        auto* preview = program.window->findChild<QTextBrowser*>(QStringLiteral("Preview"));
        const QString previewBefore = preview->toPlainText();
        const QString titleBefore = program.window->windowTitle();
        std::u16string name;
        // Stops at the first style other than the chosen one that changes the preview text; a
        // style that formats this title the same way is skipped.
        for (int i = 0; i < styles.Styles().GetCount() && name.empty(); ++i) {
            if (EqualsNoCase(styles.Styles().GetAt(i)->Name(), dlg.ChosenStyleName())) {
                continue;
            }
            menus->StyleActions().at(cmd::kStyleFirst + i)->trigger();
            // The panes gather changes behind the title on show for a moment: build it now.
            program.window->Panes()->RefreshPreview();
            if (preview->toPlainText() != previewBefore) {
                name = styles.Styles().GetAt(i)->Name();
            }
        }
        QVERIFY(!name.empty());
        QCOMPARE(ToQString(dlg.ChosenStyleName()), ToQString(name));
        // The window title names the chosen style, so it changes with the choice.
        QVERIFY(program.window->windowTitle() != titleBefore);
        QVERIFY(program.window->windowTitle().contains(ToQString(name)));
        checked = 0;
        for (const auto& [command, action] : menus->StyleActions()) {
            if (action->isChecked()) {
                ++checked;
                QCOMPARE(ToQString(styles.Styles().GetAt(command - cmd::kStyleFirst)->Name()),
                         ToQString(name));
            }
        }
        // Once the choice is made, the new style is the only one checked.
        QCOMPARE(checked, 1);
    }

    void logLinkCountsEntriesAndOpensTheLog() {
        Program program;
        QVERIFY(program.StartAndLoad());
        CVELLOXDlg& dlg = program.Dlg();
        QLabel* link = program.window->LogLink();
        // The log starts empty, and while it is empty the link is hidden.
        dlg.Log().Clear();
        QVERIFY(link->isHidden());
        // The newline shows as " - " in the status line.
        dlg.WriteLog(u"first line\nsecond", true);
        // No tray on the offscreen platform: the balloon goes to the status line, and the
        // log holds the text once.
        QCOMPARE(dlg.Log().Count(), size_t(1));
        QVERIFY(!link->isHidden());
        QVERIFY(link->text().contains(QStringLiteral(">1 log entry<")));
        QCOMPARE(program.window->statusBar()->currentMessage(),
                 QStringLiteral("first line - second"));
        // A balloon of its own is a log entry too.
        QVERIFY(!ShowStatusBalloon(u"Balloon text"));
        QCOMPARE(dlg.Log().Count(), size_t(2));
        // The link text is singular for one entry and plural for more.
        QVERIFY(link->text().contains(QStringLiteral(">2 log entries<")));
        QCOMPARE(link->toolTip(), QStringLiteral("Click here to see the log entries"));
        // The link opens the log view, newest first, and then closes it.
        emit link->linkActivated(QStringLiteral("log"));
        QTextBrowser* view = program.window->LogView();
        QVERIFY(view->isVisible());
        QVERIFY(link->text().contains(QStringLiteral(">Close Log<")));
        const QString shown = view->toPlainText();
        QVERIFY(shown.startsWith(QStringLiteral("Clear Log")));
        // Newest first: the balloon, written last, is entry 1 and appears before the first line's
        // text.
        QVERIFY(shown.indexOf(QStringLiteral("1. ")) < shown.indexOf(QStringLiteral("2. ")));
        QVERIFY(shown.indexOf(QStringLiteral("Balloon text")) <
                shown.indexOf(QStringLiteral("first line - second")));
        QApplication::processEvents();
        QVERIFY(link->isVisible());
        test::Screenshot(program.window.get(), QStringLiteral("main_window_log"));
        // "Clear Log" empties it.
        emit view->anchorClicked(QUrl(QStringLiteral("clearlog")));
        QCOMPARE(dlg.Log().Count(), size_t(0));
        emit link->linkActivated(QStringLiteral("log"));
        QVERIFY(!view->isVisible());
        // Once the log is empty, closing the view hides the link too.
        QVERIFY(link->isHidden());
    }

    void bulkMoveShowsProgressAndCancels() {
        Program program;
        QVERIFY(program.StartAndLoad());
        CVELLOXDlg& dlg = program.Dlg();
        FolderTreeModel& model = program.Model();
        const int spider = FolderNode(dlg, u"Spidercite\\");
        const int count = dlg.Tree().TitleCount(spider);
        // Five titles or more, so a Cancel after the second still leaves some unmoved.
        QVERIFY(count >= 5);
        // The folder is ticked, so its titles are what the move takes.
        QVERIFY(model.setData(model.IndexOf(spider), Qt::Checked, Qt::CheckStateRole));
        program.window->Tree()->setCurrentIndex(model.IndexOf(spider));
        // Each title takes a while, so that Cancel lands in the middle of the run.
        detail::bulkMoveStageHook = [](int) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        };
        QString progressText;
        bool cancelled = false;
        // The folder chooser, the confirmation, then the progress display.
        test::WhenModal([&](QWidget* chooser) {
            auto* path = chooser->findChild<QLineEdit*>(QStringLiteral("path"));
            QVERIFY(path);
            path->setText(QStringLiteral("Reviews\\"));
            test::WhenModal([&](QWidget* confirm) {
                AnswerMessage(confirm, QMessageBox::Ok);
                // Cancel once the second title is in hand.
                auto* watch = new QTimer(program.window.get());
                QObject::connect(watch, &QTimer::timeout, [&, watch] {
                    ProgressWindow* progress = program.ui->Progress();
                    // Polled every 10 ms until the progress window exists and shows the second
                    // title.
                    if (!progress || !progress->Text().contains(QStringLiteral(" 2 of "))) {
                        return;
                    }
                    watch->stop();
                    progressText = progress->Text();
                    test::Screenshot(progress, QStringLiteral("main_window_bulk_move"));
                    for (QPushButton* button : progress->findChildren<QPushButton*>()) {
                        button->click(); // Cancel, the display's one button
                    }
                    cancelled = progress->Cancelled();
                });
                watch->start(10);
            });
            // Accepted only after the confirmation handler is registered, so that handler is in
            // place when the confirmation opens.
            QMetaObject::invokeMethod(chooser, "accept");
        });
        // The command blocks nothing: the move runs on while the test waits up to 20 seconds for
        // it to finish.
        program.window->RunCommand(cmd::kMoveTitles);
        QTRY_VERIFY_WITH_TIMEOUT(dlg.BulkMoveSlot().Done().IsSet(), 20000);
        detail::bulkMoveStageHook = nullptr;
        QVERIFY(cancelled);
        QVERIFY(!progressText.isEmpty());
        const long moved = dlg.LastBulkMove().done;
        QVERIFY(moved >= 1);
        // At least one title moved and not all of them did, which shows the Cancel landed mid-run.
        QVERIFY(moved < count);
        QTRY_VERIFY(!model.HasPending());
        // The tree shows what was moved and what stayed.
        QCOMPARE(model.rowCount(model.IndexOf(spider)), count - static_cast<int>(moved));
        QCOMPARE(dlg.Tree().TitleCount(spider), count - static_cast<int>(moved));
        QCOMPARE(model.data(model.IndexOf(spider), Qt::DisplayRole).toString(),
                 QStringLiteral("Spidercite (%1)").arg(count - moved));
    }

    void menuBarCarriesEveryCommand() {
        Program program;
        MainMenus* menus = program.window->Menus();
        struct Case {
            int command;
            const char* text;
            bool available;
        };
        // Each text holds its mnemonic with "&" and, after a tab, its shortcut; the false entries
        // must be greyed with a "Not implemented yet." tooltip.
        const Case cases[] = {
            {cmd::kSelectLibrary, "&Select Library\tF3", true},
            {cmd::kCloseLibrary, "C&lose Library", true},
            {cmd::kStartupWizard, "Startup Wizar&d", true},
            {cmd::kInstallAddin, "&Install Word Add-in", true},
            {cmd::kHide, "&Hide\tEsc", true},
            {cmd::kExit, "&Exit\tAlt+X", true},
            {cmd::kPaste, "&Paste\tCtrl+V", true},
            {cmd::kNewConferenceProceeding, "&Conference Proceeding", true},
            {cmd::kReview, "&Review\tRet", true},
            {cmd::kMoveTitles, "&Move To Folder...", true},
            {cmd::kImportMedlars, "Import from Medline/Medlar&s", true},
            {cmd::kImportPdfFolder, "Whole &Folder", true},
            {cmd::kFindArticles, "Find Journal &Articles", true},
            {cmd::kFindBooks, "Find &Books and Theses", false},
            {cmd::kSearchBibliant, "Search &Bibliant", true},
            {cmd::kRenameFolder, "Change Folder &Name\tRet", true},
            {cmd::kOnlineResources, "Online &Resources", false},
            {cmd::kRecentFeeds, "Show &Recently Received Feeds", false},
            {cmd::kOnlineSettings, "&Online Settings...", true},
            {cmd::kHelpContents, "Help &Contents\tF1", true},
            {cmd::kAbout, "&About...", true},
        };
        for (const Case& c : cases) {
            QAction* action = menus->Action(c.command);
            QVERIFY2(action, c.text);
            QCOMPARE(action->text(), QString::fromUtf8(c.text));
            // Each action carries its command id as its data.
            QCOMPARE(action->data().toInt(), c.command);
            if (!c.available) {
                QVERIFY2(!action->isEnabled(), c.text);
                QCOMPARE(action->toolTip(), QStringLiteral("Not implemented yet."));
            }
        }
        // No library yet: the library's menus and items are greyed.
        QVERIFY(!menus->Menu(1)->menuAction()->isEnabled());
        QVERIFY(!menus->Menu(7)->menuAction()->isEnabled());
        QVERIFY(!menus->Action(cmd::kCloseLibrary)->isEnabled());
        QVERIFY(program.StartAndLoad());
        QVERIFY(menus->Menu(1)->menuAction()->isEnabled());
        QVERIFY(menus->Action(cmd::kCloseLibrary)->isEnabled());
        // The recently used libraries hold the open one.
        menus->RebuildRecent();
        // After the library has been loaded, the recent list holds one entry, with id
        // kRecentFirst.
        QCOMPARE(menus->RecentMenu()->actions().size(), 1);
        QCOMPARE(menus->RecentMenu()->actions().front()->data().toInt(), cmd::kRecentFirst);
        // Escape minimises the window.
        program.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(program.window.get()));
        // Escape is the Hide shortcut, and it minimises the window; showNormal then restores it
        // for the checks that follow.
        QTest::keyClick(program.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(program.window->isMinimized());
        program.window->showNormal();
        // Closing the library greys them again and empties the tree.
        program.window->RunCommand(cmd::kCloseLibrary);
        QVERIFY(!menus->Menu(1)->menuAction()->isEnabled());
        QCOMPARE(program.Model().rowCount(), 0);
        QVERIFY(program.window->windowTitle().startsWith(QStringLiteral("Bibliant R503")));
        QVERIFY(!program.window->windowTitle().contains(QStringLiteral("Corpus")));
    }
};

// Creates the application object and runs each private slot in order; the moc include below is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
