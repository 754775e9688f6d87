// Bibliant - personal reference manager.
// The program's start and end: RunProgram shows the main window maximised with the program's
// title, runs until the window closes, and ends the application object (which saves the
// default style into the user's folder).
#include "platform/notify.h"
#include "qt_test_support.h"
#include "support/test_support.h"
#include "ui/app_icon.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

using namespace vellox;

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void theIconIsDrawnFromItsSvg() {
        const QPixmap pixmap = ui::AppIcon().pixmap(128, 128);
        QVERIFY(!pixmap.isNull());
        QCOMPARE(pixmap.size(), QSize(128, 128));
        // Opaque in the middle, transparent in the rounded corner.
        const QImage image = pixmap.toImage();
        QCOMPARE(qAlpha(image.pixel(64, 100)), 255);
        QCOMPARE(qAlpha(image.pixel(1, 1)), 0);
        QLabel shown;
        shown.setPixmap(pixmap);
        shown.resize(128, 128);
        test::Screenshot(&shown, QStringLiteral("icon"));
    }

    void runsTheMainWindowUntilItCloses() {
        test::IsolatedEnvironment environment;
        test::TempDir runtime;
        qputenv("BIBLIANT_PROGRAM_DIR", VELLOX_BUILD_PROGRAM_DIR);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path().string()));
        test::UseDefaultFont();
        QString title;
        bool maximised = false;
        bool balloonShown = true;
        QString status;
        QStringList unexpected;
        int wizardShown = 0;
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [&, poll] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                // The first start runs the start-up wizard, which is cancelled; start-up and
                // the end must not stop on any other message.
                auto* label = modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                const QString text = label ? label->text() : modal->windowTitle();
                if (text.contains(QStringLiteral("Welcome to the start-up wizard."))) {
                    ++wizardShown;
                } else {
                    unexpected << text;
                }
                modal->close();
                return;
            }
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* window = qobject_cast<QMainWindow*>(widget);
                if (window && window->isVisible() && wizardShown > 0) {
                    poll->stop();
                    title = window->windowTitle();
                    maximised = window->isMaximized();
                    // No tray on the offscreen platform: a balloon is a status line text.
                    balloonShown = ShowStatusBalloon(u"Welcome");
                    status = window->statusBar()->currentMessage();
                    window->close();
                }
            }
        });
        poll->start(20);
        ui::RunProgram(u"--first \"second arg\"");
        delete poll;
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u',')));
        QCOMPARE(wizardShown, 1);
        QVERIFY(title.startsWith(QStringLiteral("Bibliant R503 - ")));
        QVERIFY(maximised);
        QVERIFY(!balloonShown);
        QCOMPARE(status, QStringLiteral("Welcome"));
        QVERIFY(std::filesystem::exists(environment.user()));
    }
};

QTEST_MAIN(ProgramTest)
#include "program_test.moc"
