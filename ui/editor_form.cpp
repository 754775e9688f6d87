// Bibliant - personal reference manager.
// The title editor forms.
#include "ui/editor_form.h"

#include "store/field_table.h"
#include "styles/rtf.h"
#include "ui/colour_dialog.h"
#include "ui/journal_chooser.h"
#include "ui/qt_text.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

namespace vellox::ui {
namespace {

using Row = std::vector<std::u16string_view>;

// The rows of the left-hand side of each kind's form; fields of a row stand side by side.
// Fields of the record that no row names get a row of their own after these.
std::vector<Row> RowsOfKind(std::u16string_view keyword) {
    using namespace field;
    // Keywords compare exactly, so only these five spellings get their own layouts. Any other kind
    // gets title, authors, year and editors.
    if (keyword == u"article") {
        return {{kTitle},
                {kAuthors},
                {kJournal},
                {kJournalAbbreviation, kIssn},
                {kYear, kVolume, kIssue, kPages},
                {kEditors}};
    }
    if (keyword == u"book") {
        return {{kTitle},
                {kAuthors},
                {kPublisher},
                {kCity},
                {kYear, kEdition, kVolume},
                {kIsbn, kPageCount},
                {kEditors}};
    }
    if (keyword == u"thesis") {
        return {{kTitle},         {kAuthors},          {kInstitution}, {kDepartment},
                {kDegree, kYear}, {kCity, kPageCount}, {kEditors}};
    }
    if (keyword == u"confpro") {
        return {{kTitle},       {kAuthors},   {kConference}, {kConferenceLocation},
                {kSeriesTitle}, {kPublisher}, {kCity},       {kYear, kPages},
                {kEditors}};
    }
    if (keyword == u"traport") {
        return {{kTitle},          {kAuthors},          {kSubjectArea},
                {kTrainingCentre}, {kYear, kPageCount}, {kEditors}};
    }
    return {{kTitle}, {kAuthors}, {kYear}, {kEditors}};
}

// Field names match without regard to case throughout the form.
bool SameName(std::u16string_view a, std::u16string_view b) {
    return ToQString(a).compare(ToQString(b), Qt::CaseInsensitive) == 0;
}

// Fields of one name a line.
bool IsNameList(std::u16string_view name) {
    return SameName(name, field::kAuthors) || SameName(name, field::kEditors);
}

// Fields on the right-hand side: the affiliations and the long texts.
bool IsRightHand(std::u16string_view name) {
    // Affiliations and every field of the long-text kind go to the right-hand column.
    return SameName(name, field::kAffiliations) || FieldKind(name) == kFieldKindLongText;
}

// The width of a field that shares its row, in average characters; 0 for a full-width field.
int NarrowWidth(std::u16string_view name) {
    // Character widths for fields that share a row. They are applied only when the row really
    // holds more than one field.
    struct Width {
        std::u16string_view name;
        int characters;
    };
    static constexpr Width kWidths[] = {
        {field::kYear, 6},
        {field::kVolume, 7},
        {field::kIssue, 6},
        {field::kPages, 11},
        {field::kEdition, 5},
        {field::kPageCount, 7},
        {field::kIssn, 11},
        {field::kIsbn, 17},
        {field::kDegree, 12},
        {field::kCity, 16},
        {field::kJournalAbbreviation, 22},
    };
    // An unlisted name gets 0, meaning full width.
    for (const Width& width : kWidths) {
        if (SameName(name, width.name)) {
            return width.characters;
        }
    }
    return 0;
}

// Lines a multi-line field shows before it grows.
int VisibleLines(std::u16string_view name, bool withAbstract) {
    // Authors show 4 lines and editors 3. The abstract shows 10; notes show 5 beside an abstract
    // and 10 without one.
    if (SameName(name, field::kAuthors)) {
        return 4;
    }
    if (SameName(name, field::kEditors)) {
        return 3;
    }
    if (SameName(name, field::kAbstract)) {
        return 10;
    }
    return withAbstract ? 5 : 10; // notes
}

// The notes of a record end with the line break that storing them adds; the form shows them
// without it, so that saving them again does not add another.
// Rich-text notes are shown as the text they print; they stay rich text unless the user
// edits them, and then they are stored as the plain text typed.
QString ShownText(const std::u16string& name, const std::u16string& value, bool line) {
    // Only the notes field is converted and trimmed; other values pass through unchanged unless
    // `line` is set.
    QString text = ToQString(value);
    if (SameName(name, field::kNotes)) {
        // Any value containing "\rtf" is treated as rich text and shown as its plain text.
        if (text.contains(QStringLiteral("\\rtf"))) {
            text = ToQString(RtfToPlainText(value));
        }
        // Every trailing CR and LF is removed: "text\r\n" shows as "text".
        while (text.endsWith(u'\n') || text.endsWith(u'\r')) {
            text.chop(1);
        }
    }
    if (line) {
        // A one-line field that was appended to can hold line breaks; the line shows spaces.
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        text.replace(u'\n', u' ');
        text.replace(u'\r', u' ');
    }
    return text;
}

// Returns a square of the colour with a one-pixel black outline just inside its edges, for the
// colour button's icon.
QIcon ColourSwatch(const QColor& colour, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, size - 1, size - 1);
    return QIcon(pixmap);
}

} // namespace

