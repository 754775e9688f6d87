// Bibliant - personal reference manager.
// The right-hand side of the main window.
#include "ui/library_panes.h"

#include "app/VELLOXDlg.h"
#include "app/search_results.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "ui/hot_terms_view.h"
#include "ui/preview_pane.h"
#include "ui/qt_main_thread.h"
#include "ui/qt_text.h"
#include "ui/search_report_view.h"
#include "ui/viewer_panes.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <system_error>

namespace vellox::ui {
namespace {

// Every external start, whether a file, a web address or a page link, goes to this freedesktop
// opener through m_launcher.
constexpr char kDefaultProgramLauncher[] = "xdg-open";

// Turns CRLF pairs into LF for plain-text message boxes, so "a\r\nb" becomes "a\nb". A lone CR is
// left as it is.
QString PlainMessage(std::u16string_view text) {
    QString message = ToQString(text);
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return message;
}

} // namespace

LibraryPanes::LibraryPanes(CVELLOXDlg& dlg, QtMainThread& mainThread, QWidget* parent)
    : QWidget(parent), m_dlg(dlg), m_split(new QSplitter(Qt::Horizontal, this)),
      m_resultsControl(new QToolButton), m_textPages(new QStackedWidget),
      m_preview(new PreviewPane), m_report(new SearchReportView), m_viewer(new ViewerPanes),
      m_hotTerms(new HotTermsView), m_hotTermModel(new HotTermModel(dlg.HotTerms(), this)),
      m_previewTimer(new QTimer(this)),
      m_launcher([](const QString& program, const QStringList& arguments) {
          // startDetached reports only whether the opener started, not whether it handled the file
          // or address.
          return QProcess::startDetached(program, arguments);
      }) {
    // The window's logic runs its timers (the viewer's pause) on this thread's event loop.
    (void)mainThread;
    // Left: the preview or the report above the viewer; right: the hot terms.
    auto* textArea = new QWidget;
    auto* textLayout = new QVBoxLayout(textArea);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(2);
    m_resultsControl->setObjectName(QStringLiteral("SearchResultsControl"));
    m_resultsControl->setText(ToQString(text::kSearchResultsControl));
    m_resultsControl->setToolTip(ToQString(text::kSearchResultsTip));
    m_resultsControl->setAccessibleName(ToQString(text::kSearchResultsControl));
    m_resultsControl->setAccessibleDescription(ToQString(text::kSearchResultsTip));
    m_resultsControl->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The control starts hidden. UpdateResultsControl shows it only while a report exists but is
    // not on show.
    m_resultsControl->hide();
    textLayout->addWidget(m_resultsControl, 0, Qt::AlignLeft);
    m_textPages->addWidget(m_preview);
    m_textPages->addWidget(m_report);
    textLayout->addWidget(m_textPages, 1);

    auto* documents = new QSplitter(Qt::Vertical);
    documents->setObjectName(QStringLiteral("DocumentsSplitter"));
    documents->addWidget(textArea);
    documents->addWidget(m_viewer);
    // When the splitter resizes, the viewer gains three parts for every one the text area gains.
    documents->setStretchFactor(0, 1);
    documents->setStretchFactor(1, 3);
    documents->setChildrenCollapsible(false);
    m_viewer->hide(); // until a pane holds a file

    m_hotTerms->setModel(m_hotTermModel);
    auto* hotTermsArea = new QWidget;
    auto* hotTermsLayout = new QVBoxLayout(hotTermsArea);
    hotTermsLayout->setContentsMargins(0, 0, 0, 0);
    hotTermsLayout->setSpacing(2);
    auto* hotTermsCaption = new QLabel(tr("Hot terms"));
    hotTermsCaption->setBuddy(m_hotTerms);
    hotTermsLayout->addWidget(hotTermsCaption);
    hotTermsLayout->addWidget(m_hotTerms, 1);
    m_split->addWidget(documents);
    m_split->addWidget(hotTermsArea);
    m_split->setStretchFactor(0, 4);
    m_split->setStretchFactor(1, 1);
    m_split->setChildrenCollapsible(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_split);

    SearchResults& search = m_dlg.Search();
    // These callbacks capture `this`. The destructor clears them so the search results never call
    // into destroyed panes.
    search.onReportChanged = [this] { ReportChanged(); };
    search.chooseTermAction =
        [this](const std::u16string& term) -> std::optional<SearchResults::TermAction> {
        (void)term;
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("TermMenu"));
        QAction* remove = menu.addAction(ToQString(text::kDeleteTerm));
        QAction* inTitle = menu.addAction(ToQString(text::kSearchInTitle));
        QAction* removeAll = menu.addAction(ToQString(text::kDeleteAllTerms));
        QAction* chosen = menu.exec(QCursor::pos());
        if (chosen == remove) {
            return SearchResults::TermAction::DeleteTerm;
        }
        if (chosen == inTitle) {
            return SearchResults::TermAction::SearchInTitle;
        }
        if (chosen == removeAll) {
            return SearchResults::TermAction::DeleteAllTerms;
        }
        return std::nullopt;
    };
    search.openWebAddress = [this](const std::u16string& address) { OpenWebAddress(address); };
    search.showTip = [this](const std::u16string& caption, const std::u16string& tip) {
        QMessageBox box(QMessageBox::Information, PlainMessage(caption), PlainMessage(tip),
                        QMessageBox::Ok, this);
        // Plain text, so any markup in the caption or tip shows literally.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    m_viewer->openExternal = [this](const QUrl& address) {
        // Pages come from outside (feeds): only web and mail addresses leave the program, never
        // an address that would start some other registered handler.
        static const QStringList kSchemes{QStringLiteral("http"), QStringLiteral("https"),
                                          QStringLiteral("mailto")};
        // The scheme is lower-cased before the check, so "HTTPS" passes like "https".
        if (!kSchemes.contains(address.scheme().toLower())) {
            return;
        }
        // The fully encoded form is passed as the single argument to the opener.
        m_launcher(QString::fromLatin1(kDefaultProgramLauncher),
                   {address.toString(QUrl::FullyEncoded)});
    };

