// Bibliant - personal reference manager.
// bibliant config and bibliant uuid.
#include "cli/command_table.h"
#include "cli/json.h"
#include "online/online_settings.h"
#include "online/online_settings_form.h"
#include "platform/config_store.h"
#include "platform/system.h"
#include "platform/text_convert.h"
#include "styles/text/string_tools.h"

#include <cstdlib>

namespace vellox::cli {

// Builds the key under kConfigurationKey (with "\\" and the --subkey text appended when given),
// then dispatches on the first positional. Each action first takes its own positionals and then
// rejects leftovers, so an extra word fails with kExitUsage before the store is read or written.
int RunConfig(Context& context, Arguments& arguments) {
    std::optional<std::string> action = arguments.TakePositional();
    std::u16string subkey = FromUtf8(arguments.TakeOption("--subkey").value_or(""));
    std::u16string key = kConfigurationKey;
    if (!subkey.empty()) {
        key += u"\\" + subkey;
    }
    ConfigStore store;
    int code = kExitOk;
    if (action == "get") {
        std::optional<std::string> name = arguments.TakePositional();
        if (RejectLeftovers(context, arguments, code)) {
            return code;
        }
        if (!name) {
            return Fail(context, "missing value name", kExitUsage);
        }
        std::optional<std::u16string> value = store.ReadString(key, FromUtf8(*name));
        // A store error is printed even when a value came back. Only a missing value turns into a
        // failure, and then both the error and the failure message appear.
        if (!store.LastError().empty()) {
            std::fprintf(context.err, "bibliant: %s\n", ToUtf8(store.LastError()).c_str());
        }
        if (!value) {
            return Fail(context, "no value " + *name + " under " + ToUtf8(key));
        }
        // With --json the value is printed as a JSON string literal; otherwise it is printed as
        // plain UTF-8 text.
        std::fprintf(context.out, "%s\n",
                     context.json ? JsonString(*value).c_str() : ToUtf8(*value).c_str());
        return kExitOk;
    }
    if (action == "set") {
        std::optional<std::string> name = arguments.TakePositional();
        std::optional<std::string> value = arguments.TakePositional();
        if (RejectLeftovers(context, arguments, code)) {
            return code;
        }
        if (!name || !value) {
            return Fail(context, "usage: bibliant config set [--subkey KEY] NAME VALUE",
                        kExitUsage);
        }
        // The online settings are checked as the settings dialog checks them.
        if (EqualsNoCase(subkey, kOnlineSettingsKey)) {
            if (const OnlineSettingField* field = FindOnlineSetting(FromUtf8(*name))) {
                std::u16string error;
                if (!CheckOnlineSetting(*field, FromUtf8(*value), error)) {
                    return Fail(context, ToUtf8(error));
                }
                const std::u16string warning = OnlineSettingWarning(*field, FromUtf8(*value));
                if (!warning.empty()) {
                    std::fprintf(context.err, "bibliant: %s (set all the same)\n",
                                 ToUtf8(warning).c_str());
                }
            }
        }
        if (!store.WriteString(key, FromUtf8(*name), FromUtf8(*value))) {
            return Fail(context, ToUtf8(store.LastError()));
        }
        return kExitOk;
    }
    if (action == "list") {
        if (RejectLeftovers(context, arguments, code)) {
            return code;
        }
        JsonWriter json;
        json.BeginObject();
        for (const std::u16string& name : store.ValueNames(key)) {
            // A name whose value cannot be read as a string is listed with an empty value rather
            // than left out.
            std::u16string value = store.ReadString(key, name).value_or(u"");
            if (context.json) {
                json.Key(ToUtf8(name)).Value(std::u16string_view(value));
            } else {
                std::fprintf(context.out, "%s=%s\n", ToUtf8(name).c_str(), ToUtf8(value).c_str());
            }
        }
        // The JSON object is built in every case, but it is printed only with --json. Plain output
        // has already gone out line by line as NAME=VALUE.
        json.EndObject();
        if (context.json) {
            std::fprintf(context.out, "%s\n", json.Text().c_str());
        }
        return kExitOk;
    }
    // This is also reached when no action was given, since an empty optional never equals "get",
    // "set" or "list".
    return Fail(context, "usage: bibliant config get|set|list (see bibliant config --help)",
                kExitUsage);
}

int RunUuid(Context& context, Arguments& arguments) {
    long count = 1;
    if (auto text = arguments.TakePositional()) {
        char* end = nullptr;
        count = std::strtol(text->c_str(), &end, 10);
        // The whole text must be a number within the range. "12x" stops strtol at 'x' and fails,
        // and "0" fails the lower bound.
        if (text->empty() || *end != '\0' || count < 1 || count > 100000) {
            return Fail(context, "COUNT must be a number from 1 to 100000", kExitUsage);
        }
    }
    int code = kExitOk;
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    // Identifiers are printed as they are made. A failure partway through leaves the earlier ones
    // on standard output, and the command still returns kExitFailure.
    for (long i = 0; i < count; ++i) {
        std::u16string uuid = NewUuid();
        if (uuid.empty()) {
            return Fail(context, "no new identifier could be made");
        }
        std::fprintf(context.out, "%s\n", ToUtf8(uuid).c_str());
    }
    return kExitOk;
}

} // namespace vellox::cli