// Adds a '&' before one letter of each text, unique without regard to case and avoiding the
// letters in `taken`. A text with no free letter gets no mnemonic.
std::vector<QString> WithMnemonics(const std::vector<QString>& texts, QString taken) {
    // `taken` is kept in lower case, so all comparisons ignore case.
    taken = taken.toLower();
    // Every text first gets a free letter that starts one of its words; only then do the texts
    // still without one take any free letter, so a short label is not left without a letter
    // because a long one took its initial from the middle of a word.
    std::vector<qsizetype> chosen(texts.size(), -1);
    // Worked case: texts "Title:" and "Type:" with taken "oc". Pass 0 gives Title its T; Type's T
    // is then taken, so pass 1 gives it y. The results are "&Title:" and "T&ype:".
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t t = 0; t < texts.size(); ++t) {
            const QString& text = texts[t];
            for (qsizetype i = 0; i < text.size() && chosen[t] < 0; ++i) {
                const QChar c = text[i];
                // A word starts at index 0 or after any character that is not a letter or digit.
                const bool wordStart = i == 0 || !text[i - 1].isLetterOrNumber();
                if (c.isLetter() && (pass == 1 || wordStart) && !taken.contains(c.toLower())) {
                    chosen[t] = i;
                    taken += c.toLower();
                }
            }
        }
    }
    std::vector<QString> marked;
    marked.reserve(texts.size());
    for (size_t t = 0; t < texts.size(); ++t) {
        QString out;
        for (qsizetype i = 0; i < texts[t].size(); ++i) {
            // The '&' goes before the chosen character. Existing ampersands are doubled so they
            // still show literally.
            if (i == chosen[t]) {
                out += u'&';
            }
            out += texts[t][i] == u'&' ? QStringLiteral("&&") : QString(texts[t][i]);
        }
        marked.push_back(out);
    }
    return marked;
}

