// Bibliant - personal reference manager.
// Fuzz target: the text-file importer. The input's first line is the format template, the
// rest the file. A run either reads every line or ends with the mismatch message; every
// stored title has a title and an author.
#include "app/messages.h"
#include "fuzz/fuzz_import_host.h"
#include "import/importers.h"
#include "platform/text_convert.h"
#include "styles/string_tools.h"

#include <cstdint>
#include <cstdlib>

using namespace vellox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int runs = 0;
    if (++runs % 1000 == 0) {
        ResetTechnicalWords(); // journal names teach title case new words
    }
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string_view formatTemplate = input.substr(0, lineEnd);
    const std::string_view content =
        lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);
    const auto path = fuzz::WriteInput(content);
    fuzz::DiscardingHost host;
    host.onStore = [](const CTitle& title) {
        if (title.GetField(u"Title").empty() || title.Authors().empty()) {
            std::abort();
        }
    };
    std::atomic<int> windowState{kImportWindowCreated};
    std::atomic<int> cancel{0};
    ImportJob job{host, windowState, cancel, FromUtf8(path.string()), u"Text File",
                  FromUtf8(formatTemplate)};
    const std::uint32_t done = ImportTextFile(job);
    if (done != host.stored || host.told.size() > 1 ||
        (host.told.size() == 1 && host.told[0] != text::kTextFileMismatch)) {
        std::abort();
    }
    return 0;
}
