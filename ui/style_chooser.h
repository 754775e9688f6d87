// Bibliant - personal reference manager.
// The style chooser drawn over its model (StyleChooserModel): the style names sorted, filled in
// batches by the model's ticks while the style list loads, the default style selected as it
// arrives. OK confirms the selected style (the model says so when none is selected); a double
// click confirms the style clicked.
#pragma once

#include <QDialog>
#include <optional>

class QListWidget;

namespace vellox {
class StyleChooserModel;
}

namespace vellox::ui {

class StyleChooserDialog : public QDialog {
    Q_OBJECT
public:
    // `model` outlives the dialog; the dialog starts its ticks.
    StyleChooserDialog(StyleChooserModel& model, QWidget* parent);
    ~StyleChooserDialog() override;
    // The index of the confirmed style in the style manager; nullopt until OK succeeded.
    std::optional<int> Chosen() const { return m_chosen; }

    void accept() override;

private:
    // Lists the model's items again (after a tick added some), keeping the selection.
    void Refill();

    StyleChooserModel& m_model;
    QListWidget* m_list;
    std::optional<int> m_chosen;
    bool m_filling = false;
};

} // namespace vellox::ui
