// Bibliant - personal reference manager.
// What every record importer does alike, over a small export of three records for each
// source: a whole run, cancelling and closing the dialog between records, a library that
// refuses every title, importing the same file twice, reading the bytes from memory, and the
// one line that says why a run stored nothing.
#include "import_support.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

namespace vellox {
namespace {

using test::ImportRun;
using test::TempDir;
using test::Utf8;

struct Source {
    const char* label;
    std::u16string_view name;
    const char* fixture;                // in tests/import/data/runs/, three records
    std::u16string_view formatTemplate; // the text-file import's format
    const char* foreign;                // a file of another kind, given to this source
    bool toldForeign;                   // whether the source says so in a message of its own
};

// clang-format off
const Source kSources[] = {
    {"EndNote", kSourceEndNote, "endnote_three.xml", {}, "refman_three.xml", true},
    {"ReferenceManager", kSourceReferenceManager, "refman_three.xml", {}, "endnote_three.xml", true},
    {"Medlars", kSourceMedlars, "medlars_three.txt", {}, "notes.txt", true},
    {"WebOfScience", kSourceWebOfScience, "wos_three.ciw", {}, "notes.txt", true},
    {"ProCite", kSourceProCite, "procite_three.txt", {}, "medlars_three.txt", false},
    {"TextFile", kSourceTextFile, "text_file_three.txt", kTextFileTemplates[0], "notes.txt", true},
};
// clang-format on

std::filesystem::path Fixture(const char* name) {
    return test::SourceDir() / "tests" / "import" / "data" / "runs" / name;
}

// Whether `statuses` holds a progress text with exactly these counts.
bool SawCounts(const std::vector<std::u16string>& statuses, const std::string& counts) {
    for (const auto& status : statuses) {
        if (Utf8(status).find("[" + counts + "]") != std::string::npos) {
            return true;
        }
    }
    return false;
}

class ImportRuns : public ::testing::TestWithParam<Source> {
protected:
    std::uint32_t Run(ImportRun& run, const std::filesystem::path& path) const {
        return run.Run(GetParam().name, path, GetParam().formatTemplate);
    }
    std::filesystem::path Three() const { return Fixture(GetParam().fixture); }
    std::string Reason(const ImportRun& run) const {
        return Utf8(NothingImportedReason(run.counts, GetParam().name));
    }
};

TEST_P(ImportRuns, AWholeRunStoresEveryRecordAndEndsCompleted) {
    ImportRun run;
    EXPECT_EQ(Run(run, Three()), 3u);
    ASSERT_EQ(run.host.stored.size(), 3u);
    EXPECT_EQ(run.host.Field(0, u"Title"), "First record");
    EXPECT_EQ(run.host.Field(2, u"Title"), "Third record");
    EXPECT_TRUE(run.host.told.empty());
    ASSERT_FALSE(run.host.statuses.empty());
    EXPECT_EQ(run.host.LastStatus(), "Completed.");
    EXPECT_TRUE(SawCounts(run.host.statuses, "3 Done, 0 Not Done") ||
                SawCounts(run.host.statuses, "2 Done, 0 Not Done"));
    EXPECT_EQ(run.counts.end, ImportEnd::Finished);
    EXPECT_EQ(Reason(run), "");
}

TEST_P(ImportRuns, CancellingBetweenRecordsKeepsWhatWasStored) {
    ImportRun run;
    run.host.onStore = [&](const CTitle&) { run.cancel = 1; };
    EXPECT_EQ(Run(run, Three()), 1u);
    ASSERT_EQ(run.host.stored.size(), 1u);
    EXPECT_EQ(run.host.Field(0, u"Title"), "First record");
    ASSERT_FALSE(run.host.statuses.empty());
    EXPECT_EQ(run.host.LastStatus(), ""); // cleared, no "Completed."
    EXPECT_TRUE(run.host.told.empty());
    EXPECT_EQ(run.counts.end, ImportEnd::Stopped);
}

TEST_P(ImportRuns, ClosingTheDialogEndsTheRunSilently) {
    ImportRun run;
    run.host.onStore = [&](const CTitle&) { run.windowState = kImportWindowDestroyed; };
    EXPECT_EQ(Run(run, Three()), 1u);
    EXPECT_EQ(run.host.stored.size(), 1u);
    ASSERT_FALSE(run.host.statuses.empty());
    EXPECT_NE(run.host.LastStatus(), "Completed.");
    EXPECT_TRUE(run.host.told.empty());
}

TEST_P(ImportRuns, RefusedTitlesCountAsNotDoneAndSaySo) {
    ImportRun run;
    run.host.storeAnswer = false;
    EXPECT_EQ(Run(run, Three()), 0u);
    EXPECT_TRUE(run.host.stored.empty());
    EXPECT_EQ(run.counts.notDone, 3u);
    EXPECT_EQ(Reason(run),
              "None of the 3 records found could be stored (blank, or refused by the library).");
}

TEST_P(ImportRuns, ImportingAFileTwiceStoresItsRecordsTwice) {
    ImportRun run;
    EXPECT_EQ(Run(run, Three()), 3u);
    EXPECT_EQ(Run(run, Three()), 3u);
    ASSERT_EQ(run.host.stored.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The two runs' folders may be dated a second apart; everything else is the same.
        run.host.stored[i]->SetFolder(u"");
        run.host.stored[i + 3]->SetFolder(u"");
        EXPECT_EQ(run.host.stored[i]->ToRecordText(), run.host.stored[i + 3]->ToRecordText());
    }
}

TEST_P(ImportRuns, BytesInMemoryReadAsTheFileWouldBe) {
    ImportRun fromFile;
    ASSERT_EQ(Run(fromFile, Three()), 3u);
    ImportRun fromMemory;
    // No file of this name exists: the bytes alone are read.
    EXPECT_EQ(fromMemory.RunBytes(GetParam().name, u"/nonexistent/answer", test::ReadFile(Three()),
                                  GetParam().formatTemplate),
              3u);
    ASSERT_EQ(fromMemory.host.stored.size(), 3u);
    EXPECT_TRUE(fromMemory.host.told.empty());
    for (std::size_t i = 0; i < 3; ++i) {
        fromFile.host.stored[i]->SetFolder(u"");
        fromMemory.host.stored[i]->SetFolder(u"");
        EXPECT_EQ(fromFile.host.stored[i]->ToRecordText(),
                  fromMemory.host.stored[i]->ToRecordText());
    }
}

TEST_P(ImportRuns, ARunThatStoresNothingSaysWhy) {
    const Source& source = GetParam();
    {
        SCOPED_TRACE("missing file");
        ImportRun run;
        TempDir dir;
        EXPECT_EQ(Run(run, dir.path() / "none.txt"), 0u);
        EXPECT_EQ(Reason(run), "The file could not be found.");
    }
    {
        SCOPED_TRACE("empty file");
        ImportRun run;
        EXPECT_EQ(run.RunBytes(source.name, u"empty", "", source.formatTemplate), 0u);
        EXPECT_EQ(Reason(run),
                  "The file holds no records of a kind that the chosen source imports.");
    }
    {
        SCOPED_TRACE("another source's export");
        ImportRun run;
        EXPECT_EQ(Run(run, Fixture(source.foreign)), 0u);
        EXPECT_EQ(Reason(run), Utf8(FormatMessage(text::kReasonNotThisSource, {source.name})));
        EXPECT_EQ(run.host.told.size(), source.toldForeign ? 1u : 0u);
    }
    {
        SCOPED_TRACE("cancelled before the start");
        ImportRun run;
        run.cancel = 1;
        EXPECT_EQ(Run(run, Three()), 0u);
        EXPECT_EQ(Reason(run), "The import was cancelled before any reference was stored.");
    }
}

INSTANTIATE_TEST_SUITE_P(EverySource, ImportRuns, ::testing::ValuesIn(kSources),
                         [](const auto& source) { return std::string(source.param.label); });

TEST(ImportRunsReason, ProcessingErrorsAndUnreadableFilesAreNamed) {
    ImportCounts counts;
    counts.end = ImportEnd::Failed;
    EXPECT_EQ(Utf8(NothingImportedReason(counts, kSourceMedlars)),
              "An error ended the import before any reference was stored.");
    TempDir dir; // a folder cannot be read as a file
    ImportRun run;
    EXPECT_EQ(run.Run(kSourceMedlars, dir.path()), 0u);
    EXPECT_EQ(run.counts.end, ImportEnd::Unreadable);
    EXPECT_EQ(Utf8(NothingImportedReason(run.counts, kSourceMedlars)),
              "The file could not be read.");
    counts = {};
    counts.done = 2;
    EXPECT_EQ(NothingImportedReason(counts, kSourceMedlars), u""); // stored something
}

} // namespace
} // namespace vellox
