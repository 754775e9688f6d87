// Bibliant - personal reference manager.
// Field data as .docx files hold it (base64 in w:fldData), its hex copy after the code, and
// the field-type numbers of codes.
#include "addin/docx_model.h"
#include "platform/text_convert.h"

#include <array>
#include <cctype>

namespace vellox::docx {

namespace {

// The standard Base64 alphabet; a value of 0 to 63 indexes its character.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of the alphabet above; -1 marks a character outside it.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

// Accepts both digit cases; -1 marks a non-hex character.
int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// Checks lead bytes and the count of continuation bytes that follow. The lead byte 0xC0 and 0xC1
// and any lead above 0xF4 are rejected, and every sequence must be complete within the string.
bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        int follow = 0;
        if (c < 0x80) {
            follow = 0;
        } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
            follow = 1;
        } else if ((c & 0xF0) == 0xE0) {
            follow = 2;
        } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
            follow = 3;
        } else {
            return false;
        }
        // A lead byte near the end whose continuation bytes would run past the string fails here,
        // before any of them is read.
        if (i + follow >= bytes.size() && follow > 0) {
            return false;
        }
        for (int k = 1; k <= follow; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += follow + 1;
    }
    return true;
}

// Word's WdFieldType numbers of the field names met in documents.
struct FieldName {
    // Upper-case name, matched against the first word of a field code.
    const char16_t* name;
    int type;
};
constexpr std::array kFieldNames = {
    FieldName{u"REF", 3},
    FieldName{u"XE", 4},
    FieldName{u"SET", 6},
    FieldName{u"IF", 7},
    FieldName{u"INDEX", 8},
    FieldName{u"TC", 9},
    FieldName{u"STYLEREF", 10},
    FieldName{u"RD", 11},
    FieldName{u"SEQ", 12},
    FieldName{u"TOC", 13},
    FieldName{u"INFO", 14},
    FieldName{u"TITLE", 15},
    FieldName{u"SUBJECT", 16},
    FieldName{u"AUTHOR", 17},
    FieldName{u"KEYWORDS", 18},
    FieldName{u"COMMENTS", 19},
    FieldName{u"LASTSAVEDBY", 20},
    FieldName{u"CREATEDATE", 21},
    FieldName{u"SAVEDATE", 22},
    FieldName{u"PRINTDATE", 23},
    FieldName{u"REVNUM", 24},
    FieldName{u"EDITTIME", 25},
    FieldName{u"NUMPAGES", 26},
    FieldName{u"NUMWORDS", 27},
    FieldName{u"NUMCHARS", 28},
    FieldName{u"FILENAME", 29},
    FieldName{u"TEMPLATE", 30},
    FieldName{u"DATE", 31},
    FieldName{u"TIME", 32},
    FieldName{u"PAGE", 33},
    FieldName{u"=", 34},
    FieldName{u"QUOTE", 35},
    FieldName{u"INCLUDE", 36},
    FieldName{u"PAGEREF", 37},
    FieldName{u"ASK", 38},
    FieldName{u"FILLIN", 39},
    FieldName{u"DATA", 40},
    FieldName{u"NEXT", 41},
    FieldName{u"NEXTIF", 42},
    FieldName{u"SKIPIF", 43},
    FieldName{u"MERGEREC", 44},
    FieldName{u"DDE", 45},
    FieldName{u"DDEAUTO", 46},
    FieldName{u"GLOSSARY", 47},
    FieldName{u"PRINT", 48},
    FieldName{u"EQ", 49},
    FieldName{u"GOTOBUTTON", 50},
    FieldName{u"MACROBUTTON", 51},
    FieldName{u"AUTONUMOUT", 52},
    FieldName{u"AUTONUMLGL", 53},
    FieldName{u"AUTONUM", 54},
    FieldName{u"IMPORT", 55},
    FieldName{u"LINK", 56},
    FieldName{u"SYMBOL", 57},
    FieldName{u"EMBED", 58},
    FieldName{u"MERGEFIELD", 59},
    FieldName{u"USERNAME", 60},
    FieldName{u"USERINITIALS", 61},
    FieldName{u"USERADDRESS", 62},
    FieldName{u"BARCODE", 63},
    FieldName{u"DOCVARIABLE", 64},
    FieldName{u"SECTION", 65},
    FieldName{u"SECTIONPAGES", 66},
    FieldName{u"INCLUDEPICTURE", 67},
    FieldName{u"INCLUDETEXT", 68},
    FieldName{u"FILESIZE", 69},
    FieldName{u"FORMTEXT", 70},
    FieldName{u"FORMCHECKBOX", 71},
    FieldName{u"NOTEREF", 72},
    FieldName{u"TOA", 73},
    FieldName{u"TA", 74},
    FieldName{u"MERGESEQ", 75},
    FieldName{u"PRIVATE", 77},
    FieldName{u"DATABASE", 78},
    FieldName{u"AUTOTEXT", 79},
    FieldName{u"COMPARE", 80},
    FieldName{u"ADDIN", 81},
    FieldName{u"FORMDROPDOWN", 83},
    FieldName{u"ADVANCE", 84},
    FieldName{u"DOCPROPERTY", 85},
    FieldName{u"CONTROL", 87},
    FieldName{u"HYPERLINK", 88},
    FieldName{u"AUTOTEXTLIST", 89},
    FieldName{u"LISTNUM", 90},
    FieldName{u"HTMLCONTROL", 91},
    FieldName{u"BIDIOUTLINE", 92},
    FieldName{u"ADDRESSBLOCK", 93},
    FieldName{u"GREETINGLINE", 94},
    FieldName{u"SHAPE", 95},
    FieldName{u"CITATION", 96},
    FieldName{u"BIBLIOGRAPHY", 97},
    FieldName{u"MERGEBARCODE", 98},
    FieldName{u"DISPLAYBARCODE", 99},
};