    connect(m_report, &SearchReportView::LinkClicked, this,
            [this](long start, long end) { m_dlg.OnReportLinkRequest(start, end); });
    connect(m_resultsControl, &QToolButton::clicked, this, &LibraryPanes::ShowReportAgain);
    connect(m_hotTerms, &HotTermsView::TermClicked, this,
            [this](int row) { m_dlg.Search().OnHotTermClick(static_cast<size_t>(row)); });
    connect(m_hotTerms, &HotTermsView::TermActivated, this,
            [this](int row, Qt::KeyboardModifiers modifiers) {
                // Ctrl and Shift reach the search results as two separate flags.
                m_dlg.Search().OnHotTermDoubleClick(static_cast<size_t>(row),
                                                    modifiers.testFlag(Qt::ControlModifier),
                                                    modifiers.testFlag(Qt::ShiftModifier));
            });
    m_previewTimer->setSingleShot(true);
    connect(m_previewTimer, &QTimer::timeout, this, &LibraryPanes::RefreshPreview);
    ReportChanged(); // a report made before the panes
    // Queues the first preview through the timer rather than drawing it during construction.
    PreviewChanged();
}

LibraryPanes::~LibraryPanes() {
    SearchResults& search = m_dlg.Search();
    search.onReportChanged = nullptr;
    search.chooseTermAction = nullptr;
    search.openWebAddress = nullptr;
    search.showTip = nullptr;
}

void LibraryPanes::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Sized on first show only: before that the splitter has no real width to divide.
    if (!m_sized) {
        m_sized = true;
        SizeHotTerms();
    }
}

void LibraryPanes::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The list width depends on the font's character width. A font change resizes it, but only
    // once the first sizing has happened.
    if (event->type() == QEvent::FontChange && m_sized) {
        SizeHotTerms();
    }
}

void LibraryPanes::SizeHotTerms() {
    const int total = m_split->width();
    // The hot terms get 30 average characters, at least 200 px, but never more than half. For
    // example, a 1000 px split with 8 px characters gives max(200, 240) = 240, so the sizes are
    // 760 and 240. A 300 px split caps the list at 150.
    const int list = std::min(total / 2, std::max(200, fontMetrics().averageCharWidth() * 30));
    m_split->setSizes({total - list, list});
}

// ---- The preview ----------------------------------------------------------------------------

void LibraryPanes::PreviewChanged() {
    // RefreshPreview draws only while this flag is set. A timeout after a direct refresh then does
    // nothing.
    m_previewPending = true;
    // A new selection is shown once the events queued now are handled; changes behind the
    // same node (an import saves title after title) at most a few times a second.
    const bool newNode = m_dlg.Tree().Selected() != m_previewNode;
    if (newNode) {
        // start(0) also restarts a running pause, so a new node cuts short the wait for the old
        // one.
        m_previewTimer->start(0);
    } else if (!m_previewTimer->isActive()) {
        m_previewTimer->start(kPreviewPauseMs);
    }
}

void LibraryPanes::RefreshPreview() {
    if (!m_previewPending) {
        return;
    }
    m_previewPending = false;
    // The timer is stopped in case this refresh came before its timeout.
    m_previewTimer->stop();
    m_preview->ShowPreview(m_dlg.CurrentPreview());
    const int selected = m_dlg.Tree().Selected();
    // The report gives way only when the selected node changed, not when the same node's preview
    // was redrawn.
    if (selected != m_previewNode) {
        m_previewNode = selected;
        // Another node was chosen: its preview takes the report's place.
        if (ReportOnShow()) {
            m_dlg.Search().SetReportShown(false);
            ShowPreviewPage();
        }
    }
}

