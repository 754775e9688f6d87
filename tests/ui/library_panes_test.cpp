// Bibliant - personal reference manager.
// The right-hand panes of the main window over a real library in a temporary folder, with the
// window's logic running on the Qt event loop: the preview, the hot terms, the search report
// and its links, the document viewer's panes and the default program.
#include "app/VELLOXDlg.h"
#include "app/main_window_view.h"
#include "app/search_results.h"
#include "app/vellox_lib.h"
#include "import/import_job.h"
#include "import/import_sources.h"
#include "platform/config_store.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "platform/worker.h"
#include "qt_test_support.h"
#include "store/CTitle.h"
#include "store/title_file.h"
#include "styles/Style.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"
#include "ui/hot_terms_view.h"
#include "ui/library_panes.h"
#include "ui/preview_pane.h"
#include "ui/qt_main_thread.h"
#include "ui/qt_text.h"
#include "ui/search_report_view.h"
#include "ui/viewer_panes.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace vellox;
using namespace vellox::ui;
using vellox::test::Screenshot;
using vellox::test::WhenModal;

namespace {

namespace fs = std::filesystem;

// The main window's view as far as these panes go: what the window tells its view is passed
// on to them, as the main window does.
class PanesView : public MainWindowView {
public:
    explicit PanesView(LibraryPanes& panes) : m_panes(panes) {}
    void LibraryCleared() override { m_panes.LibraryCleared(); }
    void PreviewChanged() override { m_panes.PreviewChanged(); }
    bool ShowHtmlFile(const std::u16string& path) override { return m_panes.ShowHtmlFile(path); }
    bool OpenWithDefaultProgram(const fs::path& file) override {
        return m_panes.OpenWithDefaultProgram(file);
    }
    bool ShowDocument(int pane) override { return m_panes.ShowDocument(pane); }

private:
    LibraryPanes& m_panes;
};

// The importer's host that stores every title through the main window, as an import does.
class StoringHost : public ImportHost {
public:
    explicit StoringHost(CVELLOXDlg& dlg) : m_dlg(dlg) {}
    void Tell(const std::u16string&) override {}
    bool Ask(const std::u16string&) override { return true; }
    void SetStatus(const std::u16string&) override {}
    bool StoreTitle(const CTitle& title) override {
        std::unique_ptr<CTitle> copy = CloneTitle(title);
        return m_dlg.SaveNewTitle(copy.get(), u"nul");
    }
    bool ImportPdf(const std::u16string&) override { return false; }

private:
    CVELLOXDlg& m_dlg;
};

void WritePdf(const fs::path& path, const QString& text) {
    QPdfWriter writer(QString::fromStdString(path.string()));
    writer.setPageSize(QPageSize(QPageSize::A6));
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
    painter.drawText(QRect(0, 0, writer.width(), writer.height() / 3), Qt::AlignCenter, text);
}

size_t FilesIn(const fs::path& folder) {
    std::error_code ec;
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(folder, ec), fs::directory_iterator()));
}

// Everything one test needs: a library in a temporary folder, the window's logic on the Qt
// event loop and the panes on top of it.
struct Fixture {
    Fixture() {
        ConfigStore().DeleteKey(u"Software\\Bibliant");
        dlg.SetView(&view);
        panes.resize(1100, 700);
        panes.SetLauncher([this](const QString& program, const QStringList& arguments) {
            launched.push_back(QStringList{program} + arguments);
            return true;
        });
    }
    ~Fixture() { dlg.SetView(nullptr); }

    fs::path FilesRoot() const { return dir.path() / "Bib.library.files"; }

    // A journal article by Smith, J. saved into the library's files before it is opened.
    void PutArticle(const std::u16string& folder, const std::u16string& title,
                    const std::u16string& journal, std::u16string_view kind = u"article") {
        auto record = CreateTitleByKeyword(kind);
        QVERIFY(record);
        std::u16string error;
        QVERIFY(record->SetField(u"Title", title, error));
        QVERIFY(record->SetField(u"Authors", u"Smith, J.", error));
        QVERIFY(record->SetField(u"Year", u"1995", error));
        if (kind == u"article") {
            QVERIFY(record->SetField(u"Journal", journal, error));
            QVERIFY(record->SetField(u"Volume", u"82", error));
        }
        record->SetFolder(folder);
        bool hasError = false;
        QVERIFY2(record->Save(FilesRoot(), error, hasError), test::Utf8(error).c_str());
    }

