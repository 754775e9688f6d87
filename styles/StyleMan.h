// Bibliant - personal reference manager.
// The style manager: the shipped styles in load order.
#pragma once

#include "styles/Style.h"

#include <memory>
#include <string_view>
#include <vector>

namespace vellox {

class CStyleMan {
public:
    int GetCount() const { return static_cast<int>(m_styles.size()); }
    // The style, or nullptr outside the list.
    CStyle* GetAt(int index) const;
    // The first style whose name equals `name` without regard to case, else nullptr.
    CStyle* FindByName(std::u16string_view name) const;
    // Appends a style holding a copy of `fields`; its index, or -1 on memory failure.
    int AddFromFields(const std::vector<std::u16string>& fields);
    void RemoveAll() { m_styles.clear(); }

private:
    std::vector<std::unique_ptr<CStyle>> m_styles;
};

} // namespace vellox
