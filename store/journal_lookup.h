// Bibliant - personal reference manager.
// The hook through which a journal article completes its journal fields from the journal
// list. The list lives above the store; the application installs the lookup at start-up.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vellox {

struct JournalMatch {
    std::u16string name;         // full title of the journal
    std::u16string abbreviation; // abbreviated title
    std::u16string issn;
};

// Finds `journalName` in the journal list; true with `match` filled when found. Called from
// whichever thread sets an article's "Journal" field, so it must be safe to call from several
// threads (or the caller must keep those calls on one thread).
using JournalLookup = std::function<bool(std::u16string_view journalName, JournalMatch& match)>;

// Installs the process-wide lookup; an empty function removes it (then nothing is found).
// Guarded by a mutex, so it may be replaced while records are being built.
void SetJournalLookup(JournalLookup lookup);

// Asks the installed lookup; false when none is installed, the name is empty or no entry
// matches.
bool LookUpJournal(std::u16string_view journalName, JournalMatch& match);

} // namespace vellox
