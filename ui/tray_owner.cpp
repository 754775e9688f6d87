// Bibliant - personal reference manager.
// The tray icon and the session socket that carries balloons between processes.
#include "ui/tray_owner.h"

#include "platform/messages.h"
#include "platform/notify.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "ui/app_icon.h"
#include "ui/qt_text.h"

#include <QIcon>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <unistd.h>

namespace vellox::ui {
namespace {

// This timeout bounds a client's wait for the owner's answer, and also how long the owner waits
// for a request to arrive in full.
constexpr std::chrono::milliseconds kRequestTimeout{2000};
constexpr int kBalloonMs = 2000;

} // namespace

// There is one Connection per accepted peer. The reader collects the request across reads, the
// notifier reports readable data, and the deadline drops a peer whose request is still incomplete.
struct TrayOwner::Connection {
    SessionRequestReader reader;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> deadline;
};

TrayOwner::TrayOwner(QObject* parent) : QObject(parent) {
    std::u16string error;
    m_folder = SessionFolder(error);
    // Without a session folder this process neither owns nor reaches an owner, so ShowBalloon and
    // RequestShowMainWindow return false.
    if (m_folder.empty()) {
        DebugOutput(u"No session folder for the tray: " + error + u"\n");
        return;
    }
    // A failed Listen with no error text is not logged. IsOwner stays false, so this process acts
    // as a client.
    if (!m_server.Listen(m_folder, kSocketName, error)) {
        if (!error.empty()) {
            DebugOutput(u"The tray socket could not be served: " + error + u"\n");
        }
        return;
    }
    // Readability on the listening socket means connections are waiting to be accepted.
    m_listenNotifier = new QSocketNotifier(m_server.ListenFd(), QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, &TrayOwner::AcceptConnections);
    // The socket is served even without a tray, so show-window and host requests still get
    // answers. Balloons then fail unless a display is set.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_icon = new QSystemTrayIcon(AppIcon(), this);
        m_icon->setToolTip(ToQString(text::kProductName));
        connect(m_icon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // Single and double clicks both act, and other activation reasons are ignored.
                    if (reason == QSystemTrayIcon::Trigger ||
                        reason == QSystemTrayIcon::DoubleClick) {
                        OnIconClicked();
                    }
                });
        m_icon->show();
    }
}

TrayOwner::~TrayOwner() {
    m_connections.clear();
    delete m_icon;
    m_server.Close();
}

bool TrayOwner::ShowBalloon(const std::u16string& text) {
    if (IsOwner()) {
        // The owner shows the balloon itself. A client sends it over the socket and waits up to
        // kRequestTimeout for the answer.
        return DisplayBalloon(ToQString(text));
    }
    if (m_folder.empty()) {
        return false;
    }
    std::optional<uint32_t> answer = SendSessionRequest(
        m_folder, kSocketName, SessionRequest{kRequestBalloon, text}, kRequestTimeout);
    // No answer, as on a timeout, and any answer other than 1 both count as not shown.
    return answer && *answer == 1;
}

bool TrayOwner::RequestShowMainWindow() {
    if (IsOwner()) {
        return BringMainWindowForward();
    }
    if (m_folder.empty()) {
        return false;
    }
    std::optional<uint32_t> answer = SendSessionRequest(
        m_folder, kSocketName, SessionRequest{kRequestShowMainWindow, {}}, kRequestTimeout);
    return answer && *answer == 1;
}

bool TrayOwner::DisplayBalloon(const QString& text) {
    // A display set by SetBalloonDisplay replaces the icon entirely, even where there is no tray.
    if (m_display) {
        return m_display(text);
    }
    if (!m_icon || !m_icon->isVisible() || !QSystemTrayIcon::supportsMessages()) {
        return false;
    }
    // An empty text shows nothing, yet it reports success when the icon could have shown it.
    if (!text.isEmpty()) {
        m_icon->showMessage(ToQString(text::kProductName), text, QSystemTrayIcon::Information,
                            kBalloonMs);
    }
    return true;
}

