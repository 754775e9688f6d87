// Bibliant - personal reference manager.
// The hot-terms list.
#include "ui/hot_terms_view.h"

#include "ui/qt_text.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace vellox::ui {

HotTermModel::HotTermModel(HotTermList& list, QObject* parent)
    : QAbstractListModel(parent), m_list(list), m_rows(static_cast<int>(list.Size())) {
    // The timer fires once and later changes do not restart it. Under a steady stream of inserts,
    // the views are therefore brought up to date every 150 ms rather than only after the stream
    // stops.
    m_batch.setSingleShot(true);
    m_batch.setInterval(kBatchMilliseconds);
    connect(&m_batch, &QTimer::timeout, this, &HotTermModel::Flush);
    // From here on the list reports each change through OnChange.
    m_list.SetChangeHandler(
        [this](HotTermList::Change change, std::size_t row) { OnChange(change, row); });
}

// Clears the handler so the list, which outlives the model, never calls into a destroyed model.
HotTermModel::~HotTermModel() {
    m_list.SetChangeHandler({});
}

int HotTermModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows, and it reports the row count the views were
    // last told of, not the list's current size.
    return parent.isValid() ? 0 : m_rows;
}

QVariant HotTermModel::data(const QModelIndex& index, int role) const {
    // Until gathered changes are shown the views may ask for rows the list no longer has.
    if (!index.isValid() || index.row() >= static_cast<int>(m_list.Size())) {
        return {};
    }
    const HotTerm& term = m_list.At(static_cast<std::size_t>(index.row()));
    switch (role) {
    case Qt::DisplayRole:
        return ToQString(term.text);
    case Qt::AccessibleTextRole:
        return QStringLiteral("%1 (%2)").arg(ToQString(term.text)).arg(term.count);
    case kCountRole:
        return static_cast<qulonglong>(term.count);
    default:
        return {};
    }
}

void HotTermModel::OnChange(HotTermList::Change change, std::size_t row) {
    switch (change) {
    case HotTermList::Change::Counted:
        // A count change leaves every row in place, so it is shown at once. It is dropped while
        // row changes are pending, because the row may no longer match what the views hold and the
        // coming reset redraws every row anyway.
        if (!m_pending && static_cast<int>(row) < m_rows) {
            const QModelIndex changed = index(static_cast<int>(row));
            emit dataChanged(changed, changed, {kCountRole, Qt::AccessibleTextRole});
        }
        return;
    case HotTermList::Change::Cleared:
    case HotTermList::Change::Rebuilt:
        Flush(); // one change for the whole list: shown at once
        return;
    case HotTermList::Change::Inserted:
    case HotTermList::Change::Removed:
        // Inserts and removals only set the flag and start the timer. Where they happened is not
        // kept, so Flush shows them all with one reset; for example, three inserts and a removal
        // within 150 ms become a single reset to the new size.
        m_pending = true;
        if (!m_batch.isActive()) {
            m_batch.start();
        }
        return;
    }
}

void HotTermModel::Flush() {
    // Stopping the timer first keeps a flush made directly, such as for Cleared or Rebuilt, from
    // being followed by a second, empty reset when the timer fires.
    m_batch.stop();
    m_pending = false;
    beginResetModel();
    m_rows = static_cast<int>(m_list.Size());
    endResetModel();
}

void HotTermDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString term = item.text;
    const QString count = index.data(HotTermModel::kCountRole).toString();
    QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    // The background, selection and focus as the style draws them; then the term, cut where
    // it would reach its count, and the count at the right.
    item.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
    // Example: an average character width of 7 gives a margin of 4. The term is then cut at the
    // text width less the count's width and 8 pixels, which leaves a gap before the count.
    const int margin = item.fontMetrics.averageCharWidth() / 2 + 1;
    const QRect text = item.rect.adjusted(margin, 0, -margin, 0);
    const int countWidth = item.fontMetrics.horizontalAdvance(count);
    const QPalette::ColorRole role =
        item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
    const bool enabled = item.state & QStyle::State_Enabled;
    style->drawItemText(
        painter, text, Qt::AlignLeft | Qt::AlignVCenter, item.palette, enabled,
        item.fontMetrics.elidedText(term, Qt::ElideRight, text.width() - countWidth - 2 * margin),
        role);
    style->drawItemText(painter, text, Qt::AlignRight | Qt::AlignVCenter, item.palette, enabled,
                        count, role);
}

HotTermsView::HotTermsView(QWidget* parent) : QListView(parent) {
    setObjectName(QStringLiteral("HotTerms"));
    setAccessibleName(tr("Hot terms"));
    // One item size and a batched layout: a large list costs no single long pause.
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    // Each pass of the event loop lays out at most 2000 items.
    setBatchSize(2000);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new HotTermDelegate(this));
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        // A click on empty space gives an invalid index and no signal.
        if (index.isValid()) {
            emit TermClicked(index.row());
        }
    });
}

void HotTermsView::setModel(QAbstractItemModel* model) {
    QListView::setModel(model);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // The current entry is kept by its text, since its row may change. With no current entry
        // the text is empty, and the search after the reset is skipped.
        const QModelIndex current = currentIndex();
        m_keptTerm = current.isValid() ? current.data().toString() : QString();
        m_keptRow = current.row();
        m_keptScroll = verticalScrollBar()->value();
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // The entry moved by the rows inserted or removed before it: it is looked for near
        // its old row only, so that a reset of a large list stays cheap.
        if (!m_keptTerm.isEmpty()) {
            const int rows = this->model()->rowCount();
            // Example: a kept row of 12000 in a list of 30000 rows searches rows 7000 to 16999. If
            // the term is not there, no entry is made current.
            const int from = std::max(0, m_keptRow - kKeptEntrySearch);
            const int to = std::min(rows, m_keptRow + kKeptEntrySearch);
            for (int row = from; row < to; ++row) {
                const QModelIndex candidate = this->model()->index(row, 0);
                if (candidate.data().toString() == m_keptTerm) {
                    setCurrentIndex(candidate);
                    break;
                }
            }
        }
        // The scroll position is restored whether or not the entry was found.
        verticalScrollBar()->setValue(m_keptScroll);
    });
}

void HotTermsView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        emit TermActivated(index.row(), event->modifiers());
        event->accept();
        return;
    }
    // Other buttons, and double clicks away from any item, get the list's own handling.
    QListView::mouseDoubleClickEvent(event);
}

void HotTermsView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        currentIndex().isValid()) {
        emit TermActivated(currentIndex().row(), event->modifiers());
        event->accept();
        return;
    }
    // Enter with no current entry, and every other key, get the list's own handling, so arrow keys
    // and type-ahead work as usual.
    QListView::keyPressEvent(event);
}

} // namespace vellox::ui
