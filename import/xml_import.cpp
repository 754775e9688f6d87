// Bibliant - personal reference manager.
// The record reader shared by the XML export importers.
#include "import/xml_import.h"

#include "import/MultiTypeTitle.h"
#include "import/import_file.h"
#include "import/xml_tokens.h"
#include "platform/messages.h"
#include "store/field_table.h"
#include "styles/text/string_tools.h"

#include <algorithm>

namespace vellox {
namespace {

constexpr char16_t kProducedBy[] = u"\nIt seems to have been produced by ";

// The text on one line: every run of white space (the line breaks and indentation of a
// pretty-printed export among them) becomes one space, and the ends are trimmed.
std::u16string SingleLine(std::u16string_view text) {
    std::u16string line;
    line.reserve(text.size());
    bool space = false;
    for (char16_t c : text) {
        if (IsSpaceChar(c)) {
            space = !line.empty();
            continue;
        }
        if (space) {
            line += u' ';
            space = false;
        }
        line += c;
    }
    return line;
}

// EndNote (21 and later) writes the inline markup of titles and abstracts - bold, italics,
// super- and subscripts, paragraphs - as escaped HTML inside the text
// ("H&lt;sub&gt;2&lt;/sub&gt;O",
// "&lt;p&gt;...&lt;/p&gt;"). The markup is no part of the text: its tags are taken out, a
// paragraph end or line break becomes a line break. Only the tags of that inline markup are
// recognised, so other text written with the entities ("&lt;Go to ISI&gt;://...", "a &lt; b")
// stays as it was.
bool IsInlineMarkupName(std::u16string_view name) {
    static constexpr std::u16string_view kNames[] = {u"b",   u"i",   u"u",    u"em",   u"strong",
                                                     u"sup", u"sub", u"span", u"font", u"p",
                                                     u"br",  u"scp", u"sc",   u"small"};
    for (std::u16string_view known : kNames) {
        if (EqualsNoCase(name, known)) {
            return true;
        }
    }
    return false;
}

std::u16string WithoutEscapedMarkup(std::u16string_view text) {
    constexpr std::u16string_view kOpen = u"&lt;";
    constexpr std::u16string_view kClose = u"&gt;";
    if (text.find(kOpen) == std::u16string_view::npos) {
        return std::u16string(text);
    }
    std::u16string out;
    bool removed = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find(kOpen, i);
        if (open == std::u16string_view::npos) {
            out += text.substr(i);
            break;
        }
        out += text.substr(i, open - i);
        const std::size_t close = text.find(kClose, open + kOpen.size());
        std::size_t nameStart = open + kOpen.size();
        const bool closing = nameStart < text.size() && text[nameStart] == u'/';
        nameStart += closing ? 1 : 0;
        std::size_t nameEnd = nameStart;
        while (nameEnd < text.size() && IsNameLetter(text[nameEnd]) && text[nameEnd] < 0x80) {
            ++nameEnd;
        }
        // The name ends at the closing entity, a space before attributes or a "/" of "<br/>".
        const bool tag =
            close != std::u16string_view::npos && nameEnd > nameStart &&
            (nameEnd == close || text[nameEnd] == u' ' || text[nameEnd] == u'/') &&
            text.substr(nameEnd, close - nameEnd).find(kOpen) == std::u16string_view::npos &&
            IsInlineMarkupName(text.substr(nameStart, nameEnd - nameStart));
        if (!tag) {
            out += kOpen;
            i = open + kOpen.size();
            continue;
        }
        removed = true;
        const std::u16string_view name = text.substr(nameStart, nameEnd - nameStart);
        if (EqualsNoCase(name, u"br") || (closing && EqualsNoCase(name, u"p"))) {
            out += u'\n';
        }
        i = close + kClose.size();
    }
    if (!removed) {
        return std::u16string(text);
    }
    // Paragraph ends leave their lines trimmed, without empty lines; what follows the last
    // paragraph of an export ("</p>.") joins it.
    std::u16string tidy;
    for (const std::u16string& line : SplitAny(out, u"\n")) {
        const std::u16string trimmed = Trim(line);
        if (trimmed.empty()) {
            continue;
        }
        const bool punctuationOnly =
            std::none_of(trimmed.begin(), trimmed.end(), [](char16_t c) { return IsWordChar(c); });
        if (!tidy.empty()) {
            tidy += punctuationOnly ? u"" : u"\n";
        }
        tidy += trimmed;
    }
    return tidy;
}

// The per-run state of one import: the text of the field being read, the record being
// built and the folder the database element named.
class XmlRecordReader {
public:
    XmlRecordReader(ImportJob& job, const XmlFormat& format, ImportCounts& counts)
        : m_job(job), m_format(format), m_counts(counts) {}

    // One token of the file; false when the file turned out to come from another
    // application.
    bool Handle(const std::u16string& token, bool isTag);

    // Stores the record being built, if any (at the next record and at the end of the file).
    void StoreCurrent();
    // Drops the record being built (cancellation, wrong application).
    void Discard() { m_title.reset(); }
    // The message for a file from another application.
    std::u16string WrongApplicationText() const;

private:
    void StartRecord(std::u16string_view tag);
    void CloseField(std::u16string_view tag);
    std::u16string_view FieldFor(const XmlFieldRule& rule) const;

