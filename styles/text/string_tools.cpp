// Bibliant - personal reference manager.
// Text tools over UTF-16 text; everything here is pure and thread-safe.
#include "styles/text/string_tools.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

namespace vellox {

namespace {

// The letters and symbols of Windows-1252 that names may hold even where the Unicode
// alphabetic test says otherwise (the trade mark and copyright signs, the multiplication
// sign): names imported from old files carry them and must keep them.
constexpr std::u16string_view kExtraNameLetters =
    u"ƒŠŒŽ™šœžŸ©ª®µÀÁÂÃÄÅÆÇÉÈÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõöøùúûüýþÿ";

// Case mapping and folding are per code unit; a mapping that would leave the Basic
// Multilingual Plane is not applied, so a text never changes its length.
char16_t Narrow(UChar32 mapped, char16_t original) {
    return mapped >= 0 && mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : original;
}

char16_t FoldChar(char16_t c) {
    return FoldCaseChar(c);
}

bool IsUpperLetter(char16_t c) {
    if (c < 0x80) {
        return c >= u'A' && c <= u'Z';
    }
    return IsNameLetter(c) && u_isupper(c);
}
bool IsLowerLetter(char16_t c) {
    if (c < 0x80) {
        return c >= u'a' && c <= u'z';
    }
    return IsNameLetter(c) && u_islower(c);
}

template <typename Predicate> std::u16string TrimWhile(std::u16string_view text, Predicate strip) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && strip(text[first])) {
        ++first;
    }
    while (last > first && strip(text[last - 1])) {
        --last;
    }
    return std::u16string(text.substr(first, last - first));
}

// Replace-all in one pass; `haystack` is the text searched (the folded text when case is
// ignored, which has the same positions), `text` the one copied. `haystack` may view `text`:
// `text` is only assigned at the end.
int ReplaceInto(std::u16string& text, std::u16string_view haystack, std::u16string_view from,
                std::u16string_view to) {
    if (from.empty()) {
        return 0;
    }
    std::u16string out;
    int count = 0;
    size_t copied = 0;
    for (size_t at = haystack.find(from); at != std::u16string_view::npos;
         at = haystack.find(from, at + from.size())) {
        out.append(text, copied, at - copied);
        out.append(to);
        copied = at + from.size();
        ++count;
    }
    if (count > 0) {
        out.append(text, copied, std::u16string::npos);
        text = std::move(out);
    }
    return count;
}

} // namespace

// ---- Character classes ---------------------------------------------------------------------

bool detail::IsNameLetterBeyondAscii(char16_t c) {
    // The extra letters all lie at or below the trade mark sign; most text beyond it is
    // answered by the alphabetic test alone.
    if (c > u'\u2122') {
        return u_isalpha(c);
    }
    return u_isalpha(c) || kExtraNameLetters.find(c) != std::u16string_view::npos;
}

char16_t detail::FoldCaseBeyondAscii(char16_t c) {
    return Narrow(u_foldCase(c, U_FOLD_CASE_DEFAULT), c);
}

bool IsPunctuationMark(char16_t c) {
    return std::u16string_view(u"!,.:;?\u00BF").find(c) != std::u16string_view::npos;
}

bool IsOpeningBracket(char16_t c) {
    return MatchingBracket(c) != 0;
}

// The bracket pairs: ( ) [ ] { } < >.
constexpr std::u16string_view kOpeningBrackets = u"([{<";
constexpr std::u16string_view kClosingBrackets = u")]}>";

char16_t OpeningBracketFor(char16_t closing) {
    const size_t at = kClosingBrackets.find(closing);
    return at == std::u16string_view::npos ? 0 : kOpeningBrackets[at];
}

char16_t MatchingBracket(char16_t opening) {
    const size_t at = kOpeningBrackets.find(opening);
    return at == std::u16string_view::npos ? 0 : kClosingBrackets[at];
}

// Surrogate halves count as printable: they are half of a character that is.
bool IsPrintable(char16_t c) {
    if (c < 0x80) {
        return c >= 0x20 && c != 0x7F;
    }
    return !u_iscntrl(c);
}

