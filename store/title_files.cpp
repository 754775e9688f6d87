// Bibliant - personal reference manager.
// Title files and repository PDFs on disk.
#include "store/title_files.h"

#include "platform/file_ops.h"
#include "platform/messages.h"
#include "platform/safe_write.h"
#include "platform/system.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"
#include "store/title_file.h"
#include "styles/text/string_tools.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace vellox {
namespace detail {
// Null until a caller sets it. Stage reads it on each call, so a hook set between two replacements
// takes effect only for the later one.
void (*replaceTitleStageHook)(int stage) = nullptr;
} // namespace detail

namespace {

// NextCopyTitle puts this prefix before a Title whose file name is taken, followed by the copy
// number and a slash, as in "/copy/2/".
constexpr char16_t kCopyPrefix[] = u"/copy/";
// Block size passed to SafeCopyFile for the PDF copy: 64 × 1024 = 65536 bytes per step.
constexpr size_t kCopyBlock = size_t{64} * 1024;

// Does nothing without a hook, so ReplaceTitle behaves the same whether or not a hook is set; with
// one, the hook receives the stage number.
void Stage(int stage) {
    if (detail::replaceTitleStageHook) {
        detail::replaceTitleStageHook(stage);
    }
}

// symlink_status looks at a link itself rather than its target, so a dangling symbolic link still
// counts as present and its name is not reused. An error in the status call gives false.
bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::u16string UnsafeFolderText() {
    return Message(kMsgInvalidFolderName);
}

// The folder of a record inside the files root, or false with the error for a folder member
// that would leave it.
bool FolderOf(std::u16string_view folder, const fs::path& filesRoot, fs::path& out,
              std::u16string& error) {
    // The folder text is checked before the path is built, so a member holding "..", "/" or a NUL
    // is never joined onto filesRoot.
    if (!IsSafeFolder(folder)) {
        error = UnsafeFolderText();
        return false;
    }
    out = filesRoot / FolderToPath(folder);
    return true;
}

// The Title with its "/copy/%d/" prefix counted up, or "/copy/1/" put in front.
std::u16string NextCopyTitle(const std::u16string& title) {
    // Example: "Heart" has no prefix and becomes "/copy/1/Heart".
    if (!StartsWith(title, kCopyPrefix)) {
        return kCopyPrefix + std::u16string(u"1/") + title;
    }
    // Trace for "/copy/3/Heart": removing the prefix leaves "3/Heart", slash is 1, the loop reads
    // the digit 3, rest becomes "Heart", and the result is "/copy/4/Heart".
    std::u16string rest = title;
    ReplaceAll(rest, kCopyPrefix, u"");
    size_t slash = rest.find(u'/');
    long long number = 0;
    // At most nine digits are read, and the first non-digit stops the count. So "/copy/x/Heart"
    // gives number 0 and the result "/copy/1/Heart".
    for (size_t i = 0; i < rest.size() && i < slash && i < 9; ++i) {
        if (rest[i] < u'0' || rest[i] > u'9') {
            break;
        }
        number = number * 10 + (rest[i] - u'0');
    }
    rest = slash == std::u16string::npos ? std::u16string() : rest.substr(slash + 1);
    return kCopyPrefix + FromNumber(number + 1) + u"/" + rest;
}

std::u16string SystemError(int errorNumber) {
    return SystemErrorText(errorNumber);
}

} // namespace

