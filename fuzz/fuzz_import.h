// Bibliant - personal reference manager.
// Running a file importer on fuzz input: the importer reads the bytes in place (no file is
// written or read), the host checks and forgets every title, and the run's result must be the
// number of titles the host took.
#pragma once

#include "import/import_job.h"
#include "store/CTitle.h"
#include "styles/text/string_tools.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace vellox::fuzz {

class DiscardingHost : public ImportHost {
public:
    void Tell(const std::u16string& text) override { told.push_back(text); }
    bool Ask(const std::u16string&) override { return true; }
    void SetStatus(const std::u16string&) override {}
    bool StoreTitle(const CTitle& title) override {
        // Blank records never reach the library, and every title lies in the run's folder.
        if (title.IsBlank() || !title.Folder().starts_with(folderPrefix) ||
            !title.Folder().ends_with(u'\\')) {
            std::abort();
        }
        if (onStore) {
            onStore(title);
        }
        ++stored;
        return true;
    }
    bool ImportPdf(const std::u16string&) override { return false; }

    std::u16string folderPrefix; // what every stored title's folder starts with
    std::vector<std::u16string> told;
    std::uint32_t stored = 0;
    void (*onStore)(const CTitle&) = nullptr;
};

// Runs `importer` over `bytes` as the file of source `source`; aborts unless the result is
// the number of titles stored.
inline std::uint32_t RunImporterOn(std::string_view bytes, std::u16string_view source,
                                   std::uint32_t (*importer)(ImportJob&), DiscardingHost& host,
                                   std::u16string_view formatTemplate = {}) {
    static int runs = 0;
    if (++runs % 1000 == 0) {
        ResetTechnicalWords(); // title case learns words; keep the list from growing forever
    }
    std::atomic<int> windowState{kImportWindowCreated};
    std::atomic<int> cancel{0};
    ImportJob job{host,
                  windowState,
                  cancel,
                  u"fuzz-input",
                  std::u16string(source),
                  std::u16string(formatTemplate),
                  std::string(bytes)};
    const std::uint32_t done = importer(job);
    if (done != host.stored || job.counts.done != done ||
        (done == 0 && NothingImportedReason(job.counts, source).empty())) {
        std::abort();
    }
    return done;
}

inline std::string_view Bytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace vellox::fuzz
