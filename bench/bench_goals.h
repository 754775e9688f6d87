// Bibliant - personal reference manager.
// The goals of a benchmark program: each is printed as it is tested, with the measured
// figure and the limit, and the program's exit status says whether every one was met, so
// that a run of all benchmarks reads at a glance (scripts/bench.sh).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vellox::bench {

class Goals {
public:
    // Tests `value <= limit` and prints "goal  <what>: <value> <= <limit>  met" (or "NOT
    // MET"); `format` prints one figure ("%.2f", "%.1f MB"). True when met.
    bool AtMost(const std::string& what, double value, double limit, const char* format = "%.2f") {
        const bool met = value <= limit;
        char measured[64];
        char allowed[64];
        std::snprintf(measured, sizeof measured, format, value);
        std::snprintf(allowed, sizeof allowed, format, limit);
        std::printf("goal  %s: %s <= %s  %s\n", what.c_str(), measured, allowed,
                    met ? "met" : "NOT MET");
        Record(what, met);
        return met;
    }

    // A condition the figures depend on (every record stored, the peer's output present):
    // printed only when it fails, and then the run fails.
    bool Require(const std::string& what, bool holds) {
        if (!holds) {
            std::printf("check %s: FAILED\n", what.c_str());
        }
        Record(what, holds);
        return holds;
    }

    // Prints the closing line ("result: PASS, 3 goals met" or "result: FAIL, missed: ...")
    // and returns the exit status: 0 when every goal was met.
    int Finish() const {
        if (m_missed.empty()) {
            std::printf("result: PASS, %d goal%s met\n", m_tested, m_tested == 1 ? "" : "s");
            return 0;
        }
        std::string list;
        for (const std::string& what : m_missed) {
            list += (list.empty() ? "" : "; ") + what;
        }
        std::printf("result: FAIL, %zu of %d missed: %s\n", m_missed.size(), m_tested,
                    list.c_str());
        return 1;
    }

private:
    void Record(const std::string& what, bool met) {
        ++m_tested;
        if (!met) {
            m_missed.push_back(what);
        }
    }

    int m_tested = 0;
    std::vector<std::string> m_missed;
};

} // namespace vellox::bench
