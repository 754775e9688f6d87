// Bibliant - personal reference manager.
// The main window of the program and what it is built from. The window that draws the
// library (tree, previews, viewers, menus) is built here; the program's start-up only asks
// for it.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>

namespace vellox {
class Cvellox_libApp;
}

namespace vellox::ui {

class QtMainThread;
class QtUi;
class TrayOwner;

struct MainWindowParts {
    Cvellox_libApp& app;
    QtUi& ui;
    QtMainThread& mainThread;
    TrayOwner& tray;
    std::u16string commandLine; // kept, not interpreted
};

// Builds the main window. It routes balloons that no tray shows to its status line.
std::unique_ptr<QMainWindow> BuildMainWindow(MainWindowParts& parts);

// The program: the application object, the tray, the main window shown maximised and run
// until it closes, then the application object's end. A QApplication must exist.
void RunProgram(const std::u16string& commandLine);

} // namespace vellox::ui