bool IsUpperCaseWord(std::u16string_view text) {
    bool letter = false;
    for (char16_t c : text) {
        if (IsLowerLetter(c)) {
            return false;
        }
        letter = letter || IsNameLetter(c);
    }
    return letter;
}

bool IsLowerCaseWord(std::u16string_view text) {
    bool letter = false;
    for (char16_t c : text) {
        if (IsUpperLetter(c)) {
            return false;
        }
        letter = letter || IsNameLetter(c);
    }
    return letter;
}

// ---- Case and whitespace ------------------------------------------------------------------

char16_t detail::ToLowerBeyondAscii(char16_t c) {
    return Narrow(u_tolower(c), c);
}
char16_t detail::ToUpperBeyondAscii(char16_t c) {
    return Narrow(u_toupper(c), c);
}

std::u16string ToLower(std::u16string_view text) {
    std::u16string out(text);
    std::transform(out.begin(), out.end(), out.begin(), ToLowerChar);
    return out;
}

std::u16string ToUpper(std::u16string_view text) {
    std::u16string out(text);
    std::transform(out.begin(), out.end(), out.begin(), ToUpperChar);
    return out;
}

std::u16string FoldCase(std::u16string_view text) {
    std::u16string out(text);
    std::transform(out.begin(), out.end(), out.begin(), FoldChar);
    return out;
}

bool detail::EqualsNoCaseSameSize(std::u16string_view a, std::u16string_view b) {
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && FoldChar(a[i]) != FoldChar(b[i])) {
            return false;
        }
    }
    return true;
}

bool IsSpaceChar(char16_t c) {
    if (c < 0x80) {
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    }
    return u_isUWhiteSpace(c);
}

std::u16string Trim(std::u16string_view text) {
    return TrimWhile(text, IsSpaceChar);
}

std::u16string TrimLeft(std::u16string_view text) {
    size_t first = 0;
    while (first < text.size() && IsSpaceChar(text[first])) {
        ++first;
    }
    return std::u16string(text.substr(first));
}

std::u16string TrimRight(std::u16string_view text) {
    size_t last = text.size();
    while (last > 0 && IsSpaceChar(text[last - 1])) {
        --last;
    }
    return std::u16string(text.substr(0, last));
}

int ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
    return ReplaceInto(text, text, from, to);
}

