// Bibliant - personal reference manager.
// The main window's menus.
#include "ui/main_menus.h"

#include "app/VELLOXDlg.h"
#include "app/command_ids.h"
#include "platform/messages.h"
#include "styles/text/string_tools.h"
#include "ui/qt_text.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace vellox::ui {
namespace {

using namespace cmd;

// Menu-bar positions; the library's menus are 1 to 5 and 7.
enum Position { kStart, kEdit, kTitles, kImport, kFind, kFolders, kTools, kStyles, kHelpMenu };
// Update enables or greys these menu-bar entries together, following LibraryMenusEnabled; Start,
// Tools and Help stay enabled whatever it returns.
constexpr int kLibraryMenus[] = {kEdit, kTitles, kImport, kFind, kFolders, kStyles};

// Caption of the Start submenu placed between kStartItems and kStartItemsAfterRecent;
// RebuildRecent refills it each time Start opens.
constexpr char16_t kRecentLibrariesText[] = u"Recently Used Libraries";
constexpr char16_t kPdfSubmenuText[] = u"Import &PDF Files";

// One item of a menu; command 0 is a separator.
struct Item {
    // Passed to the run callback when the item is triggered and used as the key of m_actions; 0
    // makes Add put in a separator.
    int command;
    // Caption with the mnemonic marked by "&"; runs of tabs before the key name are collapsed by
    // MenuText. Null for separators.
    const char16_t* text;
};

// The Start menu's first items; the recent-libraries submenu and then kStartItemsAfterRecent are
// appended after them in the constructor.
constexpr Item kStartItems[] = {
    {kSelectLibrary, u"&Select Library\t\t\tF3"},
    {kCloseLibrary, u"C&lose Library"},
    {kCreateLibrary, u"&Create New Library"},
    {kLibraryStatistics, u"&Library Statistics"},
};
constexpr Item kStartItemsAfterRecent[] = {
    {0, nullptr},
    {kStartupWizard, u"Startup Wizar&d"},
    {0, nullptr},
    {kInstallAddin, u"&Install Word Add-in"},
    {kUninstallAddin, u"&Uninstall Word Add-in"},
    {0, nullptr},
    {kHide, u"&Hide\t\t\t\tEsc"},
    {kExit, u"&Exit\t\t\t\tAlt+X"},
};
constexpr Item kEditItems[] = {
    {kPaste, u"&Paste\tCtrl+V"},
    {0, nullptr},
    {kSelectAll, u"&Select All"},
    {kDeselectAll, u"&Deselect All"},
};
constexpr Item kTitlesItems[] = {
    {kNewJournalArticle, u"Journal &Article"},
    {kNewBook, u"&Book"},
    {kNewThesis, u"&Thesis"},
    {kNewGenericTitle, u"&Generic Title"},
    {kNewConferenceProceeding, u"&Conference Proceeding"},
    {kNewTrainingPortfolio, u"Training &Portfolio"},
    {0, nullptr},
    {kReview, u"&Review\t\t\t\t\tRet"},
    {kDeleteTitles, u"&Delete\t\t\t\t\tDel"},
    {kMoveTitles, u"&Move To Folder..."},
};
constexpr Item kImportItems[] = {
    {kImportEndNote, u"&Import from EndNote/Procite/RefMan"},
    {kImportMedlars, u"Import from Medline/Medlar&s"},
    {kImportWeb, u"Import from the We&b/Internet"},
    {kImportTextFile, u"Import &Text File"},
};
// Items of the "Import PDF Files" submenu, which is added at the end of the Import menu.
constexpr Item kPdfItems[] = {
    {kImportPdfFile, u"Single &File"},
    {kImportPdfFolder, u"Whole &Folder"},
    {kImportPdfComputer, u"Entire &Computer"},
};
constexpr Item kFindItems[] = {
    {kFindArticles, u"Find Journal &Articles"},
    {kFindBooks, u"Find &Books and Theses"},
    {0, nullptr},
    {kSearchBibliant, u"Search &Bibliant"},
};
constexpr Item kFolderItems[] = {
    {kCreateFolder, u"&Create New Folder"},
    {kRenameFolder, u"Change Folder &Name\t\tRet"},
    {kDeleteFolder, u"&Delete Folder\t\t\tDel"},
};
constexpr Item kToolsItems[] = {
    {kOnlineResources, u"Online &Resources"},
    {kOnlineSettings, u"&Online Settings..."},
    {0, nullptr},
    {kRssFeeds, u"RSS &Feeds"},
    {kRecentFeeds, u"Show &Recently Received Feeds"},
};
constexpr Item kHelpItems[] = {
    {kHelpContents, u"Help &Contents\t\tF1"},
    {0, nullptr},
    {kAbout, u"&About..."},
};
// The folder tree's context menu. Its actions go to m_contextActions, not m_actions, so Action()
// never returns them and the Review and Delete entries here do not replace the Titles menu's ones.
constexpr Item kContextItems[] = {
    {kReview, u"&Review\t\t\t\t\tRet"},     {kDeleteTitles, u"&Delete\t\t\t\t\tDel"},
    {kFindCitations, u"&Find Citations"},   {kMoveTitles, u"&Move To Folder..."},
    {kCreateFolder, u"&Create New Folder"},
};

// One menu-bar entry; null items with a count of 0 give an empty menu, which is how Styles starts
// before AddStyles fills it.
struct TopMenu {
    const char16_t* text;
    const Item* items;
    size_t count;
};

// A name shown as it is: an ampersand is no mnemonic.
QString MenuLabel(std::u16string_view name) {
    // Doubling each ampersand keeps it literal, e.g. "Smith & Co" is given to Qt as "Smith && Co"
    // and shown as "Smith & Co".
    return ToQString(name).replace(u'&', QStringLiteral("&&"));
}

} // namespace

