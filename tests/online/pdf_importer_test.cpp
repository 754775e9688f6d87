// Bibliant - personal reference manager.
// One PDF into a library in a temporary folder: the real pdftotext on the corpus PDFs, the
// lookups against a loopback E-utilities server that answers with a captured PubMed record,
// CrossRef on the same server, the fallback title, and the converter missing or hanging. The
// log lines say for each PDF what ended it.
#include "online/pdf_importer.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "search/cold_keywords.h"
#include "store/CTitle.h"
#include "store/field_table.h"
#include "store/library_file.h"
#include "store/save_title.h"
#include "support/loopback_server.h"
#include "support/pdf_maker.h"
#include "support/test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vellox {
namespace {

using test::CorpusDir;
using test::LoopbackAnswer;
using test::LoopbackRequest;
using test::LoopbackServer;
using test::QueryParam;
using test::TempDir;
using test::U16;
using test::Utf8;
namespace fs = std::filesystem;

constexpr char kEsearch[] = "/entrez/eutils/esearch.fcgi";
constexpr char kEfetch[] = "/entrez/eutils/efetch.fcgi";

// The first PubmedArticle of a captured efetch answer, in a set of its own.
std::string OneCapturedArticle() {
    const std::string text = test::ReadFile(CorpusDir("ncbi") / "biopython_efetch_pubmed1.xml");
    const size_t begin = text.find("<PubmedArticle>");
    const size_t end = text.find("</PubmedArticle>", begin);
    return "<?xml version=\"1.0\" ?>\n<PubmedArticleSet>\n" + text.substr(begin, end + 16 - begin) +
           "\n</PubmedArticleSet>\n";
}

// esearch: `count(term)` results; the identifier list names "1000000" onwards.
LoopbackServer::Handler Esearch(std::function<long long(const std::string& term)> count) {
    return [count](const LoopbackRequest& request) {
        const long long n = count(QueryParam(request.query, "term"));
        std::string body =
            "<?xml version=\"1.0\" ?>\n<eSearchResult><Count>" + std::to_string(n) + "</Count>";
        if (request.query.find("rettype=count") == std::string::npos) {
            body += "<IdList>";
            for (long long i = 0; i < n && i < 10; ++i) {
                body += "<Id>" + std::to_string(1000000 + i) + "</Id>";
            }
            body += "</IdList>";
        }
        return LoopbackAnswer::Text(body + "</eSearchResult>\n", "text/xml");
    };
}

class PdfImporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Listening());
        std::u16string error;
        ASSERT_TRUE(WriteLibraryFile(dir.path() / "Bib.library", error)) << Utf8(error);
        fs::create_directory(dir.path() / "Bib.library.files");
        titles.Reset(dir.path() / "Bib.library.files" / "");
        online.eutilsUrl = U16(server.BaseUrl());
        online.pubmedArticleUrl = u"https://pubmed.example/pubmed/";
        online.ncbiApiKey = u"testkey";
        online.ncbiEmail = u"ann@example.org";
        settings.crossrefUrl = U16(server.BaseUrl());
        settings.timeout = std::chrono::seconds(20);
        article = OneCapturedArticle();
        server.ServeWith(kEfetch,
                         [this](const LoopbackRequest&) { return LoopbackAnswer::Text(article); });
    }

    // A copy of a corpus PDF in a folder of the temporary folder.
    fs::path CorpusPdf(const std::string& name, const std::string& folder = "papers") {
        const fs::path copy = dir.path() / folder / name;
        fs::create_directories(copy.parent_path());
        fs::copy_file(CorpusDir("pdf") / name, copy, fs::copy_options::overwrite_existing);
        return copy;
    }

    // Imports `pdf`; the log lines go to `log`, how it ended to `end`.
    bool Import(const fs::path& pdf) {
        log.clear();
        PdfImporter importer(titles, online, settings, cold,
                             [this](const std::u16string& line) { log.push_back(Utf8(line)); });
        const bool stored = importer.ImportOnePdf(U16(pdf.string()));
        end = importer.LastEnd();
        return stored;
    }
    std::vector<std::string> Terms() const {
        std::vector<std::string> terms;
        for (const LoopbackRequest& request : server.Requests()) {
            if (request.path == kEsearch &&
                request.query.find("rettype=count") != std::string::npos) {
                terms.push_back(QueryParam(request.query, "term"));
            }
        }
        return terms;
    }
    const CTitle* Only() const {
        return titles.Titles().GetCount() == 1 ? titles.Titles().GetAt(0) : nullptr;
    }

    test::IsolatedEnvironment env;
    TempDir dir;
    ManualLoop loop;
    LibraryTitles titles{loop};
    LoopbackServer server;
    OnlineSettings online;
    PdfImportSettings settings;
    ColdKeywordList cold;
    std::string article;
    std::vector<std::string> log;
    PdfImportEnd end = PdfImportEnd::NoText;
};