std::vector<std::u16string> SplitAny(std::u16string_view text, std::u16string_view separators) {
    std::vector<std::u16string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(separators, start);
        if (end == std::u16string_view::npos) {
            end = text.size();
        }
        if (end > start) {
            pieces.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

// ---- Years, numbers, truncation -----------------------------------------------------------

std::u16string ExtractYear(std::u16string_view text) {
    std::u16string trimmed = Trim(text);
    if (trimmed.size() <= 4) {
        return trimmed;
    }
    for (char16_t separator : std::u16string_view(u"/-:,;.")) {
        for (const std::u16string& piece : SplitAny(trimmed, std::u16string_view(&separator, 1))) {
            std::u16string candidate = Trim(piece);
            if (candidate.size() == 4) {
                return candidate;
            }
        }
    }
    return trimmed;
}

// Decided on the decimal digits as written, so a negative number takes the suffix of its
// magnitude (-21 gives "st").
std::u16string OrdinalSuffix(long long number) {
    const std::string digits = std::to_string(number);
    const char last = digits.back();
    if (digits.size() >= 2 && digits[digits.size() - 2] == '1') {
        return u"th";
    }
    switch (last) {
    case '1':
        return u"st";
    case '2':
        return u"nd";
    case '3':
        return u"rd";
    default:
        return u"th";
    }
}

std::u16string TruncateAtWord(std::u16string_view text, int limit) {
    if (limit >= 0 && text.size() <= static_cast<size_t>(limit)) {
        return std::u16string(text);
    }
    if (limit < 0) {
        return {};
    }
    const size_t space = text.rfind(u' ', static_cast<size_t>(limit));
    if (space == std::u16string_view::npos) {
        return {};
    }
    return Trim(text.substr(0, space));
}

// A cut that would split a surrogate pair drops its first half too, so the result stays
// well-formed UTF-16.
std::u16string ShortenWithEllipsis(std::u16string_view text, int limit) {
    if (limit <= 3 || text.size() <= static_cast<size_t>(limit)) {
        return std::u16string(text);
    }
    size_t keep = static_cast<size_t>(limit) - 3;
    if (U16_IS_LEAD(text[keep - 1])) {
        --keep;
    }
    return Trim(text.substr(0, keep)) + u"...";
}

// ---- Entities, words, rich text -----------------------------------------------------------

std::u16string DecodeEntities(std::u16string_view text) {
    std::u16string out(text);
    if (text.find(u'&') == std::u16string_view::npos) {
        return out; // no entity: most values, and this runs for every field set
    }
    ReplaceAll(out, u"&apos;", u"'");
    ReplaceAll(out, u"&quot;", u"\"");
    ReplaceAll(out, u"&amp;", u"&");
    ReplaceAll(out, u"&#xD;", u"");
    return out;
}

std::u16string DecodeEntitiesFull(std::u16string_view text) {
    static constexpr std::u16string_view kEntities[][2] = {
        {u"&amp;", u"&"},   {u"&AMP;", u"&"},   {u"&lt;", u"<"},  {u"&LT;", u"<"},
        {u"&gt;", u">"},    {u"&GT;", u">"},    {u"&deg;", u"°"}, {u"&DEG;", u"°"},
        {u"&quot;", u"\""}, {u"&QUOT;", u"\""}, {u"&#39;", u"'"},
    };
    std::u16string out(text);
    for (const auto& entity : kEntities) {
        ReplaceAll(out, entity[0], entity[1]);
    }
    return out;
}

// The before-test looks at the text as already rewritten (the output so far), the
// after-test at the text still to come, as a replacement made in place would.
int ReplaceWholeWord(std::u16string& text, std::u16string_view word,
                     std::u16string_view replacement, bool wholeWord, bool ignoreCase) {
    const std::u16string haystack = ignoreCase ? FoldCase(text) : text;
    const std::u16string pattern = ignoreCase ? FoldCase(word) : std::u16string(word);
    if (!wholeWord) {
        return ReplaceInto(text, haystack, pattern, replacement);
    }
    if (word.empty() || replacement.empty() || word.size() > text.size()) {
        return 0;
    }
    std::u16string out;
    size_t copied = 0;
    int count = 0;
    for (size_t at = haystack.find(pattern); at != std::u16string::npos;) {
        const size_t end = at + pattern.size();
        out.append(text, copied, at - copied);
        copied = at;
        const bool before = !out.empty() && IsWordChar(out.back());
        const bool after = end < text.size() && IsWordChar(text[end]);
        if (before || after) {
            at = haystack.find(pattern, at + 1);
            continue;
        }
        out.append(replacement);
        copied = end;
        ++count;
        at = haystack.find(pattern, end);
    }
    if (count > 0) {
        out.append(text, copied, std::u16string::npos);
        text = std::move(out);
    }
    return count;
}

std::u16string FlattenRtf(std::u16string_view text) {
    std::u16string out(text);
    std::replace(out.begin(), out.end(), u'\n', u' ');
    std::replace(out.begin(), out.end(), u'\r', u' ');
    if (out.find(u'\\') != std::u16string::npos) { // no control word without a backslash
        ReplaceWholeWord(out, kRtfPar, u" ", false, true);
        ReplaceWholeWord(out, kRtfLine, u" ", false, true);
    }
    return CollapseSpaces(out);
}

// Rich text keeps the space that ends a control word ("\i  Title" has one delimiter and one
// real space), so only a space after a real space is dropped there. Both forms run in one
// pass; the result equals replacing "  " by " " until none is left.
std::u16string CollapseSpaces(std::u16string_view text) {
    const size_t header = text.find(kRtfHeader);
    const bool rich = header != std::u16string_view::npos;
    if (!rich && text.find(u"  ") == std::u16string_view::npos) {
        return std::u16string(text); // nothing to collapse: the usual case for field values
    }
    if (rich) {
        text.remove_prefix(header);
    }
    enum class Last { Other, ControlSpace, Space };
    Last last = Last::Other;
    bool inControl = false;
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c != u' ') {
            out.push_back(c);
            last = Last::Other;
            inControl = inControl || (rich && c == u'\\');
            continue;
        }
        if (inControl) {
            out.push_back(c);
            last = Last::ControlSpace;
            inControl = false;
        } else if (last != Last::Space) {
            out.push_back(c);
            last = Last::Space;
        }
    }
    return out;
}

