// Bibliant - personal reference manager.
// The scrambled text container: header checks, the three versions, line ends, write failures.
#include "store/CEfileWriter.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace vellox;
using namespace vellox::test;

namespace {

// Opens a fresh reader and collects lines until ReadLine returns false. A failed open is recorded
// as a non-fatal expectation together with the reader's error text, and the helper then returns
// whatever was read.
std::vector<std::u16string> ReadAllLines(const std::filesystem::path& path) {
    CEfileReader reader;
    std::u16string error;
    EXPECT_TRUE(reader.Open(path, error)) << Utf8(error);
    std::vector<std::u16string> lines;
    std::u16string line;
    while (reader.ReadLine(line)) {
        lines.push_back(line);
    }
    return lines;
}

// The random source is installed only when one is given, so callers that pass nothing leave the
// writer's own source in place. Each ASSERT here ends only this helper, not the calling test.
void WriteContainer(const std::filesystem::path& path, int version, std::u16string_view text,
                    std::function<uint16_t()> random = {}) {
    CEfileWriter writer(version);
    if (random) {
        writer.SetRandomSource(std::move(random));
    }
    std::u16string error;
    ASSERT_TRUE(writer.Create(path, error)) << Utf8(error);
    ASSERT_TRUE(writer.WriteString(text));
    ASSERT_TRUE(writer.Close(error)) << Utf8(error);
}

// Builds the ten header bytes, each field little-endian: four for the format number, two for the
// check word and four for the body length. For example, a length of 8 gives the bytes 08 00 00 00.
std::string Header(uint32_t format, uint16_t check, uint32_t length) {
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(format >> (8 * i));
    for (int i = 0; i < 2; ++i)
        bytes += static_cast<char>(check >> (8 * i));
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(length >> (8 * i));
    return bytes;
}

TEST(Container, Version0LayoutAndCheckWord) {
    TempDir dir;
    WriteContainer(dir.path() / "ab.e", 0, u"AB\n");
    std::string bytes = ReadFile(dir.path() / "ab.e");
    // The ten header bytes plus three characters of two bytes each make 16.
    ASSERT_EQ(bytes.size(), 16u);
    // Reads a little-endian 16-bit word. The cast to unsigned char keeps a byte above 0x7F from
    // sign-extending into the high half.
    auto word = [&](size_t offset) {
        return static_cast<uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                     static_cast<unsigned char>(bytes[offset + 1]) << 8);
    };
    // The format number spans the first two words, low word first.
    EXPECT_EQ(word(0) | word(2) << 16, 64517u);
    // The length field counts body bytes: three characters times two is 6.
    EXPECT_EQ(word(6) | word(8) << 16, 6u);
    uint16_t a = word(10), b = word(12), lf = word(14);
    // Each character is stored as its code plus the key, kept to 16 bits.
    EXPECT_EQ(a, static_cast<uint16_t>(u'A' + kContainerKey));
    EXPECT_EQ(lf, static_cast<uint16_t>(u'\n' + kContainerKey));
    // For this body, the check word is the XOR of every stored word.
    EXPECT_EQ(word(4), static_cast<uint16_t>(a ^ b ^ lf));
    // The line feed ends the line and is not part of what is read back.
    EXPECT_EQ(ReadAllLines(dir.path() / "ab.e"), std::vector<std::u16string>{u"AB"});
}

// The bytes the crash-safe writers store are those the file writer writes.
TEST(Container, BytesInMemoryMatchTheWrittenFile) {
    TempDir dir;
    for (std::u16string_view text :
         {std::u16string_view(u""), std::u16string_view(u"one line"),
          std::u16string_view(
              u"Vellox .article File Specification 1.0\nM\u00FCller\r\n\U0001F600")}) {
        SCOPED_TRACE(Utf8(text));
        const std::filesystem::path path = dir.path() / "file";
        WriteContainer(path, 0, text);
        // The cases are an empty text, a single line with no feed, and text with CR LF and a
        // surrogate pair.
        EXPECT_EQ(ContainerBytes(text), ReadFile(path));
    }
}

