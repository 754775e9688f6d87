// Bibliant - personal reference manager.
// The PDF import from the main window on the offscreen platform: the import dialog's three PDF
// sources (one file, a whole folder, the entire computer walked in a temporary folder) with the
// real pdftotext, against a loopback E-utilities server that answers the DOI queries with
// captured PubMed records; the progress text, Hide while a folder import runs, Cancel with its
// question while an answer comes slowly, and the PDF of an imported title in the viewer pane.
// Screenshots of the dialog (idle and running) and of the main window go to build/screenshots/.
#include "app/VELLOXDlg.h"
#include "app/command_ids.h"
#include "app/vellox_lib.h"
#include "import/ImportDialog.h"
#include "online/online_settings.h"
#include "online/pdf_import.h"
#include "platform/config_store.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/text_convert.h"
#include "qt_test_support.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "store/library_file.h"
#include "support/loopback_server.h"
#include "support/pdf_maker.h"
#include "support/test_support.h"
#include "ui/dialogs.h"
#include "ui/editor_form.h"
#include "ui/folder_tree_model.h"
#include "ui/import_dialog_view.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPdfDocument>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <map>
#include <memory>

using namespace vellox;
using namespace vellox::ui;
using vellox::test::CheckDialog;
using vellox::test::CloseModals;
using vellox::test::FocusOf;
using vellox::test::LoopbackAnswer;
using vellox::test::LoopbackRequest;
using vellox::test::LoopbackServer;
using vellox::test::MessageText;
using vellox::test::PendingActions;
using vellox::test::Screenshot;
namespace fs = std::filesystem;

namespace {

constexpr char kEsearch[] = "/entrez/eutils/esearch.fcgi";
constexpr char kEfetch[] = "/entrez/eutils/efetch.fcgi";

// Runs `act` with the next modal window that is not `under`. When a check of `act` fails,
// every modal window is closed, so the failure is reported instead of the run waiting.
// With `messagesOnly`, other windows (the lookups' progress) are passed by.
void WhenModalOver(QWidget* under, std::function<void(QWidget*)> act, bool messagesOnly = false) {
    // Parenting the timer to PendingActions() lets cleanup() delete it when no modal window ever
    // matched, so a timer left by one test cannot fire during the next. The 10 ms poll picks up
    // the modal once its own event loop is running.
    auto* timer = new QTimer(PendingActions());
    timer->setInterval(10);
    // Everything is captured by value because this lambda runs after WhenModalOver has returned,
    // from inside the modal window's event loop.
    QObject::connect(timer, &QTimer::timeout, [timer, under, act, messagesOnly] {
        QWidget* modal = QApplication::activeModalWidget();
        // Passes over an absent or hidden modal and the window being waited over; with
        // messagesOnly it also passes over anything that is not a QMessageBox, such as the
        // lookups' progress.
        if (!modal || modal == under || !modal->isVisible() ||
            (messagesOnly && !qobject_cast<QMessageBox*>(modal))) {
            return;
        }
        // Stopping before calling act makes act run only once, even though act itself spins the
        // event loop with qWaitFor and screenshots.
        timer->stop();
        timer->deleteLater();
        // Activating the modal and handling its events first makes the key and mouse clicks that
        // act sends land in the modal rather than in the window beneath it.
        modal->activateWindow();
        QApplication::processEvents();
        act(modal);
        // A failed QVERIFY inside act returns only from act; closing the modal windows ends the
        // event loops blocked on them, so the test function can go on and report the failure.
        if (QTest::currentTestFailed()) {
            CloseModals();
        }
    });
    timer->start();
}

// Runs `act` with the next visible modal window that `is` accepts; as WhenModalOver, a
// failed check closes every modal window.
void WhenModal(std::function<bool(QWidget*)> is, std::function<void(QWidget*)> act) {
    auto* timer = new QTimer(PendingActions());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, is, act] {
        QWidget* modal = QApplication::activeModalWidget();
        // Unlike WhenModalOver, the choice rests wholly on `is`, so two WhenModal calls can wait
        // for different windows at the same time, each timer taking only its own.
        if (!modal || !modal->isVisible() || !is(modal)) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        modal->activateWindow();
        QApplication::processEvents();
        act(modal);
        if (QTest::currentTestFailed()) {
            CloseModals();
        }
    });
    timer->start();
}

// Answers every message box while it lives, keeping their texts in order: the key `reply`
// chooses for the text (Enter, OK, when it is empty).
struct MessageAnswerer {
    // Kept in the order the boxes appeared, so a test can compare the whole list with an exact
    // expected sequence.
    QStringList texts;
    // Left empty, every box is answered with Return, which accepts its default button.
    std::function<Qt::Key(const QString&)> reply;
    QTimer timer;

