// Bibliant - personal reference manager.
// The add-in protocol's client over the session socket, and the wire helpers of both ends.
#include "addin/host_link.h"

#include "platform/messages.h"
#include "platform/system.h"
#include "platform/text_convert.h"

#include <cstdlib>
#include <limits>

namespace vellox {
namespace {

// Unset and set-but-empty variables both count as not set.
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The number is written in ASCII decimal, with a leading '-' when negative.
void PutNumber(std::u16string& text, int32_t value) {
    const std::string digits = std::to_string(value);
    text.append(digits.begin(), digits.end());
}

} // namespace

// The four requests whose answers carry a data payload; Ask passes this on so the exchange knows
// whether to expect data.
bool HostAnswerCarriesData(uint32_t kind) {
    switch (kind) {
    case kHostLinkMainWindow | kHostFormatReference:
    case kHostLinkMainWindow | kHostSelectedTitles:
    case kHostLinkMainWindow | kHostShortDescription:
    case kHostLinkMainWindow | kHostRecordText:
        return true;
    default:
        return false;
    }
}

// For the data-carrying kinds the answer holds empty data rather than none, so a reader that
// checks for data first finds it present but empty.
SessionAnswer NoHostAnswer(uint32_t kind) {
    SessionAnswer answer;
    if (HostAnswerCarriesData(kind)) {
        answer.data.emplace();
    }
    return answer;
}

// Each UTF-16 unit becomes two bytes, low byte first: u'A' (0x0041) gives 0x41, 0x00.
std::vector<uint8_t> EncodeHostText(std::u16string_view text) {
    std::vector<uint8_t> bytes;
    bytes.reserve(2 * text.size());
    for (char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

// Reverses EncodeHostText; an odd byte count cannot be whole units and is refused.
std::optional<std::u16string> DecodeHostText(const std::vector<uint8_t>& bytes) {
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return text;
}

// Each value is written as four bytes, least significant first: -1 gives FF FF FF FF, 258 gives 02
// 01 00 00.
std::vector<uint8_t> EncodeHostBlock(const std::vector<int32_t>& block) {
    std::vector<uint8_t> bytes;
    bytes.reserve(4 * block.size());
    for (int32_t value : block) {
        const auto bits = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        }
    }
    return bytes;
}

// A byte count that is not a multiple of four is refused rather than truncated.
std::optional<std::vector<int32_t>> DecodeHostBlock(const std::vector<uint8_t>& bytes) {
    if (bytes.size() % 4 != 0) {
        return std::nullopt;
    }
    std::vector<int32_t> block(bytes.size() / 4);
    for (size_t i = 0; i < block.size(); ++i) {
        const uint8_t* at = bytes.data() + 4 * i;
        const uint32_t bits = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                              static_cast<uint32_t>(at[2]) << 16 |
                              static_cast<uint32_t>(at[3]) << 24;
        block[i] = static_cast<int32_t>(bits);
    }
    return block;
}

std::u16string HostArguments(int32_t first) {
    std::u16string text;
    PutNumber(text, first);
    return text;
}

// Two numbers separated by a single space: (12, -3) gives "12 -3".
std::u16string HostArguments(int32_t first, int32_t second) {
    std::u16string text = HostArguments(first);
    text += u' ';
    PutNumber(text, second);
    return text;
}

// Reads exactly values.size() numbers, which the caller sizes beforehand. Numbers are separated by
// one space, each with an optional '-' and at least one digit; no '+', no other spaces and no
// trailing text are allowed. The running value may reach 2147483648 so that "-2147483648" parses,
// while "2147483648" is refused after the sign is applied. Example: "5 -7" with two slots gives 5
// and -7 and ends with at == 4 == size. On failure the slots already read stay overwritten.
bool ParseHostArguments(std::u16string_view text, std::vector<int32_t>& values) {
    size_t at = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != u' ') {
                return false;
            }
            ++at;
        }
        const bool negative = at < text.size() && text[at] == u'-';
        at += negative ? 1 : 0;
        const size_t digitsStart = at;
        int64_t value = 0;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
            value = value * 10 + (text[at] - u'0');
            if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) {
                return false;
            }
            ++at;
        }
        if (at == digitsStart) {
            return false;
        }
        value = negative ? -value : value;
        if (value > std::numeric_limits<int32_t>::max()) {
            return false;
        }
        values[i] = static_cast<int32_t>(value);
    }
    return at == text.size();
}

// The folder lookup's error text is dropped; an empty folder makes every later request return no
// answer.
HostLink::HostLink() {
    std::u16string error;
    m_folder = SessionFolder(error);
}

