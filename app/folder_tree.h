// Bibliant - personal reference manager.
// The folder tree of the open library, without drawing: one node per library folder and per
// title. The root is the main library folder. A folder node's value is (-3 - count), count
// being the titles in the folder and every folder below it; a title node's value is the
// title's index in the title manager. Folder names are the directory names, that is the
// escaped title-cased names, and are matched without regard to case as the library's folders
// always have been. Main thread only.
#pragma once

#include "store/title_file.h"

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

class FolderTree {
public:
    using NodeId = int;
    static constexpr NodeId kNone = 0;

    FolderTree();
    // Only the (empty) root stays; the selection is cleared.
    void Clear();

    NodeId Root() const { return kRoot; }
    bool Exists(NodeId node) const;
    bool IsFolder(NodeId node) const;
    NodeId Parent(NodeId node) const;
    // Folder nodes come first, in the order they were made, then the title nodes.
    const std::vector<NodeId>& Children(NodeId node) const;
    // A folder's directory name (escaped); empty for the root and for titles.
    const std::u16string& Name(NodeId node) const;
    int Value(NodeId node) const;
    // Titles in a folder and below it (0 for a title node).
    int TitleCount(NodeId folder) const;
    // The title index of a title node, -1 for anything else.
    int TitleIndex(NodeId node) const;
    int Icon(NodeId node) const;
    // "A\B\" for a folder, the folder of its parent for a title, "" for the root.
    std::u16string FolderPath(NodeId node) const;

    NodeId FindFolder(std::u16string_view folderPath) const;
    // Makes sure a node exists for every name of `folderPath`, creating missing ones (counting
    // 0 titles). Returns the folder's node; kNone for a path with an empty name ("A\\B\").
    NodeId EnsureFolder(std::u16string_view folderPath);
    // Removes the folder's node and everything below it; the counts above go down by its
    // titles. False when there is no such folder (the root cannot be removed).
    bool RemoveFolder(std::u16string_view folderPath);
    // Adds a title node under its folder (created when missing) and counts it in that folder
    // and every folder above it, root included.
    NodeId AddTitle(int index, std::u16string_view folderPath, int icon);
    bool RemoveTitle(NodeId title);
    // The node of title `index`, or kNone.
    NodeId NodeOfTitle(int index) const;
    // Moves a title node under an existing folder, moving its count along. Returns the new
    // node, or kNone when the node is not a title or the folder does not exist.
    NodeId MoveTitle(NodeId title, std::u16string_view folderPath);
    void Rename(NodeId folder, std::u16string name);

    // Ticks: ticking or unticking a node gives every node below it the same state.
    void SetTicked(NodeId node, bool ticked);
    bool IsTicked(NodeId node) const;
    // The ticked title nodes from the top of the tree in display order.
    std::vector<NodeId> TickedTitles() const;

    NodeId Selected() const { return m_selected; }
    void Select(NodeId node) { m_selected = Exists(node) ? node : kNone; }
    // Titles in "Deleted Items\" and below it.
    int DeletedCount() const;
    // Live nodes, the root included.
    size_t NodeCount() const { return m_live; }

    // Called with each folder whose title count has just changed (the folder of a title added,
    // removed or moved and every folder above it).
    std::function<void(NodeId)> onCountChanged;

    // What a view that mirrors the tree is told, each right after the change; unset ones are
    // skipped. Node numbers of removed nodes are used again for new ones, so a mirror drops a
    // removed node (and everything it had below it) before it hears of the next addition.
    struct ShapeHooks {
        std::function<void(NodeId node)> added;                  // a folder or title node was made
        std::function<void(NodeId node, NodeId parent)> removed; // with everything below it
        std::function<void(NodeId folder)> renamed;
        std::function<void(NodeId node)> ticked; // the tick of `node` and everything below it
        std::function<void()> cleared;           // only the root is left
    };
    ShapeHooks onShape;

private:
    static constexpr NodeId kRoot = 1;
    struct Node {
        NodeId parent = kNone;
        bool alive = false;
        bool folder = false;
        bool ticked = false;
        int value = -3;
        int icon = 0;
        size_t folderChildren = 0; // the first children are the folders
        std::u16string name;
        std::vector<NodeId> children;
    };
    const Node* Get(NodeId node) const;
    NodeId FindChildFolder(NodeId parent, std::u16string_view name) const;
    NodeId NewNode(NodeId parent, bool folder);
    void AddToCounts(NodeId folder, int delta);
    void Unlink(NodeId node);
    void Free(NodeId node);
    void CollectTicked(NodeId node, std::vector<NodeId>& titles) const;
    void TickBelow(NodeId node, bool ticked);
    void Removed(NodeId node, NodeId parent);
    void RememberTitleNode(int index, NodeId node);

    // Index = NodeId; slot 0 unused. A deque grows in small blocks: a library of 100,000 titles
    // never copies every node into fresh memory in one step while it loads.
    std::deque<Node> m_nodes;
    std::vector<NodeId> m_free;
    NodeId m_selected = kNone;
    size_t m_live = 0;
    // The folder the last title was added to, by its path as given: a library loads folder by
    // folder, so most titles go where the one before went. Forgotten whenever a node is taken
    // out or a folder renamed; new folders never change which node a path names.
    std::u16string m_lastPath;
    NodeId m_lastFolder = kNone;
    // The node of each title index (kNone when it has none).
    std::vector<NodeId> m_titleNodes;
};

// The names of a folder path ("A\B\" gives A and B); empty names are kept so that callers
// can refuse them.
std::vector<std::u16string_view> SplitFolderPath(std::u16string_view folderPath);

} // namespace vellox
