// Bibliant - personal reference manager.
// Process-wide sinks for the log and the status balloon.
#include "platform/notify.h"

#include "platform/text_convert.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vellox {
namespace {

// One mutex guards both sinks; it is held only while a sink is installed or copied, never while
// one runs.
std::mutex g_sinkMutex;
LogSink g_logSink;
BalloonSink g_balloonSink;

} // namespace

void SetLogSink(LogSink sink) {
    std::lock_guard lock(g_sinkMutex);
    g_logSink = std::move(sink);
}

void SetBalloonSink(BalloonSink sink) {
    std::lock_guard lock(g_sinkMutex);
    g_balloonSink = std::move(sink);
}

void ReportToLog(std::u16string_view text) {
    LogSink sink;
    {
        std::lock_guard lock(g_sinkMutex);
        // The copy is called after the lock is released, so a sink may itself call SetLogSink
        // without deadlocking.
        sink = g_logSink;
    }
    if (sink) {
        sink(text);
    } else {
        std::fprintf(stderr, "%s\n", ToUtf8(text).c_str());
    }
}

bool ShowStatusBalloon(std::u16string_view text) {
    BalloonSink sink;
    {
        std::lock_guard lock(g_sinkMutex);
        sink = g_balloonSink;
    }
    return sink ? sink(text) : false;
}

void DebugOutput(std::u16string_view text) {
    if (std::getenv("BIBLIANT_DEBUG")) {
        // Unlike the log fallback, no newline is added; the text is written exactly as given.
        std::fprintf(stderr, "%s", ToUtf8(text).c_str());
    }
}

} // namespace vellox