    MessageAnswerer() {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The "answered" property marks a box that already got its key: the box can stay the
            // active modal for several ticks while it closes, and without the mark it would be
            // recorded and answered twice.
            if (!box || !box->isVisible() || box->property("answered").toBool()) {
                return;
            }
            box->setProperty("answered", true);
            const QString text = MessageText(box);
            texts << text;
            box->activateWindow();
            QApplication::processEvents();
            QTest::keyClick(FocusOf(box), reply ? reply(text) : Qt::Key_Return);
        });
        timer.start();
    }
    // Counts the texts that begin with `start`. With texts {kStartQuestion, kImportedStart +
    // "\n1"}, Count(kImportedStart) is 1, because only the second text begins with that prefix;
    // the tests wait for it to reach 1.
    int Count(const QString& start) const {
        int count = 0;
        for (const QString& text : texts) {
            count += text.startsWith(start) ? 1 : 0;
        }
        return count;
    }
};

// The report adds the number of imported titles after a newline, as in kImportedStart + "\n3" for
// three titles.
const QString kImportedStart = QStringLiteral("The number of titles successfully imported were");
const QString kStartQuestion = QStringLiteral("Please click OK to start importing references.");
const QString kCancelQuestion = QStringLiteral("Press OK to cancel importing references.");

// Finds a child of the dialog by its object name. It returns null when no child has that name, and
// DialogParts::Complete then fails.
template <typename T> T* Child(QWidget* dialog, const char* name) {
    return dialog->findChild<T*>(QString::fromLatin1(name));
}

// ---- The E-utilities service --------------------------------------------------------------------

struct PubmedRecord {
    std::string pmid;
    // The whole article element, start and end tag included, which the efetch handler sends back
    // unchanged.
    std::string xml; // <PubmedArticle>...</PubmedArticle>
    QString title;   // its ArticleTitle without inline markup
};

// Distinct PubMed articles of the captured efetch answers.
std::vector<PubmedRecord> CapturedPubmedRecords() {
    // Articles that occur in more than one captured answer are kept only once, so index N names
    // the same article in every test.
    const char* files[] = {"biopython_efetch_pubmed1.xml", "biopython_efetch_pubmed2.xml",
                           "biopython_efetch_pubmed4.xml", "biopython_efetch_pubmed7.xml"};
    std::vector<PubmedRecord> records;
    const QRegularExpression pmid(QStringLiteral("<PMID[^>]*>([0-9]+)</PMID>"));
    const QRegularExpression title(QStringLiteral("<ArticleTitle>(.*?)</ArticleTitle>"),
                                   QRegularExpression::DotMatchesEverythingOption);
    for (const char* file : files) {
        const std::string text = test::ReadFile(test::CorpusDir("ncbi") / file);
        size_t at = 0;
        // Each pass cuts one article out of the text. A start tag with no end tag after it ends
        // the reading of that file.
        while ((at = text.find("<PubmedArticle>", at)) != std::string::npos) {
            const size_t end = text.find("</PubmedArticle>", at);
            if (end == std::string::npos) {
                break;
            }
            PubmedRecord record;
            // 16 is the length of "</PubmedArticle>", so the substring runs from the start tag
            // through the end tag. With the start at 100 and the end tag at 900, it takes 816
            // characters, positions 100 to 915.
            record.xml = text.substr(at, end + 16 - at);
            const QString xml = QString::fromStdString(record.xml);
            record.pmid = pmid.match(xml).captured(1).toStdString();
            QString shown = title.match(xml).captured(1);
            // Inline tags are removed and whitespace is collapsed, so the tests can compare this
            // text with the Title field of an imported title.
            shown.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
            record.title = shown.simplified();
            // The next search begins at the end tag, past the article just taken.
            at = end;
            bool known = false;
            // A record is dropped when its PMID or its title is already kept. This keeps titles
            // unique, which TitlesWithPdf needs because it keys its map by title.
            for (const PubmedRecord& other : records) {
                known = known || other.pmid == record.pmid || other.title == record.title;
            }
            // Articles without a PMID or a title are skipped as well, so which article gets index
            // N depends on the content and order of the four files.
            if (!known && !record.pmid.empty() && !record.title.isEmpty()) {
                records.push_back(std::move(record));
            }
        }
    }
    return records;
}

// PubMed over the captured articles: a term that holds the DOI "10.1000/qtpdfN" (in any case, as
// PubMed reads it) finds article N and nothing else finds anything. The efetch answers can come
// slowly.
struct PubmedService {
    // Index N in this vector is the article that the DOI 10.1000/qtpdfN finds.
    std::vector<PubmedRecord> records = CapturedPubmedRecords();
    // The efetch answers come in blocks of this many bytes, `pauseMs` apart (0: at once).
    std::atomic<int> slowBlock{0};
    std::atomic<int> pauseMs{40};

