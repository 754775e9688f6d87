// Bibliant - personal reference manager.
// Fuzz target: the esearch count and identifier reader over any answer, in byte mode.
#include "fuzz/fuzz_online.h"
#include "online/eutils_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text = vellox::fuzz::ByteModeText(vellox::fuzz::AsBytes(data, size));
    for (const bool collectIds : {false, true}) {
        vellox::EutilsCountReader reader(collectIds);
        reader.Feed(text);
        if (!collectIds && !reader.Ids().empty()) {
            std::abort();
        }
    }
    return 0;
}