// Splits at tabs, dropping empty parts, and keeps only the first and last part joined by one tab,
// e.g. "&Review\t\t\t\t\tRet" becomes "&Review\tRet"; text without a tab comes back whole and
// empty text gives an empty string.
QString MenuText(std::u16string_view text) {
    const QStringList parts = ToQString(text).split(u'\t', Qt::SkipEmptyParts);
    if (parts.size() < 2) {
        return parts.isEmpty() ? QString() : parts.front();
    }
    return parts.front() + u'\t' + parts.back();
}

MainMenus::MainMenus(QMenuBar* bar, CVELLOXDlg& dlg, RunCommand run, QObject* parent)
    : QObject(parent), m_dlg(dlg), m_run(std::move(run)) {
    // The order must follow the Position enum: m_menus is filled in this order and later indexed
    // by kStart, kImport, kStyles and kLibraryMenus.
    const TopMenu tops[] = {
        {u"&Start", kStartItems, std::size(kStartItems)},
        {u"&Edit", kEditItems, std::size(kEditItems)},
        {u"&Titles", kTitlesItems, std::size(kTitlesItems)},
        {u"&Import", kImportItems, std::size(kImportItems)},
        {u"F&ind", kFindItems, std::size(kFindItems)},
        {u"F&olders", kFolderItems, std::size(kFolderItems)},
        {u"T&ools", kToolsItems, std::size(kToolsItems)},
        {u"St&yles", nullptr, 0},
        {u"&Help", kHelpItems, std::size(kHelpItems)},
    };
    for (const TopMenu& top : tops) {
        QMenu* menu = bar->addMenu(ToQString(top.text));
        menu->setToolTipsVisible(true);
        m_menus.push_back(menu);
        for (size_t i = 0; i < top.count; ++i) {
            // Separator rows have a null text, so an empty view is passed in its place.
            Add(menu, top.items[i].command, top.items[i].text ? top.items[i].text : u"");
        }
    }
    // Items added to Start from here on land below the recent-libraries submenu.
    QMenu* start = m_menus[kStart];
    m_recent = start->addMenu(ToQString(kRecentLibrariesText));
    m_recent->setObjectName(QStringLiteral("RecentLibraries"));
    for (const Item& item : kStartItemsAfterRecent) {
        Add(start, item.command, item.text ? item.text : u"");
    }
    // Rebuilt on every opening so the submenu shows the list the window holds at that moment.
    connect(start, &QMenu::aboutToShow, this, &MainMenus::RebuildRecent);
    QMenu* pdf = m_menus[kImport]->addMenu(ToQString(kPdfSubmenuText));
    pdf->setToolTipsVisible(true);
    for (const Item& item : kPdfItems) {
        Add(pdf, item.command, item.text);
    }
    m_styles = m_menus[kStyles];
    m_styles->setObjectName(QStringLiteral("StylesMenu"));

    // Parented to the menu bar for its lifetime only; it is never added to the bar and is shown
    // from elsewhere.
    m_context = new QMenu(bar);
    m_context->setObjectName(QStringLiteral("TreeContextMenu"));
    m_context->setToolTipsVisible(true);
    for (const Item& item : kContextItems) {
        QAction* action = m_context->addAction(MenuText(item.text));
        const int command = item.command;
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { m_run(command); });
        m_contextActions.push_back(action);
    }
    // Fills the recent submenu once at start; RebuildRecent ends by calling Update, so the greying
    // is set before the menus are first shown.
    RebuildRecent();
    Update();
}

// Returns null for a separator. A second Add with the same command replaces the m_actions entry,
// so Action and Update then reach only the newer action.
QAction* MainMenus::Add(QMenu* menu, int command, std::u16string_view text) {
    if (command == 0) {
        menu->addSeparator();
        return nullptr;
    }
    QAction* action = menu->addAction(MenuText(text));
    action->setData(command);
    action->setObjectName(QStringLiteral("command%1").arg(command));
    connect(action, &QAction::triggered, this, [this, command] { m_run(command); });
    m_actions[command] = action;
    return action;
}

