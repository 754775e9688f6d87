// Bibliant - personal reference manager.
#include "online/scholar_reader.h"

#include "styles/text/stan_tools.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <limits>

namespace vellox {

// True when the tag contains any of three captcha markers anywhere in it, for example inside a
// class or id attribute, since each test is a plain substring search.
bool IsScholarBlockedTag(std::u16string_view tag) {
    return tag.find(u"gs_captcha") != std::u16string_view::npos ||
           tag.find(u"captcha-form") != std::u16string_view::npos ||
           tag.find(u"g-recaptcha") != std::u16string_view::npos;
}

std::int64_t DigitsAsNumber(std::u16string_view text) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    // Every character other than 0 to 9 is skipped, so separators and words vanish: "About 1,230"
    // gives 1230, and text with no digits gives 0.
    for (const char16_t c : text) {
        if (c >= u'0' && c <= u'9') {
            const int digit = c - u'0';
            // Saturates instead of overflowing: once value * 10 + digit would pass the int64
            // maximum, the value becomes that maximum, and every later digit keeps it there.
            value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
        }
    }
    return value;
}

// ---- Count and citation check -------------------------------------------------------------

ScholarCountReader::ScholarCountReader(Mode mode)
    : m_tokenizer(
          [this](const std::u16string& token, bool isTag) { return OnToken(token, isTag); }),
      m_mode(mode) {}

bool ScholarCountReader::Feed(std::u16string_view text) {
    return m_tokenizer.Feed(text);
}

// Returns false only on a captcha tag, which stops the tokenizer. Once m_found is set, later
// tokens are checked only for captcha markers, so a blocked page is still detected after a count
// has been read.
bool ScholarCountReader::OnToken(const std::u16string& token, bool isTag) {
    if (isTag && IsScholarBlockedTag(token)) {
        m_blocked = true;
        return false;
    }
    if (m_found) {
        return true;
    }
    if (m_mode == Mode::Count) {
        if (isTag) {
            return true;
        }
        // The count is taken from the digits before the match: in "About 1,230 results (0.05 sec)"
        // the prefix "About 1,230 " gives 1230. The singular form covers a single hit.
        std::size_t at = token.find(u"results (");
        if (at == std::u16string::npos) {
            at = token.find(u"result (");
        }
        if (at != std::u16string::npos) {
            m_count = DigitsAsNumber(std::u16string_view(token).substr(0, at));
            m_found = true;
        }
        return true;
    }
    // Citations mode: each tag with "cites=" sets m_citingId, and a later one overwrites it until
    // the count is found. Only the first text containing "Cited by " sets the count.
    if (isTag) {
        const std::size_t at = token.find(u"cites=");
        if (at != std::u16string::npos) {
            // 6 is the length of "cites=". The identifier is the run of decimal digits after it,
            // so "cites=98765&hl=en" gives "98765", and a non-digit right after it gives an empty
            // identifier.
            std::size_t end = at + 6;
            while (end < token.size() && IsDecimalDigit(token[end])) {
                ++end;
            }
            m_citingId = token.substr(at + 6, end - at - 6);
        }
    } else if (token.find(u"Cited by ") != std::u16string::npos) {
        m_count = DigitsAsNumber(token);
        m_found = true;
    }
    return true;
}

// ---- Authors line ---------------------------------------------------------------------------

namespace {

bool AllDigits(std::u16string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDecimalDigit);
}

// The position of the hyphen after the first `skip` hyphens at or after `from`.
std::size_t NthHyphen(std::u16string_view text, std::size_t from, int skip) {
    std::size_t at = text.find(u'-', from);
    for (int i = 0; i < skip && at != std::u16string_view::npos; ++i) {
        at = text.find(u'-', at + 1);
    }
    return at;
}

} // namespace

bool ReadScholarAuthorsLine(std::u16string_view lineIn, MultiTypeTitle& record) {
    std::u16string line(lineIn);
    ReplaceAll(line, u"&hellip;", u"...");
    // Each pass takes hyphen number `skip` as the end of the authors. For "A Smith-Jones - Nature,
    // 2019 - x" the first pass splits at the name's own hyphen; "Jones" is then not an all-digit
    // year, so the next pass moves on one hyphen. Authors are cleared at the start of each pass.
    for (int skip = 0;; ++skip) {
        record.SetField(u"Authors", u"");
        const std::size_t first = NthHyphen(line, 0, skip);
        // There are too few hyphens for this pass, so the entry is accepted with Authors left
        // empty.
        if (first == std::u16string::npos) {
            return true;
        }
        for (const std::u16string& piece : SplitAny(Trim(line.substr(0, first)), u",")) {
            std::u16string name;
            if (StandardiseName(piece, name)) {
                record.AddAuthors(name, false);
            }
        }
        const std::size_t second = line.find(u'-', first + 1);
        if (second == std::u16string::npos) {
            return true;
        }
        const std::vector<std::u16string> pieces =
            SplitAny(Trim(line.substr(first + 1, second - first - 1)), u",");
        // Two pieces are journal and year, as in "Nature, 2019". One piece is stored as the year
        // alone. Three or more pieces leave Journal and Year unset.
        if (pieces.size() == 2) {
            if (pieces[0].find(u"...") == std::u16string::npos) {
                record.SetField(u"Journal", Trim(pieces[0]));
            }
            // A character reference in the journal rejects the whole entry, even though Journal
            // was just set.
            if (pieces[0].find(u"&#") != std::u16string::npos) {
                return false;
            }
            const std::u16string year = Trim(pieces[1]);
            if (!AllDigits(year)) {
                // At most four author-name hyphens are stepped over; failing again at skip 4 drops
                // the entry.
                if (skip >= 4) {
                    return false;
                }
                continue; // a hyphen inside an author's name: step over it
            }
            record.SetField(u"Year", year);
        } else if (pieces.size() == 1) {
            record.SetField(u"Year", pieces[0]);
        }
        const std::u16string publisher = Trim(line.substr(second + 1));
        // Publisher text containing a dot, such as a domain name, is not stored.
        if (publisher.find(u'.') == std::u16string::npos) {
            record.SetField(u"Publisher", publisher);
        }
        return true;
    }
}

