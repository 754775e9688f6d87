// Bibliant - personal reference manager.
// The document viewer's panes.
#include "ui/viewer_panes.h"

#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfView>
#include <QTabBar>
#include <QTextBrowser>
#include <QUrl>

namespace vellox::ui {
namespace {

// fromStdString reads the path's narrow form as UTF-8.
QString LocalPath(const std::filesystem::path& file) {
    return QString::fromStdString(file.string());
}

bool IsHtml(const std::filesystem::path& file) {
    // Only the suffix decides: "Paper.HTM" counts as HTML, and any other suffix is tried as a PDF.
    const QString suffix = QFileInfo(LocalPath(file)).suffix().toLower();
    return suffix == QLatin1String("html") || suffix == QLatin1String("htm") ||
           suffix == QLatin1String("xhtml");
}

} // namespace

ViewerPane::ViewerPane(int number, QWidget* parent) : QStackedWidget(parent), m_number(number) {
    // Panes are numbered from 0 but named from 1, so pane 0 is "ViewerPane1".
    setObjectName(QStringLiteral("ViewerPane%1").arg(number + 1));
    setAccessibleName(tr("Document %1").arg(number + 1));
}

// The browser is made on first need and then kept; HTML pages and notes share it.
QTextBrowser* ViewerPane::EnsureBrowser() {
    if (!m_browser) {
        m_browser = new QTextBrowser(this);
        m_browser->setObjectName(QStringLiteral("ViewerBrowser%1").arg(m_number + 1));
        m_browser->setAccessibleName(tr("Document %1").arg(m_number + 1));
        m_browser->setOpenLinks(false);
        connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
            // Relative links resolve against the page shown. Local and scheme-less addresses open
            // in this pane, and others go to openExternal when it is set. Otherwise the click does
            // nothing.
            const QUrl address = m_browser->source().resolved(link);
            if (address.isLocalFile() || address.scheme().isEmpty()) {
                m_browser->setSource(address);
            } else if (openExternal) {
                openExternal(address);
            }
        });
        addWidget(m_browser);
    }
    return m_browser;
}

bool ViewerPane::Open(const std::filesystem::path& file) {
    // The file is recorded even when it cannot be shown. For a failed PDF, ShowsOpenedFile is true
    // (not HTML), so ShowPane does not retry the same file.
    m_shown = file;
    if (IsHtml(file)) {
        OpenHtml(file);
        // For HTML the result only says whether the file is readable; the source is set either
        // way.
        return QFileInfo(LocalPath(file)).isReadable();
    }
    if (OpenPdf(file)) {
        return true;
    }
    // A file that is neither HTML nor a loadable PDF gets a note naming it in the browser.
    ShowNote(tr("%1 cannot be shown here.").arg(QFileInfo(LocalPath(file)).fileName()));
    return false;
}

bool ViewerPane::OpenPdf(const std::filesystem::path& file) {
    if (!m_pdf) {
        m_pdf = new QPdfDocument(this);
        m_pdfView = new QPdfView(this);
        m_pdfView->setObjectName(QStringLiteral("PdfView%1").arg(m_number + 1));
        m_pdfView->setAccessibleName(tr("Document %1").arg(m_number + 1));
        m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
        m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        m_pdfView->setDocument(m_pdf);
        addWidget(m_pdfView);
    }
    // A failed load closes the document so no earlier pages remain, and Open then shows its note
    // in the browser.
    if (m_pdf->load(LocalPath(file)) != QPdfDocument::Error::None) {
        m_pdf->close();
        return false;
    }
    setCurrentWidget(m_pdfView);
    return true;
}

void ViewerPane::OpenHtml(const std::filesystem::path& file) {
    // The PDF is closed while a page is shown, so no earlier document stays loaded behind it.
    if (m_pdf) {
        m_pdf->close();
    }
    QTextBrowser* browser = EnsureBrowser();
    browser->setSource(QUrl::fromLocalFile(LocalPath(file)));
    setCurrentWidget(browser);
}

void ViewerPane::ShowNote(const QString& text) {
    QTextBrowser* browser = EnsureBrowser();
    browser->setPlainText(text);
    setCurrentWidget(browser);
}

bool ViewerPane::ShowsOpenedFile() const {
    // Only an HTML page in the browser can be navigated away from by a link; every other case
    // counts as showing the opened file.
    if (!m_browser || currentWidget() != m_browser || !IsHtml(m_shown)) {
        return true;
    }
    // The fragment is ignored, so a jump to an anchor within the page still counts as the opened
    // file.
    return m_browser->source().adjusted(QUrl::RemoveFragment) ==
           QUrl::fromLocalFile(LocalPath(m_shown));
}

QPdfDocument* ViewerPane::PdfDocument() const {
    // This is null unless the PDF view is the one shown, even when a document was loaded earlier.
    return m_pdfView && currentWidget() == m_pdfView ? m_pdf : nullptr;
}

ViewerPanes::ViewerPanes(QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("Viewer"));
    setAccessibleName(tr("Document viewer"));
    setDocumentMode(true);
    setElideMode(Qt::ElideRight);
    setUsesScrollButtons(true);
    tabBar()->setAccessibleName(tr("Open documents"));
    // Every pane and its tab are made up front and hidden, and ShowPane reveals each tab when it
    // gets a file.
    for (int i = 0; i < kPaneCount; ++i) {
        auto* pane = new ViewerPane(i, this);
        // Each pane calls the panes' openExternal as it is at click time, so it can be set after
        // construction.
        pane->openExternal = [this](const QUrl& address) {
            if (openExternal) {
                openExternal(address);
            }
        };
        addTab(pane, QString());
        setTabVisible(i, false);
    }
}

ViewerPane* ViewerPanes::Pane(int pane) const {
    return qobject_cast<ViewerPane*>(widget(pane));
}

int ViewerPanes::PanesInUse() const {
    int used = 0;
    for (int i = 0; i < kPaneCount; ++i) {
        // A pane counts as used once it has been given a file, even one that failed to open.
        used += Pane(i)->Shown().empty() ? 0 : 1;
    }
    return used;
}

bool ViewerPanes::ShowPane(int pane, const std::filesystem::path& file, const QString& label) {
    ViewerPane* target = pane >= 0 && pane < kPaneCount ? Pane(pane) : nullptr;
    if (!target) {
        return false;
    }
    // The file is reopened only when it changed or its page was navigated away. The same file
    // again just brings its tab forward.
    if (target->Shown() != file || !target->ShowsOpenedFile()) {
        target->Open(file);
        // Long titles are cut in the tab; the whole text is its tip.
        QString shortLabel = label;
        constexpr int kTabCharacters = 40;
        // A 55-character title keeps its first 39 characters plus an ellipsis, 40 characters in
        // all.
        if (shortLabel.size() > kTabCharacters) {
            shortLabel = shortLabel.left(kTabCharacters - 1) + QChar(0x2026);
        }
        setTabText(pane, shortLabel);
        setTabToolTip(pane, label);
    }
    setTabVisible(pane, true);
    setCurrentIndex(pane);
    return true;
}

} // namespace vellox::ui