bool IsSafeFolder(std::u16string_view folder) {
    // An empty folder member means the files root itself and is accepted.
    if (folder.empty()) {
        return true;
    }
    // Requiring a trailing backslash guarantees that each find in the loop below finds one. No
    // segment therefore runs to npos, and start ends exactly at size(). Example: "A\B\" splits
    // into "A" and "B", while "A\\" yields an empty segment and is refused.
    if (folder.back() != u'\\') {
        return false;
    }
    size_t start = 0;
    while (start < folder.size()) {
        size_t end = folder.find(u'\\', start);
        if (!IsSafeFileName(folder.substr(start, end - start))) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool IsSafeFileName(std::u16string_view name) {
    // The view needs the explicit length 3 so that the NUL belongs to the search set; a literal
    // read up to its first NUL would leave it out.
    return !name.empty() && name != u"." && name != u".." &&
           name.find_first_of(std::u16string_view(u"/\\\0", 3)) == std::u16string_view::npos;
}

std::u16string TitleFileNameOf(const CTitle& record) {
    // The stored name wins, so a record whose file MoveTitleFile renamed keeps pointing at that
    // file. MakeTitleFileName is used only when nothing is stored.
    return record.FileName().empty() ? record.MakeTitleFileName() : record.FileName();
}

std::u16string RepositoryPdfName(const CTitle& record) {
    const std::u16string name = TitleFileNameOf(record);
    // rfind takes the last dot, so "a.b.x" gives "a.b.pdf".
    const size_t dot = name.rfind(u'.');
    if (name.empty() || dot == std::u16string::npos) {
        return {};
    }
    return name.substr(0, dot) + u".pdf";
}

bool DeleteTitleFile(const CTitle& record, const fs::path& filesRoot, std::u16string& error) {
    error.clear();
    fs::path folder;
    const std::u16string name = TitleFileNameOf(record);
    if (!FolderOf(record.Folder(), filesRoot, folder, error)) {
        return false;
    }
    const std::u16string description = record.GetShortDescription();
    // Both an unusable name and a missing file lead to the "does not exist" message below. Only a
    // failed unlink of an existing file reports the system error.
    if (IsSafeFileName(name) && Exists(folder / ToUtf8(name))) {
        if (unlink((folder / ToUtf8(name)).c_str()) == 0) {
            return true;
        }
        error = text::kCouldNotDeleteTitle;
        if (!description.empty()) {
            error += u" " + description;
        }
        error += u"\n" + SystemError(errno);
        return false;
    }
    if (!description.empty()) {
        // The description is shortened to 30 characters here, but it appears in full in the unlink
        // failure message above.
        error = u"\"" + ShortenWithEllipsis(description, 30) + u"\" - ";
    }
    error += Message(kMsgTitleDoesNotExist);
    return false;
}

bool DeleteRepositoryPdf(const CTitle& record, const fs::path& filesRoot, std::u16string& error) {
    error.clear();
    const std::u16string pdf = RepositoryPdfName(record);
    // The name is checked before the folder, so a record with no usable PDF name reports the
    // naming message even when its folder is also bad.
    if (pdf.empty() || !IsSafeFileName(pdf)) {
        error = Message(kMsgRepositoryNaming);
        return false;
    }
    fs::path folder;
    if (!FolderOf(record.Folder(), filesRoot, folder, error)) {
        return false;
    }
    const fs::path path = folder / ToUtf8(pdf);
    // Exists is tested first, so a missing PDF returns true with an empty error. Only an unlink
    // that fails on an existing file is reported.
    if (Exists(path) && unlink(path.c_str()) != 0) {
        error = text::kCouldNotDeletePdf + SystemError(errno);
        return false;
    }
    return true;
}

bool MoveTitleFile(CTitle& record, const fs::path& filesRoot, std::u16string_view destinationFolder,
                   std::u16string& error) {
    error.clear();
    fs::path oldFolder, newFolder;
    // Both folders are validated before anything on disk changes.
    if (!FolderOf(record.Folder(), filesRoot, oldFolder, error) ||
        !FolderOf(destinationFolder, filesRoot, newFolder, error)) {
        return false;
    }
    const std::u16string oldName = TitleFileNameOf(record);
    const std::u16string oldPdfName = RepositoryPdfName(record);
    if (!IsSafeFileName(oldName)) {
        error = Message(kMsgRepositoryNaming);
        return false;
    }
    const fs::path oldFile = oldFolder / ToUtf8(oldName);
    // The original Title is kept so that every failure path below can restore it after the loop
    // has added copy prefixes.
    const std::u16string oldTitle = record.StoredText(u"Title");
    std::error_code ec;
    // The error code is not checked. If the folder cannot be made, the rename below fails and
    // reports the system error.
    fs::create_directories(newFolder, ec);

    // The title file goes first, under the first free name; a name taken between the look and
    // the rename is met by the no-replace rename and the next copy number is tried.
    fs::path newFile;
    std::u16string newName;
    int errorNumber = 0;
    // Each pass either renames and stops, fails on an error other than EEXIST, or moves to the
    // next copy number. Example: if "Heart" is taken, "/copy/1/Heart" is tried, then
    // "/copy/2/Heart", and so on.
    for (;;) {
        newName = record.MakeTitleFileName();
        if (!IsSafeFileName(newName)) {
            record.SetStoredText(u"Title", oldTitle);
            error = Message(kMsgRepositoryNaming);
            return false;
        }
        newFile = newFolder / ToUtf8(newName);
        if (!Exists(newFile)) {
            if (RenameNoReplace(oldFile, newFile, errorNumber)) {
                break;
            }
            if (errorNumber != EEXIST) {
                record.SetStoredText(u"Title", oldTitle);
                error = SystemError(errorNumber);
                return false;
            }
        }
        record.SetStoredText(u"Title", NextCopyTitle(record.StoredText(u"Title")));
    }
    // The new PDF name is built the same way RepositoryPdfName builds it: the part of the new file
    // name before its last dot, plus ".pdf".
    const std::u16string newPdfName = newName.substr(0, newName.rfind(u'.')) + u".pdf";
    if (!oldPdfName.empty() && IsSafeFileName(oldPdfName)) {
        const fs::path oldPdf = oldFolder / ToUtf8(oldPdfName);
        // A missing old PDF is skipped. A failed PDF rename moves the title file back and restores
        // the Title before the error is returned.
        if (Exists(oldPdf) &&
            !RenameNoReplace(oldPdf, newFolder / ToUtf8(newPdfName), errorNumber)) {
            record.SetStoredText(u"Title", oldTitle);
            int ignored = 0;
            RenameNoReplace(newFile, oldFile, ignored);
            error = SystemError(errorNumber);
            return false;
        }
    }
    // The file name member is set only after both renames, so the record names the new file only
    // once it is on disk.
    record.SetFileName(newName);
    return true;
}

bool CopyPdfIntoRepository(const CTitle& record, const fs::path& filesRoot, std::u16string& error,
                           TitleFileProgress& progressTarget, bool& hasError) {
    error.clear();
    hasError = false;
    const std::u16string source = record.GetField(u"Pdf");
    std::error_code ec;
    const fs::path sourcePath(ToUtf8(source));
    if (source.empty() || !fs::is_regular_file(sourcePath, ec)) {
        error = FormatMessage(Message(kMsgPdfNotFound), {source});
        return false;
    }
    hasError = true;
    const std::u16string pdf = RepositoryPdfName(record);
    if (pdf.empty() || !IsSafeFileName(pdf)) {
        error = Message(kMsgRepositoryNaming);
        return false;
    }
    fs::path folder;
    if (!FolderOf(record.Folder(), filesRoot, folder, error)) {
        return false;
    }
    progressTarget.ShowProgressText(text::kInitializing);
    // Every failure after the progress text is shown goes through fail, which clears that text
    // before returning false.
    auto fail = [&](std::u16string text) {
        error = std::move(text);
        progressTarget.ShowProgressText(u"");
        return false;
    };
    if (!fs::is_directory(folder, ec)) {
        // The result of create_directories is not trusted; is_directory is checked again as the
        // real test.
        fs::create_directories(folder, ec);
        if (!fs::is_directory(folder, ec)) {
            return fail(FormatMessage(text::kCannotCreateFolder, {FromUtf8(folder.string())}));
        }
    }
    const fs::path target = folder / ToUtf8(pdf);
    // This early check gives a plain EEXIST message. With replace set to false, SafeCopyFile still
    // refuses a file that appears after this check.
    if (Exists(target)) {
        return fail(SystemError(EEXIST));
    }

    // Never replaces: a file that took the name meanwhile is refused, not overwritten.
    SafeWriteOptions options;
    options.replace = false;
    // SafeCopyFile calls this with bytes copied and total bytes. Example: 32768 of 131072 shows 25
    // percent. A total of 0 shows no percent and avoids dividing by zero. Returning false after a
    // cancel stops the copy.
    auto progress = [&progressTarget](long long copied, long long total) {
        std::u16string text = text::kCopyingPdf;
        if (total > 0) {
            text += FormatMessage(text::kPercentCompleted, {FromNumber(copied * 100 / total)});
        }
        progressTarget.ShowProgressText(text);
        return !progressTarget.CopyCancelled();
    };
    int failure = 0;
    if (!SafeCopyFile(sourcePath, target, options, kCopyBlock, progress, failure)) {
        return fail(SystemError(failure));
    }
    progressTarget.ShowProgressText(u"");
    return true;
}

bool ReplaceTitle(const CTitle& old, CTitle& replacement, const fs::path& filesRoot,
                  std::u16string& error, TitleFileProgress& statusWindow) {
    error.clear();
    fs::path oldFolder, newFolder;
    if (!FolderOf(old.Folder(), filesRoot, oldFolder, error) ||
        !FolderOf(replacement.Folder(), filesRoot, newFolder, error)) {
        return false;
    }
    const std::u16string oldName = TitleFileNameOf(old);
    if (!IsSafeFileName(oldName)) {
        error = Message(kMsgRepositoryNaming);
        return false;
    }
    const fs::path oldPath = oldFolder / ToUtf8(oldName);

    // The old file waits in a backup folder beside it, under its own name, so that the next
    // load knows where it belongs if we never get to finish.
    fs::path backupDir, backupPath;
    // With no old file there is no backup; backupDir stays empty, and the rollback and cleanup
    // steps below test for that.
    if (Exists(oldPath)) {
        // mkdtemp replaces the six X characters and creates the folder, so each replacement gets
        // its own backup folder beside the old file.
        std::string dir = (oldFolder / (std::string(kReplacingPrefix) + "XXXXXX")).string();
        if (!mkdtemp(dir.data())) {
            error = SystemError(errno);
            return false;
        }
        backupDir = dir;
        backupPath = backupDir / ToUtf8(oldName);
        int errorNumber = 0;
        if (!RenameNoReplace(oldPath, backupPath, errorNumber)) {
            // When moving the file aside fails, the empty backup folder is removed so the loader
            // finds nothing to restore.
            rmdir(backupDir.c_str());
            error = SystemError(errorNumber);
            return false;
        }
        Stage(1);
    }
    bool hasError = false;
    // On a failed save the old file is moved back and the backup folder removed. The error text
    // stays whatever Save put into error.
    if (!replacement.Save(filesRoot, error, hasError)) {
        if (!backupDir.empty()) {
            int errorNumber = 0;
            RenameNoReplace(backupPath, oldPath, errorNumber);
            rmdir(backupDir.c_str());
        }
        return false;
    }
    Stage(2);
    // The backup is deleted only after Save succeeded and stage 2 was signalled, so a test can
    // stop between writing the new file and losing the old one.
    if (!backupDir.empty()) {
        unlink(backupPath.c_str());
        rmdir(backupDir.c_str());
    }
    replacement.SetFileName(replacement.MakeTitleFileName());

    const std::u16string oldPdf = old.GetField(u"Pdf");
    const std::u16string newPdf = replacement.GetField(u"Pdf");
    std::u16string pdfError;
    // Pdf fields are compared ignoring case. When they differ, the old repository PDF is deleted
    // and the new one copied. Failures are logged, not returned, because the title itself is
    // already stored.
    if (!EqualsNoCase(oldPdf, newPdf)) {
        if (!DeleteRepositoryPdf(old, filesRoot, pdfError)) {
            statusWindow.ReportToLog(pdfError);
        }
        bool pdfHasError = false;
        if (!newPdf.empty() &&
            !CopyPdfIntoRepository(replacement, filesRoot, pdfError, statusWindow, pdfHasError)) {
            statusWindow.ReportToLog(pdfError);
        }
    } else if (!newPdf.empty()) {
        // With an unchanged Pdf field, the repository PDF is renamed only when its name or its
        // folder differs.
        const std::u16string from = RepositoryPdfName(old);
        const std::u16string to = RepositoryPdfName(replacement);
        if (!from.empty() && !to.empty() && IsSafeFileName(from) && IsSafeFileName(to) &&
            (from != to || oldFolder != newFolder)) {
            const fs::path fromPath = oldFolder / ToUtf8(from);
            int errorNumber = 0;
            if (Exists(fromPath) &&
                !RenameNoReplace(fromPath, newFolder / ToUtf8(to), errorNumber)) {
                statusWindow.ReportToLog(SystemError(errorNumber));
            }
        }
    }
    return true;
}

bool AppendToLogFile(std::u16string_view path, std::u16string_view text) {
    // "nul" in any case maps to /dev/null; every other path is used as given.
    const std::string file = EqualsNoCase(path, u"nul") ? std::string("/dev/null") : ToUtf8(path);
    // O_APPEND puts every write at the end and the file is never truncated. The mode 0644 applies
    // only when the file is created.
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const std::string line = ToUtf8(text) + "\n";
    bool ok = true;
    // write may take fewer bytes than asked, so the loop resumes from done. EINTR is retried; any
    // other error or a zero-byte write stops with ok false.
    for (size_t done = 0; done < line.size();) {
        const ssize_t put = write(fd, line.data() + done, line.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(put);
    }
    // close is called even after a failed write. The result is true only when both the writes and
    // the close succeeded.
    return close(fd) == 0 && ok;
}

} // namespace vellox
