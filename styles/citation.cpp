// Bibliant - personal reference manager.
// In-text citations: numbered ("[1-3,5]") and author-date ("(Smith & Jones, 2001)").
#include "platform/messages.h"
#include "platform/notify.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "styles/Style.h"
#include "styles/formatter.h"
#include "styles/formatter_detail.h"
#include "styles/text/stan_tools.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <new>
#include <unordered_set>
#include <vector>

namespace vellox {
namespace {

// Titles of up to this many characters are shown whole in italics; longer ones are cut at a word
// and put in quotes.
constexpr int kShortTitleLimit = 30;

// The citation numbers as comma-separated runs: "1-3,5"; two neighbours make a run too.
std::u16string NumberRuns(std::vector<int> numbers) {
    // Sorting and dropping duplicates first means a title cited twice counts once, e.g.
    // {5,2,3,1,2} becomes {1,2,3,5}.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::u16string runs;
    for (size_t i = 0; i < numbers.size();) {
        size_t last = i;
        // The run grows while the next number is exactly one more. For {1,2,3,5}, i=0 stops at
        // last=2 and gives "1-3", then i=3 gives ",5", so the result is "1-3,5". {7,8} gives
        // "7-8".
        while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) {
            ++last;
        }
        if (!runs.empty()) {
            runs += u',';
        }
        runs += FromNumber(numbers[i]);
        if (last > i) {
            runs += u'-';
            runs += FromNumber(numbers[last]);
        }
        i = last + 1;
    }
    return runs;
}

// An empty citation (none of its records could be read) shows "[]" between the style's
// prefix and suffix: there is no number to show, and the brackets keep the place visible.
std::u16string NumberedCitation(const TitleMan& collection, std::span<const int> cited,
                                const CStyle& style) {
    // Only indexes whose record can be read contribute a number, so unreadable records never show
    // up as gaps or zeros.
    std::vector<int> numbers;
    for (int index : cited) {
        if (collection.GetAt(index)) {
            numbers.push_back(collection.GetCitationNumber(index));
        }
    }
    return kRtfHeader + style.GetField(CStyle::kNumberPrefix) + u"[" + NumberRuns(numbers) + u"]" +
           style.GetField(CStyle::kNumberSuffix) + kRtfEnd;
}

// The names part of one citation: surnames, joiners, "et al." and the space before the year.
void AppendNames(std::u16string& out, const CTitle& title, const CitationFormat& format,
                 bool citedEarlier) {
    if (title.Authors().empty()) {
        // Any other no-author text, such as Harvard's "Anon", is written literally in place of the
        // names.
        if (!EqualsNoCase(format.noAuthorText, kShortTitleRule)) {
            out += detail::EscapeRtf(format.noAuthorText);
        } else {
            const std::u16string name = Trim(ConvertCase(title.GetField(field::kTitle), 0));
            if (name.size() <= static_cast<size_t>(kShortTitleLimit)) {
                out += kRtfItalic + detail::EscapeRtf(name) + kRtfItalicOff;
            } else {
                out += u'"';
                out += detail::EscapeRtf(TruncateAtWord(name, kShortTitleLimit));
                if (format.commaBeforeYear) {
                    out += u',';
                }
                out += u"\" ";
                return;
            }
        }
        out += format.commaBeforeYear ? u", " : u" ";
        return;
    }
    const int count = static_cast<int>(title.Authors().size());
    int shown = count;
    // The general cut wins over the repeat cut. With APA (cut from 6, repeat from 3), four authors
    // give all four names on first citation but only "Smith et al." when the title was cited in an
    // earlier field.
    if (format.etAlFrom > 0 && count >= format.etAlFrom) {
        shown = format.etAlKeep;
    } else if (format.repeatEtAlFrom > 0 && count >= format.repeatEtAlFrom && citedEarlier) {
        shown = format.repeatEtAlKeep;
    }
    // The clamp keeps a configured keep count larger than the author list from reading past its
    // end.
    shown = std::clamp(shown, 0, count);
    const bool cut = shown < count;
    for (int i = 0; i < shown; ++i) {
        if (i > 0) {
            // A joiner goes only before the last name, and only when the list is not cut; a cut
            // list uses commas only. APA parenthetical gives "A & B" for two names and "A, B, & C"
            // for three.
            if (i == shown - 1 && count > 1 && !cut) {
                out += count == 2 ? format.twoNameJoiner : format.lastNameJoiner;
            } else {
                out += u", ";
            }
        }
        out += detail::EscapeRtf(CitationSurname(title.Authors()[static_cast<size_t>(i)]));
    }
    if (cut) {
        out += format.etAlText;
    }
    out += format.commaBeforeYear ? u", " : u" ";
}

std::u16string AuthorDateCitation(const TitleMan& collection, std::span<const int> cited,
                                  std::span<const int> earlier, bool narrative,
                                  const CitationFormat& format) {
    // Titles that could not be read are left out before counting, so the first one written
    // never gets a separator and the last one always gets the last separator.
    // Memory exhaustion anywhere here is reported by FormatCitation.
    std::vector<int> order;
    for (int index : cited) {
        if (collection.GetAt(index)) {
            order.push_back(index);
        }
    }
    // A stable sort on the citation number keeps titles with equal numbers in the order they were
    // cited.
    std::stable_sort(order.begin(), order.end(), [&collection](int a, int b) {
        return collection.GetCitationNumber(a) < collection.GetCitationNumber(b);
    });
    const std::unordered_set<int> earlierSet(earlier.begin(), earlier.end());
    std::u16string out = kRtfHeader;
    if (!narrative) {
        out += format.open;
    }
    for (size_t i = 0; i < order.size(); ++i) {
        const int index = order[i];
        const CTitle& title = *collection.GetAt(index);
        if (i > 0) {
            // For three titles in narrative form this gives "A (2001); B (2002) and C (2003)".
            out += i + 1 == order.size() ? format.lastSeparator : format.separator;
        }
        AppendNames(out, title, format, earlierSet.contains(index));
        const int number = collection.GetCitationNumber(index);
        // A positive citation number replaces the year. In narrative form it is bracketed after
        // the names; in parenthetical form it follows the names directly. The continue skips the
        // year.
        if (format.numbered && number > 0) {
            if (narrative) {
                out += format.open + FromNumber(number) + format.close;
            } else {
                out += FromNumber(number);
            }
            continue;
        }
        const std::u16string year = Trim(ExtractYear(title.GetField(field::kYear)));
        if (narrative) {
            out += format.open;
        }
        // With no year, the no-date text is written and no disambiguation letter is added.
        if (year.empty()) {
            out += format.noDateText;
        } else {
            out += detail::EscapeRtf(year + detail::YearLetterByWalk(collection, title));
        }
        if (narrative) {
            out += format.close;
        }
    }
    if (!narrative) {
        out += format.close;
    }
    out += kRtfEnd;
    return out;
}

} // namespace

