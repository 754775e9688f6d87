// Bibliant - personal reference manager.
// A title record as JSON: kind (display name), uuid, folder, file and every field by display
// name, Authors and Editors as arrays.
#pragma once

#include "cli/json.h"

namespace vellox {
class CTitle;
}

namespace vellox::cli {

void WriteRecordJson(JsonWriter& json, const CTitle& title);

} // namespace vellox::cli
