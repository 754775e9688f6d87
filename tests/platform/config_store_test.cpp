// Bibliant - personal reference manager.
// The configuration store: values, keys, damaged files and two processes writing at once.
#include "platform/config_store.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vellox;
using namespace vellox::test;

namespace {

// Key paths use backslashes between their parts; key and value names are matched without regard to
// case.
constexpr char16_t kKey[] = u"Software\\Bibliant\\Configuration";

TEST(ConfigStore, KeepsStringsOfAnyContentAndMatchesNamesWithoutCase) {
    TempDir dir;
    ConfigStore store(u"HKCU", dir.path());
    // Values with line breaks, '=', '%', square brackets, non-ASCII letters and trailing blanks,
    // all of which resemble the markers of the file format seen in the damaged-file test.
    const std::u16string values[] = {u"",
                                     u"plain",
                                     u"line\nfeed\r\nand tab\t",
                                     u"a=b=c",
                                     u"100% sure %41",
                                     u"Ψυχή 心理学",
                                     u"[Software\\Bibliant]",
                                     u"trailing space "};
    for (size_t i = 0; i < std::size(values); ++i) {
        // The names are "Va" to "Vh", made from u'a' plus the index.
        ASSERT_TRUE(store.WriteString(kKey, u"V" + std::u16string(1, u'a' + i), values[i]));
    }
    // A fresh store on the same folder must find every value.
    ConfigStore again(u"HKCU", dir.path());
    for (size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(i);
        // Key and value names are given in other cases and must still match.
        auto read = again.ReadString(u"software\\bibliant\\CONFIGURATION",
                                     u"v" + std::u16string(1, u'a' + i));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, values[i]);
    }
    EXPECT_TRUE(again.LastError().empty());
    EXPECT_FALSE(again.ReadString(kKey, u"missing").has_value());
    // A key that was never written yields no value.
    EXPECT_FALSE(again.ReadString(u"Software\\Other", u"va").has_value());
}

TEST(ConfigStore, SubkeysDwordsAndDeletion) {
    TempDir dir;
    ConfigStore store(u"HKCR", dir.path());
    ASSERT_TRUE(store.WriteString(u"A\\B", u"x", u"1"));
    ASSERT_TRUE(store.WriteString(u"A\\B\\C", u"y", u"2"));
    ASSERT_TRUE(store.WriteString(u"A\\BC", u"z", u"3"));
    ASSERT_TRUE(store.WriteDword(u"A\\B", u"LoadBehavior", 3));
    EXPECT_EQ(store.ReadDword(u"a\\b", u"loadbehavior"), 3u);
    // A DWORD value is not returned by ReadString.
    EXPECT_FALSE(store.ReadString(u"A\\B", u"LoadBehavior").has_value()); // a number, not a string
    // Value names come back in the order they were first written.
    EXPECT_EQ(store.ValueNames(u"A\\B"), (std::vector<std::u16string>{u"x", u"LoadBehavior"}));

    // Deletion also matches the value name without regard to case.
    ASSERT_TRUE(store.DeleteValue(u"A\\B", u"X"));
    EXPECT_FALSE(store.ReadString(u"A\\B", u"x").has_value());
    // Deleting a key removes its subkeys ("A\\B\\C") but not "A\\BC", which shares the text "A\\B"
    // without lying under that key.
    ASSERT_TRUE(store.DeleteKey(u"a\\b"));
    EXPECT_FALSE(store.KeyExists(u"A\\B"));
    EXPECT_FALSE(store.KeyExists(u"A\\B\\C"));
    EXPECT_EQ(store.ReadString(u"A\\BC", u"z"), u"3"); // a sibling with a longer name stays
}

