// Bibliant - personal reference manager.
// Person names to the canonical form "Surname, A. B." and back to surnames.
#include "styles/text/stan_tools.h"

#include "platform/messages.h"
#include "styles/text/name_parts.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <unordered_set>

namespace vellox {

namespace {

// Without leading and trailing characters that are not name letters: digits and hyphens at
// the ends of a name piece belong to no name.
std::u16string TrimToNameLetters(std::u16string_view text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && !IsNameLetter(text[first])) {
        ++first;
    }
    while (last > first && !IsNameLetter(text[last - 1])) {
        --last;
    }
    return std::u16string(text.substr(first, last - first));
}

constexpr char16_t kQuote = u'"';

std::u16string WithoutQuotes(std::u16string_view name) {
    std::u16string out(name);
    std::erase(out, kQuote);
    return out;
}

// A hyphen or an apostrophe between two name letters: it joins the parts of one surname
// ("Garcia-Lopez", "O'Brien").
bool IsSurnameJoin(std::u16string_view word, size_t i) {
    return (word[i] == u'-' || word[i] == u'\'') && i > 0 && i + 1 < word.size() &&
           IsNameLetter(word[i - 1]) && IsNameLetter(word[i + 1]);
}

// How the name as given was written: the case of its particles and surname words follows it.
enum class NameCase { Mixed, Capitals, Other };

NameCase CaseOf(std::u16string_view name) {
    bool upper = false;
    bool lower = false;
    for (char16_t c : name) {
        if (!IsNameLetter(c)) {
            continue;
        }
        upper = upper || ToLowerChar(c) != c;
        lower = lower || ToUpperChar(c) != c;
    }
    if (upper && lower) {
        return NameCase::Mixed;
    }
    return upper ? NameCase::Capitals : NameCase::Other;
}

// A surname word in title case, each joined part starting with a capital: title-casing the
// word alone would give "Garcia-lopez". A particle written in lower case inside a name that
// has capitals ("de Hoon", "van der Berg") keeps the case its source gave it. A name written
// all in capitals is title-cased word by word ("DE HOON" gives "De Hoon"), where title casing
// alone would keep each word as an acronym.
std::u16string SurnameCase(std::u16string_view word, NameCase nameCase) {
    if (nameCase == NameCase::Mixed && detail::IsSurnameParticle(word) && IsLowerCaseWord(word)) {
        return std::u16string(word);
    }
    std::u16string out = ConvertCase(nameCase == NameCase::Capitals ? ToLower(word) : word, 0);
    for (size_t i = 1; i + 1 < out.size(); ++i) {
        if (IsSurnameJoin(out, i)) {
            out[i + 1] = ToUpperChar(out[i + 1]);
        }
    }
    return out;
}

// "Smith Jones" + {J, A} gives "Smith Jones, J. A."; every surname word is title-cased alone.
std::u16string Canonical(const std::vector<std::u16string>& surnames,
                         const std::u16string& initials, NameCase nameCase) {
    std::u16string out;
    for (const std::u16string& surname : surnames) {
        if (!out.empty()) {
            out += u' ';
        }
        out += SurnameCase(surname, nameCase);
    }
    out += u',';
    for (char16_t initial : initials) {
        out += u' ';
        out += ToUpperChar(initial);
        out += u'.';
    }
    return out;
}

char16_t FirstNameLetter(std::u16string_view text) {
    for (char16_t c : text) {
        if (IsNameLetter(c)) {
            return c;
        }
    }
    return 0;
}

// "Smith, John Adam": words before the first comma are the surname, each word after it (up
// to a second comma) gives its first letter.
bool StandardiseWithComma(std::u16string_view name, size_t comma, std::u16string& result) {
    const size_t second = name.find(u',', comma + 1);
    const std::u16string_view scanned = name.substr(0, second);
    std::vector<std::u16string> surnames;
    std::u16string initials;
    size_t i = 0;
    while (i < scanned.size()) {
        // An apostrophe inside a surname keeps it whole: "O'Brien" is not "O" and "Brien".
        const auto inRun = [&](size_t k) {
            return IsNameLetter(scanned[k]) || scanned[k] == u'-' || IsSurnameJoin(scanned, k);
        };
        if (!inRun(i)) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < scanned.size() && inRun(i)) {
            ++i;
        }
        const std::u16string_view run = scanned.substr(start, i - start);
        if (i <= comma) {
            std::u16string surname = TrimToNameLetters(run); // a lone hyphen is no surname
            if (surname.size() > 1) {
                surnames.push_back(std::move(surname));
            }
        } else if (char16_t initial = FirstNameLetter(run)) {
            initials += initial;
        }
    }
    if (surnames.empty() || initials.empty()) {
        return false;
    }
    result = Canonical(surnames, initials, CaseOf(name));
    return true;
}

