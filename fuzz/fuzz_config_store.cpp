// Bibliant - personal reference manager.
// Fuzz target: the configuration file reader. Whatever it reads must write back to a file that
// reads the same, without damage.
#include "platform/config_store.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::u16string error;
    vellox::ConfigStore::Hive hive = vellox::ConfigStore::Parse(text, error);
    std::string written = vellox::ConfigStore::Serialise(hive);
    std::u16string again;
    vellox::ConfigStore::Hive reread = vellox::ConfigStore::Parse(written, again);
    if (!again.empty() || reread.size() != hive.size()) {
        std::abort();
    }
    for (size_t i = 0; i < hive.size(); ++i) {
        if (reread[i].name != hive[i].name || reread[i].values.size() != hive[i].values.size()) {
            std::abort();
        }
        for (size_t v = 0; v < hive[i].values.size(); ++v) {
            const auto& [name, value] = hive[i].values[v];
            const auto& [name2, value2] = reread[i].values[v];
            if (name != name2 || value.isDword != value2.isDword || value.text != value2.text ||
                value.dword != value2.dword) {
                std::abort();
            }
        }
    }
    return 0;
}
