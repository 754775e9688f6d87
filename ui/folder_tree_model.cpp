// Bibliant - personal reference manager.
// The folder tree model and view.
#include "ui/folder_tree_model.h"

#include "app/VELLOXDlg.h"
#include "ui/qt_text.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace vellox::ui {
namespace {

// The tree's kind icons (icon 2 + the kind's place in the kind table): a letter on a colour.
struct KindMark {
    char16_t letter;
    QRgb colour;
};
// TitleIcon looks these up by position, so their order must follow the kind table.
constexpr KindMark kKindMarks[] = {
    {u'G', 0x6d7f8f}, // generic title
    {u'B', 0x2e7d32}, // book
    {u'T', 0x6a1b9a}, // thesis
    {u'A', 0x1565c0}, // journal article
    {u'C', 0xef6c00}, // conference proceeding
    {u'P', 0xad1457}, // training portfolio
    {u'D', 0x00838f}, // research data
};

// Paints a 16 by 16 pixmap: a rounded square inset by one pixel in the mark's colour, with the
// letter in bold 11-pixel white text centred on it.
QIcon DrawKindIcon(const KindMark& mark) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(mark.colour));
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    QFont font = QApplication::font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QChar(mark.letter)));
    return QIcon(pixmap);
}

} // namespace

FolderTreeModel::FolderTreeModel(CVELLOXDlg& dlg, QObject* parent)
    : QAbstractItemModel(parent), m_dlg(dlg) {
    // The root entry is marked shown from the start, so that its children can be revealed under
    // it; the root itself never gets an index and stands for the view's invisible top.
    At(m_dlg.Tree().Root()).shown = true;
    // Notices only queue work in `m_pending` and `m_dirty`; this single-shot timer applies it in
    // one batch after kRevealDelayMs.
    m_timer.setSingleShot(true);
    m_timer.setInterval(kRevealDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &FolderTreeModel::RevealPending);
    QStyle* style = QApplication::style();
    m_folderOpen = style->standardIcon(QStyle::SP_DirOpenIcon);
    m_folderClosed = style->standardIcon(QStyle::SP_DirClosedIcon);
    // Drawn now, not at the first paint of a loading library (the first use of a font can
    // take a while).
    for (const KindMark& mark : kKindMarks) {
        m_titleIcons.push_back(DrawKindIcon(mark));
    }
}

// Node ids index `m_entries` directly; the vector grows on demand, so a call here may move it and
// leave references taken earlier dangling.
FolderTreeModel::Entry& FolderTreeModel::At(NodeId node) {
    if (static_cast<size_t>(node) >= m_entries.size()) {
        m_entries.resize(static_cast<size_t>(node) + 1);
    }
    return m_entries[static_cast<size_t>(node)];
}

// Unlike At, Find never grows the vector; id 0 and ids beyond its end give null.
const FolderTreeModel::Entry* FolderTreeModel::Find(NodeId node) const {
    return node > 0 && static_cast<size_t>(node) < m_entries.size()
               ? &m_entries[static_cast<size_t>(node)]
               : nullptr;
}

bool FolderTreeModel::IsShown(NodeId node) const {
    const Entry* entry = Find(node);
    return entry && entry->shown;
}

void FolderTreeModel::ArmTimer() {
    // A running timer is not restarted, so a steady stream of notices is still revealed at most
    // kRevealDelayMs after the first one.
    if (!m_timer.isActive()) {
        m_timer.start();
    }
}

// ---- Notices ------------------------------------------------------------------------------

void FolderTreeModel::Cleared() {
    beginResetModel();
    m_entries.clear();
    m_pending.clear();
    m_dirty.clear();
    m_shownTitles = 0;
    At(m_dlg.Tree().Root()).shown = true;
    endResetModel();
}

void FolderTreeModel::Rebuild() {
    Cleared();
    const NodeId root = m_dlg.Tree().Root();
    // Queuing the root makes the next RevealPending insert the tree again from the top, one folder
    // level per pass through its work list.
    At(root).pending = true;
    m_pending.push_back(root);
    ArmTimer();
}

