// Bibliant - personal reference manager.
// The progress display and the wait window.
#include "ui/progress_window.h"

#include "platform/messages.h"
#include "ui/qt_text.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vellox::ui {

ProgressWindow::ProgressWindow(const QString& caption, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    setObjectName(QStringLiteral("ProgressWindow"));
    setModal(true);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    // Room for the two lines of the bulk workers' texts, so the window does not jump.
    const int width = fontMetrics().averageCharWidth() * 55;
    m_text->setFixedWidth(width);
    m_text->setMinimumHeight(fontMetrics().lineSpacing() * 2);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("bar"));
    m_bar->setAccessibleName(caption);
    // A 0..0 range makes Qt draw a busy bar until SetProgress gives a percentage.
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    // As the default button, Cancel also answers Enter, which goes through the same reject.
    m_cancel->setDefault(true);
    // rejected leads to the overridden reject, which only records the request and never hides the
    // window.
    connect(buttons, &QDialogButtonBox::rejected, this, &ProgressWindow::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(buttons);
    // With this constraint the window takes the size of its contents and the user cannot resize
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_cancel->setFocus();
}

void ProgressWindow::SetProgress(const QString& text, int percent) {
    m_text->setText(text);
    m_text->setAccessibleName(text);
    // Any negative value gives the busy bar, not only -1. A value above 100 is capped, so 130
    // shows a full bar.
    if (percent < 0) {
        m_bar->setRange(0, 0);
    } else {
        m_bar->setRange(0, 100);
        m_bar->setValue(std::min(percent, 100));
    }
}

QString ProgressWindow::Text() const {
    return m_text->text();
}

void ProgressWindow::reject() {
    // The window stays until the work has stopped; the button says that it was heard.
    m_cancelled = true;
    m_cancel->setEnabled(false);
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
    reject();
    // Ignoring the event keeps the window open, so the close box only counts as a Cancel.
    event->ignore();
}

WaitWindow::WaitWindow(const QString& text, QWidget* parent) : QDialog(parent) {
    setWindowTitle(ToQString(text::kProductName));
    setObjectName(QStringLiteral("WaitWindow"));
    setModal(true);
    // The close box is removed as well; with reject empty and closeEvent ignored, only the owner
    // can remove this window.
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("text"));
    // One line for the usual text; a longer one wraps at about 60 characters.
    const int wrapWidth = fontMetrics().averageCharWidth() * 60;
    // With an average width of 7 pixels, wrapWidth is 420. A text 500 pixels long wraps, and the
    // minimum width stops the label from wrapping any narrower than 420.
    if (fontMetrics().horizontalAdvance(text) > wrapWidth) {
        label->setWordWrap(true);
        label->setMinimumWidth(wrapWidth);
    }
    label->setAccessibleName(text);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setAccessibleName(text);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(bar);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void WaitWindow::closeEvent(QCloseEvent* event) {
    // Alt+F4 and the like are refused, as the close box is.
    event->ignore();
}

} // namespace vellox::ui
