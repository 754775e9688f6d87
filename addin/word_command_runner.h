// Bibliant - personal reference manager.
// The add-in's commands as the citation engine runs them (word_commands.h), over the office
// application's document side and the link to the running program.
#pragma once

#include "addin/addin_commands.h"

namespace vellox {

class Ui;

// Services for a process whose application object holds `styles` and shows through `ui`: the
// commands of a connected application run on its Word() document side (none when it has none)
// and reach the running program through HostLink.
AddinServices WordAddinServices(StyleContext& styles, Ui& ui);

} // namespace vellox
