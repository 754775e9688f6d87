// Bibliant - personal reference manager.
// The window's PDF import run through the import dialog's worker, as the window runs it: a
// cancel in the middle of one PDF (its converter, a lookup that never gets an answer) ends
// the run within a second or two and leaves nothing of that PDF in the library, and a service
// that goes silent fails its lookup after the stall timeout while the import goes on with the
// next PDF.
#include "import/ImportDialog.h"
#include "library_support.h"
#include "online/online_settings.h"
#include "online/pdf_import.h"
#include "support/loopback_server.h"
#include "support/pdf_maker.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace vellox::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr char kEsearch[] = "/entrez/eutils/esearch.fcgi";
constexpr char kEfetch[] = "/entrez/eutils/efetch.fcgi";

// The first PubmedArticle of a captured efetch answer, in a set of its own.
std::string OneCapturedArticle() {
    const std::string text = ReadFile(CorpusDir("ncbi") / "biopython_efetch_pubmed1.xml");
    const size_t begin = text.find("<PubmedArticle>");
    const size_t end = text.find("</PubmedArticle>", begin);
    return "<?xml version=\"1.0\" ?>\n<PubmedArticleSet>\n" + text.substr(begin, end + 16 - begin) +
           "\n</PubmedArticleSet>\n";
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A library opened in the window's logic, PubMed on a loopback server (CrossRef turned off),
// and a folder of three generated papers whose DOIs name them: "1 first.pdf", "2 second.pdf"
// and "3 third.pdf". PubMed finds one record for every DOI, except that it takes the question
// about a DOI holding `silentWord` and never answers.
class PdfImportCancelTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_TRUE(server.Listening());
        // The converter's private text files go here, where the tests can see them.
        const char* oldTemp = std::getenv("TMPDIR");
        savedTemp = oldTemp ? std::optional<std::string>(oldTemp) : std::nullopt;
        fs::create_directories(Temp());
        setenv("TMPDIR", Temp().c_str(), 1);

        ASSERT_TRUE(dlg.CreateLibrary(LibraryPath()));
        WaitLoaded();
        WriteConfigValue(kOnlineSettingsKey, kSettingEutilsUrl, U16(server.BaseUrl()));
        WriteConfigValue(kOnlineSettingsKey, kSettingNcbiApiKey, u"testkey");
        WriteConfigValue(kOnlineSettingsKey, kSettingCrossrefEnabled, u"0");
        server.ServeWith(kEsearch, [this](const LoopbackRequest& request) {
            const std::string term = Lower(QueryParam(request.query, "term"));
            const std::string silent = SilentWord();
            if (!silent.empty() && term.find(silent) != std::string::npos) {
                return LoopbackAnswer::Silent();
            }
            std::string xml = "<?xml version=\"1.0\" ?>\n<eSearchResult><Count>1</Count>";
            if (request.query.find("rettype=count") == std::string::npos) {
                xml += "<IdList><Id>1000000</Id></IdList>";
            }
            return LoopbackAnswer::Text(xml + "</eSearchResult>\n", "text/xml");
        });
        server.Serve(kEfetch, LoopbackAnswer::Text(OneCapturedArticle(), "text/xml"));
        fs::create_directories(Folder());
        for (const char* name : {"first", "second", "third"}) {
            const int number = static_cast<int>(papers.size()) + 1;
            papers.push_back(Folder() / (std::to_string(number) + " " + name + ".pdf"));
            WriteMinimalPdf(papers.back(), {"A generated paper", std::string("doi:10.1000/") + name,
                                            "Some more words on its first page."});
        }
        ui.ClearEvents();
    }
    void TearDown() override {
        if (savedTemp) {
            setenv("TMPDIR", savedTemp->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

    fs::path Folder() const { return dir.path() / "papers"; }
    fs::path Temp() const { return dir.path() / "tmp"; }

    // Starts the "Pdf Folder" import of the papers' folder, as the window's import dialog
    // does, with OK to the start question.
    std::unique_ptr<CImportDialog> StartFolderImport() {
        auto import = std::make_unique<CImportDialog>(
            ui, loop, dlg.Store(),
            [this](const std::u16string& path, const std::function<bool()>& cancelled) {
                return dlg.OnImportPdfRequest(path, cancelled);
            });
        EXPECT_TRUE(import->Open(u"pdffolder"));
        import->filePath = U16(papers.front().string());
        ui.PushAnswer(Answer::Ok);
        EXPECT_TRUE(import->Start());
        return import;
    }
    // Waits until `ready`, lets the import go on for 200 ms, then cancels it (Cancel, and OK
    // to the question). The time from the OK until the run had ended.
    Clock::duration CancelWhen(CImportDialog& import, const std::function<bool()>& ready) {
        EXPECT_TRUE(loop.RunUntil(ready, seconds(20)));
        loop.ProcessFor(milliseconds(200));
        EXPECT_TRUE(import.IsRunning()) << "the import should still be on the second PDF";
        ui.PushAnswer(Answer::Ok);
        const Clock::time_point asked = Clock::now();
        EXPECT_FALSE(import.Hide());
        EXPECT_TRUE(loop.RunUntil([&] { return !import.IsRunning(); }, seconds(30)));
        const Clock::duration took = Clock::now() - asked;
        import.WaitForImport();
        loop.RunPending();
        return took;
    }

    // Every file below the files root.
    std::vector<fs::path> FilesOnDisk() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(FilesRoot())) {
            if (!entry.is_directory()) {
                files.push_back(entry.path());
            }
        }
        return files;
    }
    // The Pdf fields of the stored titles.
    std::vector<std::u16string> StoredPdfs() {
        std::vector<std::u16string> pdfs;
        for (int i = 0; i < dlg.Titles().GetCount(); ++i) {
            pdfs.push_back(dlg.Titles().GetAt(i)->GetField(u"Pdf"));
        }
        return pdfs;
    }
    size_t LogCount(std::u16string_view text) {
        return static_cast<size_t>(std::count_if(
            dlg.Log().Entries().begin(), dlg.Log().Entries().end(),
            [&](const std::u16string& entry) { return entry.find(text) != std::u16string::npos; }));
    }
    size_t TermsHolding(const std::string& word) const {
        size_t count = 0;
        for (const LoopbackRequest& request : server.Requests()) {
            count += Lower(QueryParam(request.query, "term")).find(word) != std::string::npos;
        }
        return count;
    }

    // The server's threads read the word while a test sets it.
    void SetSilentWord(std::string word) {
        std::lock_guard lock(silentMutex);
        silentWord = std::move(word);
    }
    std::string SilentWord() {
        std::lock_guard lock(silentMutex);
        return silentWord;
    }

    LoopbackServer server;
    std::vector<fs::path> papers;
    std::optional<std::string> savedTemp;

private:
    std::mutex silentMutex;
    std::string silentWord;
};

