// Bibliant - personal reference manager.
// The progress display of long work (caption, a text of one or two lines, a busy or
// percentage bar, Cancel) and the wait window shown while background work ends. Both are
// modal to the program but do not block: the caller keeps the event loop running.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vellox::ui {

class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    ProgressWindow(const QString& caption, QWidget* parent);
    // The text and the percentage; -1 shows a busy bar.
    void SetProgress(const QString& text, int percent);
    bool Cancelled() const { return m_cancelled; }
    QString Text() const;

protected:
    void reject() override; // Cancel, Escape and the close box ask the work to stop
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_text;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    bool m_cancelled = false;
};

class WaitWindow : public QDialog {
    Q_OBJECT
public:
    WaitWindow(const QString& text, QWidget* parent);

protected:
    void reject() override {} // it closes when the work has ended, not before
    void closeEvent(QCloseEvent* event) override;
};

} // namespace vellox::ui
