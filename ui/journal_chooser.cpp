// Bibliant - personal reference manager.
// The journal chooser of the editor forms.
#include "ui/journal_chooser.h"

#include "platform/messages.h"
#include "ui/qt_text.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>
#include <new>

namespace vellox::ui {
namespace {

// The enum values are the model's column numbers: the title is column 0, the abbreviation column
// 1, and kColumnCount, placed last, is the number of columns.
enum Column { kTitleColumn, kAbbreviationColumn, kColumnCount };

} // namespace

JournalListModel::JournalListModel(const JournalSource& source, bool proceedingsOnly,
                                   QObject* parent)
    : QAbstractTableModel(parent), m_source(source), m_proceedingsOnly(proceedingsOnly) {}

// A flat table: only the invisible root has rows. A valid parent gets zero, so the tree view never
// finds children to expand.
int JournalListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int JournalListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

// Indices past the listed rows give an empty value. Display, tooltip and accessible text all
// return the same string, so a title cut short in its column shows in full on hover.
QVariant JournalListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Row& row = m_rows[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) {
        return index.column() == kTitleColumn ? row.title : row.abbreviation;
    }
    return {};
}

// Only horizontal display headers get text. Any section other than the title column is labelled as
// the abbreviation.
QVariant JournalListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    return section == kTitleColumn ? tr("Journal") : tr("Abbreviation");
}

// Each call looks at entries m_next up to end and lists those that pass. For example, with 1200
// entries counted and m_next at 1000, end is min(1200, 1500) = 1200. Entries 1000 to 1199 are
// examined, m_next becomes 1200, and the result is just whether the source still loads.
bool JournalListModel::AddBatch() {
    if (m_failed) {
        return false;
    }
    // Whether the source loads on is asked before counting, so that entries that arrive in
    // between are picked up by a later batch.
    const bool loading = m_source.Loading();
    const int count = m_source.Count();
    const int end = std::min(count, m_next + kBatchSize);
    try {
        std::vector<Row> batch;
        // Reserves room for every entry in the range. Entries that are skipped or filtered out
        // leave part of it unused.
        batch.reserve(static_cast<size_t>(end - m_next));
        JournalChoice entry;
        for (int i = m_next; i < end; ++i) {
            // An entry the source cannot give is dropped but still counts as examined, because
            // m_next moves to end regardless.
            if (!m_source.Entry(i, entry)) {
                continue;
            }
            QString title = ToQString(entry.title);
            // Title-casing would only capitalise the word; the case-blind search finds the
            // same titles without teaching the casing rules the acronyms of every journal.
            if (m_proceedingsOnly &&
                !title.contains(QStringLiteral("proceedings"), Qt::CaseInsensitive)) {
                continue;
            }
            batch.push_back({std::move(title), ToQString(entry.abbreviation), i});
        }
        // The batch is collected first and then announced as a single insertion. Views and the
        // filter see one rowsInserted per batch instead of one per entry. For example, 1000 listed
        // rows and a batch of 3 insert rows 1000 to 1002.
        if (!batch.empty()) {
            // Any allocation failure happens in this reserve, before beginInsertRows. The
            // push_backs after it do not reallocate, so the model never announces rows it has not
            // added.
            m_rows.reserve(m_rows.size() + batch.size());
            const int first = rowCount();
            beginInsertRows({}, first, first + static_cast<int>(batch.size()) - 1);
            for (Row& row : batch) {
                m_rows.push_back(std::move(row));
            }
            endInsertRows();
        }
    } catch (const std::bad_alloc&) {
        // Once failed, the model stays failed. m_next is not advanced, and every later call
        // returns false at once without touching the source.
        m_failed = true;
        return false;
    }
    m_next = end;
    // More is due while unexamined entries remain. It is also due while the source was still
    // loading when the batch began, because it may count more entries next time.
    return m_next < count || loading;
}

// Row numbers differ from entry numbers once any entry is skipped or filtered out. The stored
// entry index is the only way back to the source.
int JournalListModel::EntryOf(int row) const {
    if (row < 0 || row >= rowCount()) {
        return -1;
    }
    return m_rows[static_cast<size_t>(row)].entry;
}

