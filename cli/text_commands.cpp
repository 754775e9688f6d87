// Bibliant - personal reference manager.
// bibliant text: the text normalisation tools from the command line.
#include "cli/command_table.h"
#include "cli/json.h"
#include "platform/text_convert.h"
#include "styles/text/stan_tools.h"
#include "styles/text/string_tools.h"

#include <cstdlib>

namespace vellox::cli {
namespace {

// The remaining arguments joined by spaces, as one text.
std::u16string JoinedText(Arguments& arguments) {
    // Single spaces join the pieces, so the arguments `a` and `b` give "a b". No pieces give an
    // empty text.
    std::string joined;
    while (auto piece = arguments.TakePositional()) {
        joined += joined.empty() ? "" : " ";
        joined += *piece;
    }
    return FromUtf8(joined);
}

// In JSON mode the result is written as one JSON string, otherwise as raw UTF-8. It always reports
// success.
int PrintOne(Context& context, const std::u16string& result) {
    if (context.json) {
        std::fprintf(context.out, "%s\n", JsonString(result).c_str());
    } else {
        std::fprintf(context.out, "%s\n", ToUtf8(result).c_str());
    }
    return kExitOk;
}

} // namespace

int RunText(Context& context, Arguments& arguments) {
    std::optional<std::string> operation = arguments.TakePositional();
    if (!operation) {
        return Fail(context, "missing operation (see bibliant text --help)", kExitUsage);
    }
    // The flag is taken only for the authors operation; for every other operation it stays in
    // `arguments`.
    bool reverse = *operation == "authors" && arguments.TakeFlag("--reverse");
    std::u16string text = JoinedText(arguments);
    int code = kExitOk;
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    if (*operation == "title-case") {
        return PrintOne(context, MakeTitleCase(text));
    }
    if (*operation == "name") {
        std::u16string name;
        // A name that cannot be standardised fails, and the message quotes the joined input.
        if (!StandardiseName(text, name)) {
            return Fail(context, "the name was not understood: " + ToUtf8(text));
        }
        return PrintOne(context, name);
    }
    if (*operation == "authors") {
        std::vector<std::u16string> names;
        std::u16string error;
        if (!StandardiseAuthorList(text, reverse, names, error)) {
            // The parser's own error is used when it gives one, else a generic message.
            return Fail(context,
                        ToUtf8(error.empty() ? u"the author list was not understood" : error));
        }
        // JSON gives one array of names; plain output prints one name per line.
        if (context.json) {
            JsonWriter json;
            json.StringArray(names);
            std::fprintf(context.out, "%s\n", json.Text().c_str());
        } else {
            for (const auto& name : names) {
                std::fprintf(context.out, "%s\n", ToUtf8(name).c_str());
            }
        }
        return kExitOk;
    }
    if (*operation == "surname") {
        return PrintOne(context, CitationSurname(text));
    }
    if (*operation == "year") {
        return PrintOne(context, ExtractYear(text));
    }
    if (*operation == "ordinal") {
        std::string digits = ToUtf8(text);
        char* end = nullptr;
        // The check refuses empty input and any trailing characters: "12" passes, "12a" and ""
        // fail. The printed text keeps the digits as typed and appends OrdinalSuffix of the parsed
        // value.
        long long number = std::strtoll(digits.c_str(), &end, 10);
        if (digits.empty() || *end != '\0') {
            return Fail(context, "not a number: " + digits, kExitUsage);
        }
        return PrintOne(context, FromUtf8(digits) + OrdinalSuffix(number));
    }
    if (*operation == "flatten") {
        return PrintOne(context, FlattenRtf(text));
    }
    if (*operation == "decode") {
        return PrintOne(context, DecodeEntitiesFull(text));
    }
    // Any operation not matched above ends here with a usage status.
    return Fail(context, "unknown operation '" + *operation + "' (see bibliant text --help)",
                kExitUsage);
}

} // namespace vellox::cli