TEST_F(PdfImporterTest, WithoutAContactAddressNcbisRequestComesBeforeTheFirstPdfsLines) {
    server.ServeWith(kEsearch, Esearch([](const std::string&) { return 1; }));
    online.ncbiEmail.clear();
    detail::ResetNcbiContactNotice();
    const fs::path pdf = CorpusPdf("jabref_2024_SPLC_Becker.pdf");
    ASSERT_TRUE(Import(pdf));
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], Utf8(text::kNcbiContactNotice));
    EXPECT_EQ(log[1], "Importing " + pdf.string());
    EXPECT_EQ(log[3], "Import was successfull");
    // Once in a run of the program: the next PDF has its three lines alone.
    ASSERT_TRUE(Import(CorpusPdf("jabref_2024_SPLC_Becker.pdf", "more")));
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(PdfImporterTest, ADoiInTheTextFindsOnePubMedRecordSavedWithThePdf) {
    server.ServeWith(kEsearch, Esearch([](const std::string&) { return 1; }));
    const fs::path pdf = CorpusPdf("jabref_2024_SPLC_Becker.pdf");
    ASSERT_TRUE(Import(pdf));
    EXPECT_EQ(end, PdfImportEnd::PubMedDoi);
    // One query, the DOI of the text's "https://doi.org/..." word.
    ASSERT_EQ(Terms().size(), 1u);
    EXPECT_NE(Terms()[0].find("3646548.3672587"), std::string::npos) << Terms()[0];
    const CTitle* title = Only();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetField(field::kPdf), U16(pdf.string()));
    EXPECT_EQ(title->Folder(), PdfResultFolder(U16(pdf.string())));
    EXPECT_EQ(title->Colour(), 0xC0C0C0u);
    EXPECT_FALSE(title->GetField(u"Title").empty());
    EXPECT_EQ(log, (std::vector<std::string>{"Importing " + pdf.string(),
                                             "Found in PubMed by its DOI 10.1145/3646548.3672587.",
                                             "Import was successfull"}));
}

// PubMed does not know the DOI; CrossRef's work record becomes the title, with the PDF, in the
// folder a PubMed lookup would have used, and no keyword query runs.
TEST_F(PdfImporterTest, ADoiPubMedDoesNotKnowIsAskedOfCrossRef) {
    server.ServeWith(kEsearch, Esearch([](const std::string&) { return 0; }));
    server.Serve("/works/10.1145%2F3646548.3672587",
                 LoopbackAnswer::Text(test::ReadFile(test::SourceDir() / "tests/online/data" /
                                                     "crossref_article.json"),
                                      "application/json"));
    const fs::path pdf = CorpusPdf("jabref_2024_SPLC_Becker.pdf");
    ASSERT_TRUE(Import(pdf));
    EXPECT_EQ(end, PdfImportEnd::CrossRefDoi);
    EXPECT_EQ(Terms().size(), 1u);
    const CTitle* title = Only();
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->GetField(u"Title").empty());
    EXPECT_NE(title->GetField(u"Title"), u"jabref_2024_SPLC_Becker.pdf");
    EXPECT_EQ(title->GetField(field::kPdf), U16(pdf.string()));
    EXPECT_EQ(title->Folder(), PdfResultFolder(U16(pdf.string())));
    EXPECT_EQ(title->Colour(), 0xC0C0C0u);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], "Found in CrossRef by its DOI 10.1145/3646548.3672587.");

    // Turned off, CrossRef is not asked and the file name gives the title.
    settings.crossrefEnabled = false;
    const size_t asked = server.RequestCount("/works/10.1145%2F3646548.3672587");
    ASSERT_TRUE(Import(CorpusPdf("jabref_2024_SPLC_Becker.pdf", "other")));
    EXPECT_EQ(end, PdfImportEnd::FallbackTitle);
    EXPECT_EQ(server.RequestCount("/works/10.1145%2F3646548.3672587"), asked);
    EXPECT_NE(log[log.size() - 2].find(
                  "PubMed does not know the DOI 10.1145/3646548.3672587 (CrossRef is turned off)"),
              std::string::npos)
        << log[log.size() - 2];
}

