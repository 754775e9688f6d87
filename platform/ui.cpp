// Bibliant - personal reference manager.
// Shared helpers of the user-interaction port.
#include "platform/ui.h"

namespace vellox {

std::u16string BalloonText(const std::u16string& text) {
    return text.size() > kBalloonTextLimit ? text.substr(0, kBalloonTextLimit) : text;
}

} // namespace vellox
