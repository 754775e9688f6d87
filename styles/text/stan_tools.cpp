// Bibliant - personal reference manager.
// Person names to the canonical form "Surname, A. B." and back to surnames.
#include "styles/text/stan_tools.h"

#include "platform/messages.h"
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

// A surname word in title case, each joined part starting with a capital: title-casing the
// word alone would give "Garcia-lopez".
std::u16string SurnameCase(std::u16string_view word) {
    std::u16string out = ConvertCase(word, 0);
    for (size_t i = 1; i + 1 < out.size(); ++i) {
        if (IsSurnameJoin(out, i)) {
            out[i + 1] = ToUpperChar(out[i + 1]);
        }
    }
    return out;
}

// "Smith Jones" + {J, A} gives "Smith Jones, J. A."; every surname word is title-cased alone.
std::u16string Canonical(const std::vector<std::u16string>& surnames,
                         const std::u16string& initials) {
    std::u16string out;
    for (const std::u16string& surname : surnames) {
        if (!out.empty()) {
            out += u' ';
        }
        out += SurnameCase(surname);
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
    result = Canonical(surnames, initials);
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
        result = Canonical(surnames, initials);
        return true;
    }
    // Only whole words ("John Smith"): the last word and name particles are the surname.
    if (surnames.size() < 2) {
        return false;
    }
    static constexpr std::u16string_view kParticles[] = {u"de",  u"di",  u"of", u"van", u"der",
                                                         u"den", u"ten", u"MC", u"Mac"};
    const auto isParticle = [](std::u16string_view word) {
        return std::any_of(std::begin(kParticles), std::end(kParticles),
                           [&](std::u16string_view p) { return EqualsNoCase(word, p); });
    };
    std::vector<std::u16string> surnameWords;
    for (size_t i = 0; i < surnames.size(); ++i) {
        if (i + 1 == surnames.size() || isParticle(surnames[i])) {
            surnameWords.push_back(surnames[i]);
        } else {
            initials += surnames[i][0];
        }
    }
    if (initials.empty() || surnameWords.empty()) {
        return false;
    }
    result = Canonical(surnameWords, initials);
    return true;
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

// One to four letters, all capitals as written.
bool IsInitialBlock(const MarkedText& piece, const Word& w) {
    return w.length <= 4 &&
           std::all_of(piece.caps.begin() + w.start, piece.caps.begin() + w.start + w.length,
                       [](char16_t c) { return c != 0; });
}

// "Shahtalebi MA, Smith J": a surname followed by its block of initials before the first
// comma means the comma separates two authors; read as one "Surname, Initials" name the piece
// would give "Shahtalebi Ma, S. J.", which scores well enough to beat the right split.
bool InitialsBeforeComma(const MarkedText& piece) {
    const size_t comma = piece.text.find(u',');
    if (comma == std::u16string::npos) {
        return false;
    }
    std::vector<Word> words = SplitWords(piece.Sub(0, comma));
    return words.size() >= 2 && IsInitialBlock(piece, words.back());
}

std::u16string SpreadInitialBlocks(const MarkedText& piece) {
    const size_t comma = piece.text.find(u',');
    const std::vector<Word> words = SplitWords(piece);
    const auto isBlock = [&](const Word& w) { return IsInitialBlock(piece, w); };
    std::vector<bool> spread(words.size(), false);
    if (comma != std::u16string::npos) {
        for (size_t k = 0; k < words.size(); ++k) {
            spread[k] = words[k].start > comma && isBlock(words[k]);
        }
    } else if (words.size() >= 2 && isBlock(words.back())) {
        spread.back() = true;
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
                std::u16string name = SpreadInitialBlocks(piece);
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
        const MarkedText authors = TrimMarked(SplitConjunctions(Normalise(text)));
        if (authors.text.empty()) {
            return true;
        }
        Candidate bySemicolon = ReadPieces(authors, u";\n\r", reverseOrder);
        Candidate byComma = ReadPieces(authors, u",\n\r", reverseOrder);
        if (bySemicolon.names.empty() && byComma.names.empty()) {
            error = text::kAuthorNotUnderstood;
            return false;
        }
        const size_t length = authors.text.size();
        names = Lower(ScoreOf(bySemicolon, length), ScoreOf(byComma, length))
                    ? std::move(bySemicolon.names)
                    : std::move(byComma.names);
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
    const size_t comma = name.find(u',');
    const bool done = comma != std::u16string_view::npos ? StandardiseWithComma(name, comma, result)
                                                         : StandardiseWithoutComma(name, result);
    if (!done) {
        result.clear();
    }
    return done;
}

std::u16string CitationSurname(std::u16string_view name) {
    if (StartsWithChar(name, kQuote)) {
        return WithoutQuotes(name);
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
