// Bibliant - personal reference manager.
// The import dialog against a real library: the checks of Start, the worker, the final
// count, cancelling, closing while it runs; and the result-range chooser.
#include "import/ImportDialog.h"
#include "platform/config_store.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "platform/worker.h"
#include "store/CTitle.h"
#include "store/save_title.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <thread>

namespace vellox {
namespace {

using test::TempDir;
using test::U16;
using test::Utf8;

std::filesystem::path Medline(const char* name) {
    return test::CorpusDir("medline") / name;
}

// The open library's titles of a library in a temporary folder; no main window.
class ImportDialogTest : public ::testing::Test {
protected:
    std::filesystem::path FilesRoot() const { return dir.path() / "Bib.library.files" / ""; }
    void Open() {
        std::u16string error;
        ASSERT_TRUE(WriteLibraryFile(dir.path() / "Bib.library", error)) << Utf8(error);
        std::filesystem::create_directory(FilesRoot());
        titles.Reset(FilesRoot());
        ui.ClearEvents();
    }
    // Reads the library again from the disk.
    void Reload() {
        titles.Reset(FilesRoot());
        ASSERT_TRUE(titles.StartLoading());
        ASSERT_TRUE(loop.RunUntil([&] { return titles.LoaderSlot().Done().IsSet(); },
                                  std::chrono::seconds(20)));
        loop.RunPending();
    }
    // Starts an import of `path` from `mode` (OK to the question) and waits for its end.
    std::uint32_t Import(CImportDialog& import, const std::filesystem::path& path) {
        import.filePath = U16(path.string());
        ui.PushAnswer(Answer::Ok);
        EXPECT_TRUE(import.Start());
        import.WaitForImport();
        loop.RunPending();
        return import.LastResult();
    }
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const auto& text : ui.Texts("message")) {
            out.push_back(Utf8(text));
        }
        return out;
    }

    TempDir dir;
    ManualLoop loop;
    ScriptedUi ui;
    LibraryTitles titles{loop};
};

TEST_F(ImportDialogTest, StartChecksComeInOrderWithTheirTexts) {
    struct Case {
        const char16_t* mode;
        int source;
        const char* file;
        const char16_t* format;
        const char* told;
    } cases[] = {
        {u"EndNote", -1, "a.xml", u"",
         "Please choose the application (e.g. EndNote) from which you "
         "would like to import references."},
        {u"MEDLARS", 0, "", u"", "Please choose the file to import"},
        {u"TEXT", 0, "a.txt", u"   ", "Please select or enter a format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.mode));
        ui.ClearEvents();
        CImportDialog import(ui, loop, titles);
        ASSERT_TRUE(import.Open(c.mode));
        import.SelectSource(c.source);
        import.filePath = U16(c.file);
        import.formatTemplate = c.format;
        EXPECT_FALSE(import.Start());
        EXPECT_EQ(Messages(), std::vector<std::string>{c.told});
        EXPECT_TRUE(ui.Texts("okcancel").empty());
    }
    // The whole computer needs no file; Cancel to the question starts nothing.
    ui.ClearEvents();
    CImportDialog computer(ui, loop, titles);
    ASSERT_TRUE(computer.Open(u"pdfcomputer"));
    EXPECT_FALSE(computer.ShowsFile());
    ui.PushAnswer(Answer::Cancel);
    EXPECT_FALSE(computer.Start());
    EXPECT_EQ(ui.Texts("okcancel"), std::vector<std::u16string>{Message(kMsgStartImport)});
    EXPECT_FALSE(computer.IsRunning());
}

TEST_F(ImportDialogTest, OpenListsTheModesSourcesAndShowsTheFirstHelp) {
    CImportDialog import(ui, loop, titles);
    EXPECT_FALSE(import.Open(u"bibtex"));
    ASSERT_TRUE(import.Open(u"text"));
    EXPECT_TRUE(import.ShowsFormat());
    EXPECT_EQ(import.formatTemplate, u"#.Surname_AB.Title.Journal.Year;Volume:Pages.");
    EXPECT_EQ(import.HelpRtf(), u"{\\rtf1\\ansi\\ansicpg1252 " + Message(kMsgHelpTextFile) + u"}");
    EXPECT_EQ(import.HideCaption(), u"&Hide");
    EXPECT_TRUE(import.Hide()); // idle: the dialog may close
}

TEST_F(ImportDialogTest, ImportsEveryRecordIntoTheLibraryAndSaysHowMany) {
    Open();
    CImportDialog import(ui, loop, titles);
    ASSERT_TRUE(import.Open(u"MEDLARS"));
    EXPECT_EQ(Import(import, Medline("biopython_pubmed_result2.txt")), 4u);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"The number of titles successfully imported were\n4"});
    EXPECT_EQ(titles.Titles().GetCount(), 4);
    EXPECT_TRUE(import.StatusText().empty()); // cleared when the worker ends
    EXPECT_EQ(import.HideCaption(), u"&Hide");

    // The same file again: every record a second time, with new identifiers. Each run files
    // its titles in a folder named after the second it started in; within the same second
    // the second run would find every file name taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ui.ClearEvents();
    EXPECT_EQ(Import(import, Medline("biopython_pubmed_result2.txt")), 4u);
    ASSERT_EQ(titles.Titles().GetCount(), 8);
    std::set<std::u16string> uuids;
    for (int i = 0; i < titles.Titles().GetCount(); ++i) {
        uuids.insert(titles.Titles().GetAt(i)->Uuid());
    }
    EXPECT_EQ(uuids.size(), 8u);

    // What is in the library is what was imported: reopening shows the same titles.
    Reload();
    EXPECT_EQ(titles.Titles().GetCount(), 8);
}

