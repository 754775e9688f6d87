// Bibliant - personal reference manager.
// The main window's menu bar and the tree's context menu: every item with its text and
// command number, routed to the window's logic. Items whose work the program does not have
// yet are greyed with a tip saying so; the library's menus follow whether a library is open;
// the recently used libraries are rebuilt when the Start menu opens; the Styles menu grows as
// its timer hands over styles.
#pragma once

#include "app/main_window_view.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace vellox {
class CVELLOXDlg;
}

namespace vellox::ui {

// A menu text of the command table as Qt shows it: the runs of tabs before the key name
// become one tab.
QString MenuText(std::u16string_view text);

class MainMenus : public QObject {
    Q_OBJECT
public:
    using RunCommand = std::function<void(int command)>;
    MainMenus(QMenuBar* bar, CVELLOXDlg& dlg, RunCommand run, QObject* parent = nullptr);

    // Enables the library's menus and items while a library is open, and greys the items
    // whose work is not there.
    void Update();
    // The Start menu's "Recently Used Libraries" from the window's recent list.
    void RebuildRecent();
    // Styles from the styles-menu timer: into their group submenus (a new group submenu goes
    // to the top of the Styles menu) or into the Styles menu itself.
    void AddStyles(const std::vector<StyleMenuItem>& items);
    // The check marks follow the chosen style (and the group submenu that holds it).
    void UpdateStyleChecks();

    // The item of a command of the menu bar (not the recent libraries), or null.
    QAction* Action(int command) const;
    QMenu* Menu(int position) const;
    QMenu* StylesMenu() const { return m_styles; }
    QMenu* RecentMenu() const { return m_recent; }
    // The tree's context menu (Review, Delete, Find Citations, Move To Folder, Create New
    // Folder).
    QMenu* ContextMenu() const { return m_context; }
    // The style items by command number.
    const std::map<int, QAction*>& StyleActions() const { return m_styleActions; }

private:
    QAction* Add(QMenu* menu, int command, std::u16string_view text);
    void AddStyle(const StyleMenuItem& item);

    CVELLOXDlg& m_dlg;
    RunCommand m_run;
    std::vector<QMenu*> m_menus; // by menu-bar position
    QMenu* m_recent = nullptr;
    QMenu* m_styles = nullptr;
    QMenu* m_context = nullptr;
    std::map<int, QAction*> m_actions;
    std::vector<QAction*> m_contextActions;
    std::map<int, QAction*> m_styleActions;
    std::map<int, std::u16string> m_styleNames;
    std::map<QString, QMenu*> m_groups; // by group name, case folded
};

} // namespace vellox::ui
