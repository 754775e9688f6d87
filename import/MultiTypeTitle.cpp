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
        m_members[i] = CreateTitleByKeyword(kind.keyword);
        m_memberTypes[i] = m_members[i]->GetTypeName();
        ++i;
    }
}

void MultiTypeTitle::SetType(const char16_t* name) {
    if (name != nullptr) {
        m_type = name;
    }
}

void MultiTypeTitle::SetField(std::u16string_view fieldName, std::u16string_view value,
                              bool append) {
    Step step;
    step.thesisType = m_type == kThesis;
    step.append = append;
    step.fieldName = fieldName;
    step.value = value;
    m_steps.push_back(std::move(step));
}

void MultiTypeTitle::AddAuthors(std::u16string_view text, bool reverseOrder) {
    // The parse does not depend on the member, so it is done once for all seven.
    Step step;
    step.authors = true;
    if (!ParseAuthors(text, reverseOrder, step.names)) {
        return;
    }
    m_steps.push_back(std::move(step));
}

void MultiTypeTitle::CatchUp(std::size_t index) {
    CTitle& member = *m_members[index];
    const std::u16string& type = m_memberTypes[index];
    for (std::size_t i = m_applied[index]; i < m_steps.size(); ++i) {
        const Step& step = m_steps[i];
        if (step.authors) {
            AddNames(member, step.names);
            continue;
        }
        // Thesis degrees are looked for while the type is "Thesis", in every value set.
        if (step.thesisType && type == kThesis) {
            if (step.fieldName == u"Publisher") {
                member.SetFieldQuiet(u"Institution", step.value, step.append);
            }
            const std::u16string probe = DegreeProbe(step.value);
            for (std::u16string_view degree : kDegrees) {
                if (ContainsNoCase(probe, degree)) {
                    member.SetFieldQuiet(u"Degree", degree, false);
                    break;
                }
            }
        }
        member.SetFieldQuiet(step.fieldName, step.value, step.append);
        if (step.fieldName == u"Abstract" &&
            std::find(std::begin(kNoAbstractKinds), std::end(kNoAbstractKinds), type) !=
                std::end(kNoAbstractKinds)) {
            member.SetFieldQuiet(u"Notes", step.value, step.append);
        }
        if (step.fieldName == u"ISSN" && type == kBook) {
            member.SetFieldQuiet(u"ISBN", step.value, false);
        }
    }
    m_applied[index] = m_steps.size();
}

CTitle* MultiTypeTitle::CurrentTitle() {
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        if (m_memberTypes[i] == m_type) {
            CatchUp(i);
            m_handedOut[i] = true;
            return m_members[i].get();
        }
    }
    return nullptr;
}

const CTitle* MultiTypeTitle::CurrentTitle() const {
    return const_cast<MultiTypeTitle*>(this)->CurrentTitle();
}

void MultiTypeTitle::Reset() {
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        // A member never handed out since the last reset is still empty.
        if (m_handedOut[i]) {
            m_members[i]->Clear();
        }
        m_applied[i] = 0;
        m_handedOut[i] = false;
    }
    m_steps.clear();
}

} // namespace vellox
