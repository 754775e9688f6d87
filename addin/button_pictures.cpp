// Bibliant - personal reference manager.
// The toolbar buttons' pictures, drawn as character maps: "." white (the face), "l" light grey,
// "d" dark grey, "k" black, "b" blue, "r" red, "g" green, "y" yellow.
#include "addin/button_pictures.h"

#include <array>
#include <string_view>

namespace vellox {
namespace {

constexpr int kSize = 16;
using Map = std::array<std::string_view, kSize>;

// The main program: a closed book.
constexpr Map kMainProgram = {
    "................", "...kkkkkkkkkk...", "..kbbbbbbbbbbk..", "..kbbbbbbbbbbk..",
    "..kbb.....bbbk..", "..kbb.bbb.bbbk..", "..kbb.....bbbk..", "..kbb.bbb.bbbk..",
    "..kbb.....bbbk..", "..kbbbbbbbbbbk..", "..kbbbbbbbbbbk..", "..kbbbbbbbbbbk..",
    "..kdkkkkkkkkkk..", "..kdllllllllk...", "...kkkkkkkkkk...", "................"};
// Cite: a page with an opening quotation mark.
constexpr Map kCite = {
    "................", "..kkkkkkkkk.....", "..k.......kk....", "..k.......klk...",
    "..k.kk.kk.kkkk..", "..k.kk.kk....k..", "..k..k..k....k..", "..k.k..k.....k..",
    "..k..........k..", "..k.dddddddd.k..", "..k..........k..", "..k.dddddddd.k..",
    "..k..........k..", "..k.dddddd...k..", "..kkkkkkkkkkkk..", "................"};
// Update: a page with a green tick.
constexpr Map kUpdate = {
    "................", "..kkkkkkkkk.....", "..k.......kk....", "..k.......klk...",
    "..k.dddd..kkkk..", "..k..........k..", "..k.dddddd..gk..", "..k.........gg..",
    "..k.dddd...gg...", "..k..g....gg.k..", "..k..gg..gg..k..", "..k...gggg...k..",
    "..k....gg....k..", "..k..........k..", "..kkkkkkkkkkkk..", "................"};
// Edit: a pencil across a page.
constexpr Map kEdit = {
    "................", "..kkkkkkkkk.....", "..k.......kk....", "..k.......klk.kk",
    "..k.dddd..kkkkrk", "..k.........kyrk", "..k.dddd...kyyk.", "..k........kyk..",
    "..k.ddd...kyyk..", "..k.......kyk...", "..k......kyyk...", "..k......kyk....",
    "..k.....kllk....", "..k.....kkk.....", "..kkkkkkkkkkk...", "................"};

// Maps a map character to a 0x00RRGGBB colour. Any character not listed, '.' included, gives white
// 0xFFFFFF, and MapButtonColours later turns that white into the button face.
uint32_t ColourOf(char c) {
    switch (c) {
    case 'l':
        return 0xC0C0C0;
    case 'd':
        return 0x808080;
    case 'k':
        return 0x000000;
    case 'b':
        return 0x000080;
    case 'r':
        return 0xC00000;
    case 'g':
        return 0x008000;
    case 'y':
        return 0xFFD800;
    default:
        return 0xFFFFFF;
    }
}

// Builds the pixels row by row, top row first, 16 times 16 = 256 in all. A row shorter than 16
// characters is padded with white, and characters past the sixteenth are ignored.
ButtonPicture Draw(const Map& map) {
    ButtonPicture picture;
    picture.width = kSize;
    picture.height = kSize;
    picture.pixels.reserve(static_cast<size_t>(kSize) * kSize);
    for (std::string_view row : map) {
        for (int x = 0; x < kSize; ++x) {
            picture.pixels.push_back(ColourOf(x < static_cast<int>(row.size()) ? row[x] : '.'));
        }
    }
    return picture;
}

// `percent` of each component of `colour`.
uint32_t Scale(uint32_t colour, uint32_t percent) {
    // Each component is taken out, scaled and truncated. A face of 0xECE9D8 at 40 gives 236*40/100
    // = 94 (0x5E), 233*40/100 = 93 (0x5D) and 216*40/100 = 86 (0x56), so 0x5E5D56. With `percent`
    // at most 100, each part stays within 0..255 and the parts do not overlap when shifted back.
    const uint32_t red = ((colour >> 16) & 0xFF) * percent / 100;
    const uint32_t green = ((colour >> 8) & 0xFF) * percent / 100;
    const uint32_t blue = (colour & 0xFF) * percent / 100;
    return (red << 16) | (green << 8) | blue;
}

} // namespace

// Only the four ids listed have maps. Any other id gives a default-constructed picture, which
// callers can treat as empty.
ButtonPicture LoadButtonPicture(int id) {
    switch (id) {
    case kPictureMainProgram:
        return Draw(kMainProgram);
    case kPictureCite:
        return Draw(kCite);
    case kPictureUpdate:
        return Draw(kUpdate);
    case kPictureEdit:
        return Draw(kEdit);
    default:
        return {};
    }
}

ButtonPicture MapButtonColours(ButtonPicture picture, uint32_t buttonFace) {
    // The top byte of the face is dropped, so every mapped pixel comes out as 0x00RRGGBB.
    buttonFace &= 0xFFFFFF;
    const uint32_t light = Scale(buttonFace, 40);
    const uint32_t dark = Scale(buttonFace, 30);
    // Each pixel is tested once against its original value. A face that itself equals light grey
    // is therefore not mapped a second time to `light`. Black, blue, red, green and yellow keep
    // their own colours.
    for (uint32_t& pixel : picture.pixels) {
        // Only the low 24 bits are compared, so a pixel with a high byte set still matches and is
        // then replaced whole.
        switch (pixel & 0xFFFFFF) {
        case 0xFFFFFF:
            pixel = buttonFace;
            break;
        case 0xC0C0C0:
            pixel = light;
            break;
        case 0x808080:
            pixel = dark;
            break;
        default:
            break;
        }
    }
    return picture;
}

} // namespace vellox
