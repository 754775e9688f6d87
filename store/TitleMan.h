// Bibliant - personal reference manager.
// The title collection: owned records with stable indexes (a removed record leaves an empty
// slot) and, when the sort key is active, a sorted order that gives citation numbers.
//
// Sort key: "SORT_BY_" and pieces separated by "_", each a field display name optionally
// followed by "[fallback field]": "SORT_BY_Authors_Year[Title]_Title". Years compare as
// numbers, everything else as text without regard to case. Used on one thread at a time.
#pragma once

#include "store/sorted_order.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vellox {

class CTitle;

class TitleMan {
public:
    explicit TitleMan(std::u16string_view sortKey = {});
    ~TitleMan();
    TitleMan(const TitleMan&) = delete;
    TitleMan& operator=(const TitleMan&) = delete;

    // Takes the title and returns its index. On memory failure returns -1 with `error` and
    // `title` still holds the record (it stays the caller's).
    int Add(std::unique_ptr<CTitle>& title, std::u16string& error);
    int Add(std::unique_ptr<CTitle> title);
    // Deletes the title and leaves its slot empty; false outside the collection or for an
    // empty slot.
    bool RemoveAt(int index);
    // Puts `title` in the slot of `index` (deleting the old record) and moves the index to its
    // sorted place.
    bool ReplaceAt(int index, std::unique_ptr<CTitle> title);
    void RemoveAll();

    // Number of slots, empty ones included.
    int GetCount() const { return static_cast<int>(m_titles.size()); }
    // The title, or nullptr outside the collection or for an empty slot.
    CTitle* GetAt(int index) const;
    // Index of the first title whose Uuid equals `uuid` without regard to case; -1 for none
    // or for an empty text.
    int FindByUuid(std::u16string_view uuid) const;

    bool IsSorted() const { return m_sorted; }
    const std::u16string& SortKey() const { return m_sortKey; }
    int GetSortedCount() const { return static_cast<int>(m_order.Size()); }
    int GetSortedIndex(int position) const;
    int GetSortedPosition(int index) const;
    // Position + 1 in the sorted order when sorted (1 when the index is not in it); index + 1
    // otherwise.
    int GetCitationNumber(int index) const;

    // The comparator of the sorted order: <0, 0, >0.
    int Compare(const CTitle& a, const CTitle& b) const;

private:
    struct Piece {
        std::u16string field;
        std::u16string fallback;
        bool year = false;
        bool fallbackYear = false;
    };
    // A title's value for one piece of the sort key, as Compare sees it: read once, when the
    // title joins the sorted order, rather than twice in every comparison of the search.
    struct SortValue {
        bool year = false;     // compared as a year number when the other one is a year too
        long long number = 0;  // the year's number
        std::u16string folded; // the value case-folded, compared otherwise
    };
    // What the binary search of an insertion compares. On a large collection every read of a
    // value on the heap misses the cache, so the first pieces' years and the starts of their
    // folded texts are held inline, and equal first pieces (the same authors, in an author-year
    // order) share one text, so that telling them equal takes no read at all.
    struct InlinePiece {
        std::array<char16_t, 8> head{}; // the folded text's start, 0-padded
        long long number = 0;           // the year's number
        bool year = false;
    };
    struct alignas(64) InsertKey {
        static constexpr size_t kInlinePieces = 3;
        std::array<InlinePiece, kInlinePieces> pieces{};
        const std::u16string* first = nullptr; // the first piece's text, in m_firstTexts
        std::vector<SortValue> values;
    };
    std::vector<SortValue> SortValues(const CTitle& title) const;
    static int CompareValues(const std::vector<SortValue>& a, const std::vector<SortValue>& b);
    InsertKey MakeKey(std::vector<SortValue> values);
    void ReleaseKey(InsertKey& key);
    // CompareValues of the two keys' values.
    static int CompareKeys(const InsertKey& a, const InsertKey& b);
    void InsertSorted(int index);
    void EraseSorted(int index);

    std::u16string m_sortKey;
    bool m_sorted = false;
    std::vector<Piece> m_pieces;
    std::vector<std::unique_ptr<CTitle>> m_titles;
    SortedOrder m_order;
    // The sort values of the titles in m_order, by index (sorted collections only).
    std::vector<InsertKey> m_sortKeys;
    // The first pieces' texts of the keys, each once, with the number of keys holding it.
    std::unordered_map<std::u16string, size_t> m_firstTexts;
    // Positions of the indexes in m_order, rebuilt on demand after a change.
    mutable std::vector<int> m_positions;
    mutable bool m_positionsValid = false;
};

} // namespace vellox
