// Bibliant - personal reference manager.
// The three PDF import sources: one file ("Pdf"), the PDF files of one folder ("Pdf Folder")
// and every PDF file of the computer ("Pdf (Entire Computer)"). Each hands PDF paths, one at a
// time, to the program's PDF import through ImportHost::ImportPdf (which runs on the import
// worker and stops in the middle of a PDF when the run is cancelled) and counts what it
// answers. On Linux
// "every drive" is the user's home folder and the mounted local file systems the user can
// read; what is left out is decided here from /proc/self/mountinfo.
#pragma once

#include "import/import_job.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

std::uint32_t ImportPdfFile(ImportJob& job);
std::uint32_t ImportPdfFolder(ImportJob& job);
std::uint32_t ImportAllDrives(ImportJob& job);

// One line of /proc/self/mountinfo: the mount point (its escapes undone) and the file system
// type.
struct MountEntry {
    std::filesystem::path mountPoint;
    std::string type;
};

// The lines of a mountinfo text; lines that do not have its shape are passed over.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// Whether a mount holds the user's files on a fixed or removable local disk. Left out: the
// virtual file systems (proc, sysfs, devtmpfs, cgroup, ...), RAM disks (tmpfs, ramfs), package
// images (squashfs), optical discs (iso9660, udf), network file systems (nfs, cifs, smb3,
// sshfs, 9p, ...) and everything under /proc, /sys, /dev and /run.
bool IsLocalDiskMount(const MountEntry& mount);

// What the whole-computer walk covers: the folders it starts from, in order, and the folders
// it never enters (the mount points of the file systems left out).
struct PdfWalkPlan {
    std::vector<std::filesystem::path> roots;
    std::vector<std::filesystem::path> skipped;
};

// The home folder (`home`, when it is a readable folder) first, then every local disk mount
// of `mounts` the user can read, each once.
PdfWalkPlan ComputerWalkPlan(const std::vector<MountEntry>& mounts,
                             const std::filesystem::path& home);

} // namespace vellox
