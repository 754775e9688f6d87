// Bibliant - personal reference manager.
// The open library's titles without a main window: what each operation does on disk and in the
// title manager, what it reports to the observer and in which order, and the flush of a bulk
// import's own title files.
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "platform/worker.h"
#include "store/CTitle.h"
#include "store/save_title.h"
#include "store/title_file.h"
#include "store/title_files.h"
#include "support/test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellox {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::Utf8;

// Writes down every report as "Name index/text"; a refusal can be scripted for TitleAdded.
class RecordingObserver : public LibraryTitlesObserver {
public:
    std::vector<std::string> reports;
    bool refuseAdd = false;

    bool FolderLoaded(const std::u16string& folderPath) override {
        reports.push_back("FolderLoaded " + Utf8(folderPath));
        return true;
    }
    bool TitleAdded(int index, TitleArrival how) override {
        static const char* const kHow[] = {"saved", "loaded", "first"};
        reports.push_back("TitleAdded " + std::to_string(index) + " " +
                          kHow[static_cast<int>(how)]);
        return !refuseAdd;
    }
    void TitleChanged(int index, bool wordsChanged) override {
        reports.push_back("TitleChanged " + std::to_string(index) + (wordsChanged ? " words" : ""));
    }
    void TitleMoved(int index) override {
        reports.push_back("TitleMoved " + std::to_string(index));
    }
    void TitleRemoved(int index) override {
        reports.push_back("TitleRemoved " + std::to_string(index));
    }
    void LoadingStateChanged(bool ended) override {
        reports.push_back(ended ? "LoadEnded" : "LoadStarted");
    }
    void TitlesLoaded(long total) override {
        reports.push_back("TitlesLoaded " + std::to_string(total));
    }
    void LogLine(const std::u16string& text, bool toLog) override {
        reports.push_back((toLog ? "Log " : "Status ") + Utf8(text));
    }
};

class LibraryTitlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Root());
        titles.SetObserver(&observer);
        titles.Reset(Root() / "");
    }
    fs::path Root() const { return dir.path() / "Bib.library.files"; }
    static std::unique_ptr<CTitle> Article(const std::u16string& title,
                                           const std::u16string& folder = {}) {
        auto record = CreateTitleByKeyword(u"article");
        std::u16string error;
        EXPECT_TRUE(record->SetField(u"Title", title, error));
        EXPECT_TRUE(record->SetField(u"Authors", u"Smith, J.", error));
        record->SetFolder(folder);
        return record;
    }
    fs::path FileOf(const CTitle& record) const {
        return Root() / FolderToPath(record.Folder()) / Utf8(record.MakeTitleFileName());
    }
    void Load() {
        titles.Reset(Root() / "");
        ASSERT_TRUE(titles.StartLoading());
        ASSERT_TRUE(loop.RunUntil([&] { return titles.LoaderSlot().Done().IsSet(); },
                                  std::chrono::seconds(20)));
        loop.RunPending();
    }

    TempDir dir;
    ManualLoop loop;
    RecordingObserver observer;
    LibraryTitles titles{loop};
};

TEST_F(LibraryTitlesTest, SavingKeepsTheCallersRecordOrTakesTheHandedOne) {
    auto kept = Article(u"Kept");
    std::u16string report;
    ASSERT_TRUE(titles.SaveNewTitle(*kept, u"", report)) << Utf8(report);
    EXPECT_TRUE(report.empty());
    EXPECT_FALSE(kept->Uuid().empty());
    EXPECT_TRUE(fs::exists(FileOf(*kept)));
    ASSERT_NE(titles.Titles().GetAt(0), nullptr);
    EXPECT_NE(titles.Titles().GetAt(0), kept.get()); // the library keeps its own copy
    EXPECT_EQ(titles.Titles().GetAt(0)->Uuid(), kept->Uuid());
    EXPECT_EQ(titles.Titles().GetAt(0)->FileName(), kept->MakeTitleFileName());

    // A record handed over is the one the library keeps: no second copy.
    auto handed = Article(u"Handed");
    const CTitle* object = handed.get();
    ASSERT_TRUE(titles.SaveNewTitle(std::move(handed), u"", report)) << Utf8(report);
    EXPECT_EQ(titles.Titles().GetAt(1), object);
    EXPECT_FALSE(object->Uuid().empty());
    EXPECT_EQ(observer.reports,
              (std::vector<std::string>{"TitleAdded 0 saved", "TitleAdded 1 saved"}));
}

