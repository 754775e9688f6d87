// Bibliant - personal reference manager.
// Cold keywords: the common words that are never hot terms and that the PDF importer skips.
//
// File "COLD_KEYWORDS.dat" in the program folder: UTF-16 little-endian text (the build writes
// it with the byte-order mark FF FE), one word a line. A leading U+FEFF is dropped, every
// carriage return and line feed is taken out of each line, and the lines are kept in file
// order, empty ones included. Lookups search by halving without regard to case, so the file
// must be sorted by its case-folded spelling; a word standing out of order in an unsorted
// file may be missed, and that is accepted because the build sorts the shipped file.
#pragma once

#include "platform/system.h"

#include <filesystem>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

// An ordered word list searched by halving.
//
// Thread safety: the program loads its list once at start-up on the main thread, while an
// import worker may already ask for cold words, so loading takes the lock exclusively and
// lookups share it.
class ColdKeywordList {
public:
    static constexpr char kFileName[] = "COLD_KEYWORDS.dat";

    ColdKeywordList() = default;
    ColdKeywordList(const ColdKeywordList&) = delete;
    ColdKeywordList& operator=(const ColdKeywordList&) = delete;

    // Appends the lines of `folder`/COLD_KEYWORDS.dat to the list; what was there stays (a
    // second load therefore repeats the words and breaks their order). False, with `error`:
    //   an empty folder (the program folder is unknown): "Unable to obtain the module path
    //     name\n" followed by the system's text;
    //   the file does not open: "Unable to open data file %s" with the file's path;
    //   a read fails: the system's text; memory runs out: message 134.
    // Lines read before a failure stay in the list.
    bool Load(const std::filesystem::path& folder, std::u16string& error);

    // Whether `word` is on the list, without regard to case, found by halving: low = 0,
    // high = count - 1; while the range is not empty, middle = low + (high - low + 1) / 2;
    // equal: found; before the entry: high = middle - 1; otherwise low = middle + 1.
    bool Contains(std::u16string_view word) const;

    int Count() const;
    // The lines in file order.
    std::vector<std::u16string> Words() const;
    void Clear();

private:
    mutable std::shared_mutex m_mutex;
    std::vector<std::u16string> m_words; // as read
    std::vector<std::u16string> m_keys;  // case-folded, parallel to m_words
};

// The program's one list, filled at start-up.
ColdKeywordList& ColdKeywords();

// Loads the program's list from `folder` (the program folder unless a test says otherwise).
// A failure is shown to the user by the caller; start-up goes on and no word is cold.
bool LoadColdKeywords(std::u16string& error, const std::filesystem::path& folder = ProgramFolder());
// Whether `word` is a cold keyword of the program's list.
bool IsColdKeyword(std::u16string_view word);

} // namespace vellox
