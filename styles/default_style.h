// Bibliant - personal reference manager.
// The application's style state: the manager of the shipped styles, the default style (the
// one the user chose last, kept between runs) and the loader of the style list. The
// application object owns one StyleContext; the main window's style chooser reads it through
// StyleChooserModel.
//
// Default style files. The user's own file is named after the login name and the shared one
// "Vxdef", each escaped (EscapeFieldText) and followed by ".style". Both are written into the
// per-user folder (UserDataFolder()), never into the read-only program folder; loading tries
// the user's file, then "Vxdef.style" in the per-user folder, then the "Vxdef.style" shipped
// in the program folder. A user name that is unknown (empty) skips the user's file.
#pragma once

#include "styles/Style.h"
#include "styles/StyleMan.h"
#include "styles/style_list.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellox {

class MainThread;
class Ui;

class StyleContext {
public:
    static constexpr char16_t kSharedName[] = u"Vxdef";
    static constexpr char16_t kExtension[] = u".style";

    // Folders and the user name come from ProgramFolder(), UserDataFolder() and UserName(),
    // looked up when they are needed, unless set below.
    StyleContext(MainThread& mainThread, Ui& ui);
    StyleContext(const StyleContext&) = delete;
    StyleContext& operator=(const StyleContext&) = delete;

    void SetProgramFolder(std::filesystem::path folder);
    void SetUserFolder(std::filesystem::path folder);
    void SetUserName(std::u16string name);

    CStyleMan& Styles() { return m_styles; }
    const CStyleMan& Styles() const { return m_styles; }
    CStyle& DefaultStyle() { return m_default; }
    const CStyle& DefaultStyle() const { return m_default; }
    StyleListLoader& Loader() { return m_loader; }
    const StyleListLoader& Loader() const { return m_loader; }
    bool IsStyleListLoaded() const { return m_loader.IsLoaded(); }

    // Start of the application object: loads the default style and arms the list loader.
    void Start();
    // End of the application object: saves the default style.
    void End();

    // The files LoadDefaultStyle tries, in order, and the files SaveDefaultStyle writes.
    std::vector<std::filesystem::path> DefaultStyleLoadCandidates() const;
    std::vector<std::filesystem::path> DefaultStyleSaveCandidates() const;
    // Reads the first candidate that exists into the default style; true when one was read.
    // A candidate that cannot be read shows "There was an error loading the default style."
    // and the reason, and the next one is tried; the default style is then left as it was.
    bool LoadDefaultStyle();
    // False at once when the default style has no name. Otherwise writes both save candidates
    // (crash-safe), showing "There was an error saving the default style." and the reason for
    // each that fails, and returns true.
    bool SaveDefaultStyle();

    // The style to format with: the default style when it has a name, else the manager's first
    // style, else the (unnamed) default style.
    const CStyle& GetFormattingStyle() const;
    // Finds the style by name (case ignored); when its name differs, with case, from the
    // default style's name, copies it into the default style and returns true.
    bool ChooseStyle(std::u16string_view name);
    // Copies the manager's style `index` into the default style (the main window's choice);
    // false for an index outside the manager.
    bool ChooseStyleAt(int index);

private:
    std::filesystem::path ProgramFolderPath() const;
    std::filesystem::path UserFolderPath() const;
    std::u16string User() const;

    Ui& m_ui;
    CStyleMan m_styles;
    CStyle m_default;
    StyleListLoader m_loader;
    std::optional<std::filesystem::path> m_programFolder;
    std::optional<std::filesystem::path> m_userFolder;
    std::optional<std::u16string> m_userName;
};

// The main program's style chooser as a model: a sorted list of the style names in title case,
// each remembering its style's index, filled while the style list loads. The first 100 names
// are added at Start(), then at most 100 more per 100 ms tick until every style of the manager
// is listed and the style list is loaded. An added item whose text equals the default style's
// name (case ignored) is selected unless an item is selected already.
class StyleChooserModel {
public:
    static constexpr int kBatchSize = 100;
    static constexpr std::chrono::milliseconds kTickDelay{100};

    struct Item {
        std::u16string text;
        int styleIndex = -1;
    };

    StyleChooserModel(StyleContext& context, MainThread& mainThread, Ui& ui);
    ~StyleChooserModel(); // kills the pending timer
    StyleChooserModel(const StyleChooserModel&) = delete;
    StyleChooserModel& operator=(const StyleChooserModel&) = delete;

    void Start();
    // One filling tick; re-arms itself while styles remain or the list is still loading.
    void Tick();
    // True while the model still waits for styles.
    bool IsFilling() const { return m_timer != 0; }

    // The items in list order (sorted without regard to case).
    const std::vector<Item>& Items() const { return m_items; }
    // The selected item's position, or -1.
    int SelectedPosition() const;
    // The selected style's index, or -1.
    int SelectedStyleIndex() const { return m_selectedStyle; }
    // The user's selection by list position; -1 clears it. False for a position outside the list.
    bool Select(int position);
    // OK: the selected style's index; without a selection shows "Please select the style you
    // would like to use." and gives nullopt.
    std::optional<int> Confirm();

    // Told after a tick that added items (the view that mirrors the list fills in). Main thread.
    std::function<void()> onItemsAdded;

private:
    void Add(int styleIndex);

    StyleContext& m_context;
    MainThread& m_mainThread;
    Ui& m_ui;
    std::vector<Item> m_items;
    std::vector<std::u16string> m_keys; // folded texts, in list order
    int m_next = 0;                     // the next style of the manager to list
    int m_selectedStyle = -1;
    int m_timer = 0;
    bool m_stopped = false;
};

} // namespace vellox
