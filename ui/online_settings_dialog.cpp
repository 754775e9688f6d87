// Bibliant - personal reference manager.
// The "Online Settings" dialog drawn over its form.
#include "ui/online_settings_dialog.h"

#include "online/online_settings_form.h"
#include "platform/messages.h"
#include "ui/dialogs.h"
#include "ui/qt_text.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vellox::ui {
namespace {

// Room for the longest default address (PLoS's article pages) without scrolling.
constexpr int kAddressCharacters = 58;
// The width, in average character widths, given to seconds fields by ApplySizes.
constexpr int kSecondsCharacters = 8;

} // namespace

// The form is held by reference and must outlive the dialog. An empty showHelp leaves out the Help
// button.
OnlineSettingsDialog::OnlineSettingsDialog(OnlineSettingsForm& form, std::function<void()> showHelp,
                                           QWidget* parent)
    : QDialog(parent), m_form(form), m_showHelp(std::move(showHelp)) {
    setObjectName(QStringLiteral("OnlineSettings"));
    setWindowTitle(tr("Online Settings"));
    Build();
}

// Each run of consecutive fields with the same group name gets one group box, so a name that
// returns after another group starts a new box. Every field takes one grid row. A switch spans all
// three columns. Other fields put a label in column 0 and the editor in column 1, and secrets and
// addresses add a button in column 2.
void OnlineSettingsDialog::Build() {
    auto* layout = new QVBoxLayout(this);
    QGridLayout* grid = nullptr;
    QString group;
    int row = 0;
    // Both vectors are indexed like the form's fields. m_defaults stays null for every field that
    // is not an address.
    m_editors.assign(m_form.Count(), nullptr);
    m_defaults.assign(m_form.Count(), nullptr);
    for (size_t i = 0; i < m_form.Count(); ++i) {
        const OnlineSettingField& field = m_form.Field(i);
        const QString value = ToQString(m_form.Value(i));
        const QString tip = ToQString(field.tip);
        if (!grid || group != ToQString(field.group)) {
            group = ToQString(field.group);
            auto* box = new QGroupBox(group, this);
            grid = new QGridLayout(box);
            grid->setColumnStretch(1, 1);
            m_grids.push_back(grid);
            layout->addWidget(box);
            row = 0;
        }
        if (field.kind == OnlineSettingKind::Switch) {
            auto* check = new QCheckBox(ToQString(field.label), this);
            check->setObjectName(ToQString(field.name));
            // Only the text "1" shows as checked; any other value starts the box unchecked.
            check->setChecked(value == QLatin1String("1"));
            check->setToolTip(tip);
            grid->addWidget(check, row++, 0, 1, 3);
            m_editors[i] = check;
            continue;
        }
        auto* edit = new QLineEdit(value, this);
        edit->setObjectName(ToQString(field.name));
        edit->setToolTip(tip);
        edit->setClearButtonEnabled(field.kind != OnlineSettingKind::Seconds);
        QLabel* label = MnemonicLabel(ToQString(field.label), edit, this);
        grid->addWidget(label, row, 0);
        m_firstColumn.push_back(label);
        m_editors[i] = edit;
        switch (field.kind) {
        case OnlineSettingKind::Seconds:
            grid->addWidget(edit, row, 1, Qt::AlignLeft);
            break;
        case OnlineSettingKind::Secret: {
            // A secret starts masked; its Show box switches the echo mode back and forth.
            edit->setEchoMode(QLineEdit::Password);
            grid->addWidget(edit, row, 1);
            auto* show = new QCheckBox(tr("Sho&w"), this);
            show->setObjectName(ToQString(field.name) + QStringLiteral("_show"));
            show->setAccessibleName(tr("Show the %1").arg(ToQString(field.noun)));
            connect(show, &QCheckBox::toggled, edit, [edit](bool shown) {
                edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
            });
            grid->addWidget(show, row, 2);
            m_lastColumn.push_back(show);
            break;
        }
        case OnlineSettingKind::Address: {
            grid->addWidget(edit, row, 1);
            auto* restore = new QToolButton(this);
            restore->setObjectName(ToQString(field.name) + QStringLiteral("_default"));
            restore->setText(tr("Default"));
            restore->setAccessibleName(tr("Restore the default %1").arg(ToQString(field.noun)));
            restore->setToolTip(tr("Restore the default: %1").arg(ToQString(field.defaultValue)));
            // Restore writes the default into the form, then copies the form's value back into the
            // edit. Its setText emits textChanged, which greys the button again.
            connect(restore, &QToolButton::clicked, this, [this, i, edit] {
                m_form.RestoreDefault(i);
                edit->setText(ToQString(m_form.Value(i)));
                edit->setFocus();
            });
            connect(edit, &QLineEdit::textChanged, this, [this, i] { UpdateDefaultButton(i); });
            grid->addWidget(restore, row, 2);
            m_lastColumn.push_back(restore);
            m_defaults[i] = restore;
            // This is called once now, so the button starts greyed when the stored value already
            // equals the default.
            UpdateDefaultButton(i);
            break;
        }
        default:
            grid->addWidget(edit, row, 1);
            break;
        }
        ++row;
    }
    QDialogButtonBox* buttons = OkCancelButtons(this);
    if (m_showHelp) {
        buttons->addButton(QDialogButtonBox::Help);
        connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { m_showHelp(); });
    }
    layout->addWidget(buttons);
    // SetMinimumSize keeps the dialog from being shrunk below what the layout needs.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    ApplySizes();
    if (!m_editors.empty()) {
        m_editors.front()->setFocus();
    }
}

