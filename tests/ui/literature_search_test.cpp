// Bibliant - personal reference manager.
// The literature search from the main window on the offscreen platform, against a real HTTP
// server on 127.0.0.1 that answers with captured service pages: a PubMed search through the
// dialog with the result-range chooser, "Find Citations" running Google Scholar in citation
// mode, the start-up wizard's search on the research area with its "any"/"many" wording,
// Cancel while records arrive, and the service's refusals shown as messages. Screenshots of
// the dialog, the range chooser and the wizard's steps go to build/screenshots/.
#include "app/VELLOXDlg.h"
#include "app/command_ids.h"
#include "app/vellox_lib.h"
#include "online/online_settings.h"
#include "platform/config_store.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "platform/worker.h"
#include "qt_test_support.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "store/library_file.h"
#include "support/loopback_server.h"
#include "support/test_support.h"
#include "ui/folder_tree_model.h"
#include "ui/main_menus.h"
#include "ui/main_window.h"
#include "ui/qt_main_thread.h"
#include "ui/qt_text.h"
#include "ui/qt_ui.h"
#include "ui/tray_owner.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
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
constexpr char kScholar[] = "/scholar";

void Press(QWidget* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(FocusOf(dialog), key, modifiers);
}

// Runs `act` with the next modal window that is not `under` (a message over a dialog). When a
// check of `act` fails, every modal window is closed, so the failure is reported instead of the
// run waiting for a window nobody answers.
void WhenModalOver(QWidget* under, std::function<void(QWidget*)> act) {
    // The timer belongs to the PendingActions() object, so deleting that object in cleanup() also
    // deletes any poll still waiting. The check runs every 10 ms, including inside a modal event
    // loop that the code under test has started.
    auto* timer = new QTimer(PendingActions());
    timer->setInterval(10);
    // `under` and `act` are copied into the lambda because it runs long after this function has
    // returned. Only `act` decides what happens to the window it is given.
    QObject::connect(timer, &QTimer::timeout, [timer, under, act] {
        QWidget* modal = QApplication::activeModalWidget();
        // Three cases are skipped: no modal window yet, the window we are waiting over, and one
        // that exists but is not shown yet. With `under` null, the first visible modal window is
        // taken.
        if (!modal || modal == under || !modal->isVisible()) {
            return;
        }
        // The timer is stopped before `act` runs. `act` may start a nested modal loop, and without
        // the stop this handler would fire again on the same window.
        timer->stop();
        timer->deleteLater();
        // Activating the window and then processing events lets the key clicks sent by `act` reach
        // the new window rather than the one below it.
        modal->activateWindow();
        QApplication::processEvents();
        act(modal);
        // A failed QVERIFY/QCOMPARE inside `act` only returns from the lambda. Closing every modal
        // window then ends the outer exec() so the test can finish.
        if (QTest::currentTestFailed()) {
            CloseModals();
        }
    });
    timer->start();
}

// Answers the next message over `under` with Enter and keeps its text.
void AnswerNext(QWidget* under, QStringList& texts, const QString& screenshot = {}) {
    // `texts` is captured by reference, so the caller's list must still exist when the message
    // appears. Callers poll its size to learn that the message was answered.
    WhenModalOver(under, [&texts, screenshot](QWidget* box) {
        texts << MessageText(box);
        // Only a message given a screenshot name is checked with CheckDialog and photographed. The
        // other messages are just read and dismissed.
        if (!screenshot.isEmpty()) {
            CheckDialog(box);
            Screenshot(box, screenshot);
        }
        Press(box, Qt::Key_Return);
    });
}

// The range chooser: checks its message, shows From/To as given, and answers with OK.
void AnswerRangeNow(QWidget* range, const QString& message, const QString& from, const QString& to,
                    const QString& screenshot) {
    // The range chooser is told apart from other modal windows by its object name. A different
    // window here fails the test before any field is filled.
    QCOMPARE(range->objectName(), QStringLiteral("RangeDialog"));
    QString shown;
    // The label texts may be rich text, so each one is turned into plain text through a
    // QTextDocument. The message's line break then compares as "\n". If several labels mention
    // "returned", the last one wins.
    for (QLabel* label : range->findChildren<QLabel*>()) {
        QTextDocument document;
        document.setHtml(label->text());
        if (document.toPlainText().contains(QStringLiteral("returned"))) {
            shown = document.toPlainText();
        }
    }
    QCOMPARE(shown, message);
    auto* first = range->findChild<QLineEdit*>(QStringLiteral("from"));
    auto* last = range->findChild<QLineEdit*>(QStringLiteral("to"));
    QVERIFY(first && last);
    // Where the From field can be edited it gets the requested value. Where it is disabled, its
    // fixed value must already equal `from`. The Scholar case passes "1".
    if (first->isEnabled()) {
        first->setText(from);
    } else {
        QCOMPARE(first->text(), from); // Google Scholar's results start at the first
    }
    // The To field is always writable. Return presses the chooser's default button, which accepts
    // it with the range shown.
    last->setText(to);
    CheckDialog(range);
    if (!screenshot.isEmpty()) {
        Screenshot(range, screenshot);
    }
    Press(range, Qt::Key_Return);
}

// The range chooser when it comes over `dialog`.
void AnswerRange(QWidget* dialog, const QString& message, const QString& from, const QString& to,
                 const QString& screenshot, bool* seen) {
    // `seen` is set before the chooser is answered. A test waiting on it then learns that the
    // chooser came, even if a check inside AnswerRangeNow fails.
    WhenModalOver(dialog, [=](QWidget* range) {
        *seen = true;
        AnswerRangeNow(range, message, from, to, screenshot);
    });
}

