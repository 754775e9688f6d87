// Bibliant - personal reference manager.
// The ProCite importer. ProCite's export of marked records (default settings) writes
// workform definitions, "<Workform Definition>" followed by the workform's name and its
// column labels in double quotes, and one line per record: the workform, the record number
// and the fields, each in double quotes and separated by commas. The file is read one byte
// at a time by a small tokenizer; the labels of a record's workform say where each field
// goes. Journal articles, whole books and dissertations are read; other workforms count as
// Not Done.
#include "import/import_file.h"
#include "import/importers.h"
#include "store/CTitle.h"
#include "styles/text/string_tools.h"

#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace vellox {
namespace {

constexpr char16_t kFolder[] = u"ProCite\\";
constexpr char16_t kDefinitionMarker[] = u"Workform Definition";
constexpr char16_t kRecordNumberLabel[] = u"Record no";
constexpr char16_t kLineEnd[] = u"\n";

enum class Workform { None, Article, Book, Thesis };

// How a column's text becomes a field value.
enum class ValueRule {
    AsRead,        // as read
    Trimmed,       // trimmed first
    Authors,       // "//" between names becomes a line break
    Date,          // the year of a date such as "1995 Mar" or "Mar 1995"
    EmptyTitleOnly // the Title, only while the title is still empty
};

struct LabelTarget {
    std::u16string_view label;
    std::u16string_view article; // field of a journal article; empty: ignored
    std::u16string_view book;
    std::u16string_view thesis;
    ValueRule rule;
};

constexpr char16_t kAuthors[] = u"Authors";
constexpr char16_t kTitle[] = u"Title";
constexpr char16_t kYear[] = u"Year";
constexpr char16_t kAffiliations[] = u"Correspondence Address/Affiliations";

// ProCite's column labels and the fields they fill for each workform read.
constexpr LabelTarget kLabels[] = {
    {u"Author, Analytic", kAuthors, kAuthors, kAuthors, ValueRule::Authors},
    {u"Author, Monographic", kAuthors, kAuthors, kAuthors, ValueRule::Authors},
    {u"Article Title", kTitle, u"", u"", ValueRule::AsRead},
    {u"Title, Monographic", u"", kTitle, u"", ValueRule::AsRead},
    {u"Title, Analytic", u"", u"", kTitle, ValueRule::AsRead},
    {u"University", u"", u"", u"Institution", ValueRule::AsRead},
    {u"Translated Title", u"", kTitle, u"", ValueRule::EmptyTitleOnly},
    {u"Edition", u"", u"Edition", u"", ValueRule::AsRead},
    {u"Place of Publication", u"", u"City", u"City", ValueRule::AsRead},
    {u"Publisher Name", u"", u"Publisher", u"", ValueRule::AsRead},
    {u"Journal Title", u"Journal", u"", u"", ValueRule::AsRead},
    {u"Date of Publication", kYear, kYear, kYear, ValueRule::Date},
    {u"Volume ID", u"Volume", u"Volume", u"", ValueRule::Trimmed},
    {u"Issue ID", u"Issue", u"", u"", ValueRule::Trimmed},
    {u"Page(s)", u"Pages", u"", u"", ValueRule::Trimmed},
    {u"ISSN", u"ISSN", u"", u"", ValueRule::Trimmed},
    {u"ISBN", u"", u"ISBN", u"", ValueRule::Trimmed},
    {u"Abstract", u"Abstract", u"", u"", ValueRule::Trimmed},
    {u"Notes", u"Notes", u"Notes", u"Notes", ValueRule::Trimmed},
    {u"Address/Availability", kAffiliations, kAffiliations, kAffiliations, ValueRule::Trimmed},
};

const LabelTarget* FindLabel(std::u16string_view label) {
    for (const LabelTarget& target : kLabels) {
        if (EqualsNoCase(target.label, label)) {
            return &target;
        }
    }
    return nullptr;
}

// The workform names of the definitions that describe each kind read.
std::u16string_view WorkformName(Workform workform) {
    switch (workform) {
    case Workform::Article:
        return u"Journal Article";
    case Workform::Book:
        return u"Book Whole";
    case Workform::Thesis:
        return u"Dissertation";
    case Workform::None:
        break;
    }
    return {};
}

bool IsRecordNumber(std::u16string_view token) {
    for (char16_t c : token) {
        if (!IsDecimalDigit(c)) {
            return false;
        }
    }
    return true;
}

// A date of publication without its month: the span from the first to the last character
// that is not a digit is taken out (wherever its text occurs), so "1995 Mar" and "Mar 1995"
// both leave "1995".
std::u16string YearOfDate(std::u16string_view value) {
    std::size_t first = 0;
    while (first < value.size() && IsDecimalDigit(value[first])) {
        ++first;
    }
    if (first == value.size()) {
        return Trim(value);
    }
    std::size_t last = value.size() - 1;
    while (IsDecimalDigit(value[last])) {
        --last;
    }
    std::u16string text(value);
    ReplaceAll(text, value.substr(first, last - first + 1), u"");
    return Trim(text);
}

class ProCiteReader {
public:
    ProCiteReader(ImportJob& job, ImportCounts& counts) : m_job(job), m_counts(counts) {}

