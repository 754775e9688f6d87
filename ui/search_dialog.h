// Bibliant - personal reference manager.
// The "Search Bibliant" dialog drawn over its logic (CSearchDlg): the query field with the
// history of queries, the copy of the hot terms (a term chosen goes into the query; typing
// selects the first term that begins with the word at the caret), and the examples.
#pragma once

#include <QDialog>

class QComboBox;
class QListView;

namespace vellox {
class CSearchDlg;
}

namespace vellox::ui {

class HotTermsModel;

class SearchDialog : public QDialog {
    Q_OBJECT
public:
    // `logic` has been opened (Open()) and outlives the dialog.
    SearchDialog(CSearchDlg& logic, QWidget* parent);
    // The query as typed.
    QString Query() const;

private:
    void OnTyped(const QString& text);
    void OnHotTermChosen(int row);
    // Shows `row` of the hot terms as the current one without putting it into the query.
    void ShowHotTerm(int row);

    CSearchDlg& m_logic;
    QComboBox* m_query;
    QListView* m_hotTerms;
    HotTermsModel* m_model;
    bool m_typing = false;
};

} // namespace vellox::ui
