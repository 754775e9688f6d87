// Bibliant - personal reference manager.
// bibliant serve: the running program's side of the add-in protocol without a window, for
// scripts, servers and tests. The library's main window logic answers the requests on this
// thread; the selection is the titles named on the command line.
#include "addin/host_link.h"
#include "app/VELLOXDlg.h"
#include "app/host_link_server.h"
#include "cli/command_table.h"
#include "cli/library_session.h"
#include "cli/window_session.h"
#include "platform/messages.h"
#include "platform/notify.h"
#include "platform/session_socket.h"
#include "platform/text_convert.h"
#include "platform/ui.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace vellox::cli {
namespace {

// A client gets this long to send its whole request.
constexpr std::chrono::milliseconds kRequestTime{5000};
// The poll timeout in milliseconds. While idle, pending loop work and overdue clients are handled
// at least this often.
constexpr int kPollMs = 200;

// SIGINT and SIGTERM end the loop: the handler writes to a pipe that the loop watches.
int g_stopPipe[2] = {-1, -1};

// Runs as a signal handler, so it only writes one byte. It restores errno because write may change
// it under the interrupted code. The pipe is non-blocking, so a full pipe drops the byte instead
// of hanging the handler.
extern "C" void OnStopSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(g_stopPipe[1], &byte, 1);
    errno = saved;
}

// Owns the global stop pipe and the SIGINT and SIGTERM handlers for one serve run. If pipe2 fails,
// no handler is installed and Installed() stays false. Copying is deleted because the pipe is
// process-wide.
class StopSignals {
public:
    StopSignals() {
        if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            return;
        }
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        // sa_flags stays zero, so there is no SA_RESTART, and a signal can make poll fail with
        // EINTR; the loop allows for that.
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_oldInt);
        sigaction(SIGTERM, &action, &m_oldTerm);
        m_installed = true;
    }
    // The old handlers are restored before the pipe closes, so the handler never writes to a
    // closed descriptor.
    ~StopSignals() {
        if (m_installed) {
            sigaction(SIGINT, &m_oldInt, nullptr);
            sigaction(SIGTERM, &m_oldTerm, nullptr);
        }
        for (int& fd : g_stopPipe) {
            if (fd >= 0) {
                close(fd);
                fd = -1;
            }
        }
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    bool Installed() const { return m_installed; }
    int Fd() const { return g_stopPipe[0]; }

private:
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
    bool m_installed = false;
};

// The window's answers, with the selection of the command line and without a window to bring
// forward: that request and the shown titles are reported on standard error.
class ServeSide final : public HostLinkSide {
public:
    ServeSide(Context& context, CVELLOXDlg& dlg, std::vector<int32_t> selection)
        : m_context(context), m_dlg(dlg), m_window(dlg), m_selection(std::move(selection)) {}

    TitleMan& Titles() override { return m_window.Titles(); }
    // Each selected index is checked again on every call. A title that is gone is logged and
    // reported as -1, which keeps the positions: for the selection {4, 7} with 7 deleted, the
    // result is {4, -1}.
    std::vector<int32_t> SelectedHandles() override {
        std::vector<int32_t> handles;
        for (int32_t handle : m_selection) {
            if (Titles().GetAt(handle)) {
                handles.push_back(handle);
            } else {
                m_dlg.WriteLog(Message(kMsgItemAlreadyDeleted) + u"\n", true);
                handles.push_back(-1);
            }
        }
        return handles;
    }
    const CStyle* FormattingStyle() override { return m_window.FormattingStyle(); }
    // There is no window to raise, so the request is only noted on standard error and reported as
    // done.
    bool BringToFront() override {
        std::fprintf(m_context.err, "bibliant serve: asked to come to the front\n");
        return true;
    }
    // An index that does not resolve prints an empty label instead of failing.
    void ShowTitle(int32_t handle) override {
        m_window.ShowTitle(handle);
        const CTitle* title = Titles().GetAt(handle);
        std::fprintf(m_context.err, "bibliant serve: showing %s\n",
                     title ? ToUtf8(CVELLOXDlg::TitleLabel(*title)).c_str() : "");
    }
    void WriteLog(const std::u16string& text) override { m_window.WriteLog(text); }

private:
    Context& m_context;
    CVELLOXDlg& m_dlg;
    MainWindowHostSide m_window;
    std::vector<int32_t> m_selection;
};

// One connection's partly read request, and the time by which it must be complete, counted from
// acceptance.
struct Client {
    SessionRequestReader reader;
    std::chrono::steady_clock::time_point deadline;
};

} // namespace

