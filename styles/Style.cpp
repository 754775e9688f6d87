// Bibliant - personal reference manager.
// A citation style: its fields, their accessors and the style file.
#include "styles/Style.h"

#include "platform/messages.h"
#include "platform/safe_write.h"
#include "platform/system.h"
#include "platform/text_convert.h"
#include "store/CEfileWriter.h"
#include "store/CTitle.h"
#include "styles/text/string_tools.h"

#include <cerrno>
#include <climits>
#include <new>
#include <stdexcept>

namespace vellox {
namespace fs = std::filesystem;

namespace {

// Name() returns a reference, so when there are no fields it needs an object that lives past the
// call; a function-local static gives one, where a temporary would dangle.
const std::u16string& EmptyText() {
    static const std::u16string empty;
    return empty;
}

// The text of an exception as the program shows it.
std::u16string ExceptionText(const std::exception& exception) {
    // Allocation failure is shown as the program's own memory message; every other exception shows
    // its what() text, read as UTF-8.
    if (dynamic_cast<const std::bad_alloc*>(&exception)) {
        return Message(kMsgMemoryFault);
    }
    return FromUtf8(exception.what());
}

} // namespace

std::u16string CStyle::GetField(int index) const {
    // An index beyond the stored fields gives empty text even below kFieldCount, since a style
    // read from a short file holds fewer than 25 fields.
    if (index < 0 || index >= static_cast<int>(m_fields.size())) {
        return {};
    }
    // Only the citation kind is trimmed, so " CIT_NUM " still counts as numbered in IsNumbered.
    if (index == kCitationKind) {
        return Trim(m_fields[static_cast<size_t>(index)]);
    }
    return m_fields[static_cast<size_t>(index)];
}

int CStyle::GetIntField(int index) const {
    // A decimal integer with an optional sign, white space around it allowed; anything else,
    // and a value outside the int range, reads as 0.
    const std::u16string text = Trim(GetField(index));
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // An empty text or a lone sign reads as 0.
    if (i == text.size()) {
        return 0;
    }
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < u'0' || c > u'9') {
            return 0;
        }
        value = value * 10 + (c - u'0');
        // The cap is INT_MAX + 1, not INT_MAX, so that "-2147483648" can reach INT_MIN after
        // negation; it also keeps value far below long long overflow on a long run of digits.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            return 0;
        }
    }
    if (negative) {
        value = -value;
    }
    // Only a positive value at the cap gets here out of range: "+2147483648" passes the loop and
    // reads 0.
    if (value > INT_MAX || value < INT_MIN) {
        return 0;
    }
    return static_cast<int>(value);
}

std::u16string CStyle::GetTemplateFor(const CTitle& title) const {
    const std::u16string type = title.GetTypeName();
    // Names are compared exactly, case included; any other kind, an empty name too, uses the
    // generic template, field 5.
    int field = kGenericTemplate;
    if (type == u"Journal Article") {
        field = kArticleTemplate;
    } else if (type == u"Book") {
        field = kBookTemplate;
    } else if (type == u"Thesis") {
        field = kThesisTemplate;
    } else if (type == u"Conference Proceeding") {
        field = kConfProTemplate;
    } else if (type == u"Training Portfolio") {
        field = kTraPortTemplate;
    }
    return GetField(field);
}

void CStyle::SetFields(std::vector<std::u16string> fields) {
    // Longer lists are cut to 25; shorter ones are kept as they are, so m_fields may hold fewer
    // than kFieldCount entries.
    if (fields.size() > static_cast<size_t>(kFieldCount)) {
        fields.resize(static_cast<size_t>(kFieldCount));
    }
    m_fields = std::move(fields);
}

const std::u16string& CStyle::Name() const {
    return m_fields.empty() ? EmptyText() : m_fields.front();
}

bool CStyle::IsNumbered() const {
    return EqualsNoCase(GetField(kCitationKind), u"CIT_NUM");
}

