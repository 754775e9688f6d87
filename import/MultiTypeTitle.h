// Bibliant - personal reference manager.
// The record builder of the line-oriented importers and the online search clients: it holds
// one empty record of each of the seven kinds at once, every field set goes to each member
// that takes it, and the type named last decides which member is the result. Formats that
// give the record type late in the record (or never) can so be read line by line.
//
// The fields set are kept in order and given to a member when it is asked for (CurrentTitle),
// so a record is built once, in its final kind, rather than seven times; the member holds
// what it would have held had every field gone to it as it was set.
#pragma once

#include "store/CTitle.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

class MultiTypeTitle {
public:
    // All seven members empty; type "Generic Title".
    MultiTypeTitle();

    // The current type: one of the kinds' display names ("Journal Article", "Book", ...).
    const std::u16string& Type() const { return m_type; }
    // A null name is ignored.
    void SetType(const char16_t* name);
    void SetType(std::u16string_view name) { m_type = name; }

    // Sets a field on every member that knows it (entities decoded, the members' own rules;
    // `append` adds to the value). Thesis degrees are recognised in every value set while the
    // type is "Thesis"; an abstract also becomes the Notes of the kinds without an abstract,
    // and an ISSN the book's ISBN.
    void SetField(std::u16string_view fieldName, std::u16string_view value, bool append = false);

    // Adds the authors of `text` (StandardiseAuthorList with `reverseOrder`) to each member,
    // skipping names the member already has (case ignored). A text that gives no name
    // changes nothing.
    void AddAuthors(std::u16string_view text, bool reverseOrder);

    // The member of the current type; nullptr when the type is none of the seven.
    CTitle* CurrentTitle();
    const CTitle* CurrentTitle() const;

    // Clears every member; the type stays.
    void Reset();

private:
    // One SetField or AddAuthors call, as the members are to see it.
    struct Step {
        bool authors = false;    // AddAuthors: `names`; otherwise SetField
        bool thesisType = false; // the type was "Thesis" when the field was set
        bool append = false;
        std::u16string fieldName;
        std::u16string value;
        std::vector<std::u16string> names; // the parsed names of AddAuthors
    };

    // Gives member `index` the steps it has not had yet.
    void CatchUp(std::size_t index);

    std::array<std::unique_ptr<CTitle>, 7> m_members;
    std::array<std::u16string, 7> m_memberTypes; // each member's display name
    std::array<std::size_t, 7> m_applied{};      // steps each member has had
    std::array<bool, 7> m_handedOut{};           // given out by CurrentTitle since Reset
    std::vector<Step> m_steps;                   // since the last Reset
    std::u16string m_type;
};

// Adds the canonical names of `text` to the title's author list, skipping names it already
// has (case ignored); false when the text gives no name. The per-title step of AddAuthors,
// also used directly by the XML importers.
bool AddAuthorsToTitle(CTitle& title, std::u16string_view text, bool reverseOrder);

} // namespace vellox