HostLink::HostLink(std::filesystem::path folder) : m_folder(std::move(folder)) {}

// The message is combined with kHostLinkMainWindow to form the wire kind, and data is expected
// exactly when HostAnswerCarriesData says so.
std::optional<SessionAnswer> HostLink::Ask(HostMessage message, std::u16string text,
                                           std::chrono::milliseconds timeout) {
    if (m_folder.empty()) {
        return std::nullopt;
    }
    const uint32_t kind = kHostLinkMainWindow | message;
    return ExchangeSessionRequest(m_folder, kHostLinkSocketName,
                                  SessionRequest{kind, std::move(text)}, timeout,
                                  HostAnswerCarriesData(kind));
}

// An answer value of zero, a missing answer, or missing data all give nullopt; otherwise the data
// is decoded as UTF-16LE text.
std::optional<std::u16string> HostLink::AskText(HostMessage message, std::u16string arguments) {
    std::optional<SessionAnswer> answer = Ask(message, std::move(arguments), kHostLinkTimeout);
    if (!answer || answer->value == 0 || !answer->data) {
        return std::nullopt;
    }
    return DecodeHostText(*answer->data);
}

bool HostLink::FindMainWindow() {
    std::optional<SessionAnswer> answer = Ask(kHostProbe, {}, kHostLinkTimeout);
    return answer && answer->value == 1;
}

// The block is cleared first, so it is empty on every failure. A value of zero means nothing is
// selected and counts as success with an empty block.
bool HostLink::SelectedTitles(std::vector<int32_t>& block) {
    block.clear();
    std::optional<SessionAnswer> answer = Ask(kHostSelectedTitles, {}, kHostLinkTimeout);
    if (!answer || !answer->data) {
        return false;
    }
    if (answer->value == 0) {
        return true;
    }
    std::optional<std::vector<int32_t>> decoded = DecodeHostBlock(*answer->data);
    if (!decoded) {
        return false;
    }
    block = std::move(*decoded);
    return true;
}

std::optional<std::u16string> HostLink::FormatReference(int32_t handle, int32_t citationNumber) {
    return AskText(kHostFormatReference, HostArguments(handle, citationNumber));
}

std::optional<std::u16string> HostLink::ShortDescription(int32_t handle) {
    return AskText(kHostShortDescription, HostArguments(handle));
}

std::optional<std::u16string> HostLink::RecordText(int32_t handle) {
    return AskText(kHostRecordText, HostArguments(handle));
}

// -1 when no answer arrives; otherwise the answer's value, as the host sent it.
int32_t HostLink::FindUuid(std::u16string_view uuid) {
    std::optional<SessionAnswer> answer =
        Ask(kHostFindUuid, std::u16string(uuid), kHostLinkTimeout);
    return answer ? static_cast<int32_t>(answer->value) : -1;
}

// Success means only that an answer arrived; its value is not looked at.
bool HostLink::BringToFront() {
    return Ask(kHostBringToFront, {}, kHostLinkTimeout).has_value();
}

bool HostLink::ShowTitle(std::u16string_view uuid) {
    return Ask(kHostShowTitle, std::u16string(uuid), kHostLinkLongWait).has_value();
}

bool HostLink::LogMessage(std::u16string_view text) {
    std::optional<SessionAnswer> answer =
        Ask(kHostLogMessage, std::u16string(text), kHostLinkLongWait);
    return answer && answer->value == 1;
}

// Sent under kRequestBalloon as is, not combined with kHostLinkMainWindow, and with no data
// expected in the answer.
bool HostLink::ShowBalloon(std::u16string_view text) {
    if (m_folder.empty()) {
        return false;
    }
    std::optional<SessionAnswer> answer = ExchangeSessionRequest(
        m_folder, kHostLinkSocketName, SessionRequest{kRequestBalloon, std::u16string(text)},
        kHostLinkLongWait, false);
    return answer && answer->value == 1;
}

bool HostLink::StartProgram(std::u16string& error) {
    error.clear();
    // Without a non-empty DISPLAY or WAYLAND_DISPLAY the program is not started, and the error
    // names the program's path.
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
        error = std::u16string(text::kHostStartError) + FromUtf8(HostProgramPath().string()) +
                u"\n" + text::kHostNoDisplay;
        return false;
    }
    return StartHostProgram(error);
}

// Makes two requests in turn: a negative handle from the lookup, including no answer, stops before
// the second.
std::optional<std::u16string> HostLink::FetchRecordByUuid(std::u16string_view uuid) {
    const int32_t handle = FindUuid(uuid);
    if (handle < 0) {
        return std::nullopt;
    }
    return RecordText(handle);
}

} // namespace vellox
