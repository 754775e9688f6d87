// Bibliant - personal reference manager.
// Fuzz target: the Reference Manager XML importer. The input is the export file's bytes; the run
// must end without a crash, store only titles that are not blank and never store more titles than
// the file has record-type tags.
#include "fuzz/fuzz_import.h"
#include "fuzz/fuzz_xml_records.h"
#include "import/importers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = vellox::fuzz::Bytes(data, size);
    vellox::fuzz::DiscardingHost host;
    const std::uint32_t done = vellox::fuzz::RunImporterOn(bytes, u"Reference Manager",
                                                           vellox::ImportReferenceManager, host);
    if (done > vellox::fuzz::CountRecordTags(bytes)) {
        std::abort();
    }
    return 0;
}
