// Bibliant - personal reference manager.
// bibliant import: one file of another program into the library, through the import dialog's
// logic and its worker, exactly as the window program imports.
#include "cli/command_table.h"
#include "cli/json.h"
#include "cli/library_session.h"
#include "import/ImportDialog.h"
#include "online/pdf_importer.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "search/cold_keywords.h"
#include "styles/text/string_tools.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace vellox::cli {
namespace {

// The import's Ui: the command itself is the answer to the start question; messages are
// kept so that the final count can go to standard output and the rest to standard error.
class ImportUi : public CommandUi {
public:
    using CommandUi::CommandUi;
    void ShowMessage(const std::u16string& text, MessageKind) override { messages.push_back(text); }
    Answer AskOkCancel(const std::u16string& text) override {
        return text == Message(kMsgStartImport) ? Answer::Ok : CommandUi::AskOkCancel(text);
    }
    std::vector<std::u16string> messages;
};

// The source names, one a line, for the usage text and the unknown-source message.
std::string SourceList() {
    std::string list;
    for (const ImportSource& source : ImportSources()) {
        list += "  \"" + ToUtf8(source.name) + "\"\n";
    }
    return list;
}

} // namespace

int RunImport(Context& context, Arguments& arguments) {
    int code = kExitOk;
    const std::optional<std::string> sourceName = arguments.TakeOption("--source");
    const std::optional<std::string> format = arguments.TakeOption("--template");
    const std::optional<std::string> root = arguments.TakeOption("--root");
    const std::optional<std::string> file = arguments.TakePositional();
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    if (!sourceName) {
        return Fail(context, "--source NAME is needed; the sources are:\n" + SourceList(),
                    kExitUsage);
    }
    const ImportSource* source = FindImportSource(FromUtf8(*sourceName));
    if (source == nullptr) {
        return Fail(context,
                    "unknown source \"" + *sourceName + "\"; the sources are:\n" + SourceList(),
                    kExitUsage);
    }
    if (!file && source->name != kSourcePdfComputer) {
        return Fail(context, "the file to import is missing", kExitUsage);
    }
    if (root && source->name != kSourcePdfComputer) {
        return Fail(context, "--root is for the source \"" + ToUtf8(kSourcePdfComputer) + "\"",
                    kExitUsage);
    }
    if (root && !std::filesystem::is_directory(ToUtf8(Session::Absolute(*root)))) {
        return Fail(context, "--root " + *root + ": no such folder", kExitFailure);
    }
    const bool pdfSource = source->name == kSourcePdf || source->name == kSourcePdfFolder ||
                           source->name == kSourcePdfComputer;
    if (pdfSource) {
        // The keyword lookups pass over the common words, as in the window program; without
        // the list every word counts, so the command goes on after saying why.
        std::u16string coldError;
        ColdKeywords().Clear();
        if (!LoadColdKeywords(coldError)) {
            std::fprintf(context.err, "bibliant: %s\n", ToUtf8(coldError).c_str());
        }
    }

    Session session(context);
    if (!session.OpenLibrary(code)) {
        return code;
    }
    ImportUi ui(context.assumeYes, context.verbose);
    // Each PDF is turned into a title on the import worker, which stores it through the
    // session's main thread; its lines (what it was, how it ended, where its title came from)
    // go to standard error.
    const OnlineSettings online = OnlineSettings::Load();
    const PdfImportSettings pdfSettings = PdfImportSettings::Load();
    const auto importPdf = [&](const std::u16string& path, const std::function<bool()>& cancelled) {
        PdfImporter importer(
            session.Titles(), online, pdfSettings, ColdKeywords(),
            [&context](const std::u16string& line) {
                if (isatty(fileno(context.err)) != 0 && !context.json) {
                    std::fprintf(context.err, "\r\033[K");
                }
                std::fprintf(context.err, "%s\n", ToUtf8(line).c_str());
            },
            cancelled);
        importer.StoreThrough(session.Loop());
        return importer.ImportOnePdf(path);
    };
    CImportDialog dialog(ui, session.Loop(), session.Titles(), importPdf);
    // The source's own mode: the first mode that lists it.
    auto selectSource = [&] {
        for (const char16_t* mode :
             {u"EndNote", u"MEDLARS", u"WEB", u"TEXT", u"pdffile", u"pdffolder", u"pdfcomputer"}) {
            if (!dialog.Open(mode)) {
                continue;
            }
            const auto& sources = dialog.Sources();
            for (std::size_t i = 0; i < sources.size(); ++i) {
                if (sources[i] == source) {
                    dialog.SelectSource(static_cast<int>(i));
                    return;
                }
            }
        }
    };
    selectSource();
    if (file) {
        dialog.filePath = Session::Absolute(*file);
    }
    if (format) {
        dialog.formatTemplate = FromUtf8(*format);
    }
    if (root) {
        dialog.walkRoots.push_back(Session::Absolute(*root));
    }
    // A progress line on a terminal: the status texts, each over the last.
    const bool terminal = isatty(fileno(context.err)) != 0 && !context.json;
    dialog.onStateChanged = [&] {
        if (terminal && !dialog.StatusText().empty()) {
            std::fprintf(context.err, "\r%s\033[K", ToUtf8(dialog.StatusText()).c_str());
            std::fflush(context.err);
        }
    };
    if (!dialog.Start()) {
        for (const auto& message : ui.messages) {
            Fail(context, ToUtf8(message));
        }
        return kExitFailure;
    }
    dialog.WaitForImport();
    session.Loop().RunPending();
    if (terminal) {
        std::fprintf(context.err, "\r\033[K");
    }
    const ImportCounts counts = dialog.LastCounts();
    // The last message is the final count; anything before it (a format error, a refusal)
    // goes to standard error.
    for (std::size_t i = 0; i + 1 < ui.messages.size(); ++i) {
        std::fprintf(context.err, "bibliant: %s\n", ToUtf8(ui.messages[i]).c_str());
    }
    const std::u16string summary = ui.messages.empty() ? std::u16string() : ui.messages.back();
    if (context.json) {
        JsonWriter json;
        json.BeginObject();
        json.Key("source").Value(std::u16string(source->name));
        json.Key("done").Value(static_cast<long long>(counts.done));
        json.Key("notDone").Value(static_cast<long long>(counts.notDone));
        json.Key("message").Value(summary);
        json.Key("reason").Value(NothingImportedReason(counts, source->name));
        json.EndObject();
        std::fprintf(context.out, "%s\n", json.Text().c_str());
    } else {
        std::fprintf(counts.done > 0 ? context.out : context.err, "%s\n", ToUtf8(summary).c_str());
    }
    return counts.done > 0 ? kExitOk : kExitFailure;
}

} // namespace vellox::cli