TEST(Container, EveryVersionReadsBackTheSameText) {
    TempDir dir;
    const std::u16string text = u"Title line\nΨυχή 心理学 \U0001F600\n\nlast line without feed";
    const std::vector<std::u16string> expected = {u"Title line", u"Ψυχή 心理学 \U0001F600", u"",
                                                  u"last line without feed"};
    for (int version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        auto path = dir.path() / ("v" + std::to_string(version) + ".e");
        WriteContainer(path, version, text);
        EXPECT_EQ(ReadAllLines(path), expected);
        CEfileReader reader;
        std::u16string error;
        ASSERT_TRUE(reader.Open(path, error));
        // The reader reports the version that the writer was given.
        EXPECT_EQ(reader.Version(), version);
    }
}

TEST(Container, LongTextsCrossBufferBoundaries) {
    TempDir dir;
    std::u16string text;
    std::vector<std::u16string> lines;
    // Line i holds i % 97 copies of one letter followed by CR, and is written with a line feed
    // after it. For example, i = 28 gives 28 'c' characters. The 3000 lines add up to well over
    // one buffer of either side.
    for (int i = 0; i < 3000; ++i) {
        lines.push_back(
            std::u16string(static_cast<size_t>(i % 97), static_cast<char16_t>(u'a' + i % 26)) +
            u"\r");
        text += lines.back() + u"\n";
        lines.back().pop_back(); // the carriage return is dropped on reading
    }
    for (int version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        WriteContainer(dir.path() / "long.e", version, text);
        EXPECT_EQ(ReadAllLines(dir.path() / "long.e"), lines);
    }
}

// Readers share nothing they could trip over: several open at once on one thread, short and
// long files, each reads its own lines whatever the others do in between.
TEST(Container, ReadersOpenTogetherKeepTheirOwnLines) {
    TempDir dir;
    std::u16string longText;
    for (int i = 0; i < 400; ++i) {
        longText += u"long line " + std::u16string(static_cast<size_t>(i % 50), u'x') + u"\n";
    }
    WriteContainer(dir.path() / "short.e", 0, u"first\r\nsecond");
    WriteContainer(dir.path() / "long.e", 0, longText);
    WriteContainer(dir.path() / "other.e", 0, u"one\ntwo\nthree");
    CEfileReader shortFile, longFile, other;
    std::u16string error;
    ASSERT_TRUE(shortFile.Open(dir.path() / "short.e", error));
    ASSERT_TRUE(longFile.Open(dir.path() / "long.e", error));
    std::u16string a, b, c;
    ASSERT_TRUE(shortFile.ReadLine(a));
    ASSERT_TRUE(longFile.ReadLine(b));
    EXPECT_EQ(a, u"first");
    EXPECT_EQ(b, u"long line ");
    shortFile.Close(); // its buffer may serve the next file opened
    ASSERT_TRUE(other.Open(dir.path() / "other.e", error));
    // Starts at 1 because the first line of the long file was already read above.
    int longLines = 1;
    std::vector<std::u16string> others;
    // The two readers alternate until both report the end. This relies on an exhausted reader
    // continuing to return false.
    while (true) {
        const bool gotLong = longFile.ReadLine(b);
        const bool gotOther = other.ReadLine(c);
        longLines += gotLong ? 1 : 0;
        if (gotOther) {
            others.push_back(c);
        }
        if (!gotLong && !gotOther) {
            break;
        }
    }
    EXPECT_EQ(longLines, 400);
    EXPECT_EQ(others, (std::vector<std::u16string>{u"one", u"two", u"three"}));
    // The short file, closed earlier, opens again with a fresh reader and reads from its start.
    EXPECT_EQ(ReadAllLines(dir.path() / "short.e"),
              (std::vector<std::u16string>{u"first", u"second"}));
}