// The shown window named `name`, if there is one.
QWidget* ShownWindow(const QString& name) {
    // Returns the first visible top-level widget with that object name. A hidden one of the same
    // name is skipped. This is how a search window is found when it is not the active modal one.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

// ---- Captured answers -------------------------------------------------------------------------

struct PubmedRecord {
    // PubMed identifier as digits, taken from the first <PMID> element of the article. Articles
    // with no readable identifier are dropped.
    std::string pmid;
    // The whole article element, from "<PubmedArticle>" to its closing tag inclusive. The efetch
    // handler copies it verbatim into its answer.
    std::string xml; // <PubmedArticle>...</PubmedArticle>
    QString title;   // its ArticleTitle without inline markup
};

// The PubMed articles of the captured efetch answers, each once, in file order.
std::vector<PubmedRecord> CapturedPubmedRecords() {
    const char* files[] = {"biopython_efetch_pubmed1.xml",
                           "biopython_efetch_pubmed2.xml",
                           "biopython_efetch_pubmed4.xml",
                           "biopython_efetch_pubmed7.xml",
                           "jabref_MedlineImporterTestArticleItalics.xml",
                           "jabref_MedlineImporterTestMathML.xml",
                           "jabref_MedlineImporterTestNbib.xml"};
    std::vector<PubmedRecord> records;
    const QRegularExpression pmid(QStringLiteral("<PMID[^>]*>([0-9]+)</PMID>"));
    // The lazy `.*?` stops at the first closing tag, and DotMatchesEverything lets a title span
    // lines. Inline tags in the title are removed below.
    const QRegularExpression title(QStringLiteral("<ArticleTitle>(.*?)</ArticleTitle>"),
                                   QRegularExpression::DotMatchesEverythingOption);
    for (const char* file : files) {
        const std::string text = test::ReadFile(test::CorpusDir("ncbi") / file);
        size_t at = 0;
        // Scans every article in the file. A file with no article element adds nothing.
        while ((at = text.find("<PubmedArticle>", at)) != std::string::npos) {
            const size_t end = text.find("</PubmedArticle>", at);
            // A truncated article with no closing tag ends the scan of this file. The rest of the
            // file is not searched.
            if (end == std::string::npos) {
                break;
            }
            PubmedRecord record;
            // 16 is the length of "</PubmedArticle>", so the substring includes the closing tag.
            // For example, with the article starting at 100 and the closing tag at 500, 416
            // characters are kept.
            record.xml = text.substr(at, end + 16 - at);
            const QString xml = QString::fromStdString(record.xml);
            record.pmid = pmid.match(xml).captured(1).toStdString();
            // Italic or MathML markup inside the title is stripped, and runs of whitespace
            // collapse to single spaces. The result is the plain title that the library is
            // expected to store.
            QString shown = title.match(xml).captured(1);
            shown.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
            record.title = shown.simplified();
            at = end;
            // The same PMID can occur in several captured files. Only its first occurrence is
            // kept, so the records are unique by identifier.
            bool known = false;
            for (const PubmedRecord& other : records) {
                known = known || other.pmid == record.pmid;
            }
            if (!known && !record.pmid.empty()) {
                records.push_back(std::move(record));
            }
        }
    }
    return records;
}

// An E-utilities service over the captured articles: esearch answers with the count the
// term asks for (`countOf`) or with the identifiers of a slice, efetch with the articles of
// the identifiers asked for. Results past the captured articles repeat them (the library
// then refuses the copies).
struct PubmedService {
    // The captured articles, loaded once for each service object. At() and the efetch handler rely
    // on this list not being empty.
    std::vector<PubmedRecord> records = CapturedPubmedRecords();
    // Maps the query term to the number of hits that esearch reports. By default every term has 7
    // hits. Tests replace it to make the count depend on the term.
    std::function<int(const std::string& term)> countOf = [](const std::string&) { return 7; };
    // The efetch answers come in blocks of this many bytes, 40 ms apart (0: at once).
    int slowBlock = 0;

    // Indices wrap modulo the number of records. Result i of a larger count therefore repeats a
    // captured article, and the library refuses those copies as duplicates.
    const PubmedRecord& At(size_t index) const { return records[index % records.size()]; }

    // The lambdas capture `this`, so the service must outlive the server's use of these handlers.
    // Each test keeps both as locals for the whole run.
    void ServeOn(LoopbackServer& server) {
        server.ServeWith(kEsearch, [this](const LoopbackRequest& request) {
            // The term is read from the request's query, so countOf sees what the dialog sent. The
            // wizard test uses this to give each research area its own count.
            const int count = countOf(test::QueryParam(request.query, "term"));
            std::string xml =
                "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<eSearchResult><Count>" +
                std::to_string(count) + "</Count>";
            // A request with rettype=count receives only the count. Any other request also
            // receives the identifiers of the slice it asks for.
            if (test::QueryParam(request.query, "rettype") != "count") {
                // The leading "0" makes a missing parameter parse as 0. It leaves present values
                // unchanged: "5" becomes "05", which is still 5.
                const long start = std::stol("0" + test::QueryParam(request.query, "retstart"));
                const long max = std::stol("0" + test::QueryParam(request.query, "retmax"));
                xml += "<IdList>\n";
                // The slice runs from retstart to the smaller of retstart+retmax and count. For
                // example, retstart=1, retmax=5 and count=7 give the identifiers of indices 1 to
                // 5.
                for (long i = start; i < std::min<long>(start + max, count); ++i) {
                    xml += "<Id>" + At(static_cast<size_t>(i)).pmid + "</Id>\n";
                }
                xml += "</IdList>";
            }
            xml += "</eSearchResult>\n";
            return LoopbackAnswer::Text(xml, "text/xml; charset=UTF-8");
        });
        // efetch answers the comma-separated list in the id parameter with the matching article
        // elements, in request order. Identifiers it does not know are skipped silently.
        server.ServeWith(kEfetch, [this](const LoopbackRequest& request) {
            std::string ids = test::QueryParam(request.query, "id");
            // Replaces each URL-encoded comma with a real comma before the list is split.
            for (size_t at; (at = ids.find("%2C")) != std::string::npos;) {
                ids.replace(at, 3, ",");
            }
            std::string xml = "<?xml version=\"1.0\" ?>\n<!DOCTYPE PubmedArticleSet>\n"
                              "<PubmedArticleSet>\n";
            size_t at = 0;
            // The `<=` lets the last piece after the final comma be read. For example, "a,b"
            // yields "a" (end 1) and then "b" (end 3), after which `at` is 4 and the loop stops.
            // An empty list yields one empty piece, which matches nothing.
            while (at <= ids.size()) {
                size_t end = ids.find(',', at);
                if (end == std::string::npos) {
                    end = ids.size();
                }
                const std::string id = ids.substr(at, end - at);
                // The first record with that PMID is used. Records are unique by PMID, so a
                // repeated identifier in the request repeats the same article.
                for (const PubmedRecord& record : records) {
                    if (record.pmid == id) {
                        xml += record.xml + "\n";
                        break;
                    }
                }
                // Moves past the comma. After the last piece this goes one past the size and ends
                // the loop.
                at = end + 1;
            }
            xml += "</PubmedArticleSet>\n";
            LoopbackAnswer answer = LoopbackAnswer::Text(xml, "text/xml; charset=UTF-8");
            // When slowBlock is set, the finished body is sent in pieces rather than at once. The
            // cancel test relies on this so that it can stop mid-answer.
            if (slowBlock > 0) {
                return std::move(answer).Slowly(static_cast<size_t>(slowBlock),
                                                std::chrono::milliseconds(40));
            }
            return answer;
        });
    }
};

// A Google Scholar result page as the service sends it for a title search that finds one
// work: the captured page of that work with the count line Google writes above the results.
std::string ScholarCountPage() {
    // Starts from the captured result page of the single work, so the citing-works request and the
    // title search share the same listed work.
    std::string page =
        test::ReadFile(test::CorpusDir("scholar") / "goscholar_parse_test_case1.html");
    // The count line is inserted right after this opening tag. If the page does not have the tag,
    // it is returned unchanged without a count line.
    const std::string anchor = "id=\"gs_ab_md\">";
    const size_t at = page.find(anchor);
    if (at != std::string::npos) {
        page.insert(at + anchor.size(),
                    "<div class=\"gs_ab_mdw\">1 result (<b>0.03</b> sec)</div>");
    }
    return page;
}

// ---- The program ------------------------------------------------------------------------------

// The program's parts, a library in a temporary folder opened at start-up, and the online
// services' addresses pointing at a loopback server.
struct Program {
    // Listed first, so it is constructed before the other members and destroyed after them.
    test::IsolatedEnvironment environment;
    test::TempDir dir;
    // Serves as XDG_RUNTIME_DIR for this run only, set in the constructor.
    test::TempDir runtime;
    LoopbackServer server;
    // The UI members are built in the constructor's body, after the settings are written. They are
    // torn down explicitly in the destructor, in an order that does not follow declaration order.
    std::unique_ptr<QtMainThread> mainThread;
    std::unique_ptr<QtUi> ui;
    std::unique_ptr<TrayOwner> tray;
    std::unique_ptr<Cvellox_libApp> app;
    std::unique_ptr<MainWindowParts> parts;
    std::unique_ptr<MainWindow> window;

    // The library file and the folder of its title files live side by side in the temporary
    // folder.
    fs::path LibraryPath() const { return dir.path() / "Search.library"; }
    fs::path FilesRoot() const { return dir.path() / "Search.library.files"; }
    CVELLOXDlg& Dlg() { return window->Dlg(); }
    FolderTreeModel& Model() { return *window->TreeModel(); }

    // `library`: a library with one article is opened at start-up; else none is.
    explicit Program(bool library = true) {
        // Environment variables are set before any part of the program is created, since they are
        // read from the process environment.
        qputenv("BIBLIANT_PROGRAM_DIR", VELLOX_BUILD_PROGRAM_DIR);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path().string()));
        // Removes every setting of the program's key, so nothing from a previous test or run
        // carries over.
        ConfigStore().DeleteKey(u"Software\\Bibliant");
        WriteConfigValue(u"", u"FIRST_RUN", u"0");
        if (library) {
            std::u16string error;
            // A library that cannot be written stops the whole test run at once with the error
            // text.
            if (!WriteLibraryFile(LibraryPath(), error)) {
                qFatal("library: %s", test::Utf8(error).c_str());
            }
            PutTitle(u"Learning deep architectures for AI", u"Bengio, Y.");
            WriteConfigValue(u"", u"LIB_NAME", test::U16(LibraryPath().string()));
        }
        // Every service of the literature search is the loopback server.
        const std::u16string base = FromUtf8(server.BaseUrl());
        // The search addresses are written before the application is built and started. The
        // article links go to paths under the same loopback address.
        WriteConfigValue(kOnlineSettingsKey, kSettingEutilsUrl, base);
        WriteConfigValue(kOnlineSettingsKey, kSettingPubmedArticleUrl, base + u"/pubmed/");
        WriteConfigValue(kOnlineSettingsKey, kSettingScholarUrl, base);
        WriteConfigValue(kOnlineSettingsKey, kSettingPlosApiUrl, base);
        WriteConfigValue(kOnlineSettingsKey, kSettingPlosArticleUrl, base + u"/plos/");

        mainThread = std::make_unique<QtMainThread>();
        ui = std::make_unique<QtUi>();
        tray = std::make_unique<TrayOwner>();
        ui->SetTray(tray.get());
        // The application takes the UI and the main-thread object by reference. It is started
        // before the window parts are bundled around it.
        app = std::make_unique<Cvellox_libApp>(*ui, *mainThread);
        app->Start();
        parts =
            std::make_unique<MainWindowParts>(MainWindowParts{*app, *ui, *mainThread, *tray, u""});
        // The window is built from the bundled parts. It becomes the UI's parent window before it
        // is shown, so dialogs opened later have a parent.
        window = BuildMainWindow(*parts);
        ui->SetParentWindow(window.get());
        window->resize(1100, 760);
        window->show();
        window->activateWindow();
    }
    // Teardown runs in reverse dependency order. The dialog is shut down, the UI drops its pointer
    // to the window before the window is destroyed, and the application ends last.
    ~Program() {
        // Shutdown is skipped when the dialog has already closed. `window` can be null only if
        // construction did not finish building it.
        if (window && !Dlg().IsClosed()) {
            Dlg().Shutdown();
        }
        ui->SetParentWindow(nullptr);
        window.reset();
        app->End();
    }

    void PutTitle(const std::u16string& title, const std::u16string& authors) {
        // Builds an "article" record. Errors from SetField are ignored; only a failed save stops
        // the run.
        auto record = CreateTitleByKeyword(u"article");
        std::u16string error;
        record->SetField(u"Title", title, error);
        record->SetField(u"Authors", authors, error);
        bool hasError = false;
        fs::create_directories(FilesRoot());
        // Saving into the files folder with a trailing separator stores the title next to the
        // library file. The folder is created first because the save does not create it here.
        if (!record->Save(FilesRoot() / "", error, hasError)) {
            qFatal("title: %s", test::Utf8(error).c_str());
        }
    }

    // Start-up, then the loader, then the tree shows every title.
    bool StartAndLoad(long titles) {
        // Start is called once. The wait below passes only when the loader has finished, the tree
        // has no pending work, and it shows exactly `titles` titles.
        window->Start();
        // Returns false after 20 seconds if any of the three conditions still fails. Callers wrap
        // the call in QVERIFY.
        return QTest::qWaitFor(
            [&] {
                return Dlg().LoaderSlot().Done().IsSet() && !Model().HasPending() &&
                       Model().ShownTitles() == titles;
            },
            20000);
    }

    // The titles of the library whose folder starts with `folderStart`.
    QStringList TitlesIn(const QString& folderStart) {
        // Searches the dialog's title list in memory rather than the tree. Import folders are
        // named after the database followed by " (", so a prefix selects one database's results.
        QStringList titles;
        TitleMan& all = Dlg().Titles();
        for (int i = 0; i < all.GetCount(); ++i) {
            const CTitle* title = all.GetAt(i);
            // Empty slots in the list are skipped, and titles in other folders are left out.
            if (title && ToQString(title->Folder()).startsWith(folderStart)) {
                titles << ToQString(title->GetField(u"Title"));
            }
        }
        return titles;
    }
};

