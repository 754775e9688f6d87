// Bibliant - personal reference manager.
// bibliant delete and move: the main window's bulk delete and move, run on a manual loop.
// The titles named by their identifiers are ticked in the tree, so the same selection rule
// and the same questions apply as in the program.
#include "cli/command_table.h"
#include "cli/window_session.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "store/TitleMan.h"
#include "store/field_escape.h"
#include "styles/text/string_tools.h"

namespace vellox::cli {
namespace {

// The title node of the managed record at `index`, or kNone.
FolderTree::NodeId NodeOfIndex(const FolderTree& tree, FolderTree::NodeId under, int index) {
    for (FolderTree::NodeId child : tree.Children(under)) {
        if (tree.TitleIndex(child) == index) {
            return child;
        }
        if (tree.IsFolder(child)) {
            if (FolderTree::NodeId found = NodeOfIndex(tree, child, index);
                found != FolderTree::kNone) {
                return found;
            }
        }
    }
    return FolderTree::kNone;
}

// Ticks the titles of `uuids` (nothing else stays ticked or highlighted) and returns their
// nodes; false after the failure was printed.
bool TickTitles(Context& context, CVELLOXDlg& dlg, const std::vector<std::string>& uuids,
                std::vector<FolderTree::NodeId>& nodes, int& code) {
    FolderTree& tree = dlg.Tree();
    tree.SetTicked(tree.Root(), false);
    tree.Select(FolderTree::kNone);
    for (const std::string& uuid : uuids) {
        int index = -1;
        if (!FindStoredTitle(context, dlg.Titles(), uuid, index, code)) {
            return false;
        }
        const FolderTree::NodeId node = NodeOfIndex(tree, tree.Root(), index);
        if (node == FolderTree::kNone) {
            code = Fail(context, "the title " + uuid + " is not in the library's tree");
            return false;
        }
        tree.SetTicked(node, true);
        nodes.push_back(node);
    }
    return true;
}

// A folder given as "Reviews/2001" or "Reviews\2001\" in the library's form.
bool FolderArgument(Context& context, const std::string& text, std::u16string& folder, int& code) {
    folder.clear();
    for (const std::u16string& name : SplitAny(FromUtf8(text), u"/\\")) {
        if (name == u"." || name == u"..") {
            code = Fail(context, "a folder name cannot be '.' or '..'", kExitUsage);
            return false;
        }
        folder += EscapeFieldText(name) + u"\\";
    }
    return true;
}

int Report(Context& context, CommandUi& ui, const char* verb, const CVELLOXDlg::BulkCounts& counts,
           bool ran) {
    if (ui.Refused()) {
        return Fail(context, "the question needs a terminal or --yes");
    }
    if (!ran) {
        return kExitFailure;
    }
    if (context.json) {
        std::fprintf(context.out, "{\"%s\": %ld, \"failed\": %ld}\n", verb, counts.done,
                     counts.failed);
    } else {
        std::fprintf(context.out, "%ld %s, %ld failed\n", counts.done, verb, counts.failed);
    }
    return counts.failed == 0 ? kExitOk : kExitFailure;
}

} // namespace

int RunDelete(Context& context, Arguments& arguments) {
    std::vector<std::string> uuids;
    while (std::optional<std::string> uuid = arguments.TakePositional()) {
        uuids.push_back(*uuid);
    }
    int code = kExitOk;
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    if (uuids.empty()) {
        return Fail(context, "missing UUID (see bibliant delete --help)", kExitUsage);
    }
    WindowSession session(context);
    std::vector<FolderTree::NodeId> nodes;
    if (!session.OpenLibrary(code) || !TickTitles(context, session.Dlg(), uuids, nodes, code)) {
        return code;
    }
    CVELLOXDlg& dlg = session.Dlg();
    // Titles outside "Deleted Items\" are moved into it; the counts tell which stage ran, and
    // a run that did not take place (a question refused or cancelled) counts nothing.
    bool outside = false;
    for (FolderTree::NodeId node : nodes) {
        outside = outside || !IsInDeletedItems(dlg.Tree().FolderPath(node));
    }
    dlg.DeleteSelectedTitles();
    const CVELLOXDlg::BulkCounts& counts = outside ? dlg.LastBulkMove() : dlg.LastBulkDelete();
    const bool ran = counts.done + counts.failed > 0;
    return Report(context, session.GetUi(), outside ? "moved to Deleted Items" : "deleted", counts,
                  ran);
}

int RunMove(Context& context, Arguments& arguments) {
    std::optional<std::string> to = arguments.TakeOption("--to");
    std::vector<std::string> uuids;
    while (std::optional<std::string> uuid = arguments.TakePositional()) {
        uuids.push_back(*uuid);
    }
    int code = kExitOk;
    if (RejectLeftovers(context, arguments, code)) {
        return code;
    }
    if (uuids.empty() || !to) {
        return Fail(context, "missing UUID or --to FOLDER (see bibliant move --help)", kExitUsage);
    }
    std::u16string folder;
    if (!FolderArgument(context, *to, folder, code)) {
        return code;
    }
    WindowSession session(context);
    std::vector<FolderTree::NodeId> nodes;
    if (!session.OpenLibrary(code) || !TickTitles(context, session.Dlg(), uuids, nodes, code)) {
        return code;
    }
    const bool ran = session.Dlg().StartBulkMove(nodes, folder);
    return Report(context, session.GetUi(), "moved", session.Dlg().LastBulkMove(), ran);
}

} // namespace vellox::cli
