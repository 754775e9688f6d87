// Bibliant - personal reference manager.
// Reference-list entries from a style's template, and the reference list.
//
// A template is read as codes (runs of letters, digits and "_") and single characters.
// Text between segment ends ("¬", "~", and a punctuation mark closing the template) forms a
// segment; a segment in which any code came out empty is taken back whole, so that "~(ISS)~"
// leaves nothing when there is no issue. A closing bracket right after its opening bracket
// removes both.
#include "styles/formatter.h"

#include "platform/messages.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "styles/Style.h"
#include "styles/formatter_detail.h"
#include "styles/text/string_tools.h"

#include <algorithm>

namespace vellox {
namespace {

using detail::RichPlain;

constexpr char16_t kSegmentBreak = u'\u00AC'; // "¬": segment end that leaves a space
constexpr char16_t kSegmentJoin = u'~';       // segment end that leaves nothing

bool IsCodeChar(char16_t c) {
    return IsWordChar(c) || c == u'_';
}

// The entry being built: rich text R and plain text P, and where the current segment began
// in each.
class EntryBuilder {
public:
    explicit EntryBuilder(detail::CodeContext& context) : m_context(context) {}

    void Scan(std::u16string_view pattern) {
        for (size_t i = 0; i < pattern.size(); ++i) {
            const char16_t c = pattern[i];
            if (IsCodeChar(c)) {
                m_word += c;
                continue;
            }
            EndWord();
            if (c == u' ') {
                AddSpace();
            } else if (c == kSegmentBreak || c == kSegmentJoin ||
                       (IsPunctuationMark(c) && i + 1 == pattern.size())) {
                EndSegment();
                if (c == kSegmentBreak) {
                    AddSpace();
                } else if (c != kSegmentJoin) {
                    m_rich += c;
                    m_plain += c;
                }
            } else {
                AddCharacter(c);
            }
        }
        EndWord();
        if (m_segmentEmpty) {
            CutSegment();
        }
    }

    std::u16string& Rich() { return m_rich; }
    std::u16string& Plain() { return m_plain; }

private:
    void EndWord() {
        if (m_word.empty()) {
            return;
        }
        RichPlain value;
        if (!detail::ExpandCode(m_word, m_context, value)) {
            m_plain += m_word; // literal text: letters, digits and "_" only
            m_rich += m_word;
        } else if (value.plain.empty()) {
            m_segmentEmpty = true;
        } else {
            m_rich += value.rich;
            m_plain += value.plain;
        }
        m_word.clear();
    }

    void AddSpace() {
        if (!m_plain.empty() && m_plain.back() != u' ' && !IsOpeningBracket(m_plain.back())) {
            m_rich += u' ';
            m_plain += u' ';
        }
    }

    void CutSegment() {
        m_rich.resize(m_richStart);
        m_plain.resize(m_plainStart);
    }

    void EndSegment() {
        if (m_segmentEmpty) {
            CutSegment();
        }
        m_richStart = m_rich.size();
        m_plainStart = m_plain.size();
        m_segmentEmpty = false;
    }

    // Any other template character. Nothing starts an entry except an opening bracket: a
    // bracket dropped there would leave its closing partner alone ("2001) Title").
    void AddCharacter(char16_t c) {
        const char16_t opening = OpeningBracketFor(c);
        if (opening != 0 && !m_plain.empty() && m_plain.back() == opening) {
            m_plain.pop_back();
            m_plainStart = std::min(m_plainStart, m_plain.size());
        } else if (!m_plain.empty() || IsOpeningBracket(c)) {
            m_plain += c;
        }
        const std::u16string written =
            (c == u'{' || c == u'}') ? std::u16string{u'\\', c} : std::u16string(1, c);
        const std::u16string openWritten =
            opening == u'{' ? std::u16string(u"\\{") : std::u16string(1, opening);
        if (opening != 0 && m_rich.ends_with(openWritten)) {
            m_rich.resize(m_rich.size() - openWritten.size());
            m_richStart = std::min(m_richStart, m_rich.size());
        } else if (!m_rich.empty() || IsOpeningBracket(c)) {
            m_rich += written;
        }
    }

    detail::CodeContext& m_context;
    std::u16string m_rich;
    std::u16string m_plain;
    std::u16string m_word;
    size_t m_richStart = 0;
    size_t m_plainStart = 0;
    bool m_segmentEmpty = false;
};

std::u16string FormatEntry(const CTitle& title, int number, const CStyle& style,
                           std::function<std::u16string()> yearLetter, std::u16string* plainText,
                           std::u16string* warning) {
    if (title.IsBlank()) {
        if (plainText) {
            *plainText = std::u16string(text::kBlankTitleEntry) + u"\n";
        }
        return std::u16string(text::kBlankTitleEntry) + kRtfPar;
    }
    std::u16string pattern = Trim(style.GetTemplateFor(title));
    if (StartsWithChar(pattern, u'*')) {
        // The style borrows another type's template for this type: still used, but the
        // caller may tell the user.
        pattern.erase(0, 1);
        if (warning) {
            *warning =
                FormatMessage(text::kTemplateNotSpecified, {style.Name(), title.GetTypeName()});
        }
    }
    detail::CodeContext context{title, style, number, std::move(yearLetter), std::nullopt};
    EntryBuilder builder(context);
    builder.Scan(pattern);
    builder.Rich() += kRtfPar;
    builder.Plain() += u'\n';
    if (plainText) {
        *plainText = std::move(builder.Plain());
    }
    return detail::TidyPunctuation(builder.Rich());
}

} // namespace

std::u16string FormatReference(const TitleMan& collection, const CTitle* title, int number,
                               const CStyle* style, std::u16string* plainText,
                               std::u16string* warning) {
    if (warning) {
        warning->clear();
    }
    if (plainText) {
        plainText->clear();
    }
    if (!title || !style) {
        return {};
    }
    auto letter = [&collection, title] { return detail::YearLetterByWalk(collection, *title); };
    return FormatEntry(*title, number, *style, letter, plainText, warning);
}

std::u16string FormatReferenceAt(const TitleMan& collection, int index, const CStyle* style,
                                 std::u16string* plainText, std::u16string* warning) {
    return FormatReference(collection, collection.GetAt(index), index + 1, style, plainText,
                           warning);
}

// A sorted collection is walked by position only: the slots past the sorted order are the
// same titles again (or empty), and printing them would repeat entries once a title has been
// removed.
std::u16string FormatReferenceList(const TitleMan& collection, const CStyle* style, bool* isEmpty) {
    std::u16string list = kRtfHeader;
    bool empty = true;
    if (style) {
        const bool sorted = collection.IsSorted();
        const detail::YearLetters letters(collection);
        const int count = sorted ? collection.GetSortedCount() : collection.GetCount();
        for (int k = 0; k < count; ++k) {
            if (k == 16 && list.size() > 16) {
                // Grown once from the first entries' length instead of doubling through a
                // large list many times.
                list.reserve(list.size() / 16 * static_cast<size_t>(count) * 5 / 4);
            }
            const CTitle* title = collection.GetAt(sorted ? collection.GetSortedIndex(k) : k);
            if (!title) {
                continue;
            }
            auto letter = [&letters, k] { return letters.LetterAt(k); };
            std::u16string entry = FormatEntry(*title, k + 1, *style, letter, nullptr, nullptr);
            empty = empty && entry.empty();
            list += entry;
        }
    }
    list += kRtfPar;
    list += kRtfEnd;
    if (isEmpty) {
        *isEmpty = empty;
    }
    return list;
}

} // namespace vellox
