// Bibliant - personal reference manager.
// The tray owner: one owner per session, balloons from other processes shown by it and
// answered "shown" only when shown, and the request that brings the main window forward.
#include "platform/session_socket.h"
#include "support/test_support.h"
#include "ui/qt_text.h"
#include "ui/qt_ui.h"
#include "ui/tray_owner.h"

#include <QMainWindow>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vellox;
using namespace vellox::ui;

class TrayTest : public QObject {
    Q_OBJECT

private slots:
    // Each test gets its own runtime folder, exported before any TrayOwner is built, so sockets
    // from one test never meet those of another.
    void init() {
        m_runtime = std::make_unique<test::TempDir>();
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(m_runtime->path().string()));
    }
    // Removing the folder also removes any socket left in it.
    void cleanup() { m_runtime.reset(); }

    void oneOwnerPerSessionAndTheNextTakesOver() {
        // The first TrayOwner in a session becomes the owner, and any other built while it lives
        // is a client.
        auto first = std::make_unique<TrayOwner>();
        QVERIFY(first->IsOwner());
        TrayOwner second;
        QVERIFY(!second.IsOwner());
        first.reset();
        TrayOwner third;
        QVERIFY(third.IsOwner()); // the ended owner's socket is replaced
    }

    void theOffscreenDesktopHasNoTrayAndShowsNoBalloon() {
        TrayOwner owner;
        QVERIFY(owner.IsOwner());
        QVERIFY(!owner.HasTrayIcon());
        // With no tray icon, ShowBalloon reports that nothing was shown.
        QVERIFY(!owner.ShowBalloon(u"Welcome"));
    }

    void aBalloonFromAnotherProcessIsShownByTheOwner() {
        TrayOwner owner;
        QStringList shown;
        // The callback receives the balloon text, and its true return counts as shown.
        owner.SetBalloonDisplay([&](const QString& text) {
            shown << text;
            return true;
        });
        QSignalSpy served(&owner, &TrayOwner::RequestServed);
        QProcess sender;
        // The sender program passes its argument to the owner. Its exit code carries the answer: 0
        // in this test, where the balloon is shown, and 1 in the next, where it is not.
        sender.start(QStringLiteral(VELLOX_BALLOON_SENDER),
                     {QStringLiteral("Import complete: 12 titles")});
        // QTRY keeps this thread's event loop running, so the owner can serve the request while
        // the sender waits.
        QTRY_COMPARE_WITH_TIMEOUT(sender.state(), QProcess::NotRunning, 10000);
        QCOMPARE(sender.exitCode(), 0);
        QCOMPARE(shown, QStringList{"Import complete: 12 titles"});
        QCOMPARE(served.size(), 1);
        QCOMPARE(served[0][0].toUInt(), 32770u);
        // The signal's third argument is the answer; here it is 1, for shown.
        QCOMPARE(served[0][2].toUInt(), 1u);
    }

    void aBalloonNotShownIsAnsweredSo() {
        TrayOwner owner; // offscreen: no tray icon, nothing shows the balloon
        QSignalSpy served(&owner, &TrayOwner::RequestServed);
        QProcess sender;
        sender.start(QStringLiteral(VELLOX_BALLOON_SENDER), {QStringLiteral("Welcome")});
        QTRY_COMPARE_WITH_TIMEOUT(sender.state(), QProcess::NotRunning, 10000);
        QCOMPARE(sender.exitCode(), 1);
        QCOMPARE(served.size(), 1);
        // With no display and no tray icon, the answer is 0.
        QCOMPARE(served[0][2].toUInt(), 0u);
    }

    void aLongBalloonShowsItsFirst255Characters() {
        TrayOwner owner;
        QString shown;
        owner.SetBalloonDisplay([&](const QString& text) {
            shown = text;
            return true;
        });
        TrayOwner client;
        // The client waits for the answer, so it asks from another thread while this one serves.
        auto answer = std::async(std::launch::async,
                                 [&] { return client.ShowBalloon(std::u16string(300, u'a')); });
        // `wait_for(0)` only tests readiness, and QTRY processes events between the tests so that
        // the owner can serve.
        QTRY_VERIFY(answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(answer.get());
        // 300 characters were sent, and only the first 255 reached the display.
        QCOMPARE(shown.size(), 255);
    }

    void aShowRequestBringsTheMainWindowForward() {
        TrayOwner owner;
        TrayOwner client;
        // `ask` waits in small qWait steps so that events keep being processed for the owner while
        // the client blocks.
        auto ask = [&] {
            auto answer =
                std::async(std::launch::async, [&] { return client.RequestShowMainWindow(); });
            while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
                QTest::qWait(5);
            }
            return answer.get();
        };
        QVERIFY(!ask()); // no main window yet
        QMainWindow window;
        // The window is minimized first, so the effect of the request shows as the window being
        // restored.
        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());
        owner.SetMainWindow(&window);
        QVERIFY(ask());
        QTRY_VERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
    }

    void aBrokenRequestIsDroppedAndServingGoesOn() {
        TrayOwner owner;
        owner.SetBalloonDisplay([](const QString&) { return true; });
        std::u16string error;
        std::filesystem::path folder = SessionFolder(error);
        // A length far beyond the limit: the owner closes the connection without an answer.
        auto broken = std::async(std::launch::async, [&] {
            // A raw socket is used instead of a TrayOwner so that a malformed request can be sent.
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, (folder / TrayOwner::kSocketName).c_str());
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                close(fd);
                return ssize_t{-2}; // not connected: fails the comparison below
            }
            const uint8_t bytes[] = {2, 128, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
            send(fd, bytes, sizeof bytes, MSG_NOSIGNAL);
            uint8_t answer[4];
            // A result of 0 means the owner closed the connection without sending any answer
            // bytes; an error or a reply would give a different value.
            ssize_t got = recv(fd, answer, sizeof answer, 0);
            close(fd);
            return got;
        });
        QTRY_VERIFY(broken.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QCOMPARE(broken.get(), ssize_t{0});
        // A valid balloon request afterwards shows that the owner is still serving.
        TrayOwner client;
        auto answer = std::async(std::launch::async, [&] { return client.ShowBalloon(u"ok"); });
        QTRY_VERIFY(answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(answer.get());
    }

private:
    std::unique_ptr<test::TempDir> m_runtime;
};

QTEST_MAIN(TrayTest)
#include "tray_test.moc"
