// Bibliant - personal reference manager.
// The pictures of the toolbar buttons, 16 by 16, and their colours mapped to the system's:
// white becomes the button-face colour, light grey (192, 192, 192) 40 % and dark grey
// (128, 128, 128) 30 % of each button-face component, so the pictures sit on the face in any
// colour scheme.
#pragma once

#include "addin/office_host.h"

#include <cstdint>

namespace vellox {

// The pictures by their resource numbers.
enum ButtonPictureId : int {
    kPictureCite = 200,
    kPictureUpdate = 201,
    kPictureMainProgram = 202,
    kPictureEdit = 700,
};

// The picture in its own colours; empty for an unknown number.
ButtonPicture LoadButtonPicture(int id);
// The picture with its white and greys mapped to `buttonFace` (0x00RRGGBB).
ButtonPicture MapButtonColours(ButtonPicture picture, uint32_t buttonFace);

} // namespace vellox
