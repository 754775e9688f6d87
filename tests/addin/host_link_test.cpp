// Bibliant - personal reference manager.
// The add-in protocol's wire form: answers with data read back whatever the chunks, limits
// refused by the client, texts, blocks and the arguments of request texts.
#include "addin/host_link.h"
#include "platform/session_socket.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vellox {
namespace {

using namespace std::chrono_literals;
using State = SessionAnswerReader::State;

// Hands the bytes over in pieces of `chunk` bytes, the last piece possibly shorter. The reader
// must still want more before each piece, so finishing early fails the test. The state after the
// last piece is returned.
State Feed(SessionAnswerReader& reader, const std::vector<uint8_t>& bytes, size_t chunk) {
    State state = State::NeedMore;
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        EXPECT_EQ(state, State::NeedMore) << "complete before the last byte";
        state = reader.Add(bytes.data() + at, std::min(chunk, bytes.size() - at));
    }
    return state;
}

TEST(SessionAnswer, ReadsBackValueAndDataWhateverTheChunks) {
    // The text mixes ASCII, accented letters, and a character outside the Basic Multilingual
    // Plane.
    const SessionAnswer withText{1, EncodeHostText(u"Smith (2001) \u00e9t\u00e9 \U0001F4D6")};
    const SessionAnswer empty{0, std::vector<uint8_t>{}};
    const SessionAnswer plain{0xFFFFFFFFu, std::nullopt};
    for (const SessionAnswer* sent : {&withText, &empty, &plain}) {
        const std::vector<uint8_t> bytes = EncodeSessionAnswer(*sent);
        // The value takes 4 bytes. When data is present, a 4-byte length and the data follow: 4 +
        // 4 + 0 = 8 bytes for `empty`, and 4 bytes for `plain`.
        EXPECT_EQ(bytes.size(), 4 + (sent->data ? 4 + sent->data->size() : 0));
        for (size_t chunk : {size_t{1}, size_t{3}, bytes.size()}) {
            SCOPED_TRACE(chunk);
            // The reader is told whether a data part follows, because the bytes alone do not say.
            SessionAnswerReader reader(sent->data.has_value());
            ASSERT_EQ(Feed(reader, bytes, chunk), State::Complete);
            EXPECT_EQ(reader.Answer().value, sent->value);
            EXPECT_EQ(reader.Answer().data, sent->data);
        }
    }
}