// Builds the form: left-hand rows of the kind's fields, then the PDF row, then a right-hand column
// of long texts. Mnemonics are assigned over the whole form, tab order follows the build order,
// and the dialog is sized to the screen.
EditorFormDialog::EditorFormDialog(const EditorForm& form, ColourChooser chooseColour,
                                   QWidget* parent)
    : QDialog(parent), m_journals(form.journals), m_kind(form.kindKeyword), m_colour(form.colour),
      m_chooseColour(std::move(chooseColour)) {
    // A chooser carried by the form replaces the one passed as the parameter.
    if (form.chooseColour) {
        m_chooseColour = form.chooseColour;
    }
    setObjectName(QStringLiteral("EditorForm"));
    setWindowTitle(ToQString(form.caption));
    setAccessibleDescription(ToQString(form.caption) + u' ' + ToQString(form.kindName));
    setSizeGripEnabled(true);
    // Each record field becomes a Field whose widgets are filled in later by MakeEdit.
    for (const auto& [name, value] : form.fields) {
        m_fields.push_back({name, value, {}, nullptr, nullptr});
    }
    // Whether the record has an abstract decides how many lines the notes show.
    const bool withAbstract = Find(field::kAbstract) != nullptr;
    const int unit = fontMetrics().averageCharWidth();

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("fields"));
    auto* left = new QGridLayout;
    left->setColumnStretch(1, 1);
    auto* right = new QVBoxLayout;

    // Labels and buttons in the order the Tab key reaches them, for their mnemonics; the
    // edits in that order too.
    std::vector<QWidget*> mnemonicOwners;
    std::vector<QWidget*> tabOrder;
    // Labels are recorded in creation order, which is also tab order, so mnemonic assignment
    // follows that order.
    auto label = [&](const QString& text, QWidget* buddy) {
        auto* shown = new QLabel(text, content);
        shown->setBuddy(buddy);
        mnemonicOwners.push_back(shown);
        return shown;
    };

    // The left-hand rows: the kind's rows, then any other field of the record.
    std::vector<Row> rows;
    std::vector<std::u16string_view> placed;
    // Rows keep only the fields the record has; a row left with none is dropped.
    for (const Row& row : RowsOfKind(m_kind)) {
        Row present;
        for (std::u16string_view name : row) {
            if (Find(name)) {
                present.push_back(name);
                placed.push_back(name);
            }
        }
        if (!present.empty()) {
            rows.push_back(present);
        }
    }
    // Each remaining field gets a row of its own, in record order. Right-hand fields and the PDF
    // are excluded; the PDF gets its own row with a browse button below.
    for (const Field& f : m_fields) {
        const bool known = std::any_of(placed.begin(), placed.end(),
                                       [&f](std::u16string_view n) { return SameName(n, f.name); });
        if (!known && !IsRightHand(f.name) && !SameName(f.name, field::kPdf)) {
            rows.push_back({f.name});
        }
    }

    // Fields that share a row stand one under another when the row would be wider than the
    // screen at the current font, so the form never scrolls sideways.
    const QScreen* screenShown = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // 1024 pixels stand in for the width when no screen is known.
    const int screenWidth = screenShown ? screenShown->availableGeometry().width() : 1024;
    const QFontMetrics metrics = fontMetrics();
    int labelColumn = 0;
    for (const Row& row : rows) {
        // The label column is as wide as the widest first-field label, with its colon.
        labelColumn = std::max(labelColumn, metrics.horizontalAdvance(ToQString(row[0]) + u':'));
    }
    std::vector<Row> fitted;
    for (const Row& row : rows) {
        // Estimated row width: the label column plus 6 units, then each field's characters (at
        // least 12) plus 2 units. Every field after the first also adds its label. Year, Volume,
        // Issue, Pages come to (14 × 4) units plus that overhead; if this passes 90% of the
        // screen, the fields stack.
        int width = labelColumn + unit * 6; // margins and spacing
        for (size_t i = 0; i < row.size(); ++i) {
            width += std::max(NarrowWidth(row[i]), 12) * unit + unit * 2;
            if (i > 0) {
                width += metrics.horizontalAdvance(ToQString(row[i]) + u':');
            }
        }
        if (row.size() > 1 && width > screenWidth * 9 / 10) {
            for (std::u16string_view name : row) {
                fitted.push_back({name});
            }
        } else {
            fitted.push_back(row);
        }
    }
    rows = std::move(fitted);

    int gridRow = 0;
    for (const Row& row : rows) {
        auto* line = new QHBoxLayout;
        for (size_t i = 0; i < row.size(); ++i) {
            // Never null: rows hold only names that Find matched above.
            Field& f = *Find(row[i]);
            QWidget* edit = MakeEdit(f, content);
            QLabel* caption = label(ToQString(f.name) + u':', edit);
            if (f.text) {
                caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                // Minimum height is the visible lines times the line spacing, plus twice the frame
                // width and twice the document margin.
                f.text->setMinimumHeight(
                    f.text->fontMetrics().lineSpacing() * VisibleLines(f.name, withAbstract) +
                    2 * f.text->frameWidth() +
                    2 * static_cast<int>(f.text->document()->documentMargin()));
            }
            tabOrder.push_back(edit);
            // A narrow width applies only while the field shares its row. After stacking, it spans
            // the full width.
            const int narrow = row.size() > 1 ? NarrowWidth(f.name) : 0;
            if (narrow > 0) {
                edit->setMinimumWidth(unit * narrow);
            }
            if (i == 0) {
                left->addWidget(caption, gridRow, 0);
            } else {
                line->addSpacing(unit);
                line->addWidget(caption);
            }
            // Stretch factors share the row's width in proportion: narrow widths against 30 for a
            // full-width field.
            line->addWidget(edit, narrow > 0 ? narrow : 30);
            // A list button appears beside Journal in articles and Series Title in proceedings,
            // only when a journal list was given.
            const bool journal =
                m_journals && ((m_kind == u"article" && SameName(f.name, field::kJournal)) ||
                               (m_kind == u"confpro" && SameName(f.name, field::kSeriesTitle)));
            if (journal) {
                m_journalButton = new QPushButton(m_kind == u"article" ? tr("Journal List...")
                                                                       : tr("Proceedings List..."),
                                                  content);
                m_journalButton->setObjectName(QStringLiteral("journalList"));
                // Not auto-default, so Enter in a field still triggers OK instead of this button.
                m_journalButton->setAutoDefault(false);
                m_journalButton->setAccessibleName(m_journalButton->text());
                connect(m_journalButton, &QPushButton::clicked, this,
                        &EditorFormDialog::ChooseJournal);
                line->addWidget(m_journalButton);
                mnemonicOwners.push_back(m_journalButton);
                tabOrder.push_back(m_journalButton);
            }
        }
        left->addLayout(line, gridRow, 1);
        ++gridRow;
    }

    // The PDF file, with its file chooser.
    if (Field* pdf = Find(field::kPdf)) {
        // The PDF field is always a line edit here, which ChoosePdf relies on.
        QWidget* edit = MakeEdit(*pdf, content);
        left->addWidget(label(ToQString(pdf->name) + u':', edit), gridRow, 0);
        tabOrder.push_back(edit);
        m_pdfButton = new QPushButton(tr("Browse..."), content);
        m_pdfButton->setObjectName(QStringLiteral("browsePdf"));
        m_pdfButton->setAutoDefault(false);
        m_pdfButton->setAccessibleName(tr("Browse for the Pdf file"));
        connect(m_pdfButton, &QPushButton::clicked, this, &EditorFormDialog::ChoosePdf);
        mnemonicOwners.push_back(m_pdfButton);
        tabOrder.push_back(m_pdfButton);
        auto* line = new QHBoxLayout;
        line->addWidget(edit, 1);
        line->addWidget(m_pdfButton);
        left->addLayout(line, gridRow, 1);
        ++gridRow;
    }
    // A stretching empty row below the last one keeps the rows packed at the top.
    left->setRowStretch(gridRow, 1);

    // The right-hand side: labels above their edits; the long texts share the height.
    for (Field& f : m_fields) {
        // Only right-hand fields are placed in this pass.
        if (!IsRightHand(f.name)) {
            continue;
        }
        QWidget* edit = MakeEdit(f, content);
        right->addWidget(label(ToQString(f.name) + u':', edit));
        if (f.text) {
            f.text->setMinimumHeight(f.text->fontMetrics().lineSpacing() *
                                         VisibleLines(f.name, withAbstract) +
                                     2 * f.text->frameWidth() +
                                     2 * static_cast<int>(f.text->document()->documentMargin()));
            // Stretch factor equals visible lines, so an abstract (10) and notes (5) share spare
            // height 2:1.
            right->addWidget(edit, VisibleLines(f.name, withAbstract));
        } else {
            right->addWidget(edit);
        }
        tabOrder.push_back(edit);
    }

    // Side by side where the screen is wide enough for both at the current font, else the
    // right-hand side goes below, so the form only ever scrolls down.
    const int leftWidth = unit * 62;
    const int rightWidth = unit * 48;
    // Side by side when 118 units fit within 95% of the screen. At 7 pixels per unit that is 826
    // pixels, needing about an 870-pixel screen.
    const bool sideBySide = leftWidth + rightWidth + unit * 8 <= screenWidth * 19 / 20;
    auto* columns =
        new QBoxLayout(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, content);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* leftHolder = new QWidget(content);
    leftHolder->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    // Each column is at least its layout's minimum, and otherwise its preferred width capped at
    // three quarters of the screen.
    leftHolder->setMinimumWidth(
        std::max(left->minimumSize().width(), std::min(leftWidth, screenWidth * 3 / 4)));
    // Spare width goes 3:2 to the left and right columns.
    columns->addWidget(leftHolder, 3);
    if (right->count() > 0) {
        auto* rightHolder = new QWidget(content);
        rightHolder->setLayout(right);
        right->setContentsMargins(0, 0, 0, 0);
        rightHolder->setMinimumWidth(
            std::max(right->minimumSize().width(), std::min(rightWidth, screenWidth * 3 / 4)));
        columns->addSpacing(sideBySide ? unit * 2 : unit);
        columns->addWidget(rightHolder, 2);
    } else {
        // The right-hand layout was never given a parent or a holder, so it is deleted here when
        // empty.
        delete right;
    }

    auto* heading = new QLabel(ToQString(form.kindName), this);
    heading->setObjectName(QStringLiteral("kind"));
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    heading->setFont(bold);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scroll"));
    m_scroll->setWidget(content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from field to field, not to the area

    m_colourButton = new QPushButton(tr("Colour..."), this);
    m_colourButton->setObjectName(QStringLiteral("colour"));
    m_colourButton->setAutoDefault(false);
    m_colourButton->setAccessibleName(tr("Colour"));
    connect(m_colourButton, &QPushButton::clicked, this, &EditorFormDialog::ChooseColour);
    mnemonicOwners.push_back(m_colourButton);
    // The button must exist before ShowColour sets its swatch.
    ShowColour();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    ok->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_colourButton);
    bottom->addStretch(1);
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_scroll, 1);
    layout->addLayout(bottom);

    // Mnemonics unique over the form, leaving OK's and Cancel's letters to them; the fields'
    // labels choose first, the buttons take what is left.
    std::stable_partition(mnemonicOwners.begin(), mnemonicOwners.end(),
                          [](QWidget* owner) { return qobject_cast<QLabel*>(owner) != nullptr; });
    // Texts are gathered after the partition, so field labels come first and get first pick of
    // letters; buttons take what is left.
    std::vector<QString> texts;
    for (QWidget* owner : mnemonicOwners) {
        if (auto* shown = qobject_cast<QLabel*>(owner)) {
            texts.push_back(shown->text());
        } else {
            texts.push_back(static_cast<QAbstractButton*>(owner)->text());
        }
    }
    QString taken;
    for (QPushButton* button : {ok, cancel}) {
        // Reserves the letter after OK's and Cancel's '&', or their first character when they have
        // none. "&OK" and "&Cancel" reserve o and c.
        const qsizetype at = button->text().indexOf(u'&');
        taken += at >= 0 && at + 1 < button->text().size() ? button->text()[at + 1]
                                                           : button->text().front();
    }
    // Results are written back by index, matching the order of mnemonicOwners.
    const std::vector<QString> marked = WithMnemonics(texts, taken);
    for (size_t i = 0; i < mnemonicOwners.size(); ++i) {
        if (auto* shown = qobject_cast<QLabel*>(mnemonicOwners[i])) {
            shown->setText(marked[i]);
        } else {
            static_cast<QAbstractButton*>(mnemonicOwners[i])->setText(marked[i]);
        }
    }

    // The colour button, OK and Cancel end the tab chain after all fields.
    tabOrder.push_back(m_colourButton);
    tabOrder.push_back(ok);
    tabOrder.push_back(cancel);
    // Each consecutive pair is chained, so Tab follows the build order.
    for (size_t i = 0; i + 1 < tabOrder.size(); ++i) {
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
    }
    if (!m_fields.empty()) {
        // Focus starts on the record's first field, which is not always the first field shown on
        // the form.
        FieldWidget(m_fields.front().name)->setFocus();
    }
    // Sizing runs last, once every widget and layout exists.
    FitToScreen(content);
}

