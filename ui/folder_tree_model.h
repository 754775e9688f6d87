// Bibliant - personal reference manager.
// The folder tree of the open library as a Qt item model, and the tree view that shows it.
// The model mirrors the window's FolderTree: it keeps, per folder, the children the view has
// been told of. Removals, renames and ticks reach the view at once; new nodes are revealed on
// a short timer, one insertion per folder and run of new children, so that a library loading
// tens of thousands of titles never costs the event loop one view update per title.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QTimer>
#include <QTreeView>
#include <deque>
#include <vector>

namespace vellox {
class CVELLOXDlg;
}

namespace vellox::ui {

class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using NodeId = int;
    // New nodes wait at most this long before the view shows them.
    static constexpr int kRevealDelayMs = 40;

    explicit FolderTreeModel(CVELLOXDlg& dlg, QObject* parent = nullptr);

    // ---- What the tree tells (MainWindowView's tree notices) --------------------------------
    void Cleared();
    void NodeAdded(NodeId node);
    void NodeRemoved(NodeId node, NodeId parent);
    void NodeChanged(NodeId node);
    void TicksChanged(NodeId node);
    // Shows every node added so far and the labels changed so far (the timer does it too).
    void RevealPending();
    bool HasPending() const { return !m_pending.empty() || !m_dirty.empty(); }

    // The index of a node the view shows; invalid for the root and for nodes not shown (yet).
    QModelIndex IndexOf(NodeId node) const;
    NodeId NodeOf(const QModelIndex& index) const;
    bool IsShown(NodeId node) const;
    // Titles the view shows.
    long ShownTitles() const { return m_shownTitles; }
    // The folder icon follows the folder's expansion.
    void SetExpanded(const QModelIndex& index, bool expanded);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // New nodes were shown: the view brings its current item in line with the selection.
    void revealed();

private:
    struct Entry {
        NodeId parent = 0;
        int row = -1;
        bool shown = false;
        bool isFolder = false;
        bool expanded = false;
        bool pending = false; // in m_pending
        bool dirty = false;   // in m_dirty
        std::vector<NodeId> children;
    };
    Entry& At(NodeId node);
    const Entry* Find(NodeId node) const;
    void Forget(NodeId node);
    long CountTitles(NodeId node) const;
    void Renumber(Entry& folder, size_t from);
    void RevealChildren(NodeId folder, std::vector<NodeId>& newFolders);
    void ArmTimer();
    void Rebuild();
    QIcon TitleIcon(int icon) const;

    CVELLOXDlg& m_dlg;
    std::deque<Entry> m_entries; // index = node number; grows in blocks, never copied whole
    std::vector<NodeId> m_pending;
    std::vector<NodeId> m_dirty;
    long m_shownTitles = 0;
    QTimer m_timer;
    QIcon m_folderOpen, m_folderClosed;
    std::vector<QIcon> m_titleIcons;
};

// The tree view: Space ticks the highlighted node, Insert adds a title of the last kind added;
// Enter, Delete and Escape are the window's keys.
class FolderTreeView : public QTreeView {
    Q_OBJECT
public:
    FolderTreeView(CVELLOXDlg& dlg, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CVELLOXDlg& m_dlg;
};

} // namespace vellox::ui
