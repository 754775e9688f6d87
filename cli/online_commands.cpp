// Bibliant - personal reference manager.
// bibliant online: fetching one address through the session of the online clients; the
// literature searches are in online_search_commands.cpp.
#include "cli/command_table.h"
#include "online/CMyInternetSession.h"
#include "online/ResponseReader.h"
#include "platform/text_convert.h"

#include <optional>
#include <string>

namespace vellox::cli {
namespace {

// Options are taken before the URL so they may stand anywhere. Leftovers are rejected before the
// other checks, so a stray word is reported first. Defaults are chunks mode and utf-8.
int Fetch(Context& context, Arguments& arguments) {
    const std::string mode = arguments.TakeOption("--mode").value_or("chunks");
    const std::string encoding = arguments.TakeOption("--encoding").value_or("utf-8");
    std::optional<std::string> url = arguments.TakePositional();
    int code = kExitOk;
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    if (!url || url->empty()) {
        return Fail(context, "usage: bibliant online fetch URL [--mode bytes|lines|chunks]",
                    kExitUsage);
    }
    if (mode != "bytes" && mode != "lines" && mode != "chunks") {
        return Fail(context, "--mode is bytes, lines or chunks, not " + mode, kExitUsage);
    }
    // --encoding is checked in every mode, but only chunks mode uses it.
    if (encoding != "utf-8" && encoding != "windows-1252") {
        return Fail(context, "--encoding is utf-8 or windows-1252, not " + encoding, kExitUsage);
    }
    // Status texts from the session go to standard error only with --verbose.
    CMyInternetSession session([&context](const std::u16string& text) {
        if (context.verbose) {
            std::fprintf(context.err, "%s\n", ToUtf8(text).c_str());
        }
    });
    session.EnableStatusCallback();
    std::u16string error;
    // When OpenURL returns null, `error` holds the text printed as the failure.
    std::unique_ptr<CHttpFile> file = session.OpenURL(FromUtf8(*url), error);
    if (!file) {
        return Fail(context, ToUtf8(error));
    }
    ResponseReader reader(*file);
    // Bytes mode reads one character at a time and prints the text with no newline added. Lines
    // mode ends each line with a newline. Chunks mode decodes by the chosen encoding.
    if (mode == "bytes") {
        std::u16string text;
        char16_t c = 0;
        while (reader.NextChar(c)) {
            text += c;
        }
        std::fputs(ToUtf8(text).c_str(), context.out);
    } else if (mode == "lines") {
        std::u16string line;
        while (reader.NextLine(line)) {
            std::fprintf(context.out, "%s\n", ToUtf8(line).c_str());
        }
    } else {
        std::u16string text;
        reader.ReadChunks(encoding == "utf-8" ? ResponseReader::ChunkEncoding::Utf8
                                              : ResponseReader::ChunkEncoding::Windows1252,
                          text);
        std::fputs(ToUtf8(text).c_str(), context.out);
    }
    // The file and session are closed before the reader's failure is checked. Output already
    // printed stays, and the status is then 1.
    file->Close();
    session.Close();
    if (reader.Failed()) {
        return Fail(context, ToUtf8(reader.Error()));
    }
    return kExitOk;
}

} // namespace

int RunOnline(Context& context, Arguments& arguments) {
    // The action is the first positional word. Comparing an empty optional with a literal is
    // false, so a missing action falls through to the usage failure.
    std::optional<std::string> action = arguments.TakePositional();
    if (action == "fetch") {
        return Fetch(context, arguments);
    }
    // The searches get the remaining arguments and the action name.
    if (action == "search" || action == "count" || action == "cited-by") {
        return RunOnlineSearchCommand(context, arguments, *action);
    }
    return Fail(context,
                "usage: bibliant online search|count|cited-by|fetch ... (see bibliant online "
                "--help)",
                kExitUsage);
}

} // namespace vellox::cli