    // One token of the file: a text that stood in angle brackets (`angle`), a text that
    // stood in double quotes, or the line end "\n". False when the import must stop.
    bool HandleToken(std::u16string_view token, bool angle);

    // End of the file: the record of a last line without a line end is stored.
    void Finish() {
        if (m_title) {
            StoreAndDrop();
        }
    }

    // Whether the file defined a workform: every ProCite export starts with its definitions.
    bool SawDefinition() const { return !m_definitions.empty(); }

private:
    void LineEnd();
    bool AngleToken(std::u16string_view token);
    void StartRecord(std::u16string_view token);
    void RecordField(std::u16string_view token);
    void SetValue(const LabelTarget& target, std::u16string_view token);
    void StoreAndDrop();
    // The definition of the current title's workform (the first one of that name); nullptr
    // when there is none.
    std::vector<std::u16string>* CurrentDefinition();

    ImportJob& m_job;
    ImportCounts& m_counts;
    std::vector<std::vector<std::u16string>> m_definitions;
    // Folded workform name -> index of the first definition of that name.
    std::unordered_map<std::u16string, std::size_t> m_definitionByName;
    bool m_inDefinition = false;
    bool m_lineSeen = false;
    std::size_t m_column = 0;
    std::unique_ptr<CTitle> m_title;
    Workform m_workform = Workform::None;
};

bool ProCiteReader::HandleToken(std::u16string_view token, bool angle) {
    if (!angle && token == kLineEnd) {
        LineEnd();
        return true;
    }
    if (angle) {
        return AngleToken(token);
    }
    if (m_inDefinition) {
        if (!m_definitions.empty()) {
            auto& definition = m_definitions.back();
            definition.emplace_back(token);
            if (definition.size() == 1) {
                m_definitionByName.try_emplace(FoldCase(token), m_definitions.size() - 1);
            }
        }
        return true;
    }
    if (m_column == 0) {
        StartRecord(token);
    } else {
        RecordField(token);
    }
    return true;
}

void ProCiteReader::LineEnd() {
    if (m_lineSeen) {
        StoreAndDrop(); // a line that gave no title counts as Not Done
    }
    m_inDefinition = false;
    m_lineSeen = true;
    m_column = 0;
}

bool ProCiteReader::AngleToken(std::u16string_view token) {
    if (!EqualsNoCase(token, kDefinitionMarker)) {
        return true;
    }
    try {
        m_definitions.emplace_back();
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_inDefinition = true;
    m_lineSeen = false;
    return true;
}

void ProCiteReader::StartRecord(std::u16string_view token) {
    if (m_title) {
        StoreAndDrop();
    }
    std::u16string name;
    for (char16_t c : token) {
        if (c != u',') {
            name += c;
        }
    }
    if (EqualsNoCase(name, u"Journal Article")) {
        m_title = CreateTitleByKeyword(u"article");
        m_workform = Workform::Article;
    } else if (EqualsNoCase(name, u"Book Whole")) {
        m_title = CreateTitleByKeyword(u"book");
        m_workform = Workform::Book;
    } else if (EqualsNoCase(name, u"G")) {
        m_title = CreateTitleByKeyword(u"thesis");
        m_workform = Workform::Thesis;
    }
    if (m_title) {
        m_title->SetFolder(kFolder);
    }
    m_column = 1;
}

std::vector<std::u16string>* ProCiteReader::CurrentDefinition() {
    auto found = m_definitionByName.find(FoldCase(WorkformName(m_workform)));
    return found == m_definitionByName.end() ? nullptr : &m_definitions[found->second];
}

void ProCiteReader::RecordField(std::u16string_view token) {
    if (!m_title) {
        return;
    }
    std::vector<std::u16string>* definition = CurrentDefinition();
    if (m_column == 1 && IsRecordNumber(token)) {
        if (definition != nullptr) {
            if (definition->size() < 2) {
                m_title.reset(); // the rest of the line is ignored
                m_workform = Workform::None;
                return;
            }
            if (!EqualsNoCase((*definition)[1], kRecordNumberLabel)) {
                // Definitions may leave the record number out; the columns of the file
                // line up with the labels once it is put in.
                definition->insert(definition->begin() + 1, kRecordNumberLabel);
            }
        }
        ++m_column;
        return;
    }
    const std::u16string_view label = definition != nullptr && m_column < definition->size()
                                          ? std::u16string_view((*definition)[m_column])
                                          : std::u16string_view();
    ++m_column;
    if (const LabelTarget* target = FindLabel(label)) {
        SetValue(*target, token);
    }
}

void ProCiteReader::SetValue(const LabelTarget& target, std::u16string_view token) {
    std::u16string_view field;
    switch (m_workform) {
    case Workform::Article:
        field = target.article;
        break;
    case Workform::Book:
        field = target.book;
        break;
    case Workform::Thesis:
        field = target.thesis;
        break;
    case Workform::None:
        return;
    }
    if (field.empty()) {
        return;
    }
    std::u16string value;
    switch (target.rule) {
    case ValueRule::AsRead:
        value = token;
        break;
    case ValueRule::Trimmed:
        value = Trim(token);
        break;
    case ValueRule::Authors:
        value = token;
        ReplaceAll(value, u"//", u"\n");
        break;
    case ValueRule::Date:
        // ProCite writes full dates year first ("1995 Mar 12"); taking the month and day out
        // as one span glues the digits together ("199512"). When the span rule gives no year
        // the date is read as it stands, which finds the first number that is a year.
        value = YearOfDate(token);
        if (value.empty() || !m_title->SetFieldQuiet(field, value, false)) {
            m_title->SetFieldQuiet(field, Trim(token), false);
        }
        return;
    case ValueRule::EmptyTitleOnly:
        if (!m_title->GetField(kTitle).empty()) {
            return;
        }
        value = token;
        break;
    }
    m_title->SetFieldQuiet(field, value, false);
}

void ProCiteReader::StoreAndDrop() {
    StoreImportedTitle(m_job, m_title.get(), m_counts);
    m_title.reset();
    m_workform = Workform::None;
}

// The status line of this importer also follows the counts while the first percent of the
// file is read, and shows no Not Done before the first title is stored.
class ProCiteProgress {
public:
    explicit ProCiteProgress(ImportFile& file) : m_file(file) {}

    void Show(const ImportCounts& counts) {
        if (m_file.Size() == 0) {
            return;
        }
        const int percent = m_file.Percent();
        const std::uint32_t notDone = counts.done < 1 ? 0 : counts.notDone;
        const bool changed = percent != m_percent ||
                             (percent == 0 && (counts.done != m_done || notDone != m_notDone));
        if (!changed) {
            return;
        }
        m_percent = percent;
        m_done = counts.done;
        m_notDone = notDone;
        m_file.ShowProgressText(percent, counts.done, notDone);
    }

private:
    ImportFile& m_file;
    int m_percent = 555;
    std::uint32_t m_done = 0;
    std::uint32_t m_notDone = 0;
};

} // namespace

std::uint32_t ImportProCite(ImportJob& job) {
    return RunFileImport(job, [&](ImportFile& file, ImportCounts& counts) {
        ProCiteReader reader(job, counts);
        ProCiteProgress progress(file);
        std::string token;
        bool inAngle = false;
        bool inQuotes = false;
        char byte = 0;
        for (;;) {
            if (file.StopRequested()) {
                return;
            }
            if (!file.ReadByte(byte)) {
                break;
            }
            bool handled = true;
            if (byte == '\n') {
                inAngle = false;
                inQuotes = false;
                token.clear();
                handled = reader.HandleToken(kLineEnd, false);
            } else if (byte == '<' && !inQuotes) {
                inAngle = true;
            } else if (byte == '>' && !inQuotes) {
                if (inAngle) {
                    handled = reader.HandleToken(file.Decode(token), true);
                    token.clear();
                    inAngle = false;
                }
            } else if (byte == '"' && !inAngle) {
                if (inQuotes) {
                    handled = reader.HandleToken(file.Decode(token), false);
                    token.clear();
                }
                inQuotes = !inQuotes;
            } else if (inQuotes || inAngle) {
                token += byte;
            }
            if (!handled) {
                return; // the title under construction goes with the reader
            }
            progress.Show(counts); // after the byte, so the counts include its record
        }
        reader.Finish();
        file.Complete();
        if (counts.done == 0 && file.Size() > 0 && !reader.SawDefinition()) {
            // Nothing is told (a malformed file is not reported), but the run's end says why
            // nothing was stored.
            file.NotThisFormat({});
        }
    });
}

} // namespace vellox