// ASCII-only upper-casing; other characters pass through unchanged.
char16_t Upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

} // namespace

// Each 3 bytes become 4 characters, and a 1- or 2-byte tail is padded with '='. For example, "Ma"
// gives v = 0x4D6100 and the characters T, W, E and '=', so "TWE=".
std::string Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // The condition stops before a tail of fewer than 3 bytes, which is handled below.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    if (i < bytes.size()) {
        uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Padding and whitespace are skipped anywhere, and any other character outside the alphabet fails
// the whole decode.
std::optional<std::string> Base64Decode(std::string_view text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            continue;
        }
        const int value = Base64Value(c);
        if (value < 0) {
            return std::nullopt;
        }
        bits = (bits << 6) | static_cast<uint32_t>(value);
        if (++count == 4) {
            out += static_cast<char>((bits >> 16) & 0xFF);
            out += static_cast<char>((bits >> 8) & 0xFF);
            out += static_cast<char>(bits & 0xFF);
            bits = 0;
            count = 0;
        }
    }
    // A tail of one character carries only 6 bits and cannot form a byte. Two characters (12 bits)
    // give one byte and three (18 bits) give two; the low 4 or 2 leftover bits are dropped.
    if (count == 1) {
        return std::nullopt;
    }
    if (count == 2) {
        out += static_cast<char>((bits >> 4) & 0xFF);
    } else if (count == 3) {
        out += static_cast<char>((bits >> 10) & 0xFF);
        out += static_cast<char>((bits >> 2) & 0xFF);
    }
    return out;
}

