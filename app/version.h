// Bibliant - personal reference manager.
// Version of the program and of the title-bar text.
#pragma once

namespace vellox {

// The product's version text, for example "0.1.0".
const char* VersionText();

// The release tag shown in the window title after "Bibliant".
inline constexpr char16_t kReleaseTag[] = u" R503";

} // namespace vellox