// Name lists and long texts get a multi-line edit; all others get a line edit. `shown` records the
// text as displayed, so Fill can tell what the user changed.
QWidget* EditorFormDialog::MakeEdit(Field& f, QWidget* parent) {
    const QString name = ToQString(f.name);
    QWidget* edit = nullptr;
    if (IsNameList(f.name) || FieldKind(f.name) == kFieldKindLongText) {
        f.shown = ShownText(f.name, f.original, false);
        f.text = new QPlainTextEdit(parent);
        f.text->setPlainText(f.shown);
        f.text->setTabChangesFocus(true); // Tab moves on; the texts hold no tabs
        f.text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit = f.text;
    } else {
        f.shown = ShownText(f.name, f.original, true);
        f.line = new QLineEdit(f.shown, parent);
        f.line->setCursorPosition(0);
        edit = f.line;
    }
    edit->setObjectName(name);
    edit->setAccessibleName(name);
    return edit;
}

// Returns the first field matching without regard to case, or null.
EditorFormDialog::Field* EditorFormDialog::Find(std::u16string_view name) {
    for (Field& f : m_fields) {
        if (SameName(f.name, name)) {
            return &f;
        }
    }
    return nullptr;
}

const EditorFormDialog::Field* EditorFormDialog::Find(std::u16string_view name) const {
    // The const overload reuses the non-const search; nothing is modified.
    return const_cast<EditorFormDialog*>(this)->Find(name);
}

