// Bibliant - personal reference manager.
// The three PDF import sources over real folders: which paths reach the main window, in which
// order, with which status texts and counts; the whole-computer walk's loops, skipped library
// folders and roots; and the mount table it starts from.
#include "import/pdf_sources.h"
#include "import_support.h"
#include "platform/messages.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace vellox::test {
namespace {

namespace fs = std::filesystem;

// Converts each UTF-16 text the host recorded into UTF-8, keeping the order, so the recorded lists
// can be compared with std::string paths and literals in one EXPECT_EQ.
std::vector<std::string> Strings(const std::vector<std::u16string>& texts) {
    std::vector<std::string> out;
    for (const auto& text : texts) {
        out.push_back(Utf8(text));
    }
    return out;
}

// A file with its folders.
void Put(const fs::path& file, std::string_view bytes) {
    // WriteFile is given paths whose folders may not exist yet, so the parent chain is created
    // first; folders that already exist are left as they are.
    fs::create_directories(file.parent_path());
    WriteFile(file, bytes);
}

// One host, window state and cancel flag are shared by every Run call of a test, so storeAnswer,
// the recorded pdfs, told texts and statuses, and a stored cancel all carry over to the next call
// unless the test clears them.
class PdfSourcesTest : public ::testing::Test {
protected:
    // Builds the job from the fixture's shared host, window state and cancel flag, with the chosen
    // file as UTF-16 and the source name. Only the computer source tests pass walkRoots. The job's
    // counts are copied out after RunImporter returns, so tests can check Done, Not Done and the
    // end reason after the job is gone. The return value is the importer's own result.
    std::uint32_t Run(std::u16string_view source, const fs::path& file,
                      std::vector<std::u16string> roots = {}) {
        ImportJob job{host, windowState, cancel, U16(file.string()), std::u16string(source), {}};
        job.walkRoots = std::move(roots);
        const std::uint32_t result = RunImporter(job);
        counts = job.counts;
        return result;
    }
    std::vector<std::string> Pdfs() const { return Strings(host.pdfs); }

