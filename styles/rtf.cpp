// Bibliant - personal reference manager.
// Rich-text parser: one pass over the text with an explicit stack of group states, so input
// from documents and styles can neither recurse nor take more than linear time.
#include "styles/rtf.h"

#include "styles/text/string_tools.h"

#include <algorithm>
#include <array>
#include <map>

namespace vellox {
namespace {

// Where the text of a group goes.
enum class Destination { Text, ColourTable, FontTable };

// What a group saves on "{" and restores on "}".
struct GroupState {
    // Character format of the group. It is copied on "{" and restored on "}", so a \b inside a
    // group ends with that group.
    RtfFormat format;
    // Saved with the group, so a closing "}" gives a paragraph without text back the alignment of
    // the enclosing group.
    RtfAlignment alignment = RtfAlignment::Left;
    // Table destinations send characters and words to the font or colour table instead of the
    // paragraph. Nested groups inherit the destination through the copied state.
    Destination destination = Destination::Text;
    int unicodeSkip = 1; // \ucN: characters that stand in for each \uN
};

// One token after a backslash: a word with its optional parameter, a one-character symbol, a \'hh
// byte turned into a character, or Nothing. Nothing comes from input ending after the backslash or
// a hex escape short of two digits.
struct ControlToken {
    enum Kind { Word, Symbol, Hex, Nothing } kind = Nothing;
    std::u16string_view word;
    bool hasParameter = false;
    long long parameter = 0;
    char16_t symbol = 0;
    char16_t hexChar = 0;
};

// Groups whose content is never text: skipped when their first control word is one of these.
constexpr std::u16string_view kSkippedDestinations[] = {
    u"stylesheet", u"info",    u"pict",     u"object",    u"header",
    u"headerl",    u"headerr", u"headerf",  u"footer",    u"footerl",
    u"footerr",    u"footerf", u"footnote", u"listtable", u"listoverridetable",
    u"revtbl",     u"filetbl", u"rsidtbl",  u"themedata", u"latentstyles",
    u"datastore",
};

// Once the cap is reached, further digits are absorbed without growing the value, so parameter *
// 10 + digit cannot overflow however long the digit run is.
constexpr long long kParameterCap = 1'000'000'000LL;
constexpr int kMaxFontSize = 3276; // 1638 pt, the largest size word processors accept
constexpr int kMaxUnicodeSkip = 16;
// Longer font names are cut short, so a table entry missing its ";" cannot grow the name without
// limit.
constexpr size_t kMaxFontName = 256;

// windows-1252 byte -> UTF-16; the five bytes the code page leaves undefined keep their value.
const std::array<char16_t, 256>& Cp1252Table() {
    // Built once on first use by converting each byte on its own. A byte that does not convert to
    // exactly one unit maps to itself.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            std::u16string wide;
            t[b] = ToWide(std::string_view(&byte, 1), kCodePage1252, wide) && wide.size() == 1
                       ? wide[0]
                       : static_cast<char16_t>(b);
        }
        return t;
    }();
    return table;
}

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// -1 marks a non-hex character, which ends a \'hh escape early.
int HexValue(char16_t c) {
    if (IsAsciiDigit(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Clamps in long long before narrowing, so a parameter up to the cap never wraps when stored as
// int.
int ClampInt(long long value, int low, int high) {
    return static_cast<int>(std::clamp<long long>(value, low, high));
}

class Parser {
public:
    explicit Parser(std::u16string_view input) : m_in(input) {}

    // Every step consumes at least one unit and none moves back, so the parse is linear in the
    // input. While a group is being skipped, only SkipStep runs.
    RtfDocument Run() {
        while (m_pos < m_in.size()) {
            if (m_skipDepth > 0) {
                SkipStep();
            } else {
                Step();
            }
        }
        // A paragraph with runs but no closing \par is still kept, with closed left false. An
        // empty trailing paragraph is dropped.
        if (!m_paragraph.runs.empty()) {
            m_document.paragraphs.push_back(std::move(m_paragraph));
        }
        return std::move(m_document);
    }

private:
    void Step() {
        const char16_t c = m_in[m_pos++];
        switch (c) {
        case u'{':
            m_pendingSkip = 0;
            OpenGroup();
            return;
        case u'}':
            m_pendingSkip = 0;
            CloseGroup();
            return;
        case u'\\': {
            const ControlToken token = ReadControl();
            if (m_pendingSkip > 0) {
                --m_pendingSkip;
                return;
            }
            // The group-start flag survives only a \* mark. In "{\*\foo ...}" the word \foo still
            // sees the start of its group, while any other token ends the flag.
            const bool destinationMark = token.kind == ControlToken::Symbol && token.symbol == u'*';
            const bool groupStart = m_groupStart;
            m_groupStart = destinationMark && groupStart;
            Handle(token, groupStart);
            return;
        }
        case u'\r':
        case u'\n':
            return; // line ends in the source are not text
        default:
            if (m_pendingSkip > 0) {
                --m_pendingSkip;
                return;
            }
            m_groupStart = false;
            Character(c);
        }
    }

    // Inside a skipped group only the braces count; control tokens are read so that escaped
    // braces and \bin data are passed over correctly.
    void SkipStep() {
        // SkipGroup already popped the skipped group's own stack entry, so braces here only move
        // m_skipDepth. The "}" that brings it to 0 ends the skip.
        const char16_t c = m_in[m_pos++];
        if (c == u'{') {
            ++m_skipDepth;
        } else if (c == u'}') {
            --m_skipDepth;
        } else if (c == u'\\') {
            ReadControl();
        }
    }

    void OpenGroup() {
        // Past the depth limit the group is not pushed but skipped whole, so nesting cannot grow
        // the stack. Its "}" is consumed by SkipStep, not CloseGroup, so nothing is popped.
        if (m_stack.size() >= static_cast<size_t>(kRtfMaxGroupDepth)) {
            m_skipDepth = 1;
            return;
        }
        m_stack.push_back(m_state);
        // Marks the next token as the first of the group, since only a group's first control word
        // can name a destination.
        m_groupStart = true;
    }

    void CloseGroup() {
        m_groupStart = false;
        if (m_stack.empty()) {
            return; // an unmatched "}" is ignored
        }
        m_state = m_stack.back();
        m_stack.pop_back();
        // A paragraph with no text yet takes the restored alignment. Once it has runs, its
        // alignment is left alone.
        if (m_paragraph.runs.empty()) {
            m_paragraph.alignment = m_state.alignment;
        }
    }

    // Leaves the group just opened and skips everything up to its "}".
    void SkipGroup() {
        // Pops the state that the "{" just pushed. Setting m_skipDepth to 1 then lets SkipStep
        // pass over everything up to the matching "}".
        CloseGroup();
        m_skipDepth = 1;
    }

    // Reads the control word, symbol or hex escape after a backslash.
    ControlToken ReadControl() {
        ControlToken token;
        // A backslash at the very end of the input gives Nothing.
        if (m_pos >= m_in.size()) {
            return token;
        }
        const char16_t first = m_in[m_pos];
        if (!IsAsciiLetter(first)) {
            ++m_pos;
            // \'hh needs two hex digits. With fewer, the token is Nothing, and a single digit
            // already read stays consumed.
            if (first == u'\'') {
                int value = 0;
                int digits = 0;
                while (digits < 2 && m_pos < m_in.size() && HexValue(m_in[m_pos]) >= 0) {
                    value = value * 16 + HexValue(m_in[m_pos++]);
                    ++digits;
                }
                if (digits == 2) {
                    token.kind = ControlToken::Hex;
                    token.hexChar = Cp1252Table()[value];
                }
                return token;
            }
            token.kind = ControlToken::Symbol;
            token.symbol = first;
            return token;
        }
        const size_t start = m_pos;
        while (m_pos < m_in.size() && IsAsciiLetter(m_in[m_pos])) {
            ++m_pos;
        }
        token.kind = ControlToken::Word;
        token.word = m_in.substr(start, m_pos - start);
        bool negative = false;
        // A minus counts only when a digit follows, so in "\b-" the "-" stays text.
        if (m_pos + 1 < m_in.size() && m_in[m_pos] == u'-' && IsAsciiDigit(m_in[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        while (m_pos < m_in.size() && IsAsciiDigit(m_in[m_pos])) {
            token.hasParameter = true;
            token.parameter = std::min(kParameterCap, token.parameter * 10 + (m_in[m_pos] - u'0'));
            ++m_pos;
        }
        if (negative) {
            token.parameter = -token.parameter;
        }
        if (m_pos < m_in.size() && m_in[m_pos] == u' ') {
            ++m_pos; // the space that ends a control word belongs to it
        }
        // The data is skipped in skipped groups too, so braces inside it are never counted. The
        // skip stops at the end of the input.
        if (token.word == u"bin" && token.parameter > 0) {
            // \binN is followed by N units of data that are not text.
            m_pos += static_cast<size_t>(
                std::min<long long>(token.parameter, static_cast<long long>(m_in.size() - m_pos)));
        }
        return token;
    }

    void Handle(const ControlToken& token, bool groupStart) {
        switch (token.kind) {
        case ControlToken::Hex:
            Character(token.hexChar);
            break;
        case ControlToken::Symbol:
            Symbol(token.symbol, groupStart);
            break;
        case ControlToken::Word:
            Word(token, groupStart);
            break;
        case ControlToken::Nothing:
            break;
        }
    }

    void Symbol(char16_t symbol, bool groupStart) {
        switch (symbol) {
        case u'\\':
        case u'{':
        case u'}':
            Character(symbol);
            break;
        case u'~':
            Character(u'\u00A0');
            break;
        case u'_':
            Character(u'\u2011');
            break;
        case u'\r':
        case u'\n':
            EndParagraph(); // a backslash before a line end is \par
            break;
        case u'*':
            // "{\*\word ...}": a destination this reader does not know; its text is not ours.
            if (groupStart && !m_stack.empty()) {
                SkipGroup();
            }
            break;
        default:
            break; // \- (optional hyphen) and the other symbols add nothing
        }
    }

    void Word(const ControlToken& token, bool groupStart) {
        const std::u16string_view w = token.word;
        const long long p = token.parameter;
        // A word with no parameter, or with a non-zero one, switches its property on: \b turns
        // bold on and \b0 turns it off.
        const bool on = !token.hasParameter || p != 0;
        RtfFormat& f = m_state.format;

        // Destination words count only as the first word of a group nested in at least one other
        // group. Elsewhere, words such as \info or \fonttbl are ignored.
        if (groupStart && !m_stack.empty()) {
            if (std::find(std::begin(kSkippedDestinations), std::end(kSkippedDestinations), w) !=
                std::end(kSkippedDestinations)) {
                SkipGroup();
                return;
            }
            if (w == u"fonttbl") {
                m_state.destination = Destination::FontTable;
                // A new font table replaces the previous one.
                m_fonts.clear();
                m_fontNumber = -1;
                m_fontName.clear();
                return;
            }
            if (w == u"colortbl") {
                m_state.destination = Destination::ColourTable;
                m_colours.clear();
                m_entry = RtfColour{};
                m_entrySet = false;
                return;
            }
        }
        if (m_state.destination == Destination::ColourTable) {
            ColourTableWord(w, p);
            return;
        }
        if (m_state.destination == Destination::FontTable) {
            if (w == u"f") {
                // \fN starts a new entry and drops any unfinished name.
                m_fontNumber = p;
                m_fontName.clear();
            } else if (w == u"u" && token.hasParameter) {
                // A font name outside ASCII, as RunsToRtf and word processors write it.
                const long long unit = p < 0 ? p + 65536 : p;
                FontTableCharacter(
                    static_cast<char16_t>(static_cast<unsigned long long>(unit) & 0xFFFF));
                m_pendingSkip = m_state.unicodeSkip;
            } else if (w == u"uc") {
                m_state.unicodeSkip = ClampInt(p, 0, kMaxUnicodeSkip);
            }
            return;
        }

        if (w == u"par") {
            EndParagraph();
        } else if (w == u"line") {
            // A line break is a run of its own, with the default format and no text. The next
            // character opens a new run after it.
            m_paragraph.runs.push_back(RtfRun{{}, {}, true});
        } else if (w == u"tab") {
            Character(u'\t');
        } else if (w == u"b") {
            f.bold = on;
        } else if (w == u"i") {
            f.italic = on;
        } else if (w == u"ul") {
            f.underline = on ? RtfUnderline::Single : RtfUnderline::None;
        } else if (w == u"ulnone") {
            f.underline = RtfUnderline::None;
        } else if (w == u"ulwave" || w == u"ulhwave" || w == u"ululdbwave") {
            f.underline = RtfUnderline::Wave;
        } else if (w == u"uld" || w == u"uldb" || w == u"ulw" || w == u"ulth" || w == u"uldash" ||
                   w == u"uldashd" || w == u"uldashdd") {
            f.underline = RtfUnderline::Single;
        } else if (w == u"super") {
            f.superscript = true;
        } else if (w == u"nosupersub" || w == u"sub") {
            f.superscript = false;
        } else if (w == u"fs") {
            f.fontSize = token.hasParameter ? ClampInt(p, 0, kMaxFontSize) : 24;
        } else if (w == u"cf") {
            f.colour = ColourAt(p);
        } else if (w == u"f") {
            const auto font = m_fonts.find(p);
            // A font number missing from the table clears the name rather than keeping the
            // previous font.
            f.fontName = font == m_fonts.end() ? std::u16string() : font->second;
        } else if (w == u"plain") {
            // Resets only the character format; alignment and destination stay as they are.
            f = RtfFormat{};
        } else if (w == u"pard") {
            SetAlignment(RtfAlignment::Left);
        } else if (w == u"ql") {
            SetAlignment(RtfAlignment::Left);
        } else if (w == u"qc") {
            SetAlignment(RtfAlignment::Centre);
        } else if (w == u"qr") {
            SetAlignment(RtfAlignment::Right);
        } else if (w == u"qj") {
            SetAlignment(RtfAlignment::Justify);
        } else if (w == u"u" && token.hasParameter) {
            // Negative units stand for values above 32767: -4064 + 65536 = 61472. The mask keeps
            // the result within 16 bits.
            const long long unit = p < 0 ? p + 65536 : p;
            Character(static_cast<char16_t>(static_cast<unsigned long long>(unit) & 0xFFFF));
            m_pendingSkip = m_state.unicodeSkip;
        } else if (w == u"uc") {
            m_state.unicodeSkip = ClampInt(p, 0, kMaxUnicodeSkip);
        } else if (w == u"emdash") {
            Character(u'\u2014');
        } else if (w == u"endash") {
            Character(u'\u2013');
        } else if (w == u"lquote") {
            Character(u'\u2018');
        } else if (w == u"rquote") {
            Character(u'\u2019');
        } else if (w == u"ldblquote") {
            Character(u'\u201C');
        } else if (w == u"rdblquote") {
            Character(u'\u201D');
        } else if (w == u"bullet") {
            Character(u'\u2022');
        }
        // Everything else (\rtf1, \ansi, \ansicpg, \deff, unknown words) is ignored.
    }

    void ColourTableWord(std::u16string_view w, long long p) {
        // Each component is clamped to 0..255 before it is narrowed to a byte.
        const auto component = static_cast<uint8_t>(ClampInt(p, 0, 255));
        if (w == u"red") {
            m_entry.red = component;
        } else if (w == u"green") {
            m_entry.green = component;
        } else if (w == u"blue") {
            m_entry.blue = component;
        } else {
            // Other words leave the entry unmarked, so an entry without red, green or blue words
            // is stored as automatic.
            return;
        }
        m_entrySet = true;
    }

    // Entry 0, entries without components and numbers outside the table are the automatic
    // colour.
    std::optional<RtfColour> ColourAt(long long index) const {
        if (index <= 0 || index >= static_cast<long long>(m_colours.size())) {
            return std::nullopt;
        }
        return m_colours[static_cast<size_t>(index)];
    }

    void SetAlignment(RtfAlignment alignment) {
        m_state.alignment = alignment;
        // The current paragraph takes the alignment at once, even when it already has text.
        m_paragraph.alignment = alignment;
    }

    void FontTableCharacter(char16_t c) {
        if (c != u';') {
            // Characters below a space are dropped from font names.
            if (c >= u' ' && m_fontName.size() < kMaxFontName) {
                m_fontName.push_back(c);
            }
            return;
        }
        // Spaces around the name are trimmed, so "{\f0 Times New Roman ;}" stores "Times New
        // Roman" as font 0. A blank name is not stored, nothing is stored before a \fN with a
        // non-negative number is read, and a repeated number replaces the earlier name.
        const size_t first = m_fontName.find_first_not_of(u' ');
        const size_t last = m_fontName.find_last_not_of(u' ');
        if (m_fontNumber >= 0 && first != std::u16string::npos) {
            m_fonts[m_fontNumber] = m_fontName.substr(first, last - first + 1);
        }
        m_fontName.clear();
    }

    void Character(char16_t c) {
        if (m_state.destination == Destination::FontTable) {
            FontTableCharacter(c);
            return;
        }
        if (m_state.destination == Destination::ColourTable) {
            if (c == u';') {
                // Each ";" closes an entry, so a table that begins with ";" gets an automatic
                // entry 0. An entry without component words is stored as nullopt.
                m_colours.push_back(m_entrySet ? std::optional<RtfColour>(m_entry) : std::nullopt);
                m_entry = RtfColour{};
                m_entrySet = false;
            }
            return;
        }
        std::vector<RtfRun>& runs = m_paragraph.runs;
        // Text joins the last run only when the format is unchanged and that run is not a line
        // break; otherwise a new run starts.
        if (runs.empty() || runs.back().lineBreak || !(runs.back().format == m_state.format)) {
            runs.push_back(RtfRun{{}, m_state.format, false});
        }
        runs.back().text.push_back(c);
    }

    void EndParagraph() {
        // A \par inside a table group does not end the paragraph.
        if (m_state.destination != Destination::Text) {
            return;
        }
        // closed marks a paragraph ended by \par, unlike the trailing paragraph that Run adds.
        m_paragraph.closed = true;
        m_document.paragraphs.push_back(std::move(m_paragraph));
        m_paragraph = RtfParagraph{};
        // The next paragraph starts with the group's current alignment.
        m_paragraph.alignment = m_state.alignment;
    }

    std::u16string_view m_in;
    size_t m_pos = 0;
    GroupState m_state;
    // Saved states of the open groups. Its size is the nesting depth that kRtfMaxGroupDepth
    // bounds.
    std::vector<GroupState> m_stack;
    int m_skipDepth = 0;       // > 0 while inside a skipped group: its brace depth
    bool m_groupStart = false; // no text or control word yet since the last "{"
    int m_pendingSkip = 0;     // stand-in characters still to drop after a \uN
    // The colour table by index; nullopt entries and index 0 read as the automatic colour.
    std::vector<std::optional<RtfColour>> m_colours;
    std::map<long long, std::u16string> m_fonts; // the font table: number -> name
    long long m_fontNumber = -1;                 // the entry being read
    std::u16string m_fontName;
    // The colour entry being read. m_entrySet tells whether any component word has been seen for
    // it.
    RtfColour m_entry;
    bool m_entrySet = false;
    RtfParagraph m_paragraph;
    RtfDocument m_document;
};

} // namespace

RtfDocument ParseRtf(std::u16string_view rtf) {
    // A fresh parser per call, so no table or format state carries over between inputs.
    return Parser(rtf).Run();
}

} // namespace vellox
