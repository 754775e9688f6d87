// Bibliant - personal reference manager.
// Running an importer in a test: a host that keeps a copy of every stored title and
// records what the user was told and shown, and a one-call run over a file.
#pragma once

#include "import/import_job.h"
#include "import/import_sources.h"
#include "store/CTitle.h"
#include "support/test_support.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vellox::test {

class RecordingHost : public ImportHost {
public:
    void Tell(const std::u16string& text) override { told.push_back(text); }
    bool Ask(const std::u16string& text) override {
        asked.push_back(text);
        return askAnswer;
    }
    void SetStatus(const std::u16string& text) override {
        statuses.push_back(text);
        if (onStatus) {
            onStatus(text);
        }
    }
    bool StoreTitle(const CTitle& title) override {
        if (!storeAnswer) {
            return false;
        }
        stored.push_back(CloneTitle(title));
        if (onStore) {
            onStore(*stored.back());
        }
        return true;
    }
    bool ImportPdf(const std::u16string& path) override {
        pdfs.push_back(path);
        return storeAnswer;
    }

    // The last status text as UTF-8, or a text that says there was none: a check on it then
    // fails with that text rather than reading past the end of the list.
    std::string LastStatus() const {
        return statuses.empty() ? "(no status text was shown)" : Utf8(statuses.back());
    }

    // Field of the n-th stored title, as UTF-8.
    std::string Field(std::size_t index, std::u16string_view name) const {
        return Utf8(stored.at(index)->GetField(name));
    }

    std::vector<std::unique_ptr<CTitle>> stored;
    std::vector<std::u16string> told, asked, statuses, pdfs;
    bool askAnswer = true;
    bool storeAnswer = true; // false: the library refuses every title
    std::function<void(const CTitle&)> onStore;
    std::function<void(const std::u16string&)> onStatus;
};

// One import run of `source` over `path` with `host`; cancel and window state as given.
struct ImportRun {
    RecordingHost host;
    std::atomic<int> windowState{kImportWindowCreated};
    std::atomic<int> cancel{0};
    std::uint32_t result = 0;
    ImportCounts counts; // of the last run

    std::uint32_t Run(std::u16string_view source, const std::filesystem::path& path,
                      std::u16string_view formatTemplate = {}) {
        ImportJob job{host,
                      windowState,
                      cancel,
                      U16(path.string()),
                      std::u16string(source),
                      std::u16string(formatTemplate)};
        result = RunImporter(job);
        counts = job.counts;
        return result;
    }

    // The same run over `bytes` held in memory; `name` is what the messages call the input.
    std::uint32_t RunBytes(std::u16string_view source, std::u16string_view name, std::string bytes,
                           std::u16string_view formatTemplate = {}) {
        ImportJob job{host,
                      windowState,
                      cancel,
                      std::u16string(name),
                      std::u16string(source),
                      std::u16string(formatTemplate),
                      std::move(bytes)};
        result = RunImporter(job);
        counts = job.counts;
        return result;
    }
};

} // namespace vellox::test
