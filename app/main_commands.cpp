// Bibliant - personal reference manager.
// The main window's command table, keyboard routing, node labels, previews, the style choice
// and the Find Citations query.
#include "addin/addin_registration.h"
#include "app/CSearchDlg.h"
#include "app/VELLOXDlg.h"
#include "app/command_ids.h"
#include "app/help_manual.h"
#include "app/search_results.h"
#include "app/vellox_lib.h"
#include "online/pdf_importer.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/notify.h"
#include "platform/system.h"
#include "platform/text_convert.h"
#include "platform/ui.h"
#include "search/cold_keywords.h"
#include "store/CTitle.h"
#include "store/field_table.h"
#include "store/title_file.h"
#include "styles/formatter.h"
#include "styles/rtf.h"
#include "styles/text/stan_tools.h"
#include "styles/text/string_tools.h"

namespace vellox {
namespace {

using namespace cmd;

// Menu commands that add a title, with the kind number they pass on.
struct NewTitleCommand {
    int command;
    int kind;
};
constexpr NewTitleCommand kNewTitleCommands[] = {
    {kNewJournalArticle, kKindJournalArticle},
    {kNewBook, kKindBook},
    {kNewThesis, kKindThesis},
    {kNewGenericTitle, kKindGenericTitle},
    {kNewConferenceProceeding, kKindConferenceProceeding},
    {kNewTrainingPortfolio, kKindTrainingPortfolio},
    {kNewResearchData, kKindResearchData},
    // The "Create New" menu sends the kind numbers themselves.
    {kKindJournalArticle, kKindJournalArticle},
    {kKindBook, kKindBook},
    {kKindThesis, kKindThesis},
    {kKindGenericTitle, kKindGenericTitle},
    {kKindConferenceProceeding, kKindConferenceProceeding},
    {kKindTrainingPortfolio, kKindTrainingPortfolio},
};

// Commands whose work is done by parts that are not built in yet: the catalogue search, the online
// resources and the feeds.
constexpr int kLaterCommands[] = {kFindBooks, kOnlineResources, kRssFeeds, kRecentFeeds};

// The import commands and the mode word each opens the import dialog with.
struct ImportCommand {
    int command;
    const char16_t* modeWord;
};
constexpr ImportCommand kImportCommands[] = {
    {kImportEndNote, u"EndNote"},
    {kImportMedlars, u"MEDLARS"},
    {kImportWeb, u"WEB"},
    {kImportTextFile, u"TEXT"},
    {kImportPdfFile, u"pdffile"},
    {kImportPdfFolder, u"pdffolder"},
    {kImportPdfComputer, u"pdfcomputer"},
};

bool SameAuthors(const CTitle& a, const CTitle& b) {
    const auto& x = a.Authors();
    const auto& y = b.Authors();
    if (x.size() != y.size()) {
        return false;
    }
    for (size_t i = 0; i < x.size(); ++i) {
        if (!EqualsNoCase(x[i], y[i])) {
            return false;
        }
    }
    return true;
}

// Appends a block of text, ending it in a line feed unless it ends in one already.
void AppendBlock(std::u16string& out, const std::u16string& block) {
    out += block;
    if (!block.empty() && block.back() != u'\n') {
        out += u'\n';
    }
}

} // namespace

// Tests run in a fixed order and the first match wins: new-title table, later commands, Move To
// Folder, recent-library range, style range, import table, then the switch. A number in an earlier
// table never reaches a later test.
CVELLOXDlg::CommandResult CVELLOXDlg::OnCommand(int command) {
    // The selection is read once, before any command runs. Review, the Delete key, rename and
    // delete folder all act on this node.
    const NodeId selected = m_tree.Selected();
    for (const NewTitleCommand& entry : kNewTitleCommands) {
        if (entry.command == command) {
            AddNewTitle(entry.kind);
            return CommandResult::Done;
        }
    }
    for (int later : kLaterCommands) {
        if (later == command) {
            WriteLog(text::kNotImplementedYet, false);
            return CommandResult::NotAvailable;
        }
    }
    // Move To Folder shares its number with the ninth recent library; the explicit command
    // is kept, as the tree's context menu relies on it.
    if (command == kMoveTitles) {
        MoveSelectedTitles();
        return CommandResult::Done;
    }
    // The offset from the first number is the recent-library index, so kRecentFirst + 2 opens
    // recent library 2.
    if (command >= kRecentFirst && command <= kRecentLast) {
        OpenRecentLibrary(command - kRecentFirst);
        return CommandResult::Done;
    }
    // The style index is the offset in the same way: kStyleFirst + 5 chooses the style at index 5
    // of the style list.
    if (command >= kStyleFirst && command <= kStyleLast) {
        ChooseStyle(command - kStyleFirst);
        return CommandResult::Done;
    }
    for (const ImportCommand& entry : kImportCommands) {
        if (entry.command == command) {
            return OnImportCommand(entry.modeWord);
        }
    }
    // Shared fallback for view requests the view declines or has no view for. It only writes to
    // the status line (no message box) and reports NotAvailable instead of Done.
    auto notAvailable = [this] {
        WriteLog(text::kNotImplementedYet, false);
        return CommandResult::NotAvailable;
    };
    switch (command) {
    case kSelectLibrary:
        SelectLibrary();
        break;
    case kCloseLibrary:
        // Closing a library is opening the empty path.
        OpenLibrary(u"");
        break;
    case kCreateLibrary:
        CreateLibrary(u"");
        break;
    case kLibraryStatistics:
        ShowLibraryStatistics();
        break;
    case kStartupWizard:
        RunStartupWizard();
        break;
    case kHide:
        // Both a missing view and a view that cannot minimise end as NotAvailable.
        if (!m_view || !m_view->MinimiseWindow()) {
            return notAvailable();
        }
        break;
    case kExit:
        Shutdown();
        break;
    case kInstallAddin:
        m_ui.ShowMessage(RegisterAddin() ? text::kAddinInstalled : text::kAddinNotInstalled,
                         MessageKind::Information);
        break;
    case kUninstallAddin:
        m_ui.ShowMessage(UnregisterAddin() ? text::kAddinUninstalled : text::kAddinNotUninstalled,
                         MessageKind::Information);
        break;
    case kPaste:
        m_ui.ShowMessage(text::kNotImplementedYet, MessageKind::Information);
        break;
    case kSelectAll:
        TickAll(true);
        break;
    case kDeselectAll:
        TickAll(false);
        break;
    case kReview:
        EditTitle(selected);
        break;
    case kDeleteTitles:
        DeleteSelectedTitles();
        break;
    case kDeleteKey:
        // The Delete key becomes a second command through OnCommand itself. A selected folder
        // gives kDeleteFolder. A selected title, or no selection at all, gives kDeleteTitles.
        return OnCommand(selected != FolderTree::kNone && m_tree.IsFolder(selected)
                             ? kDeleteFolder
                             : kDeleteTitles);
    case kFindArticles:
    case kFindArticlesQuiet:
        // Both entries open the literature search with an empty query and neither the Google
        // Scholar nor the citation flag.
        if (!m_view || !m_view->OpenLiteratureSearch(u"", false, false)) {
            return notAvailable();
        }
        break;
    case kSearchBibliant: {
        CSearchDlg dialog(*this, m_ui);
        dialog.DoModal(); // needs an open library: message 175 otherwise
        break;
    }
    case kCreateFolder:
        // The folder dialog (name and place) is a view; it calls CreateFolder itself.
        if (!RequireOpenLibrary(true)) {
            return CommandResult::Done;
        }
        if (!m_view || !m_view->RunFolderDialog()) {
            return notAvailable();
        }
        break;
    case kRenameFolder:
        RenameFolder(selected);
        break;
    case kDeleteFolder:
        DeleteFolder(selected);
        break;
    case kFindCitations:
        // FindCitations chooses its own result, so it returns instead of breaking to the final
        // Done.
        return FindCitations();
    case kHelpContents:
    case kHelpIndex:
    case kHelpFinder:
    case kHelp:
        // All four help commands open the same front page.
        return ShowHelpTopic(kHelpFrontPage);
    case kAbout:
        if (!m_view || !m_view->ShowAbout()) {
            return notAvailable();
        }
        break;
    case kOnlineSettings:
        if (!m_view || !m_view->RunOnlineSettings()) {
            return notAvailable();
        }
        break;
    case kChooseStyleDialog: {
        std::optional<int> index;
        if (!m_view || !m_view->RunStyleChooser(index)) {
            return notAvailable();
        }
        // nullopt means the chooser was closed without a choice. The style stays as it is and the
        // command still counts as Done.
        if (index) {
            ChooseStyle(*index);
        }
        break;
    }
    default:
        // Any number not handled above is Unknown, so no command runs.
        return CommandResult::Unknown;
    }
    return CommandResult::Done;
}

// Follows OnCommand's own routes. The later commands are never available, and the
// literature-search commands are available only when the view has that search. Everything else
// reports true, even where the view may still decline the request when it runs.
bool CVELLOXDlg::CommandAvailable(int command) const {
    for (int later : kLaterCommands) {
        if (later == command) {
            return false;
        }
    }
    switch (command) {
    case kFindArticles:
    case kFindArticlesQuiet:
    case kFindCitations:
        return m_view && m_view->HasLiteratureSearch();
    default:
        return true;
    }
}

// Returns 0 for keys with no accelerator. Alt+X needs Ctrl up, and the Ctrl letters need Alt up,
// so Ctrl+Alt combinations map to nothing.
int CVELLOXDlg::AcceleratorCommand(const KeyPress& press) {
    switch (press.key) {
    case Key::Delete:
        return kDeleteKey;
    case Key::Enter:
        return kReview;
    case Key::F3:
        return kSelectLibrary;
    case Key::Letter:
        if (press.alt && !press.ctrl && press.letter == u'X') {
            return kExit;
        }
        if (press.ctrl && !press.alt) {
            switch (press.letter) {
            case u'B':
                return kNewBook;
            case u'O':
                return kNewConferenceProceeding;
            case u'A':
                return kNewJournalArticle;
            case u'T':
                return kNewThesis;
            case u'G':
                return kNewGenericTitle;
            case u'P':
                return kNewTrainingPortfolio;
            default:
                break;
            }
        }
        return 0;
    default:
        return 0;
    }
}

// Returns true when the key was used. Accelerators are tried first and only while the window is
// active. An active window therefore sends Enter to kReview through the accelerator, and the Enter
// case below is reached only when the window is inactive.
bool CVELLOXDlg::OnKey(const KeyPress& press, bool windowActive, bool inTree) {
    if (windowActive) {
        if (int command = AcceleratorCommand(press); command != 0) {
            OnCommand(command);
            return true;
        }
    }
    switch (press.key) {
    case Key::Escape:
        // While interruptible work runs, Escape only raises the flag that EscapeRequested reads.
        // Otherwise it hides the window.
        if (EscapeStopsWork()) {
            m_escapePressed.store(true);
            return true;
        }
        OnCommand(kHide);
        return true;
    case Key::Enter:
        if (!inTree) {
            return false;
        }
        OnCommand(kReview);
        return true;
    case Key::Insert:
        if (!inTree) {
            return false;
        }
        // Insert adds a title with kind 0, unlike the menu commands, which pass a kind from the
        // table.
        AddNewTitle(0);
        return true;
    case Key::Space:
        if (!inTree || m_tree.Selected() == FolderTree::kNone) {
            return false;
        }
        // Space flips the tick of the selected node, reading its current state from the tree.
        m_tree.SetTicked(m_tree.Selected(), !m_tree.IsTicked(m_tree.Selected()));
        return true;
    default:
        return false;
    }
}

// With no authors the label is the bare title, with no year. Otherwise it starts with the first
// author's citation surname. Two authors give "A" + kLabelAnd + "B", and three or more give the
// first surname + kLabelEtAl. A non-empty year is added as " (2001)", and the title follows after
// a space.
std::u16string CVELLOXDlg::TitleLabel(const CTitle& record) {
    const auto& authors = record.Authors();
    std::u16string title = record.GetField(field::kTitle);
    if (authors.empty()) {
        return title;
    }
    std::u16string label = CitationSurname(authors[0]);
    if (authors.size() == 2) {
        label += text::kLabelAnd + CitationSurname(authors[1]);
    } else if (authors.size() > 2) {
        label += text::kLabelEtAl;
    }
    if (const std::u16string year = record.GetField(field::kYear); !year.empty()) {
        label += u" (" + year + u")";
    }
    return label + u" " + title;
}

// Empty when the node is gone or its title record is not found. Folders show their stored name and
// titles show TitleLabel.
std::u16string CVELLOXDlg::NodeLabel(NodeId node) {
    if (!m_tree.Exists(node)) {
        return {};
    }
    if (m_tree.IsFolder(node)) {
        return m_tree.Name(node);
    }
    const CTitle* record = TitleOfNode(node);
    return record ? TitleLabel(*record) : std::u16string();
}

std::u16string CVELLOXDlg::FolderPreviewText(NodeId folder) const {
    if (!m_tree.Exists(folder) || !m_tree.IsFolder(folder)) {
        return {};
    }
    // The root's stored name is not shown. The preview always calls it the main library folder.
    const std::u16string name = folder == m_tree.Root()
                                    ? std::u16string(text::kMainLibraryFolderName)
                                    : m_tree.Name(folder);
    const int count = m_tree.TitleCount(folder);
    // The second argument makes the plural: a count of 1 adds nothing, while 0 or 3 adds "s".
    return name + u"\n" +
           FormatMessage(text::kFolderTitleCount, {FromNumber(count), count == 1 ? u"" : u"s"});
}

// Builds the preview from the formatted entry, the folder line, one line per copy of the same
// title in another folder, the UUID line and the optional blocks. Missing nodes and records give
// an empty preview, and folders give only the folder text.
CVELLOXDlg::Preview CVELLOXDlg::PreviewOf(NodeId node) {
    Preview preview;
    if (!m_tree.Exists(node)) {
        return preview;
    }
    if (m_tree.IsFolder(node)) {
        preview.text = FolderPreviewText(node);
        return preview;
    }
    const CTitle* record = TitleOfNode(node);
    if (!record) {
        return preview;
    }
    preview.background = record->Colour();
    std::u16string entry;
    // The record is formatted as reference number 1 in the chosen formatting style. The same call
    // fills the plain entry and any warning.
    preview.entryRtf =
        FormatReference(m_store.Titles(), record, 1, &m_app.Styles().GetFormattingStyle(), &entry,
                        &preview.warning);
    std::u16string& out = preview.text;
    out = entry;
    // entryLength marks where the entry ends inside the text, before the folder line is added.
    preview.entryLength = entry.size();
    // An empty folder name stands for the main library folder.
    auto folderText = [](const std::u16string& folder) {
        return folder.empty() ? std::u16string(text::kMainLibraryFolderName) : folder;
    };
    out += folderText(record->Folder()) + u"\n";
    const std::u16string title = record->GetField(field::kTitle);
    const int count = m_store.Titles().GetCount();
    for (int i = 0; i < count; ++i) {
        const CTitle* other = m_store.Titles().GetAt(i);
        // The cheap tests first: the preview is built again whenever its record may change.
        if (!other || other == record || other->Authors().size() != record->Authors().size() ||
            IsInDeletedItems(other->Folder()) || EqualsNoCase(other->Folder(), record->Folder()) ||
            !EqualsNoCase(other->GetField(field::kTitle), title) || !SameAuthors(*other, *record)) {
            continue;
        }
        // The reported number is the copy's one-based position in the title list, so the entry at
        // index 4 shows as 5.
        out += FormatMessage(text::kAlsoCataloged, {FromNumber(i + 1)}) +
               folderText(other->Folder()) + u"\n";
    }
    out += FormatMessage(text::kUuidLine, {record->Uuid()});
    if (const std::u16string abstract = record->GetField(field::kAbstract); !abstract.empty()) {
        // AppendBlock adds the closing line feed only when a block lacks one, so blocks never run
        // together.
        AppendBlock(out, abstract);
    }
    if (const std::u16string notes = record->GetField(field::kNotes); !notes.empty()) {
        AppendBlock(out, std::u16string(text::kNotesHeading) + u"\n" + notes);
    }
    if (const std::u16string aff = record->GetField(field::kAffiliations); !aff.empty()) {
        AppendBlock(out, std::u16string(text::kAffiliationsHeading) + u"\n" + aff);
    }
    return preview;
}

// The preview is rebuilt only while m_previewStale is set, and the flag is cleared after each
// rebuild. Repeated calls between changes return the same cached value.
const CVELLOXDlg::Preview& CVELLOXDlg::CurrentPreview() {
    if (m_previewStale) {
        m_preview = PreviewOf(m_tree.Selected());
        m_previewStale = false;
    }
    return m_preview;
}

void CVELLOXDlg::ShowPreview() {
    // The view is told about the change before the cache is read. Each call writes the cached
    // warning to the log again, even when the preview was not rebuilt.
    PreviewChanged();
    CurrentPreview();
    if (!m_preview.warning.empty()) {
        WriteLog(m_preview.warning, true);
    }
}

void CVELLOXDlg::TickAll(bool ticked) {
    // With nothing below the root, the user gets the no-titles message and no tick changes.
    if (m_tree.Children(m_tree.Root()).empty()) {
        m_ui.ShowMessage(Message(kMsgNoTitles), MessageKind::Information);
        return;
    }
    // Only the root's tick is set here. What this does to the nodes below is left to FolderTree.
    m_tree.SetTicked(m_tree.Root(), ticked);
}

// Returns false for an index with no style, for the style already chosen and for a choice
// StyleContext refuses. Only a successful choice updates the name, the preview, the search report
// and the view.
bool CVELLOXDlg::ChooseStyle(int index) {
    StyleContext& styles = m_app.Styles();
    const CStyle* style = styles.Styles().GetAt(index);
    if (!style) {
        return false;
    }
    // An empty name means no style has been chosen yet, so any style passes. The name is compared
    // ignoring case.
    if (!m_styleName.empty() && EqualsNoCase(m_styleName, style->Name())) {
        return false;
    }
    // The description balloon appears before the choice is made, so it shows even when
    // ChooseStyleAt then fails.
    ShowStatusBalloon(style->GetField(CStyle::kDescription));
    if (!styles.ChooseStyleAt(index)) {
        return false;
    }
    SetChosenStyleName(style->Name());
    ShowPreview();
    m_search->Run(); // the report is rebuilt in the new style
    if (m_view) {
        m_view->StyleChosen();
    }
    return true;
}

// Characters that IsWordChar rejects are cut from both ends of the title. Square brackets are
// dropped anywhere inside it. The first author's text before its first comma is then added,
// trimmed: "Smith, John" gives " author:Smith", and a name without a comma is used whole, since
// find then returns npos.
std::u16string CVELLOXDlg::FindCitationsQuery(const CTitle& record) {
    std::u16string title = record.GetField(field::kTitle);
    size_t first = 0;
    size_t last = title.size();
    while (first < last && !IsWordChar(title[first])) {
        ++first;
    }
    while (last > first && !IsWordChar(title[last - 1])) {
        --last;
    }
    std::u16string query;
    for (size_t i = first; i < last; ++i) {
        if (title[i] != u'[' && title[i] != u']') {
            query += title[i];
        }
    }
    if (!record.Authors().empty()) {
        const std::u16string& author = record.Authors().front();
        query += u" author:" + Trim(std::u16string_view(author).substr(0, author.find(u',')));
    }
    return query;
}

CVELLOXDlg::CommandResult CVELLOXDlg::FindCitations() {
    const NodeId node = m_tree.Selected();
    // The selection must be an existing title node. No selection or a folder gets the
    // select-an-article message.
    if (node == FolderTree::kNone || !m_tree.Exists(node) || m_tree.IsFolder(node)) {
        m_ui.ShowMessage(text::kSelectArticleFirst, MessageKind::Information);
        return CommandResult::Done;
    }
    const CTitle* record = TitleOfNode(node);
    if (!record) {
        m_ui.ShowMessage(Message(kMsgItemAlreadyDeleted), MessageKind::Warning);
        return CommandResult::Done;
    }
    // The citation search opens with both the Google Scholar flag and the citation flag set.
    if (!m_view || !m_view->OpenLiteratureSearch(FindCitationsQuery(*record), true, true)) {
        WriteLog(text::kNotImplementedYet, false);
        return CommandResult::NotAvailable;
    }
    return CommandResult::Done;
}

void CVELLOXDlg::StartupWizard() {
    // Only OK moves on. Cancel leaves the wizard without creating a library.
    if (m_ui.AskOkCancel(text::kWizardWelcome) == Answer::Ok) {
        ContinueStartupWizard();
    }
}

void CVELLOXDlg::ContinueStartupWizard() {
    std::error_code ec;
    std::filesystem::path folder = DocumentsFolder();
    // The error_code stops is_directory from throwing, so a failing check counts as no folder. The
    // program folder is used then, and also when no documents folder is known.
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
        folder = ProgramFolder();
    }
    // The library name is joined to the folder through UTF-8 and converted back to UTF-16 for
    // CreateLibrary.
    CreateLibrary(FromUtf8((folder / ToUtf8(text::kWizardLibraryName)).string()));
    if (!m_view || !m_view->HasLiteratureSearch()) {
        // No literature search to ask about the research area for.
        WriteLog(text::kNotImplementedYet, false);
        return;
    }
    m_ui.ShowMessage(text::kWizardContinue, MessageKind::Information);
    std::u16string area = text::kWizardDefaultArea;
    // Repeats until the prompt is cancelled, the library holds more than one record, or the user
    // declines to try again.
    for (;;) {
        const std::optional<std::u16string> answer = m_ui.PromptText(text::kWizardAreaPrompt, area);
        if (!answer) {
            return;
        }
        area = *answer;
        // A blank area gets a message, and the default area is searched for this round.
        if (Trim(area).empty()) {
            m_ui.ShowMessage(text::kWizardNoArea, MessageKind::Information);
            area = text::kWizardDefaultArea;
        }
        const bool lifeSciences = m_ui.AskYesNo(text::kWizardSubject) == Answer::Yes;
        // A yes to the life-sciences question turns the Google Scholar flag off, and a no turns it
        // on.
        m_view->OpenLiteratureSearch(area, !lifeSciences, false);
        int records = 0;
        // Counts the non-null entries of the whole title list.
        for (int i = 0; i < m_store.Titles().GetCount(); ++i) {
            records += m_store.Titles().GetAt(i) != nullptr;
        }
        // Two or more records end the wizard. Zero records pick the kWizardTooFewAny text and
        // exactly one picks kWizardTooFewMany, both between the same opening and try-again texts.
        if (records > 1) {
            m_ui.ShowMessage(text::kWizardFound, MessageKind::Information);
            m_ui.ShowMessage(text::kWizardGoodbye, MessageKind::Information);
            return;
        }
        const std::u16string again =
            std::u16string(text::kWizardTooFew) +
            (records == 0 ? text::kWizardTooFewAny : text::kWizardTooFewMany) +
            text::kWizardTryAgain;
        if (m_ui.AskOkCancel(again) != Answer::Ok) {
            return;
        }
    }
}