    // The article the DOI of `term` names, or -1.
    int ArticleOf(std::string term) const {
        // Lowercasing makes "QTPDF1" match as "qtpdf1" does.
        for (char& c : term) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        const size_t at = term.find("qtpdf");
        // A digit must follow "qtpdf" directly. Only that one digit counts, so "qtpdf12" names
        // article 1, and at most ten articles can be named.
        if (at == std::string::npos || at + 5 >= term.size() || !std::isdigit(term[at + 5])) {
            return -1;
        }
        const int index = term[at + 5] - '0';
        // For the term "10.1000/QTPDF3[doi]", the lowered text holds "qtpdf3", so the index is 3
        // when there are at least four records and -1 otherwise.
        return index < static_cast<int>(records.size()) ? index : -1;
    }

    void ServeOn(LoopbackServer& server) {
        server.ServeWith(kEsearch, [this](const LoopbackRequest& request) {
            const int article = ArticleOf(test::QueryParam(request.query, "term"));
            std::string xml =
                "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<eSearchResult><Count>" +
                std::string(article < 0 ? "0" : "1") + "</Count>";
            // A query with rettype=count gets only the Count. Any other query also gets an IdList,
            // which holds the one PMID or is empty.
            if (test::QueryParam(request.query, "rettype") != "count") {
                xml += "<IdList>";
                if (article >= 0) {
                    xml += "<Id>" + records[static_cast<size_t>(article)].pmid + "</Id>";
                }
                xml += "</IdList>";
            }
            xml += "</eSearchResult>\n";
            return LoopbackAnswer::Text(xml, "text/xml; charset=UTF-8");
        });
        server.ServeWith(kEfetch, [this](const LoopbackRequest& request) {
            // Sends back every record with this PMID; an unknown id gives an empty
            // PubmedArticleSet.
            const std::string id = test::QueryParam(request.query, "id");
            std::string xml = "<?xml version=\"1.0\" ?>\n<PubmedArticleSet>\n";
            for (const PubmedRecord& record : records) {
                if (record.pmid == id) {
                    xml += record.xml + "\n";
                }
            }
            xml += "</PubmedArticleSet>\n";
            LoopbackAnswer answer = LoopbackAnswer::Text(xml, "text/xml; charset=UTF-8");
            // Slowly sends the answer in blocks of slowBlock bytes, pauseMs apart. A 4000-byte
            // answer with blocks of 400 goes out in ten blocks, with about 40 ms between them.
            if (slowBlock.load() > 0) {
                return std::move(answer).Slowly(static_cast<size_t>(slowBlock.load()),
                                                std::chrono::milliseconds(pauseMs.load()));
            }
            return answer;
        });
    }
};

// ---- The program ------------------------------------------------------------------------------

// The program's parts, an empty library in a temporary folder opened at start-up, PubMed on a
// loopback server and CrossRef turned off (and pointed at the same server).
struct Program {
    // Members are destroyed in reverse order after the destructor body runs, so the window, the
    // app and its parts go before the server, the folders and the environment they use.
    test::IsolatedEnvironment environment;
    test::TempDir dir;
    test::TempDir runtime;
    LoopbackServer server;
    PubmedService service;
    std::unique_ptr<QtMainThread> mainThread;
    std::unique_ptr<QtUi> ui;
    std::unique_ptr<TrayOwner> tray;
    std::unique_ptr<Cvellox_libApp> app;
    std::unique_ptr<MainWindowParts> parts;
    std::unique_ptr<MainWindow> window;

    fs::path LibraryPath() const { return dir.path() / "Pdfs.library"; }
    fs::path FilesRoot() const { return dir.path() / "Pdfs.library.files"; }
    fs::path Papers() const { return dir.path() / "papers"; }
    CVELLOXDlg& Dlg() { return window->Dlg(); }
    FolderTreeModel& Model() { return *window->TreeModel(); }

