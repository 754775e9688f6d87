// Bibliant - personal reference manager.
// What the add-in's toolbar runs: the citation commands on the office application's document.
// The add-in reaches them only through this interface; WordCommandRunner (word_command_runner.h)
// runs the commands of word_commands.h, tests record the calls.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace vellox {

class OfficeApplication;
class StyleContext;

class AddinCommands {
public:
    virtual ~AddinCommands() = default;
    // False, with "No documents open." on the status bar, when no document is open.
    virtual bool HasOpenDocument() = 0;
    virtual void ShowMainProgram() = 0;
    virtual bool CiteSelected(bool quote) = 0;
    virtual bool EditCitation() = 0;
    // UpdateDocument on the document of the current selection.
    virtual bool UpdateActiveDocument(bool refresh) = 0;
    virtual bool ChooseCitationStyle(std::u16string_view name) = 0;
};

// What the add-in uses of the process that loads it: the application's styles (for the style
// box; none leaves the box empty) and the maker of the commands for a connected application
// (none: the buttons do nothing).
struct AddinServices {
    StyleContext* styles = nullptr;
    std::function<std::unique_ptr<AddinCommands>(OfficeApplication& application)> makeCommands;
};

} // namespace vellox
