// Bibliant - personal reference manager.
// A citation style: 25 positional text settings (per-type reference templates, author-list
// settings, capitalisation switches, the reference list's sort key and the in-text citation
// kind), identified by its name (field 0, compared without regard to case).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

class CTitle;

class CStyle {
public:
    static constexpr int kFieldCount = 25;

    // Field numbers.
    enum Field : int {
        kName = 0,
        kDescription = 1,
        kCategory = 2,        // "Generic"/"General" mean no category
        kGenericTemplate = 5, // Generic Title and Research Data
        kArticleTemplate = 6,
        kBookTemplate = 7,
        kThesisTemplate = 8,
        kConfProTemplate = 9,
        kTraPortTemplate = 10,
        kEtAlFrom = 11, // integer: names at or above which the list is cut (0 = never)
        kEtAlKeep = 12, // integer: names kept when cut
        kNameForm = 13, // "White QQ", "Q. Q. W_HITE", "Q. Q. White", "WHITE, Q. Q."
        kNameSeparator = 14,
        kLastNameSeparator = 15,
        kEtAlText = 16,
        kSortKey = 17,          // "SORT_BY_..." or document order
        kSentenceCaps = 19,     // "SENTENCE_CAPS"
        kBookSentenceCaps = 20, // "BOOK_SENTENCE_CAPS"
        kNoAuthor = 21,         // "USE_TITLE_WHEN_NOAUTHOR", "NO", other text, empty
        kCitationKind = 22,     // "CIT_NUM" or author-date
        kNumberPrefix = 23,     // rich text before "["
        kNumberSuffix = 24,     // rich text after "]"
    };

    CStyle() = default;
    explicit CStyle(std::vector<std::u16string> fields) { SetFields(std::move(fields)); }

    // The field's text, empty outside the list; the citation kind is returned trimmed.
    std::u16string GetField(int index) const;
    // Fields 11 and 12: a decimal integer, 0 when the text does not parse.
    int GetIntField(int index) const;
    // The template for the title's kind by its display name: "Journal Article" 6, "Book" 7,
    // "Thesis" 8, "Conference Proceeding" 9, "Training Portfolio" 10, anything else 5.
    std::u16string GetTemplateFor(const CTitle& title) const;
    // Replaces all fields by a copy of `fields` (at most 25 are kept).
    void SetFields(std::vector<std::u16string> fields);
    const std::vector<std::u16string>& Fields() const { return m_fields; }
    const std::u16string& Name() const;
    // Field 22 is "CIT_NUM" (trimmed, case ignored).
    bool IsNumbered() const;
    // Field 13 trimmed when it is one of the four name forms (compared with case); empty for
    // anything else, which means the names' stored form.
    std::u16string NameForm() const;
    // Field 2 trimmed; empty when it is "Generic" or "General" (case ignored): no group.
    std::u16string Group() const;

    // The style file: a container whose first line is "Vellox .style file specification 1.0",
    // then one line per field (at most 25).
    bool Read(const std::filesystem::path& path, std::u16string& error);
    bool Write(const std::filesystem::path& path, std::u16string& error) const;

private:
    std::vector<std::u16string> m_fields;
};

// Line 1 of every style file.
inline constexpr char16_t kStyleFileHeader[] = u"Vellox .style file specification 1.0";

// A short description of field `index` for people ("reference template: Book"); empty
// outside 0..24.
std::u16string_view StyleFieldMeaning(int index);

} // namespace vellox
