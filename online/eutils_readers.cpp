// Bibliant - personal reference manager.
#include "online/eutils_readers.h"

#include "styles/text/string_tools.h"

#include <limits>

namespace vellox {

// ---- Counts and identifiers -----------------------------------------------------------------

std::int64_t ParseDecimal64(std::u16string_view text) {
    // Leading space and one sign are skipped, then digits are read up to the first non-digit, and
    // any text after them is ignored; no digits at all gives 0.
    std::size_t i = 0;
    while (i < text.size() && IsSpaceChar(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i] - u'0';
        // Catches the step where value * 10 + digit would pass the int64 maximum. Such a value is
        // held at that maximum and reading stops, so a twenty-digit count reads as the maximum.
        if (value > (kMax - digit) / 10) {
            value = kMax;
            break;
        }
        value = value * 10 + digit;
    }
    // The result is at most the maximum, so negating it cannot overflow: "-99999999999999999999"
    // gives minus the maximum.
    return negative ? -value : value;
}

EutilsCountReader::EutilsCountReader(bool collectIds)
    : m_tokenizer(
          [this](const std::u16string& token, bool isTag) { return OnToken(token, isTag); }),
      m_collectIds(collectIds) {}

bool EutilsCountReader::Feed(std::u16string_view text) {
    return m_tokenizer.Feed(text);
}

// Text tokens pile up in m_text. An opening Count, Id or ERROR tag clears it, so each closing tag
// reads only the text since its own opening.
bool EutilsCountReader::OnToken(const std::u16string& token, bool isTag) {
    if (!isTag) {
        m_text += token;
        return true;
    }
    if (EqualsNoCase(token, u"Count") || EqualsNoCase(token, u"Id") ||
        EqualsNoCase(token, u"ERROR")) {
        m_tag = ToLower(token);
        m_text.clear();
    } else if (EqualsNoCase(token, u"/Count")) {
        m_count = ParseDecimal64(m_text);
        // Without ids, the first nonzero count makes this return false. A zero count returns true.
        if (!m_collectIds && m_count != 0) {
            return false;
        }
    } else if (EqualsNoCase(token, u"/Id")) {
        if (m_collectIds) {
            m_ids.push_back(m_text);
        }
    } else if (EqualsNoCase(token, u"/ERROR")) {
        m_error = Trim(m_text);
        m_hasError = true;
    }
    return true;
}

// ---- The record frame -----------------------------------------------------------------------

EutilsRecordReader::EutilsRecordReader(RecordSink sink)
    : m_tokenizer([this](const std::u16string& token, bool isTag) {
          // Text inside ERROR goes only to m_error and tags inside it are dropped, so record
          // handlers never see it. The m_stopped result passes a sink's refusal back to the
          // tokenizer.
          if (isTag && EqualsNoCase(token, u"ERROR")) {
              m_inError = true;
              m_error.clear();
          } else if (isTag && EqualsNoCase(token, u"/ERROR")) {
              m_inError = false;
              m_hasError = true;
              m_error = Trim(m_error);
          } else if (m_inError) {
              if (!isTag) {
                  m_error += token;
              }
          } else if (isTag) {
              OnTag(token);
          } else {
              OnText(token);
          }
          return !m_stopped;
      }),
      m_sink(std::move(sink)) {}

// Once a sink has refused a record, further text is not tokenized.
bool EutilsRecordReader::Feed(std::u16string_view text) {
    return !m_stopped && m_tokenizer.Feed(text);
}

// A record is delivered only when the next one starts, so the last one still open is delivered
// here. Resetting it makes a second Finish deliver nothing.
bool EutilsRecordReader::Finish() {
    if (!m_stopped && m_record) {
        Deliver();
    }
    m_record.reset();
    return !m_stopped;
}

bool EutilsRecordReader::Deliver() {
    // A refusal sets m_stopped, and nothing in the shown code clears it again.
    if (!m_sink(*m_record)) {
        m_stopped = true;
    }
    return !m_stopped;
}

void EutilsRecordReader::StartRecord() {
    // After a refusal no new record is made, so later Store calls do nothing and Stored gives
    // empty strings.
    if (m_record && !Deliver()) {
        m_record.reset();
        return;
    }
    m_record = std::make_unique<MultiTypeTitle>();
}

void EutilsRecordReader::Store(std::u16string_view field, std::u16string_view value, bool append) {
    if (m_record) {
        m_record->SetField(field, value, append);
    }
}

std::u16string EutilsRecordReader::Stored(std::u16string_view field) const {
    const CTitle* title = m_record ? m_record->CurrentTitle() : nullptr;
    return title != nullptr ? title->GetField(field) : std::u16string();
}

// ---- Character references -------------------------------------------------------------------

namespace {

void AppendCodePoint(std::u16string& out, char32_t value) {
    // Zero, lone surrogate values and anything above 0x10FFFF become U+FFFD.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        out += u'\uFFFD';
    } else if (value > 0xFFFF) {
        // Example: 0x1F600 less 0x10000 is 0xF600; 0xF600 >> 10 is 0x3D, giving 0xD83D, and 0xF600
        // & 0x3FF is 0x200, giving 0xDE00.
        value -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (value >> 10));
        out += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    } else {
        out += static_cast<char16_t>(value);
    }
}

// The reference starting at `text[at]` ('&'): its length and character, or 0.
std::size_t ReadReference(std::u16string_view text, std::size_t at, std::u16string& out) {
    // Only these five names are known, and they are matched case-sensitively.
    static constexpr std::pair<std::u16string_view, char16_t> kEntities[] = {
        {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&amp;", u'&'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
    for (const auto& [name, c] : kEntities) {
        if (text.substr(at, name.size()) == name) {
            out += c;
            return name.size();
        }
    }
    if (text.substr(at, 2) != u"&#") {
        return 0;
    }
    std::size_t i = at + 2;
    const bool hex = i < text.size() && (text[i] == u'x' || text[i] == u'X');
    if (hex) {
        ++i;
    }
    const std::size_t first = i;
    char32_t value = 0;
    // At most seven digits are read, so even seven hex digits fit in char32_t. An eighth digit
    // leaves i on a digit rather than ';', so the check below rejects "&#12345678;".
    for (; i < text.size() && i - first < 7; ++i) {
        const char16_t c = text[i];
        int digit = -1;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (hex && c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (hex && c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        }
        if (digit < 0) {
            break;
        }
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    // With no digits, no ';' after them, or the end of the text, this returns 0 and the caller
    // copies the '&' as plain text.
    if (i == first || i >= text.size() || text[i] != u';') {
        return 0;
    }
    AppendCodePoint(out, value);
    return i + 1 - at;
}

} // namespace

// A single pass, so "&amp;lt;" becomes "&lt;" and not "<". Unknown names such as "&nbsp;" are kept
// as written.
std::u16string DecodeXmlReferences(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'&') {
            if (const std::size_t length = ReadReference(text, i, out)) {
                i += length;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

} // namespace vellox
