// Bibliant - personal reference manager.
// The running program as the citation command tests script it: a library of titles whose
// handles are their places in it, the selected titles block, and a record of every request.
#pragma once

#include "addin/host_link.h"
#include "store/CTitle.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vellox::test {

// A title for the tests: `keyword` kind, the Uuid and stored field values.
inline std::unique_ptr<CTitle>
MakeTitle(std::u16string_view keyword, std::u16string uuid,
          const std::vector<std::pair<std::u16string, std::u16string>>& fields) {
    std::unique_ptr<CTitle> title = CreateTitleByKeyword(keyword);
    for (const auto& [name, value] : fields) {
        title->SetStoredText(name, value);
    }
    title->SetUuid(std::move(uuid));
    return title;
}

// A journal article with the fields the shipped styles print.
inline std::unique_ptr<CTitle> Article(std::u16string uuid, std::u16string authors,
                                       std::u16string year, std::u16string title) {
    return MakeTitle(u"article", std::move(uuid),
                     {{u"Authors", std::move(authors)},
                      {u"Year", std::move(year)},
                      {u"Title", std::move(title)},
                      {u"Journal", u"Journal of Tests"},
                      {u"Journal Abbreviation", u"J Tests"},
                      {u"Volume", u"4"},
                      {u"Pages", u"1-9"}});
}

class FakeHost final : public AddinHost {
public:
    // The library; a title's handle is its place.
    std::vector<std::unique_ptr<CTitle>> library;
    // What WM_APP+2 answers; `selectionFails` when the request goes unanswered.
    std::vector<int32_t> block;
    bool selectionFails = false;
    bool running = true;
    bool frontFails = false;
    bool startFails = false;

    std::vector<std::u16string> balloons;
    std::vector<std::u16string> shown; // Uuids of WM_APP+8
    std::vector<std::u16string> logged;
    std::vector<std::u16string> uuidQuestions;
    int starts = 0;
    int frontRequests = 0;

    int32_t Add(std::unique_ptr<CTitle> title) {
        library.push_back(std::move(title));
        return static_cast<int32_t>(library.size() - 1);
    }
    // The block of these handles, with the title count of the handles that are titles.
    void Select(const std::vector<int32_t>& handles) {
        int32_t titles = 0;
        for (const int32_t handle : handles) {
            titles += Title(handle) ? 1 : 0;
        }
        block = {static_cast<int32_t>(handles.size() + 2), titles};
        block.insert(block.end(), handles.begin(), handles.end());
    }
    const CTitle* Title(int32_t handle) const {
        return handle >= 0 && handle < static_cast<int32_t>(library.size())
                   ? library[static_cast<size_t>(handle)].get()
                   : nullptr;
    }

    bool FindMainWindow() override { return running; }
    bool SelectedTitles(std::vector<int32_t>& answer) override {
        if (!running || selectionFails) {
            return false;
        }
        answer = block;
        return true;
    }
    std::optional<std::u16string> FormatReference(int32_t, int32_t) override {
        return std::nullopt;
    }
    std::optional<std::u16string> ShortDescription(int32_t handle) override {
        const CTitle* title = running ? Title(handle) : nullptr;
        return title ? std::optional(title->GetShortDescription()) : std::nullopt;
    }
    std::optional<std::u16string> RecordText(int32_t handle) override {
        const CTitle* title = running ? Title(handle) : nullptr;
        return title ? std::optional(title->ToRecordText()) : std::nullopt;
    }
    int32_t FindUuid(std::u16string_view uuid) override {
        uuidQuestions.emplace_back(uuid);
        for (size_t i = 0; running && i < library.size(); ++i) {
            if (library[i] && library[i]->Uuid() == uuid) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }
    bool BringToFront() override {
        ++frontRequests;
        return running && !frontFails;
    }
    bool ShowTitle(std::u16string_view uuid) override {
        shown.emplace_back(uuid);
        return running;
    }
    bool LogMessage(std::u16string_view text) override {
        logged.emplace_back(text);
        return running;
    }
    bool ShowBalloon(std::u16string_view text) override {
        balloons.emplace_back(text);
        return true;
    }
    bool StartProgram(std::u16string& error) override {
        ++starts;
        if (startFails) {
            error = u"Unable to run the host Vellox application\n";
            return false;
        }
        return true;
    }
};

} // namespace vellox::test
