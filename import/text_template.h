// Bibliant - personal reference manager.
// The format templates of the text-file import: a template such as
// "#.Surname_AB.Title.Journal.Year;Volume:Pages." names the parts of one reference line and
// the character that ends each part. This file reads templates, cuts lines by them and reads
// the "Surname AB" author lists; the importer applies what comes out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

enum class TemplateFieldKind {
    Skip,    // a name starting with '#': a column read and thrown away (a running number)
    Authors, // "Surname_AB": the author list
    Field,   // any other name: a field name of the record builder
};

struct TemplateField {
    std::u16string name;    // trimmed
    char16_t separator = 0; // the character that ends the part; 0: the part is the rest of the line
    TemplateFieldKind kind = TemplateFieldKind::Field;
};

// Whether `c` separates the parts of a template: ',', ';', '-', ':', '.' or the space.
bool IsTemplateSeparator(char16_t c);

// The field names of `formatTemplate` in order. A name is a maximal run of characters that
// are not separators, trimmed; its separator is the character right after it (none when it
// ends the template). Runs of separators between names are skipped.
std::vector<TemplateField> ParseTextTemplate(std::u16string_view formatTemplate);

// Cuts one line into the parts a template asks for, left to right.
class TemplateLineCutter {
public:
    explicit TemplateLineCutter(std::u16string_view line) : m_line(line) {}

    // The next part (untrimmed) of the line for a field ending at `separator`: leading
    // separators are skipped and the part runs to the next one (or the end of the line);
    // reading goes on after it. When nothing but separators is left, the part is empty and
    // the line is used up. Separator 0 takes the rest of the line as it is.
    std::u16string_view Next(char16_t separator);
    bool UsedUp() const { return m_usedUp; }

private:
    std::u16string_view m_line;
    std::size_t m_position = 0;
    bool m_usedUp = false;
};

// Reads a "Surname_AB" author list ("Smith AB, Jones CD, De Souza PR, et al") into names
// the author parser takes surname first ("Smith A.B.", "Jones C.D.", "De Souza, P.R.").
// Pieces are cut at ',' and ';'
// and trimmed; "et al" is skipped; the list ends at the first empty piece. False when a
// piece has no space after its first character or no author came before the end.
bool ReadSurnameAbAuthors(std::u16string_view value, std::vector<std::u16string>& names);

} // namespace vellox