// Only the parent is queued: the new node gets its row when its parent's children are revealed,
// and the `pending` flag queues a parent once however many children arrive.
void FolderTreeModel::NodeAdded(NodeId node) {
    const NodeId parent = m_dlg.Tree().Parent(node);
    if (parent == 0) {
        return;
    }
    // Made before the node's reference is taken: the vector may grow.
    At(node);
    Entry& folder = At(parent);
    if (!folder.pending) {
        folder.pending = true;
        m_pending.push_back(parent);
    }
    ArmTimer();
}

void FolderTreeModel::Forget(NodeId node) {
    // The children are moved out before recursing, because At in the recursive calls may grow the
    // vector and invalidate a reference into it.
    std::vector<NodeId> children = std::move(At(node).children);
    for (NodeId child : children) {
        Forget(child);
    }
    At(node) = Entry{};
}

// Gives each child from `from` onward its current position as row; after erasing row 2 of five
// children, the former rows 3 and 4 become 2 and 3.
void FolderTreeModel::Renumber(Entry& folder, size_t from) {
    for (size_t i = from; i < folder.children.size(); ++i) {
        m_entries[static_cast<size_t>(folder.children[i])].row = static_cast<int>(i);
    }
}

void FolderTreeModel::NodeRemoved(NodeId node, NodeId parent) {
    // The parent's slot is made first so that the later At(parent) cannot grow the vector and
    // invalidate `entry`.
    At(parent);
    const Entry* entry = Find(node);
    // A node that was never revealed has no rows to remove; only its entry is cleared.
    if (!entry || !entry->shown) {
        if (entry) {
            At(node) = Entry{};
        }
        return;
    }
    Entry& folder = At(parent);
    const int row = entry->row;
    // The removed node's recorded parent and row must match the shown children; otherwise the
    // model is rebuilt from the tree.
    if (entry->parent != parent || row < 0 || static_cast<size_t>(row) >= folder.children.size() ||
        folder.children[static_cast<size_t>(row)] != node) {
        Rebuild();
        return;
    }
    beginRemoveRows(IndexOf(parent), row, row);
    folder.children.erase(folder.children.begin() + row);
    // Titles are counted before Forget clears the entries that CountTitles walks.
    m_shownTitles -= CountTitles(node);
    Forget(node);
    Renumber(At(parent), static_cast<size_t>(row));
    endRemoveRows();
}

void FolderTreeModel::NodeChanged(NodeId node) {
    Entry& entry = At(node);
    // A node changed many times before the timer fires is queued once; its label is refreshed in
    // RevealPending.
    if (!entry.dirty) {
        entry.dirty = true;
        m_dirty.push_back(node);
        ArmTimer();
    }
}

void FolderTreeModel::TicksChanged(NodeId node) {
    static const QList<int> roles{Qt::CheckStateRole};
    if (const QModelIndex index = IndexOf(node); index.isValid()) {
        emit dataChanged(index, index, roles);
    }
    // Every shown node below `node` gets its check state refreshed, one dataChanged range per
    // folder; an explicit stack walks the folders instead of recursion.
    std::vector<NodeId> folders{node};
    while (!folders.empty()) {
        const NodeId folder = folders.back();
        folders.pop_back();
        const Entry* entry = Find(folder);
        if (!entry || entry->children.empty()) {
            continue;
        }
        const QModelIndex parent = IndexOf(folder);
        emit dataChanged(index(0, 0, parent),
                         index(static_cast<int>(entry->children.size()) - 1, 0, parent), roles);
        for (NodeId child : Find(folder)->children) {
            if (m_dlg.Tree().IsFolder(child)) {
                folders.push_back(child);
            }
        }
    }
}

// ---- Revealing new nodes ------------------------------------------------------------------

