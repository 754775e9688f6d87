// Bibliant - personal reference manager.
// The five databases of the literature search, in the order whose index the settings keep,
// with the fields each can search on, and the sort choices.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vellox {

// A title field and the tag a database knows it by.
struct OnlineSearchField {
    std::u16string_view field;
    std::u16string_view tag; // empty for "Any Field"
};

struct OnlineDatabase {
    std::u16string_view key;         // "PubMed"; in lower case the E-utilities database name
    std::u16string_view displayName; // empty: the key is shown
    std::u16string_view fetchFormat; // the efetch return type
    std::u16string_view examples;    // shown beside the query box
    std::span<const OnlineSearchField> fields;

    // The name shown in the list and in messages.
    std::u16string_view ShownName() const { return displayName.empty() ? key : displayName; }
};

inline constexpr int kDatabasePubMed = 0;
inline constexpr int kDatabasePmc = 1;
inline constexpr int kDatabaseOmim = 2;
inline constexpr int kDatabaseScholar = 3;
inline constexpr int kDatabasePlos = 4;

// PubMed, PMC, OMIM, Google Scholar, PLoS.
std::span<const OnlineDatabase> OnlineDatabases();
// The row of `index`; row 0 for an index outside the table (no selection counts as 0).
const OnlineDatabase& OnlineDatabaseAt(int index);

struct OnlineSortChoice {
    std::u16string_view name; // "As is", "Author", "Journal", "Date"
    std::u16string_view key;  // the E-utilities sort parameter; empty for "As is"
};
inline constexpr int kSortAsIs = 0;
inline constexpr int kSortAuthor = 1;
std::span<const OnlineSortChoice> OnlineSortChoices();

// The E-utilities database name: the key in lower case ("pubmed", "pmc", "omim").
std::u16string EutilsDatabaseName(const OnlineDatabase& row);

// False, with the message, when the database cannot sort the way chosen: PMC does not sort by
// author. Checked before any request.
bool CheckSortChoice(int databaseIndex, int sortIndex, std::u16string& error);

} // namespace vellox
