// Bibliant - personal reference manager.
// The import dialog's logic: the sources of the chosen import command, their help texts,
// the checks of Start, the "Vellox_RIMP" worker that runs the importer, Hide/Cancel and the
// final count. The view shows what this object holds and calls it; the worker reaches the
// user and the library only through the main thread, where the titles are stored through the
// open library's titles (store/save_title.h), one copy of each record.
#pragma once

#include "import/import_job.h"
#include "import/import_sources.h"
#include "platform/worker.h"
#include "store/title_file.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellox {

class LibraryTitles;
class MainThread;
class Ui;

// The program's PDF import request (one PDF file into the library): true when a title was
// stored. It runs on the import worker, so that the converter and the lookups never hold up
// the windows, and reaches the library through the main thread. `cancelled` turns true when
// the run is cancelled or the dialog closes; the request stops within a second then, even in
// the middle of a PDF. It may be asked on the worker and on the main thread.
using ImportPdfRequest =
    std::function<bool(const std::u16string& path, const std::function<bool()>& cancelled)>;

// The import dialog's settings: a subkey of the program's configuration key.
inline constexpr char16_t kImportDialogKey[] = u"Import";
// The folder of the file imported or chosen last; Browse starts there.
inline constexpr char16_t kImportLastFolderValue[] = u"LAST_FOLDER";

class CImportDialog : public ImportHost {
public:
    // Titles are stored into `titles`; PDF files go to `importPdf`, which, unset, answers that
    // the PDF import is not there yet ("Not implemented yet." on the status line).
    CImportDialog(Ui& ui, MainThread& mainThread, LibraryTitles& titles,
                  ImportPdfRequest importPdf = {});
    // Closing the window while an import runs: the importer notices and ends without a word;
    // the destructor waits for the worker.
    ~CImportDialog() override;
    CImportDialog(const CImportDialog&) = delete;
    CImportDialog& operator=(const CImportDialog&) = delete;

    // Lists the sources of the import command's mode word ("EndNote", "MEDLARS", "WEB", "TEXT",
    // "pdffile", "pdffolder", "pdfcomputer"; case ignored) and selects the first, and reads the
    // folder of the last file (LastFolder). False for an unknown word.
    bool Open(std::u16string_view modeWord);

    const std::vector<const ImportSource*>& Sources() const { return m_sources; }
    // Selects a source by its index in Sources(); -1 for none.
    void SelectSource(int index);
    int SelectedSource() const { return m_selected; }
    // The selected source's help as the rich text the dialog shows; empty without a source.
    std::u16string HelpRtf() const;
    // The text-file import shows the format field, preset with the two templates; the whole
    // computer has no file field.
    bool ShowsFormat() const { return m_showFormat; }
    bool ShowsFile() const { return m_showFile; }
    std::vector<std::u16string> FormatChoices() const;

    std::u16string filePath;
    std::u16string formatTemplate;
    // The folders the whole-computer PDF import walks instead of every local drive (the
    // command line's --root); empty: every drive.
    std::vector<std::u16string> walkRoots;

    // Browse: asks for a file with the source's filter, starting at the file in the field or,
    // when it is empty, in LastFolder(), and puts it into filePath. The chosen file's folder is
    // remembered, as is the file's folder at Start.
    void Browse();
    // The folder of the file chosen or imported last, by any import dialog of this user (also
    // of an earlier run of the program); empty when none was, or when it is gone.
    const std::u16string& LastFolder() const { return m_lastFolder; }
    // Start: the checks and their messages, the question, then the worker. False when no
    // import was started.
    bool Start();
    // Hide (or Cancel while an import runs). True when the dialog may close now.
    bool Hide();

    bool IsRunning() const { return m_running.load() != 0; }
    bool StartEnabled() const { return !IsRunning(); }
    // "&Hide", or "Cancel" while an import runs.
    std::u16string HideCaption() const;
    const std::u16string& StatusText() const { return m_status; }
    // Titles stored by the last run that ended, and its whole counts.
    std::uint32_t LastResult() const { return m_lastCounts.done; }
    const ImportCounts& LastCounts() const { return m_lastCounts; }
    // Waits (keeping the main thread's queue moving) until the running import has ended.
    void WaitForImport();

    // The view's hooks: the status line or the buttons changed (main thread).
    std::function<void()> onStateChanged;

    // ---- What the importers call (from the worker; carried out on the main thread) ----------
    void Tell(const std::u16string& text) override;
    bool Ask(const std::u16string& text) override;
    void SetStatus(const std::u16string& text) override;
    bool StoreTitle(const CTitle& title) override;
    bool ImportPdf(const std::u16string& path) override;

private:
    void RunWorker(const std::u16string& path, const std::u16string& source,
                   const std::u16string& format, const std::vector<std::u16string>& roots);
    void Changed();
    void RememberFolderOf(const std::u16string& path);

    Ui& m_ui;
    MainThread& m_mainThread;
    LibraryTitles& m_titles;
    ImportPdfRequest m_importPdf;
    std::vector<const ImportSource*> m_sources;
    int m_selected = -1;
    bool m_showFormat = false;
    bool m_showFile = true;
    std::u16string m_status;
    std::u16string m_lastFolder;
    ImportCounts m_lastCounts;
    // Title files of a run are flushed to the disk together when it ends; titles stored by
    // anyone else meanwhile are flushed at once.
    std::optional<DeferredTitleSync> m_deferredSync;
    // Shared with the worker: written by one side, polled by the other.
    std::atomic<int> m_windowState{kImportWindowCreated};
    std::atomic<int> m_running{0};
    std::atomic<int> m_cancel{0};
    WorkerSlot m_worker;
};

// The result-range chooser of the online searches: shows first+1 and last+1 and, on OK,
// checks what was typed against 1 and the largest acceptable value.
class CGetImportRangeDlg {
public:
    // Fields of the dialog, for the focus after a refused OK.
    enum Field { kFrom = 0, kTo = 1 };

    CGetImportRangeDlg(std::u16string message, long long& first, long long& last, long long largest,
                       bool lockFirst);

    const std::u16string& MessageText() const { return m_message; }
    bool FirstLocked() const { return m_lockFirst; }
    // The texts the fields start with.
    std::u16string FromText() const;
    std::u16string ToText() const;

    // OK with the typed texts: on success first and last are set (0-based) and true is
    // returned; otherwise `error` holds the message and `focus` the field to correct.
    bool OnOk(std::u16string_view fromText, std::u16string_view toText, std::u16string& error,
              Field& focus);

    // Runs the chooser through the Ui port until it is cancelled or accepted; messages of
    // refused values are shown and the chooser is offered again.
    bool Run(Ui& ui);

private:
    std::u16string m_message;
    long long& m_first;
    long long& m_last;
    long long m_largest;
    bool m_lockFirst;
};

} // namespace vellox
