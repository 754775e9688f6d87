// Bibliant - personal reference manager.
// Version of the program.
#include "app/version.h"

namespace vellox {

const char* VersionText() {
    return VELLOX_VERSION;
}

} // namespace vellox
