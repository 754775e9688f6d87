// Bibliant - personal reference manager.
// bibliant record: build title records in memory and show them.
#include "cli/command_table.h"
#include "cli/record_json.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"
#include "styles/text/string_tools.h"

#include <iostream>
#include <iterator>

namespace vellox::cli {

// Tries the keyword lookup first, then a case-insensitive match against each kind's display name.
// A name match creates the title from the table's own spelling, so "book" and "Book" build the
// same kind when the table holds "Book". It returns null when neither lookup matches, and each
// caller turns that into a usage error.
std::unique_ptr<CTitle> CreateByKeywordOrName(const std::string& kind) {
    std::u16string text = FromUtf8(kind);
    if (auto title = CreateTitleByKeyword(text)) {
        return title;
    }
    for (const TitleKindInfo& info : TitleKinds()) {
        if (EqualsNoCase(info.name, text)) {
            return CreateTitleByName(info.name);
        }
    }
    return nullptr;
}

// Each setting is split at its first '=', so the value may itself hold '='. For example,
// "Note=a=b" sets Note to "a=b". Processing stops at the first failure, and fields set before it
// stay on the title. The append flag is passed unchanged to SetField.
bool ApplyFields(Context& context, CTitle& title, const std::vector<std::string>& settings,
                 bool append) {
    for (const std::string& setting : settings) {
        size_t equals = setting.find('=');
        // A leading '=' would leave an empty field name, so it is rejected like a missing '='.
        if (equals == std::string::npos || equals == 0) {
            Fail(context, "a field is given as \"Name=value\", not \"" + setting + "\"",
                 kExitUsage);
            return false;
        }
        std::u16string name = FromUtf8(setting.substr(0, equals));
        std::u16string value = FromUtf8(setting.substr(equals + 1));
        std::u16string error;
        // The name and value are converted to UTF-16 only after the syntax check, since SetField
        // takes UTF-16 text.
        if (!title.SetField(name, value, error, append)) {
            std::string message = "the field \"" + ToUtf8(name) + "\" was not set";
            // The reason is appended only when SetField filled it in, so the message never ends in
            // a bare colon.
            if (!error.empty()) {
                message += ": " + ToUtf8(error);
            }
            // The syntax was right here, so this is not reported with the usage exit code.
            Fail(context, message);
            return false;
        }
    }
    return true;
}

namespace {

// Joins every kind's keyword with ", ". For keywords "a" and "b" this gives "a, b".
std::string KindList() {
    std::string list;
    for (const TitleKindInfo& info : TitleKinds()) {
        list += (list.empty() ? "" : ", ") + ToUtf8(info.keyword);
    }
    return list;
}

// JSON output takes precedence over --record-text. Plain output uses the display text at 0 and
// falls back to the short description when that text is empty. A record that reaches here is
// always reported as success.
int ShowRecord(Context& context, const CTitle& title, bool recordText) {
    if (context.json) {
        JsonWriter json;
        WriteRecordJson(json, title);
        std::fprintf(context.out, "%s\n", json.Text().c_str());
    } else if (recordText) {
        std::fprintf(context.out, "%s\n", ToUtf8(title.ToRecordText()).c_str());
    } else {
        std::u16string display = title.GetDisplayText(0);
        if (display.empty()) {
            display = title.GetShortDescription();
        }
        std::fprintf(context.out, "%s\n", ToUtf8(display).c_str());
    }
    return kExitOk;
}

int RunNew(Context& context, Arguments& arguments) {
    // All options are taken before RejectLeftovers, so only unrecognised arguments remain for it
    // to reject.
    std::optional<std::string> kind = arguments.TakeOption("--kind");
    std::vector<std::string> fields = arguments.TakeAll("--field");
    std::vector<std::string> additions = arguments.TakeAll("--add");
    bool recordText = arguments.TakeFlag("--record-text");
    int code = kExitOk;
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    if (!kind) {
        return Fail(context, "missing --kind (one of " + KindList() + ")", kExitUsage);
    }
    std::unique_ptr<CTitle> title = CreateByKeywordOrName(*kind);
    if (!title) {
        return Fail(context, "unknown kind '" + *kind + "' (one of " + KindList() + ")",
                    kExitUsage);
    }
    // Plain --field values are set first and --add values are appended after them, so an --add
    // extends what a --field set. ApplyFields has already reported any failure, and the
    // short-circuit skips the additions once the fields fail.
    if (!ApplyFields(context, *title, fields, false) ||
        !ApplyFields(context, *title, additions, true)) {
        return kExitFailure;
    }
    std::u16string error;
    // Validation runs only after every field is applied, so it checks the finished record.
    if (!title->Validate(error)) {
        return Fail(context, ToUtf8(error));
    }
    return ShowRecord(context, *title, recordText);
}

// Reads the whole of standard input as one record. The first line must be the kind's exact name,
// because no keyword lookup is done here. The whole text, kind line included, is handed to
// FromRecordText.
int RunParse(Context& context, Arguments& arguments) {
    bool recordText = arguments.TakeFlag("--record-text");
    int code = kExitOk;
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    // The extra parentheses around the first iterator make this a variable definition rather than
    // a function declaration.
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    // Trailing line ends are stripped, so "Book\r\n" at the end of the input leaves "Book".
    while (!input.empty() && (input.back() == '\n' || input.back() == '\r')) {
        input.pop_back();
    }
    std::u16string text = FromUtf8(input);
    // With no newline, find gives npos and the whole text is taken as the kind name.
    std::u16string kindName = text.substr(0, text.find(u'\n'));
    std::unique_ptr<CTitle> title = CreateTitleByName(kindName);
    if (!title || !title->FromRecordText(text)) {
        return Fail(context, "the input is not a record text");
    }
    return ShowRecord(context, *title, recordText);
}

int RunKinds(Context& context, Arguments& arguments) {
    int code = kExitOk;
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    // The JSON array is built in both modes but printed only in JSON mode. Plain rows left-align
    // the keyword in eight columns before the name.
    JsonWriter json;
    json.BeginArray();
    for (const TitleKindInfo& info : TitleKinds()) {
        if (context.json) {
            json.BeginObject()
                .Key("keyword")
                .Value(info.keyword)
                .Key("name")
                .Value(info.name)
                .EndObject();
        } else {
            std::fprintf(context.out, "%-8s %s\n", ToUtf8(info.keyword).c_str(),
                         ToUtf8(info.name).c_str());
        }
    }
    json.EndArray();
    if (context.json) {
        std::fprintf(context.out, "%s\n", json.Text().c_str());
    }
    return kExitOk;
}

int RunFields(Context& context, Arguments& arguments) {
    std::optional<std::string> kind = arguments.TakeOption("--kind");
    bool shortList = arguments.TakeFlag("--short");
    int code = kExitOk;
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    // A missing --kind and an unknown one both fall through to the same usage error.
    std::unique_ptr<CTitle> title = kind ? CreateByKeywordOrName(*kind) : nullptr;
    if (!title) {
        return Fail(context, "--kind must be one of " + KindList(), kExitUsage);
    }
    // The --short flag decides which name list GetFieldNames returns.
    std::vector<std::u16string> names = title->GetFieldNames(shortList);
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

} // namespace

// Fields appear in GetFieldNames(false) order. Authors and Editors come from their own lists as
// JSON arrays, and every other field is written as the string GetField returns.
void WriteRecordJson(JsonWriter& json, const CTitle& title) {
    json.BeginObject();
    json.Key("kind").Value(title.GetTypeName());
    json.Key("uuid").Value(std::u16string_view(title.Uuid()));
    json.Key("folder").Value(std::u16string_view(title.Folder()));
    json.Key("file").Value(std::u16string_view(title.FileName()));
    json.Key("fields").BeginObject();
    for (const std::u16string& name : title.GetFieldNames(false)) {
        json.Key(ToUtf8(name));
        if (name == u"Authors") {
            json.StringArray(title.Authors());
        } else if (name == u"Editors") {
            json.StringArray(title.Editors());
        } else {
            json.Value(title.GetField(name));
        }
    }
    json.EndObject();
    json.EndObject();
}

int RunRecord(Context& context, Arguments& arguments) {
    // A missing action is an empty optional, which matches none of the names and ends in the usage
    // error. Each runner takes the arguments that follow the action.
    std::optional<std::string> action = arguments.TakePositional();
    if (action == "new") {
        return RunNew(context, arguments);
    }
    if (action == "parse") {
        return RunParse(context, arguments);
    }
    if (action == "kinds") {
        return RunKinds(context, arguments);
    }
    if (action == "fields") {
        return RunFields(context, arguments);
    }
    return Fail(context,
                "usage: bibliant record new|parse|kinds|fields (see bibliant record --help)",
                kExitUsage);
}

} // namespace vellox::cli