void AppendTextToRtf(std::u16string& document, std::u16string_view text) {
    std::u16string escaped(text);
    ReplaceAll(escaped, u"\\", u"\\\\");
    ReplaceAll(escaped, u"\n", kRtfLine);
    const size_t end = document.rfind(u'}');
    if (end == std::u16string::npos) {
        document += escaped;
    } else {
        document.insert(end, escaped);
    }
}

// ---- Prefix tests and trimming ------------------------------------------------------------

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
    return text.size() >= suffix.size() &&
           EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

bool StartsWithChar(std::u16string_view text, char16_t c) {
    return !text.empty() && text[0] == c;
}

std::u16string TrimToLetters(std::u16string_view text) {
    return TrimWhile(text, [](char16_t c) { return !IsWordChar(c); });
}

std::u16string TrimToPrintable(std::u16string_view text) {
    return TrimWhile(text, [](char16_t c) { return !IsPrintable(c); });
}

std::u16string TrimDigits(std::u16string_view text) {
    return TrimWhile(text, IsDecimalDigit);
}

// ---- Code pages ---------------------------------------------------------------------------

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first byte or character it cannot convert. Code page N is
// ICU's "windows-N"; 0 is the system code page, taken to be windows-1252. ICU's windows-1252
// maps the five bytes the code page leaves undefined (81 8D 8F 90 9D) to the control
// characters of the same value, as Windows does, so every byte string converts and round-trips.
Converter OpenStrict(int codePage) {
    if (codePage < 0) {
        return nullptr;
    }
    const std::string name = codePage == kCodePageUtf8     ? std::string("UTF-8")
                             : codePage == kCodePageSystem ? std::string("windows-1252")
                                                           : "windows-" + std::to_string(codePage);
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

// Runs one ICU conversion into `out`, growing it once when the first estimate was short.
template <typename Out, typename In, typename Convert>
bool ConvertAll(UConverter* converter, In text, size_t estimate, Out& out, Convert convert) {
    if (text.size() > INT32_MAX / 8) {
        return false;
    }
    try {
        for (int attempt = 0; attempt < 2; ++attempt) {
            out.assign(estimate, {});
            UErrorCode status = U_ZERO_ERROR;
            const int32_t length = convert(converter, out.data(), static_cast<int32_t>(out.size()),
                                           text.data(), static_cast<int32_t>(text.size()), &status);
            if (status == U_BUFFER_OVERFLOW_ERROR) {
                ucnv_reset(converter);
                estimate = static_cast<size_t>(length) + 1;
                continue;
            }
            if (U_FAILURE(status)) {
                return false;
            }
            out.resize(static_cast<size_t>(length));
            return true;
        }
    } catch (const std::bad_alloc&) {
    }
    return false;
}

} // namespace

bool ToWide(std::string_view text, int codePage, std::u16string& result) {
    result.clear();
    Converter converter = OpenStrict(codePage);
    std::u16string out;
    if (!converter || !ConvertAll(converter.get(), text, text.size() + 1, out, ucnv_toUChars)) {
        return false;
    }
    result = std::move(out);
    return true;
}

bool ToNarrow(std::u16string_view text, int codePage, std::string& result) {
    result.clear();
    Converter converter = OpenStrict(codePage);
    if (!converter) {
        return false;
    }
    const size_t estimate =
        text.size() * static_cast<size_t>(ucnv_getMaxCharSize(converter.get())) + 1;
    std::string out;
    if (!ConvertAll(converter.get(), text, estimate, out, ucnv_fromUChars)) {
        return false;
    }
    result = std::move(out);
    return true;
}

} // namespace vellox
