// Bibliant - personal reference manager.
// Runs the bibliant binary as a separate process for the command-line tests.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace vellox::test {

struct Outcome {
    int code = -1;
    std::string out, err;
};

// Runs bibliant with `args` (no shell), standard input from `input`; the child inherits the
// environment, so the test's configuration and program folders apply to it too.
Outcome Bibliant(std::vector<std::string> args, const std::string& input = "");

// Shipped data files that a command needs, copied from the build's program folder into the
// tests' program folder (ProgramFolder()) while the object lives: the styles by default.
class ShippedFiles {
public:
    explicit ShippedFiles(const std::filesystem::path& builtProgramFolder,
                          std::initializer_list<const char*> names = {"Vxstyle.list.e",
                                                                      "Vxdef.style"});
    ~ShippedFiles();
    ShippedFiles(const ShippedFiles&) = delete;
    ShippedFiles& operator=(const ShippedFiles&) = delete;

private:
    std::vector<std::filesystem::path> m_copies;
};

} // namespace vellox::test