CitationFormat GetCitationFormat(const CStyle& style, bool narrative) {
    // The trimmed name is compared without regard to case. Only "APA" and "Harvard" get their own
    // values; every other name gets the shared defaults.
    const std::u16string name = Trim(style.Name());
    const bool apa = EqualsNoCase(name, u"APA");
    const bool harvard = EqualsNoCase(name, u"Harvard");
    CitationFormat format;
    format.open = u'(';
    format.close = u')';
    format.separator = u"; ";
    format.lastSeparator = narrative ? u" and " : u"; ";
    // This gives "(Smith, 2001)" for parenthetical non-Harvard styles and "(Smith 2001)" for
    // Harvard or narrative citations.
    format.commaBeforeYear = !narrative && !harvard;
    format.etAlFrom = apa ? 6 : 3;
    format.etAlKeep = 1;
    format.etAlText = u" et al.";
    // Only APA shortens titles cited in an earlier field, and it does so from three names.
    format.repeatEtAlFrom = apa ? 3 : 0;
    format.repeatEtAlKeep = apa ? 1 : 0;
    format.twoNameJoiner = apa && !narrative ? u" & " : u" and ";
    format.lastNameJoiner = apa && !narrative ? u", & " : u", and ";
    format.noAuthorText = harvard ? u"Anon" : kShortTitleRule;
    format.noDateText = harvard ? u"no date" : u"n.d.";
    // APA and Harvard always show years, even when the style itself is numbered.
    format.numbered = !apa && !harvard && style.IsNumbered();
    return format;
}

std::u16string FormatCitation(const TitleMan& collection, std::span<const int> cited,
                              std::span<const int> earlier, bool narrative, const CStyle* style) {
    if (!style) {
        return {};
    }
    try {
        // Only the parenthetical form of a numbered style uses brackets. A narrative citation of a
        // numbered style goes through the author-date path with the number in place of the year.
        if (!narrative && style->IsNumbered()) {
            return NumberedCitation(collection, cited, *style);
        }
        return AuthorDateCitation(collection, cited, earlier, narrative,
                                  GetCitationFormat(*style, narrative));
    } catch (const std::bad_alloc&) {
        ShowStatusBalloon(std::u16string(text::kCitationListError) + u"\n" +
                          Message(kMsgMemoryFault));
        return {};
    }
}

} // namespace vellox
