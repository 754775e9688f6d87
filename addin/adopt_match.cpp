// Bibliant - personal reference manager.
// Finding the library's title for a cited item.
#include "addin/adopt_match.h"

#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "styles/text/stan_tools.h"
#include "styles/text/string_tools.h"

namespace vellox {
namespace {

bool IsAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Used to tell a DOI's "10." from the tail of a longer number, as in "210.5".
bool IsAsciiAlnum(char16_t c) {
    return IsAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The end of a DOI's suffix: white space, quotes and angle brackets never stand in one.
bool EndsDoi(char16_t c) {
    return IsSpaceChar(c) || c == u'"' || c == u'<' || c == u'>' || c < 0x20;
}

// Letters and digits only, case-folded: "A Comparison of Full-Field..." and "a comparison of
// full field" give the same text.
std::u16string Folded(std::u16string_view text) {
    std::u16string out;
    for (const char16_t c : FoldCase(text)) {
        if (IsWordChar(c) && c != u'_') {
            out += c;
        }
    }
    return out;
}

// The digits that start at `at` after any spaces and one ":" or "/"; empty when none.
std::u16string DigitsAt(std::u16string_view text, size_t at) {
    // Any run of spaces, colons and slashes is skipped, not only one. In "pmid: 123" the search
    // starts after "pmid" and reaches "123".
    while (at < text.size() && (IsSpaceChar(text[at]) || text[at] == u':' || text[at] == u'/')) {
        ++at;
    }
    std::u16string digits;
    while (at < text.size() && IsAsciiDigit(text[at])) {
        digits += text[at++];
    }
    return digits;
}

} // namespace

// Each "10." is tried in turn. In "doi:10.1000/xyz." the ":" before it is no letter or digit, and
// "1000" gives the four digits needed. The suffix runs to the end, and the final "." is cut,
// giving "10.1000/xyz".
std::u16string FindDoi(std::u16string_view text) {
    for (size_t at = text.find(u"10."); at != std::u16string_view::npos;
         at = text.find(u"10.", at + 1)) {
        if (at > 0 && IsAsciiAlnum(text[at - 1])) {
            continue;
        }
        size_t end = at + 3;
        while (end < text.size() && IsAsciiDigit(text[end])) {
            ++end;
        }
        // Fewer than four digits before the "/", or no "/", means this "10." starts no DOI, and
        // the search moves on by one character.
        if (end - (at + 3) < 4 || end >= text.size() || text[end] != u'/') {
            continue;
        }
        ++end;
        const size_t suffix = end;
        while (end < text.size() && !EndsDoi(text[end])) {
            ++end;
        }
        // Punctuation that ends a sentence or closes a bracket is no part of the DOI.
        while (end > suffix && (text[end - 1] == u'.' || text[end - 1] == u',' ||
                                text[end - 1] == u';' || text[end - 1] == u')')) {
            --end;
        }
        if (end > suffix) {
            return ToLower(text.substr(at, end - at));
        }
    }
    return {};
}

std::u16string FindPmid(std::u16string_view text) {
    const std::u16string lower = ToLower(text);
    // The marks are tried in this order, every place of one before the next, and the first with
    // digits after it wins.
    for (const std::u16string_view mark : {u"/pubmed/", u"pubmed.ncbi.nlm.nih.gov/", u"pmid"}) {
        for (size_t at = lower.find(mark); at != std::u16string::npos;
             at = lower.find(mark, at + 1)) {
            std::u16string digits = DigitsAt(lower, at + mark.size());
            if (!digits.empty()) {
                return digits;
            }
        }
    }
    return {};
}

WorkKeys KeysOf(const CTitle& title) {
    WorkKeys keys;
    const std::u16string notes = title.GetField(field::kNotes);
    keys.doi = FindDoi(notes);
    keys.pmid = FindPmid(notes);
    // The work key is title, year and surname joined by "|". For example, "A Study" of 2001 whose
    // first author's surname is Smith gives "astudy|2001|smith". The year is taken as written, and
    // a title with no authors gets an empty surname.
    const std::u16string name = Folded(title.GetField(field::kTitle));
    if (!name.empty()) {
        const std::u16string surname = title.Authors().empty()
                                           ? std::u16string()
                                           : Folded(CitationSurname(title.Authors()[0]));
        keys.work = name + u'|' + title.GetField(field::kYear) + u'|' + surname;
    }
    return keys;
}

void WorkIndex::Add(int index, const CTitle& title) {
    WorkKeys keys = KeysOf(title);
    if (!keys.doi.empty()) {
        m_byDoi.emplace(keys.doi, index);
    }
    if (!keys.pmid.empty()) {
        m_byPmid.emplace(keys.pmid, index);
    }
    if (!keys.work.empty()) {
        // The work keeps its own DOI and PubMed id so Find can reject a title match between
        // different identifiers.
        m_byWork.emplace(std::move(keys.work), Work{index, keys.doi, keys.pmid});
    }
}

void WorkIndex::AddAll(const TitleMan& titles) {
    for (int i = 0; i < titles.GetCount(); ++i) {
        // Null entries are skipped, and indexes are positions in `titles`, so a found index goes
        // back to GetAt.
        if (const CTitle* title = titles.GetAt(i)) {
            Add(i, *title);
        }
    }
}

int WorkIndex::Find(const WorkKeys& keys) const {
    // The DOI is checked first, then the PubMed id; an identifier match wins even when the titles
    // differ.
    if (!keys.doi.empty()) {
        if (const auto it = m_byDoi.find(keys.doi); it != m_byDoi.end()) {
            return it->second;
        }
    }
    if (!keys.pmid.empty()) {
        if (const auto it = m_byPmid.find(keys.pmid); it != m_byPmid.end()) {
            return it->second;
        }
    }
    if (!keys.work.empty()) {
        if (const auto it = m_byWork.find(keys.work); it != m_byWork.end()) {
            const Work& work = it->second;
            // Equal work keys with DOIs "10.1/a" and "10.1/b" are two works. When either side
            // lacks a DOI, the DOIs do not count against the match.
            const bool otherDoi = !keys.doi.empty() && !work.doi.empty() && keys.doi != work.doi;
            const bool otherPmid =
                !keys.pmid.empty() && !work.pmid.empty() && keys.pmid != work.pmid;
            if (!otherDoi && !otherPmid) {
                return work.index;
            }
        }
    }
    return -1;
}

} // namespace vellox
