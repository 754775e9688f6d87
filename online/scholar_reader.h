// Bibliant - personal reference manager.
// Readers of Google Scholar's result pages: the result count, the citation check (how many
// works cite the one article found, and the identifier of their list) and the page reader
// that turns each result entry into a record. The pages are HTML meant for people; the
// reader relies on a few class names, and a page in another layout gives no results.
// Each reader also recognises Scholar's page for automated traffic (the "not a robot"
// captcha), which can carry a stale result count of its own.
#pragma once

#include "online/eutils_readers.h"
#include "online/markup_tokenizer.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vellox {

// Whether a tag belongs to Scholar's captcha page (or Google's "sorry" page).
bool IsScholarBlockedTag(std::u16string_view tag);

class ScholarCountReader {
public:
    enum class Mode {
        Count,    // the first text with "results (" (or "result (") gives the count
        Citations // a tag with "cites=" gives the identifier, the text with "Cited by " the count
    };
    explicit ScholarCountReader(Mode mode);
    ScholarCountReader(const ScholarCountReader&) = delete;
    ScholarCountReader& operator=(const ScholarCountReader&) = delete;

    // False once the page is known to be the captcha page. After the count the page is read
    // on, only to find out whether it is the captcha page.
    bool Feed(std::u16string_view text);

    bool Found() const { return m_found; }
    std::int64_t Count() const { return m_count; }
    const std::u16string& CitingId() const { return m_citingId; }
    bool Blocked() const { return m_blocked; }

private:
    bool OnToken(const std::u16string& token, bool isTag);

    MarkupTokenizer m_tokenizer;
    Mode m_mode;
    bool m_found = false;
    bool m_blocked = false;
    std::int64_t m_count = 0;
    std::u16string m_citingId;
};

// All decimal digits of `text` taken together as one number ("About 1,230" gives 1230).
std::int64_t DigitsAsNumber(std::u16string_view text);

// The authors line of an entry (authors, a hyphen, journal and year, a hyphen, publisher)
// into the record: authors, "Journal", "Year", "Publisher". Hyphens inside author names are
// stepped over, at most four. False when the entry is to be dropped.
bool ReadScholarAuthorsLine(std::u16string_view line, MultiTypeTitle& record);

// Whether an entry may be saved: a title without "...", "&#" and "[CITATION]".
bool ScholarEntryCanBeSaved(MultiTypeTitle& record);

// The result page: one record per entry (a title block, then an authors block), handed to
// the sink when it may be saved. The sink returns false to end the reading (enough saved).
class ScholarPageReader {
public:
    explicit ScholarPageReader(RecordSink sink);
    ScholarPageReader(const ScholarPageReader&) = delete;
    ScholarPageReader& operator=(const ScholarPageReader&) = delete;

    bool Feed(std::u16string_view text);
    bool Blocked() const { return m_blocked; }
    // Entries seen (title blocks), whether saved or not.
    int Entries() const { return m_entries; }

private:
    enum class Section { None, Title, Authors };
    bool OnToken(const std::u16string& token, bool isTag);
    void EndTitle();
    bool EndEntry();

    MarkupTokenizer m_tokenizer;
    RecordSink m_sink;
    std::unique_ptr<MultiTypeTitle> m_record;
    Section m_section = Section::None;
    std::u16string m_entry;
    bool m_blocked = false;
    int m_entries = 0;
};

} // namespace vellox
