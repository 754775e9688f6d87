// Bibliant - personal reference manager.
// Normalisation rules of the title fields. Every number read here is made of the ASCII
// digits 0-9 only, and its value saturates rather than overflows, so that a run of a
// thousand digits is simply "too large".
#include "store/title_rules.h"

#include "styles/text/string_tools.h"

#include <algorithm>

namespace vellox::detail {

namespace {

constexpr long long kNumberCap = 1'000'000'000'000LL;

bool IsAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Value of the run of digits starting at `pos`; `end` receives the position after it.
long long DigitRunValue(std::u16string_view text, std::size_t pos, std::size_t& end) {
    long long value = 0;
    end = pos;
    while (end < text.size() && IsAsciiDigit(text[end])) {
        value = std::min(kNumberCap, value * 10 + (text[end] - u'0'));
        ++end;
    }
    return value;
}

// The number the text starts with (0 when it does not start with a digit), as atoi reads it.
long long LeadingNumber(std::u16string_view text) {
    std::size_t end = 0;
    return DigitRunValue(text, 0, end);
}

struct DigitRun {
    std::size_t start;
    std::size_t end;
    long long value;
};

std::vector<DigitRun> DigitRuns(std::u16string_view text) {
    std::vector<DigitRun> runs;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!IsAsciiDigit(text[i])) {
            ++i;
            continue;
        }
        DigitRun run{i, i, 0};
        run.value = DigitRunValue(text, i, run.end);
        runs.push_back(run);
        i = run.end;
    }
    return runs;
}

// Word runs: a run starts at a word character and continues over word characters, the
// characters of `extra` and, with `hyphens`, hyphens that stand between two word characters;
// any other character ends it.
std::vector<std::u16string> WordRuns(std::u16string_view text, std::u16string_view extra,
                                     bool hyphens) {
    std::vector<std::u16string> runs;
    std::u16string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool joins = IsWordChar(c) ||
                           (!current.empty() && extra.find(c) != std::u16string_view::npos) ||
                           (hyphens && !current.empty() && c == u'-' && IsWordChar(text[i - 1]) &&
                            i + 1 < text.size() && IsWordChar(text[i + 1]));
        if (joins) {
            current += c;
        } else if (!current.empty()) {
            runs.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) {
        runs.push_back(std::move(current));
    }
    return runs;
}

bool Contains(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}