TEST_F(LibraryTitlesTest, FailuresAreHandedBackOrLoggedAndNothingIsKept) {
    auto first = Article(u"Twice");
    std::u16string report;
    ASSERT_TRUE(titles.SaveNewTitle(*first, u"", report));
    // The same file name again: refused; without a log path the report comes back.
    auto second = Article(u"Twice");
    EXPECT_FALSE(titles.SaveNewTitle(*second, u"", report));
    EXPECT_TRUE(report.starts_with(u"Could not save Journal Article\nTwice\n")) << Utf8(report);
    EXPECT_NE(report.find(u"already exists"), std::u16string::npos);
    // With a log path the report goes to that file and the error to the log.
    const fs::path log = dir.path() / "import.log";
    observer.reports.clear();
    EXPECT_FALSE(titles.SaveNewTitle(*second, test::U16(log.string()), report));
    EXPECT_TRUE(report.empty());
    EXPECT_NE(test::ReadFile(log).find("Could not save Journal Article\nTwice\n"),
              std::string::npos);
    ASSERT_EQ(observer.reports.size(), 1u);
    EXPECT_TRUE(observer.reports[0].starts_with("Log ")) << observer.reports[0];

    // A view that cannot take the title undoes the save's entry: memory fault, nothing kept.
    observer.refuseAdd = true;
    auto third = Article(u"Third");
    EXPECT_FALSE(titles.SaveNewTitle(std::move(third), u"", report));
    EXPECT_EQ(report, u"Could not save Journal Article\nThird\n" + Message(kMsgMemoryFault));
    EXPECT_EQ(titles.Titles().GetAt(1), nullptr);

    // No library, no save.
    titles.Reset({});
    auto fourth = Article(u"Fourth");
    EXPECT_FALSE(titles.SaveNewTitle(*fourth, u"", report));
    EXPECT_TRUE(report.empty());
}

TEST_F(LibraryTitlesTest, ReplaceFileAndDeleteReportWhatChanged) {
    std::u16string report, error;
    ASSERT_TRUE(titles.SaveNewTitle(Article(u"Alpha"), u"", report));
    ASSERT_TRUE(titles.SaveNewTitle(Article(u"Beta"), u"", report));
    const fs::path alphaFile = FileOf(*titles.Titles().GetAt(0));
    observer.reports.clear();

    std::unique_ptr<CTitle> revised = CloneTitle(*titles.Titles().GetAt(0));
    ASSERT_TRUE(revised->SetField(u"Title", u"Alpha revised", error));
    ASSERT_TRUE(titles.ReplaceTitle(0, revised, error)) << Utf8(error);
    EXPECT_EQ(revised, nullptr); // taken into the manager
    EXPECT_EQ(titles.Titles().GetAt(0)->GetField(u"Title"), u"Alpha revised");
    EXPECT_FALSE(fs::exists(alphaFile));
    EXPECT_TRUE(fs::exists(FileOf(*titles.Titles().GetAt(0))));

    // Replacing into the other record's file name fails and changes nothing.
    std::unique_ptr<CTitle> clash = CloneTitle(*titles.Titles().GetAt(0));
    ASSERT_TRUE(clash->SetField(u"Title", u"Beta", error));
    EXPECT_FALSE(titles.ReplaceTitle(0, clash, error));
    ASSERT_NE(clash, nullptr);
    EXPECT_EQ(titles.Titles().GetAt(0)->GetField(u"Title"), u"Alpha revised");

    // Filing changes the record only; the bulk move renames the files itself.
    ASSERT_TRUE(titles.FileTitleUnder(1, u"Reviews\\"));
    EXPECT_EQ(titles.Titles().GetAt(1)->Folder(), u"Reviews\\");
    ASSERT_TRUE(titles.FileTitleUnder(1, u""));
    const fs::path betaFile = FileOf(*titles.Titles().GetAt(1));
    ASSERT_TRUE(titles.DeleteTitle(1, error)) << Utf8(error);
    EXPECT_EQ(titles.Titles().GetAt(1), nullptr);
    EXPECT_FALSE(fs::exists(betaFile));
    EXPECT_FALSE(titles.DeleteTitle(1, error)); // gone already

    EXPECT_EQ(observer.reports, (std::vector<std::string>{"TitleChanged 0 words", "TitleMoved 1",
                                                          "TitleMoved 1", "TitleRemoved 1"}));
}

TEST_F(LibraryTitlesTest, DeleteLeavesEverythingWhenTheFileIsGone) {
    std::u16string report, error;
    ASSERT_TRUE(titles.SaveNewTitle(Article(u"Gone"), u"", report));
    fs::remove(FileOf(*titles.Titles().GetAt(0)));
    observer.reports.clear();
    EXPECT_FALSE(titles.DeleteTitle(0, error));
    EXPECT_NE(error.find(Message(kMsgTitleDoesNotExist)), std::u16string::npos);
    EXPECT_NE(titles.Titles().GetAt(0), nullptr);
    EXPECT_TRUE(observer.reports.empty());
}

