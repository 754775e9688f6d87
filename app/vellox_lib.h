// Bibliant - personal reference manager.
// The application object: the program's per-process state that outlives the main window
// (program folder, user name, the colour chooser's colours) and its start and end work.
#pragma once

#include "app/colours.h"
#include "search/Journal.h"
#include "styles/default_style.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace vellox {

class MainThread;
class Ui;

class Cvellox_libApp {
public:
    Cvellox_libApp(Ui& ui, MainThread& mainThread);
    ~Cvellox_libApp();
    Cvellox_libApp(const Cvellox_libApp&) = delete;
    Cvellox_libApp& operator=(const Cvellox_libApp&) = delete;

    // Start: program folder, user name, the colours file (a damaged or missing file keeps the
    // defaults silently), the balloon sink that routes status balloons to the Ui, the default
    // style, and the timers that load the style list and the journal list in slices.
    void Start();
    // End: stops the list loaders, saves the default style and releases what Start set up.
    void End();

    const std::filesystem::path& ProgramFolderPath() const { return m_programFolder; }
    const std::u16string& UserName() const { return m_userName; }
    ColourSettings& Colours() { return m_colours; }
    std::filesystem::path ColoursFile() const;

    // The colour chooser with the custom colours and `colour` as the first choice. Cancel gives
    // false. OK: the choice becomes the last chosen colour, the colours file is written and
    // `colour` receives the choice; when the file cannot be written the balloon says "Could not
    // save colors file." and the system's reason, and the choice stands all the same.
    bool ChooseColour(uint32_t& colour);

    // The shipped styles, the default style and the style list's loader.
    StyleContext& Styles() { return *m_styles; }
    // The journal list; journal articles complete their journal fields from it.
    CJournalMan& Journals() { return m_journals; }
    JournalListLoader* JournalLoader() { return m_journalLoader.get(); }

    Ui& GetUi() { return m_ui; }
    MainThread& GetMainThread() { return m_mainThread; }

private:
    Ui& m_ui;
    MainThread& m_mainThread;
    std::filesystem::path m_programFolder;
    std::u16string m_userName;
    ColourSettings m_colours;
    std::unique_ptr<StyleContext> m_styles;
    CJournalMan m_journals;
    std::unique_ptr<JournalListLoader> m_journalLoader;
    bool m_started = false;
};

} // namespace vellox
