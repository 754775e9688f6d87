// Bibliant - personal reference manager.
// bibliant doc: the commands on word-processor documents. Each subcommand is one row of the
// table below.
#include "addin/citation_field.h"
#include "addin/docx_document.h"
#include "cli/command_table.h"
#include "cli/doc_adopt.h"
#include "cli/doc_cite_commands.h"
#include "cli/json.h"
#include "platform/text_convert.h"

#include <array>
#include <cstdio>

namespace vellox::cli {
namespace {

// What the data of an ADDIN field holds.
struct DataKind {
    // "citation", "reference list", "other" or "no data"; null for fields other than ADDIN
    const char* kind = nullptr;
    // Set by KindOf to the number of data lines that read exactly <TitleREC>, with ASCII case
    // ignored and one trailing carriage return dropped. It stays 0 for every kind but "citation".
    long long records = 0; // record blocks of a citation
};

// Only A to Z change case, so the no-case comparisons below treat every other letter, accented
// ones included, as case-sensitive.
char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// An empty prefix matches any text. A text shorter than the prefix fails before any character is
// compared.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[i]) != Lower(prefix[i])) {
            return false;
        }
    }
    return true;
}

// Returns a view into `text`, so the result lives only as long as `text`. Example: two spaces,
// "ab", a space and a line feed give first 2 and last 3, so substr(2, 2) is "ab". An all-blank
// text gives an empty view.
std::u16string_view Trimmed(std::u16string_view text) {
    const size_t first = text.find_first_not_of(u" \t\r\n");
    if (first == std::u16string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(u" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The first test that holds decides. A reference list is found by its field code, or by trimmed
// data equal to kReferenceListData with case ignored (the size test turns the prefix test into an
// equality test). Next comes empty data, then data that doesn't start with kPayloadStart. Only
// what is left is a citation, and its record lines are counted.
DataKind KindOf(const WordField& field, const std::u16string& data) {
    DataKind kind;
    if (StartsWithNoCase(Trimmed(field.Code()), u"ADDIN BLNT List") ||
        (Trimmed(data).size() == std::u16string_view(kReferenceListData).size() &&
         StartsWithNoCase(Trimmed(data), kReferenceListData))) {
        kind.kind = "reference list";
        return kind;
    }
    if (data.empty()) {
        kind.kind = "no data";
        return kind;
    }
    if (!StartsWithNoCase(data, kPayloadStart)) {
        kind.kind = "other";
        return kind;
    }
    kind.kind = "citation";
    size_t start = 0;
    // `start` may equal the size, so an empty line after a final line feed is still visited.
    // Example: "a", a line feed, then "<TitleREC>" (12 units) gives "a" (start becomes 2), then
    // the tag (end 12, counted), then start 13 ends the loop.
    while (start <= data.size()) {
        size_t end = data.find(u'\n', start);
        if (end == std::u16string::npos) {
            end = data.size();
        }
        std::u16string_view line = std::u16string_view(data).substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') {
            line.remove_suffix(1);
        }
        // The length test makes this an exact match, so a line with more text after the tag is not
        // counted.
        if (line.size() == 10 && StartsWithNoCase(line, u"<TitleREC>")) {
            ++kind.records;
        }
        start = end + 1;
    }
    return kind;
}

// A text on one line: line ends and other control characters become spaces.
std::string OneLine(std::u16string text) {
    // Every unit below U+0020 becomes a space, so a field code can't break the tab columns or the
    // one line per field of ListFields.
    for (char16_t& c : text) {
        if (c < u' ') {
            c = u' ';
        }
    }
    return ToUtf8(text);
}

// Takes FILE, then refuses any argument left over, then opens the file. nullptr means the failure
// was already printed, and `code` holds the exit code (kExitUsage when FILE is missing).
std::unique_ptr<DocxDocument> OpenDocument(Context& context, Arguments& arguments, int& code) {
    const std::optional<std::string> file = arguments.TakePositional();
    if (!file) {
        code = Fail(context, "missing FILE (see bibliant doc --help)", kExitUsage);
        return nullptr;
    }
    if (RejectLeftovers(context, arguments, code)) {
        return nullptr;
    }
    std::u16string error;
    auto document = DocxDocument::Open(*file, error);
    if (!document) {
        code = Fail(context, ToUtf8(error));
    }
    return document;
}

// Fields are numbered from 1, as Item is called. With --json each field becomes one object of an
// array that is printed after the loop. Otherwise each field is printed as a tab-separated line as
// soon as it is read.
int ListFields(Context& context, Arguments& arguments) {
    int code = kExitOk;
    auto document = OpenDocument(context, arguments, code);
    if (!document) {
        return code;
    }
    JsonWriter json;
    json.BeginArray();
    WordFields& fields = document->Fields();
    for (int i = 1; i <= fields.Count(); ++i) {
        WordField& field = *fields.Item(i);
        const auto codeRange = field.CodeRange();
        const auto resultRange = field.ResultRange();
        const std::u16string data = field.Data();
        // Only ADDIN fields get a kind. For the others the null kind leaves out the JSON "data"
        // object and the kind column.
        const DataKind kind = field.Type() == kWordFieldAddin ? KindOf(field, data) : DataKind{};
        if (context.json) {
            json.BeginObject();
            json.Key("index").Value(static_cast<long long>(i));
            json.Key("type").Value(static_cast<long long>(field.Type()));
            json.Key("codeStart").Value(static_cast<long long>(codeRange->Start()));
            json.Key("codeEnd").Value(static_cast<long long>(codeRange->End()));
            json.Key("resultStart").Value(static_cast<long long>(resultRange->Start()));
            json.Key("resultEnd").Value(static_cast<long long>(resultRange->End()));
            json.Key("code").Value(field.Code());
            json.Key("result").Value(field.Result());
            if (kind.kind) {
                json.Key("data").BeginObject();
                json.Key("kind").Value(kind.kind);
                if (std::string_view(kind.kind) == "citation") {
                    json.Key("records").Value(kind.records);
                }
                json.Key("text").Value(data);
                json.EndObject();
            }
            json.EndObject();
            continue;
        }
        std::string line = std::to_string(i) + "\t" + std::to_string(field.Type()) + "\tcode " +
                           std::to_string(codeRange->Start()) + "-" +
                           std::to_string(codeRange->End()) + "\tresult " +
                           std::to_string(resultRange->Start()) + "-" +
                           std::to_string(resultRange->End()) + "\t" + OneLine(field.Code());
        if (kind.kind) {
            line += "\t";
            line += kind.kind;
            if (std::string_view(kind.kind) == "citation") {
                // The singular is used only for exactly one record; zero reads "0 records".
                line += " with " + std::to_string(kind.records) +
                        (kind.records == 1 ? " record" : " records");
            }
        }
        std::fprintf(context.out, "%s\n", line.c_str());
    }
    json.EndArray();
    if (context.json) {
        std::fprintf(context.out, "%s\n", json.Text().c_str());
    }
    return kExitOk;
}

struct DocCommand {
    const char* name;
    int (*run)(Context& context, Arguments& arguments);
};

// The subcommands of bibliant doc.
const std::array kDocCommands = {
    DocCommand{"fields", ListFields},   DocCommand{"cite", RunDocCite},
    DocCommand{"quote", RunDocQuote},   DocCommand{"edit", RunDocEdit},
    DocCommand{"update", RunDocUpdate}, DocCommand{"style", RunDocStyle},
    DocCommand{"adopt", RunDocAdopt},
};

} // namespace

// The first positional names the subcommand, and the remaining arguments go unchanged to that
// row's function. Names must match exactly, case included. A missing or unknown name exits with
// kExitUsage.
int RunDoc(Context& context, Arguments& arguments) {
    const std::optional<std::string> name = arguments.TakePositional();
    if (!name) {
        return Fail(context, "missing doc command (see bibliant doc --help)", kExitUsage);
    }
    for (const DocCommand& command : kDocCommands) {
        if (*name == command.name) {
            return command.run(context, arguments);
        }
    }
    return Fail(context, "unknown doc command " + *name + " (see bibliant doc --help)", kExitUsage);
}

} // namespace vellox::cli
