// Bibliant - personal reference manager.
// The folder dialog.
#include "ui/folder_dialog.h"

#include "app/VELLOXDlg.h"
#include "platform/messages.h"
#include "store/field_escape.h"
#include "ui/dialogs.h"
#include "ui/qt_text.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vellox::ui {
namespace {

// Adds the folders below `node` (titles are left out) under `item`; returns the item of
// `wanted` when it is met.
QTreeWidgetItem* AddFolders(const FolderTree& tree, FolderTree::NodeId node, QTreeWidgetItem* item,
                            FolderTree::NodeId wanted) {
    // The item of `node` is the match when `node` is the wanted one; a match found deeper down
    // replaces it, so the caller gets the wanted folder's item wherever it sits below the start.
    QTreeWidgetItem* found = node == wanted ? item : nullptr;
    for (FolderTree::NodeId child : tree.Children(node)) {
        if (!tree.IsFolder(child)) {
            continue;
        }
        // The shown text is the unescaped folder name, while the item's user data keeps the folder
        // path, which accept() passes on as the new folder's parent.
        auto* childItem =
            new QTreeWidgetItem(item, {ToQString(UnescapeFieldText(tree.Name(child)))});
        childItem->setData(0, Qt::UserRole, ToQString(tree.FolderPath(child)));
        if (QTreeWidgetItem* inner = AddFolders(tree, child, childItem, wanted)) {
            found = inner;
        }
    }
    return found;
}

} // namespace

FolderDialog::FolderDialog(CVELLOXDlg& dlg, QWidget* parent) : QDialog(parent), m_dlg(dlg) {
    setObjectName(QStringLiteral("FolderDialog"));
    setWindowTitle(tr("Create New Folder"));
    const int unit = fontMetrics().averageCharWidth();
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setMinimumWidth(unit * 40);
    m_places = new QTreeWidget(this);
    m_places->setObjectName(QStringLiteral("places"));
    m_places->setHeaderHidden(true);
    m_places->setMinimumHeight(fontMetrics().lineSpacing() * 12);

    const FolderTree& tree = m_dlg.Tree();
    FolderTree::NodeId start = tree.Selected();
    // A highlighted title is not a place for a folder, so the place starts at the folder that
    // holds it.
    if (start != FolderTree::kNone && tree.Exists(start) && !tree.IsFolder(start)) {
        start = tree.Parent(start);
    }
    // With nothing highlighted, or a highlighted node that no longer exists, the place falls back
    // to the main library folder.
    if (start == FolderTree::kNone || !tree.Exists(start)) {
        start = tree.Root();
    }
    // The main library folder's item carries an empty path, so choosing it hands an empty parent
    // to CreateFolder.
    auto* root = new QTreeWidgetItem(m_places, {ToQString(text::kMainLibraryFolderName)});
    root->setData(0, Qt::UserRole, QString());
    QTreeWidgetItem* current = AddFolders(tree, tree.Root(), root, start);
    m_places->expandItem(root);
    // When the start folder is not met under the root, AddFolders returns null and the root item
    // becomes current instead.
    m_places->setCurrentItem(current ? current : root);
    // Each ancestor of the current item is expanded so that the starting place is visible when the
    // dialog opens.
    for (QTreeWidgetItem* up = m_places->currentItem()->parent(); up; up = up->parent()) {
        m_places->expandItem(up);
    }

    auto* form = new QFormLayout;
    form->addRow(MnemonicLabel(tr("Folder &name:"), m_name, this), m_name);
    form->addRow(MnemonicLabel(tr("&Location:"), m_places, this), m_places);
    auto* buttons = OkCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addWidget(buttons);
    setTabOrder(m_name, m_places);
    setTabOrder(m_places, buttons);
    m_name->setFocus();
}

void FolderDialog::accept() {
    // The tree always has a current place (the main library folder at the least); a folder
    // removed meanwhile is refused by the logic as a place that is no folder.
    QTreeWidgetItem* place = m_places->currentItem();
    const std::u16string parent =
        place ? FromQString(place->data(0, Qt::UserRole).toString()) : std::u16string();
    CVELLOXDlg::FolderRefusal refusal = CVELLOXDlg::FolderRefusal::None;
    // CreateFolder reports through `refusal` why it did not create; `m_created` keeps its result
    // for Created().
    m_created = m_dlg.CreateFolder(parent, FromQString(m_name->text()), false, &refusal);
    // A refused name keeps the dialog open with the name selected to be typed over; a refused
    // place puts focus on the tree; any other outcome closes it.
    switch (refusal) {
    case CVELLOXDlg::FolderRefusal::InvalidName:
    case CVELLOXDlg::FolderRefusal::Exists:
        activateWindow();
        m_name->setFocus();
        m_name->selectAll();
        return;
    case CVELLOXDlg::FolderRefusal::NoLocation:
        activateWindow();
        m_places->setFocus();
        return;
    default:
        QDialog::accept(); // created, or cancelled at the question, or failed (said why)
        return;
    }
}

} // namespace vellox::ui