QWidget* EditorFormDialog::FieldWidget(std::u16string_view name) const {
    const Field* f = Find(name);
    if (!f) {
        return nullptr;
    }
    // The line edit if there is one, else the multi-line edit.
    return f->line ? static_cast<QWidget*>(f->line) : static_cast<QWidget*>(f->text);
}

QString EditorFormDialog::FieldText(std::u16string_view name) const {
    const Field* f = Find(name);
    if (!f) {
        return {};
    }
    return f->line ? f->line->text() : f->text->toPlainText();
}

// An absent field is ignored. For example, a journal's ISSN is dropped when the record has no ISSN
// field.
void EditorFormDialog::SetFieldText(std::u16string_view name, const QString& text) {
    Field* f = Find(name);
    if (!f) {
        return;
    }
    if (f->line) {
        f->line->setText(text);
        f->line->setCursorPosition(0);
    } else {
        f->text->setPlainText(text);
    }
}

// A value is written back only when its text differs from what was shown. Untouched notes keep
// their rich text and trailing break. The colour is always written.
void EditorFormDialog::Fill(EditorForm& form) const {
    for (auto& [name, value] : form.fields) {
        const Field* f = Find(name);
        if (!f) {
            continue;
        }
        const QString now = FieldText(name);
        if (now != f->shown) {
            value = FromQString(now);
        }
    }
    form.colour = m_colour;
}