    // Opens the library with a style whose article entries set the journal in italics.
    void Open() {
        std::vector<std::u16string> fields(CStyle::kFieldCount);
        fields[CStyle::kName] = u"Panes";
        fields[CStyle::kArticleTemplate] = u"AU~ (YEAR)~. TITLE~. I_JOUR.";
        fields[CStyle::kGenericTemplate] = u"AU~ (YEAR)~. I_TITLE.";
        const int style = app.Styles().Styles().AddFromFields(fields);
        QVERIFY(style >= 0);
        QVERIFY(app.Styles().ChooseStyleAt(style));
        QVERIFY(dlg.CreateLibrary(FromUtf8((dir.path() / "Bib.library").string())));
        QTRY_VERIFY_WITH_TIMEOUT(dlg.LoaderSlot().Done().IsSet(), 20000);
        QCoreApplication::processEvents();
    }

    FolderTree::NodeId NodeOf(std::u16string_view title) { return Find(dlg.Tree().Root(), title); }
    FolderTree::NodeId Find(FolderTree::NodeId from, std::u16string_view title) {
        for (FolderTree::NodeId child : dlg.Tree().Children(from)) {
            if (dlg.Tree().IsFolder(child)) {
                if (FolderTree::NodeId found = Find(child, title); found != FolderTree::kNone) {
                    return found;
                }
            } else if (const CTitle* record = dlg.TitleOfNode(child);
                       record && record->GetField(u"Title") == title) {
                return child;
            }
        }
        return FolderTree::kNone;
    }

    // Selects `node` as the tree does and lets the panes catch up.
    void Select(FolderTree::NodeId node) {
        dlg.SelectNode(node);
        QCoreApplication::processEvents();
        panes.RefreshPreview();
    }

    // The row of the hot-terms list that shows `term`, or -1.
    int RowOf(const QString& term) const {
        HotTermModel* model = panes.HotTermsModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == term) {
                return row;
            }
        }
        return -1;
    }
    QPoint HotTermPoint(int row) const {
        HotTermsView* list = panes.HotTerms();
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        return list->visualRect(index).center();
    }

    // The point of visible position `position` in the report.
    QPoint ReportPoint(long position) const {
        SearchReportView* report = panes.Report();
        QTextCursor cursor(report->document());
        cursor.setPosition(static_cast<int>(position));
        report->setTextCursor(cursor);
        report->ensureCursorVisible();
        const QRect rect = report->cursorRect(cursor);
        return rect.center() + QPoint(3, 0);
    }

    test::IsolatedEnvironment environment;
    test::TempDir dir;
    ScriptedUi ui;
    QtMainThread mainThread;
    Cvellox_libApp app{ui, mainThread};
    CVELLOXDlg dlg{app, ui, mainThread, u""};
    LibraryPanes panes{dlg, mainThread};
    PanesView view{panes};
    std::vector<QStringList> launched;
};

} // namespace

class LibraryPanesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::UseDefaultFont(); }

    void previewDrawsTheEntryOnTheRecordsColour() {
        Fixture f;
        f.PutArticle(u"", u"Heart failure in mice", u"Br J Surg");
        f.PutArticle(u"Reviews\\", u"Stroke risk in the elderly", u"Lancet");
        f.Open();
        const FolderTree::NodeId node = f.NodeOf(u"Heart failure in mice");
        QVERIFY(node != FolderTree::kNone);
        CTitle* record = f.dlg.TitleOfNode(node);
        std::u16string error;
        QVERIFY(record->SetField(u"Notes", u"Read twice.", error));
        record->SetColour(0x80FFFF); // red 255, green 255, blue 128
        f.Select(node);

        PreviewPane* preview = f.panes.Preview();
        QCOMPARE(preview->Background(), QColor(255, 255, 128));
        const QString text = preview->toPlainText();
        QVERIFY2(text.startsWith(QStringLiteral("Smith, J. (1995). Heart Failure in Mice. Br J "
                                                "Surg.\nMain library folder\nuuid: ")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Notes\nRead twice.")));
        QVERIFY(!text.contains(QStringLiteral("rtf")));
        // The journal is drawn in italics, the rest of the preview is not.
        bool journalItalic = false;
        bool uuidItalic = true;
        for (QTextBlock block = preview->document()->begin(); block.isValid();
             block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.text().contains(QStringLiteral("Br J Surg"))) {
                    journalItalic = fragment.charFormat().fontItalic();
                }
                if (fragment.text().contains(QStringLiteral("uuid:"))) {
                    uuidItalic = fragment.charFormat().fontItalic();
                }
            }
        }
        QVERIFY(journalItalic);
        QVERIFY(!uuidItalic);
        f.panes.show();
        Screenshot(&f.panes, QStringLiteral("panes_preview"));

        // A folder: its name and count on grey.
        f.Select(f.dlg.Tree().Root());
        QCOMPARE(preview->toPlainText(), QStringLiteral("Main library folder\n2 titles"));
        QCOMPARE(preview->Background(), QColor(192, 192, 192));
        Screenshot(&f.panes, QStringLiteral("panes_folder"));
    }

    void hotTermsDoubleClickSearchesAndTheReportLinksAct() {
        Fixture f;
        f.PutArticle(u"", u"Heart failure in mice", u"Br J Surg");
        f.PutArticle(u"", u"Stroke risk in the elderly", u"Lancet");
        f.Open();
        HotTermsView* list = f.panes.HotTerms();
        const int mice = f.RowOf(QStringLiteral("Mice"));
        QVERIFY(mice >= 0);
        QCOMPARE(f.panes.HotTermsModel()
                     ->index(f.RowOf(QStringLiteral("Smith (author)")), 0)
                     .data(HotTermModel::kCountRole)
                     .toInt(),
                 2);
        f.panes.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.panes));

        // A click gives the hint, and the first time the tip.
        QString tipCaption;
        QString tipText;
        WhenModal([&](QWidget* box) {
            tipCaption = box->windowTitle();
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            tipText = label ? label->text() : QString();
            Screenshot(box, QStringLiteral("panes_tip"));
            qobject_cast<QMessageBox*>(box)->accept();
        });
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, f.HotTermPoint(mice));
        QCOMPARE(tipCaption, QStringLiteral("Bibliant Tip"));
        QVERIFY(tipText.startsWith(QStringLiteral("Double click on the item you selected")));
        QCOMPARE(f.dlg.Status().Text(), std::u16string(text::kHotTermHint));

        // A double click searches for the term and shows the report in the preview's place.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, f.HotTermPoint(mice));
        QVERIFY(f.dlg.Search().HasReport());
        QVERIFY(f.panes.ReportOnShow());
        QVERIFY(!f.panes.ResultsControl()->isVisible());
        SearchReportView* report = f.panes.Report();
        QString shown = report->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("Search results for titles containing Mice")),
                 qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("1 title matches this criterion")));
        // What the view shows counts its characters as the core does.
        QCOMPARE(shown, ToQString(f.dlg.Search().VisibleText()));

        // Ctrl adds the next term as a new group, joined by OR.
        const int lancet = f.RowOf(QStringLiteral("Lancet (journal)"));
        QVERIFY(lancet >= 0);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                           f.HotTermPoint(lancet));
        QCOMPARE(f.dlg.Search().Terms().size(), 2u);
        shown = report->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("Mice OR Lancet")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("2 titles match this criteria")));
        Screenshot(&f.panes, QStringLiteral("panes_report"));

        // "Title N" selects that title: its preview takes the report's place and the
        // "Search Results" control brings the report back with the link selected.
        const ReportLink* titleLink = nullptr;
        for (const ReportLink& link : f.dlg.Search().Report().links) {
            if (link.titleIndex >= 0) {
                titleLink = &link;
                break;
            }
        }
        QVERIFY(titleLink);
        const int titleIndex = titleLink->titleIndex;
        const long start = titleLink->start;
        const long end = titleLink->end;
        QTest::mouseClick(report->viewport(), Qt::LeftButton, {}, f.ReportPoint(start + 2));
        QTRY_COMPARE(f.dlg.Search().ReturnPoint(), std::make_pair(start, end));
        QCOMPARE(f.dlg.Tree().TitleIndex(f.dlg.Tree().Selected()), titleIndex);
        f.panes.RefreshPreview();
        QVERIFY(!f.panes.ReportOnShow());
        QVERIFY(f.panes.ResultsControl()->isVisible());
        QCOMPARE(f.panes.ResultsControl()->text(), QStringLiteral("Search Results"));
        QCOMPARE(f.panes.ResultsControl()->toolTip(),
                 QStringLiteral("Click here to see the search results"));
        Screenshot(&f.panes, QStringLiteral("panes_after_title_link"));
        QTest::mouseClick(f.panes.ResultsControl(), Qt::LeftButton);
        QVERIFY(f.panes.ReportOnShow());
        QVERIFY(!f.panes.ResultsControl()->isVisible());
        QCOMPARE(report->textCursor().selectionStart(), static_cast<int>(start));
        QCOMPARE(report->textCursor().selectionEnd(), static_cast<int>(end));

        // A term's link offers its menu; Search in Title retags the word and searches again.
        const ReportLink& miceLink = f.dlg.Search().Report().links.front();
        QCOMPARE(miceLink.text, std::u16string(u"Mice"));
        bool menuSeen = false;
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [&, poll] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) {
                return;
            }
            poll->stop();
            poll->deleteLater();
            QStringList items;
            for (QAction* action : menu->actions()) {
                items << action->text();
                if (action->text() == QStringLiteral("Search in Title")) {
                    menu->setActiveAction(action);
                }
            }
            menuSeen = items == QStringList{QStringLiteral("Delete Term"),
                                            QStringLiteral("Search in Title"),
                                            QStringLiteral("Delete All Terms")};
            QTest::keyClick(menu, Qt::Key_Return);
        });
        poll->start(10);
        QTest::mouseClick(report->viewport(), Qt::LeftButton, {},
                          f.ReportPoint(miceLink.start + 1));
        QTRY_VERIFY(menuSeen);
        QTRY_VERIFY(report->toPlainText().contains(QStringLiteral("Mice[ti] OR Lancet")));
    }

    void enterWithShiftSearchesWithoutTheTerm() {
        Fixture f;
        f.PutArticle(u"", u"Heart failure in mice", u"Br J Surg");
        f.PutArticle(u"", u"Stroke risk in the elderly", u"Lancet");
        f.Open();
        f.panes.show();
        HotTermsView* list = f.panes.HotTerms();
        list->setFocus();
        list->setCurrentIndex(list->model()->index(f.RowOf(QStringLiteral("Mice")), 0));
        QTest::keyClick(list, Qt::Key_Return, Qt::ShiftModifier);
        const QString shown = f.panes.Report()->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("containing not Mice\n1 title matches")),
                 qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("Stroke Risk in the Elderly")));
        QVERIFY(!shown.contains(QStringLiteral("Heart Failure")));

        // At a large font nothing is cut.
        test::UseLargeFont();
        f.panes.setFont(QApplication::font());
        test::CheckDialog(&f.panes);
        Screenshot(&f.panes, QStringLiteral("panes_report_large_font"));
        test::UseDefaultFont();
    }

    void hotTermsFollowAnImportInBatches() {
        Fixture f;
        f.PutArticle(u"", u"Heart failure in mice", u"Br J Surg");
        f.Open();
        HotTermModel* model = f.panes.HotTermsModel();
        const int before = model->rowCount();
        QVERIFY(before > 0);
        int resets = 0;
        connect(model, &QAbstractItemModel::modelReset, this, [&] { ++resets; });

        StoringHost host(f.dlg);
        std::atomic<int> windowState{kImportWindowCreated};
        std::atomic<int> cancel{0};
        const fs::path medline = test::CorpusDir("medline") / "biopython_pubmed_result2.txt";
        ImportJob job{host, windowState, cancel, FromUtf8(medline.string()), u"Medlars", u""};
        QVERIFY(RunImporter(job) > 1);
        // The list's own entries are there at once; the view learns of them in one go.
        QVERIFY(f.dlg.HotTerms().CountOf(u"Python") >= 1);
        QVERIFY(model->HasPendingChanges());
        QCOMPARE(resets, 0);
        QTRY_VERIFY(!model->HasPendingChanges());
        QCOMPARE(resets, 1);
        QCOMPARE(model->rowCount(), static_cast<int>(f.dlg.HotTerms().Size()));
        QVERIFY(f.RowOf(QStringLiteral("Python")) >= 0);
        // The preview follows the last title stored.
        const CTitle* last = f.dlg.TitleOfNode(f.dlg.Tree().Selected());
        QVERIFY(last);
        QTRY_VERIFY(f.panes.Preview()->toPlainText().contains(ToQString(last->Uuid())));
        const CVELLOXDlg::Preview& core = f.dlg.CurrentPreview();
        QVERIFY(f.panes.Preview()->toPlainText().endsWith(
            ToQString(std::u16string_view(core.text).substr(core.entryLength))));

        // Closing the library empties the list at once.
        QVERIFY(f.dlg.OpenLibrary(u""));
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(f.panes.Preview()->toPlainText(), QString());
    }

    void pdfTitleShowsInAViewerPaneAndComesForwardAgain() {
        Fixture f;
        f.PutArticle(u"", u"Heart failure in mice", u"Br J Surg");
        f.PutArticle(u"", u"Stroke risk in the elderly", u"Lancet");
        f.Open();
        const FolderTree::NodeId one = f.NodeOf(u"Heart failure in mice");
        const FolderTree::NodeId two = f.NodeOf(u"Stroke risk in the elderly");
        for (auto [node, text] : {std::pair{one, QStringLiteral("First document")},
                                  std::pair{two, QStringLiteral("Second document")}}) {
            CTitle* record = f.dlg.TitleOfNode(node);
            record->SetFieldQuiet(u"Pdf", u"/elsewhere/original.pdf");
            WritePdf(f.dlg.RepositoryPdfPath(*record), text);
        }
        f.panes.show();
        ViewerPanes* viewer = f.panes.Viewer();
        QVERIFY(!viewer->isVisible()); // nothing to show yet

        // After the pause the copy in the TEMP folder is on show in the first pane.
        f.Select(one);
        QTRY_VERIFY(viewer->isVisible() && viewer->Pane(0)->PdfDocument());
        QPdfDocument* first = viewer->Pane(0)->PdfDocument();
        QCOMPARE(first->pageCount(), 1);
        QCOMPARE(first->status(), QPdfDocument::Status::Ready);
        QVERIFY(first->getAllText(0).text().contains(QStringLiteral("First document")));
        QCOMPARE(viewer->Pane(0)->Shown().parent_path(), f.FilesRoot() / "TEMP");
        QCOMPARE(viewer->currentIndex(), 0);
        QVERIFY(viewer->tabText(0).contains(QStringLiteral("Heart failure in mice")));
        QTest::qWait(200); // the page is drawn
        test::CheckDialog(&f.panes);
        Screenshot(&f.panes, QStringLiteral("panes_pdf"));

        f.Select(two);
        QTRY_COMPARE(viewer->currentIndex(), 1);
        QVERIFY(viewer->Pane(1)->PdfDocument()->getAllText(0).text().contains(
            QStringLiteral("Second document")));
        QCOMPARE(viewer->PanesInUse(), 2);

        // Back to the first title: its pane comes forward with the document it holds.
        f.Select(one);
        QTRY_COMPARE(viewer->currentIndex(), 0);
        QCOMPARE(viewer->Pane(0)->PdfDocument(), first);
        QCOMPARE(FilesIn(f.FilesRoot() / "TEMP"), 2u);
        QTest::qWait(200);
        Screenshot(&f.panes, QStringLiteral("panes_pdf_again"));
    }

    void htmlFileShowsInTheNextPane() {
        Fixture f;
        f.Open();
        const fs::path page = f.dir.path() / "inbox.html";
        std::ofstream(page) << "<html><body><h1>Recently received</h1>"
                               "<p>Three new <b>articles</b>.</p></body></html>";
        QCOMPARE(f.dlg.OnShowHtmlRequest(FromUtf8(page.string())), CVELLOXDlg::CommandResult::Done);
        ViewerPanes* viewer = f.panes.Viewer();
        const int pane = viewer->currentIndex();
        QCOMPARE(viewer->Pane(pane)->Shown(), page);
        QVERIFY(viewer->Pane(pane)->Browser()->toPlainText().contains(
            QStringLiteral("Three new articles.")));
        QCOMPARE(viewer->tabText(pane), QStringLiteral("inbox.html"));
        f.panes.show();
        Screenshot(&f.panes, QStringLiteral("panes_html"));

        // Its links: another local page opens in the pane, web addresses go to the browser,
        // an address of any other kind goes nowhere.
        std::ofstream(f.dir.path() / "second.html") << "<html><body>Second page</body></html>";
        QTextBrowser* browser = viewer->Pane(pane)->Browser();
        emit browser->anchorClicked(QUrl(QStringLiteral("second.html")));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("Second page")));
        emit browser->anchorClicked(QUrl(QStringLiteral("https://example.org/feed?a=1")));
        emit browser->anchorClicked(QUrl(QStringLiteral("steam://run/1")));
        QCOMPARE(f.launched,
                 (std::vector<QStringList>{{QStringLiteral("xdg-open"),
                                            QStringLiteral("https://example.org/feed?a=1")}}));

        // A missing page is not shown.
        QVERIFY(!f.panes.ShowHtmlFile(FromUtf8((f.dir.path() / "missing.html").string())));
        QCOMPARE(viewer->PanesInUse(), 1);
    }

    void defaultProgramGetsTheFileAsOneArgument() {
        Fixture f;
        f.PutArticle(u"", u"Survey data", u"", u"data");
        f.Open();
        // A web address of the report goes to the desktop's browser.
        f.dlg.Search().openWebAddress(u"www.example.org/a b");
        QCOMPARE(f.launched.size(), 1u);
        QCOMPARE(f.launched[0], (QStringList{QStringLiteral("xdg-open"),
                                             QStringLiteral("http://www.example.org/a%20b")}));
        f.launched.clear();

        // A missing file is refused without starting anything.
        QVERIFY(!f.panes.OpenWithDefaultProgram(f.dir.path() / "missing.pdf"));
        QVERIFY(f.launched.empty());

        // A research data title's file goes to the default program as soon as it is chosen,
        // its path one argument however it is spelled.
        const FolderTree::NodeId node = f.NodeOf(u"Survey data");
        CTitle* record = f.dlg.TitleOfNode(node);
        record->SetFieldQuiet(u"Pdf", u"/elsewhere/set.csv");
        const fs::path file = f.dlg.RepositoryPdfPath(*record);
        std::ofstream(file) << "a,b\n1,2\n";
        f.Select(node);
        QCOMPARE(f.launched.size(), 1u);
        QCOMPARE(f.launched[0],
                 (QStringList{QStringLiteral("xdg-open"), QString::fromStdString(file.string())}));

        // A relative name that looks like an option is passed as an absolute path.
        const fs::path old = fs::current_path();
        fs::current_path(f.dir.path());
        std::ofstream("-x; rm -rf ~.pdf") << "x";
        QVERIFY(f.panes.OpenWithDefaultProgram("-x; rm -rf ~.pdf"));
        fs::current_path(old);
        QCOMPARE(
            f.launched.back(),
            (QStringList{QStringLiteral("xdg-open"),
                         QString::fromStdString((f.dir.path() / "-x; rm -rf ~.pdf").string())}));
    }

    void xdgOpenRefusesAMissingFile() {
        // The real launcher: a file that is not there is refused before anything is started.
        Fixture f;
        f.panes.SetLauncher([](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        });
        QVERIFY(!f.panes.OpenWithDefaultProgram(f.dir.path() / "gone.pdf"));
        QVERIFY(!f.panes.OpenWithDefaultProgram({}));
        QVERIFY(!f.panes.OpenWithDefaultProgram(f.dir.path())); // a folder is no file
    }
};

QTEST_MAIN(LibraryPanesTest)
#include "library_panes_test.moc"