void CVELLOXDlg::OnFolderCountChanged(NodeId folder) {
    // The preview is rebuilt only when the changed folder is the one selected.
    if (folder != FolderTree::kNone && folder == m_tree.Selected()) {
        ShowPreview();
    }
}

bool CVELLOXDlg::OnStatusBalloonRequest(const std::u16string& text) {
    return ShowStatusBalloon(text);
}

// Requests the view does not carry out are reported as not built in yet.
CVELLOXDlg::CommandResult CVELLOXDlg::OnShowHtmlRequest(const std::u16string& path) {
    if (!m_view || !m_view->ShowHtmlFile(path)) {
        WriteLog(text::kNotImplementedYet, false);
        return CommandResult::NotAvailable;
    }
    return CommandResult::Done;
}

CVELLOXDlg::CommandResult CVELLOXDlg::OnFeedMarkRequest(int feedIndex, bool received) {
    if (!m_view || !m_view->MarkFeed(feedIndex, received)) {
        WriteLog(text::kNotImplementedYet, false);
        return CommandResult::NotAvailable;
    }
    return CommandResult::Done;
}

CVELLOXDlg::CommandResult CVELLOXDlg::OnReportLinkRequest(long start, long end) {
    // The character range is passed straight to the search report, and the request always counts
    // as Done.
    m_search->OnReportLink(start, end);
    return CommandResult::Done;
}

