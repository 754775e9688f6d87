// Bibliant - personal reference manager.
// Fuzz target: the DOI and keyword lookups over any extracted text. The first byte gives the
// number of answer bytes that follow (up to 15); the lookup answers its queries from them in
// turn (-1, 0, 1, 2 or 3 records), and the rest is the text. At most one DOI query and 31
// keyword queries run; a DOI starts with "10"; every keyword query is five or more field-tagged
// words of letters only; the lookup stops at the first query that finds one record and at the
// first that could not run; CrossRef is asked for the DOI when PubMed did not find it.
#include "fuzz/fuzz_online.h"
#include "online/pdf_import.h"
#include "search/cold_keywords.h"

#include <cstdlib>
#include <vector>

namespace {

bool IsKeywordQuery(const std::u16string& query) {
    // "(w[ti] OR w[au]) AND ..." with w made of A-Z and a-z, four characters or more.
    size_t position = 0, words = 0;
    while (position < query.size()) {
        if (words > 0) {
            if (query.compare(position, 5, u" AND ") != 0) {
                return false;
            }
            position += 5;
        }
        if (query[position] != u'(') {
            return false;
        }
        const size_t end = query.find(u"[ti] OR ", position);
        if (end == std::u16string::npos) {
            return false;
        }
        const std::u16string word = query.substr(position + 1, end - position - 1);
        if (word.size() <= 3) {
            return false;
        }
        for (const char16_t c : word) {
            if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) {
                return false;
            }
        }
        const std::u16string tail = u"[ti] OR " + word + u"[au])";
        if (query.compare(end, tail.size(), tail) != 0) {
            return false;
        }
        position = end + tail.size();
        ++words;
    }
    return words >= 5;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = vellox::fuzz::AsBytes(data, size);
    if (bytes.empty()) {
        return 0;
    }
    const size_t answerCount =
        std::min<size_t>(static_cast<unsigned char>(bytes[0]) % 16, bytes.size() - 1);
    const std::string_view answers = bytes.substr(1, answerCount);
    const std::string_view text = bytes.substr(1 + answerCount);

    std::vector<std::u16string> queries;
    std::vector<long long> given;
    const vellox::PdfLookup lookup = [&](const std::u16string& query) {
        const long long answer =
            answers.empty()
                ? 0
                : static_cast<long long>(
                      static_cast<unsigned char>(answers[queries.size() % answers.size()]) % 5) -
                      1;
        queries.push_back(query);
        given.push_back(answer);
        return answer;
    };
    static const vellox::ColdKeywordList cold;
    std::vector<std::u16string> crossrefAsked;
    const vellox::PdfLookupResult result =
        vellox::LookupByText(text, lookup, cold, [&crossrefAsked](const std::u16string& doi) {
            crossrefAsked.push_back(doi);
            return false;
        });

    const size_t doiQueries = result.doi.empty() ? 0 : 1;
    if (result.doi.empty() == false &&
        (result.doi.compare(0, 2, u"10") != 0 || queries.empty() || queries[0] != result.doi)) {
        std::abort();
    }
    if (queries.size() != doiQueries + static_cast<size_t>(result.keywordQueries) ||
        result.keywordQueries > 31) {
        std::abort();
    }
    for (size_t i = doiQueries; i < queries.size(); ++i) {
        if (!IsKeywordQuery(queries[i])) {
            std::abort();
        }
    }
    // CrossRef is asked once, for the DOI, when PubMed did not find it.
    const bool crossrefDue = doiQueries == 1 && given[0] != 1;
    if (crossrefAsked.size() != (crossrefDue ? 1u : 0u) ||
        (crossrefDue && crossrefAsked[0] != result.doi)) {
        std::abort();
    }
    for (size_t i = 0; i + 1 < given.size(); ++i) {
        if (given[i] == 1 || given[i] < 0) {
            std::abort(); // the lookup went on after a record was found or a search failed
        }
    }
    if (result.searchFailed != (!given.empty() && given.back() < 0)) {
        std::abort();
    }
    if (result.Found() != (!given.empty() && given.back() == 1)) {
        std::abort();
    }
    return 0;
}
