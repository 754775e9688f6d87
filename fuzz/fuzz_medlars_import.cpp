// Bibliant - personal reference manager.
// Fuzz target: the MEDLARS importer over any file contents; at most one message (the format
// message) is told.
#include "fuzz/fuzz_import.h"
#include "import/importers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vellox::fuzz::DiscardingHost host;
    host.folderPrefix = u"Medlars\u00AE ";
    vellox::fuzz::RunImporterOn(vellox::fuzz::Bytes(data, size), u"Medlars", vellox::ImportMedlars,
                                host);
    if (host.told.size() > 1) {
        std::abort();
    }
    return 0;
}
