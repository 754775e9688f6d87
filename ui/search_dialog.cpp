// Bibliant - personal reference manager.
// The "Search Bibliant" dialog drawn over its logic.
#include "ui/search_dialog.h"

#include "app/CSearchDlg.h"
#include "platform/messages.h"
#include "ui/dialogs.h"
#include "ui/qt_text.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace vellox::ui {

// The dialog's copy of the hot terms, read in place (a large library has tens of thousands).
class HotTermsModel : public QAbstractListModel {
public:
    // The model holds a reference to the logic's vector, not a copy, so the CSearchDlg must
    // outlive it. Rows are read only when the view asks, and nothing here tells the view if the
    // vector changes.
    HotTermsModel(const std::vector<HotTerm>& terms, QObject* parent)
        : QAbstractListModel(parent), m_terms(terms) {}
    int rowCount(const QModelIndex& parent) const override {
        // A list model has only top-level rows, so any valid parent has no children.
        return parent.isValid() ? 0 : static_cast<int>(m_terms.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Rows past the end, and roles other than display and accessible text, give an empty
        // QVariant, so the view draws no icon, tooltip or the like.
        if (!index.isValid() || index.row() >= static_cast<int>(m_terms.size()) ||
            (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) {
            return {};
        }
        return ToQString(m_terms[static_cast<size_t>(index.row())].text);
    }

private:
    const std::vector<HotTerm>& m_terms;
};

SearchDialog::SearchDialog(CSearchDlg& logic, QWidget* parent) : QDialog(parent), m_logic(logic) {
    setObjectName(QStringLiteral("SearchDialog"));
    setWindowTitle(ToQString(text::kSearchDialogCaption));
    // The minimum sizes scale with the font: at an average character width of 7 pixels and a line
    // spacing of 16, the hot-terms list is at least 210 by 224 pixels.
    const int unit = fontMetrics().averageCharWidth();
    const int line = fontMetrics().lineSpacing();

    m_query = new QComboBox(this);
    m_query->setObjectName(QStringLiteral("query"));
    m_query->setEditable(true);
    // NoInsert keeps a typed query out of the drop-down, whose items come only from the logic's
    // history.
    m_query->setInsertPolicy(QComboBox::NoInsert);
    // Completing from the history would select text while typing, and typing with a
    // selection does not look for hot terms.
    m_query->setCompleter(nullptr);
    for (const std::u16string& query : m_logic.History()) {
        m_query->addItem(ToQString(query));
    }
    // This is set after the history items, so the field shows the logic's current query rather
    // than the first history entry.
    m_query->setEditText(ToQString(m_logic.Query()));
    m_query->setMinimumContentsLength(44);
    auto* queryLabel = MnemonicLabel(tr("Search &for:"), m_query, this);

    m_model = new HotTermsModel(m_logic.HotTerms(), this);
    m_hotTerms = new QListView(this);
    m_hotTerms->setObjectName(QStringLiteral("hotTerms"));
    m_hotTerms->setModel(m_model);
    m_hotTerms->setUniformItemSizes(true); // tens of thousands of rows stay quick
    m_hotTerms->setSelectionMode(QAbstractItemView::SingleSelection);
    m_hotTerms->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_hotTerms->setMinimumSize(unit * 30, line * 14);
    auto* hotLabel = MnemonicLabel(tr("Hot &terms:"), m_hotTerms, this);

    QString examples = QString::fromUtf16(CSearchDlg::ExamplesText());
    // Each CR LF pair becomes one newline for the label, and trimmed() drops blank lines at either
    // end.
    examples.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto* examplesBox = new QGroupBox(tr("Examples"), this);
    auto* examplesText = new QLabel(examples.trimmed(), examplesBox);
    examplesText->setObjectName(QStringLiteral("examples"));
    examplesText->setTextFormat(Qt::PlainText);
    // Its lines are short; unwrapped, the box is as tall as the text at any font size.
    examplesText->setWordWrap(false);
    examplesText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* examplesLayout = new QVBoxLayout(examplesBox);
    examplesLayout->addWidget(examplesText);
    // The stretch keeps the text at the top when the grid makes the box taller than its text.
    examplesLayout->addStretch(1);

    auto* buttons = OkCancelButtons(this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&Search"));

    // The query spans columns 1 and 2 of row 0, and the list fills columns 0 and 1 of row 2. The
    // examples box takes column 2 of rows 1 and 2. Extra space goes to columns 1 and 2 and to row
    // 2, so the list and the examples grow, not the label rows.
    auto* grid = new QGridLayout;
    grid->addWidget(queryLabel, 0, 0);
    grid->addWidget(m_query, 0, 1, 1, 2);
    grid->addWidget(hotLabel, 1, 0, 1, 2);
    grid->addWidget(m_hotTerms, 2, 0, 1, 2);
    grid->addWidget(examplesBox, 1, 2, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addWidget(buttons);

    // Tab goes from the query to the list to the buttons, whatever order the grid adds them in.
    setTabOrder(m_query, m_hotTerms);
    setTabOrder(m_hotTerms, buttons);

    // textEdited fires only for user edits, not for setEditText, so putting a chosen term into the
    // query starts no new lookup.
    connect(m_query->lineEdit(), &QLineEdit::textEdited, this, &SearchDialog::OnTyped);
    connect(m_hotTerms->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // m_typing is set while ShowHotTerm moves the current row, so a row matched from
                // typing does not overwrite what is being typed.
                if (!m_typing && current.isValid()) {
                    OnHotTermChosen(current.row());
                }
            });
    // A click takes the term also when typing has made it the current one already.
    connect(m_hotTerms, &QListView::clicked, this,
            [this](const QModelIndex& index) { OnHotTermChosen(index.row()); });
    // A double click on a term takes it and searches.
    connect(m_hotTerms, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        // The term goes into the query before accept(), so Query() returns it to the caller.
        OnHotTermChosen(index.row());
        accept();
    });

    // All is selected so the first keystroke replaces the prefilled query.
    m_query->lineEdit()->selectAll();
    m_query->setFocus();
}

QString SearchDialog::Query() const {
    return m_query->currentText();
}

void SearchDialog::OnTyped(const QString& text) {
    QLineEdit* edit = m_query->lineEdit();
    // The logic gets the text, the caret position and whether text is selected. It answers the row
    // of the hot term to show, or a negative value for none.
    const int row = m_logic.OnQueryTyped(
        FromQString(text), static_cast<size_t>(edit->cursorPosition()), edit->hasSelectedText());
    if (row >= 0) {
        ShowHotTerm(row);
    }
}

void SearchDialog::OnHotTermChosen(int row) {
    // The field is refilled from the logic's Query(), so it shows what the logic made of the term.
    m_logic.SelectHotTerm(row);
    m_query->setEditText(ToQString(m_logic.Query()));
}

void SearchDialog::ShowHotTerm(int row) {
    // The flag brackets the synchronous view calls, so the currentRowChanged handler ignores the
    // change they cause.
    m_typing = true;
    const QModelIndex index = m_model->index(row);
    m_hotTerms->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    // PositionAtTop puts the matched term first in the visible list, with the terms that follow it
    // below.
    m_hotTerms->scrollTo(index, QAbstractItemView::PositionAtTop);
    m_typing = false;
}

} // namespace vellox::ui