std::u16string CStyle::NameForm() const {
    static constexpr std::u16string_view kForms[] = {u"White QQ", u"Q. Q. W_HITE", u"Q. Q. White",
                                                     u"WHITE, Q. Q."};
    std::u16string form = Trim(GetField(kNameForm));
    for (std::u16string_view known : kForms) {
        if (form == known) {
            return form;
        }
    }
    return {};
}

std::u16string CStyle::Group() const {
    std::u16string group = Trim(GetField(kCategory));
    if (EqualsNoCase(group, u"Generic") || EqualsNoCase(group, u"General")) {
        group.clear();
    }
    return group;
}

bool CStyle::Read(const fs::path& path, std::u16string& error) {
    error.clear();
    // Fields are cleared before anything can fail, so a failed read leaves an empty style, never
    // the previous one.
    m_fields.clear();
    try {
        // The corrupt-file message is built first and names the path shortened to 40 characters;
        // it serves both a failed open without its own error and a wrong header.
        const std::u16string corrupt = FormatMessage(
            Message(kMsgFileCorrupt), {ShortenWithEllipsis(FromUtf8(path.string()), 40)});
        CEfileReader reader;
        if (!reader.Open(path, error)) {
            if (error.empty()) {
                error = corrupt;
            }
            return false;
        }
        std::u16string line;
        if (!reader.ReadLine(line) || line != kStyleFileHeader) {
            error = corrupt;
            return false;
        }
        std::vector<std::u16string> fields;
        // Lines after the 25th are ignored and a short file yields fewer fields; each line is kept
        // as it is.
        while (fields.size() < static_cast<size_t>(kFieldCount) && reader.ReadLine(line)) {
            fields.push_back(line);
        }
        m_fields = std::move(fields);
        return true;
    } catch (const std::exception& exception) {
        // Clearing again keeps the rule that any failed read leaves no fields.
        m_fields.clear();
        error = ExceptionText(exception);
        return false;
    }
}

bool CStyle::Write(const fs::path& path, std::u16string& error) const {
    error.clear();
    try {
        std::u16string body = kStyleFileHeader;
        body += u'\n';
        // Each field ends with a line feed and at most 25 are written, the same limit Read stops
        // at.
        for (size_t i = 0; i < m_fields.size() && i < static_cast<size_t>(kFieldCount); ++i) {
            body += m_fields[i];
            body += u'\n';
        }
        // A crash or a full disk never leaves a partial style file.
        int errorNumber = 0;
        if (!SafeWriteFile(path, ContainerBytes(body), SafeWriteOptions{}, errorNumber)) {
            // The system error number from the write is turned into its message text.
            error = SystemErrorText(errorNumber);
            return false;
        }
        return true;
    } catch (const std::exception& exception) {
        error = ExceptionText(exception);
        return false;
    }
}

std::u16string_view StyleFieldMeaning(int index) {
    // The table is sized kFieldCount, one text per field number, and the check below keeps any
    // index inside it.
    static constexpr std::u16string_view kMeanings[CStyle::kFieldCount] = {
        u"name",
        u"description",
        u"group (\"Generic\" and \"General\" mean none)",
        u"(carried, not read)",
        u"(carried, not read)",
        u"reference template: Generic Title and Research Data",
        u"reference template: Journal Article",
        u"reference template: Book",
        u"reference template: Thesis",
        u"reference template: Conference Proceeding",
        u"reference template: Training Portfolio",
        u"names at or above which the name list is cut",
        u"names kept when the list is cut",
        u"name form",
        u"separator between names",
        u"separator before the last name",
        u"text after a cut name list",
        u"sort key of the reference list",
        u"(carried, not read)",
        u"title capitalisation (SENTENCE_CAPS)",
        u"book title capitalisation (BOOK_SENTENCE_CAPS)",
        u"in place of a missing author list",
        u"in-text citation kind (CIT_NUM: numbered)",
        u"rich text before a citation number's \"[\"",
        u"rich text after a citation number's \"]\"",
    };
    if (index < 0 || index >= CStyle::kFieldCount) {
        return {};
    }
    return kMeanings[index];
}

} // namespace vellox