TEST_F(LibraryTitlesTest, LoadingReportsFoldersTitlesBatchesAndBadFiles) {
    std::u16string report;
    ASSERT_TRUE(titles.SaveNewTitle(Article(u"Top"), u"", report));
    ASSERT_TRUE(titles.SaveNewTitle(Article(u"Inner", u"A\\"), u"", report));
    {
        std::ofstream bad(Root() / "BROKEN.article");
        bad << "not a title file";
    }
    observer.reports.clear();
    Load();
    ASSERT_EQ(titles.Titles().GetCount(), 2);
    // Folders first, each loaded in full and handed over when it is done; the broken file is
    // logged and skipped.
    EXPECT_EQ(observer.reports, (std::vector<std::string>{
                                    "LoadStarted", "FolderLoaded A\\", "TitleAdded 0 first",
                                    "TitlesLoaded 1", "Log File BROKEN.article has invalid format",
                                    "TitleAdded 1 loaded", "TitlesLoaded 2", "LoadEnded"}));
    EXPECT_EQ(titles.Titles().GetAt(0)->GetField(u"Title"), u"Inner");

    // Closing while work of the load is still queued drops it.
    observer.reports.clear();
    titles.Reset(Root() / "");
    ASSERT_TRUE(titles.StartLoading());
    ASSERT_TRUE(loop.RunUntil([&] { return titles.LoaderSlot().Done().IsSet(); },
                              std::chrono::seconds(20)));
    titles.Reset({});
    loop.RunPending();
    EXPECT_EQ(titles.Titles().GetCount(), 0);
}

// The backups of cut-short replacements are put right by the load: a backup whose title (by
// its Uuid, compared exactly) is in the library goes, any other goes back and is loaded. The
// usual Uuid form and other texts (lower-case digits, no braces) are told apart alike.
TEST_F(LibraryTitlesTest, LoadingRepairsReplacementsByTheirUuids) {
    const std::u16string uuids[] = {u"{0F8FAD5B-D9CB-469F-A165-70867728950E}",
                                    u"{0f8fad5b-d9cb-469f-a165-70867728950e}", u"legacy-17"};
    for (const std::u16string& uuid : uuids) {
        SCOPED_TRACE(Utf8(uuid));
        fs::remove_all(Root());
        fs::create_directories(Root());
        std::u16string report;
        bool hasError = false;
        // The replacement was written: the library holds it under the old title's Uuid.
        auto written = Article(u"Written revision");
        written->SetUuid(uuid);
        ASSERT_TRUE(written->Save(Root(), report, hasError)) << Utf8(report);
        auto old = Article(u"Old text");
        old->SetUuid(uuid);
        ASSERT_TRUE(old->Save(Root() / "scratch", report, hasError)) << Utf8(report);
        // Another title whose replacement never got written: its Uuid differs from the loaded
        // one in the case of its letters only, so it must come back.
        auto lost = Article(u"Lost edit");
        std::u16string other = uuid;
        for (char16_t& c : other) {
            if (c >= u'a' && c <= u'z') {
                c = static_cast<char16_t>(c - 32);
            } else if (c >= u'A' && c <= u'Z') {
                c = static_cast<char16_t>(c + 32);
            }
        }
        lost->SetUuid(other);
        ASSERT_TRUE(lost->Save(Root() / "scratch", report, hasError)) << Utf8(report);
        const fs::path backup = Root() / (std::string(kReplacingPrefix) + "abc123");
        fs::rename(Root() / "scratch", backup);

        Load();
        std::vector<std::u16string> loaded;
        for (int i = 0; i < titles.Titles().GetCount(); ++i) {
            loaded.push_back(titles.Titles().GetAt(i)->GetField(u"Title"));
        }
        std::sort(loaded.begin(), loaded.end());
        EXPECT_EQ(loaded, (std::vector<std::u16string>{u"Lost edit", u"Written revision"}));
        EXPECT_FALSE(fs::exists(backup));
        EXPECT_TRUE(fs::exists(FileOf(*lost)));
        EXPECT_FALSE(fs::exists(FileOf(*old)));
    }
}

// A bulk import defers the flush of its own title files to its end; a title stored by hand
// meanwhile is flushed at once, and the import's batch does not take it in.
TEST_F(LibraryTitlesTest, DeferredFlushBelongsToItsImportOnly) {
    std::u16string report;
    DeferredTitleSync import;
    {
        DeferredTitleSync other;
        ASSERT_TRUE(titles.SaveNewTitle(Article(u"Imported one", u"Imported\\"), u"nul", report,
                                        nullptr, &import));
        EXPECT_FALSE(DeferredTitleSync::Active()); // only while the import's file is written
        ASSERT_TRUE(titles.SaveNewTitle(Article(u"By hand", u"Hand\\"), u"", report));
        ASSERT_TRUE(titles.SaveNewTitle(Article(u"Other import", u"Other\\"), u"nul", report,
                                        nullptr, &other));
        ASSERT_TRUE(titles.SaveNewTitle(Article(u"Imported two", u"Imported\\"), u"nul", report,
                                        nullptr, &import));
        EXPECT_EQ(other.PendingFolders(), 1u);
    }
    EXPECT_EQ(import.PendingFolders(), 1u); // "Imported\" alone: not "Hand\" nor "Other\"
    EXPECT_FALSE(DeferredTitleSync::Active());
    for (const char* folder : {"Imported", "Hand", "Other"}) {
        EXPECT_FALSE(fs::is_empty(Root() / folder)) << folder;
    }
}

} // namespace
} // namespace vellox
