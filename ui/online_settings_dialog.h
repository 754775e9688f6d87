// Bibliant - personal reference manager.
// The "Online Settings" dialog drawn over its form (online/online_settings_form.h): one box per
// group of settings, the API key masked with a toggle that shows it, a "Default" button beside
// every service address. OK saves the form, or, when the form refuses a value, says why and
// puts the focus on that value; a converter that cannot be found is saved only after a
// question. Cancel saves nothing.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QToolButton;

namespace vellox {
class OnlineSettingsForm;
}

namespace vellox::ui {

class OnlineSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // `form` (loaded) outlives the dialog. `showHelp`, when set, is what the Help button does.
    OnlineSettingsDialog(OnlineSettingsForm& form, std::function<void()> showHelp, QWidget* parent);

    void accept() override;

    // The editor of field `index` of the form: a QLineEdit, or a QCheckBox for a switch.
    QWidget* Editor(size_t index) const { return m_editors.at(index); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void Build();
    // Widths that follow the font: the address and seconds fields, and the label column and
    // the column of buttons, equal in every box so that the fields line up.
    void ApplySizes();
    // The form receives what the editors hold.
    void TakeValues();
    void UpdateDefaultButton(size_t index);
    // After a message: the dialog, and the editor of field `index` with its text selected.
    void FocusEditor(size_t index);

    OnlineSettingsForm& m_form;
    std::function<void()> m_showHelp;
    std::vector<QWidget*> m_editors;
    std::vector<QToolButton*> m_defaults; // null where a field has none
    std::vector<QGridLayout*> m_grids;
    std::vector<QWidget*> m_firstColumn; // the labels
    std::vector<QWidget*> m_lastColumn;  // "Show" and the "Default" buttons
};

} // namespace vellox::ui
