// Bibliant - personal reference manager.
// Fuzz target: the ProCite importer over any bytes. Every run must end without a message
// (ProCite reports nothing for a malformed file) and count exactly the titles it stored.
#include "fuzz/fuzz_import_host.h"
#include "import/importers.h"
#include "platform/text_convert.h"
#include "styles/string_tools.h"

#include <cstdint>
#include <cstdlib>

using namespace vellox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int runs = 0;
    if (++runs % 1000 == 0) {
        ResetTechnicalWords(); // journal names teach title case new words
    }
    const auto path = fuzz::WriteInput(std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::DiscardingHost host;
    std::atomic<int> windowState{kImportWindowCreated};
    std::atomic<int> cancel{0};
    ImportJob job{host, windowState, cancel, FromUtf8(path.string()), u"ProCite", {}};
    const std::uint32_t done = ImportProCite(job);
    if (done != host.stored || !host.told.empty()) {
        std::abort();
    }
    return 0;
}
