// Bibliant - personal reference manager.
// The import dialog's logic and its worker, and the result-range chooser.
#include "import/ImportDialog.h"

#include "platform/config_store.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "platform/ui.h"
#include "store/CTitle.h"
#include "store/save_title.h"
#include "styles/text/string_tools.h"

#include <charconv>
#include <filesystem>
#include <memory>

namespace vellox {

CImportDialog::CImportDialog(Ui& ui, MainThread& mainThread, LibraryTitles& titles,
                             ImportPdfRequest importPdf)
    : m_ui(ui), m_mainThread(mainThread), m_titles(titles), m_importPdf(std::move(importPdf)),
      m_worker(mainThread) {}

CImportDialog::~CImportDialog() {
    // The worker slot, destroyed first, waits for the thread while keeping the main thread's
    // queue moving, so a worker blocked in a call to the main thread can finish.
    m_windowState.store(kImportWindowDestroyed);
}

bool CImportDialog::Open(std::u16string_view modeWord) {
    m_sources = SourcesForMode(modeWord);
    if (m_sources.empty()) {
        return false;
    }
    m_showFormat = m_sources.front()->name == kSourceTextFile;
    m_showFile = m_sources.front()->name != kSourcePdfComputer;
    if (m_showFormat && formatTemplate.empty()) {
        formatTemplate = kTextFileTemplates[0];
    }
    m_lastFolder.clear();
    std::u16string folder;
    std::error_code ec;
    if (ReadConfigValue(kImportDialogKey, kImportLastFolderValue, folder) && !folder.empty() &&
        std::filesystem::is_directory(ToUtf8(folder), ec)) {
        m_lastFolder = folder;
    }
    SelectSource(0);
    return true;
}

void CImportDialog::RememberFolderOf(const std::u16string& path) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(ToUtf8(path), ec).parent_path();
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        return; // a path typed wrong leaves the last good folder
    }
    const std::u16string text = FromUtf8(folder.string());
    if (text != m_lastFolder) {
        m_lastFolder = text;
        // A settings file that cannot be written costs only the convenience.
        WriteConfigValue(kImportDialogKey, kImportLastFolderValue, text);
    }
}

void CImportDialog::SelectSource(int index) {
    m_selected = index >= 0 && index < static_cast<int>(m_sources.size()) ? index : -1;
    Changed();
}

std::u16string CImportDialog::HelpRtf() const {
    return m_selected < 0 ? std::u16string() : SourceHelpRtf(*m_sources[m_selected]);
}

std::vector<std::u16string> CImportDialog::FormatChoices() const {
    return {std::u16string(kTextFileTemplates[0]), std::u16string(kTextFileTemplates[1])};
}

void CImportDialog::Browse() {
    if (m_selected < 0 || m_sources[m_selected]->defaultExtension.empty()) {
        return;
    }
    const ImportSource& source = *m_sources[m_selected];
    FileChoice choice;
    choice.title = Message(kMsgOpen);
    choice.filter = SourceFileFilter(source);
    choice.defaultExtension = source.defaultExtension;
    choice.initialPath = filePath.empty() ? m_lastFolder : filePath;
    std::vector<std::u16string> files = m_ui.ChooseFiles(choice);
    if (!files.empty()) {
        filePath = files.front();
        RememberFolderOf(filePath);
        Changed();
    }
}