TEST(SessionAnswer, TheBalloonAnswerKeepsItsFourBytes) {
    EXPECT_EQ(EncodeSessionAnswer({1, std::nullopt}), (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST(SessionAnswer, RefusesDataOverTheLimitAndTrailingBytes) {
    // 4 bytes of value, 4 bytes of length, then 101 data bytes. A limit of 100 is already exceeded
    // once the first 8 bytes are read.
    std::vector<uint8_t> bytes = EncodeSessionAnswer({1, std::vector<uint8_t>(101, 7)});
    SessionAnswerReader limited(true, 100);
    // The length alone decides: the bytes need not arrive.
    EXPECT_EQ(limited.Add(bytes.data(), 8), State::Invalid);
    SessionAnswerReader enough(true, 101);
    EXPECT_EQ(enough.Add(bytes.data(), bytes.size()), State::Complete);

    bytes.push_back(0);
    SessionAnswerReader trailing(true);
    // One byte past the end of a complete answer makes it invalid. So does a fifth byte after an
    // answer that has no data part.
    EXPECT_EQ(trailing.Add(bytes.data(), bytes.size()), State::Invalid);
    const std::vector<uint8_t> value = {1, 0, 0, 0, 9};
    SessionAnswerReader noData(false);
    EXPECT_EQ(noData.Add(value.data(), value.size()), State::Invalid);
}

TEST(HostWire, TextsAndBlocks) {
    const std::u16string text = u"{E01E25FE-454D} \u00fc\U0001F4D6";
    EXPECT_EQ(DecodeHostText(EncodeHostText(text)), text);
    // Two bytes per UTF-16 code unit, low byte first. An odd number of bytes cannot be decoded.
    EXPECT_EQ(EncodeHostText(u"A\u00e9"), (std::vector<uint8_t>{0x41, 0, 0xE9, 0}));
    EXPECT_FALSE(DecodeHostText({0x41, 0, 0x42}));

    const std::vector<int32_t> block = {5, 2, 0, -1, 2147483647};
    const std::vector<uint8_t> bytes = EncodeHostBlock(block);
    // Five integers of 4 bytes each. Bytes 12 to 15 are the fourth integer, -1, which is all ones.
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 16),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(DecodeHostBlock(bytes), block);
    EXPECT_FALSE(DecodeHostBlock({1, 0, 0}));
}

TEST(HostWire, DataCarryingKinds) {
    for (uint32_t n = 0; n <= 9; ++n) {
        // Kinds 1, 2, 4 and 5 carry a data part, and the no-answer reply for a kind has data
        // exactly for those.
        const bool expected = n == 1 || n == 2 || n == 4 || n == 5;
        EXPECT_EQ(HostAnswerCarriesData(kHostLinkMainWindow | n), expected) << n;
        EXPECT_EQ(NoHostAnswer(kHostLinkMainWindow | n).data.has_value(), expected) << n;
    }
    EXPECT_FALSE(HostAnswerCarriesData(kRequestBalloon));
    EXPECT_FALSE(HostAnswerCarriesData(kRequestShowMainWindow));
    EXPECT_NE(kHostLinkMainWindow | kHostSelectedTitles, uint32_t{kRequestBalloon});
}

TEST(HostWire, Arguments) {
    EXPECT_EQ(HostArguments(12), u"12");
    EXPECT_EQ(HostArguments(-1, 3), u"-1 3");
    struct Case {
        std::u16string text;
        size_t count;
        bool ok;
        std::vector<int32_t> values;
    };
    // Decimal numbers separated by single spaces, in the int32 range, with exactly the expected
    // count, and no sign other than a leading minus. The lowest value is written as -2147483647 -
    // 1 because 2147483648 does not fit in an int.
    const std::vector<Case> cases = {
        {u"0", 1, true, {0}},
        {u"-1", 1, true, {-1}},
        {u"2147483647", 1, true, {2147483647}},
        {u"-2147483648", 1, true, {-2147483647 - 1}},
        {u"2147483648", 1, false, {}},
        {u"99999999999999999999", 1, false, {}},
        {u"7 12", 2, true, {7, 12}},
        {u"7", 2, false, {}},
        {u"7 12", 1, false, {}},
        {u"7  12", 2, false, {}},
        {u" 7", 1, false, {}},
        {u"", 1, false, {}},
        {u"-", 1, false, {}},
        {u"1x", 1, false, {}},
        {u"+1", 1, false, {}},
    };
    for (const Case& c : cases) {
        // The vector's size sets how many arguments the text must hold.
        std::vector<int32_t> values(c.count);
        EXPECT_EQ(ParseHostArguments(c.text, values), c.ok) << test::Utf8(c.text);
        if (c.ok) {
            EXPECT_EQ(values, c.values) << test::Utf8(c.text);
        }
    }
}

// A server on another thread that answers one request with `answer`.
std::thread AnswerOne(SessionServer& server, SessionAnswer answer, SessionRequest& received) {
    // `server` and `received` are taken by reference, so the caller must join before either goes
    // away. The thread waits up to 5 seconds for a peer and for each part of the request, then
    // answers within 2 seconds and closes. A failed ASSERT ends only the thread's lambda.
    return std::thread([&server, answer, &received] {
        pollfd entry{server.ListenFd(), POLLIN, 0};
        ASSERT_GT(poll(&entry, 1, 5000), 0);
        int fd = server.AcceptPeer();
        ASSERT_GE(fd, 0);
        SessionRequestReader reader;
        SessionRequestReader::State state = SessionRequestReader::State::NeedMore;
        while (state == SessionRequestReader::State::NeedMore) {
            pollfd in{fd, POLLIN, 0};
            ASSERT_GT(poll(&in, 1, 5000), 0);
            state = ReadSessionRequest(fd, reader);
        }
        ASSERT_EQ(state, SessionRequestReader::State::Complete);
        received = reader.Request();
        WriteSessionAnswer(fd, answer, 2000ms);
        close(fd);
    });
}

TEST(HostLinkClient, TakesTextsAndRefusesAnOversizeAnswer) {
    test::TempDir dir;
    std::u16string error;
    SessionServer server;
    ASSERT_TRUE(server.Listen(dir.path(), kHostLinkSocketName, error));
    HostLink link(dir.path());

    SessionRequest received;
    std::thread serving = AnswerOne(server, {1, EncodeHostText(u"Smith, J. (2001)")}, received);
    EXPECT_EQ(link.ShortDescription(41), u"Smith, J. (2001)");
    serving.join();
    EXPECT_EQ(received.kind, kHostLinkMainWindow | kHostShortDescription);
    // The handle travels as its decimal text.
    EXPECT_EQ(received.text, u"41");

    // The data is longer than a client takes: no answer at all.
    serving = AnswerOne(server, {1, std::vector<uint8_t>(kMaxAnswerData + 2, 0x41)}, received);
    EXPECT_FALSE(link.RecordText(3));
    serving.join();

    // A block that is not a whole number of integers is no block.
    serving = AnswerOne(server, {1, std::vector<uint8_t>{3, 0, 0, 0, 1}}, received);
    // Starts non-empty to show that a failed read leaves the block empty.
    std::vector<int32_t> block{9};
    EXPECT_FALSE(link.SelectedTitles(block));
    EXPECT_TRUE(block.empty());
    serving.join();
}

TEST(HostLinkClient, NoProgramNoAnswers) {
    test::TempDir dir;
    // Nothing listens in the empty folder, so every request fails: false, no text, or -1.
    HostLink link(dir.path());
    EXPECT_FALSE(link.FindMainWindow());
    std::vector<int32_t> block;
    EXPECT_FALSE(link.SelectedTitles(block));
    EXPECT_EQ(link.FindUuid(u"{X}"), -1);
    EXPECT_FALSE(link.RecordText(0));
    EXPECT_FALSE(link.LogMessage(u"x"));
    EXPECT_FALSE(link.ShowBalloon(u"x"));
    EXPECT_FALSE(link.FetchRecordByUuid(u"{X}"));
}

TEST(HostLinkClient, StartingTheProgramNeedsADisplay) {
    // Both variables are saved so that only the ones that were set before are set again at the
    // end.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string oldDisplay = display ? display : "";
    const std::string oldWayland = wayland ? wayland : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    test::TempDir dir;
    HostLink link(dir.path());
    std::u16string error;
    EXPECT_FALSE(link.StartProgram(error));
    EXPECT_NE(error.find(u"Unable to run the host Vellox application\n"), std::u16string::npos);
    EXPECT_NE(error.find(u"neither DISPLAY nor WAYLAND_DISPLAY"), std::u16string::npos);
    if (display) {
        setenv("DISPLAY", oldDisplay.c_str(), 1);
    }
    if (wayland) {
        setenv("WAYLAND_DISPLAY", oldWayland.c_str(), 1);
    }
}

} // namespace
} // namespace vellox
