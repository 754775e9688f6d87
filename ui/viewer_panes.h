// Bibliant - personal reference manager.
// The document viewer's five panes, one tab each; a tab is shown only while its pane holds a
// file. Which pane shows what is the viewer model's choice (app/document_viewer.h): these
// widgets open the file they are given, PDF files in a PDF view and HTML pages (and anything
// the PDF view cannot open) in a text browser.
#pragma once

#include <QStackedWidget>
#include <QTabWidget>
#include <filesystem>
#include <functional>

class QPdfDocument;
class QPdfView;
class QTextBrowser;

namespace vellox::ui {

class ViewerPane : public QStackedWidget {
    Q_OBJECT
public:
    explicit ViewerPane(int number, QWidget* parent = nullptr);

    // Opens `file`; false when it could not be read (a note is shown in its place).
    bool Open(const std::filesystem::path& file);
    const std::filesystem::path& Shown() const { return m_shown; }
    // False once the user followed a link of the HTML page away from the file it opened.
    bool ShowsOpenedFile() const;
    // The PDF document on show, or null when the pane shows something else.
    QPdfDocument* PdfDocument() const;
    QTextBrowser* Browser() const { return m_browser; }

    // Called for a link of an HTML page that leads out of the local files.
    std::function<void(const QUrl& address)> openExternal;

private:
    bool OpenPdf(const std::filesystem::path& file);
    void OpenHtml(const std::filesystem::path& file);
    void ShowNote(const QString& text);
    QTextBrowser* EnsureBrowser();

    int m_number;
    std::filesystem::path m_shown;
    QPdfDocument* m_pdf = nullptr;
    QPdfView* m_pdfView = nullptr;
    QTextBrowser* m_browser = nullptr;
};

class ViewerPanes : public QTabWidget {
    Q_OBJECT
public:
    static constexpr int kPaneCount = 5;
    explicit ViewerPanes(QWidget* parent = nullptr);

    // Brings pane `pane` forward showing `file` under the tab text `label`. A pane that shows
    // that file already keeps it as it is (a PDF its page), unless links led its HTML page
    // elsewhere: then the file is shown again. False for a pane number out of range.
    bool ShowPane(int pane, const std::filesystem::path& file, const QString& label);
    ViewerPane* Pane(int pane) const;
    // The panes holding a file.
    int PanesInUse() const;

    std::function<void(const QUrl& address)> openExternal;
};

} // namespace vellox::ui
