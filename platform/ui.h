// Bibliant - personal reference manager.
// The user-interaction port. The core talks to people only through this interface: the Qt
// views implement it with dialogs, the command line answers from its flags, and the tests
// script the answers (ScriptedUi).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellox {

enum class MessageKind { Information, Warning, Error, Question };

enum class Answer { Ok, Cancel, Yes, No };

struct FileChoice {
    bool save = false;               // a save dialog (else open)
    bool multiple = false;           // more than one file may be chosen (open only)
    std::u16string title;            // dialog caption
    std::u16string filter;           // "Description|*.ext|..." pairs
    std::u16string defaultExtension; // without the dot
    std::u16string initialPath;      // folder or file shown first
};

// One journal of the journal list as an editor form offers it.
struct JournalChoice {
    std::u16string title;        // the full title, as the chooser lists it
    std::u16string name;         // what the form's journal field receives
    std::u16string abbreviation; // abbreviated title
    std::u16string issn;
};

// The journal list as an editor form reads it; it may still be loading while the form is open.
class JournalSource {
public:
    virtual ~JournalSource() = default;
    // Entries loaded so far, in file order.
    virtual int Count() const = 0;
    // Entry `index`; false outside the list.
    virtual bool Entry(int index, JournalChoice& entry) const = 0;
    // True while more entries may still arrive.
    virtual bool Loading() const = 0;
};

// An editor form: the kind of record and its fields by display name, edited in place.
struct EditorForm {
    std::u16string caption;  // "New", "Edit"
    std::u16string kindName; // display name of the record kind
    std::u16string
        kindKeyword; // "article", "book", "thesis", "title", "confpro", "traport", "data"
    std::vector<std::pair<std::u16string, std::u16string>> fields;
    uint32_t colour = 0xC0C0C0; // red in the low byte
    // The journal list the form's journal chooser offers; none when there is none.
    const JournalSource* journals = nullptr;
    // The colour chooser of the record's colour, which keeps the custom colours; nullopt when
    // cancelled. Empty when the form should use the Ui's own chooser.
    std::function<std::optional<uint32_t>(uint32_t initial)> chooseColour;
};

// The result-range chooser: 0-based first and last indexes of the results to take.
struct RangeChoice {
    std::u16string message;
    long long first = 0;
    long long last = 0;
    long long largest = 0;
    bool lockFirst = false;
};

// The login box; an item that is not asked is shown disabled.
struct LoginChoice {
    std::u16string caption; // "Login..."
    std::u16string message;
    bool askUser = false, askPassword = false, askGroup = false;
    std::u16string user, password, group;
};

class Ui {
public:
    virtual ~Ui() = default;

    // A message box with an OK button.
    virtual void ShowMessage(const std::u16string& text, MessageKind kind) = 0;
    // OK/Cancel question: Answer::Ok or Answer::Cancel.
    virtual Answer AskOkCancel(const std::u16string& text) = 0;
    // Yes/No question: Answer::Yes or Answer::No.
    virtual Answer AskYesNo(const std::u16string& text) = 0;
    // Yes/No/Cancel question.
    virtual Answer AskYesNoCancel(const std::u16string& text) = 0;
    // A line of text; nullopt when cancelled.
    virtual std::optional<std::u16string> PromptText(const std::u16string& prompt,
                                                     const std::u16string& initial) = 0;
    // File paths (UTF-16, '/' separated); empty when cancelled.
    virtual std::vector<std::u16string> ChooseFiles(const FileChoice& choice) = 0;
    virtual std::optional<std::u16string> ChooseFolder(const std::u16string& title,
                                                       const std::u16string& initial) = 0;
    // Edits `form` in place; false when cancelled.
    virtual bool EditRecord(EditorForm& form) = 0;
    // The colour chooser with 16 custom colours that the chooser may change.
    virtual std::optional<uint32_t> ChooseColour(uint32_t initial,
                                                 std::array<uint32_t, 16>& customColours) = 0;
    // Progress display of long work: texts and a percentage (-1 when unknown).
    virtual void BeginProgress(const std::u16string& caption) = 0;
    virtual void SetProgress(const std::u16string& text, int percent) = 0;
    virtual bool ProgressCancelled() = 0;
    virtual void EndProgress() = 0;
    // The modal wait window while background work completes.
    virtual void BeginWait(const std::u16string& text) = 0;
    virtual void EndWait() = 0;
    // Fills first/last on OK; false otherwise.
    virtual bool ChooseRange(RangeChoice& choice) = 0;
    // Fills the login values on OK; false otherwise.
    virtual bool AskLogin(LoginChoice& choice) = 0;
    // A status balloon at the tray icon; false when none could be shown.
    virtual bool ShowBalloon(const std::u16string& text) = 0;
};

// Longest text a tray balloon shows.
inline constexpr size_t kBalloonTextLimit = 255;

// The text as a balloon shows it: its first 255 characters.
std::u16string BalloonText(const std::u16string& text);

} // namespace vellox
