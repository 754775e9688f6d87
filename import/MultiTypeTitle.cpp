// Bibliant - personal reference manager.
// The seven-kind record builder.
#include "import/MultiTypeTitle.h"

#include "styles/text/stan_tools.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace vellox {
namespace {

constexpr char16_t kGenericTitle[] = u"Generic Title";
constexpr char16_t kThesis[] = u"Thesis";
constexpr char16_t kBook[] = u"Book";

// Degree names in the order they are looked for; "BS" is listed twice, as it always was.
constexpr std::u16string_view kDegrees[] = {u"BSc",   u"BS", u"MSc", u"MS", u"PhD",
                                            u"DPhil", u"MB", u"BS",  u"MD", u"DLit"};

// The kinds without an abstract, whose Notes take it instead.
constexpr std::u16string_view kNoAbstractKinds[] = {u"Generic Title", u"Book", u"Thesis",
                                                    u"Training Portfolio"};

// The value without full stops, cut to the span from its first to its last word character,
// folded for the degree test.
std::u16string DegreeProbe(std::u16string_view value) {
    std::u16string text(value);
    std::erase(text, u'.');
    return FoldCase(TrimToLetters(text));
}

bool ContainsNoCase(const std::u16string& foldedText, std::u16string_view word) {
    return foldedText.find(FoldCase(word)) != std::u16string::npos;
}

// Appends the names the title does not hold yet (case ignored), in order. The folded names
// are kept in a set: an export may list thousands of authors on one record.
void AddNames(CTitle& title, const std::vector<std::u16string>& names) {
    std::vector<std::u16string> authors = title.Authors();
    std::unordered_set<std::u16string> held;
    held.reserve(authors.size() + names.size());
    for (const auto& name : authors) {
        held.insert(FoldCase(name));
    }
    for (const auto& name : names) {
        if (held.insert(FoldCase(name)).second) {
            authors.push_back(name);
        }
    }
    title.SetAuthors(std::move(authors));
}

bool ParseAuthors(std::u16string_view text, bool reverseOrder, std::vector<std::u16string>& names) {
    std::u16string error;
    return StandardiseAuthorList(text, reverseOrder, names, error) && !names.empty();
}

} // namespace

bool AddAuthorsToTitle(CTitle& title, std::u16string_view text, bool reverseOrder) {
    std::vector<std::u16string> names;
    if (!ParseAuthors(text, reverseOrder, names)) {
        return false;
    }
    AddNames(title, names);
    return true;
}

MultiTypeTitle::MultiTypeTitle() : m_type(kGenericTitle) {
    std::size_t i = 0;
    for (const TitleKindInfo& kind : TitleKinds()) {
        m_members[i++] = CreateTitleByKeyword(kind.keyword);
    }
}

void MultiTypeTitle::SetType(const char16_t* name) {
    if (name != nullptr) {
        m_type = name;
    }
}

void MultiTypeTitle::SetField(std::u16string_view fieldName, std::u16string_view value,
                              bool append) {
    if (m_type == kThesis) {
        for (auto& member : m_members) {
            if (member->GetTypeName() != kThesis) {
                continue;
            }
            if (fieldName == u"Publisher") {
                member->SetFieldQuiet(u"Institution", value, append);
            }
            const std::u16string probe = DegreeProbe(value);
            for (std::u16string_view degree : kDegrees) {
                if (ContainsNoCase(probe, degree)) {
                    member->SetFieldQuiet(u"Degree", degree, false);
                    break;
                }
            }
        }
    }
    for (auto& member : m_members) {
        member->SetFieldQuiet(fieldName, value, append);
    }
    if (fieldName == u"Abstract") {
        for (auto& member : m_members) {
            const std::u16string type = member->GetTypeName();
            if (std::find(std::begin(kNoAbstractKinds), std::end(kNoAbstractKinds), type) !=
                std::end(kNoAbstractKinds)) {
                member->SetFieldQuiet(u"Notes", value, append);
            }
        }
    }
    if (fieldName == u"ISSN") {
        for (auto& member : m_members) {
            if (member->GetTypeName() == kBook) {
                member->SetFieldQuiet(u"ISBN", value, false);
            }
        }
    }
}

void MultiTypeTitle::AddAuthors(std::u16string_view text, bool reverseOrder) {
    // The parse does not depend on the member, so it is done once for all seven.
    std::vector<std::u16string> names;
    if (!ParseAuthors(text, reverseOrder, names)) {
        return;
    }
    for (auto& member : m_members) {
        AddNames(*member, names);
    }
}

CTitle* MultiTypeTitle::CurrentTitle() {
    for (auto& member : m_members) {
        if (member->GetTypeName() == m_type) {
            return member.get();
        }
    }
    return nullptr;
}

const CTitle* MultiTypeTitle::CurrentTitle() const {
    return const_cast<MultiTypeTitle*>(this)->CurrentTitle();
}

void MultiTypeTitle::Reset() {
    for (auto& member : m_members) {
        member->Clear();
    }
}

} // namespace vellox