// Where the cancel finds the second PDF: in the converter, or in a lookup whose question
// the service takes and never answers.
struct CancelCase {
    const char* where;
    bool slowConverter;     // the converter takes half a minute over the second PDF
    const char* silentWord; // the lookup of the second PDF is never answered
    const char16_t* logged; // what the log says of the second PDF
};

class CancelInsideAPdf : public PdfImportCancelTest,
                         public ::testing::WithParamInterface<CancelCase> {};

// The run ends within two seconds of the OK, the first PDF at most is stored, the converter
// is gone, and nothing of the second PDF (title file, repository copy, text file) is left.
TEST_P(CancelInsideAPdf, EndsTheRunAtOnceAndLeavesNothingOfThatPdf) {
    const CancelCase& c = GetParam();
    const fs::path pidFile = dir.path() / "converter.pid";
    const fs::path converter = dir.path() / "converter.sh";
    WriteFile(converter, "#!/bin/sh\n"
                         "case \"$1\" in\n"
                         "*second*) echo $$ > \"" +
                             pidFile.string() +
                             "\"; sleep 30 ;;\n"
                             "*) exec pdftotext \"$1\" \"$2\" ;;\n"
                             "esac\n");
    ::chmod(converter.c_str(), 0755);
    if (c.slowConverter) {
        WriteConfigValue(kOnlineSettingsKey, kSettingPdfConverter, U16(converter.string()));
    }
    SetSilentWord(c.silentWord);
    std::unique_ptr<CImportDialog> import = StartFolderImport();
    const Clock::duration took = CancelWhen(*import, [&] {
        return c.slowConverter ? fs::exists(pidFile) : TermsHolding(c.silentWord) > 0;
    });
    EXPECT_LT(took, seconds(2));
    EXPECT_EQ(LogCount(c.logged), 1u);

    // At most the PDF before the cancel was stored; nothing of the others.
    const std::vector<std::u16string> pdfs = StoredPdfs();
    EXPECT_LE(pdfs.size(), 1u);
    for (const std::u16string& pdf : pdfs) {
        EXPECT_EQ(pdf, U16(papers[0].string()));
    }
    EXPECT_EQ(TermsHolding("third"), 0u);
    EXPECT_EQ(LogCount(u"Importing " + U16(papers[2].string())), 0u);
    // On the disk: a title file and its repository PDF for each stored title, nothing more;
    // no text file of the converter is left either.
    EXPECT_EQ(FilesOnDisk().size(), 2 * pdfs.size());
    EXPECT_TRUE(fs::is_empty(Temp()));
    if (c.slowConverter) {
        std::ifstream in(pidFile);
        pid_t pid = 0;
        ASSERT_TRUE(in >> pid);
        EXPECT_EQ(::kill(pid, 0), -1) << "the converter was stopped";
        EXPECT_EQ(errno, ESRCH);
    }
}

