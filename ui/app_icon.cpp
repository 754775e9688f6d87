// Bibliant - personal reference manager.
// The program's icon.
#include "ui/app_icon.h"

// Resources of a static library are registered by hand, from the global namespace.
static void RegisterResources() {
    Q_INIT_RESOURCE(bibliant);
}

namespace vellox::ui {

QIcon AppIcon() {
    static const bool registered = (RegisterResources(), true);
    (void)registered;
    return QIcon(QStringLiteral(":/bibliant/bibliant.svg"));
}

} // namespace vellox::ui
