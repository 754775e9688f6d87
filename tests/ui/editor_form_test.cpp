// Bibliant - personal reference manager.
// The title editor forms, the journal chooser and the colour chooser, driven from the keyboard
// on the offscreen platform: each kind's form with its fields, what OK and Cancel hand back,
// the Tab order and the mnemonics, the journal list in batches, the colours through the
// application into the colours file, and the whole way from the New command to the stored
// title. Screenshots of every form and chooser go to build/screenshots/.
#include "app/VELLOXDlg.h"
#include "app/command_ids.h"
#include "app/vellox_lib.h"
#include "platform/messages.h"
#include "platform/worker.h"
#include "qt_test_support.h"
#include "store/CTitle.h"
#include "support/test_support.h"
#include "ui/colour_dialog.h"
#include "ui/editor_form.h"
#include "ui/journal_chooser.h"
#include "ui/qt_main_thread.h"
#include "ui/qt_text.h"
#include "ui/qt_ui.h"

#include <QAccessible>
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace vellox;
using namespace vellox::ui;
using vellox::test::CheckDialog;
using vellox::test::FocusOf;
using vellox::test::Screenshot;

namespace {

// The seven record kinds whose keywords the data-driven form test walks; each kind yields two
// rows, one at the default font and one at the large font.
constexpr std::u16string_view kKinds[] = {u"article", u"book",    u"thesis", u"title",
                                          u"confpro", u"traport", u"data"};

// Runs `act` once a modal dialog named `name` is the active one (polled on the event loop), so
// that a dialog opened from inside another dialog is told apart from it.
void WhenDialog(const QString& name, std::function<void(QWidget*)> act) {
    // The timer is parented to the application, not to a caller, so it keeps polling after
    // WhenDialog returns. That matters because the caller next opens a modal dialog whose exec
    // loop blocks until the dialog closes.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    // The name is checked on each tick, so a still-active outer dialog does not set off a handler
    // meant for a nested one. A handler can therefore be installed before the dialog it waits for
    // exists.
    QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible() || dialog->objectName() != name) {
            return;
        }
        // Stopping before running `act` makes each handler fire at most once. deleteLater frees
        // the timer only after the slot returns, because deleting it inside its own timeout would
        // be unsafe.
        timer->stop();
        timer->deleteLater();
        // The dialog is activated and pending events are handled first, so the keystrokes that
        // `act` sends reach the dialog's focused widget and not the window that was active before.
        dialog->activateWindow();
        QApplication::processEvents();
        act(dialog);
    });
    timer->start();
}

// Sends the key to whatever widget has focus inside `dialog`, just as a real keystroke would land,
// rather than to the dialog itself.
void Press(QWidget* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(FocusOf(dialog), key, modifiers);
}

// The form the core opens on a record: its full field list with the values.
EditorForm FormOf(const CTitle& record, const std::u16string& caption = u"Edit") {
    // The form is filled only from the record, so a copy of it made before editing can be compared
    // field by field with the edited form afterwards.
    EditorForm form;
    form.caption = caption;
    form.kindName = record.GetTypeName();
    form.kindKeyword = record.GetTypeKeyword();
    form.colour = record.Colour();
    // Fields keep the order GetFieldNames gives, and the dialog's layout and Tab order follow that
    // order.
    for (const std::u16string& name : record.GetFieldNames(false)) {
        form.fields.emplace_back(name, record.GetField(name));
    }
    return form;
}

// Finds a field by name with a linear search over the form's (name, value) pairs; the first match
// wins.
std::u16string FieldOf(const EditorForm& form, std::u16string_view name) {
    for (const auto& [field, value] : form.fields) {
        if (field == name) {
            return value;
        }
    }
    // A sentinel that no real field holds, so a field that is absent never compares equal to an
    // empty value.
    return u"<missing>";
}

// Aborts the whole run instead of failing one check, because every later call on the dialog would
// dereference a null pointer.
EditorFormDialog* FormDialog(QWidget* dialog) {
    auto* form = qobject_cast<EditorFormDialog*>(dialog);
    if (!form) {
        qFatal("not an editor form");
    }
    return form;
}

// A journal list held in memory; `loaded` entries are visible while `loading` is set.
class ListJournals : public JournalSource {
public:
    // Tests change `loaded` and `loading` on a live chooser to make a list look as if it were
    // still arriving.
    std::vector<JournalChoice> entries;
    int loaded = -1; // all
    bool loading = false;

    // For example, with 1,200 entries and loaded = 900 the source reports 900; with loaded = -1 it
    // reports all 1,200.
    int Count() const override { return loaded < 0 ? static_cast<int>(entries.size()) : loaded; }
    bool Entry(int index, JournalChoice& entry) const override {
        // Bounds are checked against Count, not against the vector's size, so entries past
        // `loaded` stay out of reach until `loaded` is raised.
        if (index < 0 || index >= Count()) {
            return false;
        }
        entry = entries[static_cast<size_t>(index)];
        return true;
    }
    bool Loading() const override { return loading; }
};

