// Bibliant - personal reference manager.
// The citation commands of the word-processor toolbar on a .docx file: cite, quote, edit,
// update and the style choice, each a subcommand of `bibliant doc`. The titles to cite are
// given by Uuid and found in the library of --library, which answers the requests of the
// commands in this process as the running program would.
#pragma once

#include "addin/host_link.h"
#include "cli/command_table.h"

#include <string>
#include <vector>

namespace vellox {
class TitleMan;
class Ui;
} // namespace vellox

namespace vellox::cli {

// The running program as the commands see it, over a library opened in this process: the
// selected titles are the ones given, a title's handle is its index in the library.
class LibraryHost final : public AddinHost {
public:
    LibraryHost(TitleMan& titles, Ui& ui) : m_titles(&titles), m_ui(ui) {}
    // No library: a program that has no selection and knows no title.
    explicit LibraryHost(Ui& ui) : m_ui(ui) {}

    void Select(std::vector<int32_t> handles) { m_selected = std::move(handles); }
    // The Uuid of the title shown last (the title the next question of Edit is about).
    const std::u16string& LastShown() const { return m_lastShown; }

    // This process answers, with or without a library.
    bool FindMainWindow() override { return true; }
    bool SelectedTitles(std::vector<int32_t>& block) override;
    std::optional<std::u16string> FormatReference(int32_t handle, int32_t number) override;
    std::optional<std::u16string> ShortDescription(int32_t handle) override;
    std::optional<std::u16string> RecordText(int32_t handle) override;
    int32_t FindUuid(std::u16string_view uuid) override;
    bool BringToFront() override { return true; }
    bool ShowTitle(std::u16string_view uuid) override;
    bool LogMessage(std::u16string_view text) override;
    bool ShowBalloon(std::u16string_view text) override;
    bool StartProgram(std::u16string& error) override;

private:
    TitleMan* m_titles = nullptr;
    Ui& m_ui;
    std::vector<int32_t> m_selected;
    std::u16string m_lastShown;
};

// bibliant doc cite|quote FILE (--at POS | --after TEXT) UUID...
int RunDocCite(Context& context, Arguments& arguments);
int RunDocQuote(Context& context, Arguments& arguments);
// bibliant doc edit FILE (--at POS | --after TEXT) [--remove UUID...]
int RunDocEdit(Context& context, Arguments& arguments);
// bibliant doc update FILE [--no-refresh]
int RunDocUpdate(Context& context, Arguments& arguments);
// bibliant doc style FILE NAME
int RunDocStyle(Context& context, Arguments& arguments);

} // namespace vellox::cli
