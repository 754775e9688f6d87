// Bibliant - personal reference manager.
// bibliant doc adopt: every Zotero or Mendeley citation of a .docx file becomes our citation
// field, its items titles of the open library; their bibliography becomes our reference list.
#include "cli/doc_adopt.h"

#include "addin/adopt_document.h"
#include "addin/adopt_target.h"
#include "addin/docx_document.h"
#include "cli/json.h"
#include "cli/library_session.h"
#include "platform/text_convert.h"

#include <cstdio>
#include <filesystem>

namespace vellox::cli {

namespace {

void PrintReport(Context& context, const AdoptReport& report, const std::string& file) {
    if (context.json) {
        JsonWriter json;
        json.BeginObject();
        json.Key("file").Value(std::string_view(file));
        json.Key("citationsAdopted").Value(static_cast<long long>(report.citationsAdopted));
        json.Key("titlesAdded").Value(static_cast<long long>(report.titlesAdded));
        json.Key("titlesReused").Value(static_cast<long long>(report.titlesReused));
        json.Key("referenceLists").Value(static_cast<long long>(report.referenceLists));
        json.Key("untouched").BeginArray();
        for (const UntouchedField& field : report.untouched) {
            json.BeginObject();
            json.Key("field").Value(static_cast<long long>(field.number));
            json.Key("reason").Value(std::u16string_view(field.reason));
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
        std::fprintf(context.out, "%s\n", json.Text().c_str());
        return;
    }
    std::fprintf(context.out, "Citations adopted: %d\n", report.citationsAdopted);
    std::fprintf(context.out, "Titles added: %d\n", report.titlesAdded);
    std::fprintf(context.out, "Titles reused: %d\n", report.titlesReused);
    std::fprintf(context.out, "Reference lists adopted: %d\n", report.referenceLists);
    std::fprintf(context.out, "Fields left untouched: %zu\n", report.untouched.size());
    for (const UntouchedField& field : report.untouched) {
        std::fprintf(context.out, "  field %d: %s\n", field.number, ToUtf8(field.reason).c_str());
    }
}

} // namespace

int RunDocAdopt(Context& context, Arguments& arguments) {
    const std::optional<std::string> output = arguments.TakeOption("--output");
    const std::optional<std::string> file = arguments.TakePositional();
    int code = kExitOk;
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    if (!file) {
        return Fail(context, "the document to adopt is missing (see bibliant doc --help)",
                    kExitUsage);
    }
    const std::filesystem::path source = ToUtf8(Session::Absolute(*file));
    std::u16string error;
    std::unique_ptr<DocxDocument> document = DocxDocument::Open(source, error);
    if (!document) {
        return Fail(context, *file + ": " + ToUtf8(error));
    }
    Session session(context);
    if (!session.OpenLibrary(code)) {
        return code;
    }
    AdoptReport report;
    {
        // The new titles are on the disk when the target ends, before the document that
        // cites them is written.
        LibraryAdoptTarget target(session.Titles());
        report = AdoptDocument(*document, target);
    }
    session.Loop().RunPending();
    const std::filesystem::path destination =
        output ? std::filesystem::path(ToUtf8(Session::Absolute(*output))) : source;
    // Nothing adopted: the file stays as it was (a copy when it goes elsewhere).
    if ((document->Modified() || destination != source) && !document->Save(destination, error)) {
        return Fail(context, destination.string() + ": " + ToUtf8(error));
    }
    PrintReport(context, report, destination.string());
    return kExitOk;
}

} // namespace vellox::cli
