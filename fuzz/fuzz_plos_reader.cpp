// Bibliant - personal reference manager.
// Fuzz target: the PLoS count and page readers over any answer. A record handed over has a
// title.
#include "fuzz/fuzz_online.h"
#include "online/plos_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = vellox::fuzz::AsBytes(data, size);
    vellox::PlosCountReader count;
    count.Feed(vellox::fuzz::ByteModeText(bytes));
    vellox::PlosPageReader page(
        [](vellox::MultiTypeTitle& record) {
            if (record.CurrentTitle() == nullptr ||
                record.CurrentTitle()->GetField(u"Title").empty()) {
                std::abort();
            }
            return vellox::fuzz::CheckRecord(record);
        },
        u"https://journals.plos.example/article/info%3Adoi%2F");
    page.Feed(vellox::fuzz::ChunkModeText(bytes));
    return 0;
}