void TrayOwner::OnIconClicked() {
    // Without a main window here, a balloon announces loading and a new host program is started; a
    // start failure goes to the log.
    if (BringMainWindowForward()) {
        return;
    }
    ShowBalloon(text::kLoadingBibliant);
    std::u16string error;
    if (!StartHostProgram(error)) {
        ReportToLog(error);
    }
}

bool TrayOwner::BringMainWindowForward() {
    QWidget* window = m_mainWindow;
    if (!window) {
        return false;
    }
    if (window->isMinimized()) {
        // Restoring comes before raise and activate, because a minimised or hidden window is not
        // brought forward by those alone.
        window->showNormal();
    } else if (!window->isVisible()) {
        window->show();
    }
    window->raise();
    window->activateWindow();
    return true;
}

void TrayOwner::AcceptConnections() {
    int fd;
    // Peers are accepted until AcceptPeer returns a negative value, so one activation takes every
    // pending connection.
    while ((fd = m_server.AcceptPeer()) >= 0) {
        auto connection = std::make_unique<Connection>();
        // The notifier and the timer have no Qt parent, so the Connection's unique_ptrs own them.
        connection->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(connection->notifier.get(), &QSocketNotifier::activated, this,
                [this, fd] { ReadConnection(fd); });
        // A client that stops half way through its request is dropped.
        connection->deadline = std::make_unique<QTimer>();
        connection->deadline->setSingleShot(true);
        connect(connection->deadline.get(), &QTimer::timeout, this,
                [this, fd] { DropConnection(fd); });
        connection->deadline->start(static_cast<int>(kRequestTimeout.count()));
        // The handlers look connections up by fd, so a late signal after DropConnection finds
        // nothing and returns.
        m_connections[fd] = std::move(connection);
    }
}

void TrayOwner::ReadConnection(int fd) {
    auto it = m_connections.find(fd);
    if (it == m_connections.end()) {
        return;
    }
    // NeedMore leaves the connection and its deadline running. Any state other than NeedMore and
    // Complete drops the peer without an answer.
    const SessionRequestReader::State state = ReadSessionRequest(fd, it->second->reader);
    if (state == SessionRequestReader::State::NeedMore) {
        return; // more is on its way
    }
    if (state == SessionRequestReader::State::Complete) {
        // Nothing more is read from this peer while the request is served.
        it->second->notifier->setEnabled(false);
        const SessionRequest request = it->second->reader.Request();
        const SessionAnswer answer = Serve(request);
        // The peer is answered first, and RequestServed then reports the request with the value
        // that was sent.
        WriteSessionAnswer(fd, answer);
        emit RequestServed(request.kind, ToQString(request.text), answer.value);
    }
    DropConnection(fd);
}

void TrayOwner::DropConnection(int fd) {
    auto it = m_connections.find(fd);
    if (it == m_connections.end()) {
        return;
    }
    // The notifier may be the sender of the signal being handled: it goes later.
    it->second->notifier->setEnabled(false);
    // release() hands each object to deleteLater, so they outlive the erased entry until the event
    // loop deletes them.
    it->second->notifier.release()->deleteLater();
    it->second->deadline.release()->deleteLater();
    m_connections.erase(it);
    // The fd is closed only after its notifier is disabled, so no active notifier watches a closed
    // descriptor.
    close(fd);
}

SessionAnswer TrayOwner::Serve(const SessionRequest& request) {
    switch (request.kind) {
    case kRequestBalloon:
        // The answer is 1 when the balloon is shown and 0 when not; the text passes through
        // BalloonText first.
        return {DisplayBalloon(ToQString(BalloonText(request.text))) ? 1u : 0u, std::nullopt};
    case kRequestShowMainWindow:
        return {BringMainWindowForward() ? 1u : 0u, std::nullopt};
    default:
        // Other kinds reach the host handler only with the kHostLinkMainWindow bit set and a
        // handler present. Otherwise NoHostAnswer answers as a program without a main window
        // would.
        if ((request.kind & kHostLinkMainWindow) != 0 && m_hostHandler) {
            return m_hostHandler(request);
        }
        return NoHostAnswer(request.kind);
    }
}

} // namespace vellox::ui
