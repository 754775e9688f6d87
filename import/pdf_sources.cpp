// Bibliant - personal reference manager.
// The PDF import sources: one file, one folder, the whole computer.
#include "import/pdf_sources.h"

#include "platform/messages.h"
#include "platform/text_convert.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vellox {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kGettingListing[] = u"Getting directory listing";
constexpr char16_t kComputerError[] =
    u"There was an error while I was importing Pdf files from your computer";
// The storage folders of libraries hold their own copies of PDFs that are titles already.
constexpr char kLibraryFilesMark[] = ".Library.files";

// Paths are native byte strings, read as UTF-8 for the host and the status line.
std::u16string PathText(const fs::path& path) {
    return FromUtf8(path.native());
}

// The suffix test ignores case, so "Paper.PDF" is a PDF name; only the name is tested, not the
// contents.
bool IsPdfName(const fs::path& name) {
    return EndsWithNoCase(FromUtf8(name.native()), u".pdf");
}

// Both ways of stopping mark the run Stopped. The status line is cleared only on cancel; when the
// window is gone, no status call is made.
bool Stopped(ImportJob& job, ImportCounts& counts) {
    if (job.WindowDestroyed()) {
        counts.end = ImportEnd::Stopped;
        return true;
    }
    if (job.CancelRequested()) {
        counts.end = ImportEnd::Stopped;
        job.host.SetStatus({});
        return true;
    }
    return false;
}

// Hands one PDF to the main window and counts its answer.
void ImportOne(ImportJob& job, const fs::path& file, ImportCounts& counts) {
    if (job.host.ImportPdf(PathText(file))) {
        ++counts.done;
    } else {
        ++counts.notDone;
    }
}

// The chosen file must exist; false (told) when it does not, or when the run is stopped.
bool CheckChosenFile(ImportJob& job, ImportCounts& counts) {
    std::error_code error;
    // exists reports false when the check itself fails, so an unreachable path is also told as not
    // found.
    if (job.filePath.empty() || !fs::exists(fs::path(ToUtf8(job.filePath)), error)) {
        counts.end = ImportEnd::NotFound;
        job.host.Tell(FormatMessage(Message(kMsgFileNotFound), {job.filePath}));
        return false;
    }
    // Existence is checked first, so a missing file is reported even when the run was cancelled
    // meanwhile.
    if (job.CancelRequested() || job.WindowDestroyed()) {
        counts.end = ImportEnd::Stopped;
        return false;
    }
    return true;
}

void TellProcessingError(ImportJob& job, ImportCounts& counts, std::u16string_view description) {
    counts.end = ImportEnd::Failed;
    job.host.SetStatus({});
    // Tell uses the dialog as parent, so the message is left out once the window is gone; the run
    // still ends Failed.
    if (!job.WindowDestroyed()) {
        std::u16string text = Message(kMsgErrorProcessingFile);
        text += u" \"";
        text += job.filePath;
        text += u"\".\n";
        text += description;
        job.host.Tell(text);
    }
}

std::u16string FolderProgress(std::size_t index, std::size_t count, const ImportCounts& counts) {
    char buffer[96];
    // index counts the files already handed over. Index 3 of 8, with 2 Done and 1 Not Done, gives
    // "37.5% complete [2 Done, 1 Not Done]."; an empty list gives 0%.
    const double percent = count == 0 ? 0.0 : static_cast<double>(index) / count * 100.0;
    const int length = std::snprintf(
        buffer, sizeof buffer, "%.1f%% complete [%lu Done, %lu Not Done].", percent,
        static_cast<unsigned long>(counts.done), static_cast<unsigned long>(counts.notDone));
    return FromUtf8(std::string_view(buffer, static_cast<std::size_t>(std::max(length, 0))));
}

