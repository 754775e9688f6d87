// Bibliant - personal reference manager.
// The literature search dialog drawn over its logic.
#include "ui/literature_search_dialog.h"

#include "online/online_database.h"
#include "online/pubmed_searchdlg.h"
#include "ui/dialogs.h"
#include "ui/qt_text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vellox::ui {
namespace {

// The examples as the text box shows them: the logic's line ends ("\r\n") as line breaks,
// without the blank lines at the end.
QString ExamplesForDisplay(const std::u16string& text) {
    QString shown = ToQString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (shown.endsWith(u'\n')) {
        shown.chop(1);
    }
    return shown;
}

} // namespace

LiteratureSearchDialog::LiteratureSearchDialog(Cpubmed_searchdlg& logic, QWidget* parent)
    : QDialog(parent), m_logic(logic) {
    setObjectName(QStringLiteral("LiteratureSearch"));
    setWindowTitle(tr("Literature Search"));
    const int unit = fontMetrics().averageCharWidth();
    const int line = fontMetrics().lineSpacing();

    m_query = new QComboBox(this);
    m_query->setObjectName(QStringLiteral("query"));
    m_query->setEditable(true);
    // The logic keeps the recent queries; the box does not add what is typed.
    m_query->setInsertPolicy(QComboBox::NoInsert);
    m_query->setMinimumContentsLength(36);
    m_query->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* queryLabel = MnemonicLabel(tr("Search &for:"), m_query, this);

    m_databases = new QListWidget(this);
    m_databases->setObjectName(QStringLiteral("databases"));
    int widest = 0;
    for (const OnlineDatabase& database : OnlineDatabases()) {
        const QString name = ToQString(database.ShownName());
        m_databases->addItem(name);
        widest = std::max(widest, m_databases->fontMetrics().horizontalAdvance(name));
    }
    m_databases->setMinimumWidth(widest + unit * 6);
    // Every database in sight without scrolling.
    const int rows = m_databases->count();
    m_databases->setMinimumHeight(m_databases->sizeHintForRow(0) * rows +
                                  2 * m_databases->frameWidth() + line / 2);
    auto* databaseLabel = MnemonicLabel(tr("&Database:"), m_databases, this);

    m_examples = new QPlainTextEdit(this);
    m_examples->setObjectName(QStringLiteral("examples"));
    m_examples->setReadOnly(true);
    m_examples->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Room for the longest examples (PubMed's) without scrolling.
    m_examples->setMinimumSize(unit * 46, line * 13 + 2 * m_examples->frameWidth());
    m_examples->setAccessibleName(tr("Examples"));
    m_examples->setTabChangesFocus(true);
    auto* examplesLabel = new QLabel(tr("Examples:"), this);

    m_search = new QPushButton(tr("&Search"), this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setAutoDefault(false);
    // Wide enough for both of its captions, so it does not jump when it is renamed.
    m_cancel->setText(QStringLiteral("Cancel"));
    const int cancelWidth = m_cancel->sizeHint().width();
    m_cancel->setText(tr("&Hide"));
    m_cancel->setMinimumWidth(std::max(cancelWidth, m_cancel->sizeHint().width()));

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setFrameShadow(QFrame::Sunken);
    m_status->setMinimumHeight(line + 6);
    m_status->setAccessibleName(tr("Status"));
    // A long status text must not widen the dialog.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QStringLiteral("busy"));
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setMaximumWidth(unit * 16);
    m_busy->setAccessibleName(tr("Searching"));
    // Keeps its room while hidden, so the status line does not change width.
    QSizePolicy keep = m_busy->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_busy->setSizePolicy(keep);

    auto* top = new QGridLayout;
    top->addWidget(queryLabel, 0, 0);
    top->addWidget(m_query, 1, 0);
    top->addWidget(databaseLabel, 2, 0);
    top->addWidget(m_databases, 3, 0);
    top->addWidget(examplesLabel, 0, 1);
    top->addWidget(m_examples, 1, 1, 3, 1);
    top->setColumnStretch(0, 1);
    top->setColumnStretch(1, 1);
    top->setRowStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_search);
    buttons->addWidget(m_cancel);

    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_busy);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    layout->addLayout(statusRow);

    setTabOrder(m_query, m_databases);
    setTabOrder(m_databases, m_examples);
    setTabOrder(m_examples, m_search);
    setTabOrder(m_search, m_cancel);

    connect(m_databases, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_refreshing && row >= 0) {
            m_logic.database = row;
            Refresh();
        }
    });
    connect(m_query, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!m_refreshing) {
            m_logic.query = FromQString(text);
        }
    });
    // After a message the dialog takes the keyboard back.
    connect(m_search, &QPushButton::clicked, this, [this] {
        TakeFields();
        m_logic.Search();
        Refresh();
        activateWindow();
    });
    connect(m_cancel, &QPushButton::clicked, this, &LiteratureSearchDialog::reject);

    m_logic.onStateChanged = [this] { Refresh(); };
    m_logic.onCloseRequested = [this] { CloseRequested(); };
    m_query->setFocus();
}

