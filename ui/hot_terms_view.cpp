// Bibliant - personal reference manager.
// The hot-terms list.
#include "ui/hot_terms_view.h"

#include "ui/qt_text.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace vellox::ui {

HotTermModel::HotTermModel(HotTermList& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list), m_rows(static_cast<int>(list.Size())) {
    m_batch.setSingleShot(true);
    m_batch.setInterval(kBatchMilliseconds);
    connect(&m_batch, &QTimer::timeout, this, &HotTermModel::Flush);
    m_list.SetChangeHandler(
        [this](HotTermList::Change change, std::size_t row) { OnChange(change, row); });
}

HotTermModel::~HotTermModel() {
    m_list.SetChangeHandler({});
}

int HotTermModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int HotTermModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant HotTermModel::data(const QModelIndex& index, int role) const {
    // Until gathered changes are shown the views may ask for rows the list no longer has.
    if (!index.isValid() || index.row() >= static_cast<int>(m_list.Size())) {
        return {};
    }
    const HotTerm& term = m_list.At(static_cast<std::size_t>(index.row()));
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 0 ? ToQString(term.text)
                                   : QVariant(static_cast<qulonglong>(term.count));
    case Qt::TextAlignmentRole:
        return index.column() == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant HotTermModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    return section == 0 ? tr("Hot terms") : tr("Titles");
}

void HotTermModel::OnChange(HotTermList::Change change, std::size_t row) {
    switch (change) {
    case HotTermList::Change::Counted:
        if (!m_pending && static_cast<int>(row) < m_rows) {
            emit dataChanged(index(static_cast<int>(row), 1), index(static_cast<int>(row), 1));
        }
        return;
    case HotTermList::Change::Cleared:
    case HotTermList::Change::Rebuilt:
        Flush(); // one change for the whole list: shown at once
        return;
    case HotTermList::Change::Inserted:
    case HotTermList::Change::Removed:
        m_pending = true;
        if (!m_batch.isActive()) {
            m_batch.start();
        }
        return;
    }
}

void HotTermModel::Flush() {
    m_batch.stop();
    m_pending = false;
    beginResetModel();
    m_rows = static_cast<int>(m_list.Size());
    endResetModel();
}

HotTermsView::HotTermsView(QWidget* parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("HotTerms"));
    setAccessibleName(tr("Hot terms"));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) {
            emit TermClicked(index.row());
        }
    });
}

void HotTermsView::setModel(QAbstractItemModel* model) {
    QTreeView::setModel(model);
    // Sizing the count column to its contents would measure every row of a large list.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::Fixed);
    SizeCountColumn();
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex current = currentIndex();
        m_keptTerm = current.isValid() ? current.siblingAtColumn(0).data().toString() : QString();
        m_keptScroll = verticalScrollBar()->value();
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (!m_keptTerm.isEmpty()) {
            const QModelIndexList found =
                this->model()->match(this->model()->index(0, 0), Qt::DisplayRole, m_keptTerm, 1,
                                     Qt::MatchFixedString | Qt::MatchCaseSensitive);
            if (!found.isEmpty()) {
                setCurrentIndex(found.first());
            }
        }
        verticalScrollBar()->setValue(m_keptScroll);
    });
}

void HotTermsView::SizeCountColumn() {
    if (!model()) {
        return;
    }
    const QFontMetrics metrics(font());
    header()->resizeSection(1, std::max(metrics.horizontalAdvance(tr("Titles")),
                                        metrics.horizontalAdvance(QStringLiteral("000000"))) +
                                   2 * metrics.averageCharWidth());
}

void HotTermsView::changeEvent(QEvent* event) {
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        SizeCountColumn();
    }
}

void HotTermsView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        emit TermActivated(index.row(), event->modifiers());
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void HotTermsView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        currentIndex().isValid()) {
        emit TermActivated(currentIndex().row(), event->modifiers());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

} // namespace vellox::ui