// Two pieces where one is a block of capitals ("Smith JA", "JA Smith"): the block is spread
// into one piece per letter.
void SpreadTwoPieces(std::vector<std::u16string>& pieces) {
    if (pieces.size() != 2 || pieces[0].size() <= 1 || pieces[1].size() <= 1) {
        return;
    }
    const std::u16string a = pieces[0];
    const std::u16string b = pieces[1];
    const bool upperA = IsUpperCaseWord(a);
    const bool upperB = IsUpperCaseWord(b);
    const std::u16string* surname = nullptr;
    const std::u16string* block = nullptr;
    if (upperA && !upperB && a.size() <= 4) {
        surname = &b, block = &a;
    } else if (upperB && !upperA && b.size() <= 4) {
        surname = &a, block = &b;
    } else if (upperB && b.size() < a.size() && b.size() < 5) {
        surname = &a, block = &b;
    } else if (upperA && a.size() < b.size() && a.size() < 5) {
        surname = &b, block = &a;
    } else {
        return;
    }
    std::vector<std::u16string> spread{*surname};
    for (char16_t c : *block) {
        if (IsNameLetter(c)) {
            spread.emplace_back(1, c);
        }
    }
    pieces = std::move(spread);
}

// "John A Smith", "Smith J A", "John Smith": one-letter pieces are initials, longer pieces
// are first names when initials and a surname follow them, else surname words.
bool StandardiseWithoutComma(std::u16string_view name, std::u16string& result) {
    std::vector<std::u16string> raw = SplitAny(name, u". ,\n\r");
    if (raw.size() < 2) {
        return false;
    }
    SpreadTwoPieces(raw);
    std::vector<std::u16string> pieces;
    for (const std::u16string& piece : raw) {
        std::u16string trimmed = TrimToNameLetters(piece);
        if (!trimmed.empty()) { // a piece without any letter ("-") takes no part
            pieces.push_back(std::move(trimmed));
        }
    }
    const auto length = [&](size_t k) { return k < pieces.size() ? pieces[k].size() : 0; };
    std::vector<std::u16string> surnames;
    std::u16string initials;
    bool afterSurname = false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].size() == 1) {
            if (!initials.empty() && afterSurname) {
                return false; // "J Smith A": initials on both sides of the surname
            }
            initials += pieces[i][0];
            afterSurname = false;
            continue;
        }
        const bool firstName =
            surnames.empty() && ((length(i + 1) == 1 && length(i + 2) > 1) ||
                                 ((length(i + 1) == 1 || length(i + 2) == 1) && length(i + 3) > 1));
        if (firstName) {
            initials += pieces[i][0];
            afterSurname = false;
        } else {
            surnames.push_back(pieces[i]);
            afterSurname = true;
        }
    }
    if (!initials.empty()) {
        if (surnames.empty()) {
            return false;
        }
        result = Canonical(surnames, initials, CaseOf(name));
        return true;
    }
    // Only whole words ("John Smith"): the last word and name particles are the surname.
    if (surnames.size() < 2) {
        return false;
    }
    std::vector<std::u16string> surnameWords;
    for (size_t i = 0; i < surnames.size(); ++i) {
        if (i + 1 == surnames.size() || detail::IsSurnameParticle(surnames[i])) {
            surnameWords.push_back(surnames[i]);
        } else {
            initials += surnames[i][0];
        }
    }
    if (initials.empty() || surnameWords.empty()) {
        return false;
    }
    result = Canonical(surnameWords, initials, CaseOf(name));
    return true;
}

