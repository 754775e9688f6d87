// Bibliant - personal reference manager.
// Title files and their repository PDFs on disk: deleting, moving, replacing a title file,
// copying the attached PDF beside it, and the import log file. Every path is built from the
// files root, a checked folder member and a checked file name, so nothing reaches outside the
// library's folder. These run on the main thread, except MoveTitleFile, which the bulk-move
// worker also calls.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vellox {

class CTitle;

// Where the PDF copy shows its progress and asks whether to stop, and where ReplaceTitle
// reports what went wrong after the title itself was stored.
class TitleFileProgress {
public:
    virtual ~TitleFileProgress() = default;
    // An empty text clears the progress display.
    virtual void ShowProgressText(const std::u16string& text) = 0;
    // True when the user asked to stop (Escape) since the last call.
    virtual bool CopyCancelled() = 0;
    virtual void ReportToLog(const std::u16string& text) = 0;
};

// A folder member that stays inside the library: empty, or names separated and ended by "\",
// none of them empty, "." or "..", none holding "/" or a NUL.
bool IsSafeFolder(std::u16string_view folder);
// A file name that stays in its folder: not empty, ".", "..", and without "/", "\" or NUL.
bool IsSafeFileName(std::u16string_view name);

// The record's title file name: its file name member, or MakeTitleFileName() when that is
// empty.
std::u16string TitleFileNameOf(const CTitle& record);
// The repository PDF name: the title file name cut before its last "." and ".pdf"; empty
// when that name is empty or has no ".". The file name member wins over the computed name, so
// a record whose file was given another name (a "/copy/" move) keeps finding its PDF after
// the library is loaded again.
std::u16string RepositoryPdfName(const CTitle& record);

bool DeleteTitleFile(const CTitle& record, const std::filesystem::path& filesRoot,
                     std::u16string& error);
// A missing repository PDF is not an error.
bool DeleteRepositoryPdf(const CTitle& record, const std::filesystem::path& filesRoot,
                         std::u16string& error);
// Renames the title file (and its repository PDF) into `destinationFolder`, never over an
// existing file: a taken name gives the Title the prefix "/copy/1/", then "/copy/2/" and so on.
// On success the file name member is the new name; the folder member is the caller's to set.
// On failure the record and both files are as they were.
bool MoveTitleFile(CTitle& record, const std::filesystem::path& filesRoot,
                   std::u16string_view destinationFolder, std::u16string& error);
// Copies the file named by the Pdf field to the repository PDF path, never over an existing
// file; the copy is written under a temporary name and renamed into place, so a cancelled or
// failed copy leaves nothing behind. `hasError` is false only when the Pdf file is missing.
bool CopyPdfIntoRepository(const CTitle& record, const std::filesystem::path& filesRoot,
                           std::u16string& error, TitleFileProgress& progressTarget,
                           bool& hasError);
// Replaces the title file of `old` by a new title file of `replacement`. The old file is moved
// into a backup folder beside it (kReplacingPrefix) while the new one is written; a failed
// save moves it back, and a crash in between is repaired by the next load of the library
// (RecoverReplaceBackup). On success the file name member of `replacement` is its new file
// name and the repository PDF follows the record (failures there go to the log).
bool ReplaceTitle(const CTitle& old, CTitle& replacement, const std::filesystem::path& filesRoot,
                  std::u16string& error, TitleFileProgress& statusWindow);
// Appends `text` and "\n" to the file at `path` (created when missing, never truncated). The
// path "nul" (any case) is the null device.
bool AppendToLogFile(std::u16string_view path, std::u16string_view text);

// The backup folders of ReplaceTitle start with this; the loader does not read them as
// library folders but restores them.
inline constexpr char kReplacingPrefix[] = ".vellox-replacing-";

namespace detail {
// For tests only: called by ReplaceTitle at stage 1 (the old file moved aside) and stage 2
// (the new file written, the backup not yet removed).
extern void (*replaceTitleStageHook)(int stage);
} // namespace detail

} // namespace vellox
