// Bibliant - personal reference manager.
// The colours file and the colour chooser.
#include "app/colours.h"
#include "app/vellox_lib.h"
#include "platform/main_thread.h"
#include "platform/system.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace vellox;
using namespace vellox::test;

namespace {

// Builds a colours file image of sixteen 32-bit custom colours, then `last`, then `marker`, each
// little-endian, and cuts or pads it to `size` bytes. Custom entry i is 0x010101 times i, so entry
// 3 is 0x030303, stored as 03 03 03 00. With the default size, 18 words of four bytes fill exactly
// 72 bytes, which puts `last` at offset 64 and the marker at 68.
std::string ColoursBytes(uint32_t last, uint32_t marker, size_t size = 72) {
    std::string bytes;
    auto put = [&](uint32_t v) {
        // The lowest byte goes first: b = 0 takes bits 0-7, b = 3 takes bits 24-31.
        for (int b = 0; b < 4; ++b) {
            bytes += static_cast<char>((v >> (8 * b)) & 0xFF);
        }
    };
    for (uint32_t i = 0; i < 16; ++i) {
        put(0x010101 * i);
    }
    put(last);
    put(marker);
    // resize truncates a longer image and pads a shorter one with zero bytes, so a size of 71
    // drops the marker's last byte.
    bytes.resize(size);
    return bytes;
}

} // namespace

// Each case loads into fresh settings. A rejected file must leave the defaults untouched, which
// the test sees in `last` and in custom[3] staying 0xFFFFFF, so a bad file is never partly
// applied.
TEST(ColoursFile, AcceptedOnlyWhole72BytesWithTheMarker) {
    TempDir dir;
    const struct {
        const char* name;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"good", ColoursBytes(0x123456, 13283488), true},
        {"71 bytes", ColoursBytes(0x123456, 13283488, 71), false},
        {"wrong marker", ColoursBytes(0x123456, 13283489), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir.path() / "x.colors", c.bytes);
        ColourSettings settings;
        EXPECT_EQ(LoadColours(dir.path() / "x.colors", settings), c.accepted);
        // When the file is accepted, `last` is the word at offset 64 and custom[3] is 0x030303
        // from the builder's pattern.
        EXPECT_EQ(settings.last, c.accepted ? 0x123456u : ColourSettings::kDefaultLast);
        EXPECT_EQ(settings.custom[3], c.accepted ? 0x030303u : 0xFFFFFFu);
    }
    // A file that does not exist is rejected in the same way as a malformed one.
    ColourSettings none;
    EXPECT_FALSE(LoadColours(dir.path() / "missing.colors", none));
}

TEST(ColoursFile, NamedAfterTheUserOrDefUser) {
    EXPECT_EQ(ColoursFilePath("/f", u"ann"), std::filesystem::path("/f/ann.colors"));
    EXPECT_EQ(ColoursFilePath("/f", u""), std::filesystem::path("/f/def_user.colors"));
    // An empty user name and ".." both fall back to def_user, so the name can never lead the path
    // out of the folder.
    EXPECT_EQ(ColoursFilePath("/f", u".."), std::filesystem::path("/f/def_user.colors"));
}

TEST(ChooseColour, OkRewritesTheFileWithTheNewLastColour) {
    ManualLoop loop;
    ScriptedUi ui;
    Cvellox_libApp app(ui, loop);
    app.Start();
    // The file is named after the logged-on user.
    EXPECT_EQ(app.ColoursFile().filename(), Utf8(UserName()) + ".colors");
    ui.PushColour(0x00FF00u);
    uint32_t colour = 0xC0C0C0;
    ASSERT_TRUE(app.ChooseColour(colour));
    EXPECT_EQ(colour, 0x00FF00u);
    std::string bytes = ReadFile(app.ColoursFile());
    ASSERT_EQ(bytes.size(), 72u);
    // Bytes 64 to 71 hold the new last colour and the marker. Comparing them with the builder's
    // bytes checks both their position and their byte order.
    EXPECT_EQ(bytes.substr(64, 8), ColoursBytes(0x00FF00, 13283488).substr(64, 8));

    // A second application object reads the chosen colour back.
    Cvellox_libApp second(ui, loop);
    second.Start();
    EXPECT_EQ(second.Colours().last, 0x00FF00u);
}

TEST(ChooseColour, CancelKeepsTheColour) {
    ManualLoop loop;
    ScriptedUi ui;
    Cvellox_libApp app(ui, loop);
    app.Start();
    ui.PushColour(std::nullopt);
    uint32_t colour = 0xC0C0C0;
    EXPECT_FALSE(app.ChooseColour(colour));
    EXPECT_EQ(colour, 0xC0C0C0u);
}

TEST(ChooseColour, UnwritableFileShowsTheBalloonAndTheChoiceStands) {
    ManualLoop loop;
    ScriptedUi ui;
    Cvellox_libApp app(ui, loop);
    app.Start();
    // A folder where the file should be makes the write fail, even for root.
    std::filesystem::remove(app.ColoursFile());
    // Creating a directory under the colours file's path turns that path into a folder, so opening
    // it as a file for writing fails.
    std::filesystem::create_directories(app.ColoursFile() / "blocker");
    ui.PushColour(0x0000FFu);
    uint32_t colour = 0;
    // The write fails, yet ChooseColour still returns true and hands back the chosen colour. The
    // failure only shows up as a balloon.
    EXPECT_TRUE(app.ChooseColour(colour));
    EXPECT_EQ(colour, 0x0000FFu);
    auto balloons = ui.Texts("balloon");
    ASSERT_EQ(balloons.size(), 1u);
    // rfind at position 0 is a prefix test. The size check that follows requires some error detail
    // after the newline.
    EXPECT_EQ(balloons[0].rfind(u"Could not save colors file.\n", 0), 0u);
    EXPECT_GT(balloons[0].size(), std::u16string(u"Could not save colors file.\n").size());
    // Removes the folder made at the colours file's path, together with its blocker.
    std::filesystem::remove_all(app.ColoursFile());
}
