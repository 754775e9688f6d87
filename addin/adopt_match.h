// Bibliant - personal reference manager.
// When a cited item of another reference manager is a title the library has already: the same
// DOI, else the same PubMed id, else the same title, year and first author's surname, each
// compared without regard to case, punctuation or spacing.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace vellox {

class CTitle;
class TitleMan;

struct WorkKeys {
    std::u16string doi;  // lower-case ("10.1007/s00382-013-1683-2"), empty when none
    std::u16string pmid; // digits, empty when none
    std::u16string work; // folded title, year and first surname; empty without a title
};

// The DOI written anywhere in a text (the first "10.<digits>/<suffix>"), lower-cased and
// without trailing punctuation; empty when there is none.
std::u16string FindDoi(std::u16string_view text);
// The PubMed id written in a text as a PubMed address ("/pubmed/123", "pubmed.ncbi.nlm.nih.gov/
// 123") or after "PMID" ("PMID: 123"); empty when there is none.
std::u16string FindPmid(std::u16string_view text);

// The keys of a title: DOI and PubMed id from its notes, the work key from its fields.
WorkKeys KeysOf(const CTitle& title);

// The titles of a collection by their keys, for finding the one an item stands for.
class WorkIndex {
public:
    // Adds the title at `index` of a collection; an earlier title with the same key stays the
    // one that is found.
    void Add(int index, const CTitle& title);
    // Adds every title of `titles`.
    void AddAll(const TitleMan& titles);
    // The index of the title that is the same work, or -1. A title found by its work key only
    // counts when the two do not name different DOIs or different PubMed ids.
    int Find(const WorkKeys& keys) const;

private:
    std::unordered_map<std::u16string, int> m_byDoi;
    std::unordered_map<std::u16string, int> m_byPmid;
    struct Work {
        int index;
        std::u16string doi;
        std::u16string pmid;
    };
    std::unordered_map<std::u16string, Work> m_byWork;
};

} // namespace vellox