bool StandardiseWithoutSuffix(std::u16string_view name, std::u16string& result) {
    const size_t comma = name.find(u',');
    const bool done = comma != std::u16string_view::npos ? StandardiseWithComma(name, comma, result)
                                                         : StandardiseWithoutComma(name, result);
    if (!done) {
        result.clear();
    }
    return done;
}

// ---- Author lists ---------------------------------------------------------------------------

// Author text after case normalisation, with the capitals of the text as written kept beside
// it: `caps[i]` is the original character where that was an upper-case letter, else 0.
// Normalisation keeps lengths, so the two stay aligned through every step below.
struct MarkedText {
    std::u16string text;
    std::u16string caps;

    MarkedText Sub(size_t start, size_t length) const {
        return {text.substr(start, length), caps.substr(start, length)};
    }
};

MarkedText Normalise(std::u16string_view written) {
    MarkedText out{MakeTitleCase(ToLower(written)), std::u16string(written.size(), u'\0')};
    if (out.text.size() != written.size()) {
        return out; // no capitals known: every name is read as the normalised text says
    }
    for (size_t i = 0; i < written.size(); ++i) {
        // A capital is a letter that lower-casing changes; letters without case are not.
        if (IsNameLetter(written[i]) && ToLowerChar(written[i]) != written[i]) {
            out.caps[i] = written[i];
        }
    }
    return out;
}

// Where the whole word `word` (already folded) starts at `i` of the folded text.
bool WholeWordAt(const std::u16string& folded, size_t i, std::u16string_view word) {
    return folded.compare(i, word.size(), word) == 0 && (i == 0 || !IsWordChar(folded[i - 1])) &&
           (i + word.size() >= folded.size() || !IsWordChar(folded[i + word.size()]));
}

// "et al." ("et al", "Et Al.", "et. al") and "and others" say that the list goes on
// unnamed: the list ends where they start, so that they are never read as a name ("Al, E.").
MarkedText WithoutEtAl(const MarkedText& in) {
    const std::u16string folded = FoldCase(in.text);
    const auto skipSpaces = [&](size_t k) {
        while (k < folded.size() && IsSpaceChar(folded[k])) {
            ++k;
        }
        return k;
    };
    for (size_t i = 0; i < folded.size(); ++i) {
        if (WholeWordAt(folded, i, u"et")) {
            size_t k = i + 2;
            if (k < folded.size() && folded[k] == u'.') {
                ++k;
            }
            k = skipSpaces(k);
            if (k > i + 2 && WholeWordAt(folded, k, u"al")) {
                return in.Sub(0, i);
            }
        }
        if (WholeWordAt(folded, i, u"and")) {
            const size_t k = skipSpaces(i + 3);
            if (k > i + 3 && WholeWordAt(folded, k, u"others")) {
                return in.Sub(0, i);
            }
        }
    }
    return in;
}

// Whole words "and" (case ignored), "&" and "/" become line feeds, as ReplaceWholeWord
// would do it, the marks following their characters.
MarkedText SplitConjunctions(const MarkedText& in) {
    const std::u16string folded = FoldCase(in.text);
    MarkedText out;
    for (size_t i = 0; i < in.text.size(); ++i) {
        const bool word = folded.compare(i, 3, u"and") == 0 &&
                          (out.text.empty() || !IsWordChar(out.text.back())) &&
                          (i + 3 >= in.text.size() || !IsWordChar(in.text[i + 3]));
        if (word || in.text[i] == u'&' || in.text[i] == u'/') {
            out.text += u'\n';
            out.caps += u'\0';
            i += word ? 2 : 0;
        } else {
            out.text += in.text[i];
            out.caps += in.caps[i];
        }
    }
    return out;
}