    TempDir dir;
    RecordingHost host;
    // Tests start with the import window already created; storing 1 in cancel asks a running or
    // starting import to stop.
    std::atomic<int> windowState{kImportWindowCreated};
    std::atomic<int> cancel{0};
    ImportCounts counts;
};

TEST_F(PdfSourcesTest, OneFileGoesToTheMainWindowAndAMissingOneIsTold) {
    const fs::path pdf = dir.path() / "a paper.pdf";
    Put(pdf, "%PDF-1.4\n");
    // The result is the number of PDFs the main window stored: here the single file.
    EXPECT_EQ(Run(kSourcePdf, pdf), 1u);
    EXPECT_EQ(Pdfs(), std::vector<std::string>{pdf.string()});
    EXPECT_TRUE(host.told.empty());

    host.storeAnswer = false; // the main window stored nothing
    // The refused file still counts as handled: the result drops to 0 and Not Done to 1.
    EXPECT_EQ(Run(kSourcePdf, pdf), 0u);
    EXPECT_EQ(counts.notDone, 1u);

    // Cleared so that the emptiness check below covers only the missing-file run.
    host.pdfs.clear();
    const fs::path missing = dir.path() / "gone.pdf";
    EXPECT_EQ(Run(kSourcePdf, missing), 0u);
    EXPECT_TRUE(host.pdfs.empty());
    EXPECT_EQ(Strings(host.told),
              std::vector<std::string>{"File \"" + missing.string() + "\" could not be found."});
    EXPECT_EQ(counts.end, ImportEnd::NotFound);

    host.told.clear();
    // Cancel is set before the run starts, so nothing is handed over and nothing is told.
    cancel.store(1);
    EXPECT_EQ(Run(kSourcePdf, pdf), 0u);
    EXPECT_TRUE(host.pdfs.empty());
    EXPECT_TRUE(host.told.empty());
}

TEST_F(PdfSourcesTest, AFolderHandsOverItsPdfFilesInNameOrderWithTheirProgress) {
    const fs::path folder = dir.path() / "papers";
    // A folder whose name ends in .pdf must not be handed over; only files count.
    fs::create_directories(folder / "old.pdf"); // a folder, not a file
    Put(folder / "b.pdf", "%PDF");
    Put(folder / "A.PDF", "%PDF"); // the listing of *.pdf matches any case
    Put(folder / "notes.txt", "x");
    Put(folder / "c.pdf.txt", "x");
    // The chosen file is notes.txt, and the whole folder around it is read; the chosen file need
    // not be a PDF. Two match: A.PDF and b.pdf, while c.pdf.txt, notes.txt and the old.pdf folder
    // are left out.
    EXPECT_EQ(Run(kSourcePdfFolder, folder / "notes.txt"), 2u);
    EXPECT_EQ(Pdfs(),
              (std::vector<std::string>{(folder / "A.PDF").string(), (folder / "b.pdf").string()}));
    // One progress line comes before each file, counting what was handled before it: 0 of 2 gives
    // 0.0%, 1 of 2 gives 50.0%. No line follows the last file, so there are three entries, not
    // four.
    EXPECT_EQ(Strings(host.statuses),
              (std::vector<std::string>{"Getting directory listing",
                                        "0.0% complete [0 Done, 0 Not Done].",
                                        "50.0% complete [1 Done, 0 Not Done]."}));
    EXPECT_EQ(counts.done, 2u);
    EXPECT_EQ(counts.notDone, 0u);

    // Not Done counts what the main window refused.
    host.pdfs.clear();
    host.statuses.clear();
    host.storeAnswer = false;
    // Both files are refused: Not Done ends at 2, but the last status was shown before the second
    // file, so it reads 0 Done, 1 Not Done.
    EXPECT_EQ(Run(kSourcePdfFolder, folder / "b.pdf"), 0u);
    EXPECT_EQ(counts.notDone, 2u);
    EXPECT_EQ(host.LastStatus(), "50.0% complete [0 Done, 1 Not Done].");
}

TEST_F(PdfSourcesTest, AFolderWithoutPdfFilesStoresNothingAndCancelStopsBetweenFiles) {
    const fs::path empty = dir.path() / "empty";
    Put(empty / "readme.txt", "x");
    // The chosen readme.txt is not a PDF and nothing else is, so no file is handed over and
    // neither count moves.
    EXPECT_EQ(Run(kSourcePdfFolder, empty / "readme.txt"), 0u);
    EXPECT_TRUE(host.pdfs.empty());
    EXPECT_EQ(counts.done + counts.notDone, 0u);

    // A missing chosen file is told with its path.
    EXPECT_EQ(Run(kSourcePdfFolder, empty / "nothing.pdf"), 0u);
    // told was not cleared, but the run above told nothing, so exactly one message is expected.
    ASSERT_EQ(host.told.size(), 1u);
    EXPECT_NE(Utf8(host.told[0]).find("could not be found"), std::string::npos);

    const fs::path folder = dir.path() / "three";
    for (const char* name : {"1.pdf", "2.pdf", "3.pdf"}) {
        Put(folder / name, "%PDF");
    }
    host.statuses.clear();
    // With three files the second is announced at 1 of 3, 33.3%. The cancel stored then does not
    // stop that file: two are handed over and the loop stops before the third.
    host.onStatus = [this](const std::u16string& text) {
        if (text.starts_with(u"33.3%")) {
            cancel.store(1); // while the second file is announced
        }
    };
    EXPECT_EQ(Run(kSourcePdfFolder, folder / "1.pdf"), 2u);
    EXPECT_EQ(host.pdfs.size(), 2u);
    EXPECT_TRUE(host.statuses.back().empty()); // cancel clears the status line
    EXPECT_EQ(counts.end, ImportEnd::Stopped);
}

TEST_F(PdfSourcesTest, TheWalkSkipsLibraryFoldersAndFollowsNoFolderLinks) {
    const fs::path root = dir.path() / "disk";
    Put(root / "top.pdf", "%PDF");
    Put(root / "docs" / "inner.Pdf", "%PDF");
    Put(root / "docs" / "inner.txt", "x");
    Put(root / "My.Library.files" / "Papers" / "copy.pdf", "%PDF");
    Put(root / "my.library.FILES" / "kept.pdf", "%PDF"); // the mark is case-sensitive
    Put(dir.path() / "outside" / "far.pdf", "%PDF");
    fs::create_directory_symlink(root, root / "docs" / "loop");
    fs::create_directory_symlink(dir.path() / "outside", root / "elsewhere");
    fs::create_symlink(root / "top.pdf", root / "docs" / "link to top.pdf");

    // Four PDFs are found: top.pdf, inner.Pdf (the extension matches in any case), kept.pdf, and
    // the file link, which goes over under its own link path. far.pdf is reached only through the
    // elsewhere link and the loop link leads back to root; neither folder link is followed.
    EXPECT_EQ(Run(kSourcePdfComputer, {}, {U16(root.string())}), 4u);
    // The expected list is in byte order of the whole paths: files under docs and my.library.FILES
    // come before top.pdf.
    EXPECT_EQ(Pdfs(), (std::vector<std::string>{
                          (root / "docs" / "inner.Pdf").string(),
                          (root / "docs" / "link to top.pdf").string(),
                          (root / "my.library.FILES" / "kept.pdf").string(),
                          (root / "top.pdf").string(),
                      }));
    // The status line names each folder walked; no percentage.
    EXPECT_EQ(Strings(host.statuses), (std::vector<std::string>{
                                          root.string() + "/",
                                          (root / "docs").string() + "/",
                                          (root / "my.library.FILES").string() + "/",
                                      }));
    EXPECT_TRUE(host.told.empty());
}

// Root a lies inside the root given twice after it, yet each of the two PDFs is handed over once.
TEST_F(PdfSourcesTest, TheWalkStopsOnCancelAndWalksEachFolderOnce) {
    const fs::path root = dir.path() / "disk";
    Put(root / "a" / "1.pdf", "%PDF");
    Put(root / "b" / "2.pdf", "%PDF");
    // The same tree given twice, and a folder inside it as a root of its own: each once.
    EXPECT_EQ(Run(kSourcePdfComputer, {},
                  {U16((root / "a").string()), U16(root.string()), U16(root.string())}),
              2u);
    EXPECT_EQ(host.pdfs.size(), 2u);

    host.pdfs.clear();
    host.statuses.clear();
    // The cancel is stored as the walk announces folder a. No PDF reaches the main window, so
    // 1.pdf in a is not handed over and b is never reached.
    host.onStatus = [this](const std::u16string& text) {
        if (text.ends_with(u"/a/")) {
            cancel.store(1);
        }
    };
    EXPECT_EQ(Run(kSourcePdfComputer, {}, {U16(root.string())}), 0u);
    EXPECT_TRUE(host.pdfs.empty());
    EXPECT_TRUE(host.statuses.back().empty());
    EXPECT_EQ(counts.end, ImportEnd::Stopped);

    // A cancelled run does not start.
    host.statuses.clear();
    // cancel is still 1 from the run above, so the walk returns 0 before any status is shown.
    EXPECT_EQ(Run(kSourcePdfComputer, {}, {U16(root.string())}), 0u);
    EXPECT_TRUE(host.statuses.empty());
}

TEST(MountTableTest, LocalDisksAreKeptAndVirtualRamNetworkAndOpticalOnesLeftOut) {
    // Each line holds mount id, parent id, device, root, mount point and options, then a lone dash
    // followed by the filesystem type and source. The last line lacks that shape.
    const std::string text =
        "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
        "23 1 0:22 / /sys rw - sysfs sysfs rw\n"
        "25 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
        "26 25 0:5 / /dev rw - devtmpfs udev rw\n"
        "27 25 0:25 / /run rw - tmpfs tmpfs rw\n"
        "28 25 0:26 / /tmp rw - tmpfs tmpfs rw\n"
        "29 25 8:17 / /media/ann/USB\\040STICK rw shared:5 master:2 - vfat /dev/sdb1 rw\n"
        "30 25 0:40 / /mnt/share rw - cifs //server/share rw\n"
        "31 25 0:41 / /mnt/nfs rw - nfs4 server:/x rw\n"
        "32 25 0:42 / /home/ann/remote rw - fuse.sshfs ann@host: rw\n"
        "33 25 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
        "34 25 7:1 / /snap/core/1 ro - squashfs /dev/loop1 ro\n"
        "35 25 8:3 / /home rw - btrfs /dev/sda3 rw\n"
        "36 27 0:50 / /run/user/1000/doc rw - fuse.portal portal rw\n"
        "a line without the shape\n";
    const std::vector<MountEntry> mounts = ParseMountInfo(text);
    // Fifteen lines give fourteen entries: the malformed line is dropped and the others keep their
    // order.
    ASSERT_EQ(mounts.size(), 14u);
    // The \040 octal escape in the mount point is decoded to a space.
    EXPECT_EQ(mounts[6].mountPoint, fs::path("/media/ann/USB STICK"));
    EXPECT_EQ(mounts[6].type, "vfat");
    std::vector<std::string> kept;
    for (const MountEntry& mount : mounts) {
        if (IsLocalDiskMount(mount)) {
            kept.push_back(mount.mountPoint.string());
        }
    }
    // Only ext4, vfat and btrfs are kept; proc, sysfs, devtmpfs, tmpfs, cifs, nfs4, the fuse
    // mounts, iso9660 and squashfs are left out.
    EXPECT_EQ(kept, (std::vector<std::string>{"/", "/media/ann/USB STICK", "/home"}));
    // An ext4 disk mounted under /run is still under /run.
    EXPECT_FALSE(IsLocalDiskMount({"/run/media/x", "ext4"}));
}

// Canonical paths are used because the temporary folder may lie behind links. The expected roots
// are home first, then /. The tmpfs and nfs mounts become skipped folders, and the missing mount
// is neither a root nor asked about. /proc, /sys, /dev and /run must be skipped even though the
// mount list does not name them.
TEST(MountTableTest, ThePlanStartsAtHomeAndNamesEachReadableRootOnce) {
    TempDir dir;
    const fs::path home = dir.path() / "home";
    fs::create_directories(home);
    const std::vector<MountEntry> mounts = {
        {"/", "ext4"},     {fs::canonical(home), "ext4"}, // the home folder is a mount of its own
        {"/tmp", "tmpfs"}, {dir.path() / "not there", "ext4"}, {"/mnt/nfs", "nfs"},
    };
    const PdfWalkPlan plan = ComputerWalkPlan(mounts, home);
    EXPECT_EQ(plan.roots, (std::vector<fs::path>{fs::canonical(home), "/"}));
    for (const char* skipped : {"/tmp", "/mnt/nfs", "/proc", "/sys", "/dev", "/run"}) {
        EXPECT_NE(std::find(plan.skipped.begin(), plan.skipped.end(), fs::path(skipped)),
                  plan.skipped.end())
            << skipped;
    }
}

} // namespace
} // namespace vellox::test
