// Bibliant - personal reference manager.
// Fuzz target: the OMIM record reader over any efetch answer, in line mode.
#include "fuzz/fuzz_online.h"
#include "online/eutils_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vellox::OmimRecordReader reader(vellox::fuzz::CheckRecord);
    vellox::fuzz::ForEachLine(vellox::fuzz::AsBytes(data, size),
                              [&reader](const std::u16string& line) { return reader.Feed(line); });
    reader.Finish();
    return 0;
}
