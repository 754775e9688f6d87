// Bibliant - personal reference manager.
// Readers of the PLoS search API's Solr XML answers: the result count and the records of a
// result page.
#pragma once

#include "online/eutils_readers.h"
#include "online/markup_tokenizer.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vellox {

// The count: the digits after numFound=" in the first tag that starts with "result".
class PlosCountReader {
public:
    PlosCountReader();
    PlosCountReader(const PlosCountReader&) = delete;
    PlosCountReader& operator=(const PlosCountReader&) = delete;

    // False once the count is known.
    bool Feed(std::u16string_view text);
    bool Found() const { return m_found; }
    std::int64_t Count() const { return m_count; }

private:
    MarkupTokenizer m_tokenizer;
    bool m_found = false;
    std::int64_t m_count = 0;
};

// One record per doc element: journal (also as its abbreviation), title, authors, article
// type and article link (two lines of notes), publication year, abstract. A doc without a
// title is not delivered.
class PlosPageReader {
public:
    // `articleAddress`: the PLoS article address the DOI completes
    // ("https://journals.plos.org/plosone/article/info%3Adoi%2F").
    PlosPageReader(RecordSink sink, std::u16string articleAddress);
    PlosPageReader(const PlosPageReader&) = delete;
    PlosPageReader& operator=(const PlosPageReader&) = delete;

    bool Feed(std::u16string_view text);

private:
    bool OnToken(const std::u16string& token, bool isTag);
    void Reset();
    void EndValue();

    MarkupTokenizer m_tokenizer;
    RecordSink m_sink;
    std::u16string m_articleAddress;
    std::unique_ptr<MultiTypeTitle> m_record;
    std::u16string m_target; // the field the value goes to, or empty
    std::u16string m_value;
};

} // namespace vellox