MarkedText TrimMarked(const MarkedText& in) {
    size_t first = 0;
    size_t last = in.text.size();
    while (first < last && IsSpaceChar(in.text[first])) {
        ++first;
    }
    while (last > first && IsSpaceChar(in.text[last - 1])) {
        --last;
    }
    return in.Sub(first, last - first);
}

// The case normalisation turns a block of initials written in capitals ("Jones AB",
// "Gyeke, MDP", as MEDLINE and Web of Science write them) into a word ("Ab"), which would be
// read as a surname or give a single initial. So a word of one to four letters that were all
// capitals as written, standing after the surname (after the comma, or last in a piece
// without a comma), is spread into one letter per initial: "Jones A B", "Gyeke, M D P".
struct Word {
    size_t start, length;
};

std::vector<Word> SplitWords(const MarkedText& piece) {
    constexpr std::u16string_view kBreaks = u" .,\n\r\t";
    std::vector<Word> words;
    for (size_t i = 0; i < piece.text.size();) {
        if (kBreaks.find(piece.text[i]) != std::u16string_view::npos) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < piece.text.size() && kBreaks.find(piece.text[i]) == std::u16string_view::npos) {
            ++i;
        }
        words.push_back({start, i - start});
    }
    return words;
}

bool IsVowel(char16_t c) {
    static constexpr std::u16string_view kVowels =
        u"aeiouy\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5\u00E6\u00E8\u00E9\u00EA\u00EB"
        u"\u00EC\u00ED\u00EE\u00EF\u00F2\u00F3\u00F4\u00F5\u00F6\u00F8\u00F9\u00FA"
        u"\u00FB\u00FC\u00FD\u00FF";
    return kVowels.find(FoldCaseChar(c)) != std::u16string_view::npos;
}

// One to four letters, all capitals as written. Four capitals with a vowel among them are a
// given name written in capitals ("SMITH, JOHN", "ANNA"), not four initials: blocks of four
// initials are rare, and a run of four consonants ("JRRT") can be nothing else.
bool IsInitialBlock(const MarkedText& piece, const Word& w) {
    const auto begin = piece.caps.begin() + w.start;
    const auto end = begin + w.length;
    if (w.length > 4 || !std::all_of(begin, end, [](char16_t c) { return c != 0; })) {
        return false;
    }
    return w.length < 4 || std::none_of(begin, end, IsVowel);
}

bool IsSuffixWord(const MarkedText& piece, const Word& w) {
    return detail::GenerationalSuffix(std::u16string_view(piece.text).substr(w.start, w.length))
        .has_value();
}

// The last word of a name without a comma that may hold its initials: a generational suffix
// after it ("Smith JA Jr", "Smith JA III") is passed over.
size_t LastGivenWord(const MarkedText& piece, const std::vector<Word>& words) {
    size_t last = words.size() - 1;
    if (words.size() >= 3 && IsSuffixWord(piece, words[last])) {
        --last;
    }
    return last;
}

// "Shahtalebi MA, Smith J": a surname followed by its block of initials before the first
// comma means the comma separates two authors; read as one "Surname, Initials" name the piece
// would give "Shahtalebi Ma, S. J.", which scores well enough to beat the right split.
bool InitialsBeforeComma(const MarkedText& piece) {
    const size_t comma = piece.text.find(u',');
    if (comma == std::u16string::npos) {
        return false;
    }
    const MarkedText head = piece.Sub(0, comma);
    std::vector<Word> words = SplitWords(head);
    if (words.size() < 2) {
        return false;
    }
    const size_t last = LastGivenWord(head, words);
    return last >= 1 && IsInitialBlock(head, words[last]);
}