bool CImportDialog::Start() {
    if (IsRunning()) {
        return false;
    }
    if (m_selected < 0) {
        m_ui.ShowMessage(Message(kMsgChooseImportSource), MessageKind::Information);
        return false;
    }
    const ImportSource& source = *m_sources[m_selected];
    if (source.name != kSourcePdfComputer && filePath.empty()) {
        m_ui.ShowMessage(text::kChooseImportFile, MessageKind::Information);
        return false;
    }
    const std::u16string format = Trim(formatTemplate);
    if (source.name == kSourceTextFile && format.empty()) {
        m_ui.ShowMessage(text::kChooseImportFormat, MessageKind::Information);
        return false;
    }
    if (m_ui.AskOkCancel(Message(kMsgStartImport)) != Answer::Ok) {
        return false;
    }
    if (source.name != kSourcePdfComputer) {
        RememberFolderOf(filePath);
    }
    m_worker.Join(); // the thread of the last run, if it has not been collected yet
    m_running.store(1);
    m_cancel.store(0);
    m_deferredSync.emplace();
    const std::u16string path = filePath;
    const std::u16string name(source.name);
    if (!m_worker.Start("Vellox_RIMP", [this, path, name, format, roots = walkRoots](WorkerSlot&) {
            RunWorker(path, name, format, roots);
        })) {
        m_running.store(0);
        m_deferredSync.reset();
        m_ui.ShowMessage(Message(kMsgThreadError), MessageKind::Error);
        return false;
    }
    Changed();
    return true;
}

bool CImportDialog::Hide() {
    if (IsRunning()) {
        if (m_ui.AskOkCancel(Message(kMsgCancelImport)) == Answer::Ok) {
            m_cancel.store(1);
        }
        return false;
    }
    WaitForWorker(m_worker.Done(), -1, m_ui, m_mainThread);
    return true;
}

std::u16string CImportDialog::HideCaption() const {
    return IsRunning() ? text::kCancelCaption : text::kHideCaption;
}

void CImportDialog::WaitForImport() {
    WaitForWorker(m_worker.Done(), -1, m_ui, m_mainThread);
    m_worker.Join();
}

void CImportDialog::Changed() {
    if (onStateChanged) {
        onStateChanged();
    }
}

// ---- The worker ---------------------------------------------------------------------------------

void CImportDialog::RunWorker(const std::u16string& path, const std::u16string& source,
                              const std::u16string& format,
                              const std::vector<std::u16string>& roots) {
    ImportJob job{*this, m_windowState, m_cancel, path, source, format};
    job.walkRoots = roots;
    std::uint32_t count = 0;
    try {
        count = RunImporter(job);
    } catch (...) {
        // The importers catch their own failures; nothing may escape the thread.
    }
    ImportCounts counts = job.counts;
    counts.done = count;
    // Every title of the run reaches the disk before the count is told.
    m_mainThread.Send([this] { m_deferredSync.reset(); });
    SetStatus({});
    if (m_windowState.load() != kImportWindowDestroyed) {
        // A run that stored nothing says why on the line below the count.
        Tell(count == 0 ? text::kNothingImported + (u"\n" + NothingImportedReason(counts, source))
                        : Message(kMsgTitlesImported) + u"\n" + FromNumber(count));
    }
    m_mainThread.Send([this, counts] {
        m_lastCounts = counts;
        m_running.store(0);
        if (m_windowState.load() != kImportWindowDestroyed) {
            Changed();
        }
    });
}

void CImportDialog::Tell(const std::u16string& text) {
    m_mainThread.Send([&] {
        if (m_windowState.load() != kImportWindowDestroyed) {
            m_ui.ShowMessage(text, MessageKind::Information);
        }
    });
}

bool CImportDialog::Ask(const std::u16string& text) {
    bool ok = false;
    m_mainThread.Send([&] {
        ok = m_windowState.load() != kImportWindowDestroyed && m_ui.AskOkCancel(text) == Answer::Ok;
    });
    return ok;
}

void CImportDialog::SetStatus(const std::u16string& text) {
    m_mainThread.Send([&] {
        m_status = text;
        if (m_windowState.load() != kImportWindowDestroyed) {
            Changed();
        }
    });
}