// 1,200 made-up journals, every tenth a proceedings, with the real entries the tests pick.
ListJournals SampleJournals() {
    // Every made-up entry uses its title for the first two members, has an abbreviation "J Top n"
    // and has an empty ISSN, so searches can be predicted from the index alone.
    ListJournals list;
    for (int i = 0; i < 1200; ++i) {
        const QString n = QString::number(i);
        // Indices 5, 15, …, 1195 are proceedings, which makes 120 of the 1,200.
        const bool proceedings = i % 10 == 5;
        const QString title = proceedings ? QStringLiteral("Proceedings of Meeting ") + n
                                          : QStringLiteral("Journal of Topic ") + n;
        list.entries.push_back({FromQString(title), FromQString(title),
                                FromQString(QStringLiteral("J Top ") + n), u""});
    }
    // Both replaced indices end in 0 and so were journals. Entry 700 stays a journal, while entry
    // 1100 becomes a proceedings and leaves the Topic 11xx range. The chooser tests count on both
    // facts.
    list.entries[700] = {u"Lancet (London, England)", u"Lancet", u"Lancet", u"0140-6736"};
    list.entries[1100] = {u"AIP Conference Proceedings", u"AIP Conference Proceedings",
                          u"AIP Conf. Proc.", u"0094-243X"};
    return list;
}

// Errors from SetField are collected but ignored; the tests below check the resulting values
// instead. Authors are given in the short form, and the form later shows them as "Smith, J. A."
// after the record has normalised them.
std::unique_ptr<CTitle> FilledRecord(std::u16string_view keyword) {
    std::unique_ptr<CTitle> record = CreateTitleByKeyword(keyword);
    std::u16string error;
    record->SetField(u"Title", u"Heart failure in mice", error);
    record->SetField(u"Authors", u"Smith JA\nJones B", error);
    record->SetField(u"Year", u"1995", error);
    record->SetField(u"Notes", u"read again", error);
    return record;
}

// The name assistive technology reads for a widget.
QString NameOf(QWidget* widget) {
    // A null interface yields an empty name, so a widget with no accessible interface shows up as
    // "" in the Tab walk.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// The letter a label or button answers to with Alt, lower case; none when it has none.
QChar MnemonicOf(const QString& text) {
    // The loop stops one character short, so a trailing lone '&' marks nothing. For "To&m &&
    // Jerry" the first '&' gives 'm' and the loop returns before it reaches the "&&" pair.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'&') {
            // "&&" is an escaped literal ampersand, so both characters are stepped over and the
            // search goes on after them.
            if (text[i + 1] == u'&') {
                ++i;
                continue;
            }
            return text[i + 1].toLower();
        }
    }
    return {};
}

} // namespace

// Each slot drives real modal dialogs through QtUi. WhenDialog handlers are queued before the
// blocking call, and checks inside a handler run while the dialog is open.
class EditorFormTest : public QObject {
    Q_OBJECT

private slots:
    // Each case starts, and after each case ends, at the default font, so a case that switches to
    // the large font cannot leak its larger sizes into the next one.
    void initTestCase() { test::UseDefaultFont(); }
    void cleanup() { test::UseDefaultFont(); }

    // Reserved letters "oC" stand for OK and Cancel and are treated without regard to case. A
    // label whose only letters are taken comes back unmarked, and a literal '&' is doubled so that
    // it is not read as a mark.
    void mnemonicsAreUniqueAndSkipTakenLetters() {
        const std::vector<QString> marked =
            WithMnemonics({QStringLiteral("Title:"), QStringLiteral("Authors:"),
                           QStringLiteral("Journal Abbreviation:"), QStringLiteral("Journal:"),
                           QStringLiteral("Tom & Jerry"), QStringLiteral("ttt")},
                          QStringLiteral("oC"));
        QCOMPARE(marked[0], QStringLiteral("&Title:"));
        QCOMPARE(marked[1], QStringLiteral("&Authors:"));
        QCOMPARE(marked[2], QStringLiteral("&Journal Abbreviation:"));
        QCOMPARE(marked[3], QStringLiteral("Jo&urnal:"));     // j taken, o reserved
        QCOMPARE(marked[4], QStringLiteral("To&m && Jerry")); // t, j taken, o reserved
        QCOMPARE(marked[5], QStringLiteral("ttt"));           // no free letter
        // Word initials go round first: the later "Notes:" keeps its N.
        const std::vector<QString> later =
            WithMnemonics({QStringLiteral("Correspondence Address:"), QStringLiteral("Notes:")},
                          QStringLiteral("coa"));
        // The Correspondence label's initial C is reserved, and so is the A of Address. It
        // therefore falls back to a later letter, r, and only after every label's word initials
        // have been tried.
        QCOMPARE(later[0], QStringLiteral("Co&rrespondence Address:"));
        QCOMPARE(later[1], QStringLiteral("&Notes:"));
    }