TEST_F(PdfImporterTest, AKeywordRunThatFindsOneRecordSavesIt) {
    // The text has no DOI; the first query of five words finds the one record.
    server.ServeWith(kEsearch, Esearch([](const std::string&) { return 1; }));
    const fs::path pdf = CorpusPdf("refextract_2304.10117.pdf");
    ASSERT_TRUE(Import(pdf));
    EXPECT_EQ(end, PdfImportEnd::Keywords);
    ASSERT_EQ(Terms().size(), 1u);
    // Five words, each asked for in the title or the authors (PubMed's own field names).
    const std::string term = Terms()[0];
    size_t pairs = 0;
    for (size_t at = term.find("%5Btitle%5D+OR+"); at != std::string::npos;
         at = term.find("%5Btitle%5D+OR+", at + 1)) {
        ++pairs;
    }
    EXPECT_EQ(pairs, 5u) << term;
    EXPECT_EQ(term.find("(Testing%5Btitle%5D+OR+Testing%5Bau%5D)+AND+("), 0u) << term;
    ASSERT_NE(Only(), nullptr);
    EXPECT_EQ(Only()->GetField(field::kPdf), U16(pdf.string()));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], "Found in PubMed by words of its text (1 queries).");
    EXPECT_EQ(log[2], "Import was successfull");
}

TEST_F(PdfImporterTest, NothingFoundStoresTheTitleNamedAfterTheFileInUnclassified) {
    server.ServeWith(kEsearch, Esearch([](const std::string&) { return 0; }));
    // CrossRef does not know the DOI either (the server answers 404 for it).
    const fs::path pdf = CorpusPdf("jabref_2024_SPLC_Becker.pdf", "Some Papers");
    ASSERT_TRUE(Import(pdf));
    EXPECT_EQ(end, PdfImportEnd::FallbackTitle);
    EXPECT_LE(Terms().size(), 32u); // one DOI query and at most 31 keyword queries
    EXPECT_GE(Terms().size(), 2u);
    const CTitle* title = Only();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetField(u"Title"), u"jabref_2024_SPLC_Becker.pdf");
    EXPECT_EQ(title->GetField(field::kPdf), U16(pdf.string()));
    EXPECT_TRUE(title->Folder().ends_with(u"\\Some Papers\\Unclassified\\"))
        << Utf8(title->Folder());
    ASSERT_GE(log.size(), 3u);
    EXPECT_NE(log[log.size() - 2].find("knows the DOI 10.1145/3646548.3672587, and no unique "
                                       "keyword match: stored under its file name"),
              std::string::npos)
        << log[log.size() - 2];
    EXPECT_EQ(log.back(), "Import was successfull");
}

TEST_F(PdfImporterTest, AMissingOrHangingConverterStoresNothingAndTheLogSaysWhy) {
    server.ServeWith(kEsearch, Esearch([](const std::string&) { return 1; }));
    const fs::path pdf = CorpusPdf("jabref_LNCS-minimal.pdf");

    // A converter setting that names no program.
    settings.converter = (dir.path() / "no such converter").string();
    EXPECT_FALSE(Import(pdf));
    EXPECT_EQ(end, PdfImportEnd::ConverterMissing);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[1].find("could not be started"), std::string::npos) << log[1];
    EXPECT_EQ(log[2], "Import was unsuccessfull");

    // pdftotext not on the search path.
    settings.converter = "pdftotext";
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    setenv("PATH", dir.path().c_str(), 1);
    const bool stored = Import(pdf);
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_FALSE(stored);
    EXPECT_EQ(end, PdfImportEnd::ConverterMissing);

    // A converter that hangs is stopped at the time limit.
    const fs::path stub = dir.path() / "hanging-converter";
    test::WriteFile(stub, "#!/bin/sh\nexec sleep 60\n");
    ::chmod(stub.c_str(), 0755);
    settings.converter = stub.string();
    settings.timeout = std::chrono::seconds(1);
    EXPECT_FALSE(Import(pdf));
    EXPECT_EQ(end, PdfImportEnd::TimedOut);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[1].find("ran longer than 1 s"), std::string::npos) << log[1];

    EXPECT_EQ(titles.Titles().GetCount(), 0);
    EXPECT_EQ(server.RequestCount(), 0u); // no lookup without text
}

