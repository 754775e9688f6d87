// Bibliant - personal reference manager.
// Fuzz target: the Reference Manager XML importer. The input is the export file's bytes; the run
// must end without a crash, store only titles that are not blank and never store more titles than
// the file has record-type tags.
#include "import/import_job.h"
#include "import/importers.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"
#include "styles/string_tools.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vellox;

namespace {

class DiscardingHost : public ImportHost {
public:
    void Tell(const std::u16string&) override {}
    bool Ask(const std::u16string&) override { return true; }
    void SetStatus(const std::u16string&) override {}
    bool StoreTitle(const CTitle& title) override {
        if (title.IsBlank()) {
            std::abort(); // blank records never reach the library
        }
        ++stored;
        return true;
    }
    bool ImportPdf(const std::u16string&) override { return false; }
    std::uint32_t stored = 0;
};

std::size_t CountRecordTags(const std::string& bytes) {
    std::size_t count = 0;
    for (std::size_t at = bytes.find('<'); at != std::string::npos; at = bytes.find('<', at + 1)) {
        if (bytes.size() - at > 8 && strncasecmp(bytes.c_str() + at + 1, "ref-type", 8) == 0) {
            ++count;
        }
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path path =
        fs::temp_directory_path() / ("fuzz-refman-" + std::to_string(getpid()) + ".xml");
    static int runs = 0;
    if (++runs % 1000 == 0) {
        ResetTechnicalWords(); // title-casing folder names learns words
    }
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    DiscardingHost host;
    std::atomic<int> windowState{kImportWindowCreated};
    std::atomic<int> cancel{0};
    ImportJob job{host, windowState, cancel, FromUtf8(path.string()), u"Reference Manager", {}};
    const std::uint32_t done = ImportReferenceManager(job);
    if (done != host.stored || done > CountRecordTags(bytes)) {
        std::abort();
    }
    return 0;
}
