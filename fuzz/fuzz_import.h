// Bibliant - personal reference manager.
// Running a file importer on fuzz input: the bytes become the file (one path per process),
// the host keeps nothing, and what an importer may do is checked on the way: every stored
// title holds something and lies in the run's folder, the result is the number of titles
// the host took, and at most one message is told.
#pragma once

#include "import/import_job.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"
#include "styles/string_tools.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace vellox::fuzz {

class DiscardingHost : public ImportHost {
public:
    explicit DiscardingHost(std::u16string folderPrefix) : m_folderPrefix(std::move(folderPrefix)) {}
    void Tell(const std::u16string&) override { ++told; }
    bool Ask(const std::u16string&) override { return true; }
    void SetStatus(const std::u16string&) override {}
    bool StoreTitle(const CTitle& title) override {
        if (title.IsBlank() || !title.Folder().starts_with(m_folderPrefix) || !title.Folder().ends_with(u'\\')) {
            std::abort();
        }
        title.GetDisplayText(80);
        ++stored;
        return true;
    }
    bool ImportPdf(const std::u16string&) override { return false; }

    std::uint32_t stored = 0;
    int told = 0;

private:
    std::u16string m_folderPrefix;
};

inline int RunImportOnBytes(const uint8_t* data, size_t size, const char16_t* folderPrefix,
                            std::uint32_t (*importer)(ImportJob&)) {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("fuzz-import-" + std::to_string(getpid()) + ".txt");
    static int runs = 0;
    if (++runs % 1000 == 0) {
        ResetTechnicalWords(); // title case learns words; keep the list from growing forever
    }
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    DiscardingHost host(folderPrefix);
    std::atomic<int> windowState{kImportWindowCreated};
    std::atomic<int> cancel{0};
    ImportJob job{host, windowState, cancel, FromUtf8(path.string()), {}, {}};
    const std::uint32_t done = importer(job);
    if (done != host.stored || host.told > 1) {
        std::abort();
    }
    return 0;
}

} // namespace vellox::fuzz
