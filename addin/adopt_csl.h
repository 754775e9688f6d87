// Bibliant - personal reference manager.
// Citations written into word-processor documents by other reference managers, read as our
// titles. Zotero and Mendeley keep each citation in an ADDIN field whose code carries a CSL
// citation object as JSON:
//   ADDIN ZOTERO_ITEM CSL_CITATION {"citationID": ..., "citationItems": [{"id": ...,
//       "uris": [...], "itemData": {CSL-JSON item}, "locator": ...}], ...}
//   ADDIN CSL_CITATION {...}                      (Mendeley, the same object)
// and their bibliography in a field coded "ADDIN ZOTERO_BIBL {...} CSL_BIBLIOGRAPHY" or
// "ADDIN Mendeley Bibliography CSL_BIBLIOGRAPHY".
//
// A CSL item becomes a title of the kind that fits its type, with its variables in our fields
// and its names in the store's form ("Surname, A. B.", an organisation in double quotes).
// Identifiers our kinds have no field for (DOI, PMID, PMCID, URL) go into the notes in the
// forms the online clients write them: "https://doi.org/<DOI>" and the PubMed article
// address, so that a later lookup finds the title by them whichever way it came in.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

class CTitle;

enum class ForeignFieldKind {
    None,         // not a field of another reference manager
    Citation,     // a citation (ZOTERO_ITEM, CSL_CITATION)
    Bibliography, // a bibliography (ZOTERO_BIBL, Mendeley Bibliography)
};

// What a field's code says it is. Case is ignored; leading spaces are skipped.
ForeignFieldKind ClassifyForeignField(std::u16string_view code);

// One item of a foreign citation.
struct ForeignItem {
    // Who the item is within the document: its first URI, else (in Zotero's citations, whose
    // ids are its library's item numbers) its id; empty when it has neither. Citations of one
    // document name the same item the same way.
    std::u16string key;
    std::unique_ptr<CTitle> title; // without Uuid
};

// Reads the CSL citation object of a foreign citation field's code. False with `error` (a
// text of the message table saying why) when the JSON cannot be read, names no items, or an
// item carries no record or neither title nor author; `items` is then empty.
bool ReadForeignCitation(std::u16string_view code, std::vector<ForeignItem>& items,
                         std::u16string& error);

// One CSL-JSON item (an "itemData" object, as UTF-8 JSON) as a title. Null with `error` when
// the text is no JSON object or the item has neither a title nor an author.
std::unique_ptr<CTitle> CslItemToTitle(std::string_view json, std::u16string& error);

// The keyword of our kind for a CSL item type ("article-journal" gives "article").
std::u16string_view KindForCslType(std::u16string_view type);

} // namespace vellox
