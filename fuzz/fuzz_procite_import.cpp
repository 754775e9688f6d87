// Bibliant - personal reference manager.
// Fuzz target: the ProCite importer over any bytes. Every run must end without a message
// (ProCite reports nothing for a malformed file) and count exactly the titles it stored.
#include "fuzz/fuzz_import.h"
#include "import/importers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vellox::fuzz::DiscardingHost host;
    host.folderPrefix = u"ProCite\\";
    vellox::fuzz::RunImporterOn(vellox::fuzz::Bytes(data, size), u"ProCite", vellox::ImportProCite,
                                host);
    if (!host.told.empty()) {
        std::abort();
    }
    return 0;
}
