// Bibliant - personal reference manager.
// The link between the citation commands (in the word processor, or `bibliant doc`) and the
// running program: the requests of the add-in protocol. The running program serves them on the
// per-user session socket that also carries the balloon requests (platform/session_socket.h);
// HostLinkServer (app/host_link_server.h) answers them there.
//
// Request kinds on the socket keep the window-message numbers of the protocol (WM_APP + n =
// 32768 + n). The main window's requests WM_APP+1..+9 are sent as kHostLinkMainWindow | n, so
// that WM_APP+2 to the main window (the selection) and WM_APP+2 to the hidden window (the
// balloon, kRequestBalloon) stay apart. Texts travel as UTF-16; an answer that carries a text
// or the selected-titles block carries it after the 32-bit answer value.
//
// Wire form of the main window's requests, kind kHostLinkMainWindow | n (one connection each,
// see SessionRequest):
//   n  request              request text                  answer value, data
//   0  is there a window    empty                         1 when a main window answers
//   1  format reference     "<handle> <citation number>"  1 + the entry as rich text, or 0
//   2  selected titles      empty                         1 + the block, or 0
//   3  release              anything                      0 (nothing is ever held)
//   4  short description    "<handle>"                    1 + text, or 0
//   5  record text          "<handle>"                    1 + text, or 0
//   6  find Uuid            the Uuid                      the handle, or -1 as 0xFFFFFFFF
//   7  bring to front       empty                         1 when a window came forward
//   8  show title           the Uuid                      the handle, or -1 (ignored)
//   9  log message          the text                      1
// Numbers in request texts are decimal, with "-" for negatives, separated by one space. Data
// is a 32-bit little-endian byte length and the bytes: a text as UTF-16LE without terminator,
// the block as 32-bit little-endian signed integers. Requests +1, +2, +4 and +5 always carry
// the length (0 bytes with the answer 0); the others carry no data.
#pragma once

#include "platform/session_socket.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

inline constexpr uint32_t kHostLinkMainWindow = 0x10000;

enum HostMessage : uint32_t {
    kHostProbe = 0,           // -> 1 when a main window serves the protocol (FindMainWindow)
    kHostFormatReference = 1, // title handle, citation number -> text
    kHostSelectedTitles = 2,  // -> the selected titles block
    kHostRelease = 3,         // handle -> nothing (kept for the protocol; nothing to release)
    kHostShortDescription = 4,
    kHostRecordText = 5,
    kHostFindUuid = 6,     // Uuid -> title handle or -1
    kHostBringToFront = 7, // posted: no answer awaited
    kHostShowTitle = 8,    // Uuid -> handle; the program shows the title
    kHostLogMessage = 9,   // text -> 1
};

// The time an answer may take, except for the two display requests (show a title, write the
// log), which wait without a limit as the protocol has them: here a long but finite wait, so
// that a program that hangs does not hold the word processor for ever. Balloons wait as long.
inline constexpr std::chrono::milliseconds kHostLinkTimeout{5000};
inline constexpr std::chrono::milliseconds kHostLinkLongWait{std::chrono::minutes(10)};

// The session socket's name: the one the tray owner serves (balloons and the main window).
inline constexpr char kHostLinkSocketName[] = "tray";

// ---- Wire helpers (both ends) ----------------------------------------------------------------