std::u16string SpreadInitialBlocks(const MarkedText& piece) {
    const size_t comma = piece.text.find(u',');
    const std::vector<Word> words = SplitWords(piece);
    const auto isBlock = [&](const Word& w) { return IsInitialBlock(piece, w); };
    std::vector<bool> spread(words.size(), false);
    if (comma != std::u16string::npos) {
        for (size_t k = 0; k < words.size(); ++k) {
            // "Smith, JA, III": a suffix after the initials is no block of initials.
            const bool firstGiven = k > 0 && words[k - 1].start < comma;
            spread[k] = words[k].start > comma && isBlock(words[k]) &&
                        (firstGiven || !IsSuffixWord(piece, words[k]));
        }
    } else if (words.size() >= 2) {
        const size_t last = LastGivenWord(piece, words);
        spread[last] = last >= 1 && isBlock(words[last]);
    }
    std::u16string out;
    size_t copied = 0;
    for (size_t k = 0; k < words.size(); ++k) {
        if (!spread[k]) {
            continue;
        }
        out.append(piece.text, copied, words[k].start - copied);
        for (size_t i = 0; i < words[k].length; ++i) {
            if (i > 0) {
                out += u' ';
            }
            out += piece.caps[words[k].start + i];
        }
        copied = words[k].start + words[k].length;
    }
    out.append(piece.text, copied, std::u16string::npos);
    return out;
}

// The case normalisation capitalises every particle ("De Hoon"). A particle that its source
// wrote in lower case inside a piece that has capitals ("de Hoon MJ", "van der Berg A") is
// put back in lower case, so that the name keeps it; a piece written all in capitals or all
// in lower case keeps the normalised case.
MarkedText WithParticlesAsWritten(const MarkedText& piece) {
    const auto marked = [&](const Word& w) {
        return std::any_of(piece.caps.begin() + w.start, piece.caps.begin() + w.start + w.length,
                           [](char16_t c) { return c != 0; });
    };
    const std::vector<Word> words = SplitWords(piece);
    if (!std::any_of(words.begin(), words.end(), marked)) {
        return piece;
    }
    MarkedText out = piece;
    for (const Word& w : words) {
        const std::u16string_view word = std::u16string_view(piece.text).substr(w.start, w.length);
        if (!marked(w) && detail::IsSurnameParticle(word)) {
            const std::u16string lower = ToLower(word);
            if (lower.size() == w.length) {
                out.text.replace(w.start, w.length, lower);
            }
        }
    }
    return out;
}

// "Smith John" read surname first: the first word goes to the end ("John Smith"). A piece
// with a comma ("Asampong, E", as Web of Science writes every author) is already in order
// and is left alone; moving its first word would leave "E Asampong," which cannot be read.
std::u16string SurnameLast(std::u16string piece) {
    const size_t space = piece.find(u' ');
    if (piece.find(u',') != std::u16string::npos || space == std::u16string::npos) {
        return piece;
    }
    return piece.substr(space + 1) + u' ' + piece.substr(0, space);
}

struct Candidate {
    std::vector<std::u16string> names;
    size_t pieces = 0;
    size_t length = 0; // summed length of the names
};

Candidate ReadPieces(const MarkedText& text, std::u16string_view separators, bool reverseOrder) {
    Candidate list;
    std::unordered_set<std::u16string> seen; // folded names
    size_t start = 0;
    while (start <= text.text.size()) {
        size_t end = text.text.find_first_of(separators, start);
        if (end == std::u16string::npos) {
            end = text.text.size();
        }
        if (end > start) {
            ++list.pieces;
            const MarkedText piece = TrimMarked(text.Sub(start, end - start));
            if (FoldCase(piece.text).find(u"(firm)") != std::u16string::npos) {
                // a firm is no person
            } else if (StartsWithChar(piece.text, kQuote)) {
                // Kept as written and not counted in the length: only standardised names
                // measure how well a split reads the text.
                list.names.push_back(piece.text);
            } else if (InitialsBeforeComma(piece)) {
                // several authors, not one name
            } else {
                std::u16string name = SpreadInitialBlocks(WithParticlesAsWritten(piece));
                if (reverseOrder) {
                    name = SurnameLast(std::move(name));
                }
                std::u16string standard;
                if (StandardiseName(name, standard) && seen.insert(FoldCase(standard)).second) {
                    list.length += standard.size();
                    list.names.push_back(std::move(standard));
                }
            }
        }
        start = end + 1;
    }
    return list;
}

