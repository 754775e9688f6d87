// Bibliant - personal reference manager.
// Fuzz target: the Web of Science importer over any file contents; at most one message (the
// format message) is told.
#include "fuzz/fuzz_import.h"
#include "import/importers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vellox::fuzz::DiscardingHost host;
    host.folderPrefix = u"Web of Knowledge\u00AE ";
    vellox::fuzz::RunImporterOn(vellox::fuzz::Bytes(data, size), u"Web of Science/Knowledge",
                                vellox::ImportWebOfScience, host);
    if (host.told.size() > 1) {
        std::abort();
    }
    return 0;
}
