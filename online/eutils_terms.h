// Bibliant - personal reference manager.
// The parsed query of the literature search as the one term sent to every database: groups
// joined by their operator words, words inside a group by theirs, and each field tag turned
// into the database's own tag ("ischemia[ti]" becomes "ischemia[title]").
#pragma once

#include "online/online_database.h"
#include "search/search_term.h"

#include <string>

namespace vellox {

// Groups are joined by "+", the group's operator words (or "OR") and "+"; a group of more
// than one word is put in parentheses, its words joined by "+", the word's operator words
// (or "AND") and "+". A word contributes its text as typed (operators aside); a field tag is
// looked up in the search field table by name or tag and the name found among the database's
// fields, whose tag is appended in brackets. A field that cannot be found, or that the
// database cannot search on, fails with "'%s' is not a field you can search on with %s", a
// blank line, "Fields you can use include:" and one line per field the database knows.
// Spaces inside a phrase stay spaces: the request builder turns them into "+".
bool TranslateEutilsTerm(const SearchTermList& query, const OnlineDatabase& database,
                         std::u16string& term, std::u16string& error);

} // namespace vellox