    // The rows come in pairs, "article" and "article large", so that each kind's screenshot is
    // taken at both font sizes.
    void eachKindOpensWithItsFields_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("large");
        for (std::u16string_view kind : kKinds) {
            QTest::newRow(qPrintable(ToQString(kind))) << ToQString(kind) << false;
            QTest::newRow(qPrintable(ToQString(kind) + QStringLiteral(" large")))
                << ToQString(kind) << true;
        }
    }

    // The form is cancelled with Escape, so EditRecord must return false. The checks made inside
    // the handler are the point of the case.
    void eachKindOpensWithItsFields() {
        QFETCH(QString, keyword);
        QFETCH(bool, large);
        if (large) {
            test::UseLargeFont();
        }
        std::unique_ptr<CTitle> record = FilledRecord(FromQString(keyword));
        EditorForm form = FormOf(*record, u"New");
        // The journal list is kept in a local that outlives EditRecord, because the form holds
        // only a pointer to it.
        const ListJournals journals = SampleJournals();
        form.journals = &journals;
        QtUi ui;
        // Captures by reference are safe here, since EditRecord below blocks until the handler has
        // closed the dialog.
        WhenDialog(QStringLiteral("EditorForm"), [&](QWidget* dialog) {
            EditorFormDialog* editor = FormDialog(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("New"));
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("kind"))->text(),
                     ToQString(record->GetTypeName()));
            for (const std::u16string& name : record->GetFieldNames(false)) {
                QWidget* edit = editor->FieldWidget(name);
                QVERIFY2(edit, qPrintable(ToQString(name)));
                QCOMPARE(edit->accessibleName(), ToQString(name));
                // Only these four fields get a multi-line editor and every other field gets a
                // single-line one, so the widget type decides whether Enter makes a new line or
                // means OK.
                const bool multiLine = name == u"Authors" || name == u"Editors" ||
                                       name == u"Abstract" || name == u"Notes";
                QCOMPARE(qobject_cast<QPlainTextEdit*>(edit) != nullptr, multiLine);
                QCOMPARE(qobject_cast<QLineEdit*>(edit) != nullptr, !multiLine);
            }
            QCOMPARE(editor->FieldText(u"Authors"), QStringLiteral("Smith, J. A.\nJones, B."));
            QCOMPARE(editor->FieldText(u"Notes"), QStringLiteral("read again"));
            // Only article and confpro get a chooser button; every other kind must have none.
            const bool chooser =
                keyword == QStringLiteral("article") || keyword == QStringLiteral("confpro");
            QCOMPARE(editor->JournalButton() != nullptr, chooser);
            // Every label's letter is its own, and none takes OK's or Cancel's.
            QSet<QChar> letters{u'o', u'c'};
            // OK's and Cancel's letters are seeded first, so any label that repeats a letter, or
            // uses o or c, fails with its text shown.
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                const QChar letter = MnemonicOf(label->text());
                if (!letter.isNull()) {
                    QVERIFY2(!letters.contains(letter), qPrintable(label->text()));
                    letters.insert(letter);
                }
            }
            // The form fits the screen; what does not fit scrolls.
            const QRect screen = dialog->screen()->availableGeometry();
            // The size is checked against the available geometry of the dialog's own screen, which
            // holds even with the large font because the fields scroll.
            QVERIFY(dialog->height() <= screen.height());
            QVERIFY(dialog->width() <= screen.width());
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("editor_") + keyword +
                                   (large ? QStringLiteral("_large_font") : QString()));
            // Escape ends the modal loop, which lets EditRecord return to the check below.
            Press(dialog, Qt::Key_Escape);
        });
        // Cancel gives false whatever the form showed.
        QVERIFY(!ui.EditRecord(form));
    }

    // The form is started from a copy called `before`, so every field that was left untouched can
    // be checked as unchanged after OK.
    void typingAndOkWritesBackOnlyWhatChanged() {
        std::unique_ptr<CTitle> record = FilledRecord(u"article");
        std::u16string error;
        record->SetField(u"ISSN", u"0007-1323", error);
        // ISSN is given a second line here. The form shows it on one line, and it must still come
        // back with its line break if it was not edited.
        record->SetField(u"ISSN", u"1365-2168", error, true); // two lines
        record->SetField(u"Correspondence Address/Affiliations", u"Leeds", error);
        // This snapshot is taken after all the SetField calls, so it holds the values as the
        // record stored them, including the trailing line break on Notes.
        const EditorForm before = FormOf(*record);
        EditorForm form = before;
        QtUi ui;
        WhenDialog(QStringLiteral("EditorForm"), [](QWidget* dialog) {
            EditorFormDialog* editor = FormDialog(dialog);
            // The first field has focus when the form opens, so typing can begin at once.
            QCOMPARE(FocusOf(dialog), editor->FieldWidget(u"Title"));
            // Ctrl+A selects the old title, so the keystrokes that follow replace it instead of
            // being appended to it.
            QTest::keyClick(FocusOf(dialog), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(FocusOf(dialog), QStringLiteral("Heart failure in rats"));
            Press(dialog, Qt::Key_Tab);
            QCOMPARE(FocusOf(dialog), editor->FieldWidget(u"Authors"));
            // Ctrl+End puts the cursor after the last author, so the Return below starts a new
            // third line.
            QTest::keyClick(FocusOf(dialog), Qt::Key_End, Qt::ControlModifier);
            // This Return goes to a multi-line editor, where it inserts a line break; the check
            // below proves the dialog did not close.
            Press(dialog, Qt::Key_Return); // a new line in the authors, not OK
            QVERIFY(dialog->isVisible());
            QTest::keyClicks(FocusOf(dialog), QStringLiteral("Brown C"));
            // Enter in a line field is OK.
            editor->FieldWidget(u"Pages")->setFocus();
            QTest::keyClicks(FocusOf(dialog), QStringLiteral("345-51"));
            // In the single-line Pages field, Return triggers the default OK button and closes the
            // dialog.
            Press(dialog, Qt::Key_Return);
        });
        // OK gives true and writes the edits back into `form`.
        QVERIFY(ui.EditRecord(form));
        QCOMPARE(FieldOf(form, u"Title"), std::u16string(u"Heart failure in rats"));
        QCOMPARE(FieldOf(form, u"Authors"), std::u16string(u"Smith, J. A.\nJones, B.\nBrown C"));
        QCOMPARE(FieldOf(form, u"Pages"), std::u16string(u"345-51"));
        // The fields left alone come back exactly as they went in: the notes with the line
        // break storing added, the ISSN of two lines that its line showed as one.
        for (std::u16string_view name : {u"Year", u"Notes", u"ISSN", u"Journal", u"Abstract",
                                         u"Correspondence Address/Affiliations", u"Pdf"}) {
            // Each untouched field must match the snapshot exactly, which shows that only edited
            // widgets are read back.
            QCOMPARE(FieldOf(form, name), FieldOf(before, name));
        }
        // The snapshot held Notes with the line break that storing added, and an unedited field
        // keeps that break.
        QCOMPARE(FieldOf(form, u"Notes"), std::u16string(u"read again\n"));
        QVERIFY(FieldOf(form, u"ISSN").find(u'\n') != std::u16string::npos);
        QCOMPARE(form.colour, before.colour);
    }

    // The check is that the trailing break storing adds to notes is not doubled once the notes
    // have been edited and stored again.
    void editedNotesDoNotGrowALineBreak() {
        std::unique_ptr<CTitle> record = FilledRecord(u"title");
        EditorForm form = FormOf(*record);
        QtUi ui;
        WhenDialog(QStringLiteral("EditorForm"), [](QWidget* dialog) {
            QWidget* notes = FormDialog(dialog)->FieldWidget(u"Notes");
            notes->setFocus();
            QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(notes, QStringLiteral(", twice"));
            // OK is triggered with Space on its button, because Return inside the multi-line Notes
            // would only add a new line.
            QTest::keyClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                            Qt::Key_Space);
        });
        QVERIFY(ui.EditRecord(form));
        std::u16string error;
        // Writing the form's value back through SetField must leave exactly one trailing break:
        // "read again, twice\n", not two.
        QVERIFY(record->SetField(u"Notes", FieldOf(form, u"Notes"), error));
        QCOMPARE(record->GetField(u"Notes"), std::u16string(u"read again, twice\n"));
    }

    // Notes held as RTF are shown as their plain text. The raw RTF comes back untouched unless the
    // user changed the notes, and then the plain text is returned.
    void richNotesShowAsTextAndStayRichUnlessEdited() {
        std::unique_ptr<CTitle> record = CreateTitleByKeyword(u"data");
        std::u16string error;
        record->SetField(u"Title", u"Trial data", error);
        record->SetField(u"Notes", u"{\\rtf1\\ansi Read {\\b twice}.\\par }", error);
        // The stored RTF is kept so the first round trip can be compared against it byte for byte.
        const std::u16string rich = record->GetField(u"Notes");
        EditorForm form = FormOf(*record);
        QtUi ui;
        WhenDialog(QStringLiteral("EditorForm"), [](QWidget* dialog) {
            // "{\b twice}" is displayed as plain "twice", with the markup gone.
            QCOMPARE(FormDialog(dialog)->FieldText(u"Notes"), QStringLiteral("Read twice."));
            Press(dialog, Qt::Key_Return);
        });
        QVERIFY(ui.EditRecord(form));
        // Unedited, the notes come back as the stored RTF rather than as the plain text that was
        // shown.
        QCOMPARE(FieldOf(form, u"Notes"), rich);

        WhenDialog(QStringLiteral("EditorForm"), [](QWidget* dialog) {
            QWidget* notes = FormDialog(dialog)->FieldWidget(u"Notes");
            notes->setFocus();
            QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(notes, QStringLiteral(" Then file."));
            // Focus moves to the single-line Title before Return, so Return acts as OK instead of
            // adding a line to the notes.
            FormDialog(dialog)->FieldWidget(u"Title")->setFocus();
            Press(dialog, Qt::Key_Return);
        });
        QVERIFY(ui.EditRecord(form));
        // Once edited, the RTF is replaced by the plain text that was shown, plus what was typed.
        QCOMPARE(FieldOf(form, u"Notes"), std::u16string(u"Read twice. Then file."));
    }

    // Typing into two fields and then pressing Escape must leave every value in `form` as it was.
    void cancelLeavesTheForm() {
        std::unique_ptr<CTitle> record = FilledRecord(u"book");
        const EditorForm before = FormOf(*record);
        EditorForm form = before;
        QtUi ui;
        WhenDialog(QStringLiteral("EditorForm"), [](QWidget* dialog) {
            // The typing lands in the first focused field and, after Tab, in the next one, so both
            // kinds of editor are dirtied before Cancel.
            QTest::keyClicks(FocusOf(dialog), QStringLiteral("zzz"));
            Press(dialog, Qt::Key_Tab);
            QTest::keyClicks(FocusOf(dialog), QStringLiteral("Doe J"));
            Press(dialog, Qt::Key_Escape);
        });
        // Cancel gives false, and the form's fields equal the snapshot exactly.
        QVERIFY(!ui.EditRecord(form));
        QCOMPARE(form.fields, before.fields);
    }

    // This walks 19 Tab stops, which must equal the length of the expected list, and then checks
    // that a label's Alt letter moves focus to its field.
    void tabFollowsTheLayoutAndLettersReachTheFields() {
        std::unique_ptr<CTitle> record = FilledRecord(u"article");
        EditorForm form = FormOf(*record);
        const ListJournals journals = SampleJournals();
        form.journals = &journals;
        QtUi ui;
        QStringList visited;
        WhenDialog(QStringLiteral("EditorForm"), [&](QWidget* dialog) {
            // Each focus is recorded by accessible name before the Tab moves it on, so the first
            // entry is the widget focused on open.
            for (int i = 0; i < 19; ++i) {
                visited << NameOf(FocusOf(dialog));
                Press(dialog, Qt::Key_Tab);
            }
            // Alt and the letter of "Year:" go to the year.
            QLabel* yearLabel = nullptr;
            // The Year label is found by its buddy, not by its text, because the text carries a
            // mnemonic mark that WithMnemonics places.
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                if (label->buddy() == FormDialog(dialog)->FieldWidget(u"Year")) {
                    yearLabel = label;
                }
            }
            QVERIFY(yearLabel);
            const QChar letter = MnemonicOf(yearLabel->text());
            QVERIFY(!letter.isNull());
            // The letter is sent as Alt plus the key on the dialog itself, the way a shortcut
            // reaches a window.
            QTest::keyClick(dialog, letter.toLatin1(), Qt::AltModifier);
            QCOMPARE(FocusOf(dialog), FormDialog(dialog)->FieldWidget(u"Year"));
            Press(dialog, Qt::Key_Escape);
        });
        QVERIFY(!ui.EditRecord(form));
        // Buttons sit right after the field they serve: the journal chooser after Journal, and the
        // Pdf browser after Pdf. Colour, OK and Cancel come last.
        const QStringList expected = {QStringLiteral("Title"),
                                      QStringLiteral("Authors"),
                                      QStringLiteral("Journal"),
                                      QStringLiteral("Journal List..."),
                                      QStringLiteral("Journal Abbreviation"),
                                      QStringLiteral("ISSN"),
                                      QStringLiteral("Year"),
                                      QStringLiteral("Volume"),
                                      QStringLiteral("Issue"),
                                      QStringLiteral("Pages"),
                                      QStringLiteral("Editors"),
                                      QStringLiteral("Pdf"),
                                      QStringLiteral("Browse for the Pdf file"),
                                      QStringLiteral("Correspondence Address/Affiliations"),
                                      QStringLiteral("Abstract"),
                                      QStringLiteral("Notes"),
                                      QStringLiteral("Colour"),
                                      QStringLiteral("OK"),
                                      QStringLiteral("Cancel")};
        QCOMPARE(visited.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // remove strips mnemonic marks from the recorded name in place; for example "&Title"
            // is compared as "Title".
            QVERIFY2(visited[i].remove(u'&') == expected[i],
                     qPrintable(visited[i] + QStringLiteral(" != ") + expected[i]));
        }
    }

    // Pdf is preset to a file in the temporary folder so the file dialog opens there. A bare file
    // name typed into the dialog then resolves against that folder.
    void pdfButtonPicksTheFile() {
        test::TempDir dir;
        test::WriteFile(dir.path() / "paper one.pdf", "%PDF-1.4");
        std::unique_ptr<CTitle> record = FilledRecord(u"book");
        std::u16string error;
        QVERIFY(record->SetField(u"Pdf", test::U16((dir.path() / "old.pdf").string()), error));
        EditorForm form = FormOf(*record);
        QtUi ui;
        WhenDialog(QStringLiteral("EditorForm"), [&](QWidget* dialog) {
            // The file dialog's handler is queued before the click, because click() blocks in the
            // file dialog's modal loop. The Return below reaches the editor only after the file
            // dialog has closed.
            WhenDialog(QStringLiteral("FileDialog"), [](QWidget* files) {
                // The chooser opens in the folder of the file named so far.
                auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                name->clear();
                QTest::keyClicks(name, QStringLiteral("paper one.pdf"));
                QTest::keyClick(name, Qt::Key_Return);
            });
            // The file dialog's name field is the Qt file dialog's own "fileNameEdit", which
            // requires the non-native Qt dialog.
            dialog->findChild<QPushButton*>(QStringLiteral("browsePdf"))->click();
            Press(dialog, Qt::Key_Return);
        });
        QVERIFY(ui.EditRecord(form));
        // The full path in the temporary folder is written back, which shows the name was resolved
        // against the folder opened.
        QCOMPARE(FieldOf(form, u"Pdf"), test::U16((dir.path() / "paper one.pdf").string()));
    }

    // Both choosers are drawn at the large font and checked; the colour dialog is cancelled, so
    // ChooseColour returns false.
    void choosersGrowWithALargeFont() {
        test::UseLargeFont();
        const ListJournals journals = SampleJournals();
        JournalChooserDialog chooser(journals, JournalChooserDialog::Offer::Journals, nullptr);
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        CheckDialog(&chooser);
        Screenshot(&chooser, QStringLiteral("journal_chooser_large_font"));
        chooser.close();
        QtUi ui;
        // Sixteen custom colour slots, all zero, are passed in and out; the colour dialog test
        // further down shows how they are filled.
        std::array<uint32_t, 16> custom{};
        WhenDialog(QStringLiteral("ColourDialog"), [](QWidget* dialog) {
            CheckDialog(dialog);
            Screenshot(dialog, QStringLiteral("colour_chooser_large_font"));
            Press(dialog, Qt::Key_Escape);
        });
        // 0xC0C0C0 is the initial colour; Escape gives false.
        QVERIFY(!ui.ChooseColour(0xC0C0C0, custom));
    }

    // The source starts as 900 visible entries with loading still set, then becomes complete; the
    // chooser must pick up the rest without being reopened.
    void chooserFillsInBatchesAndFiltersAsTyped() {
        ListJournals journals = SampleJournals();
        journals.loaded = 900;
        journals.loading = true; // the list is still arriving
        JournalChooserDialog chooser(journals, JournalChooserDialog::Offer::Journals, nullptr);
        // A one-millisecond tick makes each later batch arrive almost at once, so the QTRY waits
        // stay short.
        chooser.SetTickInterval(1);
        // The first batch is there at once.
        QCOMPARE(chooser.Model()->rowCount(), JournalListModel::kBatchSize);
        // The model stops at 900, which is all the source reports so far.
        QTRY_COMPARE(chooser.Model()->rowCount(), 900);
        // Filling stays true while the source says it is loading, even though every visible row is
        // already in the model.
        QVERIFY(chooser.Filling()); // waits for the rest of the list
        journals.loaded = -1;
        journals.loading = false;
        QTRY_VERIFY(!chooser.Filling());
        QCOMPARE(chooser.Model()->rowCount(), 1200);

        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        auto* find = chooser.findChild<QLineEdit*>(QStringLiteral("find"));
        QCOMPARE(FocusOf(&chooser), find);
        QTest::keyClicks(find, QStringLiteral("topic 11"));
        // Topic 11 and 110-119 and 1100-1199 but for the proceedings and entry 1100.
        QCOMPARE(chooser.ShownCount(), 1 + 9 + 89);
        // The count traced from the sample: "Topic 11" itself, 110–119 without 115, and 1100–1199
        // without its ten proceedings and entry 1100. That gives 1 + 9 + 89 = 99, and the match
        // ignores case.
        QTest::keyClick(find, Qt::Key_Down);
        QCOMPARE(chooser.Chosen()->title, std::u16string(u"Journal of Topic 110"));
        // The abbreviation is searched too.
        find->clear();
        QTest::keyClicks(find, QStringLiteral("LANCET"));
        QCOMPARE(chooser.ShownCount(), 1);
        QCOMPARE(chooser.Chosen()->issn, std::u16string(u"0140-6736"));
        find->clear();
        QTest::keyClicks(find, QStringLiteral("no such journal"));
        QCOMPARE(chooser.ShownCount(), 0);
        QVERIFY(!chooser.Chosen());
        // With no row chosen, Return must not close the chooser.
        QTest::keyClick(find, Qt::Key_Return); // nothing to take: the chooser stays
        QVERIFY(chooser.isVisible());
    }

    // Only entries with "Proceedings" in their display text may appear when proceedings are
    // offered.
    void proceedingsChooserListsOnlyProceedings() {
        const ListJournals journals = SampleJournals();
        JournalChooserDialog chooser(journals, JournalChooserDialog::Offer::Proceedings, nullptr);
        chooser.SetTickInterval(1);
        QTRY_VERIFY(!chooser.Filling());
        // 120 entries ending in 5, plus the replaced entry 1100, make 121.
        QCOMPARE(chooser.Model()->rowCount(), 121); // entry 1100 took a journal's place
        for (int row = 0; row < chooser.Model()->rowCount(); ++row) {
            QVERIFY(chooser.Model()
                        ->data(chooser.Model()->index(row, 0), Qt::DisplayRole)
                        .toString()
                        .contains(QStringLiteral("Proceedings")));
        }
    }

    // The chooser's pick fills Journal, the abbreviation and ISSN together; a later Escape in the
    // chooser leaves them unchanged.
    void articleTakesAJournalFromTheChooser() {
        std::unique_ptr<CTitle> record = FilledRecord(u"article");
        EditorForm form = FormOf(*record, u"New");
        const ListJournals journals = SampleJournals();
        form.journals = &journals;
        QtUi ui;
        WhenDialog(QStringLiteral("EditorForm"), [&](QWidget* dialog) {
            EditorFormDialog* editor = FormDialog(dialog);
            // The chooser's handler is queued before the button is pressed, because pressing it
            // blocks in the chooser's modal loop.
            WhenDialog(QStringLiteral("JournalChooser"), [](QWidget* chooser) {
                QTRY_VERIFY(!static_cast<JournalChooserDialog*>(chooser)->Filling());
                QTest::keyClicks(FocusOf(chooser), QStringLiteral("lanc"));
                CheckDialog(chooser);
                Press(chooser, Qt::Key_Return);
            });
            // The button is focused and then pressed with Space, so the chooser is reached by
            // keyboard alone.
            editor->JournalButton()->setFocus();
            // The checks below run once the chooser has closed and its values have been copied
            // into the form's fields.
            Press(dialog, Qt::Key_Space);
            QCOMPARE(editor->FieldText(u"Journal"), QStringLiteral("Lancet"));
            QCOMPARE(editor->FieldText(u"Journal Abbreviation"), QStringLiteral("Lancet"));
            QCOMPARE(editor->FieldText(u"ISSN"), QStringLiteral("0140-6736"));
            // Escape in the chooser changes nothing.
            WhenDialog(QStringLiteral("JournalChooser"), [](QWidget* chooser) {
                QTest::keyClicks(FocusOf(chooser), QStringLiteral("topic 3"));
                Press(chooser, Qt::Key_Escape);
            });
            // The second press opens the chooser again for the Escape handler queued just above.
            Press(dialog, Qt::Key_Space);
            QCOMPARE(editor->FieldText(u"Journal"), QStringLiteral("Lancet"));
            editor->FieldWidget(u"Title")->setFocus();
            Press(dialog, Qt::Key_Return);
        });
        QVERIFY(ui.EditRecord(form));
        QCOMPARE(FieldOf(form, u"Journal"), std::u16string(u"Lancet"));
        QCOMPARE(FieldOf(form, u"ISSN"), std::u16string(u"0140-6736"));
    }

    // For confpro the same button reads "Proceedings List...", lists proceedings only, and fills
    // Series Title. Conference is left empty.
    void proceedingsTakeTheirSeriesFromTheChooser() {
        std::unique_ptr<CTitle> record = FilledRecord(u"confpro");
        EditorForm form = FormOf(*record, u"New");
        const ListJournals journals = SampleJournals();
        form.journals = &journals;
        QtUi ui;
        WhenDialog(QStringLiteral("EditorForm"), [&](QWidget* dialog) {
            EditorFormDialog* editor = FormDialog(dialog);
            QCOMPARE(editor->JournalButton()->text().remove(u'&'),
                     QStringLiteral("Proceedings List..."));
            WhenDialog(QStringLiteral("JournalChooser"), [](QWidget* chooser) {
                QCOMPARE(chooser->windowTitle(), QStringLiteral("Proceedings"));
                QTRY_VERIFY(!static_cast<JournalChooserDialog*>(chooser)->Filling());
                QTest::keyClicks(FocusOf(chooser), QStringLiteral("aip"));
                Press(chooser, Qt::Key_Return);
            });
            // click() is used here instead of the keyboard, and it also blocks until the chooser
            // closes.
            editor->JournalButton()->click();
            QCOMPARE(editor->FieldText(u"Series Title"),
                     QStringLiteral("AIP Conference Proceedings"));
            Press(dialog, Qt::Key_Return);
        });
        QVERIFY(ui.EditRecord(form));
        QCOMPARE(FieldOf(form, u"Series Title"), std::u16string(u"AIP Conference Proceedings"));
        // The chosen name goes to Series Title, not Conference, which stays empty.
        QCOMPARE(FieldOf(form, u"Conference"), std::u16string());
    }

    // The form's colour button goes through a callback to the application's ChooseColour. The
    // custom colours set in the dialog then reach the colours file.
    void colourButtonChoosesThroughTheApplication() {
        test::IsolatedEnvironment environment;
        QtMainThread mainThread;
        QtUi ui;
        Cvellox_libApp app(ui, mainThread);
        // Colours are packed as 0x00BBGGRR, so 0x5096FF is red FF, green 96, blue 50. The dialog's
        // check that custom colour 0 reads (255, 150, 80) relies on this.
        app.Colours().custom[0] = 0x5096FF; // red 255, green 150, blue 80
        uint32_t colourOfTheApp = 0;
        std::unique_ptr<CTitle> record = FilledRecord(u"thesis");
        EditorForm form = FormOf(*record);
        // The callback returns nothing on cancel, which makes the form keep the colour it showed.
        // On OK it records the result so the check can see that it came from the application.
        form.chooseColour = [&](uint32_t initial) -> std::optional<uint32_t> {
            uint32_t colour = initial;
            if (!app.ChooseColour(colour)) {
                return std::nullopt;
            }
            colourOfTheApp = colour;
            return colour;
        };
        WhenDialog(QStringLiteral("EditorForm"), [&](QWidget* dialog) {
            EditorFormDialog* editor = FormDialog(dialog);
            WhenDialog(QStringLiteral("ColourDialog"), [](QWidget* chooser) {
                auto* colours = qobject_cast<QColorDialog*>(chooser);
                // The initial colour comes from the record; 0xC0C0C0 is shown as (192, 192, 192).
                QCOMPARE(colours->currentColor(), QColor(192, 192, 192));
                QCOMPARE(QColorDialog::customColor(0), QColor(255, 150, 80));
                CheckDialog(chooser);
                Screenshot(chooser, QStringLiteral("colour_chooser"));
                // Custom colour 1 is set inside the dialog, and the application must read it back
                // into its own settings.
                QColorDialog::setCustomColor(1, QColor(1, 2, 3));
                colours->setCurrentColor(QColor(10, 20, 30));
                Press(chooser, Qt::Key_Return);
            });
            editor->ColourButton()->setFocus();
            Press(dialog, Qt::Key_Space);
            // (10, 20, 30) packs as 0x1E140A, red in the low byte. The tooltip shows the same
            // colour as #0a141e in red-green-blue order.
            QCOMPARE(editor->Colour(), 0x1E140Au);
            QCOMPARE(editor->ColourButton()->toolTip(), QStringLiteral("#0a141e"));
            // Cancel keeps the colour shown.
            WhenDialog(QStringLiteral("ColourDialog"), [](QWidget* chooser) {
                static_cast<QColorDialog*>(chooser)->setCurrentColor(Qt::red);
                Press(chooser, Qt::Key_Escape);
            });
            Press(dialog, Qt::Key_Space);
            QCOMPARE(editor->Colour(), 0x1E140Au);
            Press(dialog, Qt::Key_Return); // the colour button is no default: Enter is OK
        });
        QVERIFY(ui.EditRecord(form));
        QCOMPARE(form.colour, 0x1E140Au);
        QCOMPARE(colourOfTheApp, 0x1E140Au);
        // The custom colours went into the colours file and come back in a new application.
        QCOMPARE(app.Colours().custom[1], 0x030201u);
        // The colours file written by the application is reread into a fresh settings object,
        // which shows the values were stored on disk and are not only held in memory.
        ColourSettings reread;
        QVERIFY(LoadColours(app.ColoursFile(), reread));
        QCOMPARE(reread.custom[0], 0x5096FFu);
        QCOMPARE(reread.custom[1], 0x030201u);
        QCOMPARE(reread.last, 0x1E140Au);
    }

    // This runs the whole way: an application started with the shipped journal list, a new
    // library, the New command, the form filled by keyboard, a save question and a folder chooser.
    // It then checks the single stored title.
    void newArticleIsStoredThroughTheCore() {
        test::IsolatedEnvironment environment;
        // The variable is set before Start and cleared at the end, so later cases in the same
        // process do not inherit it.
        qputenv("BIBLIANT_PROGRAM_DIR", VELLOX_BUILD_PROGRAM_DIR);
        QtMainThread mainThread;
        QtUi ui;
        Cvellox_libApp app(ui, mainThread);
        app.Start();
        // The whole list is loaded at once, so the count check and the chooser do not depend on
        // background loading.
        app.JournalLoader()->LoadAll(); // the shipped list, all at once
        QVERIFY2(app.Journals().Count() > 30000, "the shipped journal list");
        CVELLOXDlg dlg(app, ui, mainThread, u"");
        // Any message on the way (the new library's) is answered with Enter.
        auto* answer = new QTimer(qApp);
        answer->setInterval(20);
        // Any modal named "MessageBox" that appears while this timer runs is answered with Return.
        // It stays active until AddNewTitle has returned.
        connect(answer, &QTimer::timeout, [] {
            QWidget* box = QApplication::activeModalWidget();
            if (box && box->isVisible() && box->objectName() == QStringLiteral("MessageBox")) {
                QTest::keyClick(FocusOf(box), Qt::Key_Return);
            }
        });
        answer->start();
        const std::u16string library =
            FromQString(QString::fromStdString((environment.root() / "Bib.library").string()));
        QVERIFY(dlg.CreateLibrary(library));
        // The library is loaded through the dialog's loader slot, and this waits up to 20 seconds
        // for its Done flag. The processEvents call then delivers whatever the load posted back.
        QTRY_VERIFY_WITH_TIMEOUT(dlg.LoaderSlot().Done().IsSet(), 20000);
        QCoreApplication::processEvents();

        bool formSeen = false;
        // Set inside the handler, this shows the form really opened; otherwise AddNewTitle could
        // return without any of the checks running.
        WhenDialog(QStringLiteral("EditorForm"), [&](QWidget* dialog) {
            formSeen = true;
            EditorFormDialog* editor = FormDialog(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("New"));
            WhenDialog(QStringLiteral("JournalChooser"), [](QWidget* chooser) {
                auto* journals = static_cast<JournalChooserDialog*>(chooser);
                // A zero tick lets the chooser take in the whole shipped list as fast as it can,
                // with a 30-second limit.
                journals->SetTickInterval(0);
                QTRY_VERIFY_WITH_TIMEOUT(!journals->Filling(), 30000);
                QVERIFY(journals->Model()->rowCount() > 30000);
                QTest::keyClicks(FocusOf(chooser), QStringLiteral("surg"));
                CheckDialog(chooser);
                Screenshot(chooser, QStringLiteral("journal_chooser"));
                chooser->findChild<QLineEdit*>(QStringLiteral("find"))->clear();
                QTest::keyClicks(FocusOf(chooser), QStringLiteral("Br J Surg"));
                QVERIFY(journals->ShownCount() >= 1);
                Press(chooser, Qt::Key_Return);
            });
            editor->JournalButton()->click();
            QVERIFY(!editor->FieldText(u"Journal").isEmpty());
            editor->FieldWidget(u"Title")->setFocus();
            QTest::keyClicks(FocusOf(dialog), QStringLiteral("Wound healing"));
            Press(dialog, Qt::Key_Tab);
            QTest::keyClicks(FocusOf(dialog), QStringLiteral("Smith JA"));
            editor->FieldWidget(u"Year")->setFocus();
            QTest::keyClicks(FocusOf(dialog), QStringLiteral("1995"));
            editor->FieldWidget(u"Pages")->setFocus();
            QTest::keyClicks(FocusOf(dialog), QStringLiteral("345-51"));
            // The question to save, then the folder chooser, each answered with Enter.
            WhenDialog(QStringLiteral("QuestionBox"), [](QWidget* question) {
                // The folder chooser's handler is queued before Return is pressed on the question,
                // because that Return opens the folder chooser modally.
                WhenDialog(QStringLiteral("LibraryFolderDialog"),
                           [](QWidget* folders) { Press(folders, Qt::Key_Return); });
                Press(question, Qt::Key_Return);
            });
            Press(dialog, Qt::Key_Return);
        });
        // This blocks until the form and every dialog opened from it have closed, driven by the
        // handlers queued above.
        dlg.AddNewTitle(cmd::kKindJournalArticle);
        // The answering timer is stopped and deleted here, because it was parented to the
        // application and would otherwise keep pressing Return in later cases.
        answer->stop();
        delete answer;
        QVERIFY(formSeen);
        QCOMPARE(dlg.Titles().GetCount(), 1);
        const CTitle* stored = dlg.Titles().GetAt(0);
        QCOMPARE(stored->GetField(u"Title"), std::u16string(u"Wound healing"));
        QCOMPARE(stored->GetField(u"Authors"), std::u16string(u"Smith, J. A."));
        // The core stores the short page range "345-51" as "345-351", and the authors in the form
        // "Smith, J. A.".
        QCOMPARE(stored->GetField(u"Pages"), std::u16string(u"345-351"));
        QCOMPARE(stored->GetField(u"Journal Abbreviation"), std::u16string(u"Br J Surg"));
        QVERIFY(!stored->GetField(u"ISSN").empty());
        // End is called explicitly before the environment is torn down.
        app.End();
        qunsetenv("BIBLIANT_PROGRAM_DIR");
    }
};

// Creates the QApplication that the dialogs need and runs every private slot in order.
QTEST_MAIN(EditorFormTest)
#include "editor_form_test.moc"