TEST(ConfigStore, FileIsPrivateToTheUser) {
    TempDir dir;
    ConfigStore store(u"HKCU", dir.path());
    ASSERT_TRUE(store.WriteString(kKey, u"LIB_NAME", u"/home/ann/x.library"));
    struct stat info {};
    ASSERT_EQ(stat(store.FilePath().c_str(), &info), 0);
    // Only the permission bits are compared: the owner may read and write, nobody else may do
    // either.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ConfigStore, StaysPrivateWhateverTheUmask) {
    for (mode_t mask : {0000, 0002, 0022}) {
        SCOPED_TRACE(mask);
        TempDir dir;
        // The old umask is restored before any ASSERT can end the test, so a failure cannot leave
        // the process with a changed umask.
        const mode_t old = umask(mask);
        ConfigStore store(u"HKCU", dir.path());
        const bool written = store.WriteString(kKey, u"LIB_NAME", u"/home/ann/x.library");
        umask(old);
        ASSERT_TRUE(written);
        struct stat info {};
        ASSERT_EQ(stat(store.FilePath().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

TEST(ConfigStore, TruncatedFileKeepsWhatCouldBeReadAndSaysSo) {
    TempDir dir;
    ConfigStore store(u"HKCU", dir.path());
    ASSERT_TRUE(
        store.WriteStrings(kKey, {{u"first", u"one"}, {u"second", u"two"}, {u"third", u"three"}}));
    // The cut keeps "th" of "three": whole.find("three") plus two characters.
    std::string whole = ReadFile(store.FilePath());
    // Cut inside the value of "third": the partial line and the end marker are lost.
    WriteFile(store.FilePath(), whole.substr(0, whole.find("three") + 2));

    ConfigStore damaged(u"HKCU", dir.path());
    EXPECT_EQ(damaged.ReadString(kKey, u"first"), u"one");
    EXPECT_EQ(damaged.ReadString(kKey, u"second"), u"two");
    EXPECT_FALSE(damaged.ReadString(kKey, u"third").has_value());
    EXPECT_FALSE(damaged.LastError().empty());

    // Cut exactly at a line end: no value is partial but the end marker is missing.
    WriteFile(store.FilePath(), whole.substr(0, whole.find("s third")));
    EXPECT_EQ(damaged.ReadString(kKey, u"second"), u"two");
    EXPECT_NE(damaged.LastError().find(u"ends early"), std::u16string::npos);

    // Writing again repairs the file and keeps a copy of the damaged one.
    ASSERT_TRUE(damaged.WriteString(kKey, u"third", u"3"));
    EXPECT_EQ(damaged.ReadString(kKey, u"first"), u"one");
    EXPECT_TRUE(damaged.LastError().empty());
    // The damaged file is kept beside the repaired one, under the same name with ".damaged" added.
    EXPECT_TRUE(std::filesystem::exists(store.FilePath().string() + ".damaged"));
}

TEST(ConfigStore, GarbageNeverCrashesAndGoodLinesSurvive) {
    // The sixth file mixes bad lines (no '=', a DWORD that is not a number, one too large for 32
    // bits, a bad %-escape) with one good line. The NUL file gives its length explicitly, so the
    // bytes after the NUL stay in the string.
    const std::string files[] = {
        "",
        "\n",
        "garbage",
        "[unterminated\n",
        "s orphan=value\n#end\n",
        "[K]\ns noequals\nd n=notanumber\nd m=99999999999\ns bad%zz=1\ns good=yes\n#end\n",
        std::string("[K]\ns a=\0b\n#end\n", 15),
        "[K]\ns x=%\n#end\n",
        "[K]\ns =empty name\n#end\n"};
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::u16string error;
        ConfigStore::Hive hive = ConfigStore::Parse(file, error);
        // Only "good" survives the mixed file, and the bad lines still produce an error.
        if (file.find("good=yes") != std::string::npos) {
            ASSERT_EQ(hive.size(), 1u);
            ASSERT_EQ(hive[0].values.size(), 1u);
            EXPECT_EQ(hive[0].values[0].first, u"good");
            EXPECT_FALSE(error.empty());
        }
        // Each non-empty file here is reported as damaged; the empty file is not checked for an
        // error.
        if (!file.empty()) {
            EXPECT_FALSE(error.empty());
        }
    }
}

// Two forked processes each write 150 distinct names to the same key. All 300 must be there
// afterwards, so neither process's writes may overwrite the other's.
TEST(ConfigStore, TwoProcessesWritingAtOnceLoseNothing) {
    TempDir dir;
    constexpr int kPerProcess = 150;
    pid_t children[2];
    for (int child = 0; child < 2; ++child) {
        children[child] = fork();
        ASSERT_GE(children[child], 0);
        if (children[child] == 0) {
            ConfigStore store(u"HKCU", dir.path());
            bool ok = true;
            for (int i = 0; i < kPerProcess; ++i) {
                std::u16string name =
                    u"p" + U16(std::to_string(child)) + u"_" + U16(std::to_string(i));
                // WriteString comes first in the expression, so every write is still attempted
                // after a failure, and ok keeps any failure.
                ok = store.WriteString(kKey, name, name) && ok;
            }
            // _exit ends the forked copy at once, without running its copy of the test runner's
            // exit handlers.
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    ConfigStore store(u"HKCU", dir.path());
    EXPECT_EQ(store.ValueNames(kKey).size(), 2u * kPerProcess);
    for (int child = 0; child < 2; ++child) {
        for (int i = 0; i < kPerProcess; ++i) {
            std::u16string name = u"p" + U16(std::to_string(child)) + u"_" + U16(std::to_string(i));
            EXPECT_EQ(store.ReadString(kKey, name), name);
        }
    }
    EXPECT_TRUE(store.LastError().empty());
}

TEST(ConfigStore, UnwritableFolderIsAFailureWithAText) {
    TempDir dir;
    // A regular file stands where the configuration folder should be, so the store cannot create
    // its file under it.
    WriteFile(dir.path() / "not-a-folder", "x");
    ConfigStore store(u"HKCU", dir.path() / "not-a-folder");
    EXPECT_FALSE(store.WriteString(kKey, u"a", u"b"));
    EXPECT_FALSE(store.LastError().empty());
}

TEST(ConfigValues, ReadAndWriteUnderTheConfigurationKeyAndItsSubkeys) {
    // The test main points BIBLIANT_CONFIG_DIR at a temporary folder.
    ASSERT_TRUE(WriteConfigValue(u"", u"LIB_NAME", u"/tmp/a.library"));
    ASSERT_TRUE(WriteConfigValue(u"OnDB", u"DB_ID", u"7"));
    std::u16string value;
    ASSERT_TRUE(ReadConfigValue(u"", u"lib_name", value));
    EXPECT_EQ(value, u"/tmp/a.library");
    ASSERT_TRUE(ReadConfigValue(u"ondb", u"DB_ID", value));
    EXPECT_EQ(value, u"7");
    // A value written under the key itself is not seen under a subkey.
    EXPECT_FALSE(ReadConfigValue(u"OnDB", u"LIB_NAME", value));
    ConfigStore store;
    // A default store sees the subkey under Software\\Bibliant\\Configuration.
    EXPECT_EQ(store.ReadString(u"Software\\Bibliant\\Configuration\\OnDB", u"DB_ID"), u"7");
}

} // namespace