// Parses --select, opens the library and turns each uuid into an index. It then listens on the
// session socket and watches for stop signals, and loops until a signal arrives or poll fails.
// Each connection carries one request, which is answered before the connection is closed.
int RunServe(Context& context, Arguments& arguments) {
    // "--select A B" and "--select A --select B" both select A then B.
    std::vector<std::string> selected;
    std::vector<std::string> others;
    bool inSelect = false;
    // For "--select A B --x C", A and B are selected while "--x" and C go to the others.
    // "--select=A B" selects both A and B.
    for (const std::string& item : arguments.Rest()) {
        if (item == "--select") {
            inSelect = true;
        } else if (item.rfind("--select=", 0) == 0) {
            // Nine is the length of "--select=".
            selected.push_back(item.substr(9));
            inSelect = true;
        } else if (inSelect && item.rfind("--", 0) != 0) {
            selected.push_back(item);
        } else {
            inSelect = false;
            others.push_back(item);
        }
    }
    Arguments rest(std::move(others));
    int code = kExitOk;
    if (RejectLeftovers(context, rest, code)) {
        return code;
    }
    WindowSession window(context);
    if (!window.OpenLibrary(code)) {
        return code;
    }
    CVELLOXDlg& dlg = window.Dlg();
    std::vector<int32_t> selection;
    for (const std::string& uuid : selected) {
        int index = -1;
        // The first uuid that is not found ends the command with the code FindStoredTitle set.
        if (!FindStoredTitle(context, dlg.Titles(), uuid, index, code)) {
            return code;
        }
        selection.push_back(index);
    }

    std::u16string error;
    const std::filesystem::path folder = SessionFolder(error);
    if (folder.empty()) {
        return Fail(context, "no session folder: " + ToUtf8(error));
    }
    SessionServer server;
    if (!server.Listen(folder, kHostLinkSocketName, error)) {
        // A failed Listen with no reason given is taken to mean that another process holds the
        // socket.
        if (error.empty()) {
            return Fail(context, "another program already serves this session (" +
                                     (folder / kHostLinkSocketName).string() + ")");
        }
        return Fail(context, "cannot serve " + (folder / kHostLinkSocketName).string() + ": " +
                                 ToUtf8(error));
    }
    StopSignals signals;
    if (!signals.Installed()) {
        return Fail(context, "cannot watch for the stop signals");
    }

    // Balloons go to standard error (they count as shown), log entries to standard output.
    SetBalloonSink([&context](std::u16string_view text) {
        std::fprintf(context.err, "balloon: %s\n",
                     ToUtf8(BalloonText(std::u16string(text))).c_str());
        std::fflush(context.err);
        return true;
    });
    // Starting from the current count means entries logged before serving began are never printed.
    size_t printed = dlg.Log().Count();
    dlg.Log().Subscribe([&context, &dlg, &printed] {
        const auto& entries = dlg.Log().Entries();
        // A grown log prints every new entry. Once the log is full at kMaxEntries, each new entry
        // pushes out the oldest and the count stays the same, so only the last entry is printed.
        if (entries.size() > printed) {
            for (size_t i = printed; i < entries.size(); ++i) {
                std::fprintf(context.out, "log: %s\n", ToUtf8(entries[i]).c_str());
            }
        } else if (entries.size() == printed && printed == AppLog::kMaxEntries) {
            // A full log drops its oldest entry for each new one.
            std::fprintf(context.out, "log: %s\n", ToUtf8(entries.back()).c_str());
        }
        printed = entries.size();
        std::fflush(context.out);
    });

    ServeSide side(context, dlg, std::move(selection));
    HostLinkServer host(side);
    std::fprintf(context.out, "serving %s\n", server.SocketPath().c_str());
    std::fflush(context.out);

    std::map<int, Client> clients;
    bool stop = false;
    while (!stop) {
        // The list is rebuilt on each pass. Slot 0 is the stop pipe, slot 1 the listening socket,
        // and slots 2 onward are the clients in map order.
        std::vector<pollfd> watched{{signals.Fd(), POLLIN, 0}, {server.ListenFd(), POLLIN, 0}};
        for (const auto& [fd, client] : clients) {
            watched.push_back({fd, POLLIN, 0});
        }
        const int ready = poll(watched.data(), watched.size(), kPollMs);
        // EINTR comes from a signal arriving, so it is not fatal. The stop byte is then seen as
        // readable on the pipe.
        if (ready < 0 && errno != EINTR) {
            break;
        }
        // Pending loop work runs on every pass, including timeouts, before any new request is
        // handled.
        window.Loop().RunPending();
        if (watched[0].revents != 0) {
            stop = true;
            break;
        }
        if (watched[1].revents & POLLIN) {
            int fd;
            // Accepts until AcceptPeer returns a negative value, so every queued connection is
            // taken in one pass.
            while ((fd = server.AcceptPeer()) >= 0) {
                clients[fd].deadline = std::chrono::steady_clock::now() + kRequestTime;
            }
        }
        for (size_t i = 2; i < watched.size(); ++i) {
            if (watched[i].revents == 0) {
                continue;
            }
            const int fd = watched[i].fd;
            Client& client = clients[fd];
            // NeedMore keeps the connection open for more data. Complete gets an answer, and any
            // other state closes the connection with no answer.
            const SessionRequestReader::State state = ReadSessionRequest(fd, client.reader);
            if (state == SessionRequestReader::State::NeedMore) {
                continue;
            }
            if (state == SessionRequestReader::State::Complete) {
                const SessionRequest& request = client.reader.Request();
                // The answer starts as NoHostAnswer. Balloon and show-main-window requests are
                // answered here, and every other request goes to HostLinkServer.
                SessionAnswer answer = NoHostAnswer(request.kind);
                if (request.kind == kRequestBalloon) {
                    answer.value = ShowStatusBalloon(request.text) ? 1 : 0;
                } else if (request.kind == kRequestShowMainWindow) {
                    answer.value = side.BringToFront() ? 1 : 0;
                } else {
                    answer = host.Answer(request);
                }
                WriteSessionAnswer(fd, answer);
                // Work queued while answering runs right away, before the next client is read.
                window.Loop().RunPending();
            }
            close(fd);
            clients.erase(fd);
        }
        // A client that stops half way through its request is dropped.
        const auto now = std::chrono::steady_clock::now();
        // The sweep drops clients past their deadline. erase returns the next element, which keeps
        // the iteration valid.
        for (auto it = clients.begin(); it != clients.end();) {
            if (now >= it->second.deadline) {
                close(it->first);
                it = clients.erase(it);
            } else {
                ++it;
            }
        }
    }
    // On stop, unfinished clients are closed. The balloon sink, whose lambda refers to context, is
    // cleared before the server closes.
    for (const auto& [fd, client] : clients) {
        close(fd);
    }
    SetBalloonSink({});
    server.Close();
    return kExitOk;
}

} // namespace vellox::cli
