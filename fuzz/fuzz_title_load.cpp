// Bibliant - personal reference manager.
// Fuzz target: loading title files. The input's first byte picks the kind; the rest, read as
// UTF-16 code units, is the file's text (so the fuzzer works on the line grammar rather than
// the scrambling). A file that loads must save and load again to the same record.
#include "fuzz/fuzz_input.h"
#include "platform/text_convert.h"
#include "store/CEfileWriter.h"
#include "store/CTitle.h"
#include "store/title_file.h"
#include "styles/text/string_tools.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vellox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path root =
        fs::temp_directory_path() / ("fuzz-titles-" + std::to_string(getpid()));
    static int runs = 0;
    if (++runs % 1000 == 0) {
        ResetTechnicalWords();
    }
    if (size < 1) {
        return 0;
    }
    const auto kinds = TitleKinds();
    const auto& kind = kinds[data[0] % kinds.size()];
    const std::u16string text = vellox::fuzz::Utf16Units(data + 1, size - 1);
    fs::remove_all(root);
    fs::create_directories(root / "in");
    const fs::path path =
        root / "in" / ("x." + std::string(kind.keyword.begin(), kind.keyword.end()));
    {
        CEfileWriter writer(0);
        std::u16string error;
        if (!writer.Create(path, error)) {
            return 0;
        }
        writer.WriteString(u"Vellox ." + std::u16string(kind.keyword) +
                           u" File Specification 1.0\n" + text);
        writer.Close();
    }
    auto title = CreateTitleByKeyword(kind.keyword);
    std::u16string error;
    if (!title->Load(root, path, error)) {
        if (error.empty() || !title->IsBlank()) {
            std::abort(); // a refused file says why and leaves nothing behind
        }
        return 0;
    }
    if (title->IsBlank()) {
        return 0; // a blank record cannot be saved
    }
    bool hasError = false;
    if (!title->Save(root / "out", error, hasError)) {
        return 0; // for example a name the file system refuses
    }
    auto again = CreateTitleByKeyword(kind.keyword);
    const fs::path saved =
        root / "out" / FolderToPath(title->Folder()) / ToUtf8(title->MakeTitleFileName());
    if (!again->Load(root / "out", saved, error) ||
        again->ToRecordText() != title->ToRecordText() || again->Uuid() != title->Uuid() ||
        again->Colour() != title->Colour()) {
        std::abort();
    }
    return 0;
}
