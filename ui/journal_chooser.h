// Bibliant - personal reference manager.
// The journal chooser of the editor forms: the journal list's names, listed in batches while
// the chooser is open so that it answers at once even for the whole list, narrowed to the
// names that hold the typed text.
#pragma once

#include "platform/ui.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace vellox::ui {

// The listed journals: title and abbreviation of the source's entries in file order, added a
// batch at a time.
class JournalListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Entries of the source looked at per batch.
    static constexpr int kBatchSize = 500;

    // `proceedingsOnly` lists only the titles that hold "Proceedings" once title-cased.
    JournalListModel(const JournalSource& source, bool proceedingsOnly, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Lists the next batch. False when nothing more will come: every entry is listed and the
    // source has finished loading, or the list could not take more names.
    bool AddBatch();
    // Entries looked at so far, and whether the list can take no more names.
    int Examined() const { return m_next; }
    bool Failed() const { return m_failed; }
    // The source entry of a row; -1 outside the list.
    int EntryOf(int row) const;
    // True when row `row` holds `text` in its title or abbreviation, case ignored.
    bool RowHolds(int row, const QString& text) const;

private:
    struct Row {
        QString title;
        QString abbreviation;
        int entry;
    };
    const JournalSource& m_source;
    const bool m_proceedingsOnly;
    int m_next = 0;
    bool m_failed = false;
    std::vector<Row> m_rows;
};

// The typed text as a filter over the listed journals.
class JournalFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit JournalFilter(QObject* parent) : QSortFilterProxyModel(parent) {}
    void SetText(const QString& text);

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

private:
    QString m_text;
};

// The chooser: a filter line over the list; OK, Enter or a double click takes the highlighted
// journal. Journal articles are offered every journal, conference proceedings only the
// proceedings.
class JournalChooserDialog : public QDialog {
    Q_OBJECT
public:
    enum class Offer { Journals, Proceedings };
    // Time between two batches.
    static constexpr int kJournalsTickMs = 150;
    static constexpr int kProceedingsTickMs = 100;

    JournalChooserDialog(const JournalSource& source, Offer offer, QWidget* parent);

    // The highlighted journal, when there is one.
    std::optional<JournalChoice> Chosen() const;
    // For the views' tests and the benchmark: the list, the rows shown through the filter,
    // and whether more batches are due.
    JournalListModel* Model() const { return m_model; }
    int ShownCount() const;
    bool Filling() const { return m_filling; }
    void SetTickInterval(int milliseconds) { m_timer.setInterval(milliseconds); }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Tick();
    void ShowFilter(const QString& text);
    void HighlightFirstWhenNone();
    void ShowCount();

    const JournalSource& m_source;
    JournalListModel* m_model;
    JournalFilter* m_filter;
    QLineEdit* m_find;
    QTreeView* m_list;
    QLabel* m_count;
    QPushButton* m_ok;
    QTimer m_timer;
    bool m_filling = true;
};

} // namespace vellox::ui
