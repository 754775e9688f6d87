// Bibliant - personal reference manager.
// bibliant import of PDF files (one file, a folder, a folder tree as the whole computer), run
// as separate processes with the real pdftotext on corpus PDFs, against a loopback
// E-utilities server that answers every lookup with one captured PubMed record.
#include "cli_runner.h"
#include "support/loopback_server.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using namespace vellox::test;
namespace fs = std::filesystem;

namespace {

// Imports corpus PDFs through bibliant import using the Pdf, Pdf Folder and Pdf (Entire Computer)
// sources, each run as a separate process with the real pdftotext. The PdfImportCli fixture starts
// a loopback server whose esearch always answers one fixed id and whose efetch answers one
// captured PubMed article. It also creates a library in a temporary folder and points the EUTILS
// and CROSSREF settings at the server. Tests copy PDFs under that folder, run the import, and
// count stored titles through list.
constexpr char kEsearch[] = "/entrez/eutils/esearch.fcgi";
constexpr char kEfetch[] = "/entrez/eutils/efetch.fcgi";

std::string OneCapturedArticle() {
    const std::string text = ReadFile(CorpusDir("ncbi") / "biopython_efetch_pubmed1.xml");
    const size_t begin = text.find("<PubmedArticle>");
    const size_t end = text.find("</PubmedArticle>", begin);
    // Only the file's first article is served. end + 16 keeps the closing tag, since
    // </PubmedArticle> is 16 characters long.
    return "<?xml version=\"1.0\" ?>\n<PubmedArticleSet>\n" + text.substr(begin, end + 16 - begin) +
           "\n</PubmedArticleSet>\n";
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search restarts one past each hit, so overlapping occurrences count too; an empty text
    // gives 0.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

class PdfImportCli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Listening());
        // Whatever is searched, esearch reports one hit with id 1000000 and efetch returns the
        // captured article, so each PDF that reaches a lookup gets that record.
        server.Serve(kEsearch, LoopbackAnswer::Text("<?xml version=\"1.0\" ?>\n<eSearchResult>"
                                                    "<Count>1</Count><IdList><Id>1000000</Id>"
                                                    "</IdList></eSearchResult>\n",
                                                    "text/xml"));
        server.Serve(kEfetch, LoopbackAnswer::Text(OneCapturedArticle(), "text/xml"));
        // An ASSERT inside SetUp stops the test before its body runs if the library or a setting
        // cannot be made.
        ASSERT_EQ(Bibliant({"library", "create", (dir.path() / "Pdf.library").string()}).code, 0);
        ASSERT_EQ(Set("EUTILS_URL", server.BaseUrl()).code, 0);
        ASSERT_EQ(Set("NCBI_API_KEY", "test-key").code, 0);
        // CROSSREF_URL points here too, so a CrossRef lookup also goes to the loopback server.
        ASSERT_EQ(Set("CROSSREF_URL", server.BaseUrl()).code, 0);
    }
    static Outcome Set(const std::string& name, const std::string& value) {
        return Bibliant({"config", "set", "--subkey", "OnDB_PUBMED", name, value});
    }
    fs::path Copy(const std::string& corpusName, const fs::path& to) {
        fs::create_directories(to.parent_path());
        // copy_file throws if the destination already exists, so each target name is used only
        // once per test.
        fs::copy_file(CorpusDir("pdf") / corpusName, to);
        return to;
    }
    size_t Titles() {
        const Outcome list = Bibliant({"list", "--json"});
        EXPECT_EQ(list.code, 0);
        // The number of "uuid" keys in list's JSON is the number of stored titles.
        return Count(list.out, "\"uuid\"");
    }

    TempDir dir;
    LoopbackServer server;
};

