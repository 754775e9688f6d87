// Bibliant - personal reference manager.
// The benches' big libraries, written quickly as title files of the program's own layout, and
// the benches' stand-in for the main window: it keeps a folder tree and the hot terms of the
// library's titles as the window does, without drawing anything.
#pragma once

#include "app/folder_tree.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "search/hot_terms.h"
#include "store/CEfileWriter.h"
#include "store/CTitle.h"
#include "store/save_title.h"
#include "styles/text/string_tools.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace vellox::bench {

namespace fs = std::filesystem;

// What the main window does with the titles of its library: a tree node per folder and title, the
// hot terms of each title (counted in bulk while loading), the status text per batch.
class TreeKeeper : public LibraryTitlesObserver {
public:
    explicit TreeKeeper(LibraryTitles& titles) : m_titles(titles) {}
    bool FolderLoaded(const std::u16string& folderPath) override {
        return tree.EnsureFolder(folderPath) != FolderTree::kNone;
    }
    bool TitleAdded(int index, TitleArrival) override {
        const CTitle* title = m_titles.Titles().GetAt(index);
        if (!title || tree.AddTitle(index, title->Folder(), 2) == FolderTree::kNone) {
            return false;
        }
        hotTerms.TitleEntered(index, *title);
        return true;
    }
    void TitleChanged(int, bool) override {}
    void TitleMoved(int) override {}
    void TitleRemoved(int) override {}
    void LoadingStateChanged(bool ended) override {
        if (ended) {
            hotTerms.EndBulk();
        } else {
            hotTerms.BeginBulk();
        }
    }
    void TitlesLoaded(long total) override {
        status = FormatMessage(text::kTitlesLoaded, {FromNumber(total)});
    }
    void LogLine(const std::u16string& text, bool) override { status = text; }

    FolderTree tree;
    HotTermList hotTerms;
    std::u16string status;

private:
    LibraryTitles& m_titles;
};

// ---- Building a big library ----------------------------------------------------------------

inline constexpr char16_t kTitleMarker[] = u"QQTITLEQQ";
inline constexpr char16_t kAuthorMarker[] = u"Markerq, Q.";

// One saved title file per kind, read back as its lines, so generated files have exactly the
// layout the program writes.
struct Template {
    std::string keyword;
    std::vector<std::u16string> lines;
};

inline std::vector<Template> MakeTemplates(const fs::path& scratch) {
    std::vector<Template> templates;
    for (const TitleKindInfo& kind : TitleKinds()) {
        auto title = CreateTitleByKeyword(kind.keyword);
        std::u16string error;
        title->SetStoredText(u"Title", kTitleMarker);
        title->SetAuthors({kAuthorMarker, u"Jones, A. B."});
        title->SetStoredText(u"Year", u"2001");
        bool hasError = false;
        if (!title->Save(scratch, error, hasError)) {
            std::fprintf(stderr, "template %s: %s\n", ToUtf8(kind.keyword).c_str(),
                         ToUtf8(error).c_str());
            std::exit(1);
        }
        CEfileReader reader;
        reader.Open(scratch / ToUtf8(title->MakeTitleFileName()), error);
        Template t{ToUtf8(kind.keyword), {}};
        std::u16string line;
        while (reader.ReadLine(line)) {
            t.lines.push_back(line);
        }
        templates.push_back(std::move(t));
    }
    return templates;
}

// A version-0 container written directly (no flush to the disk: this is set-up, not the
// program's own saving).
inline void WriteContainer(const std::string& path, const std::u16string& text) {
    std::vector<unsigned char> bytes(kContainerHeaderSize + 2 * text.size());
    uint16_t check = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        uint16_t word = static_cast<uint16_t>(text[i] + kContainerKey);
        check ^= word;
        bytes[kContainerHeaderSize + 2 * i] = word & 0xFF;
        bytes[kContainerHeaderSize + 2 * i + 1] = word >> 8;
    }
    uint32_t format = kContainerFormatBase;
    uint32_t length = static_cast<uint32_t>(2 * text.size());
    std::memcpy(&bytes[0], &format, 4);
    std::memcpy(&bytes[4], &check, 2);
    std::memcpy(&bytes[6], &length, 4);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

inline std::u16string Number(long n) {
    return FromUtf8(std::to_string(n));
}

// A library of `count` titles in the files folder `files`: 40 top folders with 5 subfolders
// each, a tenth of the titles at the top and some in "Deleted Items", mixed kinds.
inline void BuildLibrary(const fs::path& files, long count,
                         const std::vector<Template>& templates) {
    const char* surnames[] = {"Adams", "Brown",  "Clarke", "Dunn",
                              "Evans", "Fisher", "Grant",  "Hughes"};
    for (long i = 0; i < count; ++i) {
        // 40 top folders with 5 subfolders each, a tenth of the titles at the top of the
        // library and some in the deleted titles' folder.
        std::string folder;
        if (i % 10 == 1) {
            folder = "";
        } else if (i % 50 == 7) {
            folder = "Deleted Items/";
        } else {
            folder = "Topic " + std::to_string(i % 40) + "/";
            if (i % 3 != 0) {
                folder += "Part " + std::to_string(i % 5) + "/";
            }
        }
        fs::create_directories(files / folder);
        const Template& t = templates[static_cast<size_t>(i) % templates.size()];
        const std::u16string author = FromUtf8(surnames[i % 8]) + Number(i % 997) + u", J.";
        const std::u16string title = u"Study number " + Number(i) + u" of heart and lung function";
        std::u16string body;
        for (const std::u16string& line : t.lines) {
            if (line == kTitleMarker) {
                body += title;
            } else if (line == kAuthorMarker) {
                body += author;
            } else {
                body += line;
            }
            body += u'\n';
        }
        body.pop_back();
        std::string name =
            "STUDY " + std::to_string(i) + "_" + ToUtf8(ToUpper(author)) + "_2001." + t.keyword;
        WriteContainer((files / folder / name).string(), body);
    }
}

} // namespace vellox::bench
