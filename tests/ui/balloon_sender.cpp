// Bibliant - personal reference manager.
// The second process of the balloon test: a program of the same user that shows one status
// balloon through the session's tray. Exit status 0 when the balloon was shown, 1 when not,
// 2 when this process found itself the tray's owner (the test's process should be).
#include "ui/qt_text.h"
#include "ui/qt_ui.h"
#include "ui/tray_owner.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc < 2) {
        return 3;
    }
    vellox::ui::TrayOwner tray;
    if (tray.IsOwner()) {
        return 2;
    }
    vellox::ui::QtUi ui;
    ui.SetTray(&tray);
    const std::u16string text = vellox::ui::FromQString(QString::fromUtf8(argv[1]));
    return ui.ShowBalloon(text) ? 0 : 1;
}
