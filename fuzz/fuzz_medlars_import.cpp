// Bibliant - personal reference manager.
// Fuzz target: the MEDLARS importer over arbitrary file contents.
#include "fuzz/fuzz_import.h"
#include "import/importers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return vellox::fuzz::RunImportOnBytes(data, size, u"Medlars\u00AE ", vellox::ImportMedlars);
}
