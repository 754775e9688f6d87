// Bibliant - personal reference manager.
// Field text escaping. Title files and Word documents written years ago hold text escaped
// this way, so both directions must stay exactly as they are.
#include "store/field_escape.h"

#include "styles/text/string_tools.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vellox {

namespace {

constexpr std::u16string_view kFileNameCharacters = u"\"*/:<>?\\|";

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    return -1;
}

void AppendCode(std::u16string& out, char16_t c) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    out += u'@';
    out += kDigits[(c >> 12) & 0xF];
    out += kDigits[(c >> 8) & 0xF];
    out += kDigits[(c >> 4) & 0xF];
    out += kDigits[c & 0xF];
}

// Whether `text` holds an '@'. Every value of every title file is asked this when a library
// loads, so four units are compared at a time (a zero 16-bit lane of the difference).
bool HoldsEscape(std::u16string_view text) {
    size_t i = 0;
    if constexpr (sizeof(char16_t) == 2) {
        constexpr uint64_t kOnes = 0x0001000100010001ULL;
        constexpr uint64_t kHighs = 0x8000800080008000ULL;
        constexpr uint64_t kAts = kOnes * u'@';
        for (; i + 4 <= text.size(); i += 4) {
            uint64_t group;
            std::memcpy(&group, text.data() + i, sizeof group);
            const uint64_t diff = group ^ kAts;
            if (((diff - kOnes) & ~diff & kHighs) != 0) {
                return true;
            }
        }
    }
    for (; i < text.size(); ++i) {
        if (text[i] == u'@') {
            return true;
        }
    }
    return false;
}

} // namespace

std::u16string EscapeFieldText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (IsWordChar(c)) {
            out += c;
        } else if (c == u'@') {
            out += u"@@";
        } else if (!IsPrintable(c) || kFileNameCharacters.find(c) != std::u16string_view::npos) {
            AppendCode(out, c);
        } else {
            out += c;
        }
    }
    return out;
}

std::u16string UnescapeFieldText(std::u16string_view text) {
    if (!HoldsEscape(text)) {
        return std::u16string(text); // most values hold no escape
    }
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c != u'@' || i + 1 >= text.size()) {
            out += c;
            ++i;
            continue;
        }
        if (text[i + 1] == u'@') {
            out += u'@';
            i += 2;
            continue;
        }
        if (HexValue(text[i + 1]) < 0) {
            out += c;
            ++i;
            continue;
        }
        unsigned code = 0;
        const std::size_t end = std::min(text.size(), i + 5);
        for (std::size_t k = i + 1; k < end && HexValue(text[k]) >= 0; ++k) {
            code = code * 16 + static_cast<unsigned>(HexValue(text[k]));
        }
        out += static_cast<char16_t>(code);
        i = end;
    }
    return out;
}

} // namespace vellox
