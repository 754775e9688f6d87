// Bibliant - personal reference manager.
// The three reading modes on answers held in memory (the session's answers are read the same
// way; see internet_session_test.cpp for those).
#include "online/ResponseReader.h"

#include <atomic>
#include <gtest/gtest.h>
#include <vector>

namespace vellox {
namespace {

// Calls NextChar until it returns false. The loop cannot tell completion from failure or
// cancellation, so each test reads that afterwards from the reader's status.
std::u16string ReadAllChars(ResponseReader& reader) {
    std::u16string text;
    char16_t c = 0;
    while (reader.NextChar(c)) {
        text += c;
    }
    return text;
}

// Calls NextLine until it returns false. The same `line` buffer is reused, and each push_back
// copies what it holds at that moment.
std::vector<std::u16string> ReadAllLines(ResponseReader& reader) {
    std::vector<std::u16string> lines;
    std::u16string line;
    while (reader.NextLine(line)) {
        lines.push_back(line);
    }
    return lines;
}

// A byte above 0x7F, held in a signed char, widens with its sign. So 0xE9 becomes 0xFFE9 and 0x80
// becomes 0xFF80, which is 0xFF00 plus the byte. ASCII bytes pass through unchanged.
TEST(ResponseReaderBytes, EachByteIsOneCharacterHighBytesSignExtended) {
    MemoryResponseStream stream(std::string("<Count>7</Count>\xE9\x80\n", 19), 3);
    ResponseReader reader(stream);
    const std::u16string text = ReadAllChars(reader);
    EXPECT_EQ(text, std::u16string(u"<Count>7</Count>\uFFE9\uFF80\n"));
    EXPECT_EQ(reader.GetStatus(), ResponseReader::Status::Complete);
}

// The stream stops after 9 of its 19 bytes: "<Count>12" is exactly 9 characters. In byte mode the
// stream's reason is passed on as is, with no leading line added.
TEST(ResponseReaderBytes, AnAnswerCutShortIsAFailureWithTheStreamsReason) {
    MemoryResponseStream stream("<Count>1234</Count>", MemoryResponseStream::npos, 9,
                                u"transfer closed with 10 bytes remaining to read");
    ResponseReader reader(stream);
    EXPECT_EQ(ReadAllChars(reader), u"<Count>12");
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(reader.Error(), u"transfer closed with 10 bytes remaining to read");
}

// The callback counts its calls and answers true from the fourth call. Three characters arrive, so
// the check runs before each read and not after it. A cancel is not reported as a failure.
TEST(ResponseReaderBytes, CancellationIsCheckedBeforeEachCharacter) {
    MemoryResponseStream stream("abcdefgh");
    int asked = 0;
    ResponseReader reader(stream, [&asked] { return ++asked > 3; });
    EXPECT_EQ(ReadAllChars(reader), u"abc");
    EXPECT_TRUE(reader.Cancelled());
    EXPECT_FALSE(reader.Failed());
}

// "\r\n\n" gives a line ending in '\r' followed by an empty line. The line of invalid bytes is
// dropped without failing the read. "last" has no trailing line feed but still counts as a line.
TEST(ResponseReaderLines, LinesAreUtf8WithTheLineFeedDroppedAndCarriageReturnKept) {
    MemoryResponseStream stream("<Title>Caf\xC3\xA9</Title>\r\n\n\xFF\xFE broken\nlast", 5);
    ResponseReader reader(stream);
    const std::vector<std::u16string> lines = ReadAllLines(reader);
    ASSERT_EQ(lines.size(), 3u); // the line that is not UTF-8 is skipped
    EXPECT_EQ(lines[0], u"<Title>Caf\u00e9</Title>\r");
    EXPECT_EQ(lines[1], u"");
    EXPECT_EQ(lines[2], u"last");
    EXPECT_EQ(reader.GetStatus(), ResponseReader::Status::Complete);
}

// The cut after 6 bytes falls inside "two". The partial "tw" is still handed out as a line before
// the failure ends the reading. The error gets a generic first line before the stream's reason.
TEST(ResponseReaderLines, AFailureEndsTheLinesAndSaysFileAccessError) {
    MemoryResponseStream stream("one\ntwo\nthree\n", MemoryResponseStream::npos, 6,
                                u"Connection reset by peer");
    ResponseReader reader(stream);
    const std::vector<std::u16string> lines = ReadAllLines(reader);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"one", u"tw"}));
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(reader.Error(), u"There was a file access error.\nConnection reset by peer");
}

