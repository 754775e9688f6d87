// Bibliant - personal reference manager.
// The user-interaction port over Qt Widgets.
#include "ui/qt_ui.h"

#include "import/ImportDialog.h"
#include "platform/messages.h"
#include "ui/colour_dialog.h"
#include "ui/dialogs.h"
#include "ui/editor_form.h"
#include "ui/progress_window.h"
#include "ui/qt_text.h"
#include "ui/tray_owner.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace vellox::ui {
namespace {

// Runs `work` on the GUI thread and returns its result; the calling thread waits.
template <typename Work> auto OnGui(Work&& work) -> decltype(work()) {
    // On the GUI thread the work runs directly, since a blocking queued call to one's own thread
    // would never return.
    if (QThread::currentThread() == qApp->thread()) {
        return work();
    }
    using Result = decltype(work());
    if constexpr (std::is_void_v<Result>) {
        // The caller blocks until the GUI thread has run the lambda, so the captured references to
        // its locals stay valid.
        QMetaObject::invokeMethod(
            qApp, [&] { work(); }, Qt::BlockingQueuedConnection);
    } else {
        // The result must be default-constructible to hold the value across the blocking call.
        Result result{};
        QMetaObject::invokeMethod(
            qApp, [&] { result = work(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

QMessageBox::Icon IconOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Question:
        return QMessageBox::Question;
    }
    // A kind outside the four falls through to no icon.
    return QMessageBox::NoIcon;
}

} // namespace

QString QtFileFilter(std::u16string_view filter) {
    const QStringList parts = ToQString(filter).split(u'|');
    QStringList filters;
    // Parts are read in pairs, and a last unpaired part is dropped.
    // "Libraries|*.lib;*.bak|All|*.*" gives "Libraries (*.lib *.bak);;All (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        patterns = patterns.simplified();
        // "Text (*.txt)|*.txt" stays "Text (*.txt)" and is not bracketed a second time.
        if (description.endsWith(QStringLiteral("(") + patterns + QStringLiteral(")"))) {
            filters << description;
        } else {
            filters << description + QStringLiteral(" (") + patterns + QStringLiteral(")");
        }
    }
    return filters.join(QStringLiteral(";;"));
}

QtUi::QtUi() = default;

QtUi::~QtUi() = default;

void QtUi::ShowMessage(const std::u16string& text, MessageKind kind) {
    OnGui([&] {
        QMessageBox box(IconOf(kind), ToQString(text::kProductName), MessageHtml(text),
                        QMessageBox::Ok, Parent());
        box.setObjectName(QStringLiteral("MessageBox"));
        box.setTextFormat(Qt::RichText);
        // The accessible description carries the core text as it came, not the rendered HTML.
        box.setAccessibleDescription(ToQString(text));
        box.exec();
    });
}

Answer QtUi::Ask(const std::u16string& text, int buttons, int defaultButton,
                 const QString& caption) {
    return OnGui([&] {
        QMessageBox box(QMessageBox::Question, caption, MessageHtml(text),
                        QMessageBox::StandardButtons(buttons), Parent());
        box.setObjectName(QStringLiteral("QuestionBox"));
        box.setTextFormat(Qt::RichText);
        box.setAccessibleDescription(ToQString(text));
        box.setDefaultButton(QMessageBox::StandardButton(defaultButton));
        // Escape picks Cancel when it is offered, otherwise No. With neither, Escape is left to
        // QMessageBox.
        if (buttons & QMessageBox::Cancel) {
            box.setEscapeButton(QMessageBox::Cancel);
        } else if (buttons & QMessageBox::No) {
            box.setEscapeButton(QMessageBox::No);
        }
        box.exec();
        // Any button other than Ok, Yes or No, and no button at all, becomes Cancel.
        switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
        }
    });
}

Answer QtUi::AskOkCancel(const std::u16string& text) {
    return Ask(text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
               ToQString(text::kProductName));
}

Answer QtUi::AskYesNo(const std::u16string& text) {
    // The start-up wizard's subject question carries its own title.
    const QString caption = text == text::kWizardSubject ? QStringLiteral("Subject selection")
                                                         : ToQString(text::kProductName);
    Answer answer = Ask(text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, caption);
    // Only Yes and No are offered, so any other answer is reported as No.
    return answer == Answer::Yes ? Answer::Yes : Answer::No;
}

Answer QtUi::AskYesNoCancel(const std::u16string& text) {
    return Ask(text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
               QStringLiteral("Confirm"));
}

std::optional<std::u16string> QtUi::PromptText(const std::u16string& prompt,
                                               const std::u16string& initial) {
    return OnGui([&]() -> std::optional<std::u16string> {
        PromptDialog dialog(ToQString(prompt), ToQString(initial), Parent());
        // A rejected dialog gives nullopt, while an accepted empty text gives an empty string.
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        return FromQString(dialog.Text());
    });
}

std::vector<std::u16string> QtUi::ChooseFiles(const FileChoice& choice) {
    return OnGui([&] {
        QFileDialog dialog(Parent(), ToQString(choice.title));
        dialog.setObjectName(QStringLiteral("FileDialog"));
        // Qt's own widget dialog is used rather than the platform's.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        // Room for the names, sizes and dates of a folder of libraries or export files.
        const int unit = dialog.fontMetrics().averageCharWidth();
        // At an average width of 7 pixels and a line spacing of 16, this is 770 by 448 pixels.
        dialog.resize(unit * 110, dialog.fontMetrics().lineSpacing() * 28);
        dialog.setAcceptMode(choice.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving takes any name; `multiple` matters only when opening.
        dialog.setFileMode(choice.save       ? QFileDialog::AnyFile
                           : choice.multiple ? QFileDialog::ExistingFiles
                                             : QFileDialog::ExistingFile);
        if (!choice.filter.empty()) {
            dialog.setNameFilter(QtFileFilter(choice.filter));
        }
        if (!choice.defaultExtension.empty()) {
            // The suffix is added to a typed name that has none.
            dialog.setDefaultSuffix(ToQString(choice.defaultExtension));
        }
        if (!choice.initialPath.empty()) {
            QFileInfo initial(ToQString(choice.initialPath));
            // A folder opens as itself. Any other path, even one that does not exist, opens its
            // folder with its name already filled in.
            if (initial.isDir()) {
                dialog.setDirectory(initial.absoluteFilePath());
            } else {
                dialog.setDirectory(initial.absolutePath());
                dialog.selectFile(initial.fileName());
            }
        }
        std::vector<std::u16string> files;
        // A cancelled dialog returns an empty vector.
        if (dialog.exec() == QDialog::Accepted) {
            for (const QString& file : dialog.selectedFiles()) {
                files.push_back(FromQString(file));
            }
        }
        return files;
    });
}

std::optional<std::u16string> QtUi::ChooseFolder(const std::u16string& title,
                                                 const std::u16string& initial) {
    return OnGui([&]() -> std::optional<std::u16string> {
        LibraryFolders library;
        // With no provider set, the chooser gets an empty library name and no folders.
        if (m_libraryFolders) {
            library = m_libraryFolders();
        }
        LibraryFolderDialog dialog(ToQString(title), ToQString(library.libraryName),
                                   library.folders, ToQString(initial), Parent());
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        return FromQString(dialog.Folder());
    });
}

bool QtUi::EditRecord(EditorForm& form) {
    return OnGui([&] {
        // Without a chooser of the core's, the record's colour is chosen with this port's own
        // custom colours.
        EditorFormDialog dialog(
            form, [this](uint32_t initial) { return ChooseColour(initial, m_customColours); },
            Parent());
        if (dialog.exec() != QDialog::Accepted) {
            return false;
        }
        // The form is filled only on OK, so Cancel leaves it as it was.
        dialog.Fill(form);
        return true;
    });
}

std::optional<uint32_t> QtUi::ChooseColour(uint32_t initial,
                                           std::array<uint32_t, 16>& customColours) {
    return OnGui([&]() -> std::optional<uint32_t> {
        return RunColourDialog(initial, customColours, Parent());
    });
}

void QtUi::BeginProgress(const std::u16string& caption) {
    OnGui([&] {
        // Assigning here destroys any earlier progress window first.
        m_progress = std::make_unique<ProgressWindow>(ToQString(caption), Parent());
        // show(), not exec(), so control returns to the caller while the modal window is up.
        m_progress->show();
    });
}

void QtUi::SetProgress(const std::u16string& text, int percent) {
    OnGui([&] {
        // Calls made before BeginProgress or after EndProgress do nothing.
        if (m_progress) {
            m_progress->SetProgress(ToQString(text), percent);
        }
    });
}

bool QtUi::ProgressCancelled() {
    return OnGui([&] {
        // Work on the main thread asks between its steps; the Cancel click must get through.
        QCoreApplication::processEvents();
        return m_progress && m_progress->Cancelled();
    });
}

void QtUi::EndProgress() {
    // Destroying the window closes it and drops its cancelled state, so the next BeginProgress
    // starts afresh.
    OnGui([&] { m_progress.reset(); });
}

void QtUi::BeginWait(const std::u16string& text) {
    OnGui([&] {
        m_wait = std::make_unique<WaitWindow>(ToQString(text), Parent());
        m_wait->show();
    });
}

void QtUi::EndWait() {
    OnGui([&] { m_wait.reset(); });
}

bool QtUi::ChooseRange(RangeChoice& choice) {
    return OnGui([&] {
        // The range rules of the chooser itself, so that a refused value is corrected in place.
        long long first = choice.first;
        long long last = choice.last;
        CGetImportRangeDlg rules(choice.message, first, last, choice.largest, choice.lockFirst);
        // check returns true to accept. Otherwise it gives the refusal text and the field to
        // focus: 0 for From, 1 for To.
        auto check = [&rules](const QString& from, const QString& to, QString& error, int& field) {
            std::u16string refusal;
            CGetImportRangeDlg::Field focus = CGetImportRangeDlg::kFrom;
            if (rules.OnOk(FromQString(from), FromQString(to), refusal, focus)) {
                return true;
            }
            error = ToQString(refusal);
            field = focus == CGetImportRangeDlg::kTo ? 1 : 0;
            return false;
        };
        RangeDialog dialog(choice, check, Parent());
        if (dialog.exec() != QDialog::Accepted) {
            return false;
        }
        choice.first = first;
        choice.last = last;
        return true;
    });
}

bool QtUi::AskLogin(LoginChoice& choice) {
    return OnGui([&] {
        LoginDialog dialog(choice, Parent());
        if (dialog.exec() != QDialog::Accepted) {
            return false;
        }
        // Only an accepted dialog fills the choice.
        dialog.Fill(choice);
        return true;
    });
}

bool QtUi::ShowBalloon(const std::u16string& text) {
    // The tray and the fallback are both given this same shown text.
    const std::u16string shown = BalloonText(text);
    // The tray icon belongs to the GUI thread, whichever thread asks.
    if (m_tray && OnGui([&] { return m_tray->ShowBalloon(shown); })) {
        return true;
    }
    // An empty text goes nowhere. The result stays false even after the fallback, since no balloon
    // appeared.
    if (!shown.empty() && m_balloonFallback) {
        OnGui([&] { m_balloonFallback(shown); });
    }
    return false;
}

} // namespace vellox::ui
