// Bibliant - personal reference manager.
// RunAsAnotherUser: "nobody" as root, a user namespace with a subordinate id otherwise.
#include "support/other_user.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <sched.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vellox::test {
namespace {

// Used as both the group and the user id of the child under root; the group is set first because,
// once setuid has left root, setgid would no longer be allowed.
constexpr uid_t kNobody = 65534;
// Exit codes of the child when it could not become the other user.
constexpr int kChildMapFailed = 120;
constexpr int kChildSwitchFailed = 121;

// A normal exit gives the child's own exit code; any other end, such as death by a signal, maps to
// 255.
int ExitCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// The first id of the subordinate range of `name` (or of the numeric id) in `file`.
std::optional<unsigned long> SubordinateStart(const char* file, const std::string& name,
                                              unsigned long id) {
    // A file that cannot be opened yields no lines, so the search ends with nullopt.
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string owner;
        std::string start;
        std::string count;
        // Lines have the form owner:start:count, and a line with fewer than three fields is
        // skipped. For example, "alice:100000:65536" with name "alice" gives 100000.
        if (!std::getline(fields, owner, ':') || !std::getline(fields, start, ':') ||
            !std::getline(fields, count)) {
            continue;
        }
        // The owner may be given by name or by numeric id. A range whose count is 0 is passed
        // over, and the first line that matches wins.
        if ((owner == name || owner == std::to_string(id)) && std::stoul(count) > 0) {
            return std::stoul(start);
        }
    }
    return std::nullopt;
}

// Runs a mapping helper with an argument vector; true when it succeeded.
bool RunHelper(const std::vector<std::string>& arguments) {
    const pid_t pid = fork();
    // In the child, argv points into the forked copy of `arguments`, and execvp looks the name up
    // on PATH. A failed exec exits with 127, which the parent reads as failure.
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // Success needs a successful fork, a wait that returns this pid, and an exit code of 0.
    return pid > 0 && waitpid(pid, &status, 0) == pid && ExitCode(status) == 0;
}

std::optional<int> AsRoot(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) {
            _exit(kChildSwitchFailed);
        }
        _exit(body());
    }
    int status = 0;
    // A failed fork or a failed wait gives nullopt. `why` stays empty here because
    // RunAsAnotherUser cleared it beforehand.
    if (child < 0 || waitpid(child, &status, 0) != child) {
        return std::nullopt;
    }
    return ExitCode(status);
}

// Parent and child run a handshake over two pipes. The child unshares a user namespace and reports
// on `ready`. The parent, still outside the namespace, writes the id maps and reports on `mapped`.
// Only after that does the child switch ids and run `body`.
std::optional<int> InUserNamespace(const std::function<int()>& body, std::string& why) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    const passwd* entry = getpwuid(uid);
    // An unknown uid gives an empty name, so only the numeric id can match in the subordinate
    // files.
    const std::string name = entry != nullptr ? entry->pw_name : "";
    const auto subUid = SubordinateStart("/etc/subuid", name, uid);
    const auto subGid = SubordinateStart("/etc/subgid", name, gid);
    if (!subUid || !subGid) {
        why = "user " + name + " has no subordinate id range in /etc/subuid and /etc/subgid";
        return std::nullopt;
    }
    if (access("/usr/bin/newuidmap", X_OK) != 0 || access("/usr/bin/newgidmap", X_OK) != 0) {
        why = "newuidmap and newgidmap (package uidmap) are not installed";
        return std::nullopt;
    }
    int ready[2];
    int mapped[2];
    if (pipe(ready) != 0 || pipe(mapped) != 0) {
        why = std::string("pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child == 0) {
        // Each side closes the pipe ends it does not use. An early exit of either side then shows
        // up as a failed read instead of a read that blocks.
        close(ready[0]);
        close(mapped[1]);
        // The result is written whether or not unshare worked, so the parent's read always gets an
        // answer.
        const char unshared = unshare(CLONE_NEWUSER) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &unshared, 1);
        char answer = 'n';
        // A failed unshare, a closed pipe or an 'n' verdict ends the child with kChildMapFailed,
        // and `body` is not run.
        if (unshared != 'y' || read(mapped[0], &answer, 1) != 1 || answer != 'y') {
            _exit(kChildMapFailed);
        }
        // Id 1 of the namespace is the first subordinate id outside it.
        if (setresgid(1, 1, 1) != 0 || setresuid(1, 1, 1) != 0) {
            _exit(kChildSwitchFailed);
        }
        _exit(body());
    }
    close(ready[1]);
    close(mapped[0]);
    char unshared = 'n';
    const bool inNamespace = read(ready[0], &unshared, 1) == 1 && unshared == 'y';
    const std::string pid = std::to_string(child);
    // Each helper gets the pid, then triples of inside id, outside id and count: namespace id 0
    // becomes the caller and id 1 becomes the first subordinate id. For example, uid 1000 with
    // subUid 100000 gives "0 1000 1 1 100000 1". The gid map runs only if the uid map succeeded.
    const bool ok = inNamespace &&
                    RunHelper({"newuidmap", pid, "0", std::to_string(uid), "1", "1",
                               std::to_string(*subUid), "1"}) &&
                    RunHelper({"newgidmap", pid, "0", std::to_string(gid), "1", "1",
                               std::to_string(*subGid), "1"});
    const char answer = ok ? 'y' : 'n';
    (void)!write(mapped[1], &answer, 1);
    close(ready[0]);
    close(mapped[1]);
    int status = 0;
    // The child is always reaped before any diagnosis is returned.
    waitpid(child, &status, 0);
    if (!inNamespace) {
        why = "the kernel refuses unprivileged user namespaces";
        return std::nullopt;
    }
    if (!ok) {
        why = "newuidmap or newgidmap refused the subordinate ids of user " + name;
        return std::nullopt;
    }
    if (ExitCode(status) == kChildSwitchFailed) {
        why = "the child could not take its namespace's second user id";
        return std::nullopt;
    }
    // An exit code from `body` that equals kChildSwitchFailed is read as a failed switch, not
    // passed through.
    return ExitCode(status);
}

} // namespace

std::optional<int> RunAsAnotherUser(const std::function<int()>& body, std::string& why) {
    why.clear();
    if (geteuid() == 0) {
        const auto code = AsRoot(body);
        // A nullopt result compares unequal to the constant, so a failed fork or wait passes
        // through as nullopt with an empty `why`.
        if (code == kChildSwitchFailed) {
            why = "root could not switch the child to user nobody";
            return std::nullopt;
        }
        return code;
    }
    return InUserNamespace(body, why);
}

} // namespace vellox::test
