// Bibliant - personal reference manager.
// bibliant addin: the word-processor add-in's registration.
#include "addin/addin_registration.h"
#include "cli/command_table.h"
#include "cli/json.h"
#include "platform/messages.h"
#include "platform/text_convert.h"

namespace vellox::cli {
namespace {

// Chooses the message by ok. In JSON mode it writes {"ok","message"} to out on success or err on
// failure and returns kExitOk or kExitFailure itself. In text mode a failure goes through Fail
// instead.
int Report(Context& context, bool ok, const char16_t* success, const char16_t* failure) {
    const std::u16string message = ok ? success : failure;
    if (context.json) {
        JsonWriter json;
        json.BeginObject().Key("ok").Value(ok).Key("message").Value(std::u16string_view(message));
        json.EndObject();
        std::fprintf(ok ? context.out : context.err, "%s\n", json.Text().c_str());
        return ok ? kExitOk : kExitFailure;
    }
    if (!ok) {
        return Fail(context, ToUtf8(message));
    }
    std::fprintf(context.out, "%s\n", ToUtf8(message).c_str());
    return kExitOk;
}

// An absent value is written as an empty string, so the JSON object always carries every key.
void Text(JsonWriter& json, const char* name, const std::optional<std::u16string>& value) {
    json.Key(name);
    if (value) {
        json.Value(std::u16string_view(*value));
    } else {
        json.Value("");
    }
}

void Number(JsonWriter& json, const char* name, const std::optional<uint32_t>& value) {
    // An absent number becomes -1. A uint32_t widened to long long stays non-negative (at most
    // 4294967295), so -1 cannot collide with a real value.
    json.Key(name).Value(value ? static_cast<long long>(*value) : -1LL);
}

int Status(Context& context) {
    const AddinRegistration state = ReadAddinRegistration();
    // Both keys must be present. With only one, JSON still reports registered false, and text mode
    // prints a "partly registered" line.
    const bool registered = state.classRegistered && state.wordAddin;
    if (context.json) {
        JsonWriter json;
        json.BeginObject().Key("registered").Value(registered);
        json.Key("class").Value(state.classRegistered).Key("wordAddin").Value(state.wordAddin);
        Text(json, "server", state.serverPath);
        Text(json, "progId", state.progId);
        Number(json, "loadBehavior", state.loadBehavior);
        Number(json, "commandLineSafe", state.commandLineSafe);
        Text(json, "friendlyName", state.friendlyName);
        Text(json, "description", state.description);
        json.EndObject();
        std::fprintf(context.out, "%s\n", json.Text().c_str());
        return kExitOk;
    }
    // Class key checked before the Word key. For example, classRegistered true with wordAddin
    // false prints "partly registered (no Word add-in key)".
    std::fprintf(context.out, "%s\n",
                 registered              ? "registered"
                 : state.classRegistered ? "partly registered (no Word add-in key)"
                 : state.wordAddin       ? "partly registered (no class key)"
                                         : "not registered");
    // Unlike the JSON output, text mode omits absent values entirely rather than printing an empty
    // string or -1.
    auto line = [&](const char* name, const std::optional<std::u16string>& value) {
        if (value) {
            std::fprintf(context.out, "%s=%s\n", name, ToUtf8(*value).c_str());
        }
    };
    auto number = [&](const char* name, const std::optional<uint32_t>& value) {
        if (value) {
            std::fprintf(context.out, "%s=%u\n", name, static_cast<unsigned>(*value));
        }
    };
    line("server", state.serverPath);
    line("progId", state.progId);
    number("LoadBehavior", state.loadBehavior);
    number("CommandLineSafe", state.commandLineSafe);
    line("FriendlyName", state.friendlyName);
    line("Description", state.description);
    return kExitOk;
}

} // namespace

int RunAddin(Context& context, Arguments& arguments) {
    const std::optional<std::string> action = arguments.TakePositional();
    int code = kExitOk;
    // Leftover arguments are rejected after the action is taken but before anything is registered
    // or removed. The code RejectLeftovers sets is returned as is.
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    // An empty optional compares unequal to every string, so a missing action falls through to the
    // usage line.
    if (action == "install") {
        return Report(context, RegisterAddin(), text::kAddinInstalled, text::kAddinNotInstalled);
    }
    if (action == "uninstall") {
        return Report(context, UnregisterAddin(), text::kAddinUninstalled,
                      text::kAddinNotUninstalled);
    }
    if (action == "status") {
        return Status(context);
    }
    // Any unknown or missing action ends here with kExitUsage rather than kExitFailure.
    return Fail(context, "usage: bibliant addin install|uninstall|status [--json]", kExitUsage);
}

} // namespace vellox::cli
