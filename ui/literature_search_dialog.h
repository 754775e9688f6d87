// Bibliant - personal reference manager.
// The literature search dialog ("Literature Search") drawn over its logic (Cpubmed_searchdlg):
// the query box with the recent queries, the database list, the examples of the chosen
// database beside them, Search and Hide (Cancel while a search runs), and the status line with
// a busy bar while the worker runs. The worker reaches the dialog only through the main
// thread's queue, so the dialog stays responsive; the result-range chooser and the messages of
// the run come up over it through the Ui port.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vellox {
class Cpubmed_searchdlg;
struct LiteratureSearchRequest;
} // namespace vellox

namespace vellox::ui {

class LiteratureSearchDialog : public QDialog {
    Q_OBJECT
public:
    // `logic` outlives the view.
    LiteratureSearchDialog(Cpubmed_searchdlg& logic, QWidget* parent);
    ~LiteratureSearchDialog() override;

    // Opens the logic with `request` (which, with an initial query, starts the search at once)
    // and shows what it holds. Called once, before exec().
    void Open(const LiteratureSearchRequest& request);

    // Any close (Hide while idle, a lookup that ended, the window going): the logic closes too
    // (the run is stopped, the settings are saved, the worker is waited for).
    void done(int result) override;

protected:
    // Hide, Escape and the close box: closes while idle; while a search runs, asks whether to
    // cancel it and stays open.
    void reject() override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows what the logic holds (status line, buttons, recent queries, examples).
    void Refresh();
    // The status text, cut to the width of the line.
    void ShowStatus();
    // The typed query and the chosen database go to the logic before it acts on them.
    void TakeFields();
    // A lookup's run ended: the dialog closes by itself, once it is shown.
    void CloseRequested();

    Cpubmed_searchdlg& m_logic;
    QComboBox* m_query;
    QListWidget* m_databases;
    QPlainTextEdit* m_examples;
    QPushButton* m_search;
    QPushButton* m_cancel;
    QLabel* m_status;
    QProgressBar* m_busy;
    QString m_statusText;
    bool m_refreshing = false;
    bool m_wasRunning = false;
    bool m_closePending = false;
    bool m_closed = false;
};

} // namespace vellox::ui
