// Bibliant - personal reference manager.
// The hot-term list: the terms of a title and their counts.
#include "search/hot_terms.h"

#include "store/CTitle.h"
#include "styles/text/string_tools.h"

#include <algorithm>

namespace vellox {
namespace {

// Words shorter than this many UTF-16 code units are never terms, so "of" and "an" drop out while
// "art" stays.
constexpr std::size_t kMinWordLength = 3;
// Characters of numbers, years, ranges and ordinals ("1990s", "21st", "3rd", "1-2").
constexpr std::u16string_view kNumberChars = u"-_:/+ *thsndrTHSNDR";

// True only when the word holds at least one digit and every other code unit is in kNumberChars.
// "1990s" and "3-4" are number-like; "B12x" is not, because 'B' and 'x' are outside the set. The
// first scan lets the many digit-free words return at once.
bool IsNumberLike(std::u16string_view word) {
    if (std::none_of(word.begin(), word.end(), IsDecimalDigit)) {
        return false; // most words: no digit, no number
    }
    bool digit = false;
    for (char16_t c : word) {
        if (IsDecimalDigit(c)) {
            digit = true;
        } else if (kNumberChars.find(c) == std::u16string_view::npos) {
            return false;
        }
    }
    return digit;
}

// Calls `use` with each maximal run of letters and digits; a '-' between two of them belongs
// to the word.
template <typename Use> void ForEachWord(std::u16string_view text, Use use) {
    // One left-to-right scan in which code units that are not word characters are skipped one at a
    // time.
    std::size_t i = 0;
    while (i < text.size()) {
        if (!IsWordChar(text[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        // A '-' is taken only when a word character follows it. So "state-of-the-art" stays one
        // word, while "pre- and" yields "pre", and a trailing '-' is never part of a word.
        while (i < text.size() && (IsWordChar(text[i]) || (text[i] == u'-' && i + 1 < text.size() &&
                                                           IsWordChar(text[i + 1])))) {
            ++i;
        }
        use(text.substr(start, i - start));
    }
}

// Only the first listed author is used. A title with no authors gives an empty string, which
// TitleTerms and CountBulk then leave out.
std::u16string FirstAuthorTerm(const CTitle& title) {
    if (title.Authors().empty()) {
        return {};
    }
    // The part before the first comma without its quotes, trimmed.
    const std::u16string& author = title.Authors().front();
    std::u16string name;
    // Room for the whole author plus the suffix, so appending kAuthorTermSuffix needs no further
    // allocation.
    name.reserve(author.size() + std::size(kAuthorTermSuffix));
    for (char16_t c : author) {
        if (c == u',') {
            break;
        }
        if (c != u'"') {
            name += c;
        }
    }
    // Trims by index, finding `last` first so that `first` cannot pass it. " Smith " gives last 6
    // and first 1, and so "Smith". Resizing before erasing keeps both indices valid.
    std::size_t last = name.size();
    while (last > 0 && IsSpaceChar(name[last - 1])) {
        --last;
    }
    std::size_t first = 0;
    while (first < last && IsSpaceChar(name[first])) {
        ++first;
    }
    name.resize(last);
    name.erase(0, first);
    // A name that is nothing but a comma or quotes has no surname to list.
    if (!name.empty()) {
        name += kAuthorTermSuffix;
    }
    return name;
}

std::u16string JournalTerm(const CTitle& title) {
    // Only entries whose type keyword is exactly "article" give a journal term. A blank or
    // whitespace-only Journal field gives none.
    if (title.GetTypeKeyword() != u"article") {
        return {};
    }
    const std::u16string journal = Trim(title.GetField(u"Journal"));
    return journal.empty() ? journal : journal + kJournalTermSuffix;
}

} // namespace

bool IsHotWord(std::u16string_view word, const ColdKeywordList& coldKeywords) {
    // Length is in UTF-16 code units. The cheap tests run first, so the cold-keyword lookup is
    // reached only by words of three or more units that are not number-like.
    return word.size() >= kMinWordLength && !IsNumberLike(word) && !coldKeywords.Contains(word);
}

// Title words come first, in text order, then the author term, then the journal term. CountBulk
// must produce the same terms and counts.
std::vector<std::u16string> TitleTerms(const CTitle& title, const ColdKeywordList& coldKeywords) {
    std::vector<std::u16string> terms;
    // Words are cut from the title-cased text, so a term keeps its title-case spelling. The views
    // in `hot` point into `text`, which lives until they are copied below.
    const std::u16string text = MakeTitleCase(title.GetField(u"Title"));
    // The list is kept for as long as the title is counted: it is made at its final size.
    thread_local std::vector<std::u16string_view> hot;
    hot.clear();
    ForEachWord(text, [&](std::u16string_view word) {
        if (IsHotWord(word, coldKeywords)) {
            hot.push_back(word);
        }
    });
    // The +2 leaves room for the author and journal terms, so the vector is allocated once.
    terms.reserve(hot.size() + 2);
    for (std::u16string_view word : hot) {
        terms.emplace_back(word);
    }
    if (std::u16string author = FirstAuthorTerm(title); !author.empty()) {
        terms.push_back(std::move(author));
    }
    if (std::u16string journal = JournalTerm(title); !journal.empty()) {
        terms.push_back(std::move(journal));
    }
    return terms;
}

std::u16string HotTermSearchText(std::u16string_view entry) {
    // Cuts at the first '(' anywhere in the entry, not only at a suffix. An entry that starts with
    // '(' gives an empty string.
    return Trim(entry.substr(0, entry.find(u'(')));
}

// Only a reference to the cold-keyword list is kept, so that list must outlive this object.
HotTermList::HotTermList(const ColdKeywordList& coldKeywords) : m_coldKeywords(coldKeywords) {}

// ---- The counted titles ------------------------------------------------------------------

void HotTermList::TitleEntered(int index, const CTitle& title) {
    // Taking the title back first makes a repeated report replace rather than add, so a title seen
    // twice counts once. A title now in "Deleted Items\" simply ends up uncounted.
    TitleLeft(index);
    if (!IsInDeletedItems(title.Folder())) {
        Apply(index, title);
    }
}

void HotTermList::TitleLeft(int index) {
    const auto found = m_applied.find(index);
    if (found == m_applied.end()) {
        return;
    }
    // The stored terms are moved out and the record erased before removal, so a change handler
    // called from RemoveTerms already sees the title as uncounted.
    const std::vector<std::u16string> terms = std::move(found->second);
    m_applied.erase(found);
    RemoveTerms(terms);
}

void HotTermList::TitleMoved(int index, const CTitle& title,
                             std::u16string_view destinationFolder) {
    // Only the destination decides. A counted title moved between two ordinary folders keeps its
    // terms; an uncounted one moved outside "Deleted Items\" is added from its current content.
    if (IsInDeletedItems(destinationFolder)) {
        TitleLeft(index);
    } else if (!IsCounted(index)) {
        Apply(index, title);
    }
}

void HotTermList::TitleChanged(int index, const CTitle& title) {
    // An uncounted title stays uncounted after an edit. A counted one is recounted so that its
    // stored terms match what it now contributes.
    if (IsCounted(index)) {
        TitleLeft(index);
        Apply(index, title);
    }
}

void HotTermList::Clear() {
    m_applied.clear();
    const bool hadEntries = !m_entries.empty() || !m_bulkEntries.empty();
    m_entries.clear();
    m_bulkEntries.clear();
    m_bulk = false;
    m_sortedValid = true;
    // Cleared is reported only when there were entries. Leaving bulk mode here sends no Rebuilt.
    if (hadEntries) {
        Notify(Change::Cleared, 0);
    }
}

void HotTermList::BeginBulk() {
    // A second BeginBulk is ignored, so entries are never moved twice.
    if (m_bulk) {
        return;
    }
    for (Entry& entry : m_entries) {
        // The key is copied first because the entry, key included, is moved in the same call.
        std::u16string key = entry.key;
        m_bulkEntries.emplace(std::move(key), std::move(entry));
    }
    m_entries.clear();
    m_bulk = true;
    // m_entries is now empty, so Sorted or EndBulk must rebuild the display order before it is
    // read.
    m_sortedValid = false;
}

void HotTermList::EndBulk() {
    if (!m_bulk) {
        return;
    }
    // The entries move out of the hash table (it is emptied anyway) in key order: the order is
    // found on pointers, so that sorting moves no strings. Keys are unique.
    std::vector<Entry*> order;
    order.reserve(m_bulkEntries.size());
    for (auto& [key, entry] : m_bulkEntries) {
        order.push_back(&entry);
    }
    // Sorting by the folded key gives the order that Position's binary search relies on after bulk
    // mode ends.
    std::sort(order.begin(), order.end(),
              [](const Entry* a, const Entry* b) { return a->key < b->key; });
    m_entries.clear();
    m_entries.reserve(order.size());
    for (Entry* entry : order) {
        m_entries.push_back(std::move(*entry));
    }
    m_bulkEntries.clear();
    m_bulk = false;
    m_sortedValid = true;
    // Rebuilt is sent even for an empty table, so the view always resynchronises after a bulk
    // load.
    Notify(Change::Rebuilt, 0);
}

const std::vector<HotTermList::Entry>& HotTermList::Sorted() const {
    // In bulk mode each rebuild copies every entry from the hash table and sorts by key. Bulk
    // AddTerm, RemoveTerm and CountBulk clear m_sortedValid, so reading between bulk additions
    // pays for a full sort each time.
    if (m_bulk && !m_sortedValid) {
        m_entries.clear();
        m_entries.reserve(m_bulkEntries.size());
        for (const auto& [key, entry] : m_bulkEntries) {
            m_entries.push_back(entry);
        }
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const Entry& a, const Entry& b) { return a.key < b.key; });
        m_sortedValid = true;
    }
    return m_entries;
}

void HotTermList::Apply(int index, const CTitle& title) {
    std::vector<std::u16string> terms;
    // Outside bulk mode, or when CountBulk declines a non-ASCII title, the terms come from
    // TitleTerms.
    if (!m_bulk || !CountBulk(title, terms)) {
        terms = TitleTerms(title, m_coldKeywords);
        AddTerms(terms);
    }
    // The terms actually counted are stored under the index, so TitleLeft later removes exactly
    // those. Every caller has taken the index back before reaching here.
    m_applied[index] = std::move(terms);
}

HotTermList::Entry* HotTermList::FindBulk(std::u16string_view term) {
    // The key is folded into the shared buffer instead of a new string. The returned pointer
    // survives later insertions, because unordered_map does not move its elements on rehash;
    // erasing that entry would invalidate it.
    m_keyBuffer.assign(term);
    for (char16_t& c : m_keyBuffer) {
        c = FoldCaseChar(c);
    }
    const auto it = m_bulkEntries.find(m_keyBuffer);
    return it == m_bulkEntries.end() ? nullptr : &it->second;
}

bool HotTermList::CountBulk(const CTitle& title, std::vector<std::u16string>& terms) {
    std::u16string unused;
    const std::u16string_view text = title.FieldView(u"Title", unused);
    // In ASCII, title-casing changes only the case of letters (or a word for a technical word
    // of the same letters), which changes neither a word's key nor whether it is a term; a
    // word already counted is counted again under its own spelling, which has the same key.
    if (!TechnicalWordsAreAscii() ||
        !std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
        // Returning before anything is counted keeps the rule that a false result leaves the table
        // unchanged.
        return false;
    }
    // The visitor reports each title word through Word. It passes a title-case spelling when one
    // was made, as WantsSpelling asks for new entries, and null otherwise.
    class Counter : public TitleCaseWords {
    public:
        Counter(HotTermList& list, std::vector<std::u16string>& terms)
            : m_list(list), m_terms(terms) {}
        bool WantsSpelling(std::u16string_view word) override {
            // m_counted and m_hot carry this word's decision to the matching Word call. Both are
            // reset first, so a cold word can never reuse the previous word's entry.
            m_counted = nullptr;
            if (!IsHotWord(word, m_list.m_coldKeywords)) {
                m_hot = false;
                return false;
            }
            m_hot = true;
            m_counted = m_list.FindBulk(word);
            return m_counted == nullptr; // a new entry takes the title-case spelling
        }
        void Word(std::u16string_view word, const std::u16string* spelling) override {
            if (spelling) {
                // The hot test is repeated on the spelling because title-casing may change the
                // word, and only the spelling is counted.
                if (IsHotWord(*spelling, m_list.m_coldKeywords)) {
                    m_terms.push_back(*spelling);
                    m_list.AddTerm(*spelling);
                }
            } else if (m_hot && m_counted) {
                // An existing entry is counted through the saved pointer without a second lookup.
                // The title's record keeps the raw word, whose folded key equals the entry's.
                ++m_counted->term.count;
                m_terms.emplace_back(word);
            }
        }

    private:
        HotTermList& m_list;
        std::vector<std::u16string>& m_terms;
        Entry* m_counted = nullptr;
        bool m_hot = false;
    };
    Counter counter(*this, terms);
    VisitTitleCaseWords(text, counter);
    // Counts raised through m_counted bypass AddTerm, so the sorted cache is marked stale here.
    m_sortedValid = false;
    // The author and journal terms follow the title words, in the same order as TitleTerms.
    for (std::u16string term : {FirstAuthorTerm(title), JournalTerm(title)}) {
        if (!term.empty()) {
            AddTerm(term);
            terms.push_back(std::move(term));
        }
    }
    return true;
}

// ---- Terms -------------------------------------------------------------------------------

void HotTermList::AddTitleTerms(const CTitle& title) {
    // Nothing is recorded in m_applied, so a removal must use the same title text as the addition
    // it undoes.
    AddTerms(TitleTerms(title, m_coldKeywords));
}

void HotTermList::RemoveTitleTerms(const CTitle& title) {
    RemoveTerms(TitleTerms(title, m_coldKeywords));
}

void HotTermList::AddTerms(const std::vector<std::u16string>& terms) {
    for (const std::u16string& term : terms) {
        AddTerm(term);
    }
}

void HotTermList::RemoveTerms(const std::vector<std::u16string>& terms) {
    for (const std::u16string& term : terms) {
        RemoveTerm(term);
    }
}

void HotTermList::AddTerm(std::u16string_view term) {
    if (term.empty()) {
        return;
    }
    if (m_bulk) {
        // Most terms of a library are counted again and again: the key is folded into a
        // buffer, and strings are made only for a new entry.
        m_sortedValid = false;
        m_keyBuffer.assign(term);
        for (char16_t& c : m_keyBuffer) {
            c = FoldCaseChar(c);
        }
        if (auto it = m_bulkEntries.find(m_keyBuffer); it != m_bulkEntries.end()) {
            ++it->second.term.count;
            return;
        }
        // The key buffer is copied into both the map key and the entry's key, while the displayed
        // text keeps the term's own spelling.
        m_bulkEntries.emplace(m_keyBuffer, Entry{HotTerm{std::u16string(term), 1}, m_keyBuffer});
        return;
    }
    // Entries are found by binary search on the folded key. With keys "alpha" and "gamma", adding
    // "Beta" folds to "beta" and Position gives 1, so the entry is inserted there and Inserted is
    // reported for row 1.
    std::u16string key = FoldCase(term);
    const auto at = m_entries.begin() + static_cast<std::ptrdiff_t>(Position(key));
    const auto row = static_cast<std::size_t>(at - m_entries.begin());
    if (at != m_entries.end() && at->key == key) {
        ++at->term.count;
        Notify(Change::Counted, row);
        return;
    }
    m_entries.insert(at, Entry{HotTerm{std::u16string(term), 1}, std::move(key)});
    Notify(Change::Inserted, row);
}

void HotTermList::RemoveTerm(std::u16string_view term) {
    // The key is built as a new string rather than in m_keyBuffer, in both modes.
    const std::u16string key = FoldCase(term);
    if (m_bulk) {
        auto it = m_bulkEntries.find(key);
        if (it != m_bulkEntries.end()) {
            // A count of 1 is the last contribution, so the entry is erased rather than kept at 0.
            // This keeps every listed count at least 1.
            if (it->second.term.count < 2) {
                m_bulkEntries.erase(it);
            } else {
                --it->second.term.count;
            }
            // Only a real change marks the display cache stale.
            m_sortedValid = false;
        }
        return;
    }
    const auto at = m_entries.begin() + static_cast<std::ptrdiff_t>(Position(key));
    if (at == m_entries.end() || at->key != key) {
        return;
    }
    // The row is taken before the erase, so Removed names the position the entry had.
    const auto row = static_cast<std::size_t>(at - m_entries.begin());
    if (at->term.count < 2) {
        m_entries.erase(at);
        Notify(Change::Removed, row);
    } else {
        --at->term.count;
        Notify(Change::Counted, row);
    }
}

// ---- Reading -----------------------------------------------------------------------------

std::size_t HotTermList::CountOf(std::u16string_view term) const {
    const std::u16string key = FoldCase(term);
    // Neither path sorts, so CountOf stays cheap between bulk additions.
    if (m_bulk) {
        auto it = m_bulkEntries.find(key);
        return it == m_bulkEntries.end() ? 0 : it->second.term.count;
    }
    const auto at = m_entries.cbegin() + static_cast<std::ptrdiff_t>(Position(key));
    return (at != m_entries.end() && at->key == key) ? at->term.count : 0;
}

std::vector<HotTerm> HotTermList::Terms() const {
    std::vector<HotTerm> terms;
    // Size() is read before Sorted() rebuilds m_entries in bulk mode; both count the same entries.
    terms.reserve(Size());
    for (const Entry& entry : Sorted()) {
        terms.push_back(entry.term);
    }
    return terms;
}

std::size_t HotTermList::Position(const std::u16string& key) const {
    // Called only outside bulk mode, where AddTerm, RemoveTerm and EndBulk keep m_entries sorted
    // by key.
    const auto at =
        std::lower_bound(m_entries.begin(), m_entries.end(), key,
                         [](const Entry& entry, const std::u16string& k) { return entry.key < k; });
    return static_cast<std::size_t>(at - m_entries.begin());
}

void HotTermList::Notify(Change change, std::size_t row) {
    // With no handler set, changes go unreported. The handler always runs after the list has been
    // updated.
    if (m_onChange) {
        m_onChange(change, row);
    }
}

} // namespace vellox
