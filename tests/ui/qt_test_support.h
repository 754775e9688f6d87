// Bibliant - personal reference manager.
// Helpers of the Qt view tests: acting on the next modal dialog, screenshots, and the checks
// every dialog must pass (nothing clipped, every control named for assistive technology).
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace vellox::test {

// Runs `act` with the next modal dialog once it is shown (polled on the event loop).
void WhenModal(std::function<void(QWidget* dialog)> act);
// Runs `act` with the next modal window shown that is not `under` (a message over a dialog);
// the wait belongs to PendingActions().
void WhenModalOver(QWidget* under, std::function<void(QWidget* window)> act);
// The keyboard focus widget of `dialog`, or the dialog.
QWidget* FocusOf(QWidget* dialog);
// Writes `widget` as build/screenshots/<name>.png.
void Screenshot(QWidget* widget, const QString& name);
// Fails the current test when a label or button of `dialog` is narrower than its text needs,
// or a control that takes the focus has no accessible name.
void CheckDialog(QWidget* dialog);
// The default test font (DejaVu Sans, 10 points) and a large one for the scaling checks.
void UseDefaultFont();
void UseLargeFont();
// The plain text of a message box (its label is rich text).
QString MessageText(QWidget* box);
// The owner of the actions that wait for a window; a suite deletes it in cleanup(), so the
// actions a failed test leaves behind end with it.
QObject*& PendingActions();
// Closes every modal window (after a failed check, so the failure is reported instead of the
// run waiting for a window nobody answers).
void CloseModals();

} // namespace vellox::test
