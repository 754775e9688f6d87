// Bibliant - personal reference manager.
// The installed journal lookup.
#include "store/journal_lookup.h"

#include <memory>
#include <mutex>

namespace vellox {

namespace {

std::mutex g_lookupMutex;
// Shared so that a lookup replaced while another thread is inside it stays alive until that
// call returns.
std::shared_ptr<const JournalLookup> g_lookup;

} // namespace

void SetJournalLookup(JournalLookup lookup) {
    std::shared_ptr<const JournalLookup> next;
    if (lookup) {
        next = std::make_shared<const JournalLookup>(std::move(lookup));
    }
    std::lock_guard lock(g_lookupMutex);
    g_lookup = std::move(next);
}

bool LookUpJournal(std::u16string_view journalName, JournalMatch& match) {
    if (journalName.empty()) {
        return false;
    }
    std::shared_ptr<const JournalLookup> lookup;
    {
        std::lock_guard lock(g_lookupMutex);
        lookup = g_lookup;
    }
    return lookup && (*lookup)(journalName, match);
}

} // namespace vellox