// The value of a Roman numeral written with i, v and x only; non-letters are skipped and a
// "v" or "x" right after an "i" takes the "i" back (iv is 4, ix is 9). Nothing when the text
// has another letter or none at all.
std::optional<long long> RomanValue(std::u16string_view text) {
    long long value = 0;
    char16_t previous = 0;
    bool anyLetter = false;
    for (char16_t c : text) {
        if (!IsNameLetter(c)) {
            continue;
        }
        anyLetter = true;
        switch (c) {
        case u'i':
            value += 1;
            break;
        case u'v':
            value += previous == u'i' ? 3 : 5;
            break;
        case u'x':
            value += previous == u'i' ? 8 : 10;
            break;
        default:
            return std::nullopt;
        }
        value = std::min(value, kNumberCap);
        previous = c;
    }
    if (!anyLetter) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::vector<std::u16string> SelectFields(std::span<const ListEntry> entries, bool shortList) {
    std::vector<std::u16string> names;
    names.reserve(entries.size());
    for (const ListEntry& entry : entries) {
        if (!shortList || !entry.fullOnly) {
            names.emplace_back(entry.name);
        }
    }
    return names;
}

std::u16string SingleLine(std::u16string_view text) {
    return Trim(FlattenRtf(text));
}

void AssignSingleLine(std::u16string& field, std::u16string_view value, bool append) {
    if (append) {
        std::u16string joined = field;
        joined += u' ';
        joined += value;
        field = SingleLine(joined);
    } else {
        field = SingleLine(value);
    }
}

std::u16string NumberText(long long number) {
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

bool ParseYear(std::u16string_view text, std::u16string& year) {
    for (const DigitRun& run : DigitRuns(text)) {
        if (run.value > 31 && run.value < 2999) {
            year = NumberText(run.value);
            return true;
        }
    }
    return false;
}

namespace {

bool IsCitationBreak(char16_t c) {
    return c == u' ' || c == u';' || c == u',' || c == u':';
}

struct Token {
    std::size_t start;
    std::size_t end;
};

std::vector<Token> CitationTokens(std::u16string_view text) {
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < text.size();) {
        if (IsCitationBreak(text[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && !IsCitationBreak(text[i])) {
            ++i;
        }
        tokens.push_back({start, i});
    }
    return tokens;
}

// MEDLINE ends an abbreviated journal name with a full stop ("Bioinformatics. 2006;22:1");
// a name that has no other full stop is written without it. Dotted abbreviations ("J. Biol.
// Chem.") keep theirs.
std::u16string WithoutClosingStop(std::u16string name) {
    if (name.size() > 1 && name.back() == u'.' && name.find(u'.') == name.size() - 1) {
        name.pop_back();
    }
    return name;
}

// Volume and issue of the citation part after the journal name: "82(3)", "32(6 Suppl)",
// "215(3 Pt 1)" (the issue in parentheses, spaces allowed), or without parentheses the part
// between the last ";" and the ":" before the pages: "270" (a volume alone), "24 Suppl 2"
// (volume 24, issue "Suppl 2").
void ReadVolumeAndIssue(std::u16string_view rest, JournalParts& parts) {
    const std::size_t colon = rest.find(u':');
    const std::size_t open = rest.find(u'(');
    if (open != std::u16string_view::npos && (colon == std::u16string_view::npos || open < colon)) {
        const std::size_t close = rest.find(u')', open);
        const std::size_t innerEnd = close == std::u16string_view::npos ? rest.size() : close;
        parts.issue = SingleLine(rest.substr(open + 1, innerEnd - open - 1));
        std::size_t volumeStart = open;
        while (volumeStart > 0 && !IsCitationBreak(rest[volumeStart - 1])) {
            --volumeStart;
        }
        std::u16string volume(rest.substr(volumeStart, open - volumeStart));
        if (close != std::u16string_view::npos) {
            std::size_t after = close + 1;
            while (after < rest.size() && !IsCitationBreak(rest[after])) {
                volume += rest[after++];
            }
        }
        parts.volume = Trim(volume);
        return;
    }
    if (colon == std::u16string_view::npos) {
        return;
    }
    const std::size_t semicolon = rest.rfind(u';', colon);
    if (semicolon == std::u16string_view::npos) {
        return;
    }
    const std::u16string_view group = rest.substr(semicolon + 1, colon - semicolon - 1);
    const std::vector<Token> tokens = CitationTokens(group);
    if (tokens.empty() || !IsAsciiDigit(group[tokens[0].start]) ||
        Contains(group.substr(tokens[0].start, tokens[0].end - tokens[0].start), u"-")) {
        return;
    }
    parts.volume = std::u16string(group.substr(tokens[0].start, tokens[0].end - tokens[0].start));
    if (tokens.size() > 1) {
        parts.issue = SingleLine(group.substr(tokens[1].start));
    }
}

} // namespace

JournalParts ParseJournal(std::u16string_view text) {
    JournalParts parts;
    const std::vector<Token> tokens = CitationTokens(text);
    std::size_t i = 0;
    std::size_t nameEnd = 0;
    for (; i < tokens.size(); ++i) {
        const std::u16string_view token =
            text.substr(tokens[i].start, tokens[i].end - tokens[i].start);
        if (IsAsciiDigit(token[0]) && LeadingNumber(token) != 0) {
            break;
        }
        if (!parts.name.empty()) {
            parts.name += u' ';
        }
        parts.name += token;
        nameEnd = tokens[i].end;
    }
    if (i < tokens.size()) {
        parts.name = WithoutClosingStop(std::move(parts.name));
        ReadVolumeAndIssue(text.substr(nameEnd), parts);
    }
    for (; i < tokens.size(); ++i) {
        const std::u16string_view token =
            text.substr(tokens[i].start, tokens[i].end - tokens[i].start);
        if (Contains(token, u"-") || Contains(token, u"(") || Contains(token, u")")) {
            continue;
        }
        // Only the first year-like number is the year: in "N Engl J Med 2001;344:1200-5" the
        // volume 344 follows it and must not replace it.
        const long long number = LeadingNumber(token);
        if (!parts.year && number > 99 && number < 3000) {
            parts.year = NumberText(number);
        }
    }
    const std::size_t colon = text.find(u':');
    if (colon != std::u16string_view::npos) {
        const std::u16string after = Trim(text.substr(colon + 1));
        const bool onlyPageCharacters = std::all_of(after.begin(), after.end(), [](char16_t c) {
            return IsAsciiDigit(c) || c == u'-' || c == u'S';
        });
        const bool hasDigit = std::any_of(after.begin(), after.end(), IsAsciiDigit);
        if (!after.empty() && hasDigit && onlyPageCharacters) {
            parts.pages = after;
        }
    }
    return parts;
}

namespace {

// The last run of word characters of a page part: "193" of "quiz 193".
std::u16string_view LastWord(std::u16string_view part) {
    std::size_t start = part.size();
    while (start > 0 && IsWordChar(part[start - 1])) {
        --start;
    }
    return part.substr(start);
}

// One range of a page text ("345-51", "quiz 193-4"): each part without non-word ends, a short
// later part completed from the last word of the part before it.
std::u16string NormaliseRange(std::u16string_view text) {
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t hyphen = text.find(u'-', start);
        if (hyphen == std::u16string_view::npos) {
            hyphen = text.size();
        }
        std::u16string part = TrimToLetters(text.substr(start, hyphen - start));
        if (!part.empty()) {
            parts.push_back(std::move(part));
        }
        start = hyphen + 1;
    }
    if (parts.empty()) {
        return {};
    }
    // A later part shorter than the page before it gives only its last digits (345-51), so it
    // takes its missing leading characters from that page. Only a part that is one word is
    // completed, and only from the page number that ends the part before it, so that no other
    // text is ever repeated.
    std::u16string result = parts[0];
    std::u16string previous(LastWord(parts[0]));
    for (std::size_t k = 1; k < parts.size(); ++k) {
        std::u16string part = parts[k];
        const bool oneWord = std::all_of(part.begin(), part.end(), IsWordChar);
        if (oneWord && part.size() < previous.size()) {
            part.insert(0, previous, 0, previous.size() - part.size());
        }
        result += u'-';
        result += part;
        previous = LastWord(part);
    }
    return result;
}

} // namespace

bool NormalisePages(std::u16string_view text, std::u16string& pages) {
    // Several ranges ("183-93; quiz 193-4", "1-5, 9-12") are completed one by one and joined
    // again with their separator and a space.
    std::u16string result;
    char16_t separator = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(u";,", start);
        if (end == std::u16string_view::npos) {
            end = text.size();
        }
        const std::u16string range = NormaliseRange(text.substr(start, end - start));
        if (!range.empty()) {
            if (!result.empty()) {
                result += separator;
                result += u' ';
            }
            result += range;
        }
        if (end < text.size()) {
            separator = text[end];
        }
        start = end + 1;
    }
    if (result.empty()) {
        return false;
    }
    pages = result;
    return true;
}

EditionParts ParseEdition(std::u16string_view text) {
    EditionParts parts;
    for (const std::u16string& original : WordRuns(text, u" ", true)) {
        const std::u16string run = ToLower(original);
        if (Contains(run, u"p")) {
            for (const DigitRun& number : DigitRuns(run)) {
                if (number.value > 0 && number.value < 50150) {
                    parts.pageCount = NumberText(number.value);
                }
            }
            continue;
        }
        if (Contains(run, u"cm") || Contains(run, u"mm") || Contains(run, u"dm") ||
            Contains(run, u"in") || Contains(run, u"\"")) {
            continue;
        }
        if (parts.edition) {
            continue;
        }
        if (const std::optional<long long> roman = RomanValue(run)) {
            parts.edition = NumberText(*roman);
            continue;
        }
        const long long number = LeadingNumber(run);
        if (number > 0 && number < 999) {
            parts.edition = NumberText(number);
        }
    }
    return parts;
}

PublisherParts ParsePublisher(std::u16string_view text) {
    PublisherParts parts;
    // Years come out first, so that "Springer-Verlag, 1998" leaves "Springer-Verlag".
    std::size_t copied = 0;
    for (const DigitRun& run : DigitRuns(text)) {
        if (run.value > 99 && run.value < 2999) {
            parts.year = NumberText(run.value);
            parts.remaining += text.substr(copied, run.start - copied);
            copied = run.end;
        }
    }
    parts.remaining += text.substr(copied);

    const std::size_t colon = parts.remaining.find(u':');
    if (colon != std::u16string::npos) {
        parts.city = Trim(std::u16string_view(parts.remaining).substr(0, colon));
        for (const std::u16string& run :
             WordRuns(std::u16string_view(parts.remaining).substr(colon + 1), u" .,&", true)) {
            std::u16string publisher = TrimToLetters(run);
            if (!publisher.empty()) {
                parts.publisher = std::move(publisher);
            }
        }
    }
    return parts;
}

DegreeParts ParseDegree(std::u16string_view text) {
    DegreeParts parts;
    // Runs are words with their full stops ("Ph.D."); each one other than "Thesis" replaces the
    // degree, so the last one stays. A run without a letter is a year or a page count, never a
    // degree: "PhD Thesis 1999" is a PhD of 1999, not a degree called "1999".
    for (const std::u16string& run : WordRuns(text, u".", false)) {
        std::u16string degree = Trim(run);
        const bool hasLetter = std::any_of(degree.begin(), degree.end(), IsNameLetter);
        if (hasLetter && !EqualsNoCase(degree, u"Thesis")) {
            parts.degree = std::move(degree);
        }
    }
    for (const DigitRun& run : DigitRuns(text)) {
        if (run.value > 99 && run.value < 2999) {
            parts.year = NumberText(run.value);
        }
    }
    return parts;
}

} // namespace vellox::detail
