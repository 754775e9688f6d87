// Bibliant - personal reference manager.
// Storing titles in the open library from the main window: new titles, edits, the PDF copy.
// The file work itself is in app/title_files.cpp; here are the questions, the reports and
// the bookkeeping of the title manager and the tree.
#include "app/VELLOXDlg.h"
#include "app/command_ids.h"
#include "app/vellox_lib.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "search/Journal.h"
#include "store/CTitle.h"
#include "styles/formatter.h"
#include "styles/text/string_tools.h"

#include <algorithm>

namespace vellox {
namespace {

struct KindNumber {
    int command;
    std::u16string_view keyword;
};

// Menu command numbers of the kinds; any other number is a journal article.
constexpr KindNumber kKindNumbers[] = {
    {cmd::kKindJournalArticle, u"article"},
    {cmd::kKindBook, u"book"},
    {cmd::kKindThesis, u"thesis"},
    {cmd::kKindGenericTitle, u"title"},
    {cmd::kKindConferenceProceeding, u"confpro"},
    {cmd::kKindTrainingPortfolio, u"traport"},
    {cmd::kKindResearchData, u"data"},
};

std::u16string_view KeywordOfKind(int kindNumber) {
    for (const KindNumber& kind : kKindNumbers) {
        if (kind.command == kindNumber) {
            return kind.keyword;
        }
    }
    return u"article";
}

// A folder answer in the library's form, with the closing "\" added when it is missing.
std::u16string NormalisedFolder(std::u16string folder) {
    if (!folder.empty() && folder.back() != u'\\') {
        folder += u'\\';
    }
    return folder;
}

// The application's journal list as the editor forms read it.
class LoadedJournals : public JournalSource {
public:
    LoadedJournals(const CJournalMan& journals, const JournalListLoader* loader)
        : m_journals(journals), m_loader(loader) {}

    int Count() const override { return m_journals.Count(); }

    bool Entry(int index, JournalChoice& entry) const override {
        const CJournal* journal = m_journals.Entry(index);
        if (!journal) {
            return false;
        }
        entry.title = journal->Title();
        // What an article's Journal field is completed with when it is set (the lookup).
        entry.name = journal->OtherName().empty() ? journal->Title() : journal->OtherName();
        entry.abbreviation = journal->Abbreviation();
        entry.issn = journal->Issn();
        return true;
    }

