// Bibliant - personal reference manager.
// Disambiguation letters of author-date years ("2001a", "2001b").
//
// Rule: in a sorted collection, the other titles whose author text equals this title's and
// whose trimmed year equals this title's extracted year (both without regard to case) share
// its year; with k of them before it in the sorted order and at least one anywhere, the
// year gets the (k+1)-th letter. A title without a year gets no letter: there is no year to
// tell apart, and a bare "a" would stand where the year belongs.
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "styles/formatter_detail.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vellox::detail {

std::u16string YearLetter(int before) {
    std::u16string letters;
    for (int rest = before + 1; rest > 0; rest = (rest - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char16_t>(u'a' + (rest - 1) % 26));
    }
    return letters;
}

namespace {

using GroupKey = std::pair<std::u16string_view, std::u16string_view>;

struct GroupKeyHash {
    size_t operator()(const GroupKey& key) const {
        const size_t first = std::hash<std::u16string_view>{}(key.first);
        return first ^ (std::hash<std::u16string_view>{}(key.second) + 0x9e3779b97f4a7c15ULL +
                        (first << 6) + (first >> 2));
    }
};

} // namespace

// One pass over the titles in sorted order reads what the rule needs; the rest works on
// these copies in position order, so each title is touched once.
YearLetters::YearLetters(const TitleMan& collection) {
    if (!collection.IsSorted()) {
        return;
    }
    const size_t count = static_cast<size_t>(collection.GetSortedCount());
    std::vector<std::u16string> authors(count), trimmedYears(count), extractedYears(count);
    std::vector<bool> present(count, false);
    for (size_t position = 0; position < count; ++position) {
        const CTitle* title =
            collection.GetAt(collection.GetSortedIndex(static_cast<int>(position)));
        if (!title) {
            continue;
        }
        present[position] = true;
        authors[position] = FoldCase(title->GetField(field::kAuthors));
        const std::u16string year = title->GetField(field::kYear);
        trimmedYears[position] = FoldCase(Trim(year));
        extractedYears[position] = FoldCase(ExtractYear(year));
    }
    // Positions of each (authors, trimmed year) group, ascending.
    std::unordered_map<GroupKey, std::vector<int>, GroupKeyHash> groups;
    groups.reserve(count);
    for (size_t position = 0; position < count; ++position) {
        if (present[position]) {
            groups[GroupKey{authors[position], trimmedYears[position]}].push_back(
                static_cast<int>(position));
        }
    }
    m_before.assign(count, -1);
    for (size_t position = 0; position < count; ++position) {
        if (!present[position] || extractedYears[position].empty()) {
            continue;
        }
        auto group = groups.find(GroupKey{authors[position], extractedYears[position]});
        if (group == groups.end()) {
            continue;
        }
        const std::vector<int>& members = group->second;
        auto at = std::lower_bound(members.begin(), members.end(), static_cast<int>(position));
        const bool self = at != members.end() && *at == static_cast<int>(position);
        if (members.size() > (self ? 1u : 0u)) {
            m_before[position] = static_cast<int>(at - members.begin());
        }
    }
}

std::u16string YearLetters::LetterAt(int position) const {
    if (position < 0 || static_cast<size_t>(position) >= m_before.size() ||
        m_before[static_cast<size_t>(position)] < 0) {
        return {};
    }
    return YearLetter(m_before[static_cast<size_t>(position)]);
}

std::u16string YearLetterByWalk(const TitleMan& collection, const CTitle& title) {
    if (!collection.IsSorted()) {
        return {};
    }
    const std::u16string year = ExtractYear(title.GetField(field::kYear));
    if (year.empty()) {
        return {};
    }
    const std::u16string authors = title.GetField(field::kAuthors);
    int before = 0;
    bool any = false;
    bool passedSelf = false;
    const int count = collection.GetSortedCount();
    for (int position = 0; position < count; ++position) {
        const CTitle* other = collection.GetAt(collection.GetSortedIndex(position));
        if (!other) {
            continue;
        }
        if (other == &title) {
            passedSelf = true;
            continue;
        }
        if (EqualsNoCase(Trim(other->GetField(field::kYear)), year) &&
            EqualsNoCase(other->GetField(field::kAuthors), authors)) {
            any = true;
            before += passedSelf ? 0 : 1;
        }
    }
    return any ? YearLetter(before) : std::u16string();
}

} // namespace vellox::detail
