// Bibliant - personal reference manager.
// Placeholder until this reader lands: says so and stores nothing.
#include "import/importers.h"
#include "import/import_file.h"

namespace vellox {

std::uint32_t ImportReferenceManager(ImportJob& job) {
    job.host.Tell(u"Not implemented yet.");
    return 0;
}

} // namespace vellox