    bool Loading() const override { return m_loader && !m_loader->Finished(); }

private:
    const CJournalMan& m_journals;
    const JournalListLoader* m_loader;
};

} // namespace

bool CVELLOXDlg::RequireOpenLibrary(bool showMessage) {
    if (m_libraryOpen) {
        return true;
    }
    if (showMessage) {
        m_ui.ShowMessage(Message(kMsgNoLibraryLoaded), MessageKind::Information);
    }
    return false;
}

bool CVELLOXDlg::SaveNewTitle(CTitle* record, const std::u16string& logPath) {
    if (!record || !RequireOpenLibrary(false)) {
        return false;
    }
    if (logPath.empty()) {
        WriteLog(text::kSavingTitle, false);
    }
    // The status line shows the PDF copy's progress, and Escape in the window stops it: the
    // record is stored without its repository copy and the report says it was cancelled.
    std::u16string report;
    bool stored = false;
    {
        EscapeScope escape(*this);
        StatusLineProgress progress(m_store, [this] { return EscapeRequested(); });
        stored = m_store.SaveNewTitle(*record, logPath, report, &progress);
    }
    if (!report.empty()) {
        m_ui.ShowMessage(report, MessageKind::Error);
    }
    if (stored && logPath.empty() && record->GetField(u"Pdf").empty()) {
        WriteLog(text::kTitleSaved, false);
    }
    return stored;
}

// The editor form on `record`; false when cancelled. Only the fields the user changed are
// applied: a field that fills in others (Journal, Publisher, Edition) must not be undone by the
// unchanged blank fields after it. A field the record refuses is shown and the form opens
// again with the values typed.
bool CVELLOXDlg::EditRecordForm(CTitle& record, const std::u16string& caption) {
    const LoadedJournals journals(m_app.Journals(), m_app.JournalLoader());
    EditorForm form;
    form.caption = caption;
    form.kindName = record.GetTypeName();
    form.kindKeyword = record.GetTypeKeyword();
    form.colour = record.Colour();
    form.journals = &journals;
    // The application's chooser keeps the custom colours in the colours file.
    form.chooseColour = [this](uint32_t initial) -> std::optional<uint32_t> {
        uint32_t colour = initial;
        if (!m_app.ChooseColour(colour)) {
            return std::nullopt;
        }
        return colour;
    };
    for (const std::u16string& name : record.GetFieldNames(false)) {
        form.fields.emplace_back(name, record.GetField(name));
    }
    const std::vector<std::pair<std::u16string, std::u16string>> shown = form.fields;
    for (;;) {
        if (!m_ui.EditRecord(form)) {
            return false;
        }
        std::u16string refusal;
        for (const auto& field : form.fields) {
            const std::u16string& name = field.first;
            const std::u16string& value = field.second;
            auto before = std::find_if(shown.begin(), shown.end(),
                                       [&name](const auto& seen) { return seen.first == name; });
            if (before != shown.end() && before->second == value) {
                continue;
            }
            std::u16string error;
            if (!record.SetField(name, value, error) && refusal.empty()) {
                refusal = error.empty() ? name : error;
            }
        }
        record.SetColour(form.colour);
        if (refusal.empty()) {
            return true;
        }
        m_ui.ShowMessage(refusal, MessageKind::Warning);
    }
}

void CVELLOXDlg::RestoreLastKind(uint32_t kindNumber) {
    for (const KindNumber& kind : kKindNumbers) {
        if (static_cast<uint32_t>(kind.command) == kindNumber) {
            m_lastKind = kind.command;
            return;
        }
    }
}

void CVELLOXDlg::AddNewTitle(int kindNumber) {
    if (kindNumber == 0) {
        kindNumber = m_lastKind;
    } else {
        m_lastKind = kindNumber;
    }
    if (!RequireOpenLibrary(true)) {
        return;
    }
    std::unique_ptr<CTitle> record = CreateTitleByKeyword(KeywordOfKind(kindNumber));
    if (!record) {
        return;
    }
    while (EditRecordForm(*record, text::kNewCaption)) {
        if (StoreNewTitleInteractively(*record)) {
            return;
        }
    }
}

bool CVELLOXDlg::StoreNewTitleInteractively(CTitle& record) {
    std::u16string error;
    if (!record.Validate(error)) {
        m_ui.ShowMessage(error, MessageKind::Warning);
        return false;
    }
    std::u16string entry;
    FormatReference(m_store.Titles(), &record, 1, &m_app.Styles().GetFormattingStyle(), &entry);
    const std::u16string question =
        FormatMessage(Message(kMsgSaveThisTitle), {record.GetTypeName()}) + u"\n" + entry;
    if (m_ui.AskOkCancel(question) != Answer::Ok) {
        return false;
    }
    const NodeId selected = m_tree.Selected();
    const std::u16string preset = selected == FolderTree::kNone ? u"" : m_tree.FolderPath(selected);
    std::optional<std::u16string> folder =
        m_ui.ChooseFolder(text::kWhereToStore + record.GetShortDescription() + u"?", preset);
    if (!folder) {
        return false;
    }
    const std::u16string chosen = NormalisedFolder(*folder);
    if (!IsSafeFolder(chosen)) {
        m_ui.ShowMessage(Message(kMsgInvalidFolderName), MessageKind::Warning);
        return false;
    }
    record.SetFolder(chosen);
    return SaveNewTitle(&record);
}

void CVELLOXDlg::EditTitle(NodeId node) {
    if (node != FolderTree::kNone && m_tree.Exists(node) && m_tree.IsFolder(node)) {
        RenameFolder(node);
        return;
    }
    if (node == FolderTree::kNone || !m_tree.Exists(node)) {
        m_ui.ShowMessage(Message(kMsgNoTitlesSelected), MessageKind::Information);
        return;
    }
    const int index = m_tree.TitleIndex(node);
    CTitle* old = TitleOfNode(node);
    if (!old) {
        m_ui.ShowMessage(Message(kMsgItemAlreadyDeleted), MessageKind::Information);
        return;
    }
    std::unique_ptr<CTitle> copy = CloneTitle(*old);
    for (;;) {
        if (!EditRecordForm(*copy, text::kEditCaption)) {
            return;
        }
        std::u16string error;
        if (copy->IsBlank()) {
            m_ui.ShowMessage(Message(kMsgBlankTitle), MessageKind::Warning);
        } else if (!copy->Validate(error)) {
            m_ui.ShowMessage(error, MessageKind::Warning);
        } else {
            break;
        }
    }
    std::u16string error;
    EscapeScope escape(*this);
    StatusLineProgress progress(m_store, [this] { return EscapeRequested(); });
    if (!m_store.ReplaceTitle(index, copy, error, &progress)) {
        m_ui.ShowMessage(Message(kMsgItemNotUpdated) + u"\n" + error, MessageKind::Error);
    }
}

} // namespace vellox
