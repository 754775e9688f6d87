// Bibliant - personal reference manager.
// Adopting a document written with another reference manager: each Zotero or Mendeley
// citation field becomes our citation field, citing the same works as titles of the library,
// and their bibliography becomes our reference list, so that an update then formats the
// document in any of our styles.
//
// A citation field keeps its place and its shown result; its code becomes the citation code
// and its data the payload of the record texts of its titles, in the order the citation
// names them. Every cited item is looked up in the library (AdoptTarget::FindSame) and stored
// there when it is new; an item cited again later in the document, by the same URI or id or
// as the same work, stands for the same title. A citation that cannot be read (or whose
// titles cannot be stored) is left as it is and listed with the reason. The first
// bibliography becomes the reference list; every other field is left alone.
#pragma once

#include <string>
#include <vector>

namespace vellox {

class AdoptTarget;
class WordDocument;

struct UntouchedField {
    int number = 0;        // the field's number in the document's fields (1-based)
    std::u16string reason; // why it was left as it was
};

struct AdoptReport {
    int citationsAdopted = 0; // citation fields turned into ours
    int titlesAdded = 0;      // titles new to the library
    int titlesReused = 0;     // titles the library had already, each counted once
    int referenceLists = 0;   // bibliography fields turned into our reference list (0 or 1)
    std::vector<UntouchedField> untouched;
};

AdoptReport AdoptDocument(WordDocument& document, AdoptTarget& target);

} // namespace vellox
