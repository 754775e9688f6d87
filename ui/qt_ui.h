// Bibliant - personal reference manager.
// The user-interaction port drawn with Qt Widgets: message boxes, questions, prompts, file and
// library-folder choosers, the colour chooser, the title editor forms, the progress and wait
// windows, the result-range chooser and the login box. Every method may be called from any thread:
// the dialogs run on the GUI thread.
#pragma once

#include "platform/ui.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace vellox::ui {

class ProgressWindow;
class TrayOwner;
class WaitWindow;

class QtUi : public Ui {
public:
    QtUi();
    ~QtUi() override;

    // The window the dialogs belong to (the main window); none makes them top-level.
    void SetParentWindow(QWidget* window) { m_parent = window; }
    QWidget* ParentWindow() const { return m_parent; }
    // The tray that shows balloons, or none.
    void SetTray(TrayOwner* tray) { m_tray = tray; }
    // The open library's name and its folders in its own form ("Name\Sub\"), offered by the
    // folder chooser.
    struct LibraryFolders {
        std::u16string libraryName;
        std::vector<std::u16string> folders;
    };
    void SetLibraryFolders(std::function<LibraryFolders()> folders) {
        m_libraryFolders = std::move(folders);
    }
    // Where a balloon goes when no tray could show it (the status line and the log).
    void SetBalloonFallback(std::function<void(const std::u16string&)> fallback) {
        m_balloonFallback = std::move(fallback);
    }

    void ShowMessage(const std::u16string& text, MessageKind kind) override;
    Answer AskOkCancel(const std::u16string& text) override;
    Answer AskYesNo(const std::u16string& text) override;
    Answer AskYesNoCancel(const std::u16string& text) override;
    std::optional<std::u16string> PromptText(const std::u16string& prompt,
                                             const std::u16string& initial) override;
    std::vector<std::u16string> ChooseFiles(const FileChoice& choice) override;
    std::optional<std::u16string> ChooseFolder(const std::u16string& title,
                                               const std::u16string& initial) override;
    bool EditRecord(EditorForm& form) override;
    std::optional<uint32_t> ChooseColour(uint32_t initial,
                                         std::array<uint32_t, 16>& customColours) override;
    void BeginProgress(const std::u16string& caption) override;
    void SetProgress(const std::u16string& text, int percent) override;
    bool ProgressCancelled() override;
    void EndProgress() override;
    void BeginWait(const std::u16string& text) override;
    void EndWait() override;
    bool ChooseRange(RangeChoice& choice) override;
    bool AskLogin(LoginChoice& choice) override;
    bool ShowBalloon(const std::u16string& text) override;

    // The open progress and wait windows, or none (for the views and the tests).
    ProgressWindow* Progress() const { return m_progress.get(); }
    WaitWindow* Wait() const { return m_wait.get(); }

private:
    Answer Ask(const std::u16string& text, int buttons, int defaultButton, const QString& caption);
    QWidget* Parent() const { return m_parent; }

    QPointer<QWidget> m_parent;
    TrayOwner* m_tray = nullptr;
    std::function<LibraryFolders()> m_libraryFolders;
    std::function<void(const std::u16string&)> m_balloonFallback;
    std::unique_ptr<ProgressWindow> m_progress;
    std::unique_ptr<WaitWindow> m_wait;
    // The custom colours of editor forms that bring no colour chooser of their own.
    std::array<uint32_t, 16> m_customColours = [] {
        std::array<uint32_t, 16> colours{};
        colours.fill(0xFFFFFF);
        return colours;
    }();
};

// The filter of a file chooser in Qt's form: "Description|*.a;*.b|..." pairs become
// "Description (*.a *.b);;...", a description that already names its patterns in brackets
// is kept as it is.
QString QtFileFilter(std::u16string_view filter);

} // namespace vellox::ui
