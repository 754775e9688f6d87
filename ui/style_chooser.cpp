// Bibliant - personal reference manager.
// The style chooser drawn over its model.
#include "ui/style_chooser.h"

#include "styles/default_style.h"
#include "ui/dialogs.h"
#include "ui/qt_text.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace vellox::ui {

StyleChooserDialog::StyleChooserDialog(StyleChooserModel& model, QWidget* parent)
    : QDialog(parent), m_model(model) {
    setObjectName(QStringLiteral("StyleChooser"));
    setWindowTitle(tr("Choose a Style"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("styles"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    m_list->setMinimumSize(fontMetrics().averageCharWidth() * 48, fontMetrics().lineSpacing() * 16);
    auto* label = MnemonicLabel(tr("&Styles:"), m_list, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list, 1);
    layout->addWidget(OkCancelButtons(this));

    // The selection, not the keyboard's current row, is the user's choice.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_filling) {
            const QList<QListWidgetItem*> selected = m_list->selectedItems();
            m_model.Select(selected.isEmpty() ? -1 : m_list->row(selected.front()));
        }
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    m_model.onItemsAdded = [this] { Refill(); };
    Refill();
    m_model.Start();
    m_list->setFocus();
}

StyleChooserDialog::~StyleChooserDialog() {
    m_model.onItemsAdded = nullptr;
}

void StyleChooserDialog::Refill() {
    m_filling = true;
    const auto& items = m_model.Items();
    // Items are only ever inserted; the list is rebuilt as a whole, a few hundred names at most.
    m_list->clear();
    for (const StyleChooserModel::Item& item : items) {
        m_list->addItem(ToQString(item.text));
    }
    const int selected = m_model.SelectedPosition();
    if (selected >= 0) {
        m_list->setCurrentRow(selected);
        m_list->scrollToItem(m_list->item(selected), QAbstractItemView::PositionAtCenter);
    }
    m_filling = false;
}

void StyleChooserDialog::accept() {
    m_chosen = m_model.Confirm();
    if (m_chosen) {
        QDialog::accept();
    }
}

} // namespace vellox::ui
