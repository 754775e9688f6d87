// Bibliant - personal reference manager.
// bibliant library, folder and list: the main window's library logic run on a manual loop
// that is pumped until the library loader has finished.
#include "app/vellox_lib.h"
#include "cli/cli_ui.h"
#include "cli/command_table.h"
#include "cli/library_session.h"
#include "cli/record_json.h"
#include "cli/window_session.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "platform/worker.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "store/field_escape.h"
#include "styles/text/string_tools.h"

#include <filesystem>

namespace vellox::cli {
namespace {

// Writes the text to the context's standard output as UTF-8, followed by one line feed.
void Print(Context& context, const std::u16string& text) {
    std::fprintf(context.out, "%s\n", ToUtf8(text).c_str());
}

// A folder given on the command line ("Reviews/2001" or "Reviews\2001\") in the library's
// form: each name escaped as the library stores it. "." and ".." are refused.
bool LibraryFolderPath(Context& context, const std::string& text, std::u16string& folder,
                       int& code) {
    // Splits at both slash and backslash and ends each escaped name with a backslash, so
    // "Reviews/2001" and "Reviews\2001" give the same library form. The folder is cleared first,
    // so text that yields no names leaves the empty path.
    folder.clear();
    for (const std::u16string& name : SplitAny(FromUtf8(text), u"/\\")) {
        // Each name is checked before it is escaped, so a "." or ".." anywhere in the path is
        // refused.
        if (name == u"." || name == u"..") {
            code = Fail(context, "a folder name cannot be '.' or '..'", kExitUsage);
            return false;
        }
        folder += EscapeFieldText(name) + u"\\";
    }
    return true;
}

// Any action but "create" opens the library. The created message is printed only when nothing
// existed at the path before CreateLibrary. After a successful create or open, the loader is
// waited for, and the exit code comes from saving the preferences, so a failed save fails the
// command even after a successful open.
int RunLibraryCreateOrOpen(Context& context, const std::string& action, const std::string& path) {
    WindowSession session(context);
    const std::u16string full = Session::Absolute(path);
    bool opened;
    if (action == "create") {
        const bool existed = std::filesystem::exists(ToUtf8(full));
        opened = session.Dlg().CreateLibrary(full);
        if (opened && !existed) {
            Print(context, Message(kMsgLibraryCreated));
        }
    } else {
        opened = session.Dlg().OpenLibrary(full);
    }
    if (!opened) {
        return kExitFailure;
    }
    // The title count printed for open is read only after this wait, once the loader has finished.
    session.WaitLoaded();
    if (action == "open") {
        Print(context,
              FormatMessage(text::kTitlesLoaded, {FromNumber(session.Dlg().Titles().GetCount())}));
    }
    return session.Dlg().SavePreferences() ? kExitOk : kExitFailure;
}

// The titles below `node` in tree order; only those directly in it unless `deep`.
void CollectTitles(CVELLOXDlg& dlg, FolderTree::NodeId node, bool deep,
                   std::vector<const CTitle*>& out) {
    // Walks depth-first in the tree's child order. A subfolder's titles come where the subfolder
    // stands, and only when `deep` is set. A non-folder node for which TitleOfNode gives no title
    // is skipped.
    for (FolderTree::NodeId child : dlg.Tree().Children(node)) {
        if (dlg.Tree().IsFolder(child)) {
            if (deep) {
                CollectTitles(dlg, child, deep, out);
            }
        } else if (const CTitle* title = dlg.TitleOfNode(child)) {
            out.push_back(title);
        }
    }
}

} // namespace

// create and open take a library path before leftovers are refused; stats and close take none.
// Each action opens its own WindowSession. close opens the empty path and then saves the
// preferences, whose result is the exit code.
int RunLibrary(Context& context, Arguments& arguments) {
    std::optional<std::string> action = arguments.TakePositional();
    if (!action) {
        return Fail(context,
                    "missing action: create, open, stats or close (see bibliant library --help)",
                    kExitUsage);
    }
    if (*action == "create" || *action == "open") {
        std::optional<std::string> path = arguments.TakePositional();
        int code = kExitOk;
        if (!path) {
            return Fail(context, "missing library path", kExitUsage);
        }
        if (RejectLeftovers(context, arguments, code)) {
            return code;
        }
        return RunLibraryCreateOrOpen(context, *action, *path);
    }
    int code = kExitOk;
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    if (*action == "stats") {
        WindowSession session(context);
        if (!session.OpenLibrary(code)) {
            return code;
        }
        Print(context, session.Dlg().LibraryStatisticsText());
        return kExitOk;
    }
    if (*action == "close") {
        WindowSession session(context);
        session.Dlg().OpenLibrary(u"");
        return session.Dlg().SavePreferences() ? kExitOk : kExitFailure;
    }
    return Fail(context, "unknown action '" + *action + "' (see bibliant library --help)",
                kExitUsage);
}

// Arguments are taken in order: action, --parent, FOLDER, and a second positional only for rename,
// so any other extra positional is a leftover. Missing arguments are reported first, then
// leftovers, then an unknown action, then --parent outside create, all before the library is
// opened.
int RunFolder(Context& context, Arguments& arguments) {
    std::optional<std::string> action = arguments.TakePositional();
    std::optional<std::string> parentOption = arguments.TakeOption("--parent");
    std::optional<std::string> first = arguments.TakePositional();
    std::optional<std::string> second;
    if (action && *action == "rename") {
        second = arguments.TakePositional();
    }
    int code = kExitOk;
    if (!action || !first || (*action == "rename" && !second)) {
        return Fail(context, "missing argument (see bibliant folder --help)", kExitUsage);
    }
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    if (*action != "create" && *action != "rename" && *action != "delete") {
        return Fail(context, "unknown action '" + *action + "' (see bibliant folder --help)",
                    kExitUsage);
    }
    if (parentOption && *action != "create") {
        return Fail(context, "--parent is for folder create", kExitUsage);
    }
    WindowSession session(context);
    if (!session.OpenLibrary(code)) {
        return code;
    }
    CVELLOXDlg& dlg = session.Dlg();
    if (*action == "create") {
        std::u16string parent;
        // Without --parent, the parent is the empty path. The new name goes to CreateFolder as
        // given, not through LibraryFolderPath.
        if (parentOption && !LibraryFolderPath(context, *parentOption, parent, code)) {
            return code;
        }
        // Naming the folder on the command line is the confirmation.
        return dlg.CreateFolder(parent, FromUtf8(*first), true) ? kExitOk : kExitFailure;
    }
    std::u16string folder;
    if (!LibraryFolderPath(context, *first, folder, code)) {
        return code;
    }
    // An empty path maps to kNone without a lookup. FindFolder's result, kNone included, is passed
    // on unchecked to RenameFolder or DeleteFolder.
    const FolderTree::NodeId node =
        folder.empty() ? FolderTree::kNone : dlg.Tree().FindFolder(folder);
    if (*action == "rename") {
        // The new name is preset on the session's Ui before RenameFolder is called.
        session.GetUi().Preset(FromUtf8(*second));
        // A false result still exits with 0 when the Ui showed no message and recorded no refusal.
        bool renamed = dlg.RenameFolder(node);
        // An unchanged name is no failure.
        return renamed || (session.GetUi().MessagesShown() == 0 && !session.GetUi().Refused())
                   ? kExitOk
                   : kExitFailure;
    }
    return dlg.DeleteFolder(node) ? kExitOk : kExitFailure;
}

// The folder is parsed before the library is opened, so a bad name fails without loading. With
// --folder, only titles directly in that folder are listed; without it, every title in the tree is
// listed depth-first. Each text line holds the Uuid, the folder and the Title field, separated by
// tabs.
int RunList(Context& context, Arguments& arguments) {
    std::optional<std::string> folderOption = arguments.TakeOption("--folder");
    int code = kExitOk;
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    std::u16string folder;
    if (folderOption && !LibraryFolderPath(context, *folderOption, folder, code)) {
        return code;
    }
    WindowSession session(context);
    if (!session.OpenLibrary(code)) {
        return code;
    }
    CVELLOXDlg& dlg = session.Dlg();
    std::vector<const CTitle*> titles;
    if (folderOption) {
        const FolderTree::NodeId node = dlg.Tree().FindFolder(folder);
        // An unknown folder fails here rather than giving an empty list.
        if (node == FolderTree::kNone) {
            return Fail(context, "no folder '" + *folderOption + "' in the library");
        }
        CollectTitles(dlg, node, false, titles);
    } else {
        CollectTitles(dlg, dlg.Tree().Root(), true, titles);
    }
    if (context.json) {
        JsonWriter json;
        json.BeginArray();
        for (const CTitle* title : titles) {
            WriteRecordJson(json, *title);
        }
        json.EndArray();
        std::fprintf(context.out, "%s\n", json.Text().c_str());
        return kExitOk;
    }
    for (const CTitle* title : titles) {
        std::fprintf(context.out, "%s\t%s\t%s\n", ToUtf8(title->Uuid()).c_str(),
                     ToUtf8(title->Folder()).c_str(), ToUtf8(title->GetField(u"Title")).c_str());
    }
    return kExitOk;
}

// The kind is checked before any session exists. Fields are applied after the session is built,
// and the record is validated before the library is opened, so a bad kind, field or record fails
// without loading the library. The folder is set just before storing. On success the new title's
// Uuid is printed.
int RunAdd(Context& context, Arguments& arguments) {
    std::optional<std::string> kind = arguments.TakeOption("--kind");
    std::vector<std::string> fields = arguments.TakeAll("--field");
    std::optional<std::string> folderOption = arguments.TakeOption("--folder");
    int code = kExitOk;
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    if (!kind) {
        return Fail(context, "missing --kind (see bibliant add --help)", kExitUsage);
    }
    std::unique_ptr<CTitle> title = CreateByKeywordOrName(*kind);
    if (!title) {
        return Fail(context, "unknown kind '" + *kind + "' (see bibliant record kinds)",
                    kExitUsage);
    }
    std::u16string folder;
    if (folderOption && !LibraryFolderPath(context, *folderOption, folder, code)) {
        return code;
    }
    // The session first: it brings the journal list that completes journal fields.
    Session session(context);
    if (!ApplyFields(context, *title, fields, false)) {
        return kExitFailure;
    }
    std::u16string error;
    if (!title->Validate(error)) {
        return Fail(context, ToUtf8(error));
    }
    if (!session.OpenLibrary(code)) {
        return code;
    }
    title->SetFolder(folder);
    // The command line is the confirmation: the record is stored without questions; the
    // reports of a failure are shown as messages on standard error.
    std::u16string report;
    const bool stored = session.Titles().SaveNewTitle(*title, u"", report);
    // A non-empty report is shown even when the title was stored; only `stored` decides the exit
    // code.
    if (!report.empty()) {
        session.GetUi().ShowMessage(report, MessageKind::Error);
    }
    if (!stored) {
        return kExitFailure;
    }
    Print(context, title->Uuid());
    return kExitOk;
}

// The UUID comes first and --field may repeat. The stored title is found and cloned, and the clone
// gets the fields, the blank check and validation. Only then does ReplaceTitle put it in at the
// same index, so a failure before that leaves the stored title untouched.
int RunEdit(Context& context, Arguments& arguments) {
    std::optional<std::string> uuid = arguments.TakePositional();
    std::vector<std::string> fields = arguments.TakeAll("--field");
    int code = kExitOk;
    if (!uuid) {
        return Fail(context, "missing UUID (see bibliant edit --help)", kExitUsage);
    }
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    Session session(context);
    if (!session.OpenLibrary(code)) {
        return code;
    }
    int index = -1;
    const CTitle* old = FindStoredTitle(context, session.Titles().Titles(), *uuid, index, code);
    if (!old) {
        return code;
    }
    std::unique_ptr<CTitle> copy = CloneTitle(*old);
    if (!ApplyFields(context, *copy, fields, false)) {
        return kExitFailure;
    }
    std::u16string error;
    // Blankness is checked before Validate, so a blank record gets kMsgBlankTitle instead of a
    // validation error.
    if (copy->IsBlank()) {
        return Fail(context, ToUtf8(Message(kMsgBlankTitle)));
    }
    if (!copy->Validate(error)) {
        return Fail(context, ToUtf8(error));
    }
    if (!session.Titles().ReplaceTitle(index, copy, error)) {
        return Fail(context, ToUtf8(Message(kMsgItemNotUpdated) + u"\n" + error));
    }
    return kExitOk;
}

namespace {

// The tree node of title `index`, or kNone.
FolderTree::NodeId TitleNodeOf(const FolderTree& tree, FolderTree::NodeId folder, int index) {
    // Checks every child's title index, folders included, before it descends into a folder, and
    // returns the first match in depth-first order. Gives kNone when no node holds `index`.
    for (FolderTree::NodeId child : tree.Children(folder)) {
        if (tree.TitleIndex(child) == index) {
            return child;
        }
        if (tree.IsFolder(child)) {
            if (FolderTree::NodeId found = TitleNodeOf(tree, child, index);
                found != FolderTree::kNone) {
                return found;
            }
        }
    }
    return FolderTree::kNone;
}

// The main window's view of a title: its tree label, its preview text and its Find Citations
// query.
int ShowPreview(Context& context, CVELLOXDlg& dlg, const CTitle& title, int index) {
    // The node is kNone when the title is not in the tree, and it goes to PreviewOf as it is.
    const FolderTree::NodeId node = TitleNodeOf(dlg.Tree(), dlg.Tree().Root(), index);
    const CVELLOXDlg::Preview preview = dlg.PreviewOf(node);
    const std::u16string label = CVELLOXDlg::TitleLabel(title);
    const std::u16string query = CVELLOXDlg::FindCitationsQuery(title);
    if (context.json) {
        JsonWriter json;
        json.BeginObject();
        json.Key("label").Value(label);
        json.Key("preview").Value(preview.text);
        json.Key("citationsQuery").Value(query);
        json.EndObject();
        std::fprintf(context.out, "%s\n", json.Text().c_str());
        return kExitOk;
    }
    // Text form: the label on its own line, then the preview text with no line feed added.
    std::fprintf(context.out, "%s\n%s", ToUtf8(label).c_str(), ToUtf8(preview.text).c_str());
    return kExitOk;
}

} // namespace

// The UUID is taken before --preview, and both before leftovers are refused. --preview uses a
// WindowSession because the label and preview come from the main window's tree; otherwise a plain
// Session is enough.
int RunShow(Context& context, Arguments& arguments) {
    std::optional<std::string> uuid = arguments.TakePositional();
    const bool preview = arguments.TakeFlag("--preview");
    int code = kExitOk;
    if (!uuid) {
        return Fail(context, "missing UUID (see bibliant show --help)", kExitUsage);
    }
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    if (preview) {
        // The label and the preview are the main window's.
        WindowSession window(context);
        if (!window.OpenLibrary(code)) {
            return code;
        }
        int index = -1;
        const CTitle* title = FindStoredTitle(context, window.Dlg().Titles(), *uuid, index, code);
        return title ? ShowPreview(context, window.Dlg(), *title, index) : code;
    }
    Session session(context);
    if (!session.OpenLibrary(code)) {
        return code;
    }
    int index = -1;
    const CTitle* title = FindStoredTitle(context, session.Titles().Titles(), *uuid, index, code);
    if (!title) {
        return code;
    }
    if (context.json) {
        JsonWriter json;
        WriteRecordJson(json, *title);
        std::fprintf(context.out, "%s\n", json.Text().c_str());
        return kExitOk;
    }
    // Display text 0 is printed, or the short description when the display text is empty.
    std::u16string display = title->GetDisplayText(0);
    Print(context, display.empty() ? title->GetShortDescription() : display);
    return kExitOk;
}

} // namespace vellox::cli
