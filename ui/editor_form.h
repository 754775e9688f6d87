// Bibliant - personal reference manager.
// The title editor forms: one form per record kind, laid out for that kind's fields. The
// bibliographic fields stand on the left, the affiliations and the long texts (abstract,
// notes) on the right; authors and editors take one name a line. Journal articles choose their
// journal, and conference proceedings their series, from the journal list; every kind has its
// PDF file and its colour. The whole form scrolls when it is taller than the screen.
#pragma once

#include "platform/ui.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace vellox::ui {

class EditorFormDialog : public QDialog {
    Q_OBJECT
public:
    using ColourChooser = std::function<std::optional<uint32_t>(uint32_t initial)>;

    // `chooseColour` is the colour chooser used when the form brings none of its own.
    EditorFormDialog(const EditorForm& form, ColourChooser chooseColour, QWidget* parent);

    // Writes the form back: a field the user left as it was shown keeps its value exactly as
    // it came (the core applies only the fields that changed), a changed one takes the text.
    void Fill(EditorForm& form) const;

    // The edit of a field by display name (a QLineEdit or a QPlainTextEdit), or none.
    QWidget* FieldWidget(std::u16string_view name) const;
    // The text a field's edit holds now.
    QString FieldText(std::u16string_view name) const;
    uint32_t Colour() const { return m_colour; }
    QPushButton* ColourButton() const { return m_colourButton; }
    // The journal chooser's button; none for kinds without a journal list.
    QPushButton* JournalButton() const { return m_journalButton; }
    QScrollArea* ScrollArea() const { return m_scroll; }

    // Opens the journal chooser and puts the chosen journal into the form.
    void ChooseJournal();
    // Puts a journal into the form: an article's Journal, Journal Abbreviation and ISSN, or a
    // proceedings' Series Title.
    void TakeJournal(const JournalChoice& journal);
    // Opens the colour chooser on the record's colour; the button shows the choice.
    void ChooseColour();
    // Opens a file chooser for the PDF file.
    void ChoosePdf();

private:
    struct Field {
        std::u16string name;
        std::u16string original; // the value as the form brought it
        QString shown;           // the text first shown in the edit
        QLineEdit* line = nullptr;
        QPlainTextEdit* text = nullptr;
    };

    Field* Find(std::u16string_view name);
    const Field* Find(std::u16string_view name) const;
    QWidget* MakeEdit(Field& field, QWidget* parent);
    void SetFieldText(std::u16string_view name, const QString& text);
    void ShowColour();
    void FitToScreen(QWidget* content);

    std::vector<Field> m_fields;
    const JournalSource* m_journals;
    std::u16string m_kind;
    uint32_t m_colour;
    ColourChooser m_chooseColour;
    QPushButton* m_colourButton = nullptr;
    QPushButton* m_journalButton = nullptr;
    QPushButton* m_pdfButton = nullptr;
    QScrollArea* m_scroll = nullptr;
};

// Chooses a mnemonic for each text, unique among them and the `taken` letters: the first free
// letter that starts a word (for every text in turn), else the first free letter. Returns the texts
// with "&" before the chosen letter (and "&&" for a literal "&"); a text without a free letter gets
// none.
std::vector<QString> WithMnemonics(const std::vector<QString>& texts, QString taken);

} // namespace vellox::ui
