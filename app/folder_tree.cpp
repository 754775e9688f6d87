// Bibliant - personal reference manager.
// The folder tree model.
#include "app/folder_tree.h"

#include "styles/text/string_tools.h"

#include <algorithm>

namespace vellox {

// Each backslash ends a name and a trailing backslash adds nothing. Two backslashes in a row, or a
// leading one, yield an empty name. The empty path yields no names, which callers take as the
// root.
std::vector<std::u16string_view> SplitFolderPath(std::u16string_view folderPath) {
    std::vector<std::u16string_view> names;
    size_t start = 0;
    while (start < folderPath.size()) {
        size_t end = folderPath.find(u'\\', start);
        if (end == std::u16string_view::npos) {
            end = folderPath.size();
        }
        names.push_back(folderPath.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

FolderTree::FolderTree() {
    Clear();
}

// Slot 0 stays a dead placeholder so that kNone never names a node, and slot 1 is the root, which
// is why m_live starts at 1. The last-folder cache is dropped because its node is gone.
void FolderTree::Clear() {
    m_lastFolder = kNone;
    m_nodes.assign(2, Node{});
    m_nodes[kRoot].alive = true;
    m_nodes[kRoot].folder = true;
    m_free.clear();
    m_selected = kNone;
    m_live = 1;
    m_titleNodes.clear();
    if (onShape.cleared) {
        onShape.cleared();
    }
}

// Every query goes through Get, so kNone, numbers past the end and freed slots all read as absent
// instead of touching a reset Node.
const FolderTree::Node* FolderTree::Get(NodeId node) const {
    if (node <= kNone || node >= static_cast<NodeId>(m_nodes.size()) || !m_nodes[node].alive) {
        return nullptr;
    }
    return &m_nodes[node];
}

bool FolderTree::Exists(NodeId node) const {
    return Get(node) != nullptr;
}

bool FolderTree::IsFolder(NodeId node) const {
    const Node* n = Get(node);
    return n && n->folder;
}

FolderTree::NodeId FolderTree::Parent(NodeId node) const {
    const Node* n = Get(node);
    return n ? n->parent : kNone;
}

const std::vector<FolderTree::NodeId>& FolderTree::Children(NodeId node) const {
    static const std::vector<NodeId> none;
    const Node* n = Get(node);
    return n ? n->children : none;
}

const std::u16string& FolderTree::Name(NodeId node) const {
    static const std::u16string none;
    const Node* n = Get(node);
    return n ? n->name : none;
}

int FolderTree::Value(NodeId node) const {
    const Node* n = Get(node);
    return n ? n->value : 0;
}

// A folder's value starts at -3 and AddToCounts subtracts each title added, so a value of -8 means
// -3 - (-8) = 5 titles.
int FolderTree::TitleCount(NodeId folder) const {
    const Node* n = Get(folder);
    return n && n->folder ? -3 - n->value : 0;
}

int FolderTree::TitleIndex(NodeId node) const {
    const Node* n = Get(node);
    return n && !n->folder ? n->value : -1;
}

int FolderTree::Icon(NodeId node) const {
    const Node* n = Get(node);
    return n ? n->icon : 0;
}

// Climbs from the folder up to just below the root, then joins the names in reverse with a
// backslash after each, so a title in B under A gives "A\B\".
std::u16string FolderTree::FolderPath(NodeId node) const {
    const Node* n = Get(node);
    if (!n) {
        return {};
    }
    NodeId folder = n->folder ? node : n->parent;
    std::vector<const std::u16string*> names;
    for (; folder != kRoot && folder != kNone; folder = m_nodes[folder].parent) {
        names.push_back(&m_nodes[folder].name);
    }
    std::u16string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        path += **it;
        path += u'\\';
    }
    return path;
}

// Only the first folderChildren entries are folders, so title nodes are never compared. Matching
// ignores case, so "notes" finds "Notes".
FolderTree::NodeId FolderTree::FindChildFolder(NodeId parent, std::u16string_view name) const {
    const Node& p = m_nodes[parent];
    for (size_t i = 0; i < p.folderChildren; ++i) {
        if (EqualsNoCase(m_nodes[p.children[i]].name, name)) {
            return p.children[i];
        }
    }
    return kNone;
}

// An empty name anywhere in the path gives kNone, while the empty path never enters the loop and
// resolves to the root.
FolderTree::NodeId FolderTree::FindFolder(std::u16string_view folderPath) const {
    NodeId node = kRoot;
    for (std::u16string_view name : SplitFolderPath(folderPath)) {
        node = name.empty() ? kNone : FindChildFolder(node, name);
        if (node == kNone) {
            return kNone;
        }
    }
    return node;
}

// A freed slot is reused, after being reset, before the deque grows. Folders go in right after the
// existing folders and titles at the end, which keeps folders first. The added hook runs only
// after the node is linked to its parent.
FolderTree::NodeId FolderTree::NewNode(NodeId parent, bool folder) {
    NodeId id;
    if (!m_free.empty()) {
        id = m_free.back();
        m_free.pop_back();
        m_nodes[id] = Node{};
    } else {
        id = static_cast<NodeId>(m_nodes.size());
        m_nodes.emplace_back();
    }
    Node& n = m_nodes[id];
    n.alive = true;
    n.folder = folder;
    n.parent = parent;
    Node& p = m_nodes[parent];
    if (folder) {
        p.children.insert(p.children.begin() + static_cast<std::ptrdiff_t>(p.folderChildren), id);
        ++p.folderChildren;
    } else {
        p.children.push_back(id);
    }
    ++m_live;
    if (onShape.added) {
        onShape.added(id);
    }
    return id;
}

// Missing names are created as folders counting 0 titles. Folders made before an empty name is
// reached stay in the tree even though kNone is returned.
FolderTree::NodeId FolderTree::EnsureFolder(std::u16string_view folderPath) {
    NodeId node = kRoot;
    for (std::u16string_view name : SplitFolderPath(folderPath)) {
        if (name.empty()) {
            return kNone;
        }
        NodeId child = FindChildFolder(node, name);
        if (child == kNone) {
            child = NewNode(node, true);
            m_nodes[child].name = std::u16string(name);
        }
        node = child;
    }
    return node;
}

// Walks from the folder up to the root, whose parent is kNone, so adding one title under A\B
// changes B, A and the root, and the callback hears of each one.
void FolderTree::AddToCounts(NodeId folder, int delta) {
    if (delta == 0) {
        return;
    }
    for (; folder != kNone; folder = m_nodes[folder].parent) {
        m_nodes[folder].value -= delta;
        if (onCountChanged) {
            onCountChanged(folder);
        }
    }
}

// Only the parent's list is changed; the node's own subtree is left for Free. folderChildren goes
// down when a folder leaves so that the folders-first split stays right.
void FolderTree::Unlink(NodeId node) {
    m_lastFolder = kNone;
    Node& p = m_nodes[m_nodes[node].parent];
    auto it = std::find(p.children.begin(), p.children.end(), node);
    if (it == p.children.end()) {
        return;
    }
    if (static_cast<size_t>(it - p.children.begin()) < p.folderChildren) {
        --p.folderChildren;
    }
    p.children.erase(it);
}

// Children are freed first. The title-index entry is cleared only while it still names this node,
// so an index that has since been given another node keeps it. The slot then goes on the free list
// for NewNode.
void FolderTree::Free(NodeId node) {
    m_lastFolder = kNone;
    for (NodeId child : m_nodes[node].children) {
        Free(child);
    }
    if (m_selected == node) {
        m_selected = kNone;
    }
    if (const Node& n = m_nodes[node]; !n.folder && n.value >= 0 &&
                                       static_cast<size_t>(n.value) < m_titleNodes.size() &&
                                       m_titleNodes[static_cast<size_t>(n.value)] == node) {
        m_titleNodes[static_cast<size_t>(n.value)] = kNone;
    }
    m_nodes[node] = Node{};
    m_free.push_back(node);
    --m_live;
}

// Counts are lowered while TitleCount can still read the folder. The removed hook runs last, with
// the old parent, after the node number is already free for reuse.
bool FolderTree::RemoveFolder(std::u16string_view folderPath) {
    NodeId node = FindFolder(folderPath);
    if (node == kNone || node == kRoot) {
        return false;
    }
    const NodeId parent = m_nodes[node].parent;
    AddToCounts(parent, -TitleCount(node));
    Unlink(node);
    Free(node);
    Removed(node, parent);
    return true;
}

void FolderTree::Removed(NodeId node, NodeId parent) {
    if (onShape.removed) {
        onShape.removed(node, parent);
    }
}

// The cache is hit only when the path text is exactly the same; a path that differs in case goes
// through EnsureFolder, which still finds the same folder.
FolderTree::NodeId FolderTree::AddTitle(int index, std::u16string_view folderPath, int icon) {
    const bool same = m_lastFolder != kNone && folderPath == m_lastPath;
    NodeId folder = same ? m_lastFolder : EnsureFolder(folderPath);
    if (folder == kNone) {
        return kNone;
    }
    if (!same) {
        m_lastPath.assign(folderPath);
        m_lastFolder = folder;
    }
    NodeId node = NewNode(folder, false);
    m_nodes[node].value = index;
    m_nodes[node].icon = icon;
    AddToCounts(folder, 1);
    RememberTitleNode(index, node);
    return node;
}

bool FolderTree::RemoveTitle(NodeId title) {
    const Node* n = Get(title);
    if (!n || n->folder) {
        return false;
    }
    const NodeId parent = n->parent;
    AddToCounts(parent, -1);
    Unlink(title);
    Free(title);
    Removed(title, parent);
    return true;
}

// Index, icon and selection are read before RemoveTitle resets the slot, and the freed slot is the
// first reused, so the new node may keep the same number. The tick is not carried over, and
// nothing changes when the folder is missing.
FolderTree::NodeId FolderTree::MoveTitle(NodeId title, std::u16string_view folderPath) {
    const Node* n = Get(title);
    NodeId folder = FindFolder(folderPath);
    if (!n || n->folder || folder == kNone) {
        return kNone;
    }
    const int index = n->value;
    const int icon = n->icon;
    const bool selected = m_selected == title;
    RemoveTitle(title);
    NodeId node = NewNode(folder, false);
    m_nodes[node].value = index;
    m_nodes[node].icon = icon;
    AddToCounts(folder, 1);
    RememberTitleNode(index, node);
    if (selected) {
        m_selected = node;
    }
    return node;
}

// The table grows with kNone up to the index; negative indices are not recorded.
void FolderTree::RememberTitleNode(int index, NodeId node) {
    if (index < 0) {
        return;
    }
    if (static_cast<size_t>(index) >= m_titleNodes.size()) {
        m_titleNodes.resize(static_cast<size_t>(index) + 1, kNone);
    }
    m_titleNodes[static_cast<size_t>(index)] = node;
}

FolderTree::NodeId FolderTree::NodeOfTitle(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_titleNodes.size()
               ? m_titleNodes[static_cast<size_t>(index)]
               : kNone;
}

// The root and title nodes are ignored. The path cache is dropped because the cached text may no
// longer name this folder.
void FolderTree::Rename(NodeId folder, std::u16string name) {
    if (IsFolder(folder) && folder != kRoot) {
        m_lastFolder = kNone;
        m_nodes[folder].name = std::move(name);
        if (onShape.renamed) {
            onShape.renamed(folder);
        }
    }
}

// When the folder is missing, FindFolder gives kNone and TitleCount(kNone) is 0.
int FolderTree::DeletedCount() const {
    return TitleCount(FindFolder(kDeletedItemsFolder));
}

// Nodes above keep their own tick, and the hook is called once for the top node only.
void FolderTree::SetTicked(NodeId node, bool ticked) {
    if (!Get(node)) {
        return;
    }
    TickBelow(node, ticked);
    if (onShape.ticked) {
        onShape.ticked(node);
    }
}

void FolderTree::TickBelow(NodeId node, bool ticked) {
    m_nodes[node].ticked = ticked;
    for (NodeId child : m_nodes[node].children) {
        TickBelow(child, ticked);
    }
}

bool FolderTree::IsTicked(NodeId node) const {
    const Node* n = Get(node);
    return n && n->ticked;
}

// Folders are always searched whatever their own tick, so a title ticked on its own inside an
// unticked folder is still collected.
void FolderTree::CollectTicked(NodeId node, std::vector<NodeId>& titles) const {
    for (NodeId child : m_nodes[node].children) {
        if (m_nodes[child].folder) {
            CollectTicked(child, titles);
        } else if (m_nodes[child].ticked) {
            titles.push_back(child);
        }
    }
}

std::vector<FolderTree::NodeId> FolderTree::TickedTitles() const {
    std::vector<NodeId> titles;
    CollectTicked(kRoot, titles);
    return titles;
}

} // namespace vellox