void FolderTreeModel::RevealPending() {
    m_timer.stop();
    const FolderTree& tree = m_dlg.Tree();
    bool inserted = false;
    std::vector<NodeId> work;
    // The queue is swapped out and its flags cleared first, so notices arriving while revealing
    // queue the folder afresh for the next pass.
    work.swap(m_pending);
    for (NodeId folder : work) {
        At(folder).pending = false;
    }
    while (!work.empty()) {
        const NodeId folder = work.back();
        work.pop_back();
        const Entry* entry = Find(folder);
        // RevealChildren pushes newly shown folders that have children onto `work`, so the loop
        // goes down level by level through new subtrees.
        if (!entry || !entry->shown || !tree.IsFolder(folder)) {
            continue; // shown with its parent, when that is revealed
        }
        const long before = m_shownTitles;
        const size_t count = entry->children.size();
        RevealChildren(folder, work);
        // The folder's entry is looked up again because RevealChildren may have grown the vector;
        // a change in the title count or the child count means rows were inserted.
        inserted = inserted || m_shownTitles != before || Find(folder)->children.size() != count;
    }
    std::vector<NodeId> dirty;
    dirty.swap(m_dirty);
    for (NodeId node : dirty) {
        At(node).dirty = false;
        if (const QModelIndex index = IndexOf(node); index.isValid()) {
            emit dataChanged(index, index, {Qt::DisplayRole, Qt::ToolTipRole});
        }
    }
    // `revealed` is emitted only when rows were inserted, not for label refreshes alone.
    if (inserted) {
        emit revealed();
    }
}

void FolderTreeModel::RevealChildren(NodeId folder, std::vector<NodeId>& newFolders) {
    const FolderTree& tree = m_dlg.Tree();
    const std::vector<NodeId>& core = tree.Children(folder);
    for (NodeId node : core) {
        // Making every child's slot now means no later At call in this method can move the vector.
        At(node); // every reference below stays valid
    }
    // The shown children are always the tree's children in the tree's order with the new ones
    // left out: new nodes come in runs between shown ones.
    struct Run {
        size_t at;
        std::vector<NodeId> nodes;
    };
    std::vector<Run> runs;
    const std::vector<NodeId>& shown = At(folder).children;
    size_t j = 0;
    // Merges the tree's children with the shown ones: with tree children [a, b, c, d] and shown
    // [b, d], the runs are [a] at 0 and [c] at 1, and `j` ends at 2.
    for (NodeId node : core) {
        if (j < shown.size() && shown[j] == node) {
            ++j;
            continue;
        }
        if (runs.empty() || runs.back().at != j) {
            runs.push_back({j, {}});
        }
        runs.back().nodes.push_back(node);
    }
    // A shown child missing from the tree, or seen out of the tree's order, leaves `j` short of
    // the shown count.
    if (j != shown.size()) {
        Rebuild(); // out of step with the tree: start again from it
        return;
    }
    const QModelIndex parent = IndexOf(folder);
    // Runs are inserted from the last to the first so that each run's position, counted in the old
    // shown list, still holds: inserting [c] at 1 gives [b, c, d], then [a] at 0 gives [a, b, c,
    // d].
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        const int first = static_cast<int>(run->at);
        beginInsertRows(parent, first, first + static_cast<int>(run->nodes.size()) - 1);
        Entry& entry = At(folder);
        entry.children.insert(entry.children.begin() + first, run->nodes.begin(), run->nodes.end());
        for (NodeId node : run->nodes) {
            Entry& child = m_entries[static_cast<size_t>(node)];
            child = Entry{};
            child.parent = folder;
            child.shown = true;
            child.isFolder = tree.IsFolder(node);
            if (child.isFolder) {
                // An empty folder has nothing to reveal, so it is not queued; a child added to it
                // later queues it through NodeAdded.
                if (!tree.Children(node).empty()) {
                    newFolders.push_back(node);
                }
            } else {
                ++m_shownTitles;
            }
        }
        // Renumbering from `first` covers the inserted run and every later row it pushed down.
        Renumber(entry, static_cast<size_t>(first));
        endInsertRows();
    }
}

// Counts the shown titles in a subtree; a title counts 1 and a folder the sum of its children, so
// a hidden subtree counts 0.
long FolderTreeModel::CountTitles(NodeId node) const {
    const Entry* entry = Find(node);
    if (!entry || !entry->shown) {
        return 0;
    }
    if (!entry->isFolder) {
        return 1;
    }
    long count = 0;
    for (NodeId child : entry->children) {
        count += CountTitles(child);
    }
    return count;
}

// ---- The model ----------------------------------------------------------------------------

