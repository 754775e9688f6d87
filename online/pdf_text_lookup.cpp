// Bibliant - personal reference manager.
// The lookups in the text of a PDF: first a DOI near the start of the text, then runs of
// distinctive words, each asked of the literature search until it finds exactly one record.
//
// The text is read as 8-bit text in windows-1252, the program's code page: each byte is one
// character (the five bytes the code page leaves undefined stand for the control characters
// of the same number). pdftotext writes UTF-8, so a letter beyond ASCII arrives as two or three
// characters; the keyword rules take only the letters A to Z and a to z, and DOIs are ASCII,
// so neither depends on it.
#include "online/pdf_import.h"
#include "platform/text_convert.h"
#include "search/cold_keywords.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <deque>

namespace vellox {
namespace {

// The DOI is looked for in the words that start within the first 64000 bytes of the text.
constexpr size_t kDoiPhaseLimit = 64000;
// Keyword queries that may fail before the lookup gives up: 30 retries after the first one.
constexpr int kMaxKeywordRetries = 30;
constexpr size_t kKeywordWindow = 5;

bool IsSeparator(char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == ',';
}

// The words of the text in order; Position() is the byte after the last word read.
class WordReader {
public:
    explicit WordReader(std::string_view text) : m_text(text) {}
    size_t Position() const { return m_position; }
    // The next word; empty at the end of the text.
    std::string_view Next() {
        size_t start = m_position;
        while (start < m_text.size() && IsSeparator(m_text[start])) {
            ++start;
        }
        size_t end = start;
        while (end < m_text.size() && !IsSeparator(m_text[end])) {
            ++end;
        }
        m_position = end;
        return m_text.substr(start, end - start);
    }

private:
    std::string_view m_text;
    size_t m_position = 0;
};

bool OnlyNameLetters(std::u16string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), IsNameLetter);
}

// The text from its first to its last word character; empty when it has none.
std::u16string CutToWordCharacters(std::u16string_view text) {
    const auto first = std::find_if(text.begin(), text.end(), IsWordChar);
    if (first == text.end()) {
        return {};
    }
    const auto last = std::find_if(text.rbegin(), text.rend(), IsWordChar).base();
    return std::u16string(first, last);
}

// The DOI of the text, or empty. A word holding "DOI" (after trimming, without regard to
// case) announces it, unless the word is some other word made only of letters (DOING); the
// DOI starts at "10." in that word (it is then read upper-cased) or in the next word.
std::u16string FindDoi(std::string_view text) {
    WordReader reader(text);
    while (reader.Position() <= kDoiPhaseLimit) {
        const std::string_view raw = reader.Next();
        if (raw.empty()) {
            return {};
        }
        const std::u16string word = ToUpper(Trim(FromCodePage1252(raw)));
        if (word.find(u"DOI") == std::u16string::npos ||
            (word != u"DOI" && OnlyNameLetters(word))) {
            continue;
        }
        if (const size_t at = word.find(u"10."); at != std::u16string::npos) {
            return CutToWordCharacters(std::u16string_view(word).substr(at));
        }
        const std::u16string next = FromCodePage1252(reader.Next());
        const size_t at = next.find(u"10.");
        if (at == std::u16string::npos) {
            return {}; // an empty next word (the end of the text) lands here too
        }
        return CutToWordCharacters(std::u16string_view(next).substr(at));
    }
    return {};
}

bool OnlyAsciiLetters(std::string_view word) {
    return std::all_of(word.begin(), word.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

std::u16string KeywordQuery(const std::deque<std::u16string>& words) {
    std::u16string query;
    for (const std::u16string& word : words) {
        if (!query.empty()) {
            query += u" AND ";
        }
        query += u'(';
        query += word;
        query += u"[ti] OR ";
        query += word;
        query += u"[au])";
    }
    return query;
}

// The keyword phase: every new distinctive word (only the letters A-Z and a-z, longer than
// three, not cold, not already held) joins the list; from five words on, the list is asked.
// Nothing found drops the oldest word (a window sliding over the text); several found keeps
// them all, so the next word narrows the query.
void LookupByKeywords(std::string_view text, const PdfLookup& lookup, const ColdKeywordList& cold,
                      PdfLookupResult& result) {
    WordReader reader(text);
    std::deque<std::u16string> words;
    int retries = 0;
    for (std::string_view raw = reader.Next(); !raw.empty(); raw = reader.Next()) {
        if (raw.size() <= 3 || !OnlyAsciiLetters(raw)) {
            continue;
        }
        const std::u16string word(raw.begin(), raw.end());
        if (cold.Contains(word) ||
            std::any_of(words.begin(), words.end(),
                        [&word](const std::u16string& held) { return EqualsNoCase(held, word); })) {
            continue;
        }
        words.push_back(word);
        if (words.size() < kKeywordWindow) {
            continue;
        }
        ++result.keywordQueries;
        const long long found = lookup(KeywordQuery(words));
        if (found == 1) {
            result.how = PdfLookupResult::How::Keywords;
            return;
        }
        if (found < 0) {
            // The search cannot run (the service failed): more queries would fail the same.
            result.searchFailed = true;
            return;
        }
        if (++retries > kMaxKeywordRetries) {
            return;
        }
        if (found == 0) {
            words.pop_front();
        }
    }
}

} // namespace

PdfLookupResult LookupByText(std::string_view text, const PdfLookup& lookup,
                             const ColdKeywordList& cold, const PdfDoiFallback& doiFallback) {
    PdfLookupResult result;
    result.doi = FindDoi(text);
    if (!result.doi.empty()) {
        const long long found = lookup(result.doi);
        if (found == 1) {
            result.how = PdfLookupResult::How::PubMedDoi;
            return result;
        }
        // CrossRef is its own service, so it is asked even when PubMed could not be.
        if (doiFallback && doiFallback(result.doi)) {
            result.how = PdfLookupResult::How::CrossRefDoi;
            return result;
        }
        if (found < 0) {
            result.searchFailed = true;
            return result;
        }
    }
    LookupByKeywords(text, lookup, cold, result);
    return result;
}

} // namespace vellox