CVELLOXDlg::CommandResult CVELLOXDlg::OnImportCommand(const std::u16string& modeWord) {
    if (!m_view || !m_view->OpenImportDialog(modeWord)) {
        WriteLog(text::kNotImplementedYet, false);
        return CommandResult::NotAvailable;
    }
    return CommandResult::Done;
}

CVELLOXDlg::EscapeScope::EscapeScope(CVELLOXDlg& dlg) : m_dlg(dlg) {
    // Scopes may nest, and m_escapeScopes counts them. fetch_add returns the old count, so only
    // the outermost scope (old count 0) clears the flag.
    if (m_dlg.m_escapeScopes.fetch_add(1) == 0) {
        m_dlg.m_escapePressed.store(false); // a key pressed before the work is not for it
    }
}

CVELLOXDlg::EscapeScope::~EscapeScope() {
    // fetch_sub returns the old count, so 1 means the last scope is leaving. Clearing the flag
    // here keeps a late Escape from cancelling the next piece of work.
    if (m_dlg.m_escapeScopes.fetch_sub(1) == 1) {
        m_dlg.m_escapePressed.store(false);
    }
}

bool CVELLOXDlg::EscapeRequested() {
    // The progress dialog's cancel state is read only on the main thread. Other threads see only
    // the Escape flag.
    if (m_mainThread.IsMainThread() && m_ui.ProgressCancelled()) {
        return true;
    }
    return m_escapePressed.load();
}

bool CVELLOXDlg::OnImportPdfRequest(const std::u16string& path,
                                    const std::function<bool()>& cancelled) {
    // One PDF at a time, on the calling thread; its lines go to the log and the lookups'
    // progress to the status line.
    EscapeScope escape(*this);
    // The caller's `cancelled` is copied into the lambda and tested for emptiness before it is
    // called, so an empty function is allowed. Either it or Escape stops the import.
    PdfImporter importer(
        m_store, OnlineSettings::Load(), PdfImportSettings::Load(), ColdKeywords(),
        [this](const std::u16string& line) { WriteLog(line, true); },
        [this, cancelled] { return (cancelled && cancelled()) || EscapeRequested(); },
        [this](const std::u16string& text) { WriteLog(text, false); });
    importer.StoreThrough(m_mainThread, [this] { return EscapeRequested(); });
    return importer.ImportOnePdf(path);
}

} // namespace vellox
