// Bibliant - personal reference manager.
// Rich-text escaping and the punctuation tidying of formatted references.
#include "styles/formatter_detail.h"
#include "styles/text/string_tools.h"

namespace vellox::detail {

std::u16string EscapeRtf(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += u'\\';
        }
        out += c;
    }
    return out;
}

// Templates leave separators behind when the codes between them are empty ("Smith, . 2001");
// this pass removes them. It keeps the last significant character it kept and the position
// of the last punctuation mark written since the last letter or digit (the remembered mark).
//
// The inverted question mark is an ordinary character here: it opens a Spanish question,
// so it may stand first and after a full stop, and must never be overwritten or dropped.
std::u16string TidyPunctuation(std::u16string_view rtf) {
    constexpr size_t kNone = std::u16string::npos;
    std::u16string out;
    out.reserve(rtf.size());
    bool haveSignificant = false;
    char16_t lastSignificant = 0;
    size_t mark = kNone;

    auto keep = [&](char16_t c) {
        out += c;
        haveSignificant = true;
        lastSignificant = c;
    };
    for (size_t i = 0; i < rtf.size(); ++i) {
        const char16_t c = rtf[i];
        if (c == u'\\') {
            if (i + 1 < rtf.size() && rtf[i + 1] == u'\\') {
                out += c;
                keep(u'\\');
                ++i;
                continue;
            }
            // A control word: the backslash, its letters and digits and the one space that
            // ends it pass unchanged. "\{" and "\}" have no letters, so their brace is then
            // read as an ordinary character (an escaped "{" counts as an opening bracket).
            out += c;
            size_t j = i + 1;
            while (j < rtf.size() && IsWordChar(rtf[j])) {
                out += rtf[j++];
            }
            if (j > i + 1 && j < rtf.size() && rtf[j] == u' ') {
                out += rtf[j++];
            }
            i = j - 1;
            continue;
        }
        if (IsWordChar(c)) {
            keep(c);
            mark = kNone;
        } else if (c == u' ') {
            if (haveSignificant && lastSignificant != u' ' && !IsOpeningBracket(lastSignificant)) {
                keep(c);
            }
        } else if (IsPunctuationMark(c) && c != u'\u00BF') {
            if (!haveSignificant || IsOpeningBracket(lastSignificant)) {
                continue;
            }
            if (mark == kNone) {
                keep(c);
                mark = out.size() - 1;
                continue;
            }
            const char16_t remembered = out[mark];
            if ((c == u',' || c == u';') && remembered == u'.') {
                keep(c);
                mark = out.size() - 1;
            } else if (remembered != u'?' && remembered != u'\u00BF') {
                out[mark] = c; // the later mark wins, in the earlier one's place
            }
        } else {
            keep(c);
            // A closing bracket closes off the mark inside it, so "(2nd ed.)." keeps both
            // full stops, as APA editions and many other layouts write them.
            if (OpeningBracketFor(c) != 0) {
                mark = kNone;
            }
        }
    }
    return out;
}

} // namespace vellox::detail
