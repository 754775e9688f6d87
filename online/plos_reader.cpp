// Bibliant - personal reference manager.
#include "online/plos_reader.h"

#include "online/scholar_reader.h"
#include "styles/text/string_tools.h"

namespace vellox {

// Fills in the count from the first tag starting with "result" that holds numFound="; the
// callback's false return ends tokenizing, so Feed reports false once the count is known. Tags
// without the attribute and text tokens keep the tokenizer going.
PlosCountReader::PlosCountReader()
    : m_tokenizer([this](const std::u16string& token, bool isTag) {
          if (!isTag || !StartsWith(token, u"result")) {
              return true;
          }
          const std::size_t at = token.find(u"numFound=\"");
          if (at == std::u16string::npos) {
              return true;
          }
          // Skips the 10 characters of numFound=" and takes the digits that follow: in result
          // name="response" numFound="42" start="0", the digits are "42" and the count is 42.
          std::size_t end = at + 10;
          while (end < token.size() && IsDecimalDigit(token[end])) {
              ++end;
          }
          m_count = DigitsAsNumber(std::u16string_view(token).substr(at + 10, end - at - 10));
          m_found = true;
          return false;
      }) {}

bool PlosCountReader::Feed(std::u16string_view text) {
    return m_tokenizer.Feed(text);
}

PlosPageReader::PlosPageReader(RecordSink sink, std::u16string articleAddress)
    : m_tokenizer(
          [this](const std::u16string& token, bool isTag) { return OnToken(token, isTag); }),
      m_sink(std::move(sink)), m_articleAddress(std::move(articleAddress)) {
    // Gives m_record its first record, which EndValue and the closing doc tag dereference.
    Reset();
}

bool PlosPageReader::Feed(std::u16string_view text) {
    return m_tokenizer.Feed(text);
}

void PlosPageReader::Reset() {
    m_record = std::make_unique<MultiTypeTitle>();
    m_record->SetType(u"Journal Article");
}

// Authors are passed untrimmed and the target is kept, so each str of the author array adds its
// authors. Any other target is trimmed and decoded, then cleared. A Notes value joins the notes
// already held with a CRLF, so the article type and the link become two lines.
void PlosPageReader::EndValue() {
    if (m_target == u"Authors") {
        m_record->AddAuthors(m_value, false);
    } else if (!m_target.empty()) {
        // Solr indents its answers: the white space around a value is no part of it.
        std::u16string value = Trim(DecodeEntitiesFull(m_value));
        if (m_target == u"Notes") {
            const CTitle* title = m_record->CurrentTitle();
            const std::u16string notes =
                title != nullptr ? TrimRight(title->GetField(u"Notes")) : u"";
            if (!notes.empty()) {
                value = notes + u"\r\n" + value;
            }
        }
        m_record->SetField(m_target, value);
        if (m_target == u"Journal") {
            m_record->SetField(u"Journal Abbreviation", value);
        }
        m_target.clear();
    }
    m_value.clear();
}

bool PlosPageReader::OnToken(const std::u16string& token, bool isTag) {
    // Text counts only while a field is targeted; everything between other elements is dropped.
    if (!isTag) {
        if (!m_target.empty()) {
            m_value += token;
        }
        return true;
    }
    struct Target {
        std::u16string_view tag;
        std::u16string_view field;
    };
    static constexpr Target kTargets[] = {
        {u"str name=\"journal\"", u"Journal"},        {u"str name=\"title_display\"", u"Title"},
        {u"arr name=\"author_display\"", u"Authors"}, {u"str name=\"article_type\"", u"Notes"},
        {u"date name=\"publication_date\"", u"Year"}, {u"arr name=\"abstract\"", u"Abstract"},
    };
    for (const Target& target : kTargets) {
        if (EqualsNoCase(token, target.tag)) {
            m_target = target.field;
            m_value.clear();
            return true;
        }
    }
    if (EqualsNoCase(token, u"doc")) {
        Reset();
    } else if (EqualsNoCase(token, u"str name=\"id\"")) {
        // Seeds the value with the article address, so the id text appended to it completes the
        // link, which the closing str then stores as a notes line.
        m_target = u"Notes";
        m_value = m_articleAddress;
    } else if (EqualsNoCase(token, u"/arr")) {
        // Ends an author or abstract array whose inner str tags carried the values.
        m_target.clear();
    } else if (EqualsNoCase(token, u"/date")) {
        if (m_target == u"Year") {
            // Keeps the text before the first '-': "2012-05-30T00:00:00Z" gives "2012".
            m_record->SetField(u"Year", m_value.substr(0, m_value.find(u'-')));
            // The date is complete: text of the elements after it is no part of the year.
            m_target.clear();
            m_value.clear();
        }
    } else if (EqualsNoCase(token, u"/str")) {
        EndValue();
    } else if (EqualsNoCase(token, u"/doc")) {
        // A doc without a title is dropped. The sink's answer decides whether tokenizing goes on,
        // and the record is reset either way for the next doc.
        const CTitle* title = m_record->CurrentTitle();
        bool more = true;
        if (title != nullptr && !title->GetField(u"Title").empty()) {
            more = m_sink(*m_record);
        }
        Reset();
        return more;
    }
    return true;
}

} // namespace vellox
