// Bibliant - personal reference manager.
// The style manager.
#include "styles/StyleMan.h"

#include "styles/text/string_tools.h"

#include <new>

namespace vellox {

CStyle* CStyleMan::GetAt(int index) const {
    // Outside 0..GetCount()-1 the result is null; the style stays owned by the manager.
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return m_styles[static_cast<size_t>(index)].get();
}

CStyle* CStyleMan::FindByName(std::u16string_view name) const {
    // The first match in adding order wins, case ignored, so a later style with the same name is
    // not found by name.
    for (const auto& style : m_styles) {
        if (EqualsNoCase(style->Name(), name)) {
            return style.get();
        }
    }
    return nullptr;
}

int CStyleMan::AddFromFields(const std::vector<std::u16string>& fields) {
    try {
        auto style = std::make_unique<CStyle>(fields);
        m_styles.push_back(std::move(style));
        return GetCount() - 1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

} // namespace vellox