    ImportJob& m_job;
    const XmlFormat& m_format;
    ImportCounts& m_counts;
    std::u16string m_fieldText;
    std::unique_ptr<CTitle> m_title;
    std::u16string m_folderName;
    std::u16string m_application;
};

bool XmlRecordReader::Handle(const std::u16string& token, bool isTag) {
    if (!isTag) {
        // Formatting wrappers between a field's tags add nothing, so their text joins up.
        m_fieldText += token;
        return true;
    }
    if (m_format.isOpeningTag(token)) {
        m_fieldText.clear();
        return true;
    }
    if (EqualsNoCase(token, u"/source-app")) {
        m_application = m_format.applicationName(m_fieldText);
        return m_format.isOwnApplication(m_application);
    }
    if (EqualsNoCase(token, u"/database")) {
        m_folderName = DatabaseFolderName(m_fieldText);
        return true;
    }
    if (StartsWithNoCase(token, u"ref-type")) {
        StartRecord(token);
        return true;
    }
    if (m_title) {
        CloseField(token);
    }
    return true;
}

void XmlRecordReader::StoreCurrent() {
    if (m_title) {
        StoreImportedTitle(m_job, m_title.get(), m_counts);
        m_title.reset();
    }
}

std::u16string XmlRecordReader::WrongApplicationText() const {
    std::u16string text = Message(m_format.wrongApplicationMessage);
    if (!m_application.empty()) {
        text += kProducedBy;
        text += m_application;
    }
    return text;
}

// `ref-type name="Journal Article"` ends the record before and starts the next one; the type
// name is the text between the first two double quotes.
void XmlRecordReader::StartRecord(std::u16string_view tag) {
    StoreCurrent();
    const std::size_t open = tag.find(u'"');
    if (open == std::u16string_view::npos) {
        return;
    }
    const std::size_t close = tag.find(u'"', open + 1);
    if (close == std::u16string_view::npos) {
        return;
    }
    m_title = m_format.createTitle(tag.substr(open + 1, close - open - 1));
    if (!m_title) {
        return; // a type this format does not import: its record is skipped
    }
    m_title->SetColour(kImportedTitleColour);
    m_title->SetFolder(m_folderName.empty() ? std::u16string(m_format.defaultFolder)
                                            : m_folderName + u'\\');
}

std::u16string_view XmlRecordReader::FieldFor(const XmlFieldRule& rule) const {
    const std::u16string type = m_title->GetTypeName();
    if (type == u"Journal Article") {
        return rule.article;
    }
    if (type == u"Book") {
        return rule.book;
    }
    if (type == u"Thesis") {
        return rule.thesis;
    }
    return {};
}

void XmlRecordReader::CloseField(std::u16string_view tag) {
    for (const XmlFieldRule& rule : m_format.fields) {
        if (!EqualsNoCase(tag, rule.closingTag)) {
            continue;
        }
        const std::u16string_view field = FieldFor(rule);
        if (field.empty()) {
            return;
        }
        switch (rule.action) {
        case XmlFieldAction::Set:
            // A short field holds one line whatever the layout of the file; the journal
            // rule, which splits at spaces only, relies on that. Long fields (notes and
            // abstracts) are taken as they are.
            m_title->SetFieldQuiet(field, FieldKind(field) == kFieldKindLongText
                                              ? WithoutEscapedMarkup(m_fieldText)
                                              : SingleLine(WithoutEscapedMarkup(m_fieldText)));
            break;
        case XmlFieldAction::AddAuthors:
            // Names are decoded like every other field ("&#xD;" separators removed).
            AddAuthorsToTitle(*m_title, DecodeEntities(m_fieldText), false);
            break;
        case XmlFieldAction::Link:
            m_title->SetFieldQuiet(field, LinkAddress(m_fieldText));
            break;
        case XmlFieldAction::AppendToNotes: {
            std::u16string notes = m_title->GetField(field);
            if (!notes.empty()) {
                notes += u"\n\n";
            }
            notes += WithoutEscapedMarkup(m_fieldText);
            m_title->SetFieldQuiet(field, notes);
            break;
        }
        }
        return;
    }
}

} // namespace

std::u16string DatabaseFolderName(std::u16string_view text) {
    std::u16string name = SingleLine(DecodeEntities(text));
    // Only the database's own name: a path in front of it would make folders the library
    // cannot hold (or lead out of it).
    const std::size_t slash = name.find_last_of(u"\\/");
    if (slash != std::u16string::npos) {
        name.erase(0, slash + 1);
    }
    const std::size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) {
        name.resize(dot);
    }
    name = TrimToLetters(name);
    return name.empty() ? name : MakeTitleCase(name);
}

std::u16string LinkAddress(std::u16string_view text) {
    std::u16string address(text);
    ReplaceAll(address, u"%5C", u"\\");
    ReplaceAll(address, u"%20", u" ");
    address = Trim(address);
    if (StartsWithNoCase(address, u"file://")) {
        address.erase(0, 7);
    }
    return address;
}

std::uint32_t RunXmlImport(ImportJob& job, const XmlFormat& format) {
    return RunFileImport(job, [&](ImportFile& file, ImportCounts& counts) {
        XmlRecordReader reader(job, format, counts);
        XmlTokenizer tokenizer(file, [&reader](const std::u16string& token, bool isTag) {
            return reader.Handle(token, isTag);
        });
        char byte = 0;
        for (;;) {
            if (file.StopRequested()) {
                reader.Discard();
                return;
            }
            if (!file.ReadByte(byte)) {
                break;
            }
            const bool goOn = tokenizer.Put(byte);
            file.ShowProgress(counts);
            if (!goOn) {
                reader.Discard();
                file.NotThisFormat(reader.WrongApplicationText());
                return;
            }
        }
        reader.StoreCurrent();
        file.Complete();
    });
}

} // namespace vellox
