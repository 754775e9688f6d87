// Bibliant - personal reference manager.
// Fuzz target: the PubMed record reader over any efetch answer, in line mode.
#include "fuzz/fuzz_online.h"
#include "online/eutils_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vellox::PubmedRecordReader reader(vellox::fuzz::CheckRecord, u"https://pubmed.example/pubmed/");
    vellox::fuzz::ForEachLine(vellox::fuzz::AsBytes(data, size),
                              [&reader](const std::u16string& line) { return reader.Feed(line); });
    reader.Finish();
    return 0;
}