QAction* MainMenus::Action(int command) const {
    auto it = m_actions.find(command);
    return it == m_actions.end() ? nullptr : it->second;
}

// Returns null for a position outside the menus built, including a negative one.
QMenu* MainMenus::Menu(int position) const {
    return position >= 0 && static_cast<size_t>(position) < m_menus.size()
               ? m_menus[static_cast<size_t>(position)]
               : nullptr;
}

// An unavailable command is greyed and gets the "not implemented" text as its tool tip; an
// available one has its tool tip cleared.
void MainMenus::Update() {
    const bool open = m_dlg.LibraryMenusEnabled();
    for (int position : kLibraryMenus) {
        m_menus[static_cast<size_t>(position)]->menuAction()->setEnabled(open);
    }
    const QString notThere = ToQString(text::kNotImplementedYet);
    auto grey = [&](QAction* action, int command) {
        const bool available = m_dlg.CommandAvailable(command);
        bool enabled = available;
        // These two sit in Start, which stays enabled with no library open, so they are greyed one
        // by one.
        if (command == kCloseLibrary || command == kLibraryStatistics) {
            enabled = enabled && open;
        }
        action->setEnabled(enabled);
        action->setToolTip(available ? QString() : notThere);
    };
    for (const auto& [command, action] : m_actions) {
        grey(action, command);
    }
    for (QAction* action : m_contextActions) {
        grey(action, action->data().toInt());
        // A context item needs both an available command and an open library.
        action->setEnabled(action->isEnabled() && open);
    }
}

// QMenu::clear deletes the actions the menu owns, and their connections go with them, so repeated
// rebuilding leaves no stale entries.
void MainMenus::RebuildRecent() {
    m_recent->clear();
    const std::vector<CVELLOXDlg::RecentItem> items = m_dlg.RecentLibraryItems();
    for (const CVELLOXDlg::RecentItem& item : items) {
        QAction* action = m_recent->addAction(ToQString(item.text));
        const int command = item.command;
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { m_run(command); });
    }
    // An empty list greys the submenu entry rather than hiding it.
    m_recent->menuAction()->setEnabled(!items.empty());
    Update();
}

// Appends to what the Styles menu already holds; the check marks are brought up to date once,
// after all items are in.
void MainMenus::AddStyles(const std::vector<StyleMenuItem>& items) {
    for (const StyleMenuItem& item : items) {
        AddStyle(item);
    }
    UpdateStyleChecks();
}

// Groups are matched by lower-cased name, so "APA" and "apa" share one submenu, captioned with the
// first spelling seen. Each new group goes in front of the first entry, so groups end up above
// ungrouped styles in reverse order of creation: adding "APA" then "Harvard" shows Harvard first.
void MainMenus::AddStyle(const StyleMenuItem& item) {
    QMenu* menu = m_styles;
    if (!item.group.empty()) {
        const QString key = ToQString(ToLower(item.group));
        auto it = m_groups.find(key);
        if (it == m_groups.end()) {
            // A new group submenu goes to the top of the Styles menu.
            auto* group = new QMenu(MenuLabel(item.group), m_styles);
            // Checkable so UpdateStyleChecks can mark the group that holds the chosen style.
            group->menuAction()->setCheckable(true);
            const QList<QAction*> existing = m_styles->actions();
            m_styles->insertMenu(existing.isEmpty() ? nullptr : existing.front(), group);
            it = m_groups.emplace(key, group).first;
        }
        menu = it->second;
    }
    QAction* action = menu->addAction(MenuLabel(item.name));
    action->setCheckable(true);
    // Keyed by command: a repeated command overwrites the stored name and action, while the
    // earlier action stays in the menu.
    m_styleNames[item.command] = item.name;
    const int command = item.command;
    action->setData(command);
    action->setObjectName(QStringLiteral("command%1").arg(command));
    connect(action, &QAction::triggered, this, [this, command] { m_run(command); });
    m_styleActions[command] = action;
}

// Every group is unchecked first so only the group of the chosen style ends up checked; an empty
// chosen name leaves every style unchecked, and several styles with the same name, ignoring case,
// are all checked.
void MainMenus::UpdateStyleChecks() {
    const std::u16string& chosen = m_dlg.ChosenStyleName();
    for (auto& [key, group] : m_groups) {
        group->menuAction()->setChecked(false);
    }
    for (const auto& [command, action] : m_styleActions) {
        const bool checked = !chosen.empty() && EqualsNoCase(m_styleNames[command], chosen);
        action->setChecked(checked);
        if (checked) {
            // A grouped style's action is parented to its group submenu by addAction; an ungrouped
            // one's parent is m_styles, which is skipped.
            if (auto* group = qobject_cast<QMenu*>(action->parent()); group && group != m_styles) {
                group->menuAction()->setChecked(true);
            }
        }
    }
}

} // namespace vellox::ui
