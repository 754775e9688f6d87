// Bibliant - personal reference manager.
// PLACEHOLDER until the run is written: it reports that the database cannot be searched yet.
#include "online/literature_search.h"

namespace vellox {

bool RunScholarSearch(OnlineRun& run) {
    run.Host().Tell(u"Not implemented yet.");
    return false;
}

} // namespace vellox
