// Bibliant - personal reference manager.
// The import dialog drawn over its logic.
#include "ui/import_dialog_view.h"

#include "import/ImportDialog.h"
#include "ui/dialogs.h"
#include "ui/qt_text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

namespace vellox::ui {

namespace {

// The status line: a text wider than the line (a deep folder of the whole-computer walk) is
// shortened in the middle instead of widening the dialog; the whole text is its tool tip and
// its accessible description.
class StatusLine : public QLabel {
public:
    explicit StatusLine(QWidget* parent) : QLabel(parent) {
        // An ignored horizontal policy lets the layout give the line any width, whatever its text.
        QSizePolicy policy = sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        setSizePolicy(policy);
    }
    void SetFullText(const QString& text) {
        // An unchanged text is not fitted again, but an empty text is always applied.
        if (text == m_full && !text.isEmpty()) {
            return;
        }
        m_full = text;
        setToolTip(text);
        setAccessibleDescription(text);
        Fit();
    }

    // Any width will do: the text is fitted to what the line gets.
    QSize minimumSizeHint() const override {
        return {fontMetrics().averageCharWidth() * 8, QLabel::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // Each new width refits the whole text, so widening the dialog shows more of it again.
        QLabel::resizeEvent(event);
        Fit();
    }

private:
    void Fit() {
        // Example: with margin and indent at zero, a 300-pixel line and a character width of 7
        // leave 293 pixels for the text. The text is cut in the middle to fit, and room below zero
        // counts as zero.
        const int room =
            contentsRect().width() - 2 * margin() - 2 * indent() - fontMetrics().averageCharWidth();
        setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, std::max(room, 0)));
    }

    // The whole text; the label itself shows only the fitted part.
    QString m_full;
};

} // namespace

ImportDialogView::ImportDialogView(CImportDialog& logic, QWidget* parent)
    : QDialog(parent), m_logic(logic) {
    setObjectName(QStringLiteral("ImportDialog"));
    setWindowTitle(tr("Import References"));
    // Sizes below are counted in average character widths and line heights, so the dialog scales
    // with its font.
    const int unit = fontMetrics().averageCharWidth();
    const int line = fontMetrics().lineSpacing();

    m_sources = new QListWidget(this);
    m_sources->setObjectName(QStringLiteral("sources"));
    int widest = 0;
    for (const ImportSource* source : m_logic.Sources()) {
        m_sources->addItem(ToQString(source->name));
        widest = std::max(widest, fontMetrics().horizontalAdvance(ToQString(source->name)));
    }
    // Example: a widest source name of 140 pixels and a character width of 7 give a list at least
    // 182 pixels wide.
    m_sources->setMinimumWidth(widest + unit * 6);
    m_sources->setMinimumHeight(line * 5);
    auto* sourcesLabel = MnemonicLabel(tr("Import &from:"), m_sources, this);

    m_help = new QTextBrowser(this);
    m_help->setObjectName(QStringLiteral("help"));
    // Links are not followed, so clicking one leaves the help text in place.
    m_help->setOpenLinks(false);
    m_help->setMinimumSize(unit * 52, line * 9);
    m_help->setAccessibleName(tr("Help"));
    auto* helpLabel = new QLabel(tr("Help:"), this);

    m_file = new QLineEdit(ToQString(m_logic.filePath), this);
    m_file->setObjectName(QStringLiteral("file"));
    m_fileLabel = MnemonicLabel(tr("F&ile:"), m_file, this);
    m_browse = new QPushButton(tr("&Browse..."), this);
    m_browse->setObjectName(QStringLiteral("browse"));
    m_browse->setAutoDefault(false);

    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("format"));
    // Editable with no insert policy: a typed template is taken as text and never added to the
    // choices.
    m_format->setEditable(true);
    m_format->setInsertPolicy(QComboBox::NoInsert);
    for (const std::u16string& choice : m_logic.FormatChoices()) {
        m_format->addItem(ToQString(choice));
    }
    m_format->setEditText(ToQString(m_logic.formatTemplate));
    m_format->setMinimumContentsLength(40);
    m_formatLabel = MnemonicLabel(tr("F&ormat:"), m_format, this);

    m_start = new QPushButton(tr("&Start"), this);
    m_start->setObjectName(QStringLiteral("start"));
    // Start is the default button, so Enter starts an import; Browse and Hide are kept from
    // becoming default when they have focus.
    m_start->setDefault(true);
    // Its caption is set later, by Refresh, from the logic.
    m_hide = new QPushButton(this);
    m_hide->setObjectName(QStringLiteral("hide"));
    m_hide->setAutoDefault(false);
    // Wide enough for both of its captions, so it does not jump when it is renamed.
    m_hide->setMinimumWidth(
        std::max(m_hide->sizeHint().width(),
                 fontMetrics().horizontalAdvance(QStringLiteral("Cancel")) + unit * 6));

    m_status = new StatusLine(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setFrameShadow(QFrame::Sunken);
    m_status->setMinimumHeight(line + 6);
    m_status->setAccessibleName(tr("Status"));
    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QStringLiteral("busy"));
    // A range of 0 to 0 makes the bar a busy indicator with no percentage.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setMaximumWidth(unit * 16);
    m_busy->setAccessibleName(tr("Importing"));
    // Keeps its room while hidden, so the status line does not change width.
    QSizePolicy keep = m_busy->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_busy->setSizePolicy(keep);

    auto* top = new QGridLayout;
    top->addWidget(sourcesLabel, 0, 0);
    top->addWidget(helpLabel, 0, 1);
    top->addWidget(m_sources, 1, 0);
    top->addWidget(m_help, 1, 1);
    top->setColumnStretch(1, 1);
    top->setRowStretch(1, 1);

    auto* fields = new QGridLayout;
    fields->addWidget(m_fileLabel, 0, 0);
    fields->addWidget(m_file, 0, 1);
    fields->addWidget(m_browse, 0, 2);
    fields->addWidget(m_formatLabel, 1, 0);
    fields->addWidget(m_format, 1, 1, 1, 2);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_start);
    buttons->addWidget(m_hide);

    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_busy);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addLayout(statusRow);

    setTabOrder(m_sources, m_help);
    setTabOrder(m_help, m_file);
    setTabOrder(m_file, m_browse);
    setTabOrder(m_browse, m_format);
    setTabOrder(m_format, m_start);
    setTabOrder(m_start, m_hide);

    connect(m_sources, &QListWidget::currentRowChanged, this, [this](int row) {
        // m_refreshing keeps the row that Refresh selects from being sent back to the logic as a
        // user's choice.
        if (!m_refreshing) {
            m_logic.SelectSource(row);
        }
    });
    // textEdited is raised only by typing, not by setText in Refresh, so this handler needs no
    // m_refreshing check.
    connect(m_file, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_logic.filePath = FromQString(text); });
    connect(m_format, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!m_refreshing) {
            m_logic.formatTemplate = FromQString(text);
        }
    });
    // After a chooser or a message the dialog takes the keyboard back.
    connect(m_browse, &QPushButton::clicked, this, [this] {
        // TakeFields hands both texts to the logic before it acts, so the logic works on exactly
        // what the fields show.
        TakeFields();
        m_logic.Browse();
        Refresh();
        activateWindow();
    });
    connect(m_start, &QPushButton::clicked, this, [this] {
        TakeFields();
        m_logic.Start();
        Refresh();
        activateWindow();
    });
    // Hide goes through reject, as Escape does, so both ask the logic before the dialog closes.
    connect(m_hide, &QPushButton::clicked, this, &ImportDialogView::reject);

    // The logic calls back whenever its state changes; the destructor clears this so no call
    // reaches a destroyed view.
    m_logic.onStateChanged = [this] { Refresh(); };
    Refresh();
    m_sources->setFocus();
}