QModelIndex FolderTreeModel::IndexOf(NodeId node) const {
    const Entry* entry = Find(node);
    // The root and nodes not yet shown have no index; a valid index carries its node id as the
    // internal id.
    if (!entry || !entry->shown || node == m_dlg.Tree().Root() || entry->row < 0) {
        return {};
    }
    return createIndex(entry->row, 0, static_cast<quintptr>(node));
}

FolderTreeModel::NodeId FolderTreeModel::NodeOf(const QModelIndex& index) const {
    // An invalid index stands for the root, so the root's entry supplies the top-level rows.
    return index.isValid() ? static_cast<NodeId>(index.internalId()) : m_dlg.Tree().Root();
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const Entry* entry = Find(NodeOf(parent));
    if (!entry || column != 0 || row < 0 || static_cast<size_t>(row) >= entry->children.size()) {
        return {};
    }
    return createIndex(row, 0, static_cast<quintptr>(entry->children[static_cast<size_t>(row)]));
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
    const Entry* entry = Find(NodeOf(child));
    if (!child.isValid() || !entry) {
        return {};
    }
    return IndexOf(entry->parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children.
    if (parent.column() > 0) {
        return 0;
    }
    const Entry* entry = Find(NodeOf(parent));
    return entry ? static_cast<int>(entry->children.size()) : 0;
}

int FolderTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    const NodeId node = NodeOf(index);
    const FolderTree& tree = m_dlg.Tree();
    if (!index.isValid() || !tree.Exists(node)) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        if (tree.IsFolder(node)) {
            // A folder reads as its name and its title count, such as "Papers (12)".
            return ToQString(tree.Name(node)) + QStringLiteral(" (") +
                   QString::number(tree.TitleCount(node)) + u')';
        }
        return ToQString(m_dlg.NodeLabel(node));
    case Qt::CheckStateRole:
        return tree.IsTicked(node) ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        if (tree.IsFolder(node)) {
            const Entry* entry = Find(node);
            // The open or closed folder icon follows the expanded state recorded by SetExpanded.
            return entry && entry->expanded ? m_folderOpen : m_folderClosed;
        }
        return TitleIcon(tree.Icon(node));
    default:
        return {};
    }
}

bool FolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const NodeId node = NodeOf(index);
    if (!index.isValid() || role != Qt::CheckStateRole || !m_dlg.Tree().Exists(node)) {
        return false;
    }
    // Ticking a node gives everything below it the same state; the tree tells the model.
    m_dlg.Tree().SetTicked(node, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Items can be ticked and selected but not edited in place.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

void FolderTreeModel::SetExpanded(const QModelIndex& index, bool expanded) {
    const NodeId node = NodeOf(index);
    if (!index.isValid() || !IsShown(node)) {
        return;
    }
    At(node).expanded = expanded;
    emit dataChanged(index, index, {Qt::DecorationRole});
}

QIcon FolderTreeModel::TitleIcon(int icon) const {
    // Icon 2 maps to the first mark and icon 5 to the fourth; an icon below 2 or beyond the table
    // gets the first mark.
    const size_t at = icon >= 2 ? static_cast<size_t>(icon - 2) : 0;
    return m_titleIcons[at < m_titleIcons.size() ? at : 0];
}

// ---- The view -----------------------------------------------------------------------------

FolderTreeView::FolderTreeView(CVELLOXDlg& dlg, QWidget* parent) : QTreeView(parent), m_dlg(dlg) {
    setObjectName(QStringLiteral("FolderTree"));
    setAccessibleName(tr("Library folders and titles"));
    setHeaderHidden(true);
    setUniformRowHeights(true); // a library of 100,000 titles lays out in no time
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Right clicks emit customContextMenuRequested instead of showing a default menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void FolderTreeView::keyPressEvent(QKeyEvent* event) {
    using Key = CVELLOXDlg::Key;
    CVELLOXDlg::KeyPress press;
    // Only unmodified Space and Insert are offered to the main window's key handling; any other
    // key takes the view's usual handling.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        press.key = Key::Space;
    } else if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        press.key = Key::Insert;
    } else {
        QTreeView::keyPressEvent(event);
        return;
    }
    // When OnKey does not take the key, the view handles it as it would have anyway.
    if (!m_dlg.OnKey(press, isActiveWindow(), true)) {
        QTreeView::keyPressEvent(event);
    }
}

} // namespace vellox::ui