// Each UTF-16 unit becomes two bytes, low byte first, so u'A' gives 0x41 0x00.
std::string FieldDataBytes(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// Guesses the encoding of field data bytes. A UTF-16LE or UTF-8 byte order mark decides first,
// then the zero-byte pattern of even-length data, then UTF-8 validity, and otherwise code page
// 1252.
std::u16string DecodeFieldData(std::string_view bytes) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    auto utf16 = [&](size_t from) {
        std::u16string out;
        // A trailing odd byte is ignored.
        for (size_t i = from; i + 1 < bytes.size(); i += 2) {
            out += static_cast<char16_t>(byte(i) | (byte(i + 1) << 8));
        }
        return out;
    };
    if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        return utf16(2);
    }
    if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        return FromUtf8(bytes.substr(3));
    }
    if (bytes.size() >= 2 && bytes.size() % 2 == 0) {
        // UTF-16LE text of mostly Latin letters has zero bytes at odd offsets; 8-bit text has
        // none at all.
        size_t oddZeros = 0;
        size_t evenZeros = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (byte(i) == 0) {
                ++(i % 2 ? oddZeros : evenZeros);
            }
        }
        // The data is taken as UTF-16LE when zeros sit at odd offsets and at most a quarter as
        // many at even ones. "AB" as 41 00 42 00 has 2 odd zeros and none even.
        if (oddZeros > 0 && evenZeros <= oddZeros / 4) {
            return utf16(0);
        }
    }
    if (IsValidUtf8(bytes)) {
        return FromUtf8(bytes);
    }
    return FromCodePage1252(bytes);
}

// Writes the UTF-8 bytes of the data as two lowercase hex digits each, so "é" (bytes c3 a9)
// becomes "c3a9".
std::u16string HexCopy(std::u16string_view data) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    const std::string utf8 = ToUtf8(data);
    std::u16string out;
    out.reserve(utf8.size() * 2);
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Reverses HexCopy. Digits of either case pair up into bytes, which are read as UTF-8. Any other
// character fails, as does an odd number of digits.
std::optional<std::u16string> ReadHexCopy(std::u16string_view hex) {
    std::string bytes;
    int high = -1;
    for (char16_t c : hex) {
        const int value = HexValue(c);
        if (value < 0) {
            if (c == u' ' || c == u'\t') {
                continue; // the copy may have been split where spaces were added
            }
            return std::nullopt;
        }
        if (high < 0) {
            high = value;
        } else {
            bytes += static_cast<char>(high * 16 + value);
            high = -1;
        }
    }
    if (high >= 0) {
        return std::nullopt;
    }
    return FromUtf8(bytes);
}

// Splits a code at the first occurrence of kDocxDataMarker. The text before the marker is
// returned, and `hex`, when given, receives what follows it, or is cleared when there is no
// marker.
std::u16string CodeWithoutCopy(std::u16string_view fullCode, std::u16string* hex) {
    const size_t at = fullCode.find(kDocxDataMarker);
    if (at == std::u16string_view::npos) {
        if (hex) {
            hex->clear();
        }
        return std::u16string(fullCode);
    }
    if (hex) {
        hex->assign(fullCode.substr(at + std::char_traits<char16_t>::length(kDocxDataMarker)));
    }
    return std::u16string(fullCode.substr(0, at));
}

// Reads the first word of the code, ended by a space, a tab or a backslash, and looks it up in the
// table ignoring ASCII case. Unknown or empty words give kWordFieldEmpty.
int FieldTypeOfCode(std::u16string_view code) {
    size_t start = 0;
    while (start < code.size() && (code[start] == u' ' || code[start] == u'\t')) {
        ++start;
    }
    size_t end = start;
    while (end < code.size() && code[end] != u' ' && code[end] != u'\t' && code[end] != u'\\') {
        ++end;
    }
    if (end == start) {
        return kWordFieldEmpty;
    }
    // A leading '=' gives the type of the "=" entry even when more text follows, as in "=A1+1",
    // whose first word alone would not match.
    if (code[start] == u'=') {
        return 34;
    }
    const std::u16string_view word = code.substr(start, end - start);
    // For " page \* MERGEFORMAT" the word is "page", which matches "PAGE" and gives 33.
    for (const FieldName& entry : kFieldNames) {
        const std::u16string_view name = entry.name;
        if (name.size() != word.size()) {
            continue;
        }
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            same = Upper(word[i]) == name[i];
        }
        if (same) {
            return entry.type;
        }
    }
    return kWordFieldEmpty;
}

} // namespace vellox::docx
