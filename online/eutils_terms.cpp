// Bibliant - personal reference manager.
#include "online/eutils_terms.h"

#include "platform/messages.h"
#include "styles/text/string_tools.h"

namespace vellox {
namespace {

// "'ti' is not a field you can search on with PubMed", a blank line and the fields the
// database offers, each with the tag the search field table gives it.
std::u16string FieldError(std::u16string_view typed, const OnlineDatabase& database) {
    std::u16string error =
        FormatMessage(text::kNotAFieldForDatabase, {typed, database.ShownName()});
    error += u"\n\n";
    error += text::kFieldsYouCanUse;
    for (const OnlineSearchField& pair : database.fields) {
        error += u'\n';
        const SearchField* row = FindSearchField(pair.field);
        error += pair.field;
        error += u" [";
        if (row != nullptr) {
            error += row->tag;
        }
        error += u"]";
    }
    return error;
}

// One word as the database reads it: its phrase and, when it names a field, the database's
// tag for that field.
bool TranslateWord(const std::u16string& word, const OnlineDatabase& database, std::u16string& out,
                   std::u16string& error) {
    const WordParts parts = SplitWord(word);
    out += parts.phrase;
    if (!parts.hasTag) {
        return true;
    }
    const SearchField* row = FindSearchField(parts.tag);
    const OnlineSearchField* pair = nullptr;
    if (row != nullptr) {
        for (const OnlineSearchField& candidate : database.fields) {
            if (EqualsNoCase(candidate.field, row->name)) {
                pair = &candidate;
                break;
            }
        }
    }
    if (pair == nullptr) {
        error = FieldError(parts.tag, database);
        return false;
    }
    // "Any Field" named explicitly restricts nothing: the word goes without a tag (an empty
    // "[]" is not a field the E-utilities know).
    if (!pair->tag.empty()) {
        out += u'[';
        out += pair->tag;
        out += u']';
    }
    return true;
}

std::u16string JoinWith(std::u16string_view operators, std::u16string_view fallback) {
    std::u16string join = u"+";
    const std::u16string trimmed = Trim(operators);
    join += trimmed.empty() ? std::u16string(fallback) : trimmed;
    join += u'+';
    return join;
}

} // namespace

bool TranslateEutilsTerm(const SearchTermList& query, const OnlineDatabase& database,
                         std::u16string& term, std::u16string& error) {
    term.clear();
    error.clear();
    bool firstGroup = true;
    for (const SearchTerm& group : query) {
        std::vector<const std::u16string*> words;
        for (const std::u16string& word : group.words) {
            if (!Trim(word).empty()) {
                words.push_back(&word);
            }
        }
        if (words.empty()) {
            continue;
        }
        if (!firstGroup) {
            term += JoinWith(group.op, u"OR");
        }
        firstGroup = false;
        const bool wrap = words.size() > 1;
        if (wrap) {
            term += u'(';
        }
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (i > 0) {
                term += JoinWith(SplitWord(*words[i]).operators, u"AND");
            }
            if (!TranslateWord(*words[i], database, term, error)) {
                term.clear();
                return false;
            }
        }
        if (wrap) {
            term += u')';
        }
    }
    return true;
}

} // namespace vellox
