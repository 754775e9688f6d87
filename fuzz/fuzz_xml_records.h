// Bibliant - personal reference manager.
// The number of record-type tags in an XML export: no XML import may store more titles.
#pragma once

#include <cstddef>
#include <string_view>
#include <strings.h>

namespace vellox::fuzz {

inline std::size_t CountRecordTags(std::string_view bytes) {
    std::size_t count = 0;
    for (std::size_t at = bytes.find('<'); at != std::string_view::npos;
         at = bytes.find('<', at + 1)) {
        if (bytes.size() - at > 8 && strncasecmp(bytes.data() + at + 1, "ref-type", 8) == 0) {
            ++count;
        }
    }
    return count;
}

} // namespace vellox::fuzz
