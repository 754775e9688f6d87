// Bibliant - personal reference manager.
// The program's start and end around the main window.
#include "ui/main_window.h"

#include "app/vellox_lib.h"
#include "app/version.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "ui/app_icon.h"
#include "ui/qt_main_thread.h"
#include "ui/qt_text.h"
#include "ui/qt_ui.h"
#include "ui/tray_owner.h"

#include <QApplication>
#include <QEventLoop>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>

namespace vellox::ui {
namespace {

// Ends the program's loop once the main window has been closed (a close that the window
// refuses leaves it shown and the loop running).
class CloseWatch : public QObject {
public:
    CloseWatch(QWidget* window, QEventLoop* loop)
        : QObject(window), m_window(window), m_loop(loop) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Close) {
            QTimer::singleShot(0, this, [this] {
                if (!m_window->isVisible()) {
                    m_loop->quit();
                }
            });
        }
        return false;
    }

private:
    QWidget* m_window;
    QEventLoop* m_loop;
};

} // namespace

std::unique_ptr<QMainWindow> BuildMainWindow(MainWindowParts& parts) {
    auto window = std::make_unique<QMainWindow>();
    window->setObjectName(QStringLiteral("MainWindow"));
    std::u16string title = std::u16string(text::kProductName) + kReleaseTag;
    if (const std::u16string& style = parts.app.Styles().DefaultStyle().Name(); !style.empty()) {
        title += u" - " + style;
    }
    window->setWindowTitle(ToQString(title));
    window->setWindowIcon(AppIcon());
    window->setAccessibleName(ToQString(text::kProductName));
    QStatusBar* status = window->statusBar();
    status->setObjectName(QStringLiteral("StatusLine"));
    // Without a tray a balloon is a status line text, and goes to the program's output so that
    // it is not lost when the next text replaces it.
    QPointer<QStatusBar> statusLine = status;
    parts.ui.SetBalloonFallback([statusLine](const std::u16string& text) {
        if (statusLine) {
            statusLine->showMessage(ToQString(text));
        }
        std::fprintf(stderr, "Bibliant: %s\n", ToUtf8(text).c_str());
    });
    window->resize(1024, 700);
    return window;
}

void RunProgram(const std::u16string& commandLine) {
    QApplication::setWindowIcon(AppIcon());
    QtMainThread mainThread;
    QtUi ui;
    TrayOwner tray;
    ui.SetTray(&tray);
    Cvellox_libApp app(ui, mainThread);
    app.Start();
    {
        MainWindowParts parts{app, ui, mainThread, tray, commandLine};
        std::unique_ptr<QMainWindow> window = BuildMainWindow(parts);
        ui.SetParentWindow(window.get());
        tray.SetMainWindow(window.get());
        // The program runs until the main window has closed.
        QEventLoop loop;
        new CloseWatch(window.get(), &loop);
        window->showMaximized();
        loop.exec();
        tray.SetMainWindow(nullptr);
        ui.SetParentWindow(nullptr);
        ui.SetBalloonFallback({});
    }
    app.End();
}

} // namespace vellox::ui
