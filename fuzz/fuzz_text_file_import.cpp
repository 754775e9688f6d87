// Bibliant - personal reference manager.
// Fuzz target: the text-file importer. The input's first line is the format template, the
// rest the file. A run either reads every line or ends with the mismatch message; every
// stored title has a title and an author.
#include "fuzz/fuzz_import.h"
#include "import/importers.h"
#include "platform/messages.h"
#include "platform/text_convert.h"

using namespace vellox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = fuzz::Bytes(data, size);
    const std::size_t lineEnd = input.find('\n');
    const std::string_view formatTemplate = input.substr(0, lineEnd);
    const std::string_view content =
        lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);
    fuzz::DiscardingHost host;
    host.folderPrefix = u"Imported from Text File ";
    host.onStore = [](const CTitle& title) {
        if (title.GetField(u"Title").empty() || title.Authors().empty()) {
            std::abort();
        }
    };
    fuzz::RunImporterOn(content, u"Text File", ImportTextFile, host, FromUtf8(formatTemplate));
    if (host.told.size() > 1 ||
        (host.told.size() == 1 && host.told[0] != text::kTextFileMismatch)) {
        std::abort();
    }
    return 0;
}
