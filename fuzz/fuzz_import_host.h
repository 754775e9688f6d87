// Bibliant - personal reference manager.
// What the importer fuzz targets run with: a host that checks and forgets every title, and
// one input file per process that each run overwrites.
#pragma once

#include "import/import_job.h"
#include "store/CTitle.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace vellox::fuzz {

class DiscardingHost : public ImportHost {
public:
    void Tell(const std::u16string& text) override { told.push_back(text); }
    bool Ask(const std::u16string&) override { return true; }
    void SetStatus(const std::u16string&) override {}
    bool StoreTitle(const CTitle& title) override {
        if (title.IsBlank()) {
            std::abort(); // blank records never reach the library
        }
        if (onStore) {
            onStore(title);
        }
        ++stored;
        return true;
    }
    bool ImportPdf(const std::u16string&) override { return false; }

    std::vector<std::u16string> told;
    std::uint32_t stored = 0;
    void (*onStore)(const CTitle&) = nullptr;
};

// The process's input file, rewritten with `bytes`.
inline std::filesystem::path WriteInput(std::string_view bytes) {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("fuzz-import-" + std::to_string(getpid()) + ".txt");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

} // namespace vellox::fuzz
