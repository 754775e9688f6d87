// Bibliant - personal reference manager.
// Background reporting for code below the application layer: the log and the tray balloon.
// The application installs the sinks; without them the texts go to standard error (log) or
// are dropped (balloon, which then reports false, as when no tray icon exists).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vellox {

using LogSink = std::function<void(std::u16string_view text)>;
using BalloonSink = std::function<bool(std::u16string_view text)>;

// Installs (or, with an empty function, removes) the sinks. Call on the main thread before
// workers start.
void SetLogSink(LogSink sink);
void SetBalloonSink(BalloonSink sink);

// Appends `text` to the application's log (shown as a balloon too).
void ReportToLog(std::u16string_view text);
// Shows `text` as a status balloon at the tray icon; false when none could show it.
bool ShowStatusBalloon(std::u16string_view text);
// Diagnostic output for developers (the debugger channel); goes to standard error when the
// environment variable BIBLIANT_DEBUG is set.
void DebugOutput(std::u16string_view text);

} // namespace vellox
