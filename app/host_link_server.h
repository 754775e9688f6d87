// Bibliant - personal reference manager.
// The running program's side of the add-in protocol (addin/host_link.h): one request of the
// session socket in, its answer out. It runs on the main thread, where the titles live.
#pragma once

#include "addin/host_link.h"
#include "platform/session_socket.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vellox {

class CStyle;
class CVELLOXDlg;
class TitleMan;

// What the answers are made of: the program's titles (a title handle is the title's index
// there), its selection, its chosen style, its log and its window.
class HostLinkSide {
public:
    virtual ~HostLinkSide() = default;
    virtual TitleMan& Titles() = 0;
    // The selected titles in selection order: the handle of each, or -1 for one whose record
    // is gone (after saying so in the log).
    virtual std::vector<int32_t> SelectedHandles() = 0;
    // The chosen style, for references.
    virtual const CStyle* FormattingStyle() = 0;
    // Restores the window when minimised and brings it forward; false without one.
    virtual bool BringToFront() = 0;
    // Highlights and previews the title.
    virtual void ShowTitle(int32_t handle) = 0;
    // WriteLog(text, true).
    virtual void WriteLog(const std::u16string& text) = 0;
};

class HostLinkServer {
public:
    explicit HostLinkServer(HostLinkSide& side) : m_side(side) {}

    // True for the kinds this server answers (kHostLinkMainWindow | 0..9).
    static bool IsHostRequest(uint32_t kind);
    // The answer to one request; NoHostAnswer for a kind it does not know or arguments it
    // cannot read.
    SessionAnswer Answer(const SessionRequest& request);

private:
    // The record text, short description or reference of the handle in `text`.
    SessionAnswer TextAnswer(uint32_t kind, const std::u16string& text);
    int32_t FindUuid(const std::u16string& uuid);

    HostLinkSide& m_side;
};

// The main window's side: the tree's selection rule, its preview and its log. The window is
// brought forward by `bringToFront`, which the desktop program supplies (without it there is
// no window to bring).
class MainWindowHostSide final : public HostLinkSide {
public:
    explicit MainWindowHostSide(CVELLOXDlg& dlg, std::function<bool()> bringToFront = {})
        : m_dlg(dlg), m_bringToFront(std::move(bringToFront)) {}

    TitleMan& Titles() override;
    std::vector<int32_t> SelectedHandles() override;
    const CStyle* FormattingStyle() override;
    bool BringToFront() override;
    void ShowTitle(int32_t handle) override;
    void WriteLog(const std::u16string& text) override;

private:
    CVELLOXDlg& m_dlg;
    std::function<bool()> m_bringToFront;
};

} // namespace vellox
