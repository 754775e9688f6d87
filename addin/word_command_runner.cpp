// Bibliant - personal reference manager.
// The add-in's commands run by the citation engine.
#include "addin/word_command_runner.h"

#include "addin/host_link.h"
#include "addin/office_host.h"
#include "addin/word_commands.h"
#include "addin/word_document.h"

namespace vellox {
namespace {

// Implements AddinCommands by forwarding each command to the free functions of word_commands with
// a single AddinContext, built from the given Word document side, UI and styles and from this
// runner's own HostLink.
class WordCommandRunner final : public AddinCommands {
public:
    WordCommandRunner(WordApplication& word, Ui& ui, StyleContext& styles)
        : m_context{word, m_host, ui, styles} {}

    bool HasOpenDocument() override { return vellox::HasOpenDocument(m_context); }
    void ShowMainProgram() override { vellox::ShowMainProgram(m_context); }
    bool CiteSelected(bool quote) override { return vellox::CiteSelected(m_context, quote); }
    bool EditCitation() override { return vellox::EditCitation(m_context); }
    // Without a selection there is no document to update, so the command returns false and nothing
    // is sent to the document.
    bool UpdateActiveDocument(bool refresh) override {
        WordSelection* selection = m_context.word.Selection();
        return selection && UpdateDocument(m_context, selection->Document(), refresh);
    }
    bool ChooseCitationStyle(std::u16string_view name) override {
        return vellox::ChooseCitationStyle(m_context, name);
    }

private:
    HostLink m_host; // made before m_context, which refers to it
    AddinContext m_context;
};

} // namespace

// The lambda captures `styles` and `ui` by reference, so both must outlive every command set it
// makes.
AddinServices WordAddinServices(StyleContext& styles, Ui& ui) {
    AddinServices services;
    services.styles = &styles;
    services.makeCommands =
        [&styles, &ui](OfficeApplication& application) -> std::unique_ptr<AddinCommands> {
        WordApplication* word = application.Word();
        // An application whose Word() is null gets no command set: the factory returns null rather
        // than a runner.
        if (!word) {
            return nullptr;
        }
        // Each call makes a fresh runner, and with it a separate HostLink over the session socket.
        return std::make_unique<WordCommandRunner>(*word, ui, styles);
    };
    return services;
}

} // namespace vellox
