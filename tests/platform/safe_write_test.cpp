// Bibliant - personal reference manager.
// The crash-safe write helper: replacing or not, taken names, modes, failed and cancelled
// writes, the streaming copy.
#include "platform/safe_write.h"
#include "support/test_support.h"

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vellox;
using namespace vellox::test;
namespace fs = std::filesystem;

namespace {

// Names are sorted, so comparisons do not depend on the order the folder lists them in.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What stands at the target's name before the write.
enum class Before { Nothing, File, Folder };

TEST(SafeWrite, ReplacesOrRefusesATakenName) {
    const struct {
        const char* what;
        bool replace;
        Before before;
        bool ok;
        int errorNumber;
    } cases[] = {
        {"new name, replacing", true, Before::Nothing, true, 0},
        {"new name, not replacing", false, Before::Nothing, true, 0},
        {"old file replaced", true, Before::File, true, 0},
        {"old file kept", false, Before::File, false, EEXIST},
        {"folder of that name kept", false, Before::Folder, false, EEXIST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path target = dir.path() / "target.dat";
        if (c.before == Before::File) {
            WriteFile(target, "old content");
        } else if (c.before == Before::Folder) {
            fs::create_directory(target);
        }
        SafeWriteOptions options;
        options.replace = c.replace;
        int errorNumber = 0;
        EXPECT_EQ(SafeWriteFile(target, "new content", options, errorNumber), c.ok);
        // A successful write leaves errorNumber at 0.
        EXPECT_EQ(errorNumber, c.errorNumber);
        // The rename is visible in the folder and no temporary file is left beside it.
        EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"target.dat"});
        if (c.before != Before::Folder) {
            EXPECT_EQ(ReadFile(target), c.ok ? "new content" : "old content");
        }
    }
}

TEST(SafeWrite, NewFilesTakeTheUmaskUnlessTheModeIsExact) {
    const struct {
        mode_t mask;
        SafeWriteOptions options;
        mode_t expected;
    } cases[] = {
        {022, SafeWriteOptions{}, 0644}, {002, SafeWriteOptions{}, 0664},
        {077, SafeWriteOptions{}, 0600}, {000, kPrivateFile, 0600},
        {022, kPrivateFile, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.mask);
        TempDir dir;
        const fs::path target = dir.path() / "file";
        // ScopedUmask puts the old umask back when the iteration ends.
        ScopedUmask mask(c.mask);
        int errorNumber = 0;
        ASSERT_TRUE(SafeWriteFile(target, "x", c.options, errorNumber)) << errorNumber;
        EXPECT_EQ(ModeOf(target), c.expected);
        // The same through the streaming form, over the file just written.
        SafeFileWriter writer;
        // The target is removed, so the streaming writer also creates a new file.
        fs::remove(target);
        ASSERT_TRUE(writer.Open(target, c.options, errorNumber));
        // The temporary file already has its final mode before Commit.
        EXPECT_EQ(ModeOf(writer.TemporaryPath()), c.expected);
        ASSERT_TRUE(writer.Write("yz", 2));
        ASSERT_TRUE(writer.Commit(errorNumber));
        EXPECT_EQ(ModeOf(target), c.expected);
        EXPECT_EQ(ReadFile(target), "yz");
    }
}

TEST(SafeWrite, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    const fs::path target = dir.path() / "settings";
    WriteFile(target, "old content");
    // The file size limit is set in a child process only, so it cannot affect the rest of the
    // tests.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Files may grow to 4 KiB only: the first write is cut short, the next fails (EFBIG).
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        int errorNumber = 0;
        const bool written = SafeWriteFile(target, std::string(100000, 'n'), {}, errorNumber);
        // The exit status carries the result: 0 only for a failed write reported as EFBIG.
        _exit(!written && errorNumber == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was not reported as EFBIG";
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"settings"});
    EXPECT_EQ(ReadFile(target), "old content");
}

TEST(SafeWrite, AWriterLeftUncommittedLeavesNothing) {
    TempDir dir;
    const fs::path target = dir.path() / "never";
    fs::path temporary;
    {
        SafeFileWriter writer;
        int errorNumber = 0;
        ASSERT_TRUE(writer.Open(target, {}, errorNumber));
        temporary = writer.TemporaryPath();
        EXPECT_EQ(temporary.parent_path(), dir.path());
        // The temporary file lies in the target's folder and its name starts with kSavingPrefix;
        // rfind(prefix, 0) == 0 is a starts-with test.
        EXPECT_EQ(temporary.filename().string().rfind(kSavingPrefix, 0), 0u) << temporary;
        ASSERT_TRUE(writer.Write("partial", 7));
    }
    // Destroying an uncommitted writer removes its temporary file.
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(SafeWrite, CopiesInBlocksWithProgressAndCancellation) {
    TempDir dir;
    std::string content;
    // The numbers 0 to 9999, each followed by a line feed, take 20 + 270 + 3600 + 45000 = 48890
    // bytes.
    for (int i = 0; i < 10000; ++i) {
        content += std::to_string(i) + '\n';
    }
    const fs::path source = dir.path() / "source.pdf";
    WriteFile(source, content);
    fs::create_directory(dir.path() / "repository");
    const fs::path target = dir.path() / "repository" / "copy.pdf";
    const SafeWriteOptions noReplace{false, 0666, false, true};

    std::vector<long long> seen;
    int errorNumber = 0;
    ASSERT_TRUE(SafeCopyFile(
        source, target, noReplace, 4096,
        [&](long long copied, long long total) {
            EXPECT_EQ(total, static_cast<long long>(content.size()));
            seen.push_back(copied);
            return true;
        },
        errorNumber))
        << errorNumber;
    EXPECT_EQ(ReadFile(target), content);
    // One progress call per 4096-byte block: (48890 + 4095) / 4096 = 12 calls, the last reporting
    // the full size.
    ASSERT_EQ(seen.size(), (content.size() + 4095) / 4096);
    EXPECT_EQ(seen.front(), 4096);
    EXPECT_EQ(seen.back(), static_cast<long long>(content.size()));

    // A second copy to the same name is refused; a cancelled one leaves no file behind.
    EXPECT_FALSE(SafeCopyFile(source, target, noReplace, 4096, {}, errorNumber));
    EXPECT_EQ(errorNumber, EEXIST);
    const fs::path other = dir.path() / "repository" / "other.pdf";
    int calls = 0;
    // The callback answers false on its third call, so the copy ends with ECANCELED and other.pdf
    // never appears.
    EXPECT_FALSE(SafeCopyFile(
        source, other, noReplace, 4096, [&](long long, long long) { return ++calls < 3; },
        errorNumber));
    EXPECT_EQ(errorNumber, ECANCELED);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(NamesIn(dir.path() / "repository"), std::vector<std::string>{"copy.pdf"});
    // A missing source fails before anything is created.
    EXPECT_FALSE(SafeCopyFile(dir.path() / "missing.pdf", other, noReplace, 4096, {}, errorNumber));
    EXPECT_EQ(errorNumber, ENOENT);
    EXPECT_EQ(NamesIn(dir.path() / "repository"), std::vector<std::string>{"copy.pdf"});
}

TEST(SafeWrite, AMissingFolderFailsWithItsError) {
    TempDir dir;
    int errorNumber = 0;
    // The folder "no" does not exist, so the write fails with ENOENT.
    EXPECT_FALSE(SafeWriteFile(dir.path() / "no" / "file", "x", {}, errorNumber));
    EXPECT_EQ(errorNumber, ENOENT);
}

} // namespace
