// Bibliant - personal reference manager.
// The small dialogs of the user-interaction port.
#include "ui/dialogs.h"

#include "platform/messages.h"
#include "ui/qt_text.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vellox::ui {
namespace {

// A label for `buddy` with a mnemonic on its first letter; the text shown stays as given.
QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    // Doubles any '&' so it shows literally, then prefixes '&' to make the first character the
    // mnemonic. "Folder:" becomes "&Folder:", reached with Alt+F.
    QString shown = text;
    shown.replace(u'&', QStringLiteral("&&"));
    auto* label = new QLabel(QStringLiteral("&") + shown, parent);
    label->setBuddy(buddy);
    // The buddy's accessible name is the text as given, with no mnemonic mark added.
    buddy->setAccessibleName(text);
    return label;
}

// Messages are rich text, wrap and can be selected for copying. The accessible name is the label's
// text exactly as passed in.
QLabel* MessageLabel(const QString& html, QWidget* parent) {
    auto* label = new QLabel(html, parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAccessibleName(label->text());
    return label;
}

// Wide enough for a message line of about 50 average characters of the current font.
int TextWidth(const QWidget* widget) {
    // About 50 average characters of the widget's current font.
    return widget->fontMetrics().averageCharWidth() * 50;
}

} // namespace

// OK is wired to accept and Cancel to reject. Escape in a QDialog also rejects, so Cancel needs no
// shortcut.
QDialogButtonBox* OkCancelButtons(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    return buttons;
}

// Unlike BuddyLabel, the text keeps the caller's '&'. The accessible name drops every '&' and one
// trailing colon, so "Search &for:" names the buddy "Search for".
QLabel* MnemonicLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    QString name = text;
    name.remove(u'&');
    if (name.endsWith(u':')) {
        name.chop(1);
    }
    buddy->setAccessibleName(name);
    // The text field of an editable combo box takes the focus itself.
    if (auto* combo = qobject_cast<QComboBox*>(buddy); combo && combo->lineEdit()) {
        combo->lineEdit()->setAccessibleName(name);
    }
    return label;
}

PromptDialog::PromptDialog(const QString& prompt, const QString& initial, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(ToQString(text::kProductName));
    setObjectName(QStringLiteral("PromptDialog"));
    m_edit = new QLineEdit(initial, this);
    m_edit->setObjectName(QStringLiteral("text"));
    m_edit->setAccessibleName(prompt);
    // The prompt is converted to the core string type and formatted by MessageHtml before display.
    // The raw prompt still names the edit for assistive technology.
    auto* label = MessageLabel(MessageHtml(FromQString(prompt)), this);
    label->setBuddy(m_edit);
    label->setMinimumWidth(TextWidth(this));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(OkCancelButtons(this));
    // A fixed-size constraint sizes the dialog to its layout's hint and keeps the user from
    // resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The initial text is selected, so typing replaces it.
    m_edit->selectAll();
    m_edit->setFocus();
}

QString PromptDialog::Text() const {
    return m_edit->text();
}

LibraryFolderDialog::LibraryFolderDialog(const QString& title, const QString& libraryName,
                                         const std::vector<std::u16string>& folders,
                                         const QString& initial, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(ToQString(text::kProductName));
    setObjectName(QStringLiteral("LibraryFolderDialog"));
    auto* heading = MessageLabel(title.toHtmlEscaped(), this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("folders"));
    m_tree->setHeaderHidden(true);
    m_tree->setAccessibleName(title);
    m_tree->setMinimumSize(TextWidth(this), fontMetrics().height() * 12);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("path"));
    // Every folder path is a chain of names; the parents are made as they are met.
    auto* root =
        new QTreeWidgetItem(m_tree, {libraryName.isEmpty() ? QStringLiteral("\\") : libraryName});
    root->setData(0, Qt::UserRole, QString());
    for (const std::u16string& folder : folders) {
        QTreeWidgetItem* parentItem = root;
        QString path;
        // Paths split on backslashes, skipping empty parts so leading, trailing or doubled
        // separators make no blank items. Each item stores its cumulative path with a trailing
        // backslash: "A\B" gives A storing "A\" and B storing "A\B\".
        for (const QString& name : ToQString(folder).split(u'\\', Qt::SkipEmptyParts)) {
            path += name + u'\\';
            QTreeWidgetItem* found = nullptr;
            for (int i = 0; i < parentItem->childCount() && !found; ++i) {
                // Names match without regard to case, so "Notes" and "notes" share one item, and
                // the spelling met first is the one shown.
                if (parentItem->child(i)->text(0).compare(name, Qt::CaseInsensitive) == 0) {
                    found = parentItem->child(i);
                }
            }
            if (!found) {
                found = new QTreeWidgetItem(parentItem, {name});
                found->setData(0, Qt::UserRole, path);
            }
            parentItem = found;
        }
    }
    m_tree->expandItem(root);
    // Picking an item writes its stored path into the field; the root writes an empty path.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) {
            m_path->setText(item->data(0, Qt::UserRole).toString());
        }
    });
    // Selecting an item fires currentItemChanged, which overwrites the field with the deepest
    // existing prefix. Setting the text afterwards restores the full initial path, which may name
    // a new folder.
    SelectPath(initial);
    m_path->setText(initial);
    auto* form = new QFormLayout;
    form->addRow(BuddyLabel(tr("Folder:"), m_path, this), m_path);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_tree, 1);
    layout->addLayout(form);
    layout->addWidget(OkCancelButtons(this));
    m_tree->setFocus();
}