// True for the kinds whose answer carries data (+1, +2, +4, +5 of the main window).
bool HostAnswerCarriesData(uint32_t kind);
// The answer of a program that has no main window to ask: 0, with an empty data part where
// the kind carries one.
SessionAnswer NoHostAnswer(uint32_t kind);
std::vector<uint8_t> EncodeHostText(std::u16string_view text);
// nullopt for an odd number of bytes.
std::optional<std::u16string> DecodeHostText(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> EncodeHostBlock(const std::vector<int32_t>& block);
// nullopt when the bytes are not a whole number of integers.
std::optional<std::vector<int32_t>> DecodeHostBlock(const std::vector<uint8_t>& bytes);
// "<a>" or "<a> <b>".
std::u16string HostArguments(int32_t first);
std::u16string HostArguments(int32_t first, int32_t second);
// Exactly `values.size()` decimal 32-bit integers separated by single spaces; false otherwise.
bool ParseHostArguments(std::u16string_view text, std::vector<int32_t>& values);

// What the citation commands ask of the running program. The socket client below is the real
// one; tests may script their own.
class AddinHost {
public:
    virtual ~AddinHost() = default;

    // FindMainWindow: true when a running program serves the protocol.
    virtual bool FindMainWindow() = 0;

    // WM_APP+2. False when the request could not be sent or was not answered (in time). True
    // otherwise, with `block` empty when the program answered 0 (no block), else the block as
    // the program sent it: element 0 the number of elements, element 1 the number of titles,
    // then the title handles (-1 for a selected node that is not a title). The block is not
    // checked here.
    virtual bool SelectedTitles(std::vector<int32_t>& block) = 0;
    // WM_APP+1 (the reference-list entry as rich text, in the program's chosen style), +4,
    // +5: nullopt when there is no answer or the program answered 0.
    virtual std::optional<std::u16string> FormatReference(int32_t handle,
                                                          int32_t citationNumber) = 0;
    virtual std::optional<std::u16string> ShortDescription(int32_t handle) = 0;
    virtual std::optional<std::u16string> RecordText(int32_t handle) = 0;
    // WM_APP+6: the handle of the library title with that Uuid, -1 when none or no answer.
    virtual int32_t FindUuid(std::u16string_view uuid) = 0;
    // WM_APP+7: posted; true when it could be delivered.
    virtual bool BringToFront() = 0;
    // WM_APP+8: the program shows the title; the answer is ignored.
    virtual bool ShowTitle(std::u16string_view uuid) = 0;
    // WM_APP+9 (LogHostMessage): true when the program wrote it.
    virtual bool LogMessage(std::u16string_view text) = 0;

    // ShowStatusBalloon: false when no program shows balloons.
    virtual bool ShowBalloon(std::u16string_view text) = 0;
    // StartHostProgram: starts r_vellox; false with `error` filled when it cannot (also when
    // there is no display to start it on: neither DISPLAY nor WAYLAND_DISPLAY is set).
    virtual bool StartProgram(std::u16string& error) = 0;
};

// The client over the session socket. Each request is one connection.
class HostLink final : public AddinHost {
public:
    // The session folder of this user (SessionFolder); `folder` for tests.
    HostLink();
    explicit HostLink(std::filesystem::path folder);

    bool FindMainWindow() override;
    bool SelectedTitles(std::vector<int32_t>& block) override;
    std::optional<std::u16string> FormatReference(int32_t handle, int32_t citationNumber) override;
    std::optional<std::u16string> ShortDescription(int32_t handle) override;
    std::optional<std::u16string> RecordText(int32_t handle) override;
    int32_t FindUuid(std::u16string_view uuid) override;
    bool BringToFront() override;
    bool ShowTitle(std::u16string_view uuid) override;
    bool LogMessage(std::u16string_view text) override;
    bool ShowBalloon(std::u16string_view text) override;
    bool StartProgram(std::u16string& error) override;

    // FetchCurrentRecord's question: the program's current record text of the title with
    // `uuid` (WM_APP+6, then WM_APP+5); nullopt when no program knows it.
    std::optional<std::u16string> FetchRecordByUuid(std::u16string_view uuid);

private:
    std::optional<SessionAnswer> Ask(HostMessage message, std::u16string text,
                                     std::chrono::milliseconds timeout);
    // A text answer of +1, +4, +5.
    std::optional<std::u16string> AskText(HostMessage message, std::u16string arguments);

    // The session folder, or empty when this user has none (every request then fails).
    std::filesystem::path m_folder;
};

} // namespace vellox
