// Bibliant - personal reference manager.
// The application object.
#include "app/vellox_lib.h"

#include "addin/com_addin.h"
#include "addin/word_command_runner.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/notify.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "search/cold_keywords.h"
#include "store/journal_lookup.h"

namespace vellox {

Cvellox_libApp::Cvellox_libApp(Ui& ui, MainThread& mainThread)
    : m_ui(ui), m_mainThread(mainThread), m_styles(std::make_unique<StyleContext>(mainThread, ui)) {
}

Cvellox_libApp::~Cvellox_libApp() {
    End();
}

void Cvellox_libApp::Start() {
    m_programFolder = ProgramFolder();
    m_userName = vellox::UserName(); // the system's, not this object's accessor
    LoadColours(ColoursFile(), m_colours);
    // Balloons may be asked for from any thread; the Ui is touched on the main thread only.
    SetBalloonSink([this](std::u16string_view text) {
        std::u16string shown = BalloonText(std::u16string(text));
        if (m_mainThread.IsMainThread()) {
            return m_ui.ShowBalloon(shown);
        }
        bool shownOk = false;
        m_mainThread.Send([&] { shownOk = m_ui.ShowBalloon(shown); });
        return shownOk;
    });
    m_styles->Start();
    InstallJournalLookup(m_journals);
    m_journalLoader =
        std::make_unique<JournalListLoader>(m_journals, m_mainThread, m_ui, m_programFolder);
    m_journalLoader->Start();
    // Common words are never hot terms; without the list every word counts, so start-up goes
    // on after saying why.
    std::u16string coldError;
    ColdKeywords().Clear();
    if (!LoadColdKeywords(coldError, m_programFolder)) {
        m_ui.ShowMessage(coldError, MessageKind::Error);
    }
    // An add-in object made in this process (by a word processor that loads the library) fills
    // its style box from these styles and runs its buttons with the citation commands.
    SetAddinServices(WordAddinServices(*m_styles, m_ui));
    m_started = true;
}

void Cvellox_libApp::End() {
    if (!m_started) {
        return;
    }
    // The lookup refers to this object's journal list: take it away before the list goes.
    SetJournalLookup({});
    SetAddinServices({});
    m_journalLoader.reset();
    m_styles->End();
    SetBalloonSink({});
    m_started = false;
}

std::filesystem::path Cvellox_libApp::ColoursFile() const {
    return ColoursFilePath(UserDataFolder(), m_userName);
}

bool Cvellox_libApp::ChooseColour(uint32_t& colour) {
    std::optional<uint32_t> chosen = m_ui.ChooseColour(colour, m_colours.custom);
    if (!chosen) {
        return false;
    }
    m_colours.last = *chosen;
    std::u16string error;
    if (!SaveColours(ColoursFile(), m_colours, error)) {
        ShowStatusBalloon(std::u16string(text::kCouldNotSaveColors) + u"\n" + error);
    }
    colour = *chosen;
    return true;
}

} // namespace vellox
