// Bibliant - personal reference manager.
// `bibliant serve` on a real library, asked through the host link over the session socket:
// the selection, record texts, short descriptions, Uuid lookups, showing a title, the log and
// balloons; one server per session; the stop signal; a peer of another user refused.
#include "addin/citation_field.h"
#include "addin/docx_document.h"
#include "addin/host_link.h"
#include "addin/word_document.h"
#include "cli_runner.h"
#include "platform/session_socket.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "support/other_user.h"
#include "support/test_support.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vellox::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Removes only trailing line feeds and carriage returns, so the line that `bibliant add` prints
// can be passed on to --select and FindUuid exactly as the server stores it.
std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// Each test gets a fresh temporary folder holding a private runtime folder and a library with two
// titles: alpha at the top level and beta in the Reviews folder. Every server started is listed in
// `servers` so that TearDown can kill any that is still running.
class ServeTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(Runtime());
        // Keeps the runtime folder to its owner, as a session runtime folder is; only
        // RefusesAPeerOfAnotherUser opens it up later.
        chmod(Runtime().c_str(), 0700);
        ASSERT_EQ(Bibliant({"library", "create", Library()}).code, 0);
        alpha = Add("Alpha of the serve test", "Smith, J.", "");
        beta = Add("Beta of the serve test", "Jones, K.", "Reviews");
        ASSERT_FALSE(alpha.empty());
        ASSERT_FALSE(beta.empty());
    }
    void TearDown() override {
        // Stop removes each server it reaps from the list, so only servers still running, or ones
        // that did not exit in time, are killed and reaped here.
        for (pid_t pid : servers) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    fs::path Runtime() const { return dir.path() / "run"; }
    fs::path Folder() const { return Runtime() / "bibliant"; }
    std::string Library() const { return (dir.path() / "Serve.library").string(); }
    // Always adds an article with Year=2001, so short descriptions such as "Smith (2001) ..." are
    // predictable. The folder option is added only when a folder is named. The trimmed output is
    // the new title's Uuid. A failed add is recorded with EXPECT, and the empty string it returns
    // then trips the ASSERT_FALSE in SetUp.
    std::string Add(const std::string& title, const std::string& authors,
                    const std::string& folder) {
        std::vector<std::string> args = {"add",
                                         "--library",
                                         Library(),
                                         "--kind",
                                         "article",
                                         "--field",
                                         "Title=" + title,
                                         "--field",
                                         "Authors=" + authors,
                                         "--field",
                                         "Year=2001"};
        if (!folder.empty()) {
            args.insert(args.end(), {"--folder", folder});
        }
        Outcome added = Bibliant(args);
        EXPECT_EQ(added.code, 0) << added.err;
        return Trim(added.out);
    }

    // Starts `bibliant serve --library L` + `extra` with the test's runtime folder; its output
    // goes to files named after `name`.
    pid_t StartServe(const std::vector<std::string>& extra, const std::string& name = "serve") {
        // execv takes the program path as argv[0] as well as the file to run, so the binary comes
        // first.
        std::vector<std::string> args = {BIBLIANT_BINARY, "serve", "--library", Library()};
        args.insert(args.end(), extra.begin(), extra.end());
        const fs::path out = dir.path() / (name + ".out");
        const fs::path err = dir.path() / (name + ".err");
        pid_t pid = fork();
        // Only the child sets XDG_RUNTIME_DIR, so the test process's environment stays as it was.
        // _exit skips the parent's exit handlers in the forked copy. 126 marks a failed
        // redirection and 127 a failed exec.
        if (pid == 0) {
            setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
            std::vector<char*> argv;
            // The pointers point into `args`, which the child keeps alive until execv replaces it.
            for (std::string& arg : args) {
                argv.push_back(arg.data());
            }
            argv.push_back(nullptr);
            if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) {
                _exit(126);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
        servers.push_back(pid);
        return pid;
    }
    // Waits until a program answers at the test's session socket.
    bool WaitServing() {
        HostLink link(Folder());
        // Polls up to 400 times, 50 ms apart, which is about 20 seconds. Both the socket file and
        // an answer to FindMainWindow must be present.
        for (int i = 0; i < 400; ++i) {
            if (fs::exists(Folder() / kHostLinkSocketName) && link.FindMainWindow()) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // Sends SIGTERM and waits for the exit code (-1 when it did not exit by itself in time).
    int Stop(pid_t pid) {
        kill(pid, SIGTERM);
        int status = 0;
        // Checks 200 times, 50 ms apart, which is about 10 seconds, without blocking. A server
        // that is killed by a signal also gives -1. A server that does not exit stays in
        // `servers`, and TearDown then kills it.
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                std::erase(servers, pid);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }
    std::string Output(const std::string& name) const { return ReadFile(dir.path() / name); }

    TempDir dir;
    std::string alpha, beta;
    std::vector<pid_t> servers;
};

TEST_F(ServeTest, AnswersTheCitationCommandsQuestions) {
    // Beta is given before alpha, the reverse of the order they were added in, so the block shows
    // whether the given order is kept.
    const pid_t server = StartServe({"--select", beta, alpha});
    ASSERT_TRUE(WaitServing()) << Output("serve.err");
    HostLink link(Folder());
    ASSERT_TRUE(link.FindMainWindow());

    const int32_t alphaHandle = link.FindUuid(FromUtf8(alpha));
    const int32_t betaHandle = link.FindUuid(FromUtf8(beta));
    ASSERT_GE(alphaHandle, 0);
    ASSERT_GE(betaHandle, 0);
    EXPECT_NE(alphaHandle, betaHandle);
    // A Uuid that matches no title, and an empty text, both give -1.
    EXPECT_EQ(link.FindUuid(u"{00000000-0000-0000-0000-000000000000}"), -1);
    EXPECT_EQ(link.FindUuid(u""), -1);

    // The selection in the order given.
    std::vector<int32_t> block;
    ASSERT_TRUE(link.SelectedTitles(block));
    // The first integer is the block's length and the second is the count of handles, followed by
    // the handles. With two titles that makes 2 + 2 = 4.
    EXPECT_EQ(block, (std::vector<int32_t>{4, 2, betaHandle, alphaHandle}));

    const std::optional<std::u16string> record = link.RecordText(betaHandle);
    ASSERT_TRUE(record);
    EXPECT_NE(record->find(u"Beta of the serve test"), std::u16string::npos) << Utf8(*record);
    EXPECT_NE(record->find(FromUtf8(beta)), std::u16string::npos) << "the record has its Uuid";
    // Fetching by Uuid gives the same text as RecordText gives for that title's handle.
    EXPECT_EQ(link.FetchRecordByUuid(FromUtf8(beta)), record);
    EXPECT_FALSE(link.FetchRecordByUuid(u"{00000000-0000-0000-0000-000000000000}"));

    const std::optional<std::u16string> description = link.ShortDescription(alphaHandle);
    ASSERT_TRUE(description);
    EXPECT_NE(description->find(u"Smith"), std::u16string::npos) << Utf8(*description);
    // -1 and 1000 name no title, so neither text comes back.
    EXPECT_FALSE(link.ShortDescription(-1));
    EXPECT_FALSE(link.RecordText(1000));
    EXPECT_TRUE(link.FormatReference(alphaHandle, 1));

    EXPECT_TRUE(link.ShowTitle(FromUtf8(alpha)));
    EXPECT_TRUE(link.BringToFront());
    EXPECT_TRUE(link.ShowBalloon(u"Citations updated"));

    EXPECT_TRUE(link.LogMessage(u"Paper.docx: 2 citations\nupdated"));
    // The server is stopped before its output files are read, so that they hold everything it
    // wrote before exiting.
    EXPECT_EQ(Stop(server), 0);
    // The line feed in the logged text comes out as " - ", and the entry is preceded by a prefix
    // that ends in " - ".
    EXPECT_NE(Output("serve.out").find(" - Paper.docx: 2 citations - updated\n"), std::string::npos)
        << Output("serve.out");
    const std::string err = Output("serve.err");
    // The balloon and the shown title are reported on stderr. The shown title appears as its short
    // description.
    EXPECT_NE(err.find("balloon: Citations updated\n"), std::string::npos) << err;
    EXPECT_NE(err.find("showing Smith (2001) Alpha of the serve test"), std::string::npos) << err;

    // Stopped, it leaves no socket behind and nobody answers.
    EXPECT_FALSE(fs::exists(Folder() / kHostLinkSocketName));
    EXPECT_FALSE(link.FindMainWindow());
    EXPECT_FALSE(link.SelectedTitles(block));
}

TEST_F(ServeTest, OneServerPerSessionAndTheEmptySelection) {
    const pid_t server = StartServe({});
    ASSERT_TRUE(WaitServing()) << Output("serve.err");

    // The second server sees the same runtime folder through its environment.
    setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
    // This runs to its end while the first server is still serving, so it is expected to give up
    // at once with code 1.
    Outcome second = Bibliant({"serve", "--library", Library()});
    // The client finds the session folder the same way.
    EXPECT_TRUE(HostLink().FindMainWindow());
    // The variable is removed again, so that later commands run without a session folder.
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(second.code, 1);
    EXPECT_NE(second.err.find("another program already serves this session"), std::string::npos)
        << second.err;

    std::vector<int32_t> block;
    HostLink link(Folder());
    ASSERT_TRUE(link.SelectedTitles(block));
    // Started without --select, the server answers an empty block: a length of 2 and no handles.
    EXPECT_EQ(block, (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(Stop(server), 0);

    // This runs after the first server has stopped, so the only possible failure is the unknown
    // Uuid, and the message must name it.
    Outcome unknown = Bibliant({"serve", "--library", Library(), "--select", "{NOT-THERE}"});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.err.find("{NOT-THERE}"), std::string::npos) << unknown.err;
}

TEST_F(ServeTest, RefusesAPeerOfAnotherUser) {
    const pid_t server = StartServe({"--select", alpha});
    ASSERT_TRUE(WaitServing()) << Output("serve.err");
    // Folders and socket open to everyone, so that only the peer check stands in the way.
    chmod(dir.path().c_str(), 0755);
    chmod(Runtime().c_str(), 0755);
    chmod(Folder().c_str(), 0755);
    chmod((Folder() / kHostLinkSocketName).c_str(), 0666);

    const std::string socketPath = (Folder() / kHostLinkSocketName).string();
    std::string why;
    // RunAsAnotherUser returns no code, and sets `why`, when the machine cannot run a process as
    // another user. Otherwise it returns the lambda's code.
    const std::optional<int> code = test::RunAsAnotherUser(
        [&] {
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, socketPath.c_str());
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                return 3;
            }
            // A record-text request normally gets an answer that carries data, so any bytes read
            // back mean the peer was served. MSG_NOSIGNAL stops a socket the server has already
            // closed from raising SIGPIPE.
            const std::vector<uint8_t> bytes =
                EncodeSessionRequest({kHostLinkMainWindow | kHostRecordText, u"0"});
            send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            pollfd in{fd, POLLIN, 0};
            if (poll(&in, 1, 5000) <= 0) {
                return 4; // neither answered nor closed
            }
            uint8_t answer[64];
            // Closed without an answer: an end of file, or a reset when the request was unread.
            return recv(fd, answer, sizeof answer, 0) <= 0 ? 0 : 5;
        },
        why);
    if (!code) {
        // The server is stopped cleanly before skipping, so that its exit code is still checked.
        EXPECT_EQ(Stop(server), 0);
        GTEST_SKIP() << "cannot run a process as another user here: " << why;
    }
    EXPECT_EQ(*code, 0) << "3: no connection, 4: hung, 5: answered";

    // The server goes on answering its own user.
    HostLink link(Folder());
    std::vector<int32_t> block;
    ASSERT_TRUE(link.SelectedTitles(block));
    // Three integers: a length of 3, one handle, and alpha's handle.
    EXPECT_EQ(block.size(), 3u);
    EXPECT_EQ(Stop(server), 0);
}

// bibliant doc without Uuids cites the titles selected in the running program, and its update
// takes the current records from it.
TEST_F(ServeTest, DocCommandsAskTheRunningProgram) {
    // The shipped styles, for the citations and the reference list.
    const ShippedFiles styles(VELLOX_BUILD_PROGRAM_DIR);
    const fs::path paper = dir.path() / "Paper.docx";
    const fs::path older = dir.path() / "Older.docx";
    const pid_t server = StartServe({"--select", beta, alpha});
    ASSERT_TRUE(WaitServing()) << Output("serve.err");
    HostLink link(Folder());
    const std::optional<std::u16string> alphaRecord =
        link.RecordText(link.FindUuid(FromUtf8(alpha)));
    ASSERT_TRUE(alphaRecord);
    {
        std::u16string error;
        auto document = DocxDocument::CreateEmpty();
        document->Range(0, 0)->SetText(u"Known facts.");
        ASSERT_TRUE(document->Save(paper, error)) << Utf8(error);
        // A document whose citation still holds an older version of Alpha's record.
        std::u16string record = *alphaRecord;
        const std::u16string title = u"Alpha of the serve test";
        // Works on a copy of alpha's current record, so the payload saved in Older.docx is out of
        // date and the update must replace it.
        record.replace(record.find(title), title.size(), u"An older title");
        // Position 12 is just after the 12 characters of "Known facts.", the same position that
        // `doc cite --at 12` is given.
        auto range = document->Range(12, 12);
        WordField* field =
            document->Fields().Add(*range, kWordFieldEmpty, u"QUOTE \"{ADDIN BLNT Field}\"", true);
        ASSERT_TRUE(field);
        ASSERT_TRUE(field->SetCode(kCitationCode));
        ASSERT_TRUE(field->SetData(std::u16string(kPayloadStart) + PayloadBlock(record)));
        ASSERT_TRUE(document->Save(older, error)) << Utf8(error);
    }

    // Both doc commands find the running server through this runtime folder. It is removed once
    // they have run.
    setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
    const Outcome cite = Bibliant({"--yes", "doc", "cite", paper.string(), "--at", "12"});
    const Outcome update = Bibliant({"doc", "update", older.string()});
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(cite.code, 0) << cite.err;
    EXPECT_EQ(update.code, 0) << update.err;
    EXPECT_EQ(Stop(server), 0);

    // The selection, in its order, is cited and formatted.
    std::u16string error;
    auto cited = DocxDocument::Open(paper, error);
    ASSERT_TRUE(cited) << Utf8(error);
    std::vector<std::u16string> uuids;
    std::u16string result;
    // Field items are numbered from 1. The loop collects the Uuids of every citation field in
    // payload order, and keeps the result of the last citation field.
    for (int i = 1; i <= cited->Fields().Count(); ++i) {
        WordField* field = cited->Fields().Item(i);
        if (!IsCitationField(*field)) {
            continue;
        }
        TitleMan titles;
        std::vector<int> indexes;
        ASSERT_TRUE(ReadPayload(field->Data(), titles, indexes, false).ok);
        for (const int index : indexes) {
            uuids.push_back(titles.GetAt(index)->Uuid());
        }
        result = field->Result();
    }
    EXPECT_EQ(uuids, (std::vector<std::u16string>{FromUtf8(beta), FromUtf8(alpha)}));
    EXPECT_NE(result.find(u"Jones"), std::u16string::npos) << Utf8(result);
    EXPECT_NE(result.find(u"Smith"), std::u16string::npos) << Utf8(result);

    // The refreshed payload holds the library's record, and the reference list shows it.
    auto refreshed = DocxDocument::Open(older, error);
    ASSERT_TRUE(refreshed) << Utf8(error);
    // At least the citation and the reference list. The citation is the first field, because it
    // was the only field in Older.docx.
    ASSERT_GE(refreshed->Fields().Count(), 2);
    const std::u16string data = refreshed->Fields().Item(1)->Data();
    EXPECT_NE(data.find(u"Alpha of the serve test"), std::u16string::npos) << Utf8(data);
    EXPECT_EQ(data.find(u"An older title"), std::u16string::npos) << Utf8(data);
    EXPECT_NE(refreshed->Text().find(u"Alpha of the serve test"), std::u16string::npos)
        << Utf8(refreshed->Text());
}

} // namespace
} // namespace vellox::test
