// Bibliant - personal reference manager.
// Runs the bibliant binary as a separate process for the command-line tests.
#include "cli_runner.h"

#include "platform/system.h"
#include "support/test_support.h"

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace vellox::test {

// Forks and points the child's standard input, output and error at files in a private temp folder,
// then executes the binary. The parent waits for the child and reads the two output files back
// into an Outcome.
Outcome Bibliant(std::vector<std::string> args, const std::string& input) {
    TempDir io;
    WriteFile(io.path() / "in", input);
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        std::string binary = BIBLIANT_BINARY;
        argv.push_back(binary.data());
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        // Exit code 126 means a redirection failed, and 127 means execv returned, which it does
        // only on failure. _exit skips flushing the stdio buffers copied from the parent.
        if (!freopen((io.path() / "in").c_str(), "r", stdin) ||
            !freopen((io.path() / "out").c_str(), "w", stdout) ||
            !freopen((io.path() / "err").c_str(), "w", stderr)) {
            _exit(126);
        }
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    Outcome run;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal reports -1.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(io.path() / "out");
    run.err = ReadFile(io.path() / "err");
    return run;
}

ShippedFiles::ShippedFiles(const std::filesystem::path& builtProgramFolder,
                           std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const std::filesystem::path copy = ProgramFolder() / name;
        // A path is recorded only once its copy succeeds, so the destructor removes only paths
        // this object copied to. Errors on removal are ignored.
        std::filesystem::copy_file(builtProgramFolder / name, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        m_copies.push_back(copy);
    }
}

ShippedFiles::~ShippedFiles() {
    std::error_code ignored;
    for (const std::filesystem::path& copy : m_copies) {
        std::filesystem::remove(copy, ignored);
    }
}

} // namespace vellox::test
