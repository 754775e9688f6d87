// Bibliant - personal reference manager.
// The record reader shared by the XML export importers.
#include "import/xml_import.h"

#include "import/MultiTypeTitle.h"
#include "import/import_file.h"
#include "import/xml_tokens.h"
#include "platform/messages.h"
#include "store/field_table.h"
#include "styles/text/string_tools.h"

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
                                              ? m_fieldText
                                              : SingleLine(m_fieldText));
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
            notes += m_fieldText;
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