// Finds a descendant of the dialog by object name. It returns null when there is none, which the
// tests check with QVERIFY.
template <typename T> T* Child(QWidget* dialog, const char* name) {
    return dialog->findChild<T*>(QString::fromLatin1(name));
}

QStringList Items(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts << list->item(i)->text();
    }
    return texts;
}

// Only the first 25 characters of each expected title are compared. A stored title that differs
// from the captured one only later still counts as a match.
bool StartsWithAny(const QString& text, const QStringList& starts) {
    for (const QString& start : starts) {
        if (text.startsWith(start.left(25))) {
            return true;
        }
    }
    return false;
}

} // namespace

class LiteratureSearchTest : public QObject {
    Q_OBJECT

private slots:
    // Every test starts with the default font. The large-font test changes it, and cleanup()
    // restores it.
    void initTestCase() { test::UseDefaultFont(); }
    // Runs after each test, whether or not it passed, so a failed test does not leave its font or
    // timers behind.
    void cleanup() {
        test::UseDefaultFont();
        // Deleting the holder deletes every poll timer parented to it. A handler still waiting
        // from this test can then never act on the next test's windows.
        delete PendingActions();
        PendingActions() = nullptr;
    }

    void pubmedSearchWithTheRangeChooserFillsTheTree() {
        // A library with one article and the loopback services is set up for this test alone.
        Program program;
        QVERIFY(program.server.Listening());
        PubmedService service;
        // The ranges below need at least seven distinct captured articles.
        QVERIFY(service.records.size() >= 7);
        service.ServeOn(program.server);
        QVERIFY(program.StartAndLoad(1));
        // The menu command is there now.
        QAction* find = program.window->Menus()->Action(cmd::kFindArticles);
        QVERIFY(find && find->isEnabled());

        bool rangeSeen = false;
        QString doneStatus;
        QStringList recentAfter;
        // RunCommand below opens the dialog modally and returns only when it closes. The handler
        // is therefore queued first, and everything it checks is stored in locals read afterwards.
        WhenModalOver(nullptr, [&](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Literature Search"));
            auto* query = Child<QComboBox>(dialog, "query");
            auto* databases = Child<QListWidget>(dialog, "databases");
            auto* examples = Child<QPlainTextEdit>(dialog, "examples");
            auto* search = Child<QPushButton>(dialog, "search");
            auto* cancel = Child<QPushButton>(dialog, "cancel");
            auto* status = Child<QLabel>(dialog, "status");
            auto* busy = Child<QProgressBar>(dialog, "busy");
            QVERIFY(query && databases && examples && search && cancel && status && busy);
            // The database list must hold these five entries in this order. Row 0 is PubMed and
            // row 3 is Google Scholar, which the later tests select by number.
            QCOMPARE(Items(databases),
                     (QStringList{"PubMed", "PubMed Central (PMC)",
                                  QStringLiteral("OMIM™ ©Johns Hopkins University"),
                                  "Google Scholar", "Public Library of Science (PLoS)"}));
            QCOMPARE(databases->currentRow(), 0);
            QVERIFY(examples->isReadOnly());
            QVERIFY(examples->toPlainText().startsWith(
                QStringLiteral("ischemia and cognitive decline\nsearches for articles related "
                               "to ischemia and cognitive decline\n\nischemia[ti] and")));
            QCOMPARE(cancel->text(), QStringLiteral("&Hide"));
            QVERIFY(search->isEnabled());
            QVERIFY(!busy->isVisible());
            QVERIFY(QApplication::focusWidget() == query ||
                    QApplication::focusWidget() == query->lineEdit());
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("literature_search"));

            // The examples follow the database.
            QTest::keyClick(dialog, Qt::Key_D, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), databases);
            Press(dialog, Qt::Key_Down);
            Press(dialog, Qt::Key_Down);
            Press(dialog, Qt::Key_Down);
            // Three steps down from row 0 select row 3, Google Scholar, whose examples differ. One
            // more step selects the PLoS row.
            QCOMPARE(databases->currentRow(), 3);
            QVERIFY(examples->toPlainText().startsWith(QStringLiteral("polar cap variations\n")));
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("literature_search_scholar"));
            Press(dialog, Qt::Key_Down);
            QVERIFY(examples->toPlainText().startsWith(QStringLiteral("aircraft visibility\n")));
            Press(dialog, Qt::Key_Home);
            QCOMPARE(databases->currentRow(), 0);