bool CImportDialog::StoreTitle(const CTitle& title) {
    bool stored = false;
    m_mainThread.Send([&] {
        // The library keeps this one copy; the importer goes on with its object. Reports go to
        // the null log and the log; a PDF copy shows on the status line and stops when the
        // run is cancelled (asking the Ui lets the dialog's Cancel through meanwhile).
        std::u16string report;
        StatusLineProgress progress(m_titles, [this] {
            const bool asked = m_ui.ProgressCancelled();
            return asked || m_cancel.load() != 0;
        });
        stored = m_titles.SaveNewTitle(CloneTitle(title), u"nul", report, &progress,
                                       m_deferredSync ? &*m_deferredSync : nullptr);
    });
    return stored;
}

bool CImportDialog::ImportPdf(const std::u16string& path) {
    if (!m_importPdf) {
        m_mainThread.Send([this] { m_titles.Report(text::kNotImplementedYet, false); });
        return false;
    }
    return m_importPdf(path, [this] {
        return m_cancel.load() != 0 || m_windowState.load() == kImportWindowDestroyed;
    });
}

// ---- The result-range chooser -------------------------------------------------------------------

namespace {

// A signed 64-bit decimal number, surrounding white space allowed; false when the text is
// empty or not a number.
bool ReadNumber(std::u16string_view text, long long& value) {
    std::string digits;
    for (char16_t c : Trim(text)) {
        if (c > 0x7F) {
            return false;
        }
        digits += static_cast<char>(c);
    }
    if (digits.empty()) {
        return false;
    }
    const char* end = digits.data() + digits.size();
    auto [next, error] = std::from_chars(digits.data(), end, value);
    return error == std::errc() && next == end;
}

std::u16string MaximumText(long long largest) {
    std::u16string text = text::kMaximumIs;
    return text.replace(text.find(u"%I64d"), 5, FromNumber(largest));
}

} // namespace

CGetImportRangeDlg::CGetImportRangeDlg(std::u16string message, long long& first, long long& last,
                                       long long largest, bool lockFirst)
    : m_message(std::move(message)), m_first(first), m_last(last), m_largest(largest),
      m_lockFirst(lockFirst) {}

std::u16string CGetImportRangeDlg::FromText() const {
    return FromNumber(m_first + 1);
}

std::u16string CGetImportRangeDlg::ToText() const {
    return FromNumber(m_last + 1);
}

bool CGetImportRangeDlg::OnOk(std::u16string_view fromText, std::u16string_view toText,
                              std::u16string& error, Field& focus) {
    // A text that is not a number reads as an empty field would: there is nothing to take.
    long long from = 0, to = 0;
    focus = kFrom;
    if (!ReadNumber(fromText, from)) {
        error = text::kSpecifyMinimum;
        return false;
    }
    if (from <= 0) {
        error = text::kMinimumIsOne;
        return false;
    }
    if (from > m_largest) {
        error = MaximumText(m_largest);
        return false;
    }
    focus = kTo;
    if (!ReadNumber(toText, to)) {
        error = text::kSpecifyMaximum;
        return false;
    }
    if (to <= 0) {
        error = text::kMinimumIsOne;
        return false;
    }
    if (to > m_largest) {
        error = MaximumText(m_largest);
        return false;
    }
    if (from > to) {
        focus = kFrom;
        error = text::kMinimumAboveMaximum;
        return false;
    }
    m_first = from - 1;
    m_last = to - 1;
    error.clear();
    return true;
}

bool CGetImportRangeDlg::Run(Ui& ui) {
    RangeChoice choice;
    choice.message = m_message;
    choice.first = m_first;
    choice.last = m_last;
    choice.largest = m_largest;
    choice.lockFirst = m_lockFirst;
    for (;;) {
        if (!ui.ChooseRange(choice)) {
            return false;
        }
        if (m_lockFirst) {
            choice.first = m_first;
        }
        std::u16string error;
        Field focus = kFrom;
        if (OnOk(FromNumber(choice.first + 1), FromNumber(choice.last + 1), error, focus)) {
            return true;
        }
        ui.ShowMessage(error, MessageKind::Warning);
    }
}

} // namespace vellox