// `row` is a row of this model, not of the filter. filterAcceptsRow passes source rows here.
bool JournalListModel::RowHolds(int row, const QString& text) const {
    if (row < 0 || row >= rowCount()) {
        return false;
    }
    const Row& listed = m_rows[static_cast<size_t>(row)];
    return listed.title.contains(text, Qt::CaseInsensitive) ||
           listed.abbreviation.contains(text, Qt::CaseInsensitive);
}

void JournalFilter::SetText(const QString& text) {
    // Trims both ends and collapses inner whitespace runs to one space, so "  nat   med " filters
    // as "nat med". Typing a trailing space therefore leaves the text unchanged and skips a new
    // pass over all rows.
    const QString simplified = text.simplified();
    if (simplified == m_text) {
        return;
    }
    m_text = simplified;
    invalidateFilter();
}

bool JournalFilter::filterAcceptsRow(int row, const QModelIndex&) const {
    // Empty text accepts every row. The static cast relies on the dialog always setting a
    // JournalListModel as the source model.
    if (m_text.isEmpty()) {
        return true;
    }
    const auto* model = static_cast<const JournalListModel*>(sourceModel());
    return model->RowHolds(row, m_text);
}

JournalChooserDialog::JournalChooserDialog(const JournalSource& source, Offer offer,
                                           QWidget* parent)
    : QDialog(parent), m_source(source) {
    const bool proceedings = offer == Offer::Proceedings;
    setObjectName(QStringLiteral("JournalChooser"));
    setWindowTitle(proceedings ? tr("Proceedings") : tr("Journals"));
    // The view shows the filter, not the model. Any view index must go through
    // m_filter->mapToSource before it names a model row, as Chosen does.
    m_model = new JournalListModel(source, proceedings, this);
    m_filter = new JournalFilter(this);
    m_filter->setSourceModel(m_model);

    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("find"));
    m_find->setAccessibleName(tr("Find"));
    m_find->setClearButtonEnabled(true);
    // Lets eventFilter see the find line's keys before the line edit handles them.
    m_find->installEventFilter(this);
    auto* findLabel = new QLabel(tr("&Find:"), this);
    findLabel->setBuddy(m_find);

    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("journals"));
    m_list->setAccessibleName(windowTitle());
    m_list->setModel(m_filter);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true); // row heights are not measured one by one
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setStretchLastSection(true);
    m_list->header()->setSectionsMovable(false);
    // The width is 90 average characters, capped at four fifths of the available screen. For
    // example, 7 px characters on a 1920 px screen give min(630, 1536) = 630, so the title column
    // gets 420. Without any screen, a 1024 by 768 area is assumed.
    const int unit = fontMetrics().averageCharWidth();
    // Room for long titles, but never wider or taller than the screen.
    const QScreen* shown = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect screen = shown ? shown->availableGeometry() : QRect(0, 0, 1024, 768);
    const int width = std::min(unit * 90, screen.width() * 4 / 5);
    m_list->header()->resizeSection(kTitleColumn, width * 2 / 3);
    m_list->setMinimumSize(width, std::min(fontMetrics().lineSpacing() * 18, screen.height() / 2));

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("count"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setDefault(true);
    // OK stays disabled until a row is current. The currentRowChanged connection below keeps it in
    // step.
    m_ok->setEnabled(false);

    auto* findRow = new QHBoxLayout;
    findRow->addWidget(findLabel);
    findRow->addWidget(m_find, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(findRow);
    layout->addWidget(m_list, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_count, 1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    connect(m_find, &QLineEdit::textChanged, this, &JournalChooserDialog::ShowFilter);
    // A double click or Enter on a row goes through accept(), so the same highlighted-row check
    // applies as for the OK button.
    connect(m_list, &QTreeView::activated, this, [this] { accept(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { m_ok->setEnabled(current.isValid()); });

    // The timer is single-shot and Tick restarts it only while more batches are due. The list
    // therefore stops filling by itself once AddBatch reports nothing more.
    m_timer.setSingleShot(true);
    m_timer.setInterval(proceedings ? kProceedingsTickMs : kJournalsTickMs);
    connect(&m_timer, &QTimer::timeout, this, &JournalChooserDialog::Tick);
    // The first batch at once, so the list is never empty while the user starts typing.
    Tick();
    m_find->setFocus();
}

void JournalChooserDialog::Tick() {
    // Stops the timer so that a direct call, as in the constructor, cannot leave a second batch
    // queued right behind this one.
    m_timer.stop();
    const bool more = m_model->AddBatch();
    HighlightFirstWhenNone();
    // On failure, filling ends with the rows listed so far and the timer is not restarted. The
    // warning runs modally inside this call.
    if (m_model->Failed()) {
        m_filling = false;
        ShowCount();
        QMessageBox box(QMessageBox::Warning, ToQString(text::kProductName),
                        ToQString(Message(kMsgJournalChooserFull)), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("MessageBox"));
        box.exec();
        return;
    }
    m_filling = more;
    ShowCount();
    if (more) {
        m_timer.start();
    }
}

void JournalChooserDialog::ShowFilter(const QString& text) {
    m_filter->SetText(text);
    // The best guess is the first name that holds the text: Enter takes it.
    if (m_filter->rowCount() > 0) {
        m_list->setCurrentIndex(m_filter->index(0, 0));
        m_list->scrollTo(m_list->currentIndex());
    } else {
        m_list->setCurrentIndex({});
    }
    m_ok->setEnabled(m_list->currentIndex().isValid());
    ShowCount();
}

void JournalChooserDialog::HighlightFirstWhenNone() {
    // Acts only when nothing is highlighted. A batch arriving after the user has moved to a row
    // therefore leaves the highlight alone.
    if (!m_list->currentIndex().isValid() && m_filter->rowCount() > 0) {
        m_list->setCurrentIndex(m_filter->index(0, 0));
    }
}

void JournalChooserDialog::ShowCount() {
    // The first number is the rows that pass the filter and the second the rows listed so far,
    // e.g. "12 of 3000 names (more loading)". Neither is the source's total.
    QString text = tr("%1 of %2 names").arg(m_filter->rowCount()).arg(m_model->rowCount());
    if (m_filling) {
        text += tr(" (more loading)");
    }
    m_count->setText(text);
    m_count->setAccessibleName(text);
}

int JournalChooserDialog::ShownCount() const {
    return m_filter->rowCount();
}

std::optional<JournalChoice> JournalChooserDialog::Chosen() const {
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid()) {
        return std::nullopt;
    }
    // Maps the view's row through the filter to the model row, then to the source entry. The entry
    // is read afresh from the source rather than built from the shown strings.
    const int entry = m_model->EntryOf(m_filter->mapToSource(current).row());
    JournalChoice choice;
    if (entry < 0 || !m_source.Entry(entry, choice)) {
        return std::nullopt;
    }
    return choice;
}

void JournalChooserDialog::accept() {
    // With nothing highlighted, Enter or OK keeps the chooser open.
    if (!Chosen()) {
        return; // nothing highlighted: the chooser stays open
    }
    // Stopping the timer here means no batch runs after the dialog has closed.
    m_timer.stop();
    QDialog::accept();
}

bool JournalChooserDialog::eventFilter(QObject* watched, QEvent* event) {
    // The arrow and page keys in the find line move through the list, so the keyboard path is
    // type, arrow to the journal, Enter.
    if (watched == m_find && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
            key == Qt::Key_PageDown) {
            // The original event belongs to the line edit, so a copy with the same key and
            // modifiers is sent to the list. Shift with an arrow therefore still reaches it.
            QKeyEvent copy(QEvent::KeyPress, key, static_cast<QKeyEvent*>(event)->modifiers());
            QCoreApplication::sendEvent(m_list, &copy);
            // Returning true keeps the line edit from also handling the key. All other keys fall
            // through to normal handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vellox::ui