LiteratureSearchDialog::~LiteratureSearchDialog() {
    m_logic.onStateChanged = nullptr;
    m_logic.onCloseRequested = nullptr;
}

void LiteratureSearchDialog::Open(const LiteratureSearchRequest& request) {
    m_logic.Open(request);
    Refresh();
}

void LiteratureSearchDialog::reject() {
    TakeFields();
    if (m_logic.Cancel()) {
        QDialog::reject();
    } else {
        Refresh();
        activateWindow();
    }
}

void LiteratureSearchDialog::done(int result) {
    if (!m_closed) {
        TakeFields();
        m_closed = true;
        m_logic.Close();
    }
    QDialog::done(result);
}

void LiteratureSearchDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_closePending) {
        m_closePending = false;
        QTimer::singleShot(0, this, [this] { CloseRequested(); });
    }
}

void LiteratureSearchDialog::CloseRequested() {
    if (!isVisible()) {
        // The run of a lookup ended before the dialog was shown: it closes once it is.
        m_closePending = true;
        return;
    }
    // As if Cancel were pressed while idle.
    reject();
}

void LiteratureSearchDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ShowStatus();
}

void LiteratureSearchDialog::ShowStatus() {
    // A text longer than the line ends in "..."; the whole of it is the line's tool tip.
    // A framed label indents its text by half an "x" on each side.
    const int room =
        m_status->contentsRect().width() - m_status->fontMetrics().horizontalAdvance(u'x');
    const QString shown =
        m_status->fontMetrics().elidedText(m_statusText, Qt::ElideRight, std::max(room, 0));
    m_status->setText(shown);
    m_status->setToolTip(shown == m_statusText ? QString() : m_statusText);
    m_status->setAccessibleDescription(m_statusText);
}

void LiteratureSearchDialog::TakeFields() {
    if (m_logic.IsRunning() || m_closed) {
        return; // nothing of a running search changes
    }
    m_logic.query = FromQString(m_query->currentText());
    if (m_databases->currentRow() >= 0) {
        m_logic.database = m_databases->currentRow();
    }
}

void LiteratureSearchDialog::Refresh() {
    m_refreshing = true;
    const bool running = m_logic.IsRunning();
    // The recent queries, most recent first; the typed query stays as it is.
    const std::vector<std::u16string>& recent = m_logic.RecentQueries();
    bool same = m_query->count() == static_cast<int>(recent.size());
    for (int i = 0; same && i < m_query->count(); ++i) {
        same = m_query->itemText(i) == ToQString(recent[static_cast<size_t>(i)]);
    }
    if (!same) {
        m_query->clear();
        for (const std::u16string& entry : recent) {
            m_query->addItem(ToQString(entry));
        }
    }
    if (m_query->currentText() != ToQString(m_logic.query)) {
        m_query->setEditText(ToQString(m_logic.query));
    }
    if (m_databases->currentRow() != m_logic.database) {
        m_databases->setCurrentRow(m_logic.database);
    }
    const QString examples = ExamplesForDisplay(m_logic.ExamplesText());
    if (m_examples->toPlainText() != examples) {
        m_examples->setPlainText(examples);
        m_examples->setAccessibleDescription(examples);
    }
    // Nothing of a running search can change while it runs.
    m_query->setEnabled(!running);
    m_databases->setEnabled(!running);
    m_search->setEnabled(m_logic.SearchEnabled());
    m_cancel->setText(ToQString(m_logic.CancelCaption()));
    m_statusText = ToQString(m_logic.StatusText());
    ShowStatus();
    m_busy->setVisible(running);
    // A search that starts takes the keyboard to Cancel, the one button it leaves.
    if (running && (!m_wasRunning || focusWidget() == nullptr || !focusWidget()->isEnabled())) {
        m_cancel->setFocus();
    }
    m_wasRunning = running;
    m_refreshing = false;
}

} // namespace vellox::ui