// "Smith, J. A., Jones, B. C., Brown, D." (as reference lists and many exports write authors
// surname first): commas stand both between surname and initials and between authors, so
// neither split above reads it. Read as pairs of a surname piece and an initials piece, with
// an optional generational suffix piece after the initials; empty when the text is not made
// of such pairs only, or holds fewer than two of them.
Candidate ReadPairs(const MarkedText& text) {
    const auto isSurname = [](const MarkedText& piece) {
        const std::vector<Word> words = SplitWords(piece);
        return !words.empty() &&
               std::all_of(words.begin(), words.end(), [](const Word& w) { return w.length > 1; });
    };
    // Most lists are no such pairs: their first piece already tells ("Smith JA, ...").
    const size_t firstEnd = text.text.find_first_of(u",;\n\r");
    if (firstEnd == std::u16string::npos || !isSurname(TrimMarked(text.Sub(0, firstEnd)))) {
        return {};
    }
    std::vector<MarkedText> pieces;
    size_t start = 0;
    while (start <= text.text.size()) {
        size_t end = text.text.find_first_of(u",;\n\r", start);
        if (end == std::u16string::npos) {
            end = text.text.size();
        }
        MarkedText piece = TrimMarked(text.Sub(start, end - start));
        if (!piece.text.empty()) {
            pieces.push_back(std::move(piece));
        }
        start = end + 1;
    }
    // Initials: one-letter words ("J. A.", "J A"), or one block of capitals ("JA").
    const auto initialsOf = [](const MarkedText& piece, std::u16string& initials) {
        const std::vector<Word> words = SplitWords(piece);
        initials.clear();
        if (words.size() == 1 && IsInitialBlock(piece, words[0])) {
            for (size_t i = 0; i < words[0].length; ++i) {
                initials += u' ';
                initials += piece.caps[words[0].start + i];
            }
            return true;
        }
        for (const Word& w : words) {
            if (w.length != 1 || !IsNameLetter(piece.text[w.start])) {
                return false;
            }
            initials += u' ';
            initials += piece.text[w.start];
        }
        return !words.empty();
    };
    Candidate list;
    std::unordered_set<std::u16string> seen;
    for (size_t i = 0; i < pieces.size();) {
        std::u16string initials;
        if (i + 1 >= pieces.size() || !isSurname(pieces[i]) ||
            !initialsOf(pieces[i + 1], initials)) {
            return {};
        }
        std::u16string name = WithParticlesAsWritten(pieces[i]).text + u"," + initials;
        i += 2;
        if (i < pieces.size()) {
            if (std::optional<std::u16string> suffix = detail::GenerationalSuffix(pieces[i].text)) {
                name += u", " + *suffix;
                ++i;
            }
        }
        std::u16string standard;
        if (!StandardiseName(name, standard)) {
            return {};
        }
        ++list.pieces;
        if (seen.insert(FoldCase(standard)).second) {
            list.length += standard.size();
            list.names.push_back(std::move(standard));
        }
    }
    if (list.names.size() < 2) {
        return {};
    }
    return list;
}

// |names / pieces - 1| + |length / textLength - 1| as an exact fraction, so that equal scores
// compare equal and the tie goes to the comma-split list.
struct Score {
    unsigned __int128 numerator;
    unsigned __int128 denominator;
};

