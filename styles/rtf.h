// Bibliant - personal reference manager.
// The rich-text model: the subset of RTF the program writes (formatted references,
// citations, the numbered-citation prefix and suffix of styles), parsed into paragraphs of
// runs and rendered as plain text, HTML or RTF again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

enum class RtfUnderline { None, Single, Wave };
enum class RtfAlignment { Left, Centre, Right, Justify };

struct RtfColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const RtfColour&) const = default;
};

// Character formatting of one run.
struct RtfFormat {
    bool bold = false;
    bool italic = false;
    RtfUnderline underline = RtfUnderline::None;
    bool superscript = false;
    int fontSize = 0;                // half-points (\fs21 is 10.5 pt); 0 = the surrounding size
    std::optional<RtfColour> colour; // none = the surrounding (automatic) colour
    // The font named by \fN in the font table; empty = the surrounding font (also for a
    // number the table does not hold).
    std::u16string fontName;
    bool operator==(const RtfFormat&) const = default;
};

// Text with one formatting, or a line break (\line) that holds no text and keeps the default
// formatting. A tab is the character '\t' inside the text.
struct RtfRun {
    std::u16string text;
    RtfFormat format;
    bool lineBreak = false;
    bool operator==(const RtfRun&) const = default;
};

struct RtfParagraph {
    RtfAlignment alignment = RtfAlignment::Left;
    std::vector<RtfRun> runs;
    // Ended by \par. Only the last paragraph of a document can be open; it is kept only when
    // it holds runs.
    bool closed = false;
    bool operator==(const RtfParagraph&) const = default;
};

// A parsed document is normal: no empty text runs, no two neighbouring text runs with the
// same formatting, and no open paragraph without runs. RunsToRtf of a normal document parses
// back to an equal document.
struct RtfDocument {
    std::vector<RtfParagraph> paragraphs;
    bool operator==(const RtfDocument&) const = default;
};

// Groups nested deeper than this are skipped with everything inside them.
inline constexpr int kRtfMaxGroupDepth = 100;

// Parses rich text: a whole document ("{\rtf1\ansi\ansicpg1252 ...}") or a fragment such as
// "\super ". Never fails: unknown control words are ignored, "{\*\...}" groups and the style
// and information tables are skipped, unmatched braces are tolerated. The font table is read
// for the names that \fN selects. Runs in time
// linear in the input and without recursion.
//
// Alignment (\ql \qc \qr \qj, \pard for left) is kept and restored by groups like character
// formatting. A paragraph takes the alignment in force until it holds text; an alignment
// word met after that still changes it.
RtfDocument ParseRtf(std::u16string_view rtf);

// Paragraph ends and line breaks become "\n", tabs stay "\t".
std::u16string RtfToPlainText(const RtfDocument& document);
std::u16string RtfToPlainText(std::u16string_view rtf);

// One <p> per paragraph (with a text-align style unless left-aligned), <br> for line breaks,
// each run's text escaped and wrapped in <span style="color:..;font-size:..pt">, <b>, <i>,
// <u> (wavy as a text-decoration style) and <sup> as its formatting asks.
std::u16string RtfToHtml(const RtfDocument& document);
std::u16string RtfToHtml(std::u16string_view rtf);

// A whole RTF document ("{\rtf1\ansi\ansicpg1252 ", a colour table when a run is coloured,
// the paragraphs, "}"). Characters outside printable ASCII are written as "\uN?".
std::u16string RunsToRtf(const RtfDocument& document);

// The same rich text with every character outside ASCII written as "\uN?" (N the signed
// 16-bit value of each UTF-16 code unit, so a character beyond the first plane is two), as
// files and other programs need it: the header declares code page 1252, in which raw UTF-8 or
// UTF-16 text reads as the wrong letters. Control words, escapes and groups are copied as they
// are; a stand-in character outside ASCII after an existing \uN becomes "?".
std::u16string EscapeRtfNonAscii(std::u16string_view rtf);

} // namespace vellox
