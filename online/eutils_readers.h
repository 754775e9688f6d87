// Bibliant - personal reference manager.
// Readers of the NCBI E-utilities answers: the count and identifier reader of esearch, and
// the efetch record readers of PubMed, PMC and OMIM, which fill one record builder per
// record and hand each finished record to a sink. The readers take the answer as text in
// pieces (the lines of line mode, the characters of byte mode); the tokenizer state carries
// over between pieces.
#pragma once

#include "import/MultiTypeTitle.h"
#include "online/markup_tokenizer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

// The esearch reader. Text since a "Count" or "Id" tag is collected; "/Count" gives the
// count (a later one replaces it), "/Id" adds an identifier. Without identifiers it stops at
// the first count that is not zero. An "ERROR" element (the service's refusal: an unknown
// database, a malformed term) is kept as the error text.
class EutilsCountReader {
public:
    explicit EutilsCountReader(bool collectIds);
    EutilsCountReader(const EutilsCountReader&) = delete;
    EutilsCountReader& operator=(const EutilsCountReader&) = delete;

    // False once the reader has what it needs.
    bool Feed(std::u16string_view text);

    std::int64_t Count() const { return m_count; }
    const std::vector<std::u16string>& Ids() const { return m_ids; }
    // The refusal of the service, trimmed; empty when the answer held no ERROR element.
    const std::u16string& Error() const { return m_error; }
    bool HasError() const { return m_hasError; }

private:
    bool OnToken(const std::u16string& token, bool isTag);

    MarkupTokenizer m_tokenizer;
    bool m_collectIds;
    std::u16string m_tag; // "count", "id", "error" or empty
    std::u16string m_text;
    std::int64_t m_count = 0;
    std::vector<std::u16string> m_ids;
    std::u16string m_error;
    bool m_hasError = false;
};

// The text of an esearch count read as the program reads 64-bit numbers: leading white
// space, an optional sign, the digits up to the first other character; 0 when there are
// none; a number too large for 64 bits stops at the largest value.
std::int64_t ParseDecimal64(std::u16string_view text);

// Receives each finished record; false stops the reading.
using RecordSink = std::function<bool(MultiTypeTitle& record)>;

// The frame shared by the three record readers: a text token is added to the current text,
// a tag goes to the reader's own rules, a record starts at the reader's record tag (the one
// before it is delivered first) and the last one is delivered by Finish. Fields are stored
// only while a record exists.
class EutilsRecordReader {
public:
    virtual ~EutilsRecordReader() = default;
    EutilsRecordReader(const EutilsRecordReader&) = delete;
    EutilsRecordReader& operator=(const EutilsRecordReader&) = delete;

    // One piece of the answer (a line without its line feed). False once the sink has asked
    // to stop.
    bool Feed(std::u16string_view text);
    // The end of the answer: delivers the record still open. False when the sink stopped.
    bool Finish();
    bool Stopped() const { return m_stopped; }
    // The refusal of an ERROR element ("Empty id list - nothing todo"), trimmed; the answer
    // then holds no records.
    const std::u16string& Error() const { return m_error; }
    bool HasError() const { return m_hasError; }

protected:
    explicit EutilsRecordReader(RecordSink sink);

    virtual void OnText(const std::u16string& text) { m_text += text; }
    virtual void OnTag(const std::u16string& tag) = 0;

    // Delivers the current record, if any, and starts an empty one (type "Generic Title").
    void StartRecord();
    bool HasRecord() const { return m_record != nullptr; }
    MultiTypeTitle& Record() { return *m_record; }
    // SetField on the record, when there is one.
    void Store(std::u16string_view field, std::u16string_view value, bool append = false);
    // The field's value in the record's current kind ("" without a record).
    std::u16string Stored(std::u16string_view field) const;

    std::u16string m_text; // the current text

private:
    bool Deliver();

    MarkupTokenizer m_tokenizer;
    RecordSink m_sink;
    std::unique_ptr<MultiTypeTitle> m_record;
    bool m_stopped = false;
    bool m_inError = false;
    bool m_hasError = false;
    std::u16string m_error;
};

// PubmedArticle XML (efetch db=pubmed, retmode=xml).
class PubmedRecordReader : public EutilsRecordReader {
public:
    // `articleAddress`: the PubMed article page address the identifier is appended to.
    PubmedRecordReader(RecordSink sink, std::u16string articleAddress);

protected:
    void OnTag(const std::u16string& tag) override;

private:
    void OnEndTag(std::u16string_view name);

    std::u16string m_articleAddress;
    std::u16string m_surname; // the pending surname
    bool m_hasPmid = false;
    bool m_inPubDate = false;
    bool m_hasPubDateYear = false;
    std::vector<std::u16string> m_affiliations; // of the current record
};

// PMC article XML (efetch db=pmc).
class PmcRecordReader : public EutilsRecordReader {
public:
    explicit PmcRecordReader(RecordSink sink);

protected:
    void OnText(const std::u16string& text) override;
    void OnTag(const std::u16string& tag) override;

private:
    void OnEndTag(std::u16string_view name, const std::u16string& previous);
    void StoreYear(const std::u16string& text);

    std::u16string m_current; // the current tag
    std::u16string m_opening; // the last known opening tag (put back by "/xref")
    std::u16string m_surname;
    std::u16string m_pubDate; // the pub-date tag the reader is inside, or empty
    bool m_inFront = false;
    bool m_hasYear = false;
    bool m_hasPrintYear = false;
};

// NCBI Mim-entry XML (efetch db=omim).
class OmimRecordReader : public EutilsRecordReader {
public:
    explicit OmimRecordReader(RecordSink sink);

protected:
    void OnTag(const std::u16string& tag) override;
};

// The character references ("&#xE0;", "&#224;", one to seven digits) and the five entities
// of XML ("&lt;" "&gt;" "&amp;" "&quot;" "&apos;") replaced by their characters; U+FFFD for
// a reference to no character. The tokenizer unescapes nothing, and today's answers write
// letters beyond ASCII as references.
std::u16string DecodeXmlReferences(std::u16string_view text);

} // namespace vellox
