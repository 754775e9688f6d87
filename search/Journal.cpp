// Bibliant - personal reference manager.
// The journal manager: entries in file order and three sorted indexes of entry numbers.
#include "search/Journal.h"

#include "store/journal_lookup.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <new>

namespace vellox {

CJournal::CJournal(std::u16string extra, std::u16string title, std::u16string abbreviation,
                   std::u16string issn, std::u16string otherName)
    : m_extra(std::move(extra)), m_title(std::move(title)), m_abbreviation(std::move(abbreviation)),
      m_issn(std::move(issn)), m_otherName(std::move(otherName)) {}

// "J. Biol. Chem." becomes "J  Biol  Chem " after the replace, "J Biol Chem " after collapsing and
// "J Biol Chem" after trimming.
std::u16string JournalNormalForm(std::u16string_view name) {
    std::u16string text(name);
    std::replace(text.begin(), text.end(), u'.', u' ');
    return Trim(CollapseSpaces(text));
}

namespace {

std::u16string SearchKey(std::u16string_view name) {
    // Folding case after normalising gives the key that the indexes are sorted by and that lookups
    // compare against.
    return FoldCase(JournalNormalForm(name));
}

} // namespace

bool CJournalMan::Add(std::u16string extra, std::u16string title, std::u16string abbreviation,
                      std::u16string issn, std::u16string otherName) {
    try {
        // Keys and entry are built before the lock is taken, so the allocating work runs outside
        // the mutex and a failure here leaves the list unchanged.
        Keys keys{SearchKey(title), SearchKey(abbreviation), SearchKey(otherName)};
        auto entry =
            std::make_unique<CJournal>(std::move(extra), std::move(title), std::move(abbreviation),
                                       std::move(issn), std::move(otherName));
        std::lock_guard lock(m_mutex);
        // The new entry's number is its position in m_entries and m_keys, which grow together and
        // stay parallel.
        const int number = static_cast<int>(m_entries.size());
        m_entries.push_back(std::move(entry));
        try {
            m_keys.push_back(std::move(keys));
        } catch (...) {
            // Undoing the entry keeps m_entries and m_keys the same length when the key push
            // fails.
            m_entries.pop_back();
            throw;
        }
        // Each key goes after its equals, so equal keys keep their file order.
        std::array<std::vector<int>::iterator, kKeyCount> places{};
        int inserted = 0;
        try {
            for (; inserted < kKeyCount; ++inserted) {
                std::vector<int>& index = m_indexes[inserted];
                const std::u16string& key = m_keys.back()[inserted];
                // The new number is not in the index yet, while its key is already in m_keys.
                // upper_bound finds the first stored key greater than the new one. With keys [a,
                // b, b, c], a new b goes at position 3, after the older b entries.
                auto place = std::upper_bound(index.begin(), index.end(), key,
                                              [&](const std::u16string& k, int other) {
                                                  return k < m_keys[other][inserted];
                                              });
                // The returned iterator is kept for rollback. Each index is its own vector, so a
                // later insert does not invalidate it.
                places[inserted] = index.insert(place, number);
            }
        } catch (...) {
            // Rollback removes the number from each index already updated, then the keys and the
            // entry, restoring the list as it was.
            for (int k = 0; k < inserted; ++k) {
                m_indexes[k].erase(places[k]);
            }
            m_keys.pop_back();
            m_entries.pop_back();
            throw;
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

const CJournal* CJournalMan::FindLocked(std::u16string_view name) const {
    const std::u16string key = SearchKey(name);
    // Entries lacking a field have an empty key for it, so without this check an empty name would
    // match the first such entry.
    if (key.empty()) {
        return nullptr;
    }
    // Keys are tried in the order title, abbreviation, other name. The first key that matches
    // decides the result, even when a later key would match an earlier entry.
    for (int k = 0; k < kKeyCount; ++k) {
        const std::vector<int>& index = m_indexes[k];
        // lower_bound lands on the first of several equal keys, which is the earliest in file
        // order because Add inserts each key after its equals.
        auto found = std::lower_bound(
            index.begin(), index.end(), key,
            [&](int number, const std::u16string& wanted) { return m_keys[number][k] < wanted; });
        if (found != index.end() && m_keys[*found][k] == key) {
            return m_entries[*found].get();
        }
    }
    return nullptr;
}

const CJournal* CJournalMan::Find(std::u16string_view name) const {
    std::lock_guard lock(m_mutex);
    return FindLocked(name);
}

bool CJournalMan::Find(std::u16string_view name, CJournal& entry) const {
    std::lock_guard lock(m_mutex);
    const CJournal* found = FindLocked(name);
    if (found) {
        // The copy is made while the lock is still held, so the caller reads the entry's fields
        // without the mutex.
        entry = *found;
    }
    return found != nullptr;
}

int CJournalMan::Count() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_entries.size());
}

const CJournal* CJournalMan::Entry(int index) const {
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_entries.size())) {
        return nullptr;
    }
    return m_entries[index].get();
}

// Freeing the entries leaves every pointer from Find and Entry dangling.
void CJournalMan::Clear() {
    std::lock_guard lock(m_mutex);
    for (std::vector<int>& index : m_indexes) {
        index.clear();
    }
    m_keys.clear();
    m_entries.clear();
}

void InstallJournalLookup(CJournalMan& journals) {
    // The manager is captured by reference, so it must outlive the installed hook.
    SetJournalLookup([&journals](std::u16string_view name, JournalMatch& match) {
        try {
            CJournal entry;
            // The copying Find is used because the hook may run on an import worker.
            if (!journals.Find(name, entry)) {
                return false;
            }
            // The plain name ("Lancet") is the one people cite and the one a reference list
            // prints; the title is NLM's catalogue title ("Lancet (London, England)"), which
            // stays a key to find the entry by.
            match.name = entry.OtherName().empty() ? entry.Title() : entry.OtherName();
            match.abbreviation = entry.Abbreviation();
            match.issn = entry.Issn();
            return true;
        } catch (const std::bad_alloc&) {
            // A bad_alloc from the copy or from filling the match is turned into no match.
            return false; // the article keeps the journal as typed
        }
    });
}

} // namespace vellox
