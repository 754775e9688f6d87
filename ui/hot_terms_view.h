// Bibliant - personal reference manager.
// The hot-terms list: every term of the open library with the number of titles that give it,
// in the list's own order. The model mirrors HotTermList through its change handler; changes
// that move rows are gathered and shown together a moment later, so an import that adds
// thousands of titles redraws the list a few times a second, not once per term. The view is
// a list with items of one size, laid out in batches, so a list of a whole library's terms
// never holds up the event loop.
#pragma once

#include "search/hot_terms.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTimer>

namespace vellox::ui {

class HotTermModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The number of titles that give the term (an unsigned integer).
    static constexpr int kCountRole = Qt::UserRole + 1;

    // Sets the list's change handler; the list must outlive the model.
    explicit HotTermModel(HotTermList& list, QObject* parent = nullptr);
    ~HotTermModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Shows the gathered changes now.
    void Flush();
    bool HasPendingChanges() const { return m_pending; }

    // How long row changes are gathered before they are shown.
    static constexpr int kBatchMilliseconds = 150;

private:
    void OnChange(HotTermList::Change change, std::size_t row);

    HotTermList& m_list;
    int m_rows = 0; // the rows the views know of
    bool m_pending = false;
    QTimer m_batch;
};

// Draws an entry as its term and, at the right, its count.
class HotTermDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

class HotTermsView : public QListView {
    Q_OBJECT
public:
    explicit HotTermsView(QWidget* parent = nullptr);
    // Also keeps the highlighted entry and the scroll position when the model is reset.
    void setModel(QAbstractItemModel* model) override;

signals:
    // A click on the entry at `row`.
    void TermClicked(int row);
    // A double click (or Enter) on the entry at `row` with the keys held then.
    void TermActivated(int row, Qt::KeyboardModifiers modifiers);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The highlighted entry and the scroll position kept over a model reset.
    static constexpr int kKeptEntrySearch = 5000;
    QString m_keptTerm;
    int m_keptRow = -1;
    int m_keptScroll = 0;
};

} // namespace vellox::ui