TEST_F(ImportDialogTest, ANewDialogAfterARestartBrowsesFromTheFolderOfTheLastFile) {
    Open();
    ConfigStore().DeleteKey(std::u16string(kConfigurationKey) + u"\\" + kImportDialogKey);
    namespace fs = std::filesystem;
    const fs::path exports = dir.path() / "exports";
    const fs::path pdfs = dir.path() / "papers";
    fs::create_directory(exports);
    fs::create_directory(pdfs);
    fs::copy_file(Medline("biopython_pubmed_result2.txt"), exports / "pubmed.txt");
    {
        CImportDialog first(ui, loop, titles);
        ASSERT_TRUE(first.Open(u"MEDLARS"));
        EXPECT_EQ(first.LastFolder(), u"");
        ui.PushFiles({U16((exports / "pubmed.txt").string())});
        first.Browse();
        ASSERT_EQ(ui.FileChoices().size(), 1u);
        EXPECT_EQ(ui.FileChoices()[0].initialPath, u"");
        EXPECT_EQ(Import(first, exports / "pubmed.txt"), 4u);
    }
    // A restart: new objects over the same settings folder. Another import command offers the
    // folder too; a file in the field comes first.
    ScriptedUi restarted;
    {
        CImportDialog second(restarted, loop, titles);
        ASSERT_TRUE(second.Open(u"EndNote"));
        EXPECT_EQ(second.LastFolder(), U16(exports.string()));
        restarted.PushFiles({}); // cancelled: nothing changes
        second.Browse();
        EXPECT_TRUE(second.filePath.empty());
        second.filePath = U16((pdfs / "a.xml").string());
        restarted.PushFiles({});
        second.Browse();
        const std::vector<FileChoice> choices = restarted.FileChoices();
        ASSERT_EQ(choices.size(), 2u);
        EXPECT_EQ(choices[0].initialPath, U16(exports.string()));
        EXPECT_EQ(choices[1].initialPath, U16((pdfs / "a.xml").string()));
        // A typed path counts once the import starts; one whose folder does not exist leaves
        // the folder as it was.
        second.filePath = U16((dir.path() / "nowhere" / "x.xml").string());
        restarted.PushAnswer(Answer::Ok);
        EXPECT_TRUE(second.Start());
        second.WaitForImport();
        loop.RunPending();
        EXPECT_EQ(second.LastFolder(), U16(exports.string()));
        second.filePath = U16((pdfs / "a.xml").string());
        restarted.PushAnswer(Answer::Ok);
        EXPECT_TRUE(second.Start());
        second.WaitForImport();
        loop.RunPending();
    }
    std::u16string stored;
    ASSERT_TRUE(ReadConfigValue(kImportDialogKey, kImportLastFolderValue, stored));
    EXPECT_EQ(stored, U16(pdfs.string()));
    {
        CImportDialog third(restarted, loop, titles);
        ASSERT_TRUE(third.Open(u"pdffile"));
        EXPECT_EQ(third.LastFolder(), U16(pdfs.string()));
    }
    // A folder that is gone is not offered.
    fs::remove_all(pdfs);
    CImportDialog fourth(restarted, loop, titles);
    ASSERT_TRUE(fourth.Open(u"pdffile"));
    EXPECT_EQ(fourth.LastFolder(), u"");
}

TEST_F(ImportDialogTest, WithoutALibraryNothingIsStored) {
    CImportDialog import(ui, loop, titles);
    ASSERT_TRUE(import.Open(u"MEDLARS"));
    EXPECT_EQ(Import(import, Medline("biopython_pubmed_result2.txt")), 0u);
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), "0 references were imported\nNone of the 4 records found could "
                                 "be stored (blank, or refused by the library).");
}

