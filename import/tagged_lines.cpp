// Bibliant - personal reference manager.
// The reading loop of the tagged line formats.
#include "import/tagged_lines.h"

#include "import/import_file.h"
#include "platform/messages.h"
#include "styles/text/string_tools.h"

#include <initializer_list>

namespace vellox {
namespace {

// The line at which the file must have shown that it is in the format: before it is
// examined, at least a tenth of the lines read (two of the first ten) carried a known tag.
// Checking once is enough to turn away a file of another kind; checking on every later line
// would also turn away genuine exports whose records carry long runs of lines no table knows
// (the cited references of Web of Science, the MeSH headings of MEDLINE).
constexpr std::uint64_t kFormatCheckLine = 11;

constexpr char16_t kJournalArticle[] = u"Journal Article";

class TaggedReader {
public:
    TaggedReader(ImportJob& job, TaggedFormat& format, ImportFile& file, ImportCounts& counts)
        : m_job(job), m_format(format), m_file(file), m_counts(counts),
          m_folder(DatedImportFolder(format.FolderPrefix())) {
        m_builder.SetType(kJournalArticle);
    }

    void Run() {
        std::u16string line;
        for (;;) {
            if (m_file.StopRequested()) {
                return; // the record under construction is dropped
            }
            if (!m_file.ReadLine(line)) {
                break;
            }
            ++m_linesRead;
            m_file.ShowProgress(m_counts);
            if (m_linesRead == kFormatCheckLine && m_linesRecognised * 10 < m_linesRead) {
                m_file.NotThisFormat(Message(m_format.NotThisFormatMessage()));
                return;
            }
            ReadLine(line);
        }
        EndField();
        StoreRecord();
        m_file.Complete();
    }

private:
    void ReadLine(const std::u16string& line) {
        if (line.empty()) {
            EndField();
            StoreRecord();
            m_builder.Reset();
            m_builder.SetType(kJournalArticle);
            m_format.RecordEnded();
            return;
        }
        if (!IsWordChar(line[0])) {
            ContinueField(line);
            return;
        }
        EndField();
        const std::size_t separator = line.find(m_format.Separator());
        if (separator == std::u16string::npos) {
            return;
        }
        m_lastTag = Trim(std::u16string_view(line).substr(0, separator));
        m_lastTagKnown = m_format.MapTag(
            m_lastTag, Trim(std::u16string_view(line).substr(separator + 1)), m_builder);
        m_linesRecognised += m_lastTagKnown;
    }

    // A line that continues the field of the tagged line before it: its trimmed text with one
    // space in front. The lines of a field are handed over together when the field ends, so
    // that a field of many lines is extended once rather than once a line (every extension
    // normalises the whole value again); author lines, one or more names each, go one by one.
    void ContinueField(const std::u16string& line) {
        if (m_lastTag.empty() || !m_lastTagKnown) {
            return; // nothing to continue, or a field no table knows: not recognised
        }
        ++m_linesRecognised;
        const std::u16string value = u" " + Trim(line);
        if (m_format.ContinuesOneByOne(m_lastTag)) {
            m_format.MapTag(m_lastTag, value, m_builder);
        } else {
            m_pendingLines += value;
        }
    }

    // The field has ended (another tagged line, an empty line, the end of the file).
    void EndField() {
        if (!m_pendingLines.empty()) {
            m_format.MapTag(m_lastTag, m_pendingLines, m_builder);
            m_pendingLines.clear();
        }
        m_lastTag.clear();
        m_lastTagKnown = false;
    }

    // A record that holds anything goes to the library; a blank one is dropped uncounted.
    void StoreRecord() {
        CTitle* title = m_builder.CurrentTitle();
        if (title == nullptr || title->IsBlank()) {
            return;
        }
        title->SetFolder(m_folder);
        StoreImportedTitle(m_job, title, m_counts);
    }

    ImportJob& m_job;
    TaggedFormat& m_format;
    ImportFile& m_file;
    ImportCounts& m_counts;
    const std::u16string m_folder;
    MultiTypeTitle m_builder;
    std::u16string m_lastTag;      // the tag of the field being read; empty when none
    bool m_lastTagKnown = false;   // whether the format knows it
    std::u16string m_pendingLines; // its continuation lines not yet handed over
    std::uint64_t m_linesRead = 0;
    std::uint64_t m_linesRecognised = 0;
};

bool IsOneOf(std::u16string_view tag, std::initializer_list<std::u16string_view> tags) {
    for (std::u16string_view candidate : tags) {
        if (tag == candidate) {
            return true;
        }
    }
    return false;
}

} // namespace

bool TaggedFormat::MapSharedTag(std::u16string_view upperTag, std::u16string_view value,
                                MultiTypeTitle& builder, bool reverseAuthors) {
    if (upperTag == u"TI") {
        builder.SetField(u"Title", value, true);
    } else if (upperTag == u"SO") {
        // A source wrapped over several lines is read as the one line it was: appended line by
        // line, the date or "Epub" words of its second line would be taken for more words of
        // the journal's name ("Gene. Oct").
        const bool continuation = value.starts_with(u' ');
        if (continuation) {
            m_source += value;
        } else {
            m_source = value;
        }
        // The type as it stands when the line is read decides: a "PB" or "PT" line after
        // it leaves the source in Journal, which a book does not have.
        if (builder.Type() == u"Book") {
            builder.SetField(u"Year", m_source, false);
        } else {
            builder.SetField(u"Journal", m_source, !continuation);
        }
    } else if (IsOneOf(upperTag, {u"AD", u"AV"})) {
        builder.SetField(u"Correspondence Address/Affiliations", value, true);
    } else if (IsOneOf(upperTag, {u"UR", u"NT", u"T2", u"T3", u"4099", u"4100"})) {
        builder.SetField(u"Notes", value, true);
    } else if (IsOneOf(upperTag, {u"VI", u"VL"})) {
        builder.SetField(u"Volume", value, false);
    } else if (upperTag == u"IP") {
        builder.SetField(u"Issue", value, false);
    } else if (IsOneOf(upperTag, {u"DP", u"PY"})) {
        builder.SetField(u"Year", value, false);
    } else if (upperTag == u"AU") {
        builder.AddAuthors(value, reverseAuthors);
    } else if (upperTag == u"AB") {
        builder.SetField(u"Abstract", value, true);
    } else if (upperTag == u"PB") {
        builder.SetType(u"Book");
        builder.SetField(u"Publisher", value, true);
    } else {
        return false;
    }
    return true;
}

std::uint32_t ImportTaggedFile(ImportJob& job, TaggedFormat& format) {
    return RunFileImport(job, [&](ImportFile& file, ImportCounts& counts) {
        TaggedReader(job, format, file, counts).Run();
    });
}

} // namespace vellox