// Walks down from the root while each name matches a child, ignoring case, and stops at the first
// name with no match. "A\New\" selects A when New does not exist.
void LibraryFolderDialog::SelectPath(const QString& path) {
    QTreeWidgetItem* item = m_tree->topLevelItem(0);
    for (const QString& name : path.split(u'\\', Qt::SkipEmptyParts)) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount() && !next; ++i) {
            if (item->child(i)->text(0).compare(name, Qt::CaseInsensitive) == 0) {
                next = item->child(i);
            }
        }
        if (!next) {
            break;
        }
        // Each ancestor is expanded so the selected item is visible.
        m_tree->expandItem(item);
        item = next;
    }
    m_tree->setCurrentItem(item);
}

// Trims blanks and strips every leading backslash. A trailing backslash stays, so "\A\B\" yields
// "A\B\".
QString LibraryFolderDialog::Folder() const {
    QString folder = m_path->text().trimmed();
    while (folder.startsWith(u'\\')) {
        folder.remove(0, 1);
    }
    return folder;
}

RangeDialog::RangeDialog(const RangeChoice& choice, Check check, QWidget* parent)
    : QDialog(parent), m_check(std::move(check)) {
    setWindowTitle(ToQString(text::kProductName));
    setObjectName(QStringLiteral("RangeDialog"));
    auto* message = MessageLabel(MessageHtml(choice.message), this);
    message->setMinimumWidth(TextWidth(this) * 3 / 4);
    // Only digits, at most 18, which keeps any typed number below the largest signed 64-bit value.
    // An empty field is accepted by the validator.
    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,18}")), this);
    // Ranges are zero-based in the choice and shown from 1: first 0 shows "1".
    m_from = new QLineEdit(QString::number(choice.first + 1), this);
    m_from->setObjectName(QStringLiteral("from"));
    m_from->setValidator(digits);
    // A locked start disables From; focus then goes to To instead.
    m_from->setEnabled(!choice.lockFirst);
    m_to = new QLineEdit(QString::number(choice.last + 1), this);
    m_to->setObjectName(QStringLiteral("to"));
    m_to->setValidator(digits);
    // Each number field is at least ten digit widths wide.
    const int numberWidth = fontMetrics().horizontalAdvance(QStringLiteral("0")) * 10;
    m_from->setMinimumWidth(numberWidth);
    m_to->setMinimumWidth(numberWidth);
    auto* group = new QGroupBox(tr("Get results"), this);
    auto* row = new QHBoxLayout(group);
    row->addWidget(BuddyLabel(tr("From:"), m_from, group));
    row->addWidget(m_from);
    row->addSpacing(fontMetrics().averageCharWidth() * 2);
    row->addWidget(BuddyLabel(tr("to:"), m_to, group));
    row->addWidget(m_to);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addWidget(group);
    layout->addWidget(OkCancelButtons(this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    (choice.lockFirst ? m_to : m_from)->setFocus();
    (choice.lockFirst ? m_to : m_from)->selectAll();
}

// Without a check, OK accepts directly. When the check refuses, its message is shown, the field it
// names (1 for To, anything else for From) gets focus and selection, and the dialog stays open.
void RangeDialog::accept() {
    QString error;
    int field = 0;
    if (m_check && !m_check(m_from->text(), m_to->text(), error, field)) {
        QMessageBox box(QMessageBox::Warning, ToQString(text::kProductName), error.toHtmlEscaped(),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("MessageBox"));
        box.exec();
        QLineEdit* wrong = field == 1 ? m_to : m_from;
        // Focus returns to this dialog after the message box closes, before the field is focused.
        activateWindow();
        wrong->setFocus();
        wrong->selectAll();
        return;
    }
    QDialog::accept();
}

LoginDialog::LoginDialog(const LoginChoice& choice, QWidget* parent) : QDialog(parent) {
    // An empty caption falls back to the product name.
    setWindowTitle(choice.caption.empty() ? ToQString(text::kProductName)
                                          : ToQString(choice.caption));
    setObjectName(QStringLiteral("LoginDialog"));
    auto* message = MessageLabel(MessageHtml(choice.message), this);
    m_user = new QLineEdit(ToQString(choice.user), this);
    m_user->setObjectName(QStringLiteral("user"));
    m_password = new QLineEdit(ToQString(choice.password), this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_group = new QLineEdit(ToQString(choice.group), this);
    m_group->setObjectName(QStringLiteral("group"));
    // The institution is also masked like a password.
    m_group->setEchoMode(QLineEdit::Password);
    m_user->setEnabled(choice.askUser);
    m_password->setEnabled(choice.askPassword);
    m_group->setEnabled(choice.askGroup);
    // Each field is at least 25 average characters wide, half a message line.
    for (QLineEdit* edit : {m_user, m_password, m_group}) {
        edit->setMinimumWidth(TextWidth(this) / 2);
    }
    auto* form = new QFormLayout;
    form->addRow(BuddyLabel(tr("User ID:"), m_user, this), m_user);
    form->addRow(BuddyLabel(tr("Password:"), m_password, this), m_password);
    form->addRow(BuddyLabel(tr("Institution:"), m_group, this), m_group);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addLayout(form);
    layout->addWidget(OkCancelButtons(this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Focus goes to the first enabled field in order. If none is enabled, focus stays where Qt
    // puts it.
    for (QLineEdit* edit : {m_user, m_password, m_group}) {
        if (edit->isEnabled()) {
            edit->setFocus();
            break;
        }
    }
}

// Copies all three texts, including those of disabled fields, which still hold the values they
// were given.
void LoginDialog::Fill(LoginChoice& choice) const {
    choice.user = FromQString(m_user->text());
    choice.password = FromQString(m_password->text());
    choice.group = FromQString(m_group->text());
}

} // namespace vellox::ui