ImportDialogView::~ImportDialogView() {
    m_logic.onStateChanged = nullptr;
}

void ImportDialogView::reject() {
    // The fields are handed over first, so the logic decides on their current texts.
    TakeFields();
    // When the logic declines to hide, the dialog stays open and shows the state the logic is now
    // in.
    if (m_logic.Hide()) {
        QDialog::reject();
    } else {
        Refresh();
        activateWindow();
    }
}

void ImportDialogView::TakeFields() {
    m_logic.filePath = FromQString(m_file->text());
    m_logic.formatTemplate = FromQString(m_format->currentText());
}

void ImportDialogView::Refresh() {
    // Set for the whole refresh, so the signals that the changes below raise are not taken as user
    // edits.
    m_refreshing = true;
    const bool running = m_logic.IsRunning();
    if (m_sources->currentRow() != m_logic.SelectedSource()) {
        m_sources->setCurrentRow(m_logic.SelectedSource());
    }
    const QString help = MessageHtml(m_logic.HelpRtf());
    // The last HTML shown is kept as a property, so an unchanged help text is not loaded again on
    // every refresh.
    if (m_help->property("shown").toString() != help) {
        m_help->setHtml(help);
        m_help->setProperty("shown", help);
        m_help->setAccessibleDescription(m_help->toPlainText());
    }
    if (m_file->text() != ToQString(m_logic.filePath)) {
        m_file->setText(ToQString(m_logic.filePath));
    }
    // The file label, field and Browse button show or hide together, as do the format label and
    // box.
    for (QWidget* widget : {static_cast<QWidget*>(m_fileLabel), static_cast<QWidget*>(m_file),
                            static_cast<QWidget*>(m_browse)}) {
        widget->setVisible(m_logic.ShowsFile());
    }
    m_formatLabel->setVisible(m_logic.ShowsFormat());
    m_format->setVisible(m_logic.ShowsFormat());
    // Nothing of the run can change while it runs.
    m_sources->setEnabled(!running);
    m_file->setEnabled(!running);
    m_browse->setEnabled(!running);
    m_format->setEnabled(!running);
    // Start is enabled as the logic says, not by the running state alone.
    m_start->setEnabled(m_logic.StartEnabled());
    // The logic supplies the caption, which may change with its state.
    m_hide->setText(ToQString(m_logic.HideCaption()));
    // The cast holds because m_status was created as a StatusLine.
    static_cast<StatusLine*>(m_status)->SetFullText(ToQString(m_logic.StatusText()));
    m_busy->setVisible(running);
    // When disabling the fields leaves the keyboard with no usable widget, focus moves to Hide so
    // keys still reach the dialog.
    if (running && (focusWidget() == nullptr || !focusWidget()->isEnabled())) {
        m_hide->setFocus();
    }
    m_refreshing = false;
}

} // namespace vellox::ui