// The PDF files of `folder` (names ending in ".pdf" in any case, as the system's listing of
// "*.pdf" matches them; folders so named are not files), sorted by name.
std::vector<fs::path> PdfFilesOf(const fs::path& folder) {
    std::vector<fs::path> names;
    std::error_code error;
    // A listing error ends the loop quietly; the names found before it are kept.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        // is_regular_file follows links, so a link to a PDF file counts, while a folder named
        // "x.pdf" does not.
        if (IsPdfName(it->path().filename()) && it->is_regular_file(typeError)) {
            names.push_back(it->path().filename());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The recursive walk of the whole-computer import. Folders are entered once each (by device
// and inode, so a folder reached twice through bind mounts or overlapping roots is walked
// once); symbolic links to folders are not followed.
class ComputerWalk {
public:
    // The skipped folders go into a set, so each subfolder is tested with one exact-path lookup.
    ComputerWalk(ImportJob& job, ImportCounts& counts, const PdfWalkPlan& plan)
        : m_job(job), m_counts(counts), m_skipped(plan.skipped.begin(), plan.skipped.end()) {}

    // False when the run was stopped.
    bool Walk(const fs::path& folder) {
        if (Stopped(m_job, m_counts)) {
            return false;
        }
        struct stat info {};
        // stat follows links, so a root that is a link to a folder is entered. A path that cannot
        // be read, is not a folder, or has a device and inode already walked returns true, so the
        // caller goes on with its next entry.
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            !m_walked.insert({info.st_dev, info.st_ino}).second) {
            return true;
        }
        // The status shows the folder with a trailing slash: "/home/a" becomes "/home/a/".
        std::u16string status = PathText(folder);
        if (!status.ends_with(u'/')) {
            status += u'/';
        }
        m_job.host.SetStatus(status);
        std::vector<std::pair<fs::path, bool>> entries; // name, is a folder
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            std::error_code typeError;
            // symlink_status does not follow links, so a link to a folder is neither a directory
            // nor a regular file here and is never entered.
            const fs::file_status type = it->symlink_status(typeError);
            if (typeError) {
                continue;
            }
            if (fs::is_directory(type)) {
                entries.emplace_back(it->path().filename(), true);
            } else if (fs::is_regular_file(type) ||
                       (fs::is_symlink(type) && it->is_regular_file(typeError))) {
                entries.emplace_back(it->path().filename(), false);
            }
        }
        // All entries are gathered before any recursion, so this folder's listing is closed before
        // its subfolders are opened, and the walk goes in name order.
        std::sort(entries.begin(), entries.end());
        for (const auto& [name, isFolder] : entries) {
            // Tested before each entry, so a cancel takes effect inside a large folder.
            if (Stopped(m_job, m_counts)) {
                return false;
            }
            const fs::path path = folder / name;
            if (!isFolder) {
                if (IsPdfName(name)) {
                    ImportOne(m_job, path, m_counts);
                }
            } else if (name.native().find(kLibraryFilesMark) == std::string::npos &&
                       !m_skipped.contains(path) && !Walk(path)) {
                return false;
            }
        }
        return true;
    }

private:
    ImportJob& m_job;
    ImportCounts& m_counts;
    std::set<fs::path> m_skipped;
    // The device and inode of every folder entered, shared by all roots of one walk.
    std::set<std::pair<dev_t, ino_t>> m_walked;
};

// Undoes the octal escapes of mountinfo ("\040" for a space).
std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape is a backslash and exactly three octal digits, the first at most 3, so the
        // value stays within 0 to 255: "\040" gives 4*8 = 32, a space. Any other backslash is
        // copied as it is.
        if (text[i] == '\\' && i + 3 < text.size() + 0 && text[i + 1] >= '0' &&
            text[i + 1] <= '3' && text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' &&
            text[i + 3] <= '7') {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                     (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    // Fields are split on runs of spaces only, so a blank line yields none and a tab stays inside
    // a field.
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) {
            break;
        }
        std::size_t end = line.find(' ', start);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        fields.push_back(line.substr(start, end - start));
        at = end;
    }
    return fields;
}

bool IsUnder(const fs::path& path, std::string_view top) {
    const std::string& text = path.native();
    // The match must end at a path component: "/run" and "/run/user" are under "/run", but
    // "/running" is not.
    return text == top ||
           (text.size() > top.size() && text.starts_with(top) && text[top.size()] == '/');
}

std::string ReadMountInfo() {
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Readable(const fs::path& folder) {
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(folder.c_str(), R_OK | X_OK) == 0;
}

} // namespace

std::uint32_t ImportPdfFile(ImportJob& job) {
    ImportCounts counts;
    // The counts stay local and reach job.counts after the try, whether the import succeeded, was
    // refused or threw.
    try {
        if (CheckChosenFile(job, counts)) {
            ImportOne(job, fs::path(ToUtf8(job.filePath)), counts);
        }
    } catch (const std::bad_alloc&) {
        TellProcessingError(job, counts, Message(kMsgMemoryFault));
    } catch (const std::exception& error) {
        TellProcessingError(job, counts, FromUtf8(error.what()));
    }
    job.counts = counts;
    return counts.done;
}

std::uint32_t ImportPdfFolder(ImportJob& job) {
    ImportCounts counts;
    try {
        if (CheckChosenFile(job, counts)) {
            // The chosen file names its folder; a folder chosen itself (the command line
            // allows it) is that folder.
            const fs::path chosen(ToUtf8(job.filePath));
            std::error_code error;
            // If the directory test fails, it reads as false and the parent of the chosen path is
            // used.
            const fs::path folder = fs::is_directory(chosen, error) ? chosen : chosen.parent_path();
            job.host.SetStatus(kGettingListing);
            // A bare name such as "a.pdf" has an empty parent, so the current folder is listed and
            // folder / name stays the bare name.
            const std::vector<fs::path> names = PdfFilesOf(folder.empty() ? "." : folder);
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (Stopped(job, counts)) {
                    break;
                }
                job.host.SetStatus(FolderProgress(i, names.size(), counts));
                ImportOne(job, folder / names[i], counts);
            }
        }
    } catch (const std::bad_alloc&) {
        TellProcessingError(job, counts, Message(kMsgMemoryFault));
    } catch (const std::exception& error) {
        TellProcessingError(job, counts, FromUtf8(error.what()));
    }
    job.counts = counts;
    return counts.done;
}

