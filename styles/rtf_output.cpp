// Bibliant - personal reference manager.
// The outputs of the rich-text model: plain text, HTML and RTF.
#include "styles/rtf.h"
#include "styles/text/string_tools.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace vellox {
namespace {

// Widens each byte to one UTF-16 unit, so it expects ASCII; its only caller passes the digits from
// std::to_string.
void AppendAscii(std::u16string& out, std::string_view ascii) {
    out.append(ascii.begin(), ascii.end());
}

void AppendNumber(std::u16string& out, long long number) {
    AppendAscii(out, std::to_string(number));
}

// Two lowercase hex digits, high nibble first: 200 gives "c8".
void AppendHexByte(std::u16string& out, uint8_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out.push_back(static_cast<char16_t>(kDigits[value >> 4]));
    out.push_back(static_cast<char16_t>(kDigits[value & 0xF]));
}

// ---- HTML ----------------------------------------------------------------------------------

void AppendHtmlEscaped(std::u16string& out, std::u16string_view text) {
    // Only these four characters are replaced; everything else, including characters outside
    // ASCII, is copied as it is.
    for (char16_t c : text) {
        switch (c) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
}

// RtfToHtml writes a plain <p> for Left, so "left" is not written there; the final return also
// covers a value outside the enum.
std::u16string_view HtmlAlignment(RtfAlignment alignment) {
    switch (alignment) {
    case RtfAlignment::Centre:
        return u"center";
    case RtfAlignment::Right:
        return u"right";
    case RtfAlignment::Justify:
        return u"justify";
    case RtfAlignment::Left:
        break;
    }
    return u"left";
}

// "color:#rrggbb;font-size:10.5pt", either part only when set; empty for neither.
std::u16string SpanStyle(const RtfFormat& format) {
    std::u16string style;
    if (format.colour) {
        style += u"color:#";
        AppendHexByte(style, format.colour->red);
        AppendHexByte(style, format.colour->green);
        AppendHexByte(style, format.colour->blue);
    }
    // fontSize is in half-points: 21 gives "10", then ".5" for the odd half, so
    // "font-size:10.5pt"; zero or a negative size writes nothing.
    if (format.fontSize > 0) {
        if (!style.empty()) {
            style += u';';
        }
        style += u"font-size:";
        AppendNumber(style, format.fontSize / 2);
        if (format.fontSize % 2 != 0) {
            style += u".5";
        }
        style += u"pt";
    }
    return style;
}

// Tags open in a fixed order and close in exactly the reverse order, so they nest; both underline
// kinds close with the same </u>.
void AppendHtmlRun(std::u16string& out, const RtfRun& run) {
    const RtfFormat& f = run.format;
    const std::u16string style = SpanStyle(f);
    if (!style.empty())
        out += u"<span style=\"" + style + u"\">";
    if (f.bold)
        out += u"<b>";
    if (f.italic)
        out += u"<i>";
    if (f.underline == RtfUnderline::Single)
        out += u"<u>";
    if (f.underline == RtfUnderline::Wave)
        out += u"<u style=\"text-decoration-style:wavy\">";
    if (f.superscript)
        out += u"<sup>";
    AppendHtmlEscaped(out, run.text);
    if (f.superscript)
        out += u"</sup>";
    if (f.underline != RtfUnderline::None)
        out += u"</u>";
    if (f.italic)
        out += u"</i>";
    if (f.bold)
        out += u"</b>";
    if (!style.empty())
        out += u"</span>";
}

// ---- RTF -----------------------------------------------------------------------------------

// The document's colours in order of first use; a colour's table entry is its place + 1
// (entry 0 is the automatic colour).
class ColourTable {
public:
    // A colour goes in only on first use: emplace fails for a key already present, so m_colours
    // gets no duplicate, and the stored size + 1, taken before the push, equals its place + 1.
    // Line breaks are skipped because they carry no formatting.
    explicit ColourTable(const RtfDocument& document) {
        for (const RtfParagraph& paragraph : document.paragraphs) {
            for (const RtfRun& run : paragraph.runs) {
                if (!run.lineBreak && run.format.colour &&
                    m_index.emplace(Key(*run.format.colour), m_colours.size() + 1).second) {
                    m_colours.push_back(*run.format.colour);
                }
            }
        }
    }
    const std::vector<RtfColour>& Colours() const { return m_colours; }
    // at() throws for a colour the constructor never saw; AppendFormatChange passes only formats
    // of text runs from the same document, and all of those were added.
    size_t EntryOf(const std::optional<RtfColour>& colour) const {
        return colour ? m_index.at(Key(*colour)) : 0;
    }

private:
    // Packs the three bytes into 24 bits, so two colours share a key exactly when all three
    // components are equal.
    static uint32_t Key(const RtfColour& c) { return (c.red << 16) | (c.green << 8) | c.blue; }

    std::vector<RtfColour> m_colours;
    std::unordered_map<uint32_t, size_t> m_index;
};

// The font names the runs use, numbered from 1 in order of first use.
class FontTable {
public:
    // Numbers names by first use, as ColourTable does; the empty name means the surrounding font
    // and gets no entry.
    explicit FontTable(const RtfDocument& document) {
        for (const RtfParagraph& paragraph : document.paragraphs) {
            for (const RtfRun& run : paragraph.runs) {
                if (!run.lineBreak && !run.format.fontName.empty() &&
                    m_index.emplace(run.format.fontName, m_names.size() + 1).second) {
                    m_names.push_back(run.format.fontName);
                }
            }
        }
    }
    const std::vector<std::u16string>& Names() const { return m_names; }
    // at() throws for a name not in the table, the empty name included; AppendFormatChange never
    // asks for the empty name, because a move to it goes through \plain, after which both names
    // are empty and equal.
    size_t EntryOf(const std::u16string& name) const { return m_index.at(name); }

private:
    std::vector<std::u16string> m_names;
    std::unordered_map<std::u16string, size_t> m_index;
};

// Writes the control words that take the writer from formatting `from` to `to`. Going back
// to the surrounding font or font size has no word of its own, so \plain resets everything
// first.
void AppendFormatChange(std::u16string& out, RtfFormat from, const RtfFormat& to,
                        const ColourTable& colours, const FontTable& fonts) {
    // Example: from {bold, fontSize 24} to {bold}: the size goes back to the surrounding one, so
    // \plain is written, from becomes the default and bold is written again because it now
    // differs.
    if ((to.fontSize <= 0 && from.fontSize > 0) ||
        (to.fontName.empty() && !from.fontName.empty())) {
        out += u"\\plain ";
        from = RtfFormat{};
    }
    // Each attribute is written only where it differs from `from`, so formatting that neighbouring
    // runs share is not repeated.
    if (from.bold != to.bold)
        out += to.bold ? kRtfBold : kRtfBoldOff;
    if (from.italic != to.italic)
        out += to.italic ? kRtfItalic : kRtfItalicOff;
    if (from.underline != to.underline) {
        out += to.underline == RtfUnderline::Single ? kRtfUnderline
               : to.underline == RtfUnderline::Wave ? kRtfWaveUnderline
                                                    : kRtfUnderlineOff;
    }
    if (from.superscript != to.superscript) {
        out += to.superscript ? u"\\super " : u"\\nosupersub ";
    }
    if (from.fontSize != to.fontSize) {
        out += u"\\fs";
        AppendNumber(out, to.fontSize);
        out += u' ';
    }
    // An unset colour maps to entry 0, so returning to the automatic colour writes \cf0 and needs
    // no \plain.
    if (from.colour != to.colour) {
        out += u"\\cf";
        AppendNumber(out, static_cast<long long>(colours.EntryOf(to.colour)));
        out += u' ';
    }
    if (from.fontName != to.fontName) {
        out += u"\\f";
        AppendNumber(out, static_cast<long long>(fonts.EntryOf(to.fontName)));
        out += u' ';
    }
}

// \uN takes a signed 16-bit number; "?" stands in for readers without Unicode.
void AppendUnicodeEscape(std::u16string& out, char16_t c) {
    out += u"\\u";
    AppendNumber(out, c > 0x7FFF ? static_cast<long long>(c) - 0x10000 : c);
    out += u'?';
}

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

void AppendRtfText(std::u16string& out, std::u16string_view text) {
    for (char16_t c : text) {
        if (c == u'\\' || c == u'{' || c == u'}') {
            out.push_back(u'\\');
            out.push_back(c);
        } else if (c == u'\t') {
            out += kRtfTab;
        } else if (c >= 0x20 && c < 0x7F) {
            out.push_back(c);
        } else {
            AppendUnicodeEscape(out, c);
        }
    }
}

// Left returns kRtfPard, the paragraph reset that ParseRtf reads as left alignment.
std::u16string_view AlignmentWord(RtfAlignment alignment) {
    switch (alignment) {
    case RtfAlignment::Centre:
        return kRtfCentre;
    case RtfAlignment::Right:
        return kRtfRight;
    case RtfAlignment::Justify:
        return kRtfJustify;
    case RtfAlignment::Left:
        break;
    }
    return kRtfPard;
}

} // namespace

// Walks the input once, left to right, as plain characters, control symbols and control words;
// only single characters outside ASCII change, so pure ASCII input comes back identical.
std::u16string EscapeRtfNonAscii(std::u16string_view rtf) {
    std::u16string out;
    out.reserve(rtf.size());
    // Whether the next character is the stand-in of a \uN just copied (\uc1, the only count
    // the program writes): a stand-in outside ASCII becomes "?", not a second \uN.
    bool standIn = false;
    size_t i = 0;
    while (i < rtf.size()) {
        const char16_t c = rtf[i];
        // A backslash as the very last character has nothing after it and is copied as a plain
        // character.
        if (c != u'\\' || i + 1 >= rtf.size()) {
            if (c < 0x80) {
                out.push_back(c);
            } else if (standIn) {
                out.push_back(u'?');
            } else {
                AppendUnicodeEscape(out, c);
            }
            standIn = false;
            ++i;
            continue;
        }
        standIn = false;
        const char16_t next = rtf[i + 1];
        if (!IsAsciiLetter(next)) {
            // An escape (\\ \{ \}), a hexadecimal character (\'hh) or another control
            // symbol: copied whole, except that a symbol outside ASCII is no symbol of RTF and
            // only its character is kept.
            if (next >= 0x80) {
                AppendUnicodeEscape(out, next);
            } else {
                out.push_back(c);
                out.push_back(next);
            }
            i += 2;
            continue;
        }
        // A control word: letters, an optional signed number, an optional space.
        size_t j = i + 1;
        while (j < rtf.size() && IsAsciiLetter(rtf[j])) {
            ++j;
        }
        const bool unicode = j == i + 2 && next == u'u';
        size_t digits = j;
        // A '-' counts only with digits after it: for "\fs-" hasNumber is false, j goes back to
        // the end of the letters, and the '-' is later copied as a plain character.
        if (digits < rtf.size() && rtf[digits] == u'-') {
            ++digits;
        }
        const size_t numberStart = digits;
        while (digits < rtf.size() && IsAsciiDigit(rtf[digits])) {
            ++digits;
        }
        const bool hasNumber = digits > numberStart;
        j = hasNumber ? digits : j;
        // One space after the word is its delimiter and is copied with it: "\fs21 x" copies "\fs21
        // " and leaves i on 'x'.
        if (j < rtf.size() && rtf[j] == u' ') {
            ++j;
        }
        out.append(rtf.substr(i, j - i));
        standIn = unicode && hasNumber;
        i = j;
    }
    return out;
}

std::u16string RtfToPlainText(const RtfDocument& document) {
    std::u16string out;
    for (const RtfParagraph& paragraph : document.paragraphs) {
        for (const RtfRun& run : paragraph.runs) {
            if (run.lineBreak) {
                out += u'\n';
            } else {
                out += run.text;
            }
        }
        // An open last paragraph adds no trailing newline, so a closed "a" followed by an open "b"
        // gives "a\nb".
        if (paragraph.closed) {
            out += u'\n';
        }
    }
    return out;
}

std::u16string RtfToPlainText(std::u16string_view rtf) {
    return RtfToPlainText(ParseRtf(rtf));
}

std::u16string RtfToHtml(const RtfDocument& document) {
    std::u16string out;
    for (const RtfParagraph& paragraph : document.paragraphs) {
        // Each paragraph, empty ones included, yields one <p>...</p>.
        if (paragraph.alignment == RtfAlignment::Left) {
            out += u"<p>";
        } else {
            out += u"<p style=\"text-align:";
            out += HtmlAlignment(paragraph.alignment);
            out += u"\">";
        }
        for (const RtfRun& run : paragraph.runs) {
            if (run.lineBreak) {
                out += u"<br>";
            } else {
                AppendHtmlRun(out, run);
            }
        }
        out += u"</p>";
    }
    return out;
}

std::u16string RtfToHtml(std::u16string_view rtf) {
    return RtfToHtml(ParseRtf(rtf));
}

std::u16string RunsToRtf(const RtfDocument& document) {
    std::u16string out = kRtfHeader;
    const ColourTable colours(document);
    if (!colours.Colours().empty()) {
        // The lone ";" after \colortbl is entry 0, the automatic colour, so the first colour
        // listed is \cf1, as ColourTable numbers it.
        out += u"{\\colortbl ;";
        for (const RtfColour& colour : colours.Colours()) {
            out += u"\\red";
            AppendNumber(out, colour.red);
            out += u"\\green";
            AppendNumber(out, colour.green);
            out += u"\\blue";
            AppendNumber(out, colour.blue);
            out += u';';
        }
        out += u'}';
    }
    const FontTable fonts(document);
    if (!fonts.Names().empty()) {
        out += u"{\\fonttbl";
        for (size_t i = 0; i < fonts.Names().size(); ++i) {
            out += u"{\\f";
            // Numbers start at 1, matching FontTable::EntryOf; names go through AppendRtfText, so
            // braces, backslashes and non-ASCII letters are escaped.
            AppendNumber(out, static_cast<long long>(i) + 1);
            out += u' ';
            AppendRtfText(out, fonts.Names()[i]);
            out += u";}";
        }
        out += u'}';
    }
    // current and alignment carry over from paragraph to paragraph, so only changes from the
    // previous run or paragraph are written; both start at the defaults, so a plain left-aligned
    // document writes neither.
    RtfFormat current;
    RtfAlignment alignment = RtfAlignment::Left;
    for (const RtfParagraph& paragraph : document.paragraphs) {
        if (paragraph.alignment != alignment) {
            out += AlignmentWord(paragraph.alignment);
            alignment = paragraph.alignment;
        }
        for (const RtfRun& run : paragraph.runs) {
            // A line break writes only its word and leaves current as it is, since it carries no
            // formatting.
            if (run.lineBreak) {
                out += kRtfLine;
                continue;
            }
            AppendFormatChange(out, current, run.format, colours, fonts);
            current = run.format;
            AppendRtfText(out, run.text);
        }
        if (paragraph.closed) {
            out += kRtfPar;
        }
    }
    out += kRtfEnd;
    return out;
}

} // namespace vellox