TEST_F(PdfImportCli, OnePdfFileBecomesTheTitleItsDoiFinds) {
    const fs::path pdf = Copy("jabref_2024_SPLC_Becker.pdf", dir.path() / "in" / "becker.pdf");
    const Outcome run = Bibliant({"import", "--source", "Pdf", pdf.string()});
    EXPECT_EQ(run.code, 0) << run.err;
    // A single file prints the imported count on standard output and a progress line per file on
    // standard error.
    EXPECT_EQ(run.out, "The number of titles successfully imported were\n1\n");
    EXPECT_NE(run.err.find("Importing " + pdf.string() + "\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Found in PubMed by its DOI 10.1145/3646548.3672587.\n"
                           "Import was successfull\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Titles(), 1u);
}

TEST_F(PdfImportCli, AFolderImportsItsPdfFilesAndAnEmptyOneNothing) {
    const fs::path folder = dir.path() / "folder";
    Copy("jabref_2024_SPLC_Becker.pdf", folder / "b.pdf");
    // A PDF with an upper-case extension is imported as well.
    Copy("jabref_LNCS-minimal.pdf", folder / "a.PDF");
    WriteFile(folder / "notes.txt", "not a pdf");
    const Outcome run =
        Bibliant({"--json", "import", "--source", "Pdf Folder", (folder / "notes.txt").string()});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("\"done\":2"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"notDone\":0"), std::string::npos) << run.out;
    EXPECT_EQ(Count(run.err, "Importing "), 2u) << run.err;
    EXPECT_LT(run.err.find("a.PDF"), run.err.find("b.pdf")); // in name order
    EXPECT_EQ(Titles(), 2u);

    const fs::path empty = dir.path() / "empty";
    fs::create_directories(empty);
    WriteFile(empty / "notes.txt", "not a pdf");
    const Outcome none =
        Bibliant({"--json", "import", "--source", "pdf folder", (empty / "notes.txt").string()});
    // A folder with no PDFs imports nothing and exits with 1. The source name matched even in
    // lower case.
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.out.find("\"done\":0"), std::string::npos) << none.out;
    EXPECT_EQ(Count(none.err, "Importing "), 0u) << none.err;
}

TEST_F(PdfImportCli, TheWholeComputerWithRootWalksOneTreeOnly) {
    const fs::path root = dir.path() / "tree";
    Copy("jabref_LNCS-minimal.pdf", root / "deep" / "er" / "paper.pdf");
    // Anything under a folder named like Old.Library.files is left out of the walk, as the
    // stored.pdf check shows.
    Copy("jabref_LNCS-minimal.pdf", root / "Old.Library.files" / "stored.pdf");
    // A symlink back to the root makes a cycle. A single import of paper.pdf shows the walk
    // neither loops nor imports the file twice.
    fs::create_directory_symlink(root, root / "deep" / "loop");
    const Outcome run = Bibliant(
        {"--json", "import", "--source", "Pdf (Entire Computer)", "--root", root.string()});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("\"done\":1"), std::string::npos) << run.out;
    EXPECT_EQ(Count(run.err, "Importing "), 1u) << run.err;
    EXPECT_EQ(run.err.find("stored.pdf"), std::string::npos) << run.err;

    // --root belongs to the whole computer only.
    const Outcome misuse =
        Bibliant({"import", "--source", "Pdf", "--root", root.string(), "x.pdf"});
    // --root with any other source is a usage error and exits with 2.
    EXPECT_EQ(misuse.code, 2);
    const Outcome noRoot = Bibliant(
        {"import", "--source", "Pdf (Entire Computer)", "--root", (dir.path() / "none").string()});
    // A root that does not exist is a run failure and exits with 1.
    EXPECT_EQ(noRoot.code, 1);
    EXPECT_NE(noRoot.err.find("no such folder"), std::string::npos) << noRoot.err;
}

TEST_F(PdfImportCli, AMissingConverterStoresNothingAndSaysWhy) {
    // Pointing the converter at a missing program makes conversion fail before there is any text
    // to look up.
    ASSERT_EQ(Set("PDF_CONVERTER", (dir.path() / "no-such-pdftotext").string()).code, 0);
    const fs::path pdf = Copy("jabref_LNCS-minimal.pdf", dir.path() / "in" / "x.pdf");
    const Outcome run = Bibliant({"--json", "import", "--source", "Pdf", pdf.string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("\"notDone\":1"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("could not be started"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Import was unsuccessfull"), std::string::npos) << run.err;
    EXPECT_EQ(Titles(), 0u);
    // No request reaches the server, so no lookup was made.
    EXPECT_EQ(server.RequestCount(), 0u);
}

} // namespace