    // Every setting is written before the app and the window are made, so each is in place when
    // they start: the library file under LIB_NAME, FIRST_RUN set to 0, the E-utilities and
    // CrossRef addresses on the loopback server, CrossRef turned off and a PDF timeout of 30.
    Program() {
        qputenv("BIBLIANT_PROGRAM_DIR", VELLOX_BUILD_PROGRAM_DIR);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path().string()));
        // Removes any settings left from an earlier run before the new ones are written.
        ConfigStore().DeleteKey(u"Software\\Bibliant");
        WriteConfigValue(u"", u"FIRST_RUN", u"0");
        std::u16string error;
        // qFatal stops the whole run, because no case can work without the library file.
        if (!WriteLibraryFile(LibraryPath(), error)) {
            qFatal("library: %s", test::Utf8(error).c_str());
        }
        fs::create_directories(FilesRoot());
        WriteConfigValue(u"", u"LIB_NAME", test::U16(LibraryPath().string()));
        const std::u16string base = FromUtf8(server.BaseUrl());
        WriteConfigValue(kOnlineSettingsKey, kSettingEutilsUrl, base);
        WriteConfigValue(kOnlineSettingsKey, kSettingPubmedArticleUrl, base + u"/pubmed/");
        WriteConfigValue(kOnlineSettingsKey, kSettingCrossrefUrl, base);
        WriteConfigValue(kOnlineSettingsKey, kSettingCrossrefEnabled, u"0");
        WriteConfigValue(kOnlineSettingsKey, kSettingPdfTimeout, u"30");
        // The handlers are installed before the app exists, so no request can arrive while the
        // server has nothing to answer it with.
        service.ServeOn(server);
        fs::create_directories(Papers());

        // The main-thread object, the UI and the tray come first, because the app and
        // MainWindowParts take references to them.
        mainThread = std::make_unique<QtMainThread>();
        ui = std::make_unique<QtUi>();
        tray = std::make_unique<TrayOwner>();
        ui->SetTray(tray.get());
        app = std::make_unique<Cvellox_libApp>(*ui, *mainThread);
        app->Start();
        parts =
            std::make_unique<MainWindowParts>(MainWindowParts{*app, *ui, *mainThread, *tray, u""});
        window = BuildMainWindow(*parts);
        // Dialogs shown through the UI get the main window as their parent.
        ui->SetParentWindow(window.get());
        window->resize(1100, 760);
        window->show();
        window->activateWindow();
    }
    // Shuts the dialog down only when it is still open. It then clears the UI's parent window
    // before destroying the window, and ends the app last.
    ~Program() {
        if (window && !Dlg().IsClosed()) {
            Dlg().Shutdown();
        }
        ui->SetParentWindow(nullptr);
        window.reset();
        app->End();
    }

    // Returns false when loading has not finished within 20 s, meaning the loader has not
    // signalled done or the tree model still has work pending.
    bool StartAndLoad() {
        window->Start();
        return QTest::qWaitFor(
            [&] { return Dlg().LoaderSlot().Done().IsSet() && !Model().HasPending(); }, 20000);
    }

    // A PDF whose text holds the DOI of article `article` (or none for -1).
    fs::path WritePaper(const fs::path& path, int article) {
        fs::create_directories(path.parent_path());
        std::vector<std::string> lines = {"Proceedings of nothing in particular",
                                          "A generated paper for the import dialog"};
        if (article >= 0) {
            // This line is the only text in the paper that ArticleOf can match, for example
            // "doi:10.1000/qtpdf2" for article 2.
            lines.push_back("doi:10.1000/qtpdf" + std::to_string(article));
        }
        lines.push_back("Some more words on the first page.");
        test::WriteMinimalPdf(path, lines);
        return path;
    }

    // The titles of the library, with their Pdf fields.
    std::map<QString, QString> TitlesWithPdf() {
        // Titles that are equal fall into one map entry, and titles that GetAt does not return are
        // skipped.
        std::map<QString, QString> titles;
        TitleMan& all = Dlg().Titles();
        for (int i = 0; i < all.GetCount(); ++i) {
            if (const CTitle* title = all.GetAt(i)) {
                titles[ToQString(title->GetField(u"Title"))] = ToQString(title->GetField(u"Pdf"));
            }
        }
        return titles;
    }

    FolderTree::NodeId NodeOf(const QString& title) { return Find(Dlg().Tree().Root(), title); }
    // Searches depth first, going into each folder as it is met. It returns the first title node
    // whose Title equals `title`, or kNone.
    FolderTree::NodeId Find(FolderTree::NodeId from, const QString& title) {
        for (FolderTree::NodeId child : Dlg().Tree().Children(from)) {
            if (Dlg().Tree().IsFolder(child)) {
                if (FolderTree::NodeId found = Find(child, title); found != FolderTree::kNone) {
                    return found;
                }
            } else if (const CTitle* record = Dlg().TitleOfNode(child);
                       record && ToQString(record->GetField(u"Title")) == title) {
                return child;
            }
        }
        return FolderTree::kNone;
    }
};

// The parts of the import dialog.
struct DialogParts {
    // Left null when the modal window is not an ImportDialogView, and then Complete() is false.
    ImportDialogView* view = nullptr;
    QListWidget* sources = nullptr;
    QLineEdit* file = nullptr;
    QPushButton* start = nullptr;
    QPushButton* hide = nullptr;
    QLabel* status = nullptr;
    QProgressBar* busy = nullptr;

    explicit DialogParts(QWidget* dialog)
        : view(qobject_cast<ImportDialogView*>(dialog)),
          sources(Child<QListWidget>(dialog, "sources")), file(Child<QLineEdit>(dialog, "file")),
          start(Child<QPushButton>(dialog, "start")), hide(Child<QPushButton>(dialog, "hide")),
          status(Child<QLabel>(dialog, "status")), busy(Child<QProgressBar>(dialog, "busy")) {}
    bool Complete() const { return view && sources && file && start && hide && status && busy; }
    // Selecting everything first makes the typed path replace any text already in the field.
    void Type(const fs::path& path) {
        file->setFocus();
        file->selectAll();
        QTest::keyClicks(file, QString::fromStdString(path.string()));
    }
};

} // namespace

class PdfImportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::UseDefaultFont(); }
    // Deleting the parent also deletes every timer still waiting from WhenModal, WhenModalOver or
    // a test's watch, since they were created as its children. The null keeps the deleted object
    // from being used again.
    void cleanup() {
        delete PendingActions();
        PendingActions() = nullptr;
    }

    void singleFileBecomesATitleWhosePdfShowsInTheViewer() {
        Program program;
        QVERIFY(program.server.Listening());
        // The tests use records 0 to 3, so at least four distinct articles are needed.
        QVERIFY(program.service.records.size() >= 4);
        QVERIFY(program.StartAndLoad());
        const fs::path pdf = program.WritePaper(program.Papers() / "first paper.pdf", 0);
        const QString expected = program.service.records[0].title;
        QAction* item = program.window->Menus()->Action(cmd::kImportPdfFile);
        QVERIFY(item && item->isEnabled());
        QCOMPARE(item->text(), QStringLiteral("Single &File"));

        MessageAnswerer messages;
        bool checked = false;
        // With blocks of 400 bytes sent 40 ms apart, the efetch answer takes long enough that the
        // busy bar and the Cancel text can be checked and captured.
        program.service.slowBlock = 400; // long enough to see the running dialog
        // With nullptr, the first visible modal window of any kind is taken, which here is the
        // import dialog opened by RunCommand below.
        WhenModalOver(nullptr, [&](QWidget* dialog) {
            DialogParts parts(dialog);
            QVERIFY(parts.Complete());
            QCOMPARE(parts.sources->count(), 1);
            QCOMPARE(parts.sources->item(0)->text(), QStringLiteral("Pdf"));
            QVERIFY(parts.file->isVisible());
            QCOMPARE(parts.hide->text(), QStringLiteral("&Hide"));
            QVERIFY(!parts.busy->isVisible());
            parts.Type(pdf);
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("import_pdf_file"));

            QTest::mouseClick(parts.start, Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return parts.busy->isVisible(); }, 20000));
            QCOMPARE(parts.hide->text(), QStringLiteral("Cancel"));
            QVERIFY(!parts.start->isEnabled());
            QVERIFY(!parts.file->isEnabled());
            Screenshot(dialog, QStringLiteral("import_pdf_file_running"));
            // The import has ended when the report has been answered and Start is enabled again,
            // with up to 30 s allowed.
            QVERIFY(QTest::qWaitFor(
                [&] { return messages.Count(kImportedStart) == 1 && parts.start->isEnabled(); },
                30000));
            checked = true;
            QTest::keyClick(FocusOf(dialog), Qt::Key_Escape); // Hide closes it now
        });
        // `checked` is read right after this call, which confirms that the dialog's check ran.
        program.window->RunCommand(cmd::kImportPdfFile);
        QVERIFY(checked);
        // Exactly two boxes: the question before the start, and the report with a count of 1.
        QCOMPARE(messages.texts,
                 (QStringList{kStartQuestion, kImportedStart + QStringLiteral("\n1")}));

        // The title is in the library with its Pdf and in the tree.
        const auto titles = program.TitlesWithPdf();
        QCOMPARE(titles.size(), size_t{1});
        QCOMPARE(titles.begin()->first, expected);
        QVERIFY(!titles.begin()->second.isEmpty());
        // QTRY waits because the tree shows the new title through later events.
        QTRY_VERIFY(program.NodeOf(expected) != FolderTree::kNone);
        QTRY_COMPARE(program.Model().ShownTitles(), 1L);

        // Selected, its copy of the PDF opens in the viewer pane.
        program.Dlg().SelectNode(program.NodeOf(expected));
        QCoreApplication::processEvents();
        program.window->Panes()->RefreshPreview();
        ViewerPanes* viewer = program.window->Panes()->Viewer();
        QTRY_VERIFY_WITH_TIMEOUT(viewer->isVisible() && viewer->Pane(0)->PdfDocument(), 10000);
        QPdfDocument* document = viewer->Pane(0)->PdfDocument();
        QCOMPARE(document->status(), QPdfDocument::Status::Ready);
        // The text "qtpdf0" comes from the generated paper, so the viewer is showing this paper's
        // PDF.
        QVERIFY(document->getAllText(0).text().contains(QStringLiteral("qtpdf0")));
        QApplication::processEvents();
        Screenshot(program.window.get(), QStringLiteral("main_window_pdf_title"));
    }

    void wholeFolderShowsProgressKeepsRunningWhenNotCancelledAndCounts() {
        Program program;
        QVERIFY(program.StartAndLoad());
        const fs::path folder = program.Papers() / "batch";
        // Papers 1 to 3 carry articles 1 to 3, so record 0 plays no part here.
        for (int i = 0; i < 3; ++i) {
            program.WritePaper(folder / ("paper " + std::to_string(i + 1) + ".pdf"), i + 1);
        }
        QAction* item = program.window->Menus()->Action(cmd::kImportPdfFolder);
        QVERIFY(item && item->isEnabled());
        QCOMPARE(item->text(), QStringLiteral("Whole &Folder"));

        program.service.slowBlock = 300;
        MessageAnswerer messages;
        // The question of Hide is answered with Cancel: the import goes on.
        messages.reply = [](const QString& text) {
            // Escape picks the question's Cancel button, so the import goes on, while every other
            // box gets Return.
            return text.startsWith(QStringLiteral("Press OK")) ? Qt::Key_Escape : Qt::Key_Return;
        };
        QStringList progress;
        bool closed = false;
        WhenModalOver(nullptr, [&](QWidget* dialog) {
            DialogParts parts(dialog);
            QVERIFY(parts.Complete());
            QCOMPARE(parts.sources->item(0)->text(), QStringLiteral("Pdf Folder"));
            parts.Type(folder / "paper 1.pdf"); // any one PDF of the folder
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("import_pdf_folder"));
            // Every 5 ms, the watch stores the status text when it changes. The QPointer keeps it
            // from reading the label once the dialog is gone.
            auto* watch = new QTimer(PendingActions());
            QObject::connect(watch, &QTimer::timeout, [&progress, status = QPointer(parts.status)] {
                if (status && !status->text().isEmpty() &&
                    (progress.isEmpty() || progress.back() != status->text())) {
                    progress << status->text();
                }
            });
            watch->start(5);
            QTest::mouseClick(parts.start, Qt::LeftButton);
            // The running text "... complete [" must have been seen at least once within 20 s.
            QVERIFY(QTest::qWaitFor(
                [&] { return !progress.isEmpty() && progress.back().contains(" complete ["); },
                20000));
            QCOMPARE(parts.hide->text(), QStringLiteral("Cancel"));
            QVERIFY(parts.busy->isVisible());
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("import_pdf_folder_running"));
            // Escape asks whether to cancel; "Cancel" there keeps the import running.
            QTest::keyClick(FocusOf(dialog), Qt::Key_Escape);
            QTRY_COMPARE(messages.texts.size(), 2);
            QCOMPARE(messages.texts[1], kCancelQuestion);
            QVERIFY(dialog->isVisible());
            QVERIFY(QTest::qWaitFor(
                [&] { return messages.Count(kImportedStart) == 1 && parts.start->isEnabled(); },
                60000));
            QCOMPARE(parts.hide->text(), QStringLiteral("&Hide"));
            QVERIFY(!parts.busy->isVisible());
            QTest::keyClick(FocusOf(dialog), Qt::Key_Escape); // Hide closes it now
            closed = !dialog->isVisible();
        });
        program.window->RunCommand(cmd::kImportPdfFolder);
        QVERIFY(closed);
        // Three boxes in order, with the report counting all three papers.
        QCOMPARE(messages.texts, (QStringList{kStartQuestion, kCancelQuestion,
                                              kImportedStart + QStringLiteral("\n3")}));
        bool sawProgress = false;
        // A text such as "33.3% complete [1 Done, 2 Not Done]." matches this pattern.
        const QRegularExpression shape(
            QStringLiteral("^[0-9.]+% complete \\[[0-9]+ Done, [0-9]+ Not Done\\]\\.$"));
        for (const QString& text : progress) {
            sawProgress = sawProgress || shape.match(text).hasMatch();
        }
        QVERIFY2(sawProgress, qPrintable(progress.join(u'|')));
        const auto titles = program.TitlesWithPdf();
        QCOMPARE(titles.size(), size_t{3});
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(titles.contains(program.service.records[static_cast<size_t>(i)].title));
            QVERIFY(!titles.at(program.service.records[static_cast<size_t>(i)].title).isEmpty());
        }
    }

    void cancelDuringAFolderImportAsksAndStops() {
        Program program;
        QVERIFY(program.StartAndLoad());
        const fs::path folder = program.Papers() / "many";
        for (int i = 0; i < 4; ++i) {
            program.WritePaper(folder / ("paper " + std::to_string(i) + ".pdf"), i);
        }
        // In blocks of 100 bytes sent 60 ms apart, each 1000 bytes takes about 0.6 s, so a record
        // of several thousand bytes takes seconds.
        program.service.slowBlock = 100; // each record takes seconds
        program.service.pauseMs = 60;
        MessageAnswerer messages;
        bool stopped = false;
        WhenModalOver(nullptr, [&](QWidget* dialog) {
            DialogParts parts(dialog);
            QVERIFY(parts.Complete());
            parts.Type(folder / "paper 0.pdf");
            QTest::mouseClick(parts.start, Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return parts.busy->isVisible(); }, 20000));
            // While running, this button reads "Cancel". Its question is answered with Return,
            // which is OK, so the import stops.
            QTest::mouseClick(parts.hide, Qt::LeftButton); // "Cancel"; OK to the question
            QVERIFY(QTest::qWaitFor([&] { return parts.start->isEnabled(); }, 60000));
            QVERIFY(!parts.busy->isVisible());
            QCOMPARE(parts.hide->text(), QStringLiteral("&Hide"));
            stopped = true;
            QTest::keyClick(FocusOf(dialog), Qt::Key_Escape);
        });
        program.window->RunCommand(cmd::kImportPdfFolder);
        QVERIFY(stopped);
        // At least two boxes, because a report may follow the cancel question.
        QVERIFY(messages.texts.size() >= 2);
        QCOMPARE(messages.texts[0], kStartQuestion);
        QCOMPARE(messages.texts[1], kCancelQuestion);
        // The PDF being looked up when OK was pressed may still be stored; the rest are not.
        const auto titles = program.TitlesWithPdf();
        // Fewer than four titles means the cancel stopped the papers that remained.
        QVERIFY2(titles.size() < 4, qPrintable(messages.texts.join(u'|')));
    }

    // A new title whose PDF is large: Escape in the window while the status line says "Copying
    // the Pdf file (Press ESC to cancel)" stops the copy and leaves the window as it is; the
    // title is stored without its repository PDF and the report says the copy was cancelled.
    // Afterwards Escape minimises the window again.
    void escapeInTheWindowStopsAPdfCopy() {
        Program program;
        QVERIFY(program.StartAndLoad());
        const fs::path big = program.Papers() / "large scan.pdf";
        std::ofstream(big, std::ios::binary) << "%PDF-1.4\n";
        // Extends the file to 128 MiB (134,217,728 bytes) without writing the bytes, so making it
        // is quick while copying it takes time.
        fs::resize_file(big, std::uintmax_t{128} << 20); // sparse: nothing to write but the copy
        QStatusBar* status = program.window->statusBar();
        const QString copying =
            QStringLiteral("Copying the Pdf file (Press ESC to cancel) to the repository. ");

        MessageAnswerer messages; // OK to the question to save, then to the report
        // Fills in the editor that Ctrl+A opens, giving it a title and the large file as its Pdf
        // field, then saves it with Return.
        WhenModal([](QWidget* modal) { return modal->objectName() == QLatin1String("EditorForm"); },
                  [&](QWidget* dialog) {
                      auto* form = qobject_cast<EditorFormDialog*>(dialog);
                      QVERIFY(form);
                      auto* title = qobject_cast<QLineEdit*>(form->FieldWidget(u"Title"));
                      auto* pdf = qobject_cast<QLineEdit*>(form->FieldWidget(u"Pdf"));
                      QVERIFY(title && pdf);
                      title->setText(QStringLiteral("A large scanned paper"));
                      pdf->setText(QString::fromStdString(big.string()));
                      QTest::keyClick(FocusOf(dialog), Qt::Key_Return);
                  });
        // The folder choice that follows the save is accepted as offered.
        WhenModal([](QWidget* modal) { return qobject_cast<LibraryFolderDialog*>(modal); },
                  [](QWidget* dialog) { QTest::keyClick(FocusOf(dialog), Qt::Key_Return); });
        // While the copy runs the window handles its events between blocks; the key goes in
        // as soon as the status line shows the copy.
        QStringList seen;
        bool pressed = false;
        QTimer presser;
        // An interval of 0 checks the status line on every pass of the event loop, including
        // passes made while the copy runs.
        presser.setInterval(0);
        QObject::connect(&presser, &QTimer::timeout, [&] {
            const QString text = status->currentMessage();
            if (pressed || !text.startsWith(copying)) {
                return;
            }
            // Keys go only to an active window, so the timer activates it and tries again on the
            // next pass.
            if (!program.window->isActiveWindow()) {
                program.window->activateWindow();
                return;
            }
            seen << text;
            Screenshot(program.window.get(), QStringLiteral("main_window_pdf_copy"));
            // Marking `pressed` first ensures exactly one Escape is sent, whatever the status line
            // shows afterwards.
            pressed = true;
            QTest::keyClick(program.window.get(), Qt::Key_Escape);
        });
        presser.start();
        program.window->activateWindow();
        QTRY_VERIFY(program.window->isActiveWindow());
        // The timers set up above handle the editor, the folder choice and the Escape while this
        // key is being handled, and the presser stops once it returns.
        QTest::keyClick(program.window.get(), Qt::Key_A, Qt::ControlModifier); // New article
        presser.stop();

        QVERIFY(pressed);
        // The copy's status line ends with its percentage.
        QVERIFY2(seen.front().endsWith(QStringLiteral(" percent completed.")),
                 qPrintable(seen.front()));
        // The Escape stopped the copy and did not minimise the window.
        QVERIFY(!program.window->isMinimized());
        QCOMPARE(messages.texts.size(), 2);
        QVERIFY2(messages.texts[0].startsWith(QStringLiteral("Would you like to save this")),
                 qPrintable(messages.texts[0]));
        // The report is the title on its own line, followed by the system's text for ECANCELED.
        QCOMPARE(messages.texts[1],
                 QStringLiteral("Could not save the Pdf.\nA large scanned paper\n") +
                     ToQString(SystemErrorText(ECANCELED)));
        QVERIFY(!status->currentMessage().startsWith(copying));
        const auto titles = program.TitlesWithPdf();
        QCOMPARE(titles.size(), size_t{1});
        QCOMPARE(titles.begin()->first, QStringLiteral("A large scanned paper"));
        // Because the copy was cancelled, the Pdf field keeps the path of the original file.
        QCOMPARE(titles.begin()->second, QString::fromStdString(big.string()));
        // The title file alone: no repository PDF, and nothing of the copy.
        std::vector<fs::path> files;
        // Only the title's own file may remain in the repository: no PDF and nothing partly
        // copied.
        for (const auto& entry : fs::recursive_directory_iterator(program.FilesRoot())) {
            if (!entry.is_directory()) {
                files.push_back(entry.path());
            }
        }
        QCOMPARE(files.size(), size_t{1});
        QVERIFY(files[0].extension() != ".pdf");
        Screenshot(program.window.get(), QStringLiteral("main_window_pdf_copy_cancelled"));

        // No copy runs: Escape minimises the window.
        program.window->activateWindow();
        QTRY_VERIFY(program.window->isActiveWindow());
        QTest::keyClick(program.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(program.window->isMinimized());
    }

    void entireComputerWalksTheGivenFolder() {
        Program program;
        QVERIFY(program.StartAndLoad());
        const fs::path root = program.Papers() / "computer";
        // top.pdf carries article 1, inner.PDF carries article 2, and kept.pdf carries article 3.
        program.WritePaper(root / "top.pdf", 1);
        // A folder path far wider than the dialog: the status line shortens it in the middle.
        const fs::path deep =
            root / "deeper" / "down" / std::string(60, 'x') / std::string(60, 'y');
        // The upper-case extension must still be found, since record 2 is among the expected
        // titles.
        program.WritePaper(deep / "inner.PDF", 2);
        // A folder ending in ".files" beside a library is passed over, so record 3 must not be
        // imported.
        program.WritePaper(root / "Old.Library.files" / "kept.pdf", 3); // a library's own files
        // A link from inside the tree back to its root; the expected count of 2 shows that the
        // walk does not import the same papers again through it.
        fs::create_directory_symlink(root, root / "deeper" / "loop");
        QAction* item = program.window->Menus()->Action(cmd::kImportPdfComputer);
        QVERIFY(item && item->isEnabled());
        QCOMPARE(item->text(), QStringLiteral("Entire &Computer"));

        program.service.slowBlock = 300;
        MessageAnswerer messages;
        bool checked = false;
        WhenModalOver(nullptr, [&](QWidget* dialog) {
            DialogParts parts(dialog);
            QVERIFY(parts.Complete());
            QCOMPARE(parts.sources->item(0)->text(), QStringLiteral("Pdf (Entire Computer)"));
            // Entire Computer has no path to type, so the file field is hidden.
            QVERIFY(!parts.file->isVisible()); // nothing to choose
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("import_pdf_computer"));
            // Replacing the walk's roots confines it to the temporary folder instead of the whole
            // machine.
            parts.view->Logic().walkRoots = {test::U16(root.string())};
            QTest::mouseClick(parts.start, Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return parts.busy->isVisible(); }, 20000));
            QVERIFY(QTest::qWaitFor([&] { return !parts.status->text().isEmpty(); }, 20000));
            Screenshot(dialog, QStringLiteral("import_pdf_computer_running"));
            const int width = dialog->width();
            const QString deepText = QString::fromStdString(deep.string()) + u'/';
            // The full folder, with a trailing slash, is kept in the accessible description, while
            // the shown text is shortened.
            QVERIFY(QTest::qWaitFor(
                [&] { return parts.status->accessibleDescription() == deepText; }, 20000));
            // The dialog keeps its width, and the long path is elided in the middle with "…".
            QCOMPARE(dialog->width(), width);
            QVERIFY(parts.status->text().contains(QChar(0x2026))); // "…" in the middle
            // The check expects the temporary folder to lie under /tmp.
            QVERIFY(parts.status->text().startsWith(QStringLiteral("/tmp/")));
            QCOMPARE(parts.status->toolTip(), deepText);
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("import_pdf_computer_deep"));
            QVERIFY(QTest::qWaitFor(
                [&] { return messages.Count(kImportedStart) == 1 && parts.start->isEnabled(); },
                60000));
            checked = true;
            QTest::keyClick(FocusOf(dialog), Qt::Key_Escape);
        });
        program.window->RunCommand(cmd::kImportPdfComputer);
        QVERIFY(checked);
        // Two imported: the papers in the root and in the deep folder, but not the one in
        // Old.Library.files.
        QCOMPARE(messages.texts,
                 (QStringList{kStartQuestion, kImportedStart + QStringLiteral("\n2")}));
        const auto titles = program.TitlesWithPdf();
        QCOMPARE(titles.size(), size_t{2});
        QVERIFY(titles.contains(program.service.records[1].title));
        QVERIFY(titles.contains(program.service.records[2].title));
    }
};

QTEST_MAIN(PdfImportTest)
#include "pdf_import_test.moc"
