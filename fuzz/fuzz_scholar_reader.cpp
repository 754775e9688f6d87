// Bibliant - personal reference manager.
// Fuzz target: the Google Scholar count, citation check and page readers over any page. Every
// record handed over may be saved by the page's own check.
#include "fuzz/fuzz_online.h"
#include "online/scholar_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = vellox::fuzz::AsBytes(data, size);
    const std::u16string byteText = vellox::fuzz::ByteModeText(bytes);
    for (const auto mode :
         {vellox::ScholarCountReader::Mode::Count, vellox::ScholarCountReader::Mode::Citations}) {
        vellox::ScholarCountReader reader(mode);
        reader.Feed(byteText);
    }
    vellox::ScholarPageReader page([](vellox::MultiTypeTitle& record) {
        if (!vellox::ScholarEntryCanBeSaved(record)) {
            std::abort();
        }
        return vellox::fuzz::CheckRecord(record);
    });
    page.Feed(vellox::fuzz::ChunkModeText(bytes));
    return 0;
}
