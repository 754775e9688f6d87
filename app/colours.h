// Bibliant - personal reference manager.
// The colour chooser's per-user file: the 16 custom colours, the last chosen colour and a
// marker, as eighteen 32-bit little-endian values (72 bytes; red in the low byte).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vellox {

struct ColourSettings {
    static constexpr uint32_t kMarker = 13283488;     // red 160, green 176, blue 202
    static constexpr uint32_t kDefaultLast = 5281535; // red 255, green 150, blue 80
    static constexpr uint32_t kDefaultCustom = 0xFFFFFF;
    static constexpr size_t kFileSize = 72;

    std::array<uint32_t, 16> custom = MakeDefaultCustom();
    uint32_t last = kDefaultLast;

private:
    static constexpr std::array<uint32_t, 16> MakeDefaultCustom() {
        std::array<uint32_t, 16> colours{};
        colours.fill(kDefaultCustom);
        return colours;
    }
};

// "<user name>.colors", or "def_user.colors" when the user name is empty, in `folder`.
std::filesystem::path ColoursFilePath(const std::filesystem::path& folder,
                                      std::u16string_view userName);

// Takes the file's values only when 72 bytes can be read and the last one is the marker;
// otherwise `settings` keeps what it holds and the result is false.
bool LoadColours(const std::filesystem::path& path, ColourSettings& settings);
// Writes the whole file (through a temporary file that replaces it). False with the system's
// error text in `error` on failure.
bool SaveColours(const std::filesystem::path& path, const ColourSettings& settings,
                 std::u16string& error);

} // namespace vellox
