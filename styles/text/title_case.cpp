// Bibliant - personal reference manager.
// Title case with the process-wide technical-words list.
#include "platform/messages.h"
#include "platform/notify.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <iterator>
#include <mutex>
#include <unordered_map>

namespace vellox {

namespace {

constexpr std::array<std::u16string_view, 23> kInitialTechnicalWords = {
    u"Britain", u"UK",       u"Turkey",      u"USA",       u"France",    u"Italy",
    u"China",   u"Russia",   u"Bulgaria",    u"Brazil",    u"Argentina", u"Cuba",
    u"Canada",  u"Slovakia", u"Egypt",       u"Iraq",      u"Iran",      u"Syria",
    u"Saudi",   u"Arabia",   u"Phillipines", u"Australia", u"Japan"};

constexpr std::array<std::u16string_view, 19> kSmallWords = {
    u"of",   u"the",     u"for", u"on", u"in", u"out", u"a",  u"an",  u"and", u"or",
    u"with", u"without", u"via", u"de", u"da", u"di",  u"un", u"fur", u"der"};

// The one table shared between threads: the main thread and the import worker both title-case.
// Learned words stay until the next library change (ResetTechnicalWords). The index maps the
// folded spelling to the position in `words`, so a lookup does not walk a list that grows
// with every acronym of a large import.
class TechnicalWordList {
public:
    TechnicalWordList() { ResetLocked(); }

    void Reset() {
        std::lock_guard lock(m_mutex);
        ResetLocked();
    }

    // The stored spelling of `word` (compared without regard to case), or false. The spelling
    // is copied, since the list may change once the lock is released.
    bool Find(std::u16string_view word, std::u16string& spelling) {
        // Every word of every title is looked up: the folded key is built on the stack (or,
        // for a very long word, in a buffer the thread keeps), not in a new string each time.
        char16_t shortKey[64];
        thread_local std::u16string longKey;
        char16_t* key = shortKey;
        if (word.size() > std::size(shortKey)) {
            longKey.resize(word.size());
            key = longKey.data();
        }
        for (size_t i = 0; i < word.size(); ++i) {
            key[i] = FoldCaseChar(word[i]);
        }
        std::lock_guard lock(m_mutex);
        const auto found = m_index.find(std::u16string_view(key, word.size()));
        if (found == m_index.end()) {
            return false;
        }
        spelling = m_words[found->second];
        return true;
    }

    // Appends `word` unless an equal word (without regard to case) is there already. Throws
    // std::bad_alloc with the list unchanged.
    void Learn(std::u16string_view word) {
        std::u16string key = FoldCase(word);
        std::lock_guard lock(m_mutex);
        if (m_index.count(key) != 0) {
            return;
        }
        m_words.emplace_back(word);
        try {
            m_index.emplace(std::move(key), m_words.size() - 1);
        } catch (...) {
            m_words.pop_back();
            throw;
        }
        if (!IsAscii(word)) {
            m_allAscii.store(false, std::memory_order_relaxed);
        }
    }

    bool AllAscii() const { return m_allAscii.load(std::memory_order_relaxed); }

    std::vector<std::u16string> Copy() {
        std::lock_guard lock(m_mutex);
        return m_words;
    }

private:
    static bool IsAscii(std::u16string_view word) {
        return std::all_of(word.begin(), word.end(), [](char16_t c) { return c < 0x80; });
    }

    void ResetLocked() {
        m_allAscii.store(true, std::memory_order_relaxed); // the initial words are
        m_words.assign(kInitialTechnicalWords.begin(), kInitialTechnicalWords.end());
        m_index.clear();
        for (size_t i = 0; i < m_words.size(); ++i) {
            m_index.emplace(FoldCase(m_words[i]), i);
        }
    }

    // Hashes folded spellings, looked up without making a string.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view key) const noexcept {
            return std::hash<std::u16string_view>{}(key);
        }
    };

    std::mutex m_mutex;
    std::atomic<bool> m_allAscii{true};
    std::vector<std::u16string> m_words;
    std::unordered_map<std::u16string, size_t, KeyHash, std::equal_to<>> m_index;
};

TechnicalWordList& TechnicalWordTable() {
    static TechnicalWordList table;
    return table;
}

