// Bibliant - personal reference manager.
// Fuzz target: the style list loader and the style file. The input, read as UTF-16 code units,
// is the text of "Vxstyle.list.e" (so the fuzzer works on the record grammar rather than the
// scrambling). The loader runs tick by tick on a virtual clock; its styles and its number of
// ticks must match a plain whole-file reading of the grammar, no style may hold more than 25
// fields, every added record must have had a non-empty line, and no tick may add more than 100
// records. The same text behind the style file header must read, write and read back alike.
#include "platform/main_thread.h"
#include "store/CEfileWriter.h"
#include "styles/Style.h"
#include "styles/StyleMan.h"
#include "styles/style_list.h"
#include "styles/text/string_tools.h"
#include "support/scripted_ui.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vellox;
using namespace std::chrono_literals;

namespace {

struct Expected {
    std::vector<std::vector<std::u16string>> styles;
    int ticks = 1;
};

// The container reader's lines: split at line feeds, carriage returns dropped, a last line
// without a line feed kept.
std::vector<std::u16string> Lines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    std::u16string line;
    bool pending = false;
    for (char16_t c : text) {
        if (c == u'\n') {
            lines.push_back(line);
            line.clear();
            pending = false;
            continue;
        }
        pending = true;
        if (c != u'\r') {
            line += c;
        }
    }
    if (pending) {
        lines.push_back(line);
    }
    return lines;
}

// The grammar read in one go: records, the 49/10 line rules, and where ticks end.
Expected Reference(const std::u16string& text) {
    Expected expected;
    bool inRecord = false;
    std::vector<std::u16string> fields;
    int nonEmpty = 0, emptyRun = 0, addedInTick = 0;
    auto end = [&] {
        if (inRecord && nonEmpty > 0) { // only records with a non-empty line are added
            expected.styles.push_back(fields);
            ++addedInTick;
        }
    };
    for (const std::u16string& line : Lines(text)) {
        std::u16string trimmed = Trim(line);
        if (trimmed == u"<SE>") {
            end();
            inRecord = true;
            fields.clear();
            nonEmpty = emptyRun = 0;
            if (addedInTick >= 100) {
                ++expected.ticks;
                addedInTick = 0;
            }
            continue;
        }
        if (!inRecord) {
            continue;
        }
        bool dropped = trimmed.empty() ? ++emptyRun > 10 : (emptyRun = 0, ++nonEmpty > 49);
        if (dropped) {
            inRecord = false;
            ++expected.ticks;
            addedInTick = 0;
            continue;
        }
        if (fields.size() < 25) {
            size_t comment = trimmed.find(u'$');
            fields.push_back(comment == std::u16string::npos ? trimmed
                                                             : trimmed.substr(0, comment));
        }
    }
    end();
    return expected;
}

bool WriteContainer(const fs::path& path, const std::u16string& text) {
    CEfileWriter writer(0);
    std::u16string error;
    return writer.Create(path, error) && writer.WriteString(text) && writer.Close(error);
}

void CheckStyleFile(const fs::path& root, const std::u16string& text) {
    const fs::path path = root / "x.style";
    if (!WriteContainer(path, std::u16string(kStyleFileHeader) + u"\n" + text)) {
        return;
    }
    CStyle style;
    std::u16string error;
    if (!style.Read(path, error)) {
        std::abort(); // the header is right: nothing else can refuse the file
    }
    std::vector<std::u16string> lines = Lines(text);
    if (lines.size() > 25) {
        lines.resize(25);
    }
    if (style.Fields() != lines) {
        std::abort();
    }
    const fs::path copy = root / "copy.style";
    CStyle again;
    if (!style.Write(copy, error) || !again.Read(copy, error) || again.Fields() != style.Fields()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A memory file system when there is one: every write here is flushed to the disk.
    static const fs::path root =
        (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
        ("fuzz-style-list-" + std::to_string(getpid()));
    static const struct Cleanup {
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        }
    } cleanup;
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root, ec);
    if (!WriteContainer(root / StyleListLoader::kFileName, text)) {
        return 0;
    }

    ManualLoop loop(ManualLoop::Clock::Virtual);
    ScriptedUi ui;
    CStyleMan styles;
    StyleListLoader loader(styles, loop, ui, root);
    loader.Start();
    loop.AdvanceBy(500ms);
    for (int guard = 0; !loader.IsLoaded(); ++guard) {
        if (guard > 100000 || !loader.TimerPending() || loader.LastSliceCount() > 100) {
            std::abort();
        }
        loop.AdvanceBy(100ms);
    }
    if (loader.LastSliceCount() > 100 || loader.TimerPending() || loader.IsLoading() ||
        !ui.Events().empty()) {
        std::abort();
    }

    const Expected expected = Reference(text);
    if (styles.GetCount() != static_cast<int>(expected.styles.size()) ||
        loader.SliceCount() != expected.ticks) {
        std::abort();
    }
    for (int i = 0; i < styles.GetCount(); ++i) {
        const CStyle* style = styles.GetAt(i);
        if (!style || style->Fields().size() > 25 ||
            style->Fields() != expected.styles[static_cast<size_t>(i)]) {
            std::abort();
        }
    }

    // The same text through LoadAll gives the same styles.
    CStyleMan all;
    StyleListLoader whole(all, loop, ui, root);
    whole.LoadAll();
    if (all.GetCount() != styles.GetCount() || whole.SliceCount() != loader.SliceCount()) {
        std::abort();
    }

    CheckStyleFile(root, text);
    return 0;
}