void EditorFormDialog::ChooseJournal() {
    if (!m_journals) {
        return;
    }
    // Proceedings are offered for confpro records, journals for every other kind.
    const auto offer = m_kind == u"confpro" ? JournalChooserDialog::Offer::Proceedings
                                            : JournalChooserDialog::Offer::Journals;
    JournalChooserDialog chooser(*m_journals, offer, this);
    if (chooser.exec() != QDialog::Accepted) {
        return;
    }
    // Accepting without a choice leaves the fields unchanged.
    if (std::optional<JournalChoice> chosen = chooser.Chosen()) {
        TakeJournal(*chosen);
    }
}

// Proceedings fill only the series title. Articles take the name, abbreviation and ISSN, each only
// where the record has that field.
void EditorFormDialog::TakeJournal(const JournalChoice& journal) {
    if (m_kind == u"confpro") {
        SetFieldText(field::kSeriesTitle, ToQString(journal.name));
        return;
    }
    SetFieldText(field::kJournal, ToQString(journal.name));
    SetFieldText(field::kJournalAbbreviation, ToQString(journal.abbreviation));
    SetFieldText(field::kIssn, ToQString(journal.issn));
}

void EditorFormDialog::ChooseColour() {
    if (!m_chooseColour) {
        return;
    }
    if (std::optional<uint32_t> chosen = m_chooseColour(m_colour)) {
        // Only the low 24 bits are kept, the three colour bytes.
        m_colour = *chosen & 0xFFFFFFu;
        ShowColour();
    }
}