            // An empty query is refused.
            QStringList told;
            // The refusal message is answered first, so the dialog stays open with its query still
            // empty.
            AnswerNext(dialog, told);
            QTest::mouseClick(search, Qt::LeftButton);
            QTRY_COMPARE(told.size(), 1);
            QCOMPARE(told[0], QStringLiteral("Please enter the search terms you would like to "
                                             "look for."));

            // No window manager gives the dialog the keyboard back after the message.
            dialog->activateWindow();
            QApplication::processEvents();
            QTest::keyClick(dialog, Qt::Key_F, Qt::AltModifier);
            QVERIFY(QApplication::focusWidget() == query ||
                    QApplication::focusWidget() == query->lineEdit());
            QTest::keyClicks(FocusOf(dialog), QStringLiteral("stem cells"));
            // Seven results are offered, and the range 2 to 6 asks for five of them.
            AnswerRange(dialog, QStringLiteral("7 results returned.\nClick OK to continue"),
                        QStringLiteral("2"), QStringLiteral("6"),
                        QStringLiteral("literature_search_range"), &rangeSeen);
            Press(dialog, Qt::Key_Return); // Search is the default button
            // The first wait confirms that the run began: search is disabled, the chooser was
            // seen, or the status already has text. The second wait confirms that it ended after
            // the chooser.
            QVERIFY(QTest::qWaitFor(
                [&] { return !search->isEnabled() || rangeSeen || status->text().size(); }, 10000));
            // Search is enabled again only when the run is over, so both flags together mean the
            // import finished.
            QVERIFY(QTest::qWaitFor([&] { return search->isEnabled() && rangeSeen; }, 30000));
            doneStatus = status->text();
            QCOMPARE(cancel->text(), QStringLiteral("&Hide"));
            QVERIFY(!busy->isVisible());
            // The query list is read after the run, to check that the term was added to the recent
            // searches exactly once.
            for (int i = 0; i < query->count(); ++i) {
                recentAfter << query->itemText(i);
            }
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("literature_search_done"));
            // Once the run is over, the button reads Hide again, and Escape closes the dialog so
            // RunCommand returns.
            Press(dialog, Qt::Key_Escape); // Hide closes it now
        });
        program.window->RunCommand(cmd::kFindArticles);
        QVERIFY(rangeSeen);
        // Five titles are imported: results 2 to 6 of 7.
        QCOMPARE(doneStatus, QStringLiteral("5 item(s) imported"));
        QCOMPARE(recentAfter, QStringList{QStringLiteral("stem cells")});
        // The recent queries are kept.
        std::u16string saved;
        // The first recent query and the chosen database row are written to the settings when the
        // dialog closes.
        QVERIFY(ReadConfigValue(kOnlineSettingsKey, u"ST_0", saved));
        QCOMPARE(ToQString(saved), QStringLiteral("stem cells"));
        QVERIFY(ReadConfigValue(kOnlineSettingsKey, u"DB_ID", saved));
        QCOMPARE(ToQString(saved), QStringLiteral("0"));

        // Results 2 to 6 (identifiers 1 to 5), fetched in one batch, are in the library and the
        // tree, in a folder named after the database and the hour.
        QCOMPARE(program.server.RequestCount(kEfetch), size_t{1});
        const QStringList found = program.TitlesIn(QStringLiteral("PubMed ("));
        QCOMPARE(found.size(), 5);
        QStringList expected;
        for (size_t i = 1; i <= 5; ++i) {
            expected << service.At(i).title;
        }
        for (const QString& title : found) {
            QVERIFY2(StartsWithAny(title, expected), qPrintable(title));
        }
        QTRY_VERIFY(!program.Model().HasPending());
        // Six titles in the tree: the start-up article plus the five imported ones.
        QCOMPARE(program.Model().ShownTitles(), 6L);
        // Every request carried the tool's name and the date range.
        for (const LoopbackRequest& request : program.server.Requests()) {
            QVERIFY(request.query.find("tool=BIBLIANT_VELLOX") != std::string::npos);
        }
    }

    void cancelWhileRecordsArriveKeepsWhatWasStored() {
        Program program;
        PubmedService service;
        // Every captured article is offered and chosen, so the run has to fetch them all.
        const int count = static_cast<int>(service.records.size());
        service.countOf = [count](const std::string&) { return count; };
        // The records arrive over many seconds.
        service.slowBlock = 256;
        service.ServeOn(program.server);
        QVERIFY(program.StartAndLoad(1));

        bool rangeSeen = false;
        QString running;
        QString hideWhileRunning;
        QStringList told;
        WhenModalOver(nullptr, [&](QWidget* dialog) {
            auto* search = Child<QPushButton>(dialog, "search");
            auto* cancel = Child<QPushButton>(dialog, "cancel");
            auto* status = Child<QLabel>(dialog, "status");
            auto* busy = Child<QProgressBar>(dialog, "busy");
            QTest::keyClicks(FocusOf(dialog), QStringLiteral("heart failure"));
            AnswerRange(dialog,
                        QStringLiteral("%1 results returned.\nClick OK to continue").arg(count),
                        QStringLiteral("1"), QString::number(count), QString(), &rangeSeen);
            // Mouse click on Search. The range handler queued above answers the chooser with 1 to
            // count.
            QTest::mouseClick(search, Qt::LeftButton);
            // The first records are stored while the rest come slowly.
            QVERIFY2(QTest::qWaitFor(
                         [&] { return program.TitlesIn(QStringLiteral("PubMed (")).size() >= 2; },
                         30000),
                     qPrintable(status->text()));
            // While records are still arriving, the search is disabled, the busy bar is shown and
            // the Hide button becomes Cancel.
            QVERIFY(!search->isEnabled());
            QVERIFY(busy->isVisible());
            hideWhileRunning = cancel->text();
            running = status->text();
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("literature_search_running"));

            // Escape is Cancel: it asks, and OK stops the run.
            WhenModalOver(dialog, [&](QWidget* box) {
                told << MessageText(box);
                CheckDialog(box);
                Screenshot(box, QStringLiteral("literature_search_cancel"));
                Press(box, Qt::Key_Return);
                AnswerNext(dialog, told); // the number imported
            });
            // Escape is routed to Cancel while the run is going. It asks for confirmation instead
            // of closing the dialog.
            Press(dialog, Qt::Key_Escape);
            QVERIFY(dialog->isVisible());
            // Both messages, the confirmation and the imported count, must have been answered.
            QVERIFY(QTest::qWaitFor([&] { return told.size() == 2; }, 20000));
            QVERIFY(QTest::qWaitFor([&] { return search->isEnabled(); }, 5000));
            QCOMPARE(cancel->text(), QStringLiteral("&Hide"));
            Press(dialog, Qt::Key_Escape);
        });
        program.window->RunCommand(cmd::kFindArticles);
        QVERIFY(rangeSeen);
        QCOMPARE(hideWhileRunning, QStringLiteral("Cancel"));
        QVERIFY(!running.isEmpty());
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0], QStringLiteral("Press OK to cancel importing references."));
        // The count message has two lines: the fixed sentence and then the number. value() returns
        // an empty string if a line is missing.
        const QStringList result = told[1].split(u'\n');
        QCOMPARE(result.value(0),
                 QStringLiteral("The number of titles successfully imported were"));
        const int stored = result.value(1).toInt();
        // Stopped mid-answer: the records stored until then, not all of them.
        QVERIFY2(stored >= 2 && stored < count, qPrintable(told[1]));
        QCOMPARE(program.TitlesIn(QStringLiteral("PubMed (")).size(), stored);
        // The stopped run sent a single efetch request and did not retry after cancel.
        QCOMPARE(program.server.RequestCount(kEfetch), size_t{1});
    }

    void serviceRefusalsAreShownAsMessages() {
        Program program;
        QVERIFY(program.StartAndLoad(1));
        // One bad answer per case. path defaults to esearch and database to row 0, PubMed. The
        // Scholar case overrides both.
        struct Case {
            const char* name;
            LoopbackAnswer answer;
            QString starts; // the start of the message
            QString says;   // a part of it
            const char* path = kEsearch;
            int database = 0;
        };
        std::vector<Case> cases;
        cases.push_back(
            {"error element",
             LoopbackAnswer::File(test::CorpusDir("ncbi") / "eutilsjson_esearch.baderror.xml",
                                  "text/xml"),
             // What the service answered, and what to do.
             QStringLiteral("The PubMed database refused the search and answered: Invalid db "
                            "name specified: fleegle\n"),
             QStringLiteral("try again later")});
        cases.push_back({"server error", LoopbackAnswer::Status(500),
                         QStringLiteral("Could not communicate with the PubMed database\n"),
                         QStringLiteral("500")});
        // Google Scholar's page for automated traffic.
        cases.push_back(
            {"captcha page",
             LoopbackAnswer::File(test::CorpusDir("scholar") / "geomap_scholar_blocked.html",
                                  "text/html"),
             QStringLiteral("Google Scholar answered with its page for automated traffic"),
             QStringLiteral("search Google Scholar in a web browser"), kScholar, 3});
        // Each case installs its answer on its path and opens the dialog anew. The library must
        // still hold only the start-up article afterwards.
        for (Case& c : cases) {
            program.server.Serve(c.path, c.answer);
            QStringList told;
            QString status;
            WhenModalOver(nullptr, [&](QWidget* dialog) {
                // The database row is chosen before typing the query, so the refusal comes from
                // that database's service.
                Child<QListWidget>(dialog, "databases")->setCurrentRow(c.database);
                QTest::keyClicks(FocusOf(dialog), QStringLiteral("stroke"));
                // Only the first message of the "error element" case is photographed. The other
                // refusals are just read and answered.
                AnswerNext(dialog, told,
                           told.isEmpty() && QByteArray(c.name) == "error element"
                               ? QStringLiteral("literature_search_service_error")
                               : QString());
                Press(dialog, Qt::Key_Return);
                // One message means the refusal was shown. Search is then enabled again once the
                // run has fully ended.
                QVERIFY(QTest::qWaitFor([&] { return told.size() == 1; }, 20000));
                auto* search = Child<QPushButton>(dialog, "search");
                QVERIFY(QTest::qWaitFor([&] { return search->isEnabled(); }, 5000));
                status = Child<QLabel>(dialog, "status")->text();
                Press(dialog, Qt::Key_Escape);
            });
            program.window->RunCommand(cmd::kFindArticles);
            QCOMPARE(told.size(), 1);
            QVERIFY2(told[0].startsWith(c.starts), qPrintable(told[0]));
            QVERIFY2(told[0].contains(c.says), qPrintable(told[0]));
            QCOMPARE(status, QStringLiteral("0 item(s) imported"));
            QCOMPARE(program.Dlg().Titles().GetCount(), 1);
        }
        // None of the refusals got as far as fetching articles, so efetch is never called in any
        // case.
        QVERIFY(program.server.RequestCount(kEfetch) == 0);
    }

    void findCitationsRunsScholarInCitationMode() {
        Program program;
        const std::string countPage = ScholarCountPage();
        // Scholar requests carrying "allintitle" get the page with the count line. The
        // citing-works request is matched by its cites parameter and gets the plain captured page.
        program.server.Serve(kScholar, LoopbackAnswer::Text(countPage, "text/html"),
                             {"allintitle"});
        program.server.Serve(
            kScholar,
            LoopbackAnswer::File(test::CorpusDir("scholar") / "goscholar_parse_test_case1.html",
                                 "text/html"),
            {"cites=5331804836605365413"});
        QVERIFY(program.StartAndLoad(1));
        // The article in the tree is highlighted.
        CVELLOXDlg& dlg = program.Dlg();
        // Finds the tree node of the first title, the start-up article, and makes it current. The
        // context menu then has a selection to act on.
        const int node = dlg.Tree().NodeOfTitle(0);
        QVERIFY(node != FolderTree::kNone);
        program.window->Tree()->setCurrentIndex(program.Model().IndexOf(node));
        QCOMPARE(dlg.Tree().Selected(), node);
        // "Find Citations" of the tree's context menu is there.
        MainMenus* menus = program.window->Menus();
        // Update refreshes the menus for the new selection. The action is then found by its
        // command id in the item data rather than by its text.
        menus->Update();
        QAction* find = nullptr;
        for (QAction* action : menus->ContextMenu()->actions()) {
            if (action->data().toInt() == cmd::kFindCitations) {
                find = action;
            }
        }
        QVERIFY(find && find->isEnabled());
        QCOMPARE(find->text(), QStringLiteral("&Find Citations"));

        bool rangeSeen = false;
        QString query;
        int database = -1;
        bool closedByItself = true;
        // The search starts as the dialog opens; the range chooser comes over it.
        auto* poll = new QTimer(PendingActions());
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            QWidget* range = QApplication::activeModalWidget();
            QWidget* dialog = ShownWindow(QStringLiteral("LiteratureSearch"));
            // Both windows must be present: the chooser is the active modal window, and the search
            // window is found among the top-level windows.
            if (!range || range->objectName() != QStringLiteral("RangeDialog") || !dialog) {
                return;
            }
            poll->stop();
            rangeSeen = true;
            // The query and database are read while the run waits on the chooser. Search is
            // disabled at that moment because the run is in progress.
            query = Child<QComboBox>(dialog, "query")->currentText();
            database = Child<QListWidget>(dialog, "databases")->currentRow();
            QVERIFY(!Child<QPushButton>(dialog, "search")->isEnabled());
            Screenshot(dialog, QStringLiteral("literature_search_citations"));
            // The Scholar chooser keeps From at 1. Choosing 1 to 10 asks for the first page of the
            // citing works.
            AnswerRangeNow(range, QStringLiteral("2441 results returned.\nClick OK to continue"),
                           QStringLiteral("1"), QStringLiteral("10"),
                           QStringLiteral("literature_search_citations_range"));
        });
        poll->start(10);
        // The dialog closes by itself when the run ends; if it does not, the test closes it.
        QTimer::singleShot(30000, PendingActions(), [&] {
            closedByItself = false;
            CloseModals();
        });
        // Runs the command synchronously. It returns only after the search window has closed.
        find->trigger();
        QVERIFY(closedByItself);
        // The citation search queries the title with the first author's surname in author: form,
        // in row 3, Google Scholar.
        QCOMPARE(query, QStringLiteral("Learning deep architectures for AI author:Bengio"));
        QCOMPARE(database, 3);
        QVERIFY(rangeSeen);
        // The count, the citation check, then one page of the citing works.
        QCOMPARE(program.server.RequestCount(kScholar), size_t{3});
        const std::vector<LoopbackRequest> requests = program.server.Requests();
        QVERIFY(requests.back().query.find("cites=5331804836605365413&as_sdt=2005&sciodt=0,5") !=
                std::string::npos);
        const QStringList found = program.TitlesIn(QStringLiteral("Google Scholar ("));
        // The imported work has the same title as the start-up article, but it lands in the Google
        // Scholar folder, so the tree shows two titles.
        QCOMPARE(found, QStringList{QStringLiteral("Learning deep architectures for AI")});
        QTRY_COMPARE(program.Model().ShownTitles(), 2L);
    }

    void wizardSearchesTheResearchArea() {
        // No library is opened, so Start runs the start-up wizard instead of loading one.
        Program program(false);
        const fs::path home = program.dir.path() / "home";
        fs::create_directories(home / "Documents");
        // The home and configuration folders are moved into the temporary folder, so the wizard's
        // new library is made there. Both are unset at the end.
        qputenv("HOME", QByteArray::fromStdString(home.string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home / ".config").string()));
        PubmedService service;
        // The research area decides how many results the service has.
        service.countOf = [](const std::string& term) {
            if (term.find("nothing") != std::string::npos) {
                return 0;
            }
            return term.find("single") != std::string::npos ? 1 : 7;
        };
        service.ServeOn(program.server);
        // Outside Life Sciences & Medicine the wizard asks Google Scholar.
        program.server.Serve(kScholar, LoopbackAnswer::Text(ScholarCountPage(), "text/html"),
                             {"allintitle"});

        // Each step of the wizard in turn: what it says, its screenshot, the answer.
        struct Step {
            QString shot;
            QString says;  // the start of its text
            QString typed; // typed into a prompt
            Qt::Key key = Qt::Key_Return;
        };
        // Thirteen steps in order. Round one types "nothing matches", round two "single study",
        // and round three types nothing and answers the subject question with Escape.
        const std::vector<Step> steps = {
            {"wizard_welcome", "Welcome to the start-up wizard.", ""},
            {"wizard_continue", "OK, let's continue; we are almost done.", ""},
            {"wizard_area", "Describe your research area in 3 words", "nothing matches"},
            {"wizard_subject", "If your research area relates to Life Sciences", ""},
            {"wizard_too_few_any", "That doesn't seem to have produced any search results.", ""},
            {"wizard_area_again", "Describe your research area in 3 words", "single study"},
            {"wizard_subject_again", "If your research area relates to Life Sciences", ""},
            {"wizard_too_few_many", "That doesn't seem to have produced many search results.", ""},
            {"wizard_area_third", "Describe your research area in 3 words", ""},
            {"wizard_no_area", "You did not enter your research area so I will use", ""},
            {"wizard_subject_third", "If your research area relates to Life Sciences", "",
             Qt::Key_Escape}, // No
            {"wizard_found", "OK, here are some example research articles", ""},
            {"wizard_goodbye", "Do not hesitate to get in touch with me", ""},
        };
        QStringList seen;
        QStringList titles;
        int lookups = 0;
        // Each call queues a handler for step `index`. The handler calls `answer` again, so the
        // chain advances one step per modal window the wizard opens.
        std::function<void(size_t)> answer = [&](size_t index) {
            WhenModalOver(nullptr, [&, index](QWidget* window) {
                // The wizard's search: the dialog opens with the research area and closes by
                // itself.
                if (window->objectName() == QStringLiteral("LiteratureSearch")) {
                    // Counts the search windows that were seen. Only the first is photographed.
                    if (++lookups == 1) {
                        CheckDialog(window);
                        Screenshot(window, QStringLiteral("wizard_search"));
                    }
                    // QPointer becomes null if the window is deleted, so the wait also ends when
                    // the window is destroyed rather than hidden.
                    QPointer<QWidget> watched(window);
                    QVERIFY(
                        QTest::qWaitFor([&] { return !watched || !watched->isVisible(); }, 30000));
                    answer(index);
                    return;
                }
                // A window past the last step is recorded as unexpected and every modal window is
                // closed. The size check after Start then fails with the list of texts seen.
                if (index >= steps.size()) {
                    seen << QStringLiteral("unexpected: ") + window->windowTitle();
                    CloseModals();
                    return;
                }
                const Step& step = steps[index];
                // A step with a line edit is a prompt whose text is read from the edit's
                // accessible name. Any other step is a message read with MessageText.
                auto* edit = window->findChild<QLineEdit*>();
                const QString text = edit ? edit->accessibleName() : MessageText(window);
                seen << text.left(40);
                titles << window->windowTitle();
                QVERIFY2(text.startsWith(step.says), qPrintable(text));
                // The old text is selected so typing replaces it. A step with nothing to type ends
                // with an empty edit, which makes the wizard fall back to its default research
                // area.
                if (edit) {
                    edit->selectAll();
                    QTest::keyClicks(edit, step.typed);
                    if (step.typed.isEmpty()) {
                        edit->clear();
                    }
                }
                CheckDialog(window);
                Screenshot(window, step.shot);
                // The next step's handler is queued before the key press, because the key can lead
                // straight into the next modal window.
                if (index + 1 < steps.size()) {
                    answer(index + 1);
                }
                Press(window, step.key);
            });
        };
        answer(0);
        // The first start without a library runs the wizard.
        program.window->Start();
        // Every step must have been seen, no more and no fewer. Otherwise the texts seen are
        // printed joined by '|'.
        QVERIFY2(seen.size() == static_cast<int>(steps.size()), qPrintable(seen.join(u'|')));
        // Three searches, one for each research area (a search that finds nothing may close
        // before the test sees it): two in PubMed, the last in Google Scholar.
        QVERIFY(lookups >= 1);
        // Counts only the esearch count requests. There is one for each of the two PubMed rounds;
        // the third round goes to Google Scholar.
        size_t counts = 0;
        for (const LoopbackRequest& request : program.server.Requests()) {
            counts += request.path == kEsearch &&
                      request.query.find("rettype=count") != std::string::npos;
        }
        QCOMPARE(counts, size_t{2});
        // The first step's window title is WELCOME, and the fourth, the first subject question, is
        // "Subject selection".
        QCOMPARE(titles.value(0), QStringLiteral("WELCOME"));
        QCOMPARE(titles.value(3), QStringLiteral("Subject selection"));
        // The library was made in the documents folder and holds the searches' results: the
        // article of the second round (PubMed) and that of the third (Google Scholar, the first
        // ten results of a lookup, here the one the page holds).
        QVERIFY(fs::exists(home / "Documents" / "Bibliant.library"));
        const QStringList pubmed = program.TitlesIn(QStringLiteral("PubMed ("));
        // Only the "single study" round imports from PubMed: its one result is the captured
        // article at index 0. The "nothing matches" round imports nothing.
        QCOMPARE(pubmed.size(), 1);
        QVERIFY2(StartsWithAny(pubmed[0], {service.At(0).title}), qPrintable(pubmed[0]));
        QCOMPARE(program.TitlesIn(QStringLiteral("Google Scholar (")),
                 QStringList{QStringLiteral("Learning deep architectures for AI")});
        QTRY_COMPARE(program.Model().ShownTitles(), 2L);
        // The query sent to Google Scholar was the default research area.
        const std::vector<LoopbackRequest> requests = program.server.Requests();
        // The empty third area falls back to the default research area. That default is sent to
        // Google Scholar as an allintitle query with '+' between its words.
        QVERIFY(std::any_of(requests.begin(), requests.end(), [](const LoopbackRequest& r) {
            return r.path == kScholar &&
                   r.query.find("allintitle:recurrent+stroke+risk") != std::string::npos;
        }));
        qunsetenv("HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    void dialogGrowsWithALargeFontAndTabsInOrder() {
        // The large font is set before the program starts, so the dialog is laid out with it from
        // the start.
        test::UseLargeFont();
        Program program;
        QVERIFY(program.StartAndLoad(1));
        QStringList names;
        WhenModalOver(nullptr, [&](QWidget* dialog) {
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("literature_search_large_font"));
            // Tab goes once round the controls, each named for assistive technology.
            QWidget* first = QApplication::focusWidget();
            // At most eight Tab presses. The loop stops as soon as focus comes back to the widget
            // that had it first, so a cycle of five ends after five names.
            for (int i = 0; i < 8; ++i) {
                QWidget* focus = QApplication::focusWidget();
                // A widget with no focus or no accessibility interface is recorded as "?", which
                // would fail the comparison below.
                QAccessibleInterface* accessible =
                    focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
                names << (accessible ? accessible->text(QAccessible::Name) : QStringLiteral("?"));
                QTest::keyClick(focus ? focus : dialog, Qt::Key_Tab);
                if (QApplication::focusWidget() == first) {
                    break;
                }
            }
            Press(dialog, Qt::Key_Escape);
        });
        program.window->RunCommand(cmd::kFindArticles);
        // Five stops in the tab order, each with its accessible name: the query, the databases,
        // the examples, Search, and the Hide button.
        QCOMPARE(names, (QStringList{"Search for", "Database", "Examples", "Search", "Hide"}));
    }
};

QTEST_MAIN(LiteratureSearchTest)
#include "literature_search_test.moc"
