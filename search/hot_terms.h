// Bibliant - personal reference manager.
// Hot terms: the words of the titles of the open library, their first authors and their
// journals, each with the number of times the counted titles contribute it. The main window
// shows them in alphabetical order; a double click searches the library for one.
//
// Terms of one title, in order:
//   - each word of the title-cased Title that is longer than two characters, is not a number
//     such as 1990, 1990s, 21st or 3-4, and is not a cold keyword ("Economics");
//   - the first author's surname: the first author without double quotes, cut before its
//     first comma, trimmed, with " (author)" ("Smith (author)");
//   - for a journal article, its trimmed journal name with " (journal)".
// A word that occurs twice in a title counts twice.
#pragma once

#include "search/cold_keywords.h"
#include "store/title_file.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vellox {

class CTitle;

inline constexpr char16_t kAuthorTermSuffix[] = u" (author)";
inline constexpr char16_t kJournalTermSuffix[] = u" (journal)";

// Whether a title word becomes a term: longer than two characters, not made only of digits
// and the characters "-_:/+ *thsndrTHSNDR" with at least one digit, and not cold.
bool IsHotWord(std::u16string_view word, const ColdKeywordList& coldKeywords);

// The terms of `title` in order (see above). Title-casing may teach the technical-words list
// new acronyms, as any title-casing does.
std::vector<std::u16string> TitleTerms(const CTitle& title, const ColdKeywordList& coldKeywords);

// What a double click on an entry searches for: the entry's text cut before its first '('
// and trimmed ("Smith (author)" gives "Smith"). Empty means nothing is searched.
std::u16string HotTermSearchText(std::u16string_view entry);

struct HotTerm {
    std::u16string text;   // spelling of the first contribution
    std::size_t count = 0; // always at least 1 in a list
};

// The hot-term list of the open library. Entries are unique and kept sorted by text without
// regard to case (case-folded code units), so a row number is the display position.
//
// Which titles count: the main window reports every title by its index in the title
// collection as it enters the view, leaves it, moves between folders or changes. A title
// outside "Deleted Items\" counts. The list remembers the terms each counted title gave, so
// taking a title out always takes back exactly what it put in, even when its text changed
// in between (an edit, or the "/copy/1/" prefix a move can give it), and a title reported
// twice is never counted twice.
//
// Owned by the main window and used on the main thread only.
class HotTermList {
public:
    enum class Change {
        Inserted, // a new entry at `row`
        Counted,  // the count of the entry at `row` changed
        Removed,  // the entry that was at `row` is gone
        Cleared,  // the list is empty; `row` is 0
        Rebuilt,  // the whole list was replaced (after bulk loading); `row` is 0
    };
    // Told after each change, for the view that mirrors the list.
    using ChangeHandler = std::function<void(Change change, std::size_t row)>;

    explicit HotTermList(const ColdKeywordList& coldKeywords = ColdKeywords());
    HotTermList(const HotTermList&) = delete;
    HotTermList& operator=(const HotTermList&) = delete;

    void SetChangeHandler(ChangeHandler handler) { m_onChange = std::move(handler); }

    // ---- The counted titles ----------------------------------------------------------------

    // A title entered the view (library loading, a new or imported title): its terms are
    // added unless its folder lies in "Deleted Items\". A title already counted under
    // `index` is taken back first, as by TitleChanged.
    void TitleEntered(int index, const CTitle& title);
    // The title was deleted or taken out of the view: the terms it added, if any, are taken
    // back.
    void TitleLeft(int index);
    // The title is being filed in `destinationFolder`: moving into "Deleted Items\" takes its
    // terms back, moving out of it adds them; a move that stays on one side changes nothing.
    // The record's own folder member is not read, as a move updates it only later.
    void TitleMoved(int index, const CTitle& title, std::u16string_view destinationFolder);
    // The title's content changed (after an edit): its terms are taken back and, when it is
    // counted, added again from its new content.
    void TitleChanged(int index, const CTitle& title);
    bool IsCounted(int index) const { return m_applied.contains(index); }

    // Loading a whole library: between BeginBulk and EndBulk terms are counted in a hash
    // table, without keeping the display order or telling the view about each one; EndBulk
    // sorts once and reports Rebuilt. Reading in between is allowed (it sorts on demand).
    void BeginBulk();
    void EndBulk();
    bool InBulk() const { return m_bulk; }

    // Opening or closing a library: the list and the counted titles are emptied.
    void Clear();

    // ---- Terms -----------------------------------------------------------------------------

    // Apply every term of `title` once, +1 or -1, without regard to its folder or to what
    // was counted before. For callers that keep their own account; the main window uses
    // the title operations above.
    void AddTitleTerms(const CTitle& title);
    void RemoveTitleTerms(const CTitle& title);

    // +1 for the entry equal to `term` without regard to case, or a new entry with count 1 at
    // its sorted place. Empty terms are ignored.
    void AddTerm(std::u16string_view term);
    // An entry with count 1 is deleted, a higher count falls by 1; a missing term is ignored.
    void RemoveTerm(std::u16string_view term);

    // ---- Reading ---------------------------------------------------------------------------

    std::size_t Size() const { return m_bulk ? m_bulkEntries.size() : m_entries.size(); }
    bool Empty() const { return Size() == 0; }
    const HotTerm& At(std::size_t row) const { return Sorted()[row].term; }
    // The count of the entry equal to `term` without regard to case; 0 when there is none.
    std::size_t CountOf(std::u16string_view term) const;
    // A copy of the entries in display order (for the search dialog).
    std::vector<HotTerm> Terms() const;

private:
    struct Entry {
        HotTerm term;
        std::u16string key; // case-folded text: the sort and equality key
    };

    void AddTerms(const std::vector<std::u16string>& terms);
    // Bulk counting of `title`'s terms into `terms` and the hash table, title-casing only the
    // words that start an entry or may teach the technical-words list; the same counts and
    // entries as TitleTerms and AddTerms. False, with nothing counted, where the title or the
    // technical-words list holds other than ASCII (TitleTerms is then used).
    bool CountBulk(const CTitle& title, std::vector<std::u16string>& terms);
    // The bulk entry of `term` (folded into m_keyBuffer), or null.
    Entry* FindBulk(std::u16string_view term);
    void RemoveTerms(const std::vector<std::u16string>& terms);
    // Counts `title` under `index` from its current content.
    void Apply(int index, const CTitle& title);
    // Row of the first entry whose key is not below `key` (the size when none).
    std::size_t Position(const std::u16string& key) const;
    void Notify(Change change, std::size_t row);
    // The entries in display order; in bulk mode built from the hash table on demand.
    const std::vector<Entry>& Sorted() const;

    const ColdKeywordList& m_coldKeywords;
    mutable std::vector<Entry> m_entries;
    bool m_bulk = false;
    std::unordered_map<std::u16string, Entry> m_bulkEntries; // by key, in bulk mode
    std::u16string m_keyBuffer; // the folded key of the term being counted in bulk mode
    mutable bool m_sortedValid = true;
    // Terms each counted title added, by its index in the title collection.
    std::unordered_map<int, std::vector<std::u16string>> m_applied;
    ChangeHandler m_onChange;
};

} // namespace vellox
