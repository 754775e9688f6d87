// Bibliant - personal reference manager.
// The library's folders: creating, renaming and deleting them, on disk and in the tree.
#include "app/VELLOXDlg.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/text_convert.h"
#include "platform/ui.h"
#include "store/CTitle.h"
#include "store/field_escape.h"
#include "store/title_file.h"
#include "styles/text/string_tools.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vellox {
namespace {

// The name as the folder dialog takes it: one line, trimmed.
std::u16string NormaliseFolderName(std::u16string_view name) {
    return Trim(FlattenRtf(name));
}

// A folder name must be a file name: printable, none of " * / : < > ? \ |, and never "." or
// ".." (which the escaping keeps and which would lead out of the library's folder).
bool IsValidFolderName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") {
        return false;
    }
    for (char16_t c : name) {
        if (!IsPrintable(c) ||
            std::u16string_view(u"\"*/:<>?\\|").find(c) != std::u16string_view::npos) {
            return false;
        }
    }
    return true;
}

std::u16string ErrnoText(const std::error_code& ec) {
    return SystemErrorText(ec.value());
}

} // namespace

bool CVELLOXDlg::CreateFolder(const std::u16string& parentPath, std::u16string name, bool confirmed,
                              FolderRefusal* refusal) {
    auto refuse = [refusal](FolderRefusal why) {
        if (refusal) {
            *refusal = why;
        }
        return false;
    };
    refuse(FolderRefusal::None);
    if (!m_libraryOpen) {
        return refuse(FolderRefusal::NoLibrary);
    }
    name = NormaliseFolderName(name);
    if (!IsValidFolderName(name)) {
        m_ui.ShowMessage(Message(kMsgInvalidFolderName), MessageKind::Warning);
        return refuse(FolderRefusal::InvalidName);
    }
    name = MakeTitleCase(name);
    // The parent must be a folder of the tree; its path is taken from the tree so that the
    // letter case on disk is kept.
    std::u16string parent;
    if (!parentPath.empty()) {
        NodeId parentNode = m_tree.FindFolder(parentPath);
        if (parentNode == FolderTree::kNone) {
            m_ui.ShowMessage(Message(kMsgSelectFolderLocation), MessageKind::Warning);
            return refuse(FolderRefusal::NoLocation);
        }
        parent = m_tree.FolderPath(parentNode);
    }
    if (!confirmed) {
        std::u16string question = parent.empty()
                                      ? FormatMessage(text::kCreatingMainFolder, {name})
                                      : FormatMessage(text::kCreatingFolderWithin, {name, parent});
        if (m_ui.AskOkCancel(question) != Answer::Ok) {
            return refuse(FolderRefusal::Cancelled);
        }
    }
    const std::u16string folderPath = parent + EscapeFieldText(name) + u"\\";
    if (m_tree.FindFolder(folderPath) != FolderTree::kNone) {
        m_ui.ShowMessage(Message(kMsgFolderExists), MessageKind::Warning);
        return refuse(FolderRefusal::Exists);
    }
    EnsureFolderNode(folderPath);
    const fs::path directory = m_store.FilesRoot() / FolderToPath(folderPath);
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) {
        fs::create_directory(directory, ec);
        if (ec) {
            m_ui.ShowMessage(Message(kMsgFolderNotCreated) + u"\n" + ErrnoText(ec),
                             MessageKind::Error);
            RemoveFolderNode(folderPath);
            return refuse(FolderRefusal::Failed);
        }
    }
    return true;
}