void EditorFormDialog::ShowColour() {
    const QColor colour = ToQColor(m_colour);
    // The swatch matches the style's button icon size; its name (such as "#ff0000") goes to the
    // tooltip and the accessible description.
    m_colourButton->setIcon(ColourSwatch(colour, style()->pixelMetric(QStyle::PM_ButtonIconSize)));
    m_colourButton->setAccessibleDescription(colour.name());
    m_colourButton->setToolTip(colour.name());
}

void EditorFormDialog::ChoosePdf() {
    Field* pdf = Find(field::kPdf);
    // A PDF field without a line edit cannot be set, so nothing happens.
    if (!pdf || !pdf->line) {
        return;
    }
    QFileDialog dialog(this, tr("Pdf"));
    dialog.setObjectName(QStringLiteral("FileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({tr("Pdf files (*.pdf *.PDF)"), tr("All files (*)")});
    // When the field already holds a path, the chooser opens in its folder with that file
    // preselected.
    const QFileInfo current(pdf->line->text().trimmed());
    if (!pdf->line->text().trimmed().isEmpty()) {
        dialog.setDirectory(current.absolutePath());
        dialog.selectFile(current.fileName());
    }
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        pdf->line->setText(dialog.selectedFiles().front());
    }
}

void EditorFormDialog::FitToScreen(QWidget* content) {
    // The form at its natural size, but never larger than the screen: beyond that it scrolls.
    // The text areas' own size hints are large; their minimum heights are the lines they are
    // meant to show.
    const QSize least = content->minimumSizeHint();
    // Natural width is the size hint capped at 5/4 of the minimum, never below the minimum. With a
    // minimum of 600 and a hint of 900, it is 750. Height is the minimum height.
    const QSize natural(
        std::max(std::min(content->sizeHint().width(), least.width() * 5 / 4), least.width()),
        least.height());
    const QScreen* shown = parentWidget() ? parentWidget()->screen() : screen();
    const QRect available = shown ? shown->availableGeometry() : QRect(0, 0, 1024, 768);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The height the dialog needs beyond the scroll area: heading, buttons and spacing.
    const int chrome = sizeHint().height() - m_scroll->sizeHint().height();
    // At most 95% of the screen width, less the dialog's left and right margins.
    const int maxWidth = available.width() * 19 / 20 - 2 * layout()->contentsMargins().left();
    const int maxHeight = available.height() * 9 / 10 - std::max(0, chrome);
    const bool tooTall = natural.height() > maxHeight;
    const bool tooWide = natural.width() > maxWidth;
    // A scroll bar in one direction takes room in the other, so that extent grows by the bar's
    // width when the other overflows.
    const int width = std::min(natural.width() + (tooTall ? bar : 0), maxWidth);
    const int height = std::min(natural.height() + (tooWide ? bar : 0), maxHeight);
    // The scroll area's minimum is raised so adjustSize grows the dialog to exactly this size.
    m_scroll->setMinimumSize(std::max(width, 0), std::max(height, 0));
    adjustSize();
    // Later the user may make it smaller; the area scrolls then.
    m_scroll->setMinimumSize(std::min(width, content->minimumSizeHint().width()) / 2,
                             std::min(height, content->minimumSizeHint().height()) / 2);
}

} // namespace vellox::ui
