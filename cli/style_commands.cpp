// Bibliant - personal reference manager.
// bibliant styles and bibliant style show: the shipped citation styles. The style list is
// loaded whole, at once, through the same slices the program's timer runs.
#include "cli/cli_ui.h"
#include "cli/command_table.h"
#include "cli/json.h"
#include "platform/main_thread.h"
#include "platform/text_convert.h"
#include "styles/Style.h"
#include "styles/StyleMan.h"
#include "styles/style_list.h"
#include "styles/text/string_tools.h"

#include <algorithm>

namespace vellox::cli {
namespace {

// Keeps the loader's messages: the command reports them itself.
class CollectingUi : public CliUi {
public:
    using CliUi::CliUi;
    // Only the text is kept and the message kind is ignored, so the user sees nothing while
    // loading; LoadStyles decides afterwards what to print.
    void ShowMessage(const std::u16string& text, MessageKind) override {
        m_messages.push_back(text);
    }
    const std::vector<std::u16string>& Messages() const { return m_messages; }

private:
    std::vector<std::u16string> m_messages;
};

// One line of a message text that may span several ("a\n\nb" gives "a b").
std::string OneLine(const std::u16string& text) {
    std::u16string line;
    bool space = false;
    for (char16_t c : text) {
        if (c == u'\n' || c == u'\r') {
            // A break sets a pending space only once some text has been kept, so leading breaks
            // are dropped and a run of breaks gives one space. A trailing break leaves the space
            // pending and it is never written: "\na\r\nb\n" gives "a b".
            space = !line.empty();
            continue;
        }
        if (space) {
            line += u' ';
            space = false;
        }
        line += c;
    }
    return ToUtf8(line);
}

// Loads the style list of the program folder into `styles`; false (with the message printed)
// when it could not be loaded.
bool LoadStyles(Context& context, CStyleMan& styles, int& code) {
    // The loop, the UI and the loader live only for this call. LoadAll runs the whole list load
    // before the messages are checked.
    ManualLoop loop(ManualLoop::Clock::Virtual);
    CollectingUi ui(context.assumeYes, context.verbose);
    StyleListLoader loader(styles, loop, ui);
    loader.LoadAll();
    // Any message, of any kind, counts as a failure. Only the first one is reported, flattened to
    // one line, and `code` takes the status Fail returns.
    if (!ui.Messages().empty()) {
        code = Fail(context, OneLine(ui.Messages().front()));
        return false;
    }
    return true;
}

int ListStyles(Context& context, Arguments& arguments) {
    int code = kExitOk;
    // `bibliant styles` takes no arguments, so anything left is rejected with `code` set.
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    CStyleMan styles;
    if (!LoadStyles(context, styles, code)) {
        return code;
    }
    // One JSON array of objects with name, group and description, in the manager's list order.
    if (context.json) {
        JsonWriter json;
        json.BeginArray();
        for (int i = 0; i < styles.GetCount(); ++i) {
            const CStyle& style = *styles.GetAt(i);
            json.BeginObject();
            json.Key("name").Value(style.Name());
            json.Key("group").Value(style.Group());
            json.Key("description").Value(style.GetField(CStyle::kDescription));
            json.EndObject();
        }
        json.EndArray();
        std::fprintf(context.out, "%s\n", json.Text().c_str());
        return kExitOk;
    }
    // One tab-separated line per style: name, group, description.
    for (int i = 0; i < styles.GetCount(); ++i) {
        const CStyle& style = *styles.GetAt(i);
        std::fprintf(context.out, "%s\t%s\t%s\n", ToUtf8(style.Name()).c_str(),
                     ToUtf8(style.Group()).c_str(),
                     ToUtf8(style.GetField(CStyle::kDescription)).c_str());
    }
    return kExitOk;
}

int ShowStyle(Context& context, Arguments& arguments) {
    // The name is taken before the leftover check, so it is not counted as a leftover, while a
    // second positional is.
    std::optional<std::string> name = arguments.TakePositional();
    int code = kExitOk;
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    if (!name) {
        return Fail(context, "missing style name (usage: bibliant style show NAME)", kExitUsage);
    }
    CStyleMan styles;
    if (!LoadStyles(context, styles, code)) {
        return code;
    }
    // The argument is converted to UTF-16, and matching follows CStyleMan's own rules.
    const CStyle* style = styles.FindByName(FromUtf8(*name));
    if (!style) {
        return Fail(context, "no style named \"" + *name + "\" (see bibliant styles)");
    }
    // Every field as stored, the missing ones empty.
    std::vector<std::u16string> fields = style->Fields();
    // Padding with empty strings, or cutting extra fields, gives exactly kFieldCount entries. Both
    // outputs rely on this, and so does indexing fields[i] below.
    fields.resize(CStyle::kFieldCount);
    if (context.json) {
        JsonWriter json;
        json.BeginObject();
        json.Key("name").Value(style->Name());
        json.Key("fields").StringArray(fields);
        json.EndObject();
        std::fprintf(context.out, "%s\n", json.Text().c_str());
        return kExitOk;
    }
    // The widest field label, measured in UTF-8 bytes, sets the padding so the values line up in
    // one column.
    int width = 0;
    for (int i = 0; i < CStyle::kFieldCount; ++i) {
        width = std::max(width, static_cast<int>(ToUtf8(StyleFieldMeaning(i)).size()));
    }
    for (int i = 0; i < CStyle::kFieldCount; ++i) {
        // Each row is the index, two spaces, the label left-aligned to `width`, two spaces, then
        // the value. With width 10, field 3 prints " 3  " followed by the padded label.
        std::fprintf(context.out, "%2d  %-*s  %s\n", i, width, ToUtf8(StyleFieldMeaning(i)).c_str(),
                     ToUtf8(fields[static_cast<size_t>(i)]).c_str());
    }
    return kExitOk;
}

} // namespace

int RunStyles(Context& context, Arguments& arguments) {
    return ListStyles(context, arguments);
}

int RunStyle(Context& context, Arguments& arguments) {
    std::optional<std::string> action = arguments.TakePositional();
    // An empty optional compares unequal to "show", so a missing action also gets the usage error.
    if (action == "show") {
        return ShowStyle(context, arguments);
    }
    return Fail(context, "usage: bibliant style show NAME [--json] (see bibliant style --help)",
                kExitUsage);
}

} // namespace vellox::cli
