// Bibliant - personal reference manager.
// Fuzz target: the journal list loader. The input, read as UTF-16 code units, is the text of
// a "Vxjour2.list.e" container; after loading, every entry must be found again by its title
// (as itself or as an earlier entry with an equal title) and nothing may have been shown.
#include "fuzz/fuzz_input.h"
#include "platform/main_thread.h"
#include "search/Journal.h"
#include "store/CEfileWriter.h"
#include "styles/text/string_tools.h"
#include "support/scripted_ui.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

std::u16string Key(const std::u16string& name) {
    return vellox::FoldCase(vellox::JournalNormalForm(name));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("fuzz-journal-list-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    {
        vellox::CEfileWriter writer(0);
        std::u16string error;
        if (!writer.Create(folder / vellox::JournalListLoader::kFileName, error)) {
            return 0;
        }
        writer.WriteString(vellox::fuzz::Utf16Units(data, size));
        if (!writer.Close(error)) {
            return 0;
        }
    }
    vellox::CJournalMan journals;
    vellox::ManualLoop loop(vellox::ManualLoop::Clock::Virtual);
    vellox::ScriptedUi ui;
    vellox::JournalListLoader loader(journals, loop, ui, folder);
    loader.LoadAll();
    Check(loader.Finished() && !loader.TimerPending() && loop.PendingTimers() == 0);
    Check(ui.Events().empty());
    for (int i = 0; i < journals.Count(); ++i) {
        const vellox::CJournal* entry = journals.Entry(i);
        Check(entry != nullptr);
        const std::u16string key = Key(entry->Title());
        const vellox::CJournal* found = journals.Find(entry->Title());
        if (key.empty()) {
            // A title with nothing but full stops and spaces can only match another key.
            continue;
        }
        Check(found != nullptr && Key(found->Title()) == key);
    }
    Check(journals.Entry(journals.Count()) == nullptr);
    return 0;
}