// A word that cannot be remembered is only reported: the title is still converted.
void LearnTechnicalWord(std::u16string_view word) {
    try {
        TechnicalWordTable().Learn(word);
    } catch (const std::bad_alloc& failure) {
        std::u16string message = Message(kMsgMemoryFault) + u"\n";
        for (const char* c = failure.what(); *c != '\0'; ++c) {
            message.push_back(static_cast<unsigned char>(*c));
        }
        ShowStatusBalloon(message);
    }
}

constexpr size_t kLongestSmallWord = [] {
    size_t longest = 0;
    for (std::u16string_view small : kSmallWords) {
        longest = std::max(longest, small.size());
    }
    return longest;
}();

bool IsSmallWord(std::u16string_view word) {
    if (word.size() > kLongestSmallWord) {
        return false;
    }
    for (std::u16string_view small : kSmallWords) {
        if (EqualsNoCase(word, small)) {
            return true;
        }
    }
    return false;
}

bool IsDigitsOnly(std::u16string_view word) {
    for (char16_t c : word) {
        if (!IsDecimalDigit(c)) {
            return false;
        }
    }
    return true;
}

bool HasNameLetter(std::u16string_view word) {
    for (char16_t c : word) {
        if (IsNameLetter(c)) {
            return true;
        }
    }
    return false;
}

// `wholeTextUpper` is worked out once per text by the caller, so that capitalising every word
// of a long text stays linear. The word is changed where it stands (`size` units at `word`).
void Capitalise(char16_t* word, size_t size, bool wholeTextUpper) {
    if (size == 0 || IsDecimalDigit(word[0])) {
        return;
    }
    if (IsUpperCaseWord(std::u16string_view(word, size)) && !wholeTextUpper) {
        return;
    }
    for (size_t i = 0; i < size; ++i) {
        word[i] = ToLowerChar(word[i]);
    }
    for (size_t i = 0; i < size; ++i) {
        if (!IsNameLetter(word[i])) {
            continue;
        }
        const bool m = word[i] == u'm';
        word[i] = ToUpperChar(word[i]);
        if (m && i + 2 < size && word[i + 1] == u'c') {
            word[i + 2] = ToUpperChar(word[i + 2]);
        }
        return;
    }
}

void Capitalise(std::u16string& word, bool wholeTextUpper) {
    Capitalise(word.data(), word.size(), wholeTextUpper);
}

struct Token {
    size_t start = 0;
    size_t length = 0;
    bool word = false;
};

// Alternating runs of word characters and of other characters; a hyphen between two word
// characters is part of the word ("cross-linked").
void Tokenise(std::u16string_view text, std::vector<Token>& tokens) {
    const auto inWord = [&](size_t i) {
        if (IsWordChar(text[i])) {
            return true;
        }
        return text[i] == u'-' && i > 0 && i + 1 < text.size() && IsWordChar(text[i - 1]) &&
               IsWordChar(text[i + 1]);
    };
    tokens.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const bool word = inWord(i);
        if (tokens.empty() || tokens.back().word != word) {
            tokens.push_back({i, 0, word});
        }
        ++tokens.back().length;
    }
}

// The token and word lists of one conversion. Every title of a library is converted when it
// loads, so each thread keeps one set and reuses it; a conversion started while the thread's
// set is in use (from a notification shown meanwhile) gets its own.
struct Scratch {
    std::vector<Token> tokens;
    std::vector<std::u16string_view> words;
    bool busy = false;
};