Score ScoreOf(const Candidate& list, size_t textLength) {
    const auto distance = [](size_t a, size_t b) { return a > b ? a - b : b - a; };
    // No pieces gives a ratio of 0 and an empty text a second term of 1: both are |0/1 - 1|.
    const size_t names = list.pieces == 0 ? 0 : list.names.size();
    const size_t pieces = list.pieces == 0 ? 1 : list.pieces;
    const size_t length = textLength == 0 ? 0 : list.length;
    const size_t total = textLength == 0 ? 1 : textLength;
    return {static_cast<unsigned __int128>(distance(names, pieces)) * total +
                static_cast<unsigned __int128>(distance(length, total)) * pieces,
            static_cast<unsigned __int128>(pieces) * total};
}

bool Lower(const Score& a, const Score& b) {
    return a.numerator * b.denominator < b.numerator * a.denominator;
}

} // namespace

bool StandardiseAuthorList(std::u16string_view text, bool reverseOrder,
                           std::vector<std::u16string>& names, std::u16string& error) {
    names.clear();
    error.clear();
    try {
        const MarkedText authors = TrimMarked(SplitConjunctions(WithoutEtAl(Normalise(text))));
        if (authors.text.empty()) {
            return true;
        }
        Candidate bySemicolon = ReadPieces(authors, u";\n\r", reverseOrder);
        // A semicolon never stands inside a name: the comma split breaks there too, so that
        // "Smith JA; Jones B" is not read as one name with "Smith Ja" for a surname.
        Candidate byComma = ReadPieces(authors, u",;\n\r", reverseOrder);
        Candidate byPairs = ReadPairs(authors);
        if (bySemicolon.names.empty() && byComma.names.empty() && byPairs.names.empty()) {
            error = text::kAuthorNotUnderstood;
            return false;
        }
        const size_t length = authors.text.size();
        Candidate* best =
            Lower(ScoreOf(bySemicolon, length), ScoreOf(byComma, length)) ? &bySemicolon : &byComma;
        if (!byPairs.names.empty() && Lower(ScoreOf(byPairs, length), ScoreOf(*best, length))) {
            best = &byPairs;
        }
        names = std::move(best->names);
        return true;
    } catch (const std::bad_alloc& failure) {
        names.clear();
        error.clear();
        for (const char* c = failure.what(); *c != '\0'; ++c) {
            error.push_back(static_cast<unsigned char>(*c));
        }
        return false;
    }
}

bool StandardiseName(std::u16string_view name, std::u16string& result) {
    result.clear();
    if (StartsWithChar(name, kQuote)) {
        result = WithoutQuotes(name);
        return true;
    }
    // A generational suffix is neither surname nor initial: it is read off first and follows
    // the initials ("Smith, J. A., Jr."). A name that cannot be read without it is read whole.
    if (std::optional<detail::SplitSuffix> split = detail::TakeGenerationalSuffix(name)) {
        if (StandardiseWithoutSuffix(split->rest, result)) {
            result += u", " + split->suffix;
            return true;
        }
    }
    return StandardiseWithoutSuffix(name, result);
}

std::u16string CitationSurname(std::u16string_view name) {
    if (StartsWithChar(name, kQuote)) {
        return WithoutQuotes(name);
    }
    // A generational suffix stands after a second comma ("Smith, J. A., Jr."); it is no
    // surname word.
    const size_t comma = name.find(u',');
    if (comma != std::u16string_view::npos) {
        name = name.substr(0, name.find(u',', comma + 1));
    }
    const std::vector<std::u16string> pieces = SplitAny(name, u", .");
    if (pieces.empty()) {
        return {};
    }
    std::u16string out = pieces[0];
    for (size_t i = 1; i < pieces.size(); ++i) {
        if (pieces[i].size() > 1) {
            out += u' ';
            out += pieces[i];
        }
    }
    return out;
}

std::u16string UNSTAN2White(std::u16string_view name) {
    if (StartsWithChar(name, kQuote)) {
        return WithoutQuotes(name);
    }
    std::u16string standard;
    if (!StandardiseName(name, standard)) {
        throw UnstanError();
    }
    return CitationSurname(standard);
}

} // namespace vellox