bool CVELLOXDlg::RenameFolder(NodeId node) {
    // The main library folder is the library itself and cannot be renamed.
    if (node == FolderTree::kNone || !m_tree.Exists(node) || node == m_tree.Root()) {
        m_ui.ShowMessage(Message(kMsgNoFolderSelected), MessageKind::Warning);
        return false;
    }
    if (!m_tree.IsFolder(node)) {
        m_ui.ShowMessage(Message(kMsgNotAFolder), MessageKind::Warning);
        return false;
    }
    const std::u16string oldName = m_tree.Name(node);
    const std::u16string shownName = UnescapeFieldText(oldName);
    std::u16string name;
    while (true) {
        std::optional<std::u16string> answer =
            m_ui.PromptText(FormatMessage(Message(kMsgRenameFolderPrompt), {shownName}), shownName);
        if (!answer) {
            return false;
        }
        name = NormaliseFolderName(*answer);
        if (IsValidFolderName(name)) {
            break;
        }
        m_ui.ShowMessage(Message(kMsgInvalidFolderName), MessageKind::Warning);
    }
    const std::u16string newName = EscapeFieldText(MakeTitleCase(name));
    if (newName.empty() || EqualsNoCase(newName, oldName)) {
        return false;
    }
    const std::u16string parent = m_tree.FolderPath(m_tree.Parent(node));
    const fs::path oldDirectory = m_store.FilesRoot() / FolderToPath(parent + oldName);
    const fs::path newDirectory = m_store.FilesRoot() / FolderToPath(parent + newName);
    const std::u16string failed = Message(kMsgFolderNotRenamed) + u"\n";
    std::error_code ec;
    if (!fs::is_directory(oldDirectory, ec)) {
        m_ui.ShowMessage(failed + Message(kMsgFolderAlreadyDeleted), MessageKind::Error);
        return false;
    }
    if (fs::exists(fs::symlink_status(newDirectory, ec))) {
        m_ui.ShowMessage(failed + Message(kMsgFolderNameTaken), MessageKind::Error);
        return false;
    }
    // Never replaces: a folder that appears meanwhile under the new name is kept.
    if (renameat2(AT_FDCWD, oldDirectory.c_str(), AT_FDCWD, newDirectory.c_str(),
                  RENAME_NOREPLACE) != 0) {
        const int errorNumber = errno;
        m_ui.ShowMessage(failed + (errorNumber == EEXIST ? Message(kMsgFolderNameTaken)
                                                         : SystemErrorText(errorNumber)),
                         MessageKind::Error);
        return false;
    }
    // Records filed in the folder, and in the folders below it, move along with it.
    const std::u16string oldPath = parent + oldName + u"\\";
    const std::u16string newPath = parent + newName + u"\\";
    for (int i = 0; i < m_store.Titles().GetCount(); ++i) {
        CTitle* title = m_store.Titles().GetAt(i);
        if (title && StartsWithNoCase(title->Folder(), oldPath)) {
            title->SetFolder(newPath + title->Folder().substr(oldPath.size()));
        }
    }
    m_tree.Rename(node, newName);
    PreviewChanged();
    return true;
}

bool CVELLOXDlg::DeleteFolder(NodeId node) {
    // The main library folder is the library itself and cannot be deleted.
    if (node == FolderTree::kNone || !m_tree.Exists(node) || node == m_tree.Root()) {
        m_ui.ShowMessage(Message(kMsgNoFolderSelected), MessageKind::Warning);
        return false;
    }
    if (!m_tree.IsFolder(node)) {
        m_ui.ShowMessage(Message(kMsgNotAFolder), MessageKind::Warning);
        return false;
    }
    const std::u16string shownName = UnescapeFieldText(m_tree.Name(node));
    if (!m_tree.Children(node).empty()) {
        m_ui.ShowMessage(shownName + u"\\\n" + Message(kMsgFolderNotEmpty), MessageKind::Warning);
        return false;
    }
    if (m_ui.AskOkCancel(FormatMessage(Message(kMsgDeleteFolderPrompt), {shownName}) + u"\\") !=
        Answer::Ok) {
        return false;
    }
    const std::u16string folderPath = m_tree.FolderPath(node);
    const fs::path directory = m_store.FilesRoot() / FolderToPath(folderPath);
    const std::u16string failed = Message(kMsgFolderNotDeleted) + u"\n";
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(directory, ec))) {
        m_ui.ShowMessage(failed + Message(kMsgFolderAlreadyDeleted), MessageKind::Error);
        return false;
    }
    // Viewing copies left in the folder go with it; anything else keeps the folder.
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= 8 && EqualsNoCase(FromUtf8(name.substr(name.size() - 8)), u".TMP.pdf") &&
            entry.is_regular_file(ec)) {
            fs::remove(entry.path(), ec);
        }
    }
    if (rmdir(directory.c_str()) != 0) {
        m_ui.ShowMessage(failed + SystemErrorText(errno), MessageKind::Error);
        return false;
    }
    RemoveFolderNode(folderPath);
    PreviewChanged();
    return true;
}

} // namespace vellox
