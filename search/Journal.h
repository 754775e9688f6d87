// Bibliant - personal reference manager.
// The journal list: the shipped table of journals (full title, abbreviation, ISSN and a further
// name) that completes a journal article's journal fields, gives the formatter its journal
// abbreviations and fills the journal choosers of the edit dialogs.
//
// File "Vxjour2.list.e" in the program folder, a scrambled text container read line by line,
// each line trimmed. A line "<JE>" (any case) starts a record; its following non-empty lines
// are, in order, extra text, title, abbreviation, ISSN and other name; "?" stands for an empty
// field. A record is kept when it has three to five fields (the missing ones are empty).
#pragma once

#include "platform/system.h"
#include "store/CEfileWriter.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

class MainThread;
class Ui;

// One journal. Never changed once it is in a manager.
class CJournal {
public:
    CJournal() = default;
    CJournal(std::u16string extra, std::u16string title, std::u16string abbreviation,
             std::u16string issn, std::u16string otherName);

    const std::u16string& Extra() const { return m_extra; } // kept, used by nothing
    const std::u16string& Title() const { return m_title; }
    const std::u16string& Abbreviation() const { return m_abbreviation; }
    const std::u16string& Issn() const { return m_issn; }
    // The journal's plain name when it differs from the title; it is what an article's
    // Journal field is completed with.
    const std::u16string& OtherName() const { return m_otherName; }

private:
    std::u16string m_extra;
    std::u16string m_title;
    std::u16string m_abbreviation;
    std::u16string m_issn;
    std::u16string m_otherName;
};

// The normal form by which journal names are compared: every '.' as a space, runs of spaces
// as one, white space trimmed at both ends. "J. Biol. Chem." and "J Biol Chem" are equal.
std::u16string JournalNormalForm(std::u16string_view name);

// The entries in file order and three indexes of entry numbers, each kept in ascending order
// of one key (title, abbreviation, other name) compared in normal form without regard to
// case, so a lookup is a search by halving.
//
// Thread safety: the list is loaded on the main thread while an import worker may already
// complete journal articles through the lookup, so every operation takes the manager's mutex.
// An entry never moves or changes once added; pointers from Find and Entry stay valid until
// Clear() (or destruction), which must not run while another thread may use the manager.
class CJournalMan {
public:
    CJournalMan() = default;
    ~CJournalMan() = default;
    CJournalMan(const CJournalMan&) = delete;
    CJournalMan& operator=(const CJournalMan&) = delete;

    // Appends an entry and inserts its number into the three indexes, after any entries with
    // equal keys (so equals keep their file order). False, with the list as it was, when
    // memory runs out.
    bool Add(std::u16string extra, std::u16string title, std::u16string abbreviation,
             std::u16string issn, std::u16string otherName);
    // The entry whose title, else abbreviation, else other name equals `name` in normal form
    // without regard to case; of several equals the earliest in file order. Null when none,
    // and for a name whose normal form is empty.
    const CJournal* Find(std::u16string_view name) const;
    // The same, copying the entry under the lock: for threads other than the loading one.
    bool Find(std::u16string_view name, CJournal& entry) const;

    int Count() const;
    // Entry `index` in file order; null outside the list.
    const CJournal* Entry(int index) const;
    // Takes every entry out of the list and the indexes and frees it.
    void Clear();

private:
    enum Key { kTitleKey, kAbbreviationKey, kOtherNameKey, kKeyCount };
    // The folded normal forms of one entry's three keys.
    using Keys = std::array<std::u16string, kKeyCount>;

    const CJournal* FindLocked(std::u16string_view name) const;

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<CJournal>> m_entries;
    std::vector<Keys> m_keys; // parallel to m_entries
    std::array<std::vector<int>, kKeyCount> m_indexes;
};

// Answers the journal lookup of the title records (journal completion of articles, the
// formatter's abbreviations) from `journals`: name = the entry's other name (its plain name)
// where it has one, else its title; abbreviation and ISSN. The manager must outlive the hook:
// remove it (SetJournalLookup({})) before the manager goes.
void InstallJournalLookup(CJournalMan& journals);

// Reads "Vxjour2.list.e" into a manager in steps on the main thread, one step per one-shot
// timer, so the window stays responsive while the list arrives: the first step 500 ms after
// Start(), each further one 100 ms after the previous one ended. A step handles at most 100
// record starts. A record that reaches 50 field lines, or a run of more than 10 empty lines,
// also ends the step; that record is dropped and the next step skips to the next "<JE>".
// Failures are shown once through the Ui: message 156, two line feeds and the reason.
class JournalListLoader {
public:
    static constexpr char kFileName[] = "Vxjour2.list.e";
    static constexpr char16_t kRecordStart[] = u"<JE>";
    static constexpr char16_t kEmptyField[] = u"?";
    static constexpr int kFieldsMin = 3;
    static constexpr int kFieldsMax = 5;
    static constexpr int kRecordsPerStep = 100;
    static constexpr int kMaxFieldLines = 50; // a record that reaches this is dropped
    static constexpr int kMaxEmptyRun = 10;   // more empty lines in a row end the step
    static constexpr std::chrono::milliseconds kFirstDelay{500};
    static constexpr std::chrono::milliseconds kNextDelay{100};

    JournalListLoader(CJournalMan& journals, MainThread& mainThread, Ui& ui,
                      std::filesystem::path folder = ProgramFolder());
    // Kills the pending timer; the manager keeps what was loaded.
    ~JournalListLoader();
    JournalListLoader(const JournalListLoader&) = delete;
    JournalListLoader& operator=(const JournalListLoader&) = delete;

    std::filesystem::path ListPath() const { return m_folder / kFileName; }

    // Arms the first step. Does nothing once started.
    void Start();
    // One step: kills the pending timer, reads on and arms the next step unless loading has
    // finished. Does nothing once loading has finished.
    void LoadStep();
    // Runs every remaining step at once through LoadStep and leaves no timer pending.
    void LoadAll();

    // Set at the end of the file and after any failure; a finished loader never starts again.
    bool Finished() const { return m_finished; }
    bool TimerPending() const { return m_timer != 0; }
    int StepCount() const { return m_steps; }
    // The text shown for the failure that ended loading; empty when none.
    const std::u16string& Error() const { return m_error; }

private:
    // Reads until the step ends; true when another step is due.
    bool ReadStep();
    // Adds the open record when it has three to five fields. False when that failed.
    bool AddRecord();
    void StartRecord();
    void Fail(std::u16string_view reason);

    CJournalMan& m_journals;
    MainThread& m_mainThread;
    Ui& m_ui;
    const std::filesystem::path m_folder;

    CEfileReader m_reader;
    int m_timer = 0;
    bool m_started = false;
    bool m_finished = false;
    int m_steps = 0;
    std::u16string m_error;

    // The record being read; carried over from one step to the next.
    bool m_inRecord = false; // false before the first "<JE>" and while skipping a dropped one
    std::vector<std::u16string> m_fields; // its first five fields
    int m_fieldLines = 0;                 // all of its field lines
};

} // namespace vellox
