// Bibliant - personal reference manager.
// The query model of the local search and of the online search clients: a list of terms,
// each a group of words combined with AND, OR and NOT, with the field tags ("smith[au]")
// that restrict a word to one field, the two parsers that build it from typed text, and the
// edits behind the report's term links.
//
// A word is a phrase ("house prices", matched as a whole) with optional leading operator
// words of its own ("not house") and an optional field tag at its end ("smith[au]").
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

class CTitle;

struct SearchTerm {
    // Empty, or operator words (AND, OR, NOT in any case) separated by spaces, as typed.
    std::u16string op;
    std::vector<std::u16string> words;
};

using SearchTermList = std::vector<SearchTerm>;

// One row of the search field table: a field display name and its short tag.
struct SearchField {
    std::u16string_view name;
    std::u16string_view tag;
};

// The searchable fields in table order, "Any Field" [all] first, "Conference Location" [cl]
// last (the field table without the fields that have no tag).
std::span<const SearchField> SearchFields();
// The first row whose display name or tag equals `nameOrTag` without regard to case;
// nullptr when none does.
const SearchField* FindSearchField(std::u16string_view nameOrTag);
// Whether `row` is the "Title" row.
bool IsTitleField(const SearchField* row);

// AND, OR or NOT in any case.
bool IsOperatorWord(std::u16string_view token);

// The parts of a word: its leading operator words (each followed by a space, joined by
// single spaces), its phrase (trimmed), and its field tag, the text after the first '[' up
// to the next ']' or the end (`hasTag` tells whether there was a '[').
struct WordParts {
    std::u16string operators;
    std::u16string phrase;
    std::u16string tag;
    bool hasTag = false;
};
WordParts SplitWord(std::u16string_view word);

// Checks and rewrites the field tag of `word`: no '[' leaves it as it is; an empty tag is
// dropped ("smith[]" gives "smith"); a known tag or display name becomes the row's tag
// ("smith[Authors]" gives "smith[au]"). An unknown tag fails with "'xyz' is not a field name
// you can search on", a blank line and the list of the fields that can be named.
bool NormaliseFieldTag(std::u16string& word, std::u16string& error);

// The search dialog's parser: every run of ordinary words between operators becomes one
// phrase in a term of its own, whose operator is the operator words typed before it;
// '(' and ')' cut phrases and add terms without words. Appends to `list`. False with the
// field-tag error (the terms made before it stay; the caller clears the list).
bool ParseLocal(std::u16string_view text, SearchTermList& list, std::u16string& error);

// The online clients' parser: the same reading, but the phrases go into the last term as
// words carrying their operators ("not house"), and '(' and ')' start a new term that
// carries the operators typed before it.
bool ParseOnline(std::u16string_view text, SearchTermList& list, std::u16string& error);

// The hot-terms entry point: `keyword`, with "not " in front when `negate`, as a new term
// without operator (when `newGroup` or the list is empty) or as a further word of the last
// term (joined by AND).
bool AddHotTerm(SearchTermList& list, std::u16string_view keyword, bool newGroup, bool negate,
                std::u16string& error);

// Occurrences of `word` in `title`: in the tagged field, or in every field of the title's
// full field list when it names no field or "Any Field". Counted without regard to case as
// non-overlapping substrings; leading operator words are not part of what is counted.
long CountMatches(const CTitle& title, std::u16string_view word);

// Non-overlapping occurrences of `foldedNeedle` (already case-folded) in `text`, without
// regard to case. 0 for an empty needle.
long CountFolded(std::u16string_view text, std::u16string_view foldedNeedle);

// The list written back as query text: terms with words, from the second on preceded by a
// space and their operator; a term of several words in parentheses. With a single term all
// parentheses are removed.
std::u16string QueryText(const SearchTermList& list);

// Number of non-empty words in the list.
int WordCount(const SearchTermList& list);

// Edits behind the report's term links. A word is found by its text (compared with its
// surrounding white space removed, case-sensitive) and its rank among the non-empty words
// of that text in list order. False when there is no such word.
// Removes the word, and its term when that is left without words.
bool RemoveWord(SearchTermList& list, std::u16string_view wordText, int occurrence);
// Replaces the word by `newWord`.
bool RetagWord(SearchTermList& list, std::u16string_view wordText, int occurrence,
               std::u16string_view newWord);
void Clear(SearchTermList& list);

} // namespace vellox