void LibraryPanes::ShowPreviewPage() {
    m_textPages->setCurrentWidget(m_preview);
    UpdateResultsControl();
}

void LibraryPanes::LibraryCleared() {
    // -1 makes the next selection count as a new node.
    m_previewNode = -1;
    m_preview->ShowPreview({});
    m_report->ShowReport({});
    // Clearing the stored text means the next report that differs from empty is drawn again.
    m_reportShown.clear();
    m_hotTermModel->Flush();
    ShowPreviewPage();
    PreviewChanged();
}

// ---- The search report ----------------------------------------------------------------------

bool LibraryPanes::ReportOnShow() const {
    return m_textPages->currentWidget() == m_report;
}

void LibraryPanes::ReportChanged() {
    const SearchResults& search = m_dlg.Search();
    // The report is redrawn only when its RTF text changed. Switching between preview and report
    // alone does not reload it.
    if (search.Report().rtf != m_reportShown) {
        m_report->ShowReport(search.Report());
        m_reportShown = search.Report().rtf;
    }
    m_textPages->setCurrentWidget(search.ReportShown() ? static_cast<QWidget*>(m_report)
                                                       : static_cast<QWidget*>(m_preview));
    UpdateResultsControl();
}

void LibraryPanes::ShowReportAgain() {
    const std::optional<std::pair<long, long>> returnPoint = m_dlg.Search().ShowReportAgain();
    // When the search results give a return point, that range of the report is selected again.
    if (returnPoint) {
        m_report->SelectRange(returnPoint->first, returnPoint->second);
    }
}

void LibraryPanes::UpdateResultsControl() {
    // Visible only while a report exists and the preview page is the one on show.
    m_resultsControl->setVisible(m_dlg.Search().HasReport() && !ReportOnShow());
}

// ---- Files and addresses --------------------------------------------------------------------

bool LibraryPanes::ShowDocument(int pane) {
    // Pane numbers outside the viewer's panes, or a pane showing no file, give false without
    // showing the viewer.
    if (pane < 0 || pane >= DocumentViewer::kPaneCount) {
        return false;
    }
    const DocumentViewer::Pane& model = m_dlg.Viewer().PaneAt(pane);
    if (model.shown.empty()) {
        return false;
    }
    // A library file's tab bears its title; other files the pane's title or their name.
    QString label = ToQString(model.title);
    if (label.isEmpty() && !model.libraryFile.empty()) {
        label = ToQString(m_dlg.NodeLabel(m_dlg.Tree().Selected()));
    }
    if (label.isEmpty()) {
        // The last fallback is the file name: the library file when there is one, else the shown
        // file.
        label = QString::fromStdString(
            (model.libraryFile.empty() ? model.shown : model.libraryFile).filename().string());
    }
    m_viewer->ShowPane(pane, model.shown, label);
    m_viewer->show();
    return true;
}

bool LibraryPanes::ShowHtmlFile(const std::u16string& path) {
    const std::filesystem::path file = ToUtf8(path);
    std::error_code ec;
    // The error_code form makes a missing or unreadable path give false instead of throwing.
    if (path.empty() || !std::filesystem::is_regular_file(file, ec)) {
        return false;
    }
    DocumentViewer& viewer = m_dlg.Viewer();
    // The viewer picks the pane. ShowDocument then returns false if that pane ended up with no
    // file.
    const int pane = viewer.ChoosePane();
    viewer.Show(pane, file);
    return ShowDocument(pane);
}

bool LibraryPanes::OpenWithDefaultProgram(const std::filesystem::path& file) {
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
        return false;
    }
    // An absolute path: a file name that starts with "-" is never taken for an option.
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    // When the absolute path cannot be formed, nothing is launched.
    if (ec) {
        return false;
    }
    return m_launcher(QString::fromLatin1(kDefaultProgramLauncher),
                      {QString::fromStdString(absolute.string())});
}

void LibraryPanes::OpenWebAddress(const std::u16string& address) {
    QString text = ToQString(address).trimmed();
    if (!text.contains(QStringLiteral("://"))) {
        text.prepend(QStringLiteral("http://")); // "www." addresses
    }
    const QUrl url(text, QUrl::TolerantMode);
    // Tolerant parsing accepts loosely written addresses, but anything without a host is dropped
    // silently.
    if (!url.isValid() || url.host().isEmpty()) {
        return;
    }
    m_launcher(QString::fromLatin1(kDefaultProgramLauncher), {url.toString(QUrl::FullyEncoded)});
}

} // namespace vellox::ui
