// Bibliant - personal reference manager.
// The program's icon (the SVG drawn for it, built into the library).
#pragma once

#include <QIcon>

namespace vellox::ui {

QIcon AppIcon();

} // namespace vellox::ui
