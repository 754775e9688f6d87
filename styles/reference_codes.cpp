// Bibliant - personal reference manager.
// The codes of reference templates (TITLE, AU, YEAR, P117_9, ...), name forms and name lists.
#include "platform/messages.h"
#include "platform/notify.h"
#include "store/CTitle.h"
#include "store/journal_lookup.h"
#include "styles/Style.h"
#include "styles/formatter_detail.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <array>

namespace vellox::detail {
namespace {

// A leading double quote marks a stored name as a corporate name in FormatName, which then removes
// every quote from it.
constexpr char16_t kQuote = u'"';
// The keyword of the no-author style field that moves the title into the authors' place.
// AuthorList prints the title there, and the TITLE code then prints nothing, so the title never
// appears twice.
constexpr char16_t kUseTitleWhenNoAuthor[] = u"USE_TITLE_WHEN_NOAUTHOR";

// Mode 0 of ConvertCase. TitleText uses the same mode whenever its sentence-caps field does not
// hold the keyword.
std::u16string TitleCase(std::u16string_view text) {
    return ConvertCase(text, 0);
}

// Keyword fields are compared without regard to case; surrounding blanks (left by a "$"
// comment in the style list) do not change their meaning.
bool FieldIs(const CStyle& style, int index, std::u16string_view keyword) {
    return EqualsNoCase(Trim(style.GetField(index)), keyword);
}

std::u16string TitleText(const CTitle& title, const CStyle& style) {
    // Books read their own sentence-caps field and every other type reads the general one. Either
    // field switches ConvertCase to mode 1 only when it holds its keyword, compared trimmed and
    // without regard to case.
    const bool book = title.GetTypeName() == u"Book";
    const bool sentence = book ? FieldIs(style, CStyle::kBookSentenceCaps, u"BOOK_SENTENCE_CAPS")
                               : FieldIs(style, CStyle::kSentenceCaps, u"SENTENCE_CAPS");
    return ConvertCase(title.GetField(field::kTitle), sentence ? 1 : 0);
}

RichPlain Same(std::u16string text) {
    // Escaping runs before the move because the members of a braced list are initialised in order.
    // `rich` is therefore built from the text before `plain` takes it over.
    RichPlain value{EscapeRtf(text), std::move(text)};
    return value;
}

enum class Wrap { None, Bold, Italic };

// Empty text stays empty, so a code with nothing to print leaves no bold or italic switches
// behind.
std::u16string Wrapped(Wrap wrap, std::u16string_view rich) {
    if (rich.empty() || wrap == Wrap::None) {
        return std::u16string(rich);
    }
    return wrap == Wrap::Bold ? kRtfBold + std::u16string(rich) + kRtfBoldOff
                              : kRtfItalic + std::u16string(rich) + kRtfItalicOff;
}

// The year with its letter; no letter without a year.
std::u16string YearText(CodeContext& context) {
    std::u16string year = ExtractYear(context.title.GetField(field::kYear));
    if (year.empty()) {
        return year;
    }
    // The letter is looked up at most once per context and then cached. A template with both YEAR
    // and PAR_YR calls the callback once, and a title without a year never calls it.
    if (!context.letter) {
        context.letter = context.yearLetter ? context.yearLetter() : std::u16string();
    }
    return year + *context.letter;
}

// AJOUR: the journal abbreviation from the record or, failing that, from the journal list.
// A journal without any abbreviation prints its full name, and the user is told so on the
// status balloon and in the log.
std::u16string JournalAbbreviation(const CodeContext& context) {
    const CTitle& title = context.title;
    // The record's own abbreviation is tried first. The full journal name is the fallback, and
    // using it marks the abbreviation as missing.
    std::u16string text = Trim(TitleCase(title.GetField(field::kJournalAbbreviation)));
    bool missing = false;
    if (text.empty()) {
        text = Trim(TitleCase(title.GetField(field::kJournal)));
        missing = true;
    }
    if (text.empty()) {
        return text;
    }
    JournalMatch match;
    // A match in the journal list wins even over an abbreviation stored in the record.
    if (LookUpJournal(text, match)) {
        return match.abbreviation;
    }
    // The warning is given only when the record had no abbreviation and the list had no match. A
    // stored abbreviation that the list does not know prints silently.
    if (missing) {
        const std::u16string warning = title.GetShortDescription() + u"\n" + context.style.Name() +
                                       text::kJournalAbbreviationMissing;
        ShowStatusBalloon(warning);
        ReportToLog(warning);
    }
    return text;
}

// The pages as stored: a page is no title, so electronic article numbers keep their case
// ("e200283", "n805", "e169-e171"). A range whose two ends are the same page ("704-704", as
// some exports write a one-page article) prints as that page.
std::u16string PagesText(const CTitle& title) {
    const std::u16string pages = Trim(title.GetField(field::kPages));
    std::u16string out;
    std::size_t i = 0;
    // Each word is copied once. When it is followed by "-" and a second word equal to it, the
    // hyphen and the second word are passed over. For "704-704", the first word ends at 3, the
    // second runs from 4 to 7 and matches, so only "704" is written and i jumps to 7. For
    // "117-119", "117" is written, then "-" and "119" on later turns.
    while (i < pages.size()) {
        if (!IsWordChar(pages[i])) {
            out += pages[i++];
            continue;
        }
        std::size_t end = i;
        while (end < pages.size() && IsWordChar(pages[end])) {
            ++end;
        }
        const std::u16string_view first = std::u16string_view(pages).substr(i, end - i);
        std::size_t secondEnd = end + 1;
        while (secondEnd < pages.size() && IsWordChar(pages[secondEnd])) {
            ++secondEnd;
        }
        const bool sameEnds =
            end < pages.size() && pages[end] == u'-' &&
            (secondEnd >= pages.size() || !IsWordChar(pages[secondEnd])) &&
            std::u16string_view(pages).substr(end + 1, secondEnd - end - 1) == first;
        out += first;
        i = sameEnds ? secondEnd : end;
    }
    return out;
}

// P117 codes: the first page, and with "_" + N characters after it the last N characters
// of the last page ("117-119": "P117" "117", "P117_9" "117-9", "P117_19" "117-19").
std::u16string PageRange(const CTitle& title, std::u16string_view code) {
    const size_t underscore = code.find(u'_');
    // keep counts the characters after the underscore: 1 for "P117_9", 2 for "P117_19", and 0 for
    // a bare "P117", which prints no last page.
    const size_t keep = underscore == std::u16string_view::npos ? 0 : code.size() - underscore - 1;
    // Works on the PagesText output, so "704-704" has already become a single page and gets no
    // range.
    const std::vector<std::u16string> pieces = SplitAny(PagesText(title), u"-");
    if (pieces.empty()) {
        return {};
    }
    std::u16string value = Trim(pieces[0]);
    if (keep > 0 && pieces.size() > 1) {
        // Trimmed too, so that "117- 119 " does not end in a blank.
        const std::u16string last = Trim(pieces[1]);
        value += u'-';
        // Takes at most the whole last page. For "117-119" under "P117_19", it takes the last 2 of
        // 3 characters, giving "117-19". A keep longer than the page takes all of it.
        value += last.substr(last.size() - std::min(keep, last.size()));
    }
    return value;
}

// The text is a whole number other than 0 (digits with an optional sign).
bool IsNonZeroInteger(std::u16string_view text, long long& number) {
    size_t i = (!text.empty() && (text[0] == u'-' || text[0] == u'+')) ? 1 : 0;
    // At most 18 digits are accepted, so the running value stays within long long while the digits
    // are added up.
    if (i == text.size() || text.size() - i > 18) {
        return false;
    }
    number = 0;
    for (; i < text.size(); ++i) {
        if (!IsDecimalDigit(text[i])) {
            return false;
        }
        number = number * 10 + (text[i] - u'0');
    }
    // text is not empty here, because an empty text already returned false above.
    if (text[0] == u'-') {
        number = -number;
    }
    return number != 0;
}

std::u16string EditionText(const CTitle& title, bool ordinal) {
    std::u16string edition = TitleCase(Trim(title.GetField(field::kEdition)));
    // An edition of "0" prints nothing at all.
    if (edition == u"0") {
        return {};
    }
    long long number = 0;
    // Only a non-zero whole number takes a suffix: "2" becomes "2" followed by OrdinalSuffix(2).
    // "Revised" or "2a" stays as it is.
    if (ordinal && IsNonZeroInteger(edition, number)) {
        edition += OrdinalSuffix(number);
    }
    return edition;
}

RichPlain AuthorList(const CodeContext& context) {
    const CTitle& title = context.title;
    // With no authors, the no-author field decides. Its keyword puts the title text there. Any
    // other value except blank or NO (in any case) is printed as stored, untrimmed. Otherwise the
    // empty list below prints nothing.
    if (title.Authors().empty()) {
        const std::u16string noAuthor = context.style.GetField(CStyle::kNoAuthor);
        const std::u16string keyword = Trim(noAuthor);
        if (EqualsNoCase(keyword, kUseTitleWhenNoAuthor)) {
            return Same(TitleText(title, context.style));
        }
        if (!keyword.empty() && !EqualsNoCase(keyword, u"NO")) {
            return Same(noAuthor);
        }
    }
    return FormatNameList(title.Authors(), context.style);
}

// The plain value of a code without wrapper variants (other than the name lists and PAR_YR), or
// nullopt when `code` is none of them.
std::optional<std::u16string> SimpleValue(std::u16string_view code, const CodeContext& context) {
    const CTitle& title = context.title;
    struct FieldCode {
        std::u16string_view code;
        std::u16string_view field;
    };
    // Codes whose value is a stored field under mode 0 of ConvertCase. The codes are compared
    // without regard to case, so "subject" matches "Subject".
    static constexpr std::array<FieldCode, 8> kTitleCased = {{
        {u"CITY", field::kCity},
        {u"PUBLISHER", field::kPublisher},
        {u"CL", field::kConferenceLocation},
        {u"INSTITUTION", field::kInstitution},
        {u"NUM_PAGES", field::kPageCount},
        {u"DEG", field::kDegree},
        {u"Subject", field::kSubjectArea},
        {u"TC", field::kTrainingCentre},
    }};
    for (const FieldCode& entry : kTitleCased) {
        if (EqualsNoCase(code, entry.code)) {
            return TitleCase(title.GetField(entry.field));
        }
    }
    if (EqualsNoCase(code, u"P_FULL")) {
        return PagesText(title);
    }
    if (EqualsNoCase(code, u"ISS")) {
        // Unlike PAR_ISS, the bare issue is neither trimmed nor case-converted.
        return title.GetField(field::kIssue);
    }
    if (EqualsNoCase(code, u"NUM")) {
        return FromNumber(context.number);
    }
    if (EqualsNoCase(code, u"PAR_ISS")) {
        const std::u16string issue = Trim(title.GetField(field::kIssue));
        return issue.empty() ? issue : u"(" + issue + u")";
    }
    // A prefix test, so every "P117_N" variant lands here, in any letter case.
    if (StartsWithNoCase(code, u"P117")) {
        return PageRange(title, code);
    }
    if (EqualsNoCase(code, u"Edition") || EqualsNoCase(code, u"Editionth")) {
        // Only "Editionth" is longer than the 7 characters of "Edition", so it alone asks for the
        // ordinal suffix.
        return EditionText(title, code.size() > 7);
    }
    return std::nullopt;
}

// The plain value of a code that also comes as "B_" and "I_", or nullopt.
std::optional<std::u16string> WrappableValue(std::u16string_view code, CodeContext& context) {
    const CTitle& title = context.title;
    if (EqualsNoCase(code, u"TITLE")) {
        // Uses the same trimmed, case-blind test as AuthorList, so the title leaves this position
        // exactly when AuthorList has printed it in the author position.
        if (FieldIs(context.style, CStyle::kNoAuthor, kUseTitleWhenNoAuthor) &&
            title.Authors().empty()) {
            return std::u16string(); // the title already stands where the authors go
        }
        return TitleText(title, context.style);
    }
    if (EqualsNoCase(code, u"JOUR")) {
        return TitleCase(title.GetField(field::kJournal));
    }
    if (EqualsNoCase(code, u"AJOUR")) {
        // AJOUR prints only for journal articles; every other type gives an empty value.
        return title.GetTypeName() == u"Journal Article" ? JournalAbbreviation(context)
                                                         : std::u16string();
    }
    if (EqualsNoCase(code, u"CONF")) {
        return TitleCase(title.GetField(field::kConference));
    }
    if (EqualsNoCase(code, u"SeriesTitle")) {
        return TitleCase(title.GetField(field::kSeriesTitle));
    }
    if (EqualsNoCase(code, u"YEAR")) {
        return YearText(context);
    }
    if (EqualsNoCase(code, u"VOLID")) {
        return TitleCase(title.GetField(field::kVolume));
    }
    return std::nullopt;
}

} // namespace

RichPlain FormatName(std::u16string_view name, std::u16string_view form) {
    // A name starting with a double quote is a corporate name. Every quote is removed and the rest
    // is printed as stored, whatever the form.
    if (StartsWithChar(name, kQuote)) {
        std::u16string corporate(name);
        std::erase(corporate, kQuote);
        return Same(std::move(corporate));
    }
    // This form upper-cases the whole stored name without reordering it.
    if (form == u"WHITE, Q. Q.") {
        return Same(ToUpper(name));
    }
    const bool runTogether = form == u"White QQ";
    const bool initialsFirst = form == u"Q. Q. White";
    const bool smallCapitals = form == u"Q. Q. W_HITE";
    // Any form other than the four named ones prints the name as stored.
    if (!runTogether && !initialsFirst && !smallCapitals) {
        return Same(std::u16string(name));
    }
    // Splits on commas, spaces and full stops. For a stored "White, Q. Q." the pieces are the
    // surname and the two initials.
    const std::vector<std::u16string> pieces = SplitAny(name, u", .");
    RichPlain out;
    // A name of fewer than two pieces, such as a lone surname, gives an empty value in these three
    // forms.
    if (pieces.size() < 2) {
        return out;
    }
    auto add = [&out](std::u16string_view text) {
        out.plain += text;
        out.rich += EscapeRtf(text);
    };
    // The first piece and a space come first, then the other pieces run together. A space follows
    // only pieces longer than one character, so pieces White, Q, Q give "White QQ".
    if (runTogether) {
        add(pieces[0]);
        add(u" ");
        for (size_t i = 1; i < pieces.size(); ++i) {
            add(pieces[i]);
            if (pieces[i].size() > 1) {
                add(u" ");
            }
        }
        return out;
    }
    // The initials-first forms write every one-character piece first, each as an initial followed
    // by ". ". The longer pieces follow, separated by spaces, so White, Q, Q gives "Q. Q. White".
    for (const std::u16string& piece : pieces) {
        if (piece.size() == 1) {
            add(piece);
            add(u". ");
        }
    }
    bool first = true;
    for (const std::u16string& piece : pieces) {
        if (piece.size() == 1) {
            continue;
        }
        if (!first) {
            add(u" ");
        }
        first = false;
        if (!smallCapitals) {
            add(piece);
            continue;
        }
        // Small capitals at the text's 10.5-point size: the rest of the word one size down.
        add(piece.substr(0, 1));
        out.rich += u"\\fs18 ";
        add(ToUpper(piece.substr(1)));
        out.rich += u"\\fs21 ";
    }
    return out;
}

RichPlain FormatNameList(const std::vector<std::u16string>& names, const CStyle& style) {
    const int count = static_cast<int>(names.size());
    // Cutting applies when the threshold field is at least 1 and the list reaches it. For example,
    // threshold 3, keep 1 and four names show one name followed by the et-al text.
    const int cutFrom = style.GetIntField(CStyle::kEtAlFrom);
    const bool cut = cutFrom >= 1 && count >= cutFrom;
    // The kept count is clamped to the list length. A keep larger than the list shows every name
    // and adds no et-al text.
    const int shown = cut ? std::clamp(style.GetIntField(CStyle::kEtAlKeep), 0, count) : count;
    const std::u16string separator = style.GetField(CStyle::kNameSeparator);
    const std::u16string lastSeparator = style.GetField(CStyle::kLastNameSeparator);
    const std::u16string form = Trim(style.GetField(CStyle::kNameForm));
    RichPlain out;
    for (int i = 0; i < shown; ++i) {
        if (i > 0) {
            // The last separator goes only before the final name of a list that is not cut. A cut
            // list uses the ordinary separator throughout.
            const bool useLast = i == shown - 1 && !cut && !lastSeparator.empty();
            const std::u16string& between = useLast ? lastSeparator : separator;
            out.plain += between;
            out.rich += EscapeRtf(between);
        }
        // Names come back from FormatName already escaped, while the separators and et-al text are
        // escaped here.
        RichPlain name = FormatName(names[static_cast<size_t>(i)], form);
        out.plain += name.plain;
        out.rich += name.rich;
    }
    if (shown < count) {
        const std::u16string etAl = style.GetField(CStyle::kEtAlText);
        out.plain += etAl;
        out.rich += EscapeRtf(etAl);
    }
    return out;
}

bool ExpandCode(std::u16string_view code, CodeContext& context, RichPlain& value) {
    // Cleared first, so a false return or a code with nothing to print leaves an empty value.
    value = {};
    // Order matters here. Simple codes, name lists and PAR_YR are tested before any prefix is
    // stripped. "B_" or "I_" in front of them therefore does not form a code, and the word stays
    // literal.
    if (std::optional<std::u16string> simple = SimpleValue(code, context)) {
        value = Same(std::move(*simple));
        return true;
    }
    if (EqualsNoCase(code, u"AU")) {
        value = AuthorList(context);
        return true;
    }
    if (EqualsNoCase(code, u"_EDITORS")) {
        value = FormatNameList(context.title.Editors(), context.style);
        return true;
    }
    if (EqualsNoCase(code, u"PAR_YR")) {
        const std::u16string year = YearText(context);
        // With no year, PAR_YR prints nothing rather than empty brackets.
        value = year.empty() ? RichPlain{} : Same(u"(" + year + u")");
        return true;
    }
    Wrap wrap = Wrap::None;
    std::u16string_view base = code;
    if (StartsWithNoCase(code, u"B_")) {
        wrap = Wrap::Bold;
        base.remove_prefix(2);
    } else if (StartsWithNoCase(code, u"I_")) {
        wrap = Wrap::Italic;
        base.remove_prefix(2);
    }
    if (EqualsNoCase(base, u"VOL_PAR_ISS")) {
        // Articles only (a book has a volume but no issue). The wrapper takes the volume
        // only: "\b 12\b0 (3)".
        if (context.title.GetTypeName() != u"Journal Article") {
            // Still a known code, with an empty value.
            return true;
        }
        const std::u16string volume = Trim(context.title.GetField(field::kVolume));
        const std::u16string issue = Trim(context.title.GetField(field::kIssue));
        const std::u16string issuePart = issue.empty() ? issue : u"(" + issue + u")";
        value.plain = volume + issuePart;
        value.rich = Wrapped(wrap, EscapeRtf(volume)) + EscapeRtf(issuePart);
        return true;
    }
    // Only the word after the prefix is matched, so "B_TITLE" or "i_year" wraps the title or year.
    // Unknown words fall through to false.
    if (std::optional<std::u16string> text = WrappableValue(base, context)) {
        value.rich = Wrapped(wrap, EscapeRtf(*text));
        value.plain = std::move(*text);
        return true;
    }
    return false;
}

} // namespace vellox::detail
