// Bibliant - personal reference manager.
// Format templates of the text-file import.
#include "import/text_template.h"

#include "styles/text/string_tools.h"

namespace vellox {
namespace {

constexpr char16_t kSurnameAb[] = u"Surname_AB";
constexpr char16_t kEtAl[] = u"et al";

TemplateFieldKind KindOf(std::u16string_view name) {
    if (!name.empty() && name.front() == u'#') {
        return TemplateFieldKind::Skip;
    }
    if (EqualsNoCase(name, kSurnameAb)) {
        return TemplateFieldKind::Authors;
    }
    return TemplateFieldKind::Field;
}

} // namespace

bool IsTemplateSeparator(char16_t c) {
    return c == u',' || c == u';' || c == u'-' || c == u':' || c == u'.' || c == u' ';
}

std::vector<TemplateField> ParseTextTemplate(std::u16string_view formatTemplate) {
    std::vector<TemplateField> fields;
    std::size_t i = 0;
    while (i < formatTemplate.size()) {
        while (i < formatTemplate.size() && IsTemplateSeparator(formatTemplate[i])) {
            ++i;
        }
        if (i == formatTemplate.size()) {
            break;
        }
        const std::size_t start = i;
        while (i < formatTemplate.size() && !IsTemplateSeparator(formatTemplate[i])) {
            ++i;
        }
        TemplateField field;
        field.name = Trim(formatTemplate.substr(start, i - start));
        field.separator = i < formatTemplate.size() ? formatTemplate[i] : char16_t{0};
        field.kind = KindOf(field.name);
        fields.push_back(std::move(field));
    }
    return fields;
}

std::u16string_view TemplateLineCutter::Next(char16_t separator) {
    if (separator == 0) {
        std::u16string_view rest = m_line.substr(m_position);
        m_position = m_line.size();
        return rest;
    }
    while (m_position < m_line.size() && m_line[m_position] == separator) {
        ++m_position;
    }
    if (m_position == m_line.size()) {
        m_usedUp = true;
        return {};
    }
    const std::size_t start = m_position;
    const std::size_t end = m_line.find(separator, start);
    if (end == std::u16string_view::npos) {
        m_position = m_line.size();
        return m_line.substr(start);
    }
    m_position = end + 1;
    return m_line.substr(start, end - start);
}

bool ReadSurnameAbAuthors(std::u16string_view value, std::vector<std::u16string>& names) {
    names.clear();
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find_first_of(u",;", start);
        if (end == std::u16string_view::npos) {
            end = value.size();
        }
        const std::u16string piece = Trim(value.substr(start, end - start));
        start = end + 1;
        if (piece.empty()) {
            break;
        }
        if (EqualsNoCase(piece, kEtAl)) {
            continue;
        }
        const std::size_t lastSpace = piece.rfind(u' ');
        if (lastSpace == std::u16string::npos || lastSpace == 0) {
            return false; // one word: no initials to tell the surname by
        }
        // Every character after the last space is an initial. A surname of several words
        // ("De Souza PR") is marked off by a comma: the author parser reads a list written
        // surname first by moving the first word behind the others, which would turn all but
        // the first surname word into initials.
        std::u16string name = piece.substr(0, lastSpace);
        name += name.find(u' ') == std::u16string::npos ? u" " : u", ";
        for (std::size_t k = lastSpace + 1; k < piece.size(); ++k) {
            name += piece[k];
            const bool pairStarts = piece[k] >= 0xD800 && piece[k] <= 0xDBFF &&
                                    k + 1 < piece.size() && piece[k + 1] >= 0xDC00 &&
                                    piece[k + 1] <= 0xDFFF;
            if (pairStarts) {
                name += piece[++k]; // one character in two code units
            }
            name += u'.';
        }
        names.push_back(std::move(name));
    }
    return !names.empty();
}

} // namespace vellox