// The last line is a lone lead byte, which does not decode, so it is skipped. The reading still
// ends as Complete, not Failed.
TEST(ResponseReaderLines, AnUndecodableLastLineEndsTheReading) {
    MemoryResponseStream stream("ok\n\xC3");
    ResponseReader reader(stream);
    EXPECT_EQ(ReadAllLines(reader), std::vector<std::u16string>{u"ok"});
    EXPECT_EQ(reader.GetStatus(), ResponseReader::Status::Complete);
}

// Bytes in the 0x80–0x9F range map to characters beyond U+00FF, as the expected text shows. So
// this mode is not a plain byte-to-code-unit copy.
TEST(ResponseReaderChunks, Windows1252BytesBecomeTheirCharacters) {
    MemoryResponseStream stream("Caf\xE9 \x80 \x93quoted\x94");
    ResponseReader reader(stream);
    std::u16string text;
    ASSERT_TRUE(reader.ReadChunks(ResponseReader::ChunkEncoding::Windows1252, text));
    EXPECT_EQ(text, u"Caf\u00e9 \u20ac \u201cquoted\u201d");
}

// A padding of kChunkSize - before leaves exactly `before` bytes of the character in the first
// block. For example, the four-byte character with before = 1 puts one byte at the end of block
// one and three in block two. The inner loop covers every split point.
TEST(ResponseReaderChunks, ACharacterSplitBetweenBlocksIsDecodedWhole) {
    // Two- three- and four-byte characters, each put across the 5000-byte block boundary.
    const std::string characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x93\x96"};
    const std::u16string expected[] = {u"\u00e9", u"\u20ac", u"\U0001F4D6"};
    for (size_t k = 0; k < 3; ++k) {
        for (size_t before = 1; before < characters[k].size(); ++before) {
            SCOPED_TRACE(std::to_string(k) + "/" + std::to_string(before));
            const std::string padding(ResponseReader::kChunkSize - before, 'a');
            MemoryResponseStream stream(padding + characters[k] + "z");
            ResponseReader reader(stream);
            std::u16string text;
            ASSERT_TRUE(reader.ReadChunks(ResponseReader::ChunkEncoding::Utf8, text));
            // Widening the padding char by char is enough here because 'a' is ASCII.
            EXPECT_EQ(text, std::u16string(padding.begin(), padding.end()) + expected[k] + u"z");
        }
    }
}

// One byte arrives per read. The invalid 0xFF and the truncated three-byte character at the end
// each become a single U+FFFD and are not dropped. ReadChunks still returns true.
TEST(ResponseReaderChunks, SmallReadsAndBadBytesAndACutOffCharacter) {
    MemoryResponseStream stream("\xC3\xA9t\xC3\xA9 \xFF ok \xE2\x82", 1);
    ResponseReader reader(stream);
    std::u16string text;
    ASSERT_TRUE(reader.ReadChunks(ResponseReader::ChunkEncoding::Utf8, text));
    EXPECT_EQ(text, u"\u00e9t\u00e9 \uFFFD ok \uFFFD");
}

// The first case fails after 7000 of 12000 bytes, and the 7000 characters already decoded are kept
// in `text`. In the second, the callback answers true on its second call. Exactly one kChunkSize
// block is decoded, so cancellation is checked once per block.
TEST(ResponseReaderChunks, FailureAndCancellationAreNotSuccess) {
    {
        MemoryResponseStream stream(std::string(12000, 'x'), MemoryResponseStream::npos, 7000);
        ResponseReader reader(stream);
        std::u16string text;
        EXPECT_FALSE(reader.ReadChunks(ResponseReader::ChunkEncoding::Utf8, text));
        EXPECT_TRUE(reader.Failed());
        EXPECT_EQ(text.size(), 7000u);
    }
    {
        MemoryResponseStream stream(std::string(12000, 'x'));
        int asked = 0;
        ResponseReader reader(stream, [&asked] { return ++asked > 1; });
        std::u16string text;
        EXPECT_FALSE(reader.ReadChunks(ResponseReader::ChunkEncoding::Utf8, text));
        EXPECT_TRUE(reader.Cancelled());
        EXPECT_EQ(text.size(), ResponseReader::kChunkSize);
    }
}

} // namespace
} // namespace vellox
