// Bibliant - personal reference manager.
// Helpers of the Qt view tests.
#include "qt_test_support.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

namespace vellox::test {

// Polls every 10 ms for a visible modal widget; once one appears the timer stops and deletes
// itself later, as it is still inside its own slot, and the dialog is activated and events
// processed so the keys sent in act reach it.
void WhenModal(std::function<void(QWidget* dialog)> act) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        dialog->activateWindow();
        QApplication::processEvents();
        act(dialog);
    });
    timer->start();
}

// Same polling, but a modal equal to under is passed over, so act gets the window opened on top of
// it; owning the timer by PendingActions() lets a suite's cleanup drop waits a failed test left.
void WhenModalOver(QWidget* under, std::function<void(QWidget* window)> act) {
    auto* timer = new QTimer(PendingActions());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, under, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == under || !modal->isVisible()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        modal->activateWindow();
        QApplication::processEvents();
        act(modal);
    });
    timer->start();
}

QWidget* FocusOf(QWidget* dialog) {
    QWidget* focus = dialog->focusWidget();
    return focus ? focus : dialog;
}

void Screenshot(QWidget* widget, const QString& name) {
    QDir().mkpath(QStringLiteral(VELLOX_SCREENSHOT_DIR));
    QVERIFY(widget->grab().save(QStringLiteral(VELLOX_SCREENSHOT_DIR "/") + name +
                                QStringLiteral(".png")));
}

// Wrapped and rich-text labels are left out; every other visible label and button with text must
// be at least as wide as its minimum size hint.
void CheckDialog(QWidget* dialog) {
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->wordWrap() ||
            label->textFormat() == Qt::RichText) {
            continue;
        }
        QVERIFY2(label->width() >= label->minimumSizeHint().width(),
                 qPrintable(QStringLiteral("clipped label: ") + label->text()));
    }
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && !button->text().isEmpty()) {
            QVERIFY2(button->width() >= button->minimumSizeHint().width(),
                     qPrintable(QStringLiteral("clipped button: ") + button->text()));
        }
    }
    // Only visible controls that take the focus are checked, and only those in the dialog's own
    // window or that are windows themselves.
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        if (!child->isVisible() || child->focusPolicy() == Qt::NoFocus ||
            (!child->isWindow() && child->window() != dialog)) {
            continue;
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(child);
        QVERIFY(accessible);
        QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(),
                 qPrintable(QStringLiteral("no accessible name: ") +
                            child->metaObject()->className() + QStringLiteral(" ") +
                            child->objectName()));
    }
}

void UseDefaultFont() {
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
}

void UseLargeFont() {
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 16));
}

// The label's rich text goes through a QTextDocument to drop the markup; a box without that label
// gives an empty string.
QString MessageText(QWidget* box) {
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QTextDocument document;
    document.setHtml(label ? label->text() : QString());
    return document.toPlainText();
}

// Returned by reference so a suite that deletes the owner can reset the pointer to null, after
// which the next call makes a new one under qApp.
QObject*& PendingActions() {
    static QObject* owner = nullptr;
    if (!owner) {
        owner = new QObject(qApp);
    }
    return owner;
}

void CloseModals() {
    // After processEvents the next modal becomes active; the loop ends when none is left or the
    // active modal is not a QDialog.
    while (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        modal->done(QDialog::Rejected);
        QApplication::processEvents();
    }
}

} // namespace vellox::test
