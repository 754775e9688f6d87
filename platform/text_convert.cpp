// Bibliant - personal reference manager.
// UTF-8 <-> UTF-16 with ICU; malformed input becomes U+FFFD.
#include "platform/text_convert.h"

#include <unicode/ustring.h>

namespace vellox {

namespace {

// File names, field names and most text are ASCII, which converts one unit for one byte.
bool IsAscii(std::string_view text) {
    for (char c : text) {
        // The byte is compared as unsigned because char may be signed, where 0x80 and above would
        // read as negative.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool IsAscii(std::u16string_view text) {
    for (char16_t c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

std::u16string FromUtf8(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    if (IsAscii(text)) {
        // Each ASCII byte becomes exactly one UTF-16 unit of the same value.
        return std::u16string(text.begin(), text.end());
    }
    // UTF-8 never needs more UTF-16 units than bytes: 1 to 3 bytes give one unit and 4 bytes give
    // two. A U+FFFD substitute is a single unit, so text.size() is always enough.
    std::u16string out(text.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                         &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                         &status);
    // On failure the result is empty, not a partial conversion.
    if (U_FAILURE(status)) {
        return {};
    }
    out.resize(static_cast<size_t>(length));
    return out;
}

std::string ToUtf8(std::u16string_view text) {
    if (text.empty()) {
        return {};
    }
    if (IsAscii(text)) {
        std::string out(text.size(), '\0');
        for (size_t i = 0; i < text.size(); ++i) {
            out[i] = static_cast<char>(text[i]);
        }
        return out;
    }
    // One UTF-16 unit needs at most 3 UTF-8 bytes, and a surrogate pair needs 4 for two units. A
    // U+FFFD substitute is also 3 bytes, so three bytes per unit is enough.
    std::string out(text.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length,
                       reinterpret_cast<const UChar*>(text.data()),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) {
        return {};
    }
    out.resize(static_cast<size_t>(length));
    return out;
}

std::u16string FromCodePage1252(std::string_view bytes) {
    // Bytes 0x80 to 0x9F are looked up at index byte - 0x80, so 0x85 uses kHigh[5]. Every other
    // byte becomes the code point of equal value, so 0xE9 gives U+00E9.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::u16string text;
    // Each byte yields exactly one unit, so this reservation is exact.
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : static_cast<char16_t>(byte);
    }
    return text;
}

} // namespace vellox
