// Bibliant - personal reference manager.
// The title collection.
#include "store/TitleMan.h"

#include "platform/messages.h"
#include "store/CTitle.h"
#include "store/field_table.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <new>

namespace vellox {
namespace {

// A sort key must begin with this, case ignored, for the collection to keep a sort order at all.
// What follows is split on "_" into pieces.
constexpr char16_t kSortPrefix[] = u"SORT_BY_";
// The FieldKind value that marks a piece whose values are compared as numbers rather than as
// folded text.
constexpr int kYearKind = 3;

// A year as a number the way a C runtime reads it: leading digits, anything else is 0.
long long YearNumber(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpaceChar(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long number = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Digits past the thirteenth are read but no longer added, so the number cannot overflow.
        // For example, " -1999b" gives -1999 and "c. 1999" gives 0.
        if (number < 1'000'000'000'000LL) {
            number = number * 10 + (text[i] - u'0');
        }
    }
    return negative ? -number : number;
}

} // namespace

// Each piece is "Field" or "Field[Fallback]", and a missing "]" runs the fallback to the end of
// the piece. For example, "SORT_BY_Year[Title]_Authors" gives Year with fallback Title, then
// Authors. Pieces with an empty field are dropped, and a key without the prefix leaves the
// collection unsorted.
TitleMan::TitleMan(std::u16string_view sortKey) : m_sortKey(Trim(sortKey)) {
    m_sorted = StartsWithNoCase(m_sortKey, kSortPrefix);
    if (!m_sorted) {
        return;
    }
    std::u16string_view rest = std::u16string_view(m_sortKey).substr(std::size(kSortPrefix) - 1);
    for (const std::u16string& piece : SplitAny(rest, u"_")) {
        Piece parsed;
        size_t open = piece.find(u'[');
        if (open == std::u16string::npos) {
            parsed.field = Trim(piece);
        } else {
            parsed.field = Trim(std::u16string_view(piece).substr(0, open));
            size_t close = piece.find(u']', open);
            parsed.fallback = Trim(std::u16string_view(piece).substr(
                open + 1, close == std::u16string::npos ? std::u16string::npos : close - open - 1));
        }
        if (parsed.field.empty()) {
            continue;
        }
        parsed.year = FieldKind(parsed.field) == kYearKind;
        // The fallback keeps its own year flag, since SortValues compares by it only when the main
        // field is empty.
        parsed.fallbackYear = !parsed.fallback.empty() && FieldKind(parsed.fallback) == kYearKind;
        m_pieces.push_back(std::move(parsed));
    }
}

TitleMan::~TitleMan() = default;

// Gives one value per piece, so every record's vector has the same length and the comparers go
// position by position. An empty field takes its fallback's text and is then compared the way the
// fallback is.
std::vector<TitleMan::SortValue> TitleMan::SortValues(const CTitle& title) const {
    std::vector<SortValue> values;
    values.reserve(m_pieces.size());
    for (const Piece& piece : m_pieces) {
        SortValue value;
        std::u16string text = title.GetField(piece.field);
        value.year = piece.year;
        if (text.empty() && !piece.fallback.empty()) {
            text = title.GetField(piece.fallback);
            value.year = piece.fallbackYear;
        }
        // Year values also keep their folded text, because a pair is compared as numbers only when
        // both sides are years.
        value.number = value.year ? YearNumber(text) : 0;
        value.folded = FoldCase(text);
        values.push_back(std::move(value));
    }
    return values;
}

// The first piece that differs decides. A year facing a text (one side fell back) compares folded
// texts, so "2001" comes before "smith".
int TitleMan::CompareValues(const std::vector<SortValue>& a, const std::vector<SortValue>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        int result = 0;
        if (a[i].year && b[i].year) {
            result = a[i].number < b[i].number ? -1 : (a[i].number > b[i].number ? 1 : 0);
        } else {
            result = a[i].folded < b[i].folded ? -1 : (b[i].folded < a[i].folded ? 1 : 0);
        }
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

// The first kInlinePieces pieces get the number and as much of the folded text as fits in head, so
// most comparisons never reach the strings. Keys with the same first text point at one counted
// entry in m_firstTexts, which lets CompareKeys take equal pointers as equal texts.
TitleMan::InsertKey TitleMan::MakeKey(std::vector<SortValue> values) {
    InsertKey key;
    for (size_t i = 0; i < values.size() && i < InsertKey::kInlinePieces; ++i) {
        InlinePiece& piece = key.pieces[i];
        piece.year = values[i].year;
        piece.number = values[i].number;
        const std::u16string& folded = values[i].folded;
        std::copy_n(folded.begin(), std::min(folded.size(), piece.head.size()), piece.head.begin());
    }
    if (!values.empty()) {
        const auto shared = m_firstTexts.try_emplace(values.front().folded, 0).first;
        ++shared->second;
        key.first = &shared->first;
    }
    key.values = std::move(values);
    return key;
}

// Drops this key's count on its shared first text and erases the entry at zero. It then empties
// the key, so a second release does nothing, as InsertSorted needs after EraseSorted.
void TitleMan::ReleaseKey(InsertKey& key) {
    if (key.first) {
        const auto shared = m_firstTexts.find(*key.first);
        if (shared != m_firstTexts.end() && --shared->second == 0) {
            m_firstTexts.erase(shared);
        }
    }
    key = InsertKey();
}

// Gives the same order as CompareValues, trying the shared first text and then the inline heads
// before the full folded texts.
int TitleMan::CompareKeys(const InsertKey& a, const InsertKey& b) {
    const size_t count = std::min(a.values.size(), b.values.size());
    for (size_t i = 0; i < count; ++i) {
        const SortValue& va = a.values[i];
        const SortValue& vb = b.values[i];
        if (va.year && vb.year) {
            const long long na = i < InsertKey::kInlinePieces ? a.pieces[i].number : va.number;
            const long long nb = i < InsertKey::kInlinePieces ? b.pieces[i].number : vb.number;
            if (na != nb) {
                return na < nb ? -1 : 1;
            }
            continue;
        }
        if (i == 0 && a.first == b.first) {
            continue; // one shared text
        }
        if (i < InsertKey::kInlinePieces) {
            // Padding with 0 keeps a shorter text before a longer one; equal starts leave the
            // decision to the whole texts.
            const auto& ha = a.pieces[i].head;
            const auto& hb = b.pieces[i].head;
            const auto [ai, bi] = std::mismatch(ha.begin(), ha.end(), hb.begin());
            if (ai != ha.end()) {
                return *ai < *bi ? -1 : 1;
            }
        }
        const int result = va.folded.compare(vb.folded);
        if (result != 0) {
            return result < 0 ? -1 : 1;
        }
    }
    return 0;
}

int TitleMan::Compare(const CTitle& a, const CTitle& b) const {
    return CompareValues(SortValues(a), SortValues(b));
}

// Binary search over the keys already in the order. For example, with keys A, B, B, C and a new B,
// the first middle is 2, an equal B, so the new entry goes in at 2. Equal records are therefore
// not kept in insertion order.
void TitleMan::InsertSorted(int index) {
    // Keys are held by collection index, and removed slots keep theirs, so this vector only grows.
    if (m_sortKeys.size() < m_titles.size()) {
        m_sortKeys.resize(m_titles.size());
    }
    InsertKey& key = m_sortKeys[static_cast<size_t>(index)];
    // A slot being reinserted may still hold a key, and releasing it keeps the shared counts
    // right.
    ReleaseKey(key);
    key = MakeKey(SortValues(*m_titles[static_cast<size_t>(index)]));
    size_t low = 0, high = m_order.Size();
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        int result = CompareKeys(key, m_sortKeys[static_cast<size_t>(m_order[middle])]);
        if (result == 0) {
            low = middle; // directly before the equal entry the search meets
            break;
        }
        if (result < 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    m_order.Insert(low, index);
    // An insertion shifts every later position, so GetSortedPosition must rebuild its table.
    m_positionsValid = false;
}

void TitleMan::EraseSorted(int index) {
    if (m_order.Erase(index)) {
        m_positionsValid = false;
    }
    if (static_cast<size_t>(index) < m_sortKeys.size()) {
        ReleaseKey(m_sortKeys[static_cast<size_t>(index)]);
    }
}

// Takes the pointer by reference so that a failed sorted insert moves the record back to the
// caller before the exception goes on. A bad_alloc becomes -1 with the memory message; other
// exceptions reach the caller.
int TitleMan::Add(std::unique_ptr<CTitle>& title, std::u16string& error) {
    error.clear();
    if (!title) {
        return -1;
    }
    try {
        m_titles.push_back(std::move(title));
        const int index = static_cast<int>(m_titles.size()) - 1;
        if (m_sorted) {
            try {
                InsertSorted(index);
            } catch (...) {
                title = std::move(m_titles.back());
                m_titles.pop_back();
                throw;
            }
        }
        m_positionsValid = false;
        return index;
    } catch (const std::bad_alloc& failure) {
        error = Message(kMsgMemoryFault);
        return -1;
    }
}

int TitleMan::Add(std::unique_ptr<CTitle> title) {
    std::u16string error;
    return Add(title, error);
}

// Only the slot is emptied, so the indices of other records never move. GetAt then gives nullptr
// for it, and FindByUuid passes over it.
bool TitleMan::RemoveAt(int index) {
    if (index < 0 || index >= GetCount() || !m_titles[static_cast<size_t>(index)]) {
        return false;
    }
    m_titles[static_cast<size_t>(index)].reset();
    if (m_sorted) {
        EraseSorted(index);
    }
    return true;
}

// Can also refill a removed slot. The record is placed again by its own values, since its sort
// fields may differ.
bool TitleMan::ReplaceAt(int index, std::unique_ptr<CTitle> title) {
    if (index < 0 || index >= GetCount() || !title) {
        return false;
    }
    m_titles[static_cast<size_t>(index)] = std::move(title);
    if (m_sorted) {
        EraseSorted(index);
        InsertSorted(index);
    }
    return true;
}

void TitleMan::RemoveAll() {
    m_titles.clear();
    m_order.Clear();
    m_sortKeys.clear();
    m_firstTexts.clear();
    m_positions.clear();
    m_positionsValid = false;
}

CTitle* TitleMan::GetAt(int index) const {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return m_titles[static_cast<size_t>(index)].get();
}

// A linear search with case ignored. An empty uuid matches nothing, so records without one are
// never found.
int TitleMan::FindByUuid(std::u16string_view uuid) const {
    if (uuid.empty()) {
        return -1;
    }
    for (size_t i = 0; i < m_titles.size(); ++i) {
        if (m_titles[i] && EqualsNoCase(m_titles[i]->Uuid(), uuid)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int TitleMan::GetSortedIndex(int position) const {
    if (position < 0 || position >= GetSortedCount()) {
        return -1;
    }
    return m_order[static_cast<size_t>(position)];
}

// The inverse of GetSortedIndex, rebuilt lazily after changes. It gives -1 for removed records and
// for every record of an unsorted collection, whose order stays empty.
int TitleMan::GetSortedPosition(int index) const {
    if (index < 0 || index >= GetCount()) {
        return -1;
    }
    if (!m_positionsValid) {
        m_positions.assign(m_titles.size(), -1);
        m_order.ForEach([this](size_t position, int entry) {
            m_positions[static_cast<size_t>(entry)] = static_cast<int>(position);
        });
        m_positionsValid = true;
    }
    return m_positions[static_cast<size_t>(index)];
}

// Unsorted: index 4 gives 5. Sorted: one more than the sorted position, or 1 for a record that has
// no position.
int TitleMan::GetCitationNumber(int index) const {
    if (!m_sorted) {
        return index + 1;
    }
    int position = GetSortedPosition(index);
    return position < 0 ? 1 : position + 1;
}

} // namespace vellox