INSTANTIATE_TEST_SUITE_P(
    PdfImport, CancelInsideAPdf,
    ::testing::Values(CancelCase{"converter", true, "",
                                 u"The import was cancelled while the text was extracted."},
                      CancelCase{"lookup", false, "second",
                                 u"The import was cancelled while the PDF was looked up."}),
    [](const ::testing::TestParamInfo<CancelCase>& param) {
        return std::string(param.param.where);
    });

// PubMed takes every question and never answers: with STALL_TIMEOUT at 1 second each PDF's
// lookup fails after a second with a message that names the service, the log says so, and
// the import goes on with the next PDF, which is stored under its file name like the first.
TEST_F(PdfImportCancelTest, ASilentServiceFailsEachLookupAndTheImportGoesOn) {
    WriteConfigValue(kOnlineSettingsKey, kSettingStallTimeout, u"1");
    SetSilentWord("10.1000");
    fs::remove(papers[2]);
    const Clock::time_point start = Clock::now();
    std::unique_ptr<CImportDialog> import = StartFolderImport();
    import->WaitForImport();
    loop.RunPending();
    EXPECT_LT(Clock::now() - start, seconds(10));
    EXPECT_EQ(import->LastResult(), 2u);
    EXPECT_EQ(TermsHolding("10.1000"), 2u) << "one DOI question for each PDF";
    EXPECT_EQ(LogCount(u"The service 127.0.0.1 stopped answering for 1 second."), 2u);
    EXPECT_EQ(LogCount(u"The lookups ended early"), 2u);
    std::vector<std::u16string> titles;
    for (int i = 0; i < dlg.Titles().GetCount(); ++i) {
        titles.push_back(dlg.Titles().GetAt(i)->GetField(u"Title"));
    }
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"1 first.pdf", u"2 second.pdf"}));
}

} // namespace
} // namespace vellox::test
