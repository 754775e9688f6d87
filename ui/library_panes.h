// Bibliant - personal reference manager.
// The right-hand side of the main window: the preview of the highlighted node on its record's
// colour and, in its place while it is shown, the search report; the document viewer's five
// panes below them; the hot-terms list beside them. The main window places it beside the
// folder tree and passes on what the window's logic tells its view. Main thread only.
#pragma once

#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>

class QSplitter;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace vellox {
class CVELLOXDlg;
}

namespace vellox::ui {

class HotTermModel;
class HotTermsView;
class PreviewPane;
class QtMainThread;
class SearchReportView;
class ViewerPanes;

class LibraryPanes : public QWidget {
    Q_OBJECT
public:
    // Takes over the window's hot-terms change handler and the search report's hooks
    // (onReportChanged, chooseTermAction, openWebAddress, showTip); both must outlive the panes.
    LibraryPanes(CVELLOXDlg& dlg, QtMainThread& mainThread, QWidget* parent = nullptr);
    ~LibraryPanes() override;

    // The record or folder behind the preview, or the selection, may have changed. The
    // preview of a newly selected node is built once the events queued now have been handled;
    // changes behind the node on show are gathered for kPreviewPauseMs, so a run of changes
    // builds it once.
    void PreviewChanged();
    // A library was opened or closed: the preview, the hot terms and the report are emptied.
    void LibraryCleared();
    // Shows an HTML file in a viewer pane; false when it cannot be shown.
    bool ShowHtmlFile(const std::u16string& path);
    // Opens a file with the desktop's default program for its type (xdg-open); false when the
    // file does not exist or the program could not be started.
    bool OpenWithDefaultProgram(const std::filesystem::path& file);
    // The viewer model's pane `pane` comes forward with the file the model gives it
    // (MainWindowView::ShowDocument); false for a pane that shows nothing.
    bool ShowDocument(int pane);

    // Builds a preview change that is still waiting now.
    void RefreshPreview();
    static constexpr int kPreviewPauseMs = 100;

    // Starts a program detached from this one with an argument vector (never a shell). The
    // default runs QProcess::startDetached; tests put a recorder here.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
    void SetLauncher(Launcher launcher) { m_launcher = std::move(launcher); }

    PreviewPane* Preview() const { return m_preview; }
    SearchReportView* Report() const { return m_report; }
    HotTermsView* HotTerms() const { return m_hotTerms; }
    HotTermModel* HotTermsModel() const { return m_hotTermModel; }
    ViewerPanes* Viewer() const { return m_viewer; }
    // The "Search Results" control: shown while a report exists and the preview is in its
    // place.
    QToolButton* ResultsControl() const { return m_resultsControl; }
    // Whether the report (rather than the preview) is the page on show.
    bool ReportOnShow() const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Gives the hot-terms list room for about thirty characters of the current font.
    void SizeHotTerms();
    void ReportChanged();
    void ShowReportAgain();
    void ShowPreviewPage();
    void UpdateResultsControl();
    void OpenWebAddress(const std::u16string& address);

    CVELLOXDlg& m_dlg;
    QSplitter* m_split;
    QToolButton* m_resultsControl;
    QStackedWidget* m_textPages;
    PreviewPane* m_preview;
    SearchReportView* m_report;
    ViewerPanes* m_viewer;
    HotTermsView* m_hotTerms;
    HotTermModel* m_hotTermModel;
    QTimer* m_previewTimer;
    bool m_previewPending = false;
    bool m_sized = false;
    // The node whose preview is on show: choosing another node puts the preview in the
    // report's place.
    int m_previewNode = -1;
    // The report on show (compared to know when it must be drawn again).
    std::u16string m_reportShown;
    Launcher m_launcher;
};

} // namespace vellox::ui
