// Bibliant - personal reference manager.
// The windows' font: "Verdana" where it is installed, else a sans-serif family that the
// system has (Linux desktops rarely carry Verdana), at the system's size.
#pragma once

#include <QString>
#include <QStringList>

namespace vellox::ui {

// The first family of `wanted` that `installed` holds (compared without regard to case), else
// the first of `fallbacks` it holds, else an empty text (the system's own font stays).
QString ChooseFontFamily(const QStringList& installed, const QStringList& fallbacks);
// Verdana's stand-ins, in order of preference.
QStringList SansSerifFallbacks();
// Sets the application font's family (keeping its size); returns the family chosen.
QString UseWindowFont();

} // namespace vellox::ui
