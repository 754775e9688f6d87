// Bibliant - personal reference manager.
// The colour chooser: Qt's colour dialog with the caller's 16 custom colours put in before it
// opens and read back after it closes, and the conversions between core and Qt colours.
#pragma once

#include <QColor>
#include <array>
#include <cstdint>
#include <optional>

class QWidget;

namespace vellox::ui {

// A core colour (red in the low byte) as a Qt colour, and back.
QColor ToQColor(uint32_t colour);
uint32_t FromQColor(const QColor& colour);

// Opens the chooser on `initial`. The custom colours go in and come back whatever the answer
// (the user may have changed them before cancelling). Nullopt when cancelled.
std::optional<uint32_t> RunColourDialog(uint32_t initial, std::array<uint32_t, 16>& customColours,
                                        QWidget* parent);

} // namespace vellox::ui