TEST(Container, Version2ReadsEveryFillerCount) {
    TempDir dir;
    // A random source that walks the filler count through 0..4 (the count is drawn second).
    uint16_t next = 0;
    int draws = 0;
    auto random = [&]() -> uint16_t {
        ++draws;
        // Multiplying by 7919 spreads successive draws apart. Draws 0, 1 and 2 give 0, 7919 and
        // 15838, wrapped to 16 bits.
        return static_cast<uint16_t>(next++ * 7919u);
    };
    std::u16string text(200, u'x');
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(u'a' + i % 26);
    }
    WriteContainer(dir.path() / "v2.e", 2, text, random);
    EXPECT_EQ(ReadAllLines(dir.path() / "v2.e"), std::vector<std::u16string>{text});
    // For 200 characters, more than 600 draws means the writer consults the source more than three
    // times per character on average.
    EXPECT_GT(draws, 600);
}

TEST(Container, LineEndsAndEmptyBodies) {
    TempDir dir;
    const struct {
        std::u16string text;
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"a\r\nb\r\n", {u"a", u"b"}},
        {u"a\rb\nc", {u"ab", u"c"}},
        {u"one\n", {u"one"}},
        {u"\n", {u""}},
        {u"", {}},
        // Characters whose stored words wrap around 16 bits (at and above 0x10000 less the key)
        // next to ones that do not, a NUL, and carriage returns at every place of a group of
        // four characters.
        {std::u16string(u"\uFFFF\uD1A5a") + u'\0' + u"x\uD1A4\u2E5B\uFFFE\rz\n\r\r\r\rend\r",
         {std::u16string(u"\uFFFF\uD1A5a") + u'\0' + u"x\uD1A4\u2E5B\uFFFEz", u"end"}},
        {u"ab\rcdefg\rhijk\r\nlmnopqrs", {u"abcdefghijk", u"lmnopqrs"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.text));
        WriteContainer(dir.path() / "l.e", 0, c.text);
        EXPECT_EQ(ReadAllLines(dir.path() / "l.e"), c.lines);
    }
}

TEST(Container, RejectsBadHeadersNamingOnlyTheFile) {
    TempDir dir;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"low.e", Header(64516, 0, 0)},
        {"high.e", Header(64520, 0, 0)},
        {"short.e", Header(64517, 0, 0).substr(0, 9)},
        {"empty.e", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir.path() / c.name, c.bytes);
        CEfileReader reader;
        std::u16string error;
        EXPECT_FALSE(reader.Open(dir.path() / c.name, error));
        // The message names only the file name, not its folder, and the reader stays closed.
        EXPECT_EQ(error, u"File " + U16(c.name) + u" has invalid format");
        EXPECT_FALSE(reader.IsOpen());
    }
    CEfileReader reader;
    std::u16string error;
    EXPECT_FALSE(reader.Open(dir.path() / "missing.library", error));
    // A missing file gets a message different from the one for a bad header.
    EXPECT_EQ(error, u"File missing.library could not be found.");

    // A valid header with a body cut inside a group drops the partial group.
    WriteFile(dir.path() / "cut.e", Header(64518, 0, 8) + std::string("\x01\x00\x42\x00\x05", 5));
    EXPECT_EQ(ReadAllLines(dir.path() / "cut.e"), std::vector<std::u16string>{u"A"});
}

TEST(Container, AWriteFailureIsReported) {
    // /dev/full accepts the open and fails every write with "No space left on device".
    CEfileWriter writer(0);
    std::u16string error;
    ASSERT_TRUE(writer.Create("/dev/full", error));
    // 100000 characters exceed one buffer, so a write happens inside this call. Its result is not
    // checked; the next call must already fail.
    writer.WriteString(std::u16string(100000, u'x')); // more than one buffer
    EXPECT_FALSE(writer.WriteString(u"more"));
    EXPECT_FALSE(writer.Close(error));
    EXPECT_FALSE(error.empty());

    CEfileWriter small(0);
    ASSERT_TRUE(small.Create("/dev/full", error));
    // Text that fits in the buffer reaches no write yet, so the call succeeds.
    EXPECT_TRUE(small.WriteString(u"fits in the buffer"));
    EXPECT_FALSE(small.Close(error)); // the failure shows when the buffer is written
    EXPECT_FALSE(error.empty());

    CEfileWriter nowhere(0);
    // Create fails when the folder does not exist, and it fills the error text.
    EXPECT_FALSE(nowhere.Create("/nonexistent-folder/x.e", error));
    EXPECT_FALSE(error.empty());
}

} // namespace