// Column widths are shared across all group boxes, so the boxes line up. Column 0 gets the widest
// label and column 2 the widest button of any group; labels of 80 and 120 pixels make column 0 at
// least 120 in every box.
void OnlineSettingsDialog::ApplySizes() {
    const int unit = fontMetrics().averageCharWidth();
    for (size_t i = 0; i < m_editors.size(); ++i) {
        if (m_form.Field(i).kind == OnlineSettingKind::Seconds) {
            m_editors[i]->setFixedWidth(unit * kSecondsCharacters);
        } else if (m_form.Field(i).kind == OnlineSettingKind::Address) {
            m_editors[i]->setMinimumWidth(unit * kAddressCharacters);
        }
    }
    int first = 0;
    for (const QWidget* label : m_firstColumn) {
        first = std::max(first, label->sizeHint().width());
    }
    int last = 0;
    for (const QWidget* widget : m_lastColumn) {
        last = std::max(last, widget->sizeHint().width());
    }
    for (QGridLayout* grid : m_grids) {
        grid->setColumnMinimumWidth(0, first);
        grid->setColumnMinimumWidth(2, last);
    }
}

// Widths are measured in the font's average character width, so they are recomputed after a font
// change.
void OnlineSettingsDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ApplySizes();
    }
}

// The button is greyed when the trimmed text equals the default, so " x " with default "x" greys
// it. Fields without a restore button are skipped.
void OnlineSettingsDialog::UpdateDefaultButton(size_t index) {
    QToolButton* restore = m_defaults.at(index);
    const auto* edit = qobject_cast<QLineEdit*>(m_editors.at(index));
    if (restore && edit) {
        restore->setEnabled(edit->text().trimmed() != ToQString(m_form.Field(index).defaultValue));
    }
}

// Each editor is read back by its widget type: a check box as "1" or "0", a line edit as its text.
// This runs before validation, so the form judges what is on screen.
void OnlineSettingsDialog::TakeValues() {
    for (size_t i = 0; i < m_editors.size(); ++i) {
        if (const auto* check = qobject_cast<QCheckBox*>(m_editors[i])) {
            m_form.SetValue(i, check->isChecked() ? u"1" : u"0");
        } else if (const auto* edit = qobject_cast<QLineEdit*>(m_editors[i])) {
            m_form.SetValue(i, FromQString(edit->text()));
        }
    }
}

// The dialog is brought forward and the cursor is put into the field the form named, with its text
// selected. An index out of range only activates the window.
void OnlineSettingsDialog::FocusEditor(size_t index) {
    activateWindow();
    if (index < m_editors.size()) {
        m_editors[index]->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(m_editors[index])) {
            edit->selectAll();
        }
    }
}

// The dialog closes only when Save succeeds. Otherwise the form's message is shown and the field
// it names gets the focus.
void OnlineSettingsDialog::accept() {
    TakeValues();
    std::u16string text;
    size_t field = 0;
    // A refusal first; advice (a converter not installed yet) only on values that pass.
    if (m_form.Validate(text, field) && m_form.FirstWarning(text, field)) {
        QMessageBox question(QMessageBox::Question, ToQString(text::kProductName),
                             MessageHtml(text + u"\n\n" + text::kSettingSaveAnyway),
                             QMessageBox::Ok | QMessageBox::Cancel, this);
        question.setObjectName(QStringLiteral("MessageBox"));
        question.setTextFormat(Qt::RichText);
        question.setDefaultButton(QMessageBox::Cancel);
        // Any answer but OK, including closing the box, returns to the field the warning names
        // without saving.
        if (question.exec() != QMessageBox::Ok) {
            FocusEditor(field);
            return;
        }
    }
    // Save fills text and field on failure, and the warning box below shows them.
    if (m_form.Save(text, field)) {
        QDialog::accept();
        return;
    }
    QMessageBox box(QMessageBox::Warning, ToQString(text::kProductName), MessageHtml(text),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setTextFormat(Qt::RichText);
    box.exec();
    FocusEditor(field);
}

} // namespace vellox::ui