// The final count of a run that stored nothing has the reason on the line below it.
TEST_F(ImportDialogTest, NothingImportedSaysWhyBelowTheCount) {
    Open();
    test::TempDir inputs;
    test::WriteFile(inputs.path() / "empty.txt", "");
    std::string notes;
    for (int i = 0; i < 12; ++i) {
        notes += "Notes of a meeting, line " + std::to_string(i) + "\n";
    }
    test::WriteFile(inputs.path() / "notes.txt", notes);
    const struct {
        const char* file;
        std::vector<std::string> messages;
    } cases[] = {
        {"empty.txt",
         {"0 references were imported\nThe file holds no records of a kind that the chosen "
          "source imports."}},
        {"notes.txt",
         {Utf8(Message(kMsgNotMedlars)),
          "0 references were imported\nThe file does not look like an export of the chosen "
          "source (Medlars)."}},
        {"none.txt",
         {"File \"" + (inputs.path() / "none.txt").string() + "\" could not be found.",
          "0 references were imported\nThe file could not be found."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ui.ClearEvents();
        CImportDialog import(ui, loop, titles);
        ASSERT_TRUE(import.Open(u"MEDLARS"));
        EXPECT_EQ(Import(import, inputs.path() / c.file), 0u);
        EXPECT_EQ(Messages(), c.messages);
    }
    EXPECT_EQ(titles.Titles().GetCount(), 0);
}

TEST_F(ImportDialogTest, CancelAsksAndStopsBetweenRecords) {
    Open();
    CImportDialog import(ui, loop, titles);
    ASSERT_TRUE(import.Open(u"MEDLARS"));
    import.filePath = U16(Medline("biopython_pubmed_result2.txt").string());
    ui.PushAnswer(Answer::Ok);
    ASSERT_TRUE(import.Start());
    // The worker waits for the main thread to show its first progress text, so nothing has
    // been stored when Cancel is pressed.
    EXPECT_EQ(import.HideCaption(), u"Cancel");
    ui.PushAnswer(Answer::Ok);
    EXPECT_FALSE(import.Hide());
    ASSERT_FALSE(ui.Texts("okcancel").empty());
    EXPECT_EQ(ui.Texts("okcancel").back(), u"Press OK to cancel importing references.");
    import.WaitForImport();
    loop.RunPending();
    EXPECT_EQ(import.LastResult(), 0u);
    EXPECT_EQ(titles.Titles().GetCount(), 0);
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), "0 references were imported\nThe import was cancelled before any "
                                 "reference was stored.");
}

TEST_F(ImportDialogTest, ClosingWhileRunningEndsWithoutMessages) {
    Open();
    auto import = std::make_unique<CImportDialog>(ui, loop, titles);
    ASSERT_TRUE(import->Open(u"MEDLARS"));
    import->filePath = U16(Medline("metaknowledge_medline_test.medline").string());
    ui.PushAnswer(Answer::Ok);
    ASSERT_TRUE(import->Start());
    import.reset(); // waits for the worker, which notices the closed window
    loop.RunPending();
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(ui.HasUnscripted());
}

TEST(ImportRangeTest, ValuesAreCheckedInOrder) {
    struct Case {
        const char16_t* from;
        const char16_t* to;
        const char* error;
        CGetImportRangeDlg::Field focus;
    } cases[] = {
        {u"", u"5", "Please specify the minimum value", CGetImportRangeDlg::kFrom},
        {u"0", u"5", "The minimum acceptable value is 1", CGetImportRangeDlg::kFrom},
        {u"21", u"5", "The maximum acceptable value is 20", CGetImportRangeDlg::kFrom},
        {u"1", u"", "Please specify the maximum value", CGetImportRangeDlg::kTo},
        {u"1", u"-3", "The minimum acceptable value is 1", CGetImportRangeDlg::kTo},
        {u"1", u"99", "The maximum acceptable value is 20", CGetImportRangeDlg::kTo},
        {u"6", u"5", "The minimum value should be smaller than the maximum",
         CGetImportRangeDlg::kFrom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.from) + ".." + Utf8(c.to));
        long long first = 7, last = 9;
        CGetImportRangeDlg range(u"Results", first, last, 20, false);
        std::u16string error;
        CGetImportRangeDlg::Field focus = CGetImportRangeDlg::kTo;
        EXPECT_FALSE(range.OnOk(c.from, c.to, error, focus));
        EXPECT_EQ(Utf8(error), c.error);
        EXPECT_EQ(focus, c.focus);
        EXPECT_EQ(first, 7); // nothing is written back on a refusal
    }
    long long first = 0, last = 19;
    CGetImportRangeDlg range(u"Results", first, last, 20, true);
    EXPECT_EQ(range.FromText(), u"1");
    EXPECT_EQ(range.ToText(), u"20");
    std::u16string error;
    CGetImportRangeDlg::Field focus;
    ASSERT_TRUE(range.OnOk(u"5", u"5", error, focus)); // equal bounds are accepted
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 4);
}

TEST(ImportRangeTest, RunOffersTheChooserAgainAfterARefusal) {
    ScriptedUi ui;
    ui.PushRange(std::make_pair(5LL, 2LL)); // from 6 to 3: refused
    ui.PushRange(std::make_pair(1LL, 2LL));
    long long first = 0, last = 9;
    CGetImportRangeDlg range(u"Results", first, last, 10, false);
    ASSERT_TRUE(range.Run(ui));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(ui.Texts("message"),
              std::vector<std::u16string>{u"The minimum value should be smaller than the maximum"});
    EXPECT_FALSE(range.Run(ui)); // nothing more scripted: cancelled
}

} // namespace
} // namespace vellox
