// Bibliant - personal reference manager.
// bibliant doc adopt: a document written with Zotero or Mendeley taken over into the library
// and our citation fields.
#pragma once

#include "cli/command_table.h"

namespace vellox::cli {

// bibliant doc adopt FILE [--output OUT]: the arguments after "adopt". Prints the citations
// adopted, the titles added and reused and the fields left untouched (--json: one object).
int RunDocAdopt(Context& context, Arguments& arguments);

} // namespace vellox::cli
