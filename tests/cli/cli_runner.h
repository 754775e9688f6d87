// Bibliant - personal reference manager.
// Runs the bibliant binary as a separate process for the command-line tests.
#pragma once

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

} // namespace vellox::test
