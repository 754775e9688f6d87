// Bibliant - personal reference manager.
// The query model: field tags, the two query parsers, the hot-term entry, counting and the
// query text.
#include "search/search_term.h"

#include "platform/messages.h"
#include "search/search_text.h"
#include "store/CTitle.h"
#include "store/field_table.h"
#include "styles/text/string_tools.h"

#include <new>

namespace vellox {
namespace {

// FormatMessage fills the %s with the trimmed tag that failed the lookup.
constexpr char16_t kUnknownField[] = u"'%s' is not a field name you can search on";
constexpr char16_t kFieldsYouCanUse[] = u"Field names you can use are:";

// The field table without the fields that have no tag (Pdf, Page Count).
const std::vector<SearchField>& FieldRows() {
    // Built once, on the first call, from the field table; rows whose searchKey is empty are left
    // out, so SearchFields, FindSearchField and the error text only ever see tagged fields.
    static const std::vector<SearchField> rows = [] {
        std::vector<SearchField> out;
        for (const FieldInfo& info : FieldTable()) {
            if (!info.searchKey.empty()) {
                out.push_back({info.name, info.searchKey});
            }
        }
        return out;
    }();
    return rows;
}

std::u16string UnknownFieldError(std::u16string_view tag) {
    std::u16string error = FormatMessage(kUnknownField, {tag});
    error += u"\n\n";
    error += kFieldsYouCanUse;
    error += u"\n";
    bool first = true;
    // Skips the first row and lists the rest one per line as "Name [tag]", with no newline after
    // the last.
    for (const SearchField& row : SearchFields().subspan(1)) {
        if (!first) {
            error += u"\n";
        }
        first = false;
        error += row.name;
        error += u" [";
        error += row.tag;
        error += u"]";
    }
    return error;
}

// A space is added only when `to` already holds text, so the result never starts with one.
void AppendSpaced(std::u16string& to, std::u16string_view text) {
    if (!to.empty()) {
        to += u' ';
    }
    to += text;
}

// Only space and parentheses end a token; any other character, '[' and ']' included, stays in it,
// so "smith[au]" is one token.
bool IsCut(char16_t c) {
    return c == u' ' || c == u'(' || c == u')';
}

// The reading shared by both parsers: token, phrase and pending operator.
bool ParseQuery(std::u16string_view text, SearchTermList& list, std::u16string& error,
                bool online) {
    // An allocation failure anywhere in the parse is turned into the memory-fault message and a
    // false result.
    try {
        const std::u16string clean = Trim(CollapseSpaces(text));
        std::u16string token, phrase, pending;
        // Checks the phrase's tag first, so an unknown tag stops the parse before anything is
        // added. Clearing `pending` here means typed operators apply only to the next phrase.
        auto emitPhrase = [&]() -> bool {
            if (phrase.empty()) {
                return true;
            }
            if (!NormaliseFieldTag(phrase, error)) {
                return false;
            }
            if (online) {
                if (list.empty()) {
                    list.emplace_back();
                }
                list.back().words.push_back(pending.empty() ? phrase : pending + u" " + phrase);
            } else {
                list.push_back({pending, {phrase}});
            }
            phrase.clear();
            pending.clear();
            return true;
        };
        // Local trace of "a AND b": "a" joins the phrase; at the space after "AND" the phrase is
        // emitted as {"", {"a"}} and "AND" becomes pending; at the end "b" is emitted as {"AND",
        // {"b"}}.
        for (char16_t c : clean) {
            if (!IsCut(c)) {
                token += c;
                continue;
            }
            // An ordinary word extends the phrase. After a space the phrase may go on; a
            // parenthesis falls through and closes it.
            if (!token.empty() && !IsOperatorWord(token)) {
                AppendSpaced(phrase, token);
                token.clear();
                if (c == u' ') {
                    continue;
                }
            }
            // Reached for an operator word, a parenthesis, or a space after an empty token. The
            // phrase is emitted before the operator is stored, so the operator belongs to the
            // phrase after it.
            if (!emitPhrase()) {
                return false;
            }
            if (!token.empty()) { // an operator word
                AppendSpaced(pending, token);
                token.clear();
            }
            // Each '(' or ')' adds a term without words that takes the pending operators. In
            // online mode, later phrases then go into that term.
            if (c != u' ') {
                list.push_back({pending, {}});
                pending.clear();
            }
        }
        // An operator word at the very end is dropped: it never reaches `pending`, and the pending
        // text is discarded when the parse returns.
        if (!token.empty() && !IsOperatorWord(token)) {
            AppendSpaced(phrase, token);
        }
        return emitPhrase();
    } catch (const std::bad_alloc&) {
        error = Message(kMsgMemoryFault);
        return false;
    }
}

} // namespace

std::span<const SearchField> SearchFields() {
    return FieldRows();
}

// A linear scan where the first row matching by name or by tag wins.
const SearchField* FindSearchField(std::u16string_view nameOrTag) {
    for (const SearchField& row : FieldRows()) {
        if (EqualsNoCase(row.name, nameOrTag) || EqualsNoCase(row.tag, nameOrTag)) {
            return &row;
        }
    }
    return nullptr;
}

bool IsTitleField(const SearchField* row) {
    // A null row gives false; the name is compared with field::kTitle case-sensitively.
    return row && row->name == field::kTitle;
}

bool IsOperatorWord(std::u16string_view token) {
    return EqualsNoCase(token, u"AND") || EqualsNoCase(token, u"OR") || EqualsNoCase(token, u"NOT");
}

WordParts SplitWord(std::u16string_view word) {
    WordParts parts;
    std::u16string_view base = word;
    // The tag is cut off before the operators are read, so "not smith[au]" gives operators "not",
    // phrase "smith" and tag "au".
    if (const size_t open = word.find(u'['); open != std::u16string_view::npos) {
        parts.hasTag = true;
        base = word.substr(0, open);
        std::u16string_view tag = word.substr(open + 1);
        tag = tag.substr(0, tag.find(u']'));
        parts.tag = Trim(tag);
    }
    // Leading operator words, each followed by a space.
    size_t at = 0;
    while (at < base.size() && base[at] == u' ') {
        ++at;
    }
    // An operator word counts only when a space follows it, so a word that is just "not" stays the
    // phrase.
    while (true) {
        const size_t space = base.find(u' ', at);
        if (space == std::u16string_view::npos || !IsOperatorWord(base.substr(at, space - at))) {
            break;
        }
        AppendSpaced(parts.operators, base.substr(at, space - at));
        at = space;
        while (at < base.size() && base[at] == u' ') {
            ++at;
        }
    }
    parts.phrase = Trim(base.substr(at));
    return parts;
}

bool NormaliseFieldTag(std::u16string& word, std::u16string& error) {
    const size_t open = word.find(u'[');
    if (open == std::u16string::npos) {
        return true;
    }
    std::u16string_view tag = std::u16string_view(word).substr(open + 1);
    tag = tag.substr(0, tag.find(u']'));
    const std::u16string trimmed = Trim(tag);
    // A tag of only spaces counts as empty and is removed along with its brackets.
    if (trimmed.empty()) {
        word.erase(open);
        return true;
    }
    const SearchField* row = FindSearchField(trimmed);
    if (!row) {
        error = UnknownFieldError(trimmed);
        return false;
    }
    // Everything from the '[' on is replaced, so text after the ']' is lost: "smith[au]x" becomes
    // "smith[au]".
    word.erase(open);
    word += u"[";
    word += row->tag;
    word += u"]";
    return true;
}

bool ParseLocal(std::u16string_view text, SearchTermList& list, std::u16string& error) {
    return ParseQuery(text, list, error, false);
}

bool ParseOnline(std::u16string_view text, SearchTermList& list, std::u16string& error) {
    return ParseQuery(text, list, error, true);
}

bool AddHotTerm(SearchTermList& list, std::u16string_view keyword, bool newGroup, bool negate,
                std::u16string& error) {
    try {
        // The "not " prefix makes SplitWord and CompileSearchWord read the word as negated.
        std::u16string word = negate ? u"not " + std::u16string(keyword) : std::u16string(keyword);
        if (newGroup || list.empty()) {
            list.push_back({u"", {std::move(word)}});
        } else {
            list.back().words.push_back(std::move(word));
        }
        return true;
    } catch (const std::bad_alloc&) {
        error = Message(kMsgMemoryFault);
        return false;
    }
}

long CountMatches(const CTitle& title, std::u16string_view word) {
    // The word is compiled again on every call. With null texts, Count reads the title's field
    // texts itself.
    const SearchWord compiled = CompileSearchWord(word);
    return compiled.Count(title, nullptr);
}

// For example, [{"", ["a"]}, {"AND", ["b", "c"]}] gives "a AND (b c)".
std::u16string QueryText(const SearchTermList& list) {
    std::u16string out;
    int written = 0;
    for (const SearchTerm& term : list) {
        std::vector<std::u16string_view> words;
        for (const std::u16string& word : term.words) {
            if (!word.empty()) {
                words.push_back(word);
            }
        }
        if (words.empty()) {
            continue;
        }
        // The first written term's operator is never written.
        if (written > 0) {
            out += u' ';
            if (!term.op.empty()) {
                out += term.op;
                out += u' ';
            }
        }
        if (words.size() > 1) {
            out += u'(';
        }
        for (size_t i = 0; i < words.size(); ++i) {
            if (i > 0) {
                out += u' ';
            }
            out += words[i];
        }
        if (words.size() > 1) {
            out += u')';
        }
        ++written;
    }
    // A lone term loses every parenthesis, including any inside its words: ["a", "b"] gives "a b".
    if (written == 1) {
        std::erase_if(out, [](char16_t c) { return c == u'(' || c == u')'; });
    }
    return out;
}

int WordCount(const SearchTermList& list) {
    int count = 0;
    for (const SearchTerm& term : list) {
        for (const std::u16string& word : term.words) {
            // A word of only spaces does not count here, though QueryText, which skips only empty
            // words, still writes it.
            count += Trim(word).empty() ? 0 : 1;
        }
    }
    return count;
}

namespace {
// The term and word of the `occurrence`th non-empty word equal to `wordText`.
bool FindWord(SearchTermList& list, std::u16string_view wordText, int occurrence, size_t& term,
              size_t& word) {
    // `occurrence` is zero-based and counts only words equal to `wordText`. For the words "a",
    // "b", "a", occurrence 1 finds the third word. An empty `wordText` never matches.
    int seen = 0;
    for (term = 0; term < list.size(); ++term) {
        auto& words = list[term].words;
        for (word = 0; word < words.size(); ++word) {
            const std::u16string text = Trim(words[word]);
            if (text.empty() || text != wordText) {
                continue;
            }
            if (seen++ == occurrence) {
                return true;
            }
        }
    }
    return false;
}
} // namespace

bool RemoveWord(SearchTermList& list, std::u16string_view wordText, int occurrence) {
    size_t term = 0, word = 0;
    if (!FindWord(list, wordText, occurrence, term, word)) {
        return false;
    }
    auto& words = list[term].words;
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(word));
    // Removing the term's last word also removes the term, so the term index stays in line with
    // the list.
    if (words.empty()) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(term));
    }
    return true;
}

bool RetagWord(SearchTermList& list, std::u16string_view wordText, int occurrence,
               std::u16string_view newWord) {
    size_t term = 0, word = 0;
    if (!FindWord(list, wordText, occurrence, term, word)) {
        return false;
    }
    // The whole stored word, operators and spacing included, is replaced by `newWord` as given,
    // and its tag is not checked.
    list[term].words[word] = newWord;
    return true;
}

void Clear(SearchTermList& list) {
    list.clear();
}

} // namespace vellox