bool ScholarEntryCanBeSaved(MultiTypeTitle& record) {
    const CTitle* title = record.CurrentTitle();
    if (title == nullptr) {
        return false;
    }
    const std::u16string text = title->GetField(u"Title");
    return !text.empty() && text.find(u"...") == std::u16string::npos &&
           text.find(u"&#") == std::u16string::npos &&
           text.find(u"[CITATION]") == std::u16string::npos;
}

// ---- Result page ----------------------------------------------------------------------------

ScholarPageReader::ScholarPageReader(RecordSink sink)
    : m_tokenizer(
          [this](const std::u16string& token, bool isTag) { return OnToken(token, isTag); }),
      m_sink(std::move(sink)), m_record(std::make_unique<MultiTypeTitle>()) {
    m_record->SetType(u"Journal Article");
}

bool ScholarPageReader::Feed(std::u16string_view text) {
    return m_tokenizer.Feed(text);
}

// Runs on the closing h3. At that point m_entry holds the raw title text gathered since the gs_rt
// tag, with Scholar's bracketed type labels still in it.
void ScholarPageReader::EndTitle() {
    m_record->SetType(u"Journal Article");
    std::u16string title = DecodeEntitiesFull(m_entry);
    ReplaceAll(title, u"&hellip; ", u"");
    // Each U+FF96 becomes an en dash, U+2013.
    std::replace(title.begin(), title.end(), u'\uFF96', u'\u2013');
    // "[CITATION][C]" keeps only "[CITATION]", erasing the 3 characters at position 10, and makes
    // a Generic Title, which ScholarEntryCanBeSaved then refuses. "[BOOK][B]" is 9 characters long
    // and is cut away whole.
    if (StartsWithNoCase(title, u"[CITATION][C]")) {
        title.erase(10, 3);
        title = Trim(title);
        m_record->SetType(u"Generic Title");
    } else if (StartsWithNoCase(title, u"[BOOK][B]")) {
        title = Trim(std::u16string_view(title).substr(9));
        m_record->SetType(u"Book");
    }
    ReplaceAll(title, u"[HTML][HTML]", u"");
    ReplaceAll(title, u"[PDF][PDF]", u"");
    m_record->SetField(u"Title", title);
    m_section = Section::None;
    m_entry.clear();
}

// Runs on the authors block's closing div. The record goes to the sink only if the authors line is
// accepted and the title may be saved. A fresh Journal Article record is started either way, so
// nothing carries over to the next entry. Returns the sink's answer, which the tokenizer uses to
// decide whether to go on.
bool ScholarPageReader::EndEntry() {
    bool more = true;
    if (ReadScholarAuthorsLine(m_entry, *m_record) && ScholarEntryCanBeSaved(*m_record)) {
        more = m_sink(*m_record);
    }
    m_record = std::make_unique<MultiTypeTitle>();
    m_record->SetType(u"Journal Article");
    m_section = Section::None;
    m_entry.clear();
    return more;
}

bool ScholarPageReader::OnToken(const std::u16string& token, bool isTag) {
    // Text is kept only inside a title or authors block; text between the blocks is dropped.
    if (!isTag) {
        if (m_section != Section::None) {
            m_entry += token;
        }
        return true;
    }
    if (IsScholarBlockedTag(token)) {
        m_blocked = true;
        return false;
    }
    // Each gs_rt heading starts an entry and is counted whether or not it is ever saved.
    if (token.find(u"h3 class=\"gs_rt\"") != std::u16string::npos) {
        m_section = Section::Title;
        ++m_entries;
    } else if (token.find(u"div class=\"gs_a\"") != std::u16string::npos) {
        m_section = Section::Authors;
    } else if (m_section == Section::Title && token.find(u"a href=\"") != std::u16string::npos) {
        // The link is the first quoted value in the anchor tag; if there is no closing quote, the
        // whole tag is stored.
        const std::size_t open = token.find(u'"');
        const std::size_t close = token.find(u'"', open + 1);
        const std::u16string link =
            close == std::u16string::npos ? token : token.substr(open + 1, close - open - 1);
        m_record->SetField(u"Notes", link);
    } else if (m_section == Section::Authors && token.find(u"/div") != std::u16string::npos) {
        return EndEntry();
    } else if (m_section == Section::Title && token.find(u"/h3") != std::u16string::npos) {
        EndTitle();
    }
    return true;
}

} // namespace vellox
