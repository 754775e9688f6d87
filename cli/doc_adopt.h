// Bibliant - personal reference manager.
// bibliant doc adopt: a document written with Zotero or Mendeley taken over into the library
// and our citation fields.
#pragma once

#include "cli/command_table.h"

namespace vellox::cli {

// The help text of the row of the doc command group.
extern const char* const kDocAdoptHelp;

// bibliant doc adopt FILE [--output OUT]: the arguments after "adopt".
int RunDocAdopt(Context& context, Arguments& arguments);

} // namespace vellox::cli
