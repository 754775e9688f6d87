// Bibliant - personal reference manager.
// The colours file.
#include "app/colours.h"

#include "platform/safe_write.h"
#include "platform/system.h"
#include "platform/text_convert.h"

#include <cerrno>
#include <cstdio>

namespace vellox {

// The user name becomes the file name as UTF-8, so "Ann" gives folder/"Ann.colors" and an empty
// name gives folder/"def_user.colors".
std::filesystem::path ColoursFilePath(const std::filesystem::path& folder,
                                      std::u16string_view userName) {
    std::string name = ToUtf8(userName);
    // A name that would step out of the folder is not a usable file name.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        name = "def_user";
    }
    return folder / (name + ".colors");
}

bool LoadColours(const std::filesystem::path& path, ColourSettings& settings) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    unsigned char bytes[ColourSettings::kFileSize];
    size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    if (got != sizeof bytes) {
        return false;
    }
    // Value i is built from bytes 4i to 4i+3 with the first byte lowest, so the bytes 01 02 03 04
    // give 0x04030201.
    uint32_t values[18];
    for (size_t i = 0; i < 18; ++i) {
        values[i] = static_cast<uint32_t>(bytes[4 * i]) |
                    static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                    static_cast<uint32_t>(bytes[4 * i + 2]) << 16 |
                    static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
    }
    if (values[17] != ColourSettings::kMarker) {
        return false;
    }
    // Values 0 to 15 are the custom colours and value 16 is the last colour, which is the same
    // order SaveColours writes them in.
    for (size_t i = 0; i < 16; ++i) {
        settings.custom[i] = values[i];
    }
    settings.last = values[16];
    return true;
}

bool SaveColours(const std::filesystem::path& path, const ColourSettings& settings,
                 std::u16string& error) {
    unsigned char bytes[ColourSettings::kFileSize];
    // This is the inverse of the load: byte b of slot `index` holds bits 8b to 8b+7, so 0x04030201
    // is written as 01 02 03 04.
    auto put = [&bytes](size_t index, uint32_t value) {
        for (size_t b = 0; b < 4; ++b) {
            bytes[4 * index + b] = static_cast<unsigned char>(value >> (8 * b));
        }
    };
    for (size_t i = 0; i < 16; ++i) {
        put(i, settings.custom[i]);
    }
    put(16, settings.last);
    put(17, ColourSettings::kMarker);

    int failure = 0;
    if (!SafeWriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes),
                       SafeWriteOptions{}, failure)) {
        // SafeWriteFile may fail without setting an error number, and EIO is then used so that the
        // text names a system error rather than code 0.
        error = SystemErrorText(failure ? failure : EIO);
        return false;
    }
    return true;
}

} // namespace vellox