// Appends the converted form of word `j` of `words` to `out`.
void ConvertWord(const std::vector<std::u16string_view>& words, size_t j, bool wholeTextUpper,
                 std::u16string& out) {
    const std::u16string_view word = words[j];
    const size_t at = out.size();
    out += word;
    // The copy just appended, for the rules that change the word where it stands.
    const auto capitalise = [&] { Capitalise(out.data() + at, word.size(), wholeTextUpper); };
    const auto replace = [&](const std::u16string& spelling) {
        out.resize(at);
        out += spelling;
    };
    const bool several = words.size() > 1;
    const std::u16string_view* before = j > 0 ? &words[j - 1] : nullptr;
    const std::u16string_view* after = j + 1 < words.size() ? &words[j + 1] : nullptr;
    std::u16string spelling;

    if (IsDigitsOnly(word)) {
        return;
    }
    if (word.size() == 1) {
        if (j == 0) {
            out[at] = ToUpperChar(out[at]);
        }
        return;
    }
    if (IsSmallWord(word)) {
        if (j == 0) {
            capitalise();
        } else {
            for (size_t i = at; i < out.size(); ++i) {
                out[i] = ToLowerChar(out[i]);
            }
        }
        return;
    }
    if (!HasNameLetter(word)) {
        return; // digits joined by hyphens: nothing to case
    }
    if (IsLowerCaseWord(word)) {
        if (TechnicalWordTable().Find(word, spelling)) {
            replace(spelling);
            return;
        }
        capitalise();
        return;
    }
    if (IsUpperCaseWord(word)) {
        if (TechnicalWordTable().Find(word, spelling)) {
            replace(spelling);
            return;
        }
        const auto shouting = [](const std::u16string_view* n) {
            return n && n->size() > 1 && IsUpperCaseWord(*n);
        };
        if (several && (shouting(before) || shouting(after))) {
            capitalise();
        } else {
            LearnTechnicalWord(word); // an acronym
        }
        return;
    }
    if (IsLowerCaseWord(word.substr(1)) || IsUpperCaseWord(word.substr(0, 1))) {
        return; // Smith, McDonald, DNase
    }
    // Mixed case starting in lower case (mRNA, iPhone): kept when a neighbour shows the text
    // is in ordinary case, otherwise taken as a word of a text in odd case.
    const auto plain = [](const std::u16string_view* n) {
        return n && (IsUpperCaseWord(*n) || IsLowerCaseWord(*n));
    };
    if (TechnicalWordTable().Find(word, spelling)) {
        replace(spelling);
        return;
    }
    if (several && !plain(before) && !plain(after)) {
        capitalise();
    } else {
        LearnTechnicalWord(word);
    }
}

} // namespace

void ResetTechnicalWords() {
    TechnicalWordTable().Reset();
}

std::vector<std::u16string> TechnicalWords() {
    return TechnicalWordTable().Copy();
}

void CapitaliseWord(std::u16string& word, std::u16string_view wholeText) {
    Capitalise(word, IsUpperCaseWord(wholeText));
}

std::u16string ConvertCase(std::u16string_view text, int mode) {
    return mode == 1 ? std::u16string(text) : MakeTitleCase(text);
}

bool TechnicalWordsAreAscii() {
    return TechnicalWordTable().AllAscii();
}

void VisitTitleCaseWords(std::u16string_view text, TitleCaseWords& visitor) {
    thread_local Scratch shared;
    Scratch own;
    Scratch& scratch = shared.busy ? own : shared;
    scratch.busy = true;
    struct Release {
        Scratch& scratch;
        ~Release() { scratch.busy = false; }
    } release{scratch};
    Tokenise(text, scratch.tokens);
    std::vector<std::u16string_view>& words = scratch.words;
    words.clear();
    for (const Token& token : scratch.tokens) {
        if (token.word) {
            words.push_back(text.substr(token.start, token.length));
        }
    }
    const bool wholeTextUpper = IsUpperCaseWord(text);
    std::u16string spelling;
    for (size_t j = 0; j < words.size(); ++j) {
        // A word without capitals takes no branch of ConvertWord that learns.
        if (IsLowerCaseWord(words[j]) && !visitor.WantsSpelling(words[j])) {
            visitor.Word(words[j], nullptr);
            continue;
        }
        spelling.clear();
        ConvertWord(words, j, wholeTextUpper, spelling);
        visitor.Word(words[j], &spelling);
    }
}

std::u16string MakeTitleCase(std::u16string_view text) {
    try {
        thread_local Scratch shared;
        Scratch own;
        Scratch& scratch = shared.busy ? own : shared;
        scratch.busy = true;
        struct Release {
            Scratch& scratch;
            ~Release() { scratch.busy = false; }
        } release{scratch};
        std::vector<Token>& tokens = scratch.tokens;
        std::vector<std::u16string_view>& words = scratch.words;
        Tokenise(text, tokens);
        words.clear();
        for (const Token& token : tokens) {
            if (token.word) {
                words.push_back(text.substr(token.start, token.length));
            }
        }
        const bool wholeTextUpper = IsUpperCaseWord(text);
        std::u16string out;
        out.reserve(text.size());
        size_t j = 0;
        for (const Token& token : tokens) {
            if (token.word) {
                ConvertWord(words, j++, wholeTextUpper, out);
            } else {
                out += text.substr(token.start, token.length);
            }
        }
        return out;
    } catch (...) {
        DebugOutput(text::kTitleCaseException);
        return std::u16string(text);
    }
}

} // namespace vellox