// PubMed reports one record but its answer holds none: that is no title for the PDF, so the
// lookups end and the PDF is stored under its file name (never "successfull" without a title).
TEST_F(PdfImporterTest, AFoundRecordThatCannotBeStoredEndsInTheFallbackTitle) {
    server.ServeWith(kEsearch, Esearch([](const std::string&) { return 1; }));
    article = "<?xml version=\"1.0\" ?>\n<PubmedArticleSet>\n</PubmedArticleSet>\n";
    const fs::path pdf = CorpusPdf("jabref_LNCS-minimal.pdf");
    ASSERT_TRUE(Import(pdf));
    EXPECT_EQ(end, PdfImportEnd::FallbackTitle);
    EXPECT_EQ(Terms().size(), 1u);
    ASSERT_NE(Only(), nullptr);
    EXPECT_EQ(Only()->GetField(u"Title"), u"jabref_LNCS-minimal.pdf");
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1], "The record PubMed found could not be stored.");
    EXPECT_NE(log[2].find("The lookups ended early: stored under its file name"), std::string::npos)
        << log[2];
}

// Generated PDFs with known text: a DOI written as two words keeps its case; the keyword
// window slides over the words until 31 queries have failed, and then the file name names
// the title.
TEST_F(PdfImporterTest, GeneratedTextsGiveTheirDoiQueryOrThirtyOneKeywordQueries) {
    server.ServeWith(kEsearch, Esearch([](const std::string& term) {
                         return term.find("abc.def") != std::string::npos ? 1 : 0;
                     }));
    const fs::path doiPdf = dir.path() / "gen" / "doi.pdf";
    fs::create_directories(doiPdf.parent_path());
    test::WriteMinimalPdf(doiPdf, {"A study of things", "DOI: 10.1000/abc.def.", "More text"});
    ASSERT_TRUE(Import(doiPdf));
    EXPECT_EQ(end, PdfImportEnd::PubMedDoi);
    ASSERT_EQ(Terms().size(), 1u);
    EXPECT_EQ(Terms()[0], "10.1000/abc.def"); // the case of the second word
    EXPECT_EQ(log[1], "Found in PubMed by its DOI 10.1000/abc.def.");

    // Forty distinct words of letters only: after the fifth, every new word brings a query
    // that finds nothing, until the 31st.
    std::vector<std::string> lines;
    const char* letters = "bcdfghjklm";
    for (int i = 0; i < 40; ++i) {
        lines.push_back(std::string("word") + letters[i / 10] + letters[i % 10] + "x");
    }
    const fs::path wordsPdf = dir.path() / "gen" / "words.pdf";
    test::WriteMinimalPdf(wordsPdf, lines);
    const size_t before = Terms().size();
    ASSERT_TRUE(Import(wordsPdf));
    EXPECT_EQ(end, PdfImportEnd::FallbackTitle);
    EXPECT_EQ(Terms().size() - before, 31u);
    ASSERT_EQ(titles.Titles().GetCount(), 2);
    EXPECT_EQ(titles.Titles().GetAt(1)->GetField(u"Title"), u"words.pdf");
    EXPECT_TRUE(titles.Titles().GetAt(1)->Folder().ends_with(u"\\gen\\Unclassified\\"));
    EXPECT_NE(log[1].find("No DOI and no unique keyword match"), std::string::npos) << log[1];
}

TEST_F(PdfImporterTest, AnEncryptedPdfGivesNoTextAndNoTitle) {
    server.ServeWith(kEsearch, Esearch([](const std::string&) { return 1; }));
    const fs::path pdf = CorpusPdf("jabref_encrypted.pdf");
    EXPECT_FALSE(Import(pdf));
    EXPECT_EQ(end, PdfImportEnd::NoText);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[1].find("No text could be extracted"), std::string::npos) << log[1];
    EXPECT_NE(log[1].find("encrypted"), std::string::npos) << log[1];
    EXPECT_EQ(titles.Titles().GetCount(), 0);
    EXPECT_EQ(server.RequestCount(), 0u);
}

} // namespace
} // namespace vellox
