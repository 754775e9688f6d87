// Bibliant - personal reference manager.
// Storing, editing, moving and deleting titles in a real library, and the repair of an edit
// that was cut short by a crash.
#include "library_support.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "store/title_files.h"
#include "styles/Style.h"
#include "styles/text/string_tools.h"

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace vellox::test {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    // Binary mode, so contents compare byte for byte with what was written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets a field of an editor form by name.
void SetFormField(EditorForm& form, std::u16string_view name, std::u16string value) {
    // Linear search by name that stops at the first match; a name the form lacks leaves the form
    // as it was.
    for (auto& [field, text] : form.fields) {
        if (field == name) {
            text = std::move(value);
            return;
        }
    }
}

// Progress sink for the forked child: the copy is never cancelled and log reports are kept in
// memory.
class NullProgress : public TitleFileProgress {
public:
    void ShowProgressText(const std::u16string&) override {}
    bool CopyCancelled() override { return false; }
    void ReportToLog(const std::u16string& text) override { reports.push_back(text); }
    std::vector<std::u16string> reports;
};

class SaveTitleTest : public LibraryTest {
protected:
    // Events are cleared after the load, so later checks see only what the test's own steps
    // produced.
    void Open() {
        ASSERT_TRUE(dlg.CreateLibrary(LibraryPath()));
        WaitLoaded();
        ui.ClearEvents();
    }
    std::unique_ptr<CTitle> Article(std::u16string_view title, std::u16string_view pdf = {},
                                    std::u16string folder = {}) {
        // A "article" record with a fixed author, "Smith, J.". The Pdf field is set only when a
        // path is given; the folder uses backslash form such as "Reviews\\".
        auto record = CreateTitleByKeyword(u"article");
        std::u16string error;
        EXPECT_TRUE(record->SetField(u"Title", title, error));
        EXPECT_TRUE(record->SetField(u"Authors", u"Smith, J.", error));
        if (!pdf.empty()) {
            EXPECT_TRUE(record->SetField(u"Pdf", pdf, error));
        }
        record->SetFolder(std::move(folder));
        return record;
    }
    // Stores a record and gives the node the tree selected for it.
    FolderTree::NodeId Store(std::u16string_view title, std::u16string_view pdf = {}) {
        // Relies on SaveNewTitle selecting the stored record's node in the tree.
        auto record = Article(title, pdf);
        EXPECT_TRUE(dlg.SaveNewTitle(record.get()));
        return dlg.Tree().Selected();
    }
    // A PDF outside the library of `size` bytes.
    std::u16string SourcePdf(size_t size, const std::string& name = "paper.pdf") {
        // The file holds exactly `size` bytes of 'p', so a copy can be checked by size and
        // content.
        std::ofstream(dir.path() / name, std::ios::binary) << std::string(size, 'p');
        return FromUtf8((dir.path() / name).string());
    }
    // Every file below the files root, by path relative to it.
    std::vector<std::string> FilesOnDisk() {
        std::vector<std::string> files;
        // Only regular files, as paths relative to the files root, sorted so that comparisons do
        // not depend on directory order.
        for (const auto& entry : fs::recursive_directory_iterator(FilesRoot())) {
            if (entry.is_regular_file()) {
                files.push_back(fs::relative(entry.path(), FilesRoot()).string());
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }
    // The Titles of the managed records, sorted.
    std::vector<std::u16string> ManagedTitles() {
        std::vector<std::u16string> titles;
        for (int i = 0; i < dlg.Titles().GetCount(); ++i) {
            // Entries for which GetAt gives null are skipped.
            if (const CTitle* title = dlg.Titles().GetAt(i)) {
                titles.push_back(title->GetField(u"Title"));
            }
        }
        std::sort(titles.begin(), titles.end());
        return titles;
    }
    bool LogHas(std::u16string_view text) {
        for (const std::u16string& entry : dlg.Log().Entries()) {
            if (entry.find(text) != std::u16string::npos) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(SaveTitleTest, RequireOpenLibraryShowsMessage175OnlyWhenAsked) {
    // With false, a missing library is refused without a message; with true, message 175 is shown.
    EXPECT_FALSE(dlg.RequireOpenLibrary(false));
    EXPECT_TRUE(ui.Texts("message").empty());
    EXPECT_FALSE(dlg.RequireOpenLibrary(true));
    EXPECT_EQ(ui.Texts("message"), std::vector<std::u16string>{Message(175)});
    auto record = Article(u"Alpha");
    // The save is refused before any question or file, because no library is open.
    EXPECT_FALSE(dlg.SaveNewTitle(record.get())) << "no library, no save, no question";
    Open();
    // Once a library is open it passes, and no message is shown.
    EXPECT_TRUE(dlg.RequireOpenLibrary(true));
    EXPECT_TRUE(ui.Texts("message").empty());
}

TEST_F(SaveTitleTest, SaveNewTitleStoresTheFileAndAManagedCopy) {
    Open();
    std::vector<std::u16string> status;
    // The subscriber receives every status text in order, so the whole sequence can be compared.
    dlg.Status().Subscribe([&](const std::u16string& text) { status.push_back(text); });
    auto record = Article(u"Alpha", {}, u"Reviews\\");
    ASSERT_TRUE(dlg.SaveNewTitle(record.get()));
    EXPECT_EQ(status, (std::vector<std::u16string>{u"Saving title", u"Title saved."}));
    EXPECT_EQ(FilesOnDisk(),
              std::vector<std::string>{"Reviews/" + ToUtf8(record->MakeTitleFileName())});
    EXPECT_EQ(record->Uuid().size(), 38u) << "the caller's record gets the Uuid";
    const CTitle* stored = dlg.TitleOfNode(dlg.Tree().Selected());
    ASSERT_NE(stored, nullptr);
    // The tree holds a record object of its own, separate from the caller's, with the same Uuid
    // and file name.
    EXPECT_NE(stored, record.get());
    EXPECT_EQ(stored->Uuid(), record->Uuid());
    EXPECT_EQ(stored->FileName(), record->MakeTitleFileName());
    EXPECT_TRUE(ui.Texts("message").empty());
}

// Where the reports of a failed save go, with and without a log path.
TEST_F(SaveTitleTest, FailureReportsGoToTheBoxOrTheLogFile) {
    Open();
    const std::u16string logFile = FromUtf8((dir.path() / "import.log").string());
    std::ofstream(dir.path() / "import.log") << "earlier\n";
    auto first = Article(u"Alpha");
    // This first save succeeds; a second record with the same title then collides with its file
    // name.
    ASSERT_TRUE(dlg.SaveNewTitle(first.get(), logFile));
    // Message 108 formatted with the first record's file name.
    const std::u16string taken = FormatMessage(Message(108), {first->MakeTitleFileName()});
    const std::u16string report = u"Could not save Journal Article\nAlpha\n" + taken;

    auto again = Article(u"Alpha");
    // Without a log path the report goes to the message box.
    EXPECT_FALSE(dlg.SaveNewTitle(again.get()));
    EXPECT_EQ(ui.Texts("message"), std::vector<std::u16string>{report});

    ui.ClearEvents();
    // With a log path the report is added after the line already in the file and no box is shown.
    EXPECT_FALSE(dlg.SaveNewTitle(again.get(), logFile));
    // "NUL" as the log path gives no box and creates no file of that name; the file check below
    // shows the report was written once, by the previous call.
    EXPECT_FALSE(dlg.SaveNewTitle(again.get(), u"NUL"));
    EXPECT_TRUE(ui.Texts("message").empty());
    EXPECT_EQ(ReadAll(dir.path() / "import.log"), "earlier\n" + ToUtf8(report) + "\n");
    ASSERT_GT(dlg.Log().Count(), 0u);
    // The dialog's log also gets an entry ending with the formatted message 108.
    EXPECT_EQ(dlg.Log().Entries().back().substr(dlg.Log().Entries().back().size() - taken.size()),
              taken);
    EXPECT_FALSE(fs::exists(dir.path() / "NUL"));

    // A folder that would leave the library is refused before anything is written.
    auto escaping = Article(u"Beta", {}, u"..\\..\\");
    // The lower-case "nul" is accepted too. The refusal leaves one file on disk and Alpha as the
    // only title.
    EXPECT_FALSE(dlg.SaveNewTitle(escaping.get(), u"nul"));
    EXPECT_EQ(FilesOnDisk().size(), 1u);
    EXPECT_EQ(ManagedTitles(), std::vector<std::u16string>{u"Alpha"});
}

TEST_F(SaveTitleTest, PdfIsCopiedBesideTheTitleWithProgress) {
    Open();
    // 200000 bytes. With 65536-byte blocks the progress reads 65536/200000 = 32 percent, then 65
    // and 98 percent, then 100 percent, and the status is cleared at the end.
    const std::u16string pdf = SourcePdf(200000);
    std::vector<std::u16string> status;
    dlg.Status().Subscribe([&](const std::u16string& text) { status.push_back(text); });
    auto record = Article(u"Alpha", pdf);
    ASSERT_TRUE(dlg.SaveNewTitle(record.get()));
    const std::u16string copying =
        u"Copying the Pdf file (Press ESC to cancel) to the repository. ";
    EXPECT_EQ(status, (std::vector<std::u16string>{
                          u"Saving title", u"Initializing", copying + u"32 percent completed.",
                          copying + u"65 percent completed.", copying + u"98 percent completed.",
                          copying + u"100 percent completed.", u""}));
    const std::string name = ToUtf8(RepositoryPdfName(*record));
    // The copy sits under the record's repository PDF name and matches the source byte for byte.
    EXPECT_EQ(ReadAll(FilesRoot() / name), std::string(200000, 'p'));
    EXPECT_TRUE(ui.Texts("message").empty());
}

// The record is stored even when its PDF is not; nothing half-copied is left behind.
TEST_F(SaveTitleTest, PdfFailuresStoreTheRecordAndReport) {
    Open();
    const std::u16string missing = FromUtf8((dir.path() / "gone.pdf").string());
    // Case "missing" uses a file that was never written, giving message 125 and leaving the status
    // at "Saving title". Case "cancelled" stops the copy at its first check (cancelAfter 0),
    // giving the ECANCELED text and an empty status.
    const struct {
        const char* what;
        std::u16string pdf;
        int cancelAfter;
        std::u16string error;
        std::u16string status;
    } cases[] = {
        {"missing", missing, -1, FormatMessage(Message(125), {missing}), u"Saving title"},
        {"cancelled", SourcePdf(200000), 0, SystemErrorText(ECANCELED), u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.ClearEvents();
        ui.CancelProgressAfter(c.cancelAfter);
        auto record = Article(FromUtf8(c.what), c.pdf);
        // The save still reports success, because the record itself is stored.
        EXPECT_TRUE(dlg.SaveNewTitle(record.get()));
        EXPECT_EQ(ui.Texts("message"),
                  std::vector<std::u16string>{u"Could not save the Pdf.\n" + FromUtf8(c.what) +
                                              u"\n" + c.error});
        // No partial repository PDF remains after either failure.
        EXPECT_FALSE(fs::exists(FilesRoot() / ToUtf8(RepositoryPdfName(*record))));
        EXPECT_EQ(dlg.Status().Text(), c.status);
    }
    // -1 turns cancelling off, so later copies in this fixture run to the end.
    ui.CancelProgressAfter(-1);
    EXPECT_EQ(FilesOnDisk().size(), 2u) << "two title files and nothing else";
    EXPECT_EQ(ManagedTitles(), (std::vector<std::u16string>{u"cancelled", u"missing"}));
}

// Escape in the window while a PDF is copied stops the copy, not the window: a new record is
// stored without its repository PDF and the report says the copy was cancelled; an edit is
// saved and the cancelled copy goes to the log. At any other time Escape minimises the
// window, and a press from before a copy does not stop that copy.
TEST_F(SaveTitleTest, EscapeStopsAPdfCopyAndOtherwiseMinimisesTheWindow) {
    Open();
    // 4 MiB is 4194304 bytes, which is 64 blocks of 65536 bytes.
    constexpr size_t kSize = size_t{4} << 20; // 64 blocks
    const std::u16string pdf = SourcePdf(kSize);
    int checks = 0;
    // Runs at each wait during the copy; on the third it checks that Escape would stop work, then
    // presses Escape.
    const auto pressEscapeAtThirdBlock = [&] {
        if (++checks == 3) {
            EXPECT_TRUE(dlg.EscapeStopsWork());
            EXPECT_TRUE(dlg.OnKey({CVELLOXDlg::Key::Escape}, true, false));
        }
    };
    ui.WhileWorkWaits(pressEscapeAtThirdBlock);
    auto record = Article(u"Escaped", pdf);
    EXPECT_TRUE(dlg.SaveNewTitle(record.get()));
    // The count stays at 3, so the copy stopped at the first check after the key.
    EXPECT_EQ(checks, 3) << "the copy stops at the block after the key";
    EXPECT_EQ(view.Count("MinimiseWindow"), 0);
    EXPECT_EQ(ui.Texts("message"),
              std::vector<std::u16string>{u"Could not save the Pdf.\nEscaped\n" +
                                          SystemErrorText(ECANCELED)});
    // The title file only: the stopped copy left no partial PDF.
    EXPECT_EQ(FilesOnDisk(), std::vector<std::string>{ToUtf8(record->MakeTitleFileName())})
        << "the title file, and no part of the copy";
    EXPECT_EQ(ManagedTitles(), std::vector<std::u16string>{u"Escaped"});
    // After the copy ends, Escape no longer stops work.
    EXPECT_FALSE(dlg.EscapeStopsWork());

    // The copy of an edit that attaches another PDF stops the same way; the edit is kept.
    const std::u16string other = SourcePdf(kSize, "other.pdf");
    checks = 0;
    ui.ClearEvents();
    // An edit that attaches other.pdf is stopped at its third check as well; the edit is kept, the
    // box stays empty and the cancellation goes to the log.
    ui.PushEditor([&other](EditorForm& form) {
        SetFormField(form, u"Pdf", other);
        return true;
    });
    dlg.EditTitle(dlg.Tree().Selected());
    EXPECT_EQ(checks, 3);
    EXPECT_TRUE(ui.Texts("message").empty());
    EXPECT_EQ(dlg.Titles().GetAt(0)->GetField(u"Pdf"), other);
    EXPECT_TRUE(LogHas(SystemErrorText(ECANCELED)));
    // One file: the title file. The stopped copy of other.pdf left nothing behind.
    EXPECT_EQ(FilesOnDisk().size(), 1u);
    EXPECT_EQ(view.Count("MinimiseWindow"), 0);

    // Nothing runs: Escape minimises, and that press does not stop the next copy.
    ui.WhileWorkWaits({});
    ui.ClearEvents();
    EXPECT_FALSE(dlg.EscapeStopsWork());
    // With nothing running, Escape minimises the window.
    EXPECT_TRUE(dlg.OnKey({CVELLOXDlg::Key::Escape}, true, false));
    EXPECT_EQ(view.Count("MinimiseWindow"), 1);
    auto second = Article(u"Copied", pdf);
    EXPECT_TRUE(dlg.SaveNewTitle(second.get()));
    EXPECT_TRUE(ui.Texts("message").empty());
    // The full 4 MiB arrives, so the earlier Escape was not kept and did not stop this copy.
    EXPECT_EQ(fs::file_size(FilesRoot() / ToUtf8(RepositoryPdfName(*second))), kSize);
}

TEST_F(SaveTitleTest, DeleteTitleFileAndItsPdf) {
    Open();
    const FolderTree::NodeId node = Store(u"A title long enough to be shortened", SourcePdf(10));
    const CTitle& record = *dlg.TitleOfNode(node);
    std::u16string error;
    // Deletes both files of a stored record and expects an empty files root afterwards.
    ASSERT_TRUE(DeleteTitleFile(record, FilesRoot(), error)) << Utf8(error);
    ASSERT_TRUE(DeleteRepositoryPdf(record, FilesRoot(), error)) << Utf8(error);
    EXPECT_TRUE(FilesOnDisk().empty());
    // Deleting a PDF that is already gone still reports success.
    EXPECT_TRUE(DeleteRepositoryPdf(record, FilesRoot(), error)) << "a missing PDF is no error";
    // A title file that is already gone is an error. The message names the record by author and a
    // shortened title ending in "...", followed by message 161.
    EXPECT_FALSE(DeleteTitleFile(record, FilesRoot(), error));
    EXPECT_EQ(error, u"\"Smith, J., A title long eno...\" - " + Message(161));

    auto unnamed = CreateTitleByKeyword(u"article");
    // A file name without a dot cannot give a repository PDF name, so the delete fails with
    // message 126.
    unnamed->SetFileName(u"NODOT");
    EXPECT_FALSE(DeleteRepositoryPdf(*unnamed, FilesRoot(), error));
    EXPECT_EQ(error, Message(126));
}

// Moving into a folder where the name is taken numbers the copies; the PDF moves along.
TEST_F(SaveTitleTest, MoveTitleFileCountsCopiesUp) {
    Open();
    const std::u16string pdf = SourcePdf(10);
    auto target = Article(u"Alpha", {}, u"Dest\\");
    ASSERT_TRUE(dlg.SaveNewTitle(target.get()));
    // "Alpha" is already in Dest, so each moved copy gets a numbered Title ("/copy/1/Alpha", then
    // 2, then 3) and a file name made from it.
    const std::u16string expected[] = {u"/copy/1/Alpha", u"/copy/2/Alpha", u"/copy/3/Alpha"};
    for (const std::u16string& title : expected) {
        SCOPED_TRACE(Utf8(title));
        CTitle& record = *dlg.TitleOfNode(Store(u"Alpha", pdf));
        std::u16string error;
        // The move takes the record's PDF along into Dest.
        ASSERT_TRUE(MoveTitleFile(record, FilesRoot(), u"Dest\\", error)) << Utf8(error);
        EXPECT_EQ(record.StoredText(u"Title"), title);
        EXPECT_EQ(record.FileName(), record.MakeTitleFileName());
        EXPECT_TRUE(fs::exists(FilesRoot() / "Dest" / ToUtf8(record.FileName())));
        EXPECT_TRUE(fs::exists(FilesRoot() / "Dest" / ToUtf8(RepositoryPdfName(record))));
        // One file for the target, plus a title file and a PDF for each record moved so far. The
        // first pass gives 1 + 2 × 1 = 3.
        EXPECT_EQ(FilesOnDisk().size(), 1u + 2u * static_cast<size_t>(&title - expected + 1));
    }
    CTitle& record = *dlg.TitleOfNode(Store(u"Beta"));
    std::u16string error;
    // A destination of "..\\" is refused, and the record's file stays in the root under its
    // current or made name.
    EXPECT_FALSE(MoveTitleFile(record, FilesRoot(), u"..\\", error));
    EXPECT_TRUE(
        fs::exists(FilesRoot() / ToUtf8(record.FileName().empty() ? record.MakeTitleFileName()
                                                                  : record.FileName())));
}

TEST_F(SaveTitleTest, EditingNotesKeepsTheFileNameAndThePdf) {
    Open();
    const FolderTree::NodeId node = Store(u"Alpha", SourcePdf(10));
    // The file list before the edit; changing only the notes must keep both names.
    const std::vector<std::string> before = FilesOnDisk();
    ui.PushEditor([](EditorForm& form) {
        SetFormField(form, u"Notes", u"read again");
        return true;
    });
    dlg.EditTitle(node);
    EXPECT_TRUE(ui.Texts("message").empty());
    EXPECT_EQ(FilesOnDisk(), before);
    const CTitle& edited = *dlg.TitleOfNode(node);
    // Only the start of Notes is checked, so more text after the typed words does not fail the
    // test.
    EXPECT_TRUE(StartsWith(edited.GetField(u"Notes"), u"read again"));
    auto reread = CreateTitleByKeyword(u"article");
    std::u16string error;
    // The title file is read back from disk, so the check covers what was written and not only the
    // record in memory.
    ASSERT_TRUE(reread->Load(FilesRoot(), FilesRoot() / before[0], error)) << Utf8(error);
    EXPECT_EQ(reread->GetField(u"Notes"), edited.GetField(u"Notes"))
        << "the new file holds the notes";
}

TEST_F(SaveTitleTest, EditingTheTitleRenamesTheFileAndThePdf) {
    Open();
    const FolderTree::NodeId node = Store(u"Alpha", SourcePdf(10));
    ui.PushEditor([](EditorForm& form) {
        SetFormField(form, u"Title", u"Gamma");
        return true;
    });
    dlg.EditTitle(node);
    const CTitle& record = *dlg.TitleOfNode(node);
    EXPECT_EQ(FilesOnDisk(), (std::vector<std::string>{ToUtf8(record.MakeTitleFileName()),
                                                       ToUtf8(RepositoryPdfName(record))}));
    // The new file name holds the title in capitals, and both the title file and the PDF take the
    // new name.
    EXPECT_NE(record.FileName().find(u"GAMMA"), std::u16string::npos);
    EXPECT_EQ(record.FileName(), record.MakeTitleFileName());
}

TEST_F(SaveTitleTest, EditIntoAnotherRecordsFileNameChangesNothing) {
    Open();
    Store(u"Alpha");
    const FolderTree::NodeId beta = Store(u"Beta");
    // The contents of every file before the edit, to show afterwards that the refused edit wrote
    // nothing.
    std::map<std::string, std::string> before;
    for (const std::string& file : FilesOnDisk()) {
        before[file] = ReadAll(FilesRoot() / file);
    }
    ui.PushEditor([](EditorForm& form) {
        SetFormField(form, u"Title", u"Alpha");
        return true;
    });
    dlg.EditTitle(beta);
    const std::u16string alphaName = Article(u"Alpha")->MakeTitleFileName();
    // Message 187 followed by message 108 naming Alpha's file, which the edit would have taken.
    EXPECT_EQ(ui.Texts("message"),
              std::vector<std::u16string>{Message(187) + u"\n" +
                                          FormatMessage(Message(108), {alphaName})});
    for (const auto& [file, content] : before) {
        EXPECT_EQ(ReadAll(FilesRoot() / file), content) << file;
    }
    EXPECT_EQ(FilesOnDisk().size(), before.size());
    EXPECT_EQ(dlg.TitleOfNode(beta)->GetField(u"Title"), u"Beta");
}

TEST_F(SaveTitleTest, EditTitleRefusals) {
    Open();
    // No node given: nothing is opened and no message is shown, as the message and editor lists
    // below show.
    dlg.EditTitle(FolderTree::kNone);
    const FolderTree::NodeId node = Store(u"Alpha");
    // The first form clears every field, which gives message 163 and opens the editor again; the
    // second form returns false, which gives message 124.
    ui.PushEditor([](EditorForm& form) {
        for (auto& field : form.fields) {
            field.second.clear();
        }
        return true;
    });
    ui.PushEditor([](EditorForm&) { return false; });
    dlg.EditTitle(node);
    EXPECT_EQ(ui.Texts("message"), (std::vector<std::u16string>{Message(163), Message(124)}));
    // Exactly two editor runs, both titled "Edit".
    EXPECT_EQ(ui.Texts("editor"), (std::vector<std::u16string>{u"Edit", u"Edit"}));
    // The refused edit leaves the stored title unchanged.
    EXPECT_EQ(dlg.TitleOfNode(node)->GetField(u"Title"), u"Alpha");
}

TEST_F(SaveTitleTest, AddNewTitleConfirmsAndAsksForTheFolder) {
    Open();
    // The default style gets a book template, which is the setting in place when the save question
    // is formatted for the book below.
    std::vector<std::u16string> style(CStyle::kFieldCount);
    style[CStyle::kName] = u"Plain";
    style[CStyle::kBookTemplate] = u"AU. TITLE.";
    app.Styles().DefaultStyle().SetFields(style);
    auto fill = [](EditorForm& form) {
        SetFormField(form, u"Title", u"Alpha");
        SetFormField(form, u"Authors", u"Smith, J.");
        return true;
    };
    ui.PushEditor(fill);
    ui.PushAnswer(Answer::Ok);
    // No folder chosen: the editor opens again, so a second editor run, question and folder answer
    // are scripted.
    ui.PushText(std::nullopt); // no folder chosen: the editor opens again
    ui.PushEditor(fill);
    ui.PushAnswer(Answer::Ok);
    ui.PushText(u"Reviews");
    dlg.AddNewTitle(32829);
    // The kind is remembered as soon as AddNewTitle runs with it.
    EXPECT_EQ(dlg.LastKindAdded(), 32829);
    EXPECT_EQ(ui.Texts("editor"), (std::vector<std::u16string>{u"New", u"New"}));
    const std::vector<std::u16string> questions = ui.Texts("okcancel");
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_TRUE(StartsWith(questions[0], u"Would you like to save this Book?\n"))
        << Utf8(questions[0]);
    EXPECT_NE(questions[0].find(u"Smith"), std::u16string::npos) << Utf8(questions[0]);
    EXPECT_NE(questions[0].find(u"Alpha"), std::u16string::npos) << Utf8(questions[0]);
    // The folder question names the record by author and title.
    EXPECT_EQ(ui.Texts("folder")[0], u"Where would you like to store Smith, J., Alpha?");
    ASSERT_EQ(ManagedTitles(), std::vector<std::u16string>{u"Alpha"});
    // The answer "Reviews" is stored as the folder "Reviews\\".
    EXPECT_EQ(dlg.TitleOfNode(dlg.Tree().Selected())->Folder(), u"Reviews\\");
    // Kind 32829 gives the keyword "book", matching the "Book" in the question.
    EXPECT_EQ(dlg.TitleOfNode(dlg.Tree().Selected())->GetTypeKeyword(), u"book");
    // Every scripted answer was used, and nothing unscripted was asked.
    EXPECT_FALSE(ui.HasUnscripted());
}

// The form applies the fields the user changed only: a line that fills in other fields (the
// journal citation, the imprint, the catalogue edition statement) is not undone by the blank
// fields the user left alone.
TEST_F(SaveTitleTest, FieldsFilledInByAnotherFieldSurviveTheForm) {
    Open();
    // In each case, one field typed into the form fills in others. "345-51" in the journal
    // citation is completed to "345-351"; the publisher gives City and Year, and the edition
    // statement gives Page Count 345.
    const struct {
        int kind;
        std::u16string field, value;
        std::vector<std::pair<std::u16string, std::u16string>> expected;
    } cases[] = {
        {32828,
         u"Journal",
         u"Br J Surg 1995; 82(3): 345-51",
         {{u"Year", u"1995"}, {u"Volume", u"82"}, {u"Issue", u"3"}, {u"Pages", u"345-351"}}},
        {32829,
         u"Publisher",
         u"New York: Springer-Verlag, 1998",
         {{u"City", u"New York"}, {u"Year", u"1998"}}},
        {32829, u"Edition", u"2nd ed., xii, 345 p. ; 24 cm", {{u"Page Count", u"345"}}},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.field));
        // A different title for each case, so no two records share a file name.
        const std::u16string title = u"Case " + FromUtf8(std::to_string(++number));
        ui.PushEditor([&c, title](EditorForm& form) {
            SetFormField(form, u"Title", title);
            SetFormField(form, c.field, c.value);
            return true;
        });
        ui.PushAnswer(Answer::Ok);
        ui.PushText(u"Reviews");
        dlg.AddNewTitle(c.kind);
        const CTitle* record = dlg.TitleOfNode(dlg.Tree().Selected());
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->GetField(u"Title"), title);
        for (const auto& [name, value] : c.expected) {
            EXPECT_EQ(record->GetField(name), value) << Utf8(name);
        }
    }
    // An edit that changes the notes only keeps the filled-in fields too; a field the user
    // empties is emptied.
    const FolderTree::NodeId first = Store(u"Case 4");
    // The first edit fills Volume, Issue and Pages from the Journal text.
    ui.PushEditor([](EditorForm& form) {
        SetFormField(form, u"Journal", u"Br J Surg 1995; 82(3): 345-51");
        return true;
    });
    dlg.EditTitle(first);
    // The second edit changes Notes and empties Issue only; Volume and Pages must survive the
    // fields the user left alone.
    ui.PushEditor([](EditorForm& form) {
        SetFormField(form, u"Notes", u"read again");
        SetFormField(form, u"Issue", u"");
        return true;
    });
    dlg.EditTitle(first);
    const CTitle& edited = *dlg.TitleOfNode(first);
    EXPECT_EQ(edited.GetField(u"Volume"), u"82");
    EXPECT_EQ(edited.GetField(u"Pages"), u"345-351");
    EXPECT_EQ(edited.GetField(u"Issue"), u"");
    EXPECT_FALSE(ui.HasUnscripted());
}

// Stage at which the child kills itself; only the forked child sets it.
int g_killStage = 0;
void KillAtStage(int stage) {
    if (stage == g_killStage) {
        // SIGKILL allows no cleanup, so the files are left exactly as they were at that stage.
        raise(SIGKILL);
    }
}

// A process killed in the middle of an edit loses no title: the next load puts the old file
// back (stage 1) or drops the backup of an edit that was written (stage 2).
TEST_F(SaveTitleTest, KilledReplacementLosesNoTitle) {
    const struct {
        int stage;
        std::u16string survivor;
        bool restored;
    } cases[] = {{1, u"Alpha", true}, {2, u"Alpha revised", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        // Each case starts from an empty files root and a new library file, so the first case
        // leaves nothing behind for the second.
        fs::remove_all(FilesRoot());
        fs::remove(dir.path() / "Bib.library");
        Open();
        dlg.Log().Clear();
        Store(u"Beta");
        const FolderTree::NodeId node = Store(u"Alpha", SourcePdf(10));
        const CTitle& old = *dlg.TitleOfNode(node);
        // A copy of the stored record with a new title, as the replacement handed to ReplaceTitle.
        std::unique_ptr<CTitle> copy = CloneTitle(old);
        std::u16string error;
        ASSERT_TRUE(copy->SetField(u"Title", u"Alpha revised", error));

        // The replacement runs in a child process, so the kill ends only the child while the test
        // process goes on to check the disk.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            g_killStage = c.stage;
            // The hook is installed only in the child, and ReplaceTitle calls it at each stage.
            detail::replaceTitleStageHook = KillAtStage;
            NullProgress progress;
            ReplaceTitle(old, *copy, FilesRoot(), error, progress);
            // Reached only if no stage killed the child; the exit status then fails the assertion
            // on SIGKILL below.
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        // Closing and then reopening forces a fresh load from disk, which is where the interrupted
        // edit is repaired.
        ASSERT_TRUE(dlg.OpenLibrary(u""));
        ASSERT_TRUE(dlg.OpenLibrary(LibraryPath()));
        WaitLoaded();
        EXPECT_EQ(ManagedTitles(), (std::vector<std::u16string>{c.survivor, u"Beta"}));
        // Stage 1 puts the old file back and logs it; stage 2 keeps the written edit, drops the
        // backup and logs nothing.
        EXPECT_EQ(LogHas(u"was restored after an interrupted update."), c.restored);
        for (const auto& entry : fs::recursive_directory_iterator(FilesRoot())) {
            // No file with the replacing prefix remains after the repair.
            EXPECT_EQ(entry.path().filename().string().find(kReplacingPrefix), std::string::npos)
                << entry.path();
        }
        EXPECT_EQ(FilesOnDisk().size(), 3u) << "two title files and the PDF";
        // The library is closed before the next case deletes its files.
        dlg.OpenLibrary(u"");
    }
}

// The form carries what the views need: the kind's keyword, the journal list (its entries as
// the Journal field would be completed from them) and the application's colour chooser, whose
// choice becomes the record's colour and the colours file's last colour.
TEST_F(SaveTitleTest, TheFormCarriesTheKindTheJournalsAndTheColourChooser) {
    Open();
    ASSERT_TRUE(
        app.Journals().Add(u"", u"Lancet (London, England)", u"Lancet", u"0140-6736", u"Lancet"));
    const FolderTree::NodeId node = Store(u"Alpha");
    ui.PushEditor([](EditorForm& form) {
        // Keyword and display name of the record's kind, as the form receives them.
        EXPECT_EQ(form.kindKeyword, u"article");
        EXPECT_EQ(form.kindName, u"Journal Article");
        if (!form.journals || !form.chooseColour) {
            ADD_FAILURE() << "no journal list or colour chooser";
            return false;
        }
        EXPECT_EQ(form.journals->Count(), 1);
        // The list is already filled, so no loader is running.
        EXPECT_FALSE(form.journals->Loading()) << "no loader runs";
        JournalChoice entry;
        EXPECT_TRUE(form.journals->Entry(0, entry));
        EXPECT_EQ(entry.title, u"Lancet (London, England)");
        EXPECT_EQ(entry.name, u"Lancet");
        EXPECT_EQ(entry.abbreviation, u"Lancet");
        EXPECT_EQ(entry.issn, u"0140-6736");
        // Index 1 is past the single entry, so Entry reports false.
        EXPECT_FALSE(form.journals->Entry(1, entry));
        // Answered by the colour pushed before EditTitle and used while the form is open.
        const std::optional<uint32_t> colour = form.chooseColour(form.colour);
        EXPECT_EQ(colour, std::optional<uint32_t>(0x336699u));
        // value_or keeps the form's old colour when the chooser gives nothing.
        form.colour = colour.value_or(form.colour);
        return true;
    });
    ui.PushColour(0x336699u); // the form's colour button, while the form is open
    dlg.EditTitle(node);
    EXPECT_EQ(dlg.TitleOfNode(node)->Colour(), 0x336699u);
    // The chosen colour also becomes the last colour of the application's colours.
    EXPECT_EQ(app.Colours().last, 0x336699u);
    EXPECT_FALSE(ui.HasUnscripted());
}

} // namespace
} // namespace vellox::test