std::uint32_t ImportAllDrives(ImportJob& job) {
    ImportCounts counts;
    if (job.CancelRequested() || job.WindowDestroyed()) {
        counts.end = ImportEnd::Stopped;
        job.counts = counts;
        return 0;
    }
    try {
        PdfWalkPlan plan;
        const std::vector<MountEntry> mounts = ParseMountInfo(ReadMountInfo());
        if (job.walkRoots.empty()) {
            const char* home = std::getenv("HOME");
            // With HOME unset, the home path is empty and ComputerWalkPlan adds no home root.
            plan = ComputerWalkPlan(mounts, home != nullptr ? fs::path(home) : fs::path());
        } else {
            // One folder tree (the command line's --root): the same folders are left out.
            plan.skipped = ComputerWalkPlan(mounts, {}).skipped;
            // These roots are taken as given, without a readability test; Walk drops any that is
            // not a folder.
            for (const std::u16string& root : job.walkRoots) {
                plan.roots.emplace_back(ToUtf8(root));
            }
        }
        // One walk serves all roots, so a folder reached from two roots, such as home inside the
        // root mount, is walked only under the first.
        ComputerWalk walk(job, counts, plan);
        for (const fs::path& root : plan.roots) {
            if (!walk.Walk(root)) {
                break;
            }
        }
    } catch (const std::exception& error) {
        // Every exception, memory faults included, ends the run as Failed with the exception's own
        // message.
        counts.end = ImportEnd::Failed;
        job.host.SetStatus({});
        if (!job.WindowDestroyed()) {
            job.host.Tell(kComputerError + (u"\n\n" + FromUtf8(error.what())));
        }
    }
    job.counts = counts;
    return counts.done;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> mounts;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::vector<std::string_view> fields = Fields(text.substr(at, end - at));
        // The next line starts past the newline; a last line without one ends the loop.
        at = end + 1;
        // id parent major:minor root mount-point options [optional...] - type source options
        const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
        // A usable line has six fields before the "-" and a type after it. Field 4 is the mount
        // point and the field after the dash is the type.
        if (fields.size() < 6 || dash == fields.end() || dash - fields.begin() < 6 ||
            fields.end() - dash < 2) {
            continue;
        }
        mounts.push_back({fs::path(Unescape(fields[4])), std::string(*(dash + 1))});
    }
    return mounts;
}

bool IsLocalDiskMount(const MountEntry& mount) {
    static const std::set<std::string_view> kLeftOut = {
        // virtual
        "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs",
        "tracefs", "pstore", "bpf", "mqueue", "hugetlbfs", "fusectl", "configfs", "binfmt_misc",
        "autofs", "efivarfs", "nsfs", "rpc_pipefs", "selinuxfs", "nfsd", "sockfs", "pipefs",
        "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs",
        // RAM, package images, optical discs
        "tmpfs", "ramfs", "squashfs", "iso9660", "udf",
        // network
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "sshfs", "fuse.sshfs", "9p", "afs", "ceph",
        "glusterfs", "fuse.glusterfs", "davfs", "fuse.davfs2", "fuse.rclone", "lustre", "coda",
        "fuse.s3fs"};
    if (kLeftOut.contains(mount.type)) {
        return false;
    }
    // Mount points under the kernel and runtime trees are left out, whatever their type.
    for (std::string_view top : {"/proc", "/sys", "/dev", "/run"}) {
        if (IsUnder(mount.mountPoint, top)) {
            return false;
        }
    }
    return true;
}

PdfWalkPlan ComputerWalkPlan(const std::vector<MountEntry>& mounts, const fs::path& home) {
    // Home comes first, then the local mounts in mountinfo order; a root is dropped when it is
    // empty, unreadable or already added.
    PdfWalkPlan plan;
    std::set<fs::path> seen;
    auto addRoot = [&](const fs::path& root) {
        if (!root.empty() && Readable(root) && seen.insert(root).second) {
            plan.roots.push_back(root);
        }
    };
    if (!home.empty()) {
        std::error_code error;
        const fs::path canonical = fs::canonical(home, error);
        addRoot(error ? home : canonical);
    }
    for (const MountEntry& mount : mounts) {
        if (IsLocalDiskMount(mount)) {
            addRoot(mount.mountPoint);
        } else {
            // Non-local mount points are skipped, so the walk does not enter, for example, a
            // network share mounted under home.
            plan.skipped.push_back(mount.mountPoint);
        }
    }
    for (std::string_view top : {"/proc", "/sys", "/dev", "/run"}) {
        plan.skipped.emplace_back(top);
    }
    return plan;
}

} // namespace vellox
