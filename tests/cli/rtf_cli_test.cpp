// Bibliant - personal reference manager.
// The rich text of bibliant format, cite and search --rtf holds only ASCII, every other
// character as \uN?, so that word processors read accented letters and curly quotes as they
// are; checked with the program's own reader and, where it is installed, with LibreOffice.
#include "cli_runner.h"
#include "platform/config_store.h"
#include "platform/system.h"
#include "platform/text_convert.h"
#include "styles/rtf.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, handed unchanged to the spawned LibreOffice so that it sees the same
// PATH, HOME and other variables as the test.
extern char** environ;

using namespace vellox;
using namespace vellox::test;
namespace fs = std::filesystem;

namespace {

// SetUp copies these from the build's program folder and TearDown removes them, so the child
// process finds its data files in the program folder.
constexpr const char* kShippedFiles[] = {"Vxstyle.list.e", "Vxdef.style", "COLD_KEYWORDS.dat"};

// The words whose letters lie outside ASCII, as UTF-8.
const std::string kMuller = "M\xC3\xBCller";                             // Müller
const std::string kCafe = "Caf\xC3\xA9";                                 // Café
const std::string kQuoted = "\xE2\x80\x9Cquoted\xE2\x80\x9D";            // “quoted”
// The title holds both the é and the curly quotes, so format and search must escape all of them.
// Cite shows only the author.
const std::string kTitle = kCafe + " society and " + kQuoted + " words"; // as stored

// The full path of `program` found on PATH, or empty.
fs::path FindOnPath(const std::string& program) {
    // An unset PATH is treated as empty, so the loop below tries nothing and the function returns
    // an empty path.
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    // The loop runs while start <= size, so the last folder is still tried even though no colon
    // follows it.
    while (start <= folders.size()) {
        // find returns npos for the last folder, so min clamps end to the string's length.
        const size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / program;
        // The end > start check skips empty entries, such as the middle one in "/usr/bin::/bin".
        // Without it, the bare name would be tried as a relative path.
        if (end > start && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        // After the last folder, end equals folders.size(), so start becomes size + 1 and the loop
        // stops.
        start = end + 1;
    }
    return {};
}

// Runs `argv` (no shell) with its output discarded; its exit status, or -1.
int RunQuietly(std::vector<std::string> argv) {
    // argv is taken by value so that arg.data() gives the writable pointers posix_spawn's argument
    // list needs. They stay valid until the function returns.
    std::vector<char*> args;
    for (std::string& arg : argv) {
        args.push_back(arg.data());
    }
    // posix_spawn needs the argument list to end with a null pointer.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both output streams of the child are opened on /dev/null, so the converter's messages do not
    // mix with the test's output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so args[0] must be a full path, such as the one FindOnPath
    // returns.
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    // A child killed by a signal has no exit status. It counts as -1, like a failed spawn or wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RtfCli : public ::testing::Test {
protected:
    void SetUp() override {
        // Deletes the program's stored settings under this key before each test, so earlier runs
        // leave nothing behind.
        ConfigStore().DeleteKey(u"Software\\Bibliant");
        for (const char* name : kShippedFiles) {
            fs::copy_file(fs::path(VELLOX_BUILD_PROGRAM_DIR) / name, ProgramFolder() / name,
                          fs::copy_options::overwrite_existing);
        }
        // The library lives in the test's temporary folder, which TempDir owns.
        library = (dir.path() / "Cli.library").string();
        ASSERT_EQ(Bibliant({"library", "create", library}).code, 0);
        Outcome added = Bibliant({"--library", library, "add", "--kind", "article", "--field",
                                  "Title=" + kTitle, "--field", "Authors=" + kMuller + " J",
                                  "--field", "Year=2001", "--field", "Journal=Nature"});
        ASSERT_EQ(added.code, 0) << added.err;
        // The first 38 characters that add prints are kept as the new record's id. Format and cite
        // take it as their argument.
        uuid = added.out.substr(0, 38);
    }
    void TearDown() override {
        for (const char* name : kShippedFiles) {
            fs::remove(ProgramFolder() / name);
        }
    }
    // The --rtf output of each command, by file name.
    std::vector<std::pair<std::string, std::string>> Outputs() {
        // Each command prints its RTF on standard output. The file names label the traces and, in
        // the LibreOffice test, name the files written for conversion.
        const struct {
            const char* file;
            std::vector<std::string> args;
        } commands[] = {
            {"format.rtf", {"format", "--rtf", uuid}},
            {"cite.rtf", {"cite", "--rtf", uuid}},
            {"search.rtf", {"search", "--rtf", "m\xC3\xBCller[au]"}},
        };
        std::vector<std::pair<std::string, std::string>> outputs;
        for (const auto& c : commands) {
            std::vector<std::string> args = c.args;
            // Every command runs against the test's library, so --library and its path go in front
            // of the command's own arguments.
            args.insert(args.begin(), {"--library", library});
            const Outcome run = Bibliant(args);
            // EXPECT rather than ASSERT, so a failing command still leaves its output in the list
            // for the checks that follow.
            EXPECT_EQ(run.code, 0) << c.file << ": " << run.err;
            outputs.emplace_back(c.file, run.out);
        }
        return outputs;
    }
    // The words each output must show.
    static std::vector<std::string> Expected(const std::string& file) {
        // The citation shows only the author, so the title's café and quotes are not expected in
        // it.
        if (file == "cite.rtf") {
            return {kMuller};
        }
        return {kMuller, kCafe, kQuoted};
    }

    TempDir dir;
    std::string library, uuid;
};

TEST_F(RtfCli, WritesOnlyAsciiThatReadsBackAsTheText) {
    for (const auto& [file, rtf] : Outputs()) {
        SCOPED_TRACE(file + ": " + rtf);
        // rfind at position 0 can only match at the start, so this checks that the output begins
        // with the header declaring code page 1252.
        EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252 ", 0), 0u);
        EXPECT_TRUE(std::all_of(rtf.begin(), rtf.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
        EXPECT_NE(rtf.find("M\\u252?ller"), std::string::npos);
        // The program's own RTF reader turns the output back into text. That text is converted to
        // UTF-8 so it compares directly with the stored words.
        const std::string text = Utf8(RtfToPlainText(FromUtf8(rtf)));
        for (const std::string& word : Expected(file)) {
            EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
        }
    }
}

TEST_F(RtfCli, LibreOfficeReadsAccentsAndQuotesUnchanged) {
    const fs::path soffice = FindOnPath("soffice");
    if (soffice.empty()) {
        GTEST_SKIP() << "LibreOffice (soffice) is not installed; scripts/deps.sh installs "
                        "libreoffice-writer-nogui for this round trip";
    }
    // Everything goes under the test's temporary folder: a profile of its own, and the converted
    // text files in a separate folder.
    std::vector<std::string> argv = {
        soffice.string(),
        // A profile of its own, so that the test leaves $HOME alone and can run beside others.
        "-env:UserInstallation=file://" + (dir.path() / "profile").string(), "--headless",
        "--convert-to", "txt:Text (encoded):UTF8", "--outdir", (dir.path() / "converted").string()};
    const auto outputs = Outputs();
    // All three files go on one command line, so LibreOffice starts only once for them.
    for (const auto& [file, rtf] : outputs) {
        WriteFile(dir.path() / file, rtf);
        argv.push_back((dir.path() / file).string());
    }
    // Any status other than 0 ends the test, including -1 from a failed spawn or a signal.
    ASSERT_EQ(RunQuietly(argv), 0) << "soffice failed";
    for (const auto& [file, rtf] : outputs) {
        SCOPED_TRACE(file);
        // Each converted file takes its input's name with the .txt extension, so format.rtf
        // becomes format.txt.
        const fs::path converted =
            dir.path() / "converted" / fs::path(file).replace_extension(".txt");
        ASSERT_TRUE(fs::exists(converted));
        const std::string text = ReadFile(converted);
        for (const std::string& word : Expected(file)) {
            EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
        }
        // The UTF-8 lead byte 0xC3 of é or ü, taken as a code page 1252 character, is Ã, which
        // UTF-8 writes as C3 83. Its presence would show the bytes were decoded with the wrong
        // code page.
        EXPECT_EQ(text.find("\xC3\x83"), std::string::npos) << "UTF-8 read as code page 1252";
    }
}

} // namespace
