// Bibliant - personal reference manager.
// The tray owner: one process per user session owns the tray icon (tooltip "Bibliant") and
// serves the session socket "tray" in the runtime folder. Balloons from any process of the
// same user reach it there (answered 1 only when shown); a request to show the main window
// brings the owner's main window forward; the add-in's requests to the main window
// (addin/host_link.h) go to the handler the main window sets. The other processes are its
// clients.
#pragma once

#include "addin/host_link.h"
#include "platform/session_socket.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;
class QSystemTrayIcon;
class QWidget;

namespace vellox::ui {

class TrayOwner : public QObject {
    Q_OBJECT
public:
    // The name of the session socket.
    static constexpr const char* kSocketName = kHostLinkSocketName;

    // Takes the session's tray when no other process has it, else becomes a client. The icon
    // is added only where the desktop has a tray.
    explicit TrayOwner(QObject* parent = nullptr);
    ~TrayOwner() override;

    bool IsOwner() const { return m_server.IsListening(); }
    bool HasTrayIcon() const { return m_icon != nullptr; }
    // The main window that tray clicks and show requests bring forward.
    void SetMainWindow(QWidget* window) { m_mainWindow = window; }

    // Shows `text` at this session's tray icon, here or at the owner; true only when shown.
    bool ShowBalloon(const std::u16string& text);
    // Asks the owner to bring its main window forward; true when it has one.
    bool RequestShowMainWindow();

    // How this owner shows a balloon; by default at its tray icon (false without one).
    using BalloonDisplay = std::function<bool(const QString& text)>;
    void SetBalloonDisplay(BalloonDisplay display) { m_display = std::move(display); }

    // Who answers the main window's requests (kHostLinkMainWindow | n); unset, they are
    // answered as by a program without a main window.
    using HostRequestHandler = std::function<SessionAnswer(const SessionRequest& request)>;
    void SetHostRequestHandler(HostRequestHandler handler) { m_hostHandler = std::move(handler); }

    // A click on the icon: the main window forward when there is one, else a new host program.
    void OnIconClicked();
    // Restores a minimised main window and raises it; false without a main window.
    bool BringMainWindowForward();

signals:
    // A request from another process was answered (`answer` as sent).
    void RequestServed(quint32 kind, const QString& text, quint32 answer);

private:
    struct Connection;
    void AcceptConnections();
    void ReadConnection(int fd);
    void DropConnection(int fd);
    SessionAnswer Serve(const SessionRequest& request);
    bool DisplayBalloon(const QString& text);

    SessionServer m_server;
    std::filesystem::path m_folder;
    QSocketNotifier* m_listenNotifier = nullptr;
    QSystemTrayIcon* m_icon = nullptr;
    QPointer<QWidget> m_mainWindow;
    BalloonDisplay m_display;
    HostRequestHandler m_hostHandler;
    std::map<int, std::unique_ptr<Connection>> m_connections;
};

} // namespace vellox::ui
