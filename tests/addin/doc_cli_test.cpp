// Bibliant - personal reference manager.
// bibliant doc fields on documents built here and on Word's.
#include "addin/docx_document.h"
#include "cli_runner.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace vellox {
namespace {

using test::Bibliant;
using test::CorpusDir;
using test::Outcome;
using test::TempDir;

// Builds "Text \rReferences\r" with a citation of two records after "Text ", a reference list just
// before the final mark, and a PAGE field at 0. The PAGE field is added last but listed first,
// since fields are reported in document order.
std::filesystem::path CitedDocument(const TempDir& dir) {
    auto document = DocxDocument::CreateEmpty();
    document->Range(0, 0)->SetText(u"Text \rReferences\r");
    WordField* citation = document->Fields().Add(*document->Range(5, 5), kWordFieldEmpty,
                                                 u"ADDIN BLNT Field \\* MERGEFORMAT ", false);
    citation->SetData(u"<TitleRECS>\n<TitleREC>\nBook\nA\n</TitleREC>\n<TitleREC>\nBook\nB\n"
                      u"</TitleREC>");
    citation->SetResult(u"(A; B)");
    // Length() - 1 is the position just before the document's final paragraph mark.
    const long end = document->Length() - 1;
    WordField* list = document->Fields().Add(*document->Range(end, end), kWordFieldEmpty,
                                             u"ADDIN BLNT List \\* MERGEFORMAT ", false);
    list->SetData(u"<TitleBIB>");
    document->Fields().Add(*document->Range(0, 0), kWordFieldEmpty, u"PAGE", false);
    const auto file = dir.path() / "cited.docx";
    std::u16string error;
    EXPECT_TRUE(document->Save(file, error));
    return file;
}

TEST(DocCli, FieldsListsEachFieldOnALine) {
    TempDir dir;
    const auto file = CitedDocument(dir);
    Outcome run = Bibliant({"doc", "fields", file.string()});
    // Each line holds the field's index, a number, the code and result ranges, the code text and,
    // for fields of this program, a description.
    EXPECT_EQ(run.code, 0) << run.err;
    // PAGE: begin 0, code 1-5, separator 5, end 6; "Text " 7..11; citation begin 12, code
    // 13-195 (32 characters, then the copy of the 71 characters of data: the 8 of the marker
    // and 2 * 71 hex digits), separator 195, "(A; B)" 196-202.
    const std::string expected =
        "1\t33\tcode 1-5\tresult 6-6\tPAGE\n"
        "2\t81\tcode 13-195\tresult 196-202\tADDIN BLNT Field \\* MERGEFORMAT \tcitation with 2 "
        "records\n";
    // Only the first two lines are compared exactly. The list's line is searched for anywhere.
    EXPECT_EQ(run.out.substr(0, expected.size()), expected) << run.out;
    EXPECT_NE(run.out.find("\tADDIN BLNT List \\* MERGEFORMAT \treference list\n"),
              std::string::npos)
        << run.out;

    Outcome json = Bibliant({"doc", "fields", file.string(), "--json"});
    EXPECT_EQ(json.code, 0) << json.err;
    EXPECT_NE(json.out.find("\"kind\":\"citation\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"records\":2"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"result\":\"(A; B)\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"text\":\"<TitleBIB>\""), std::string::npos) << json.out;
}

TEST(DocCli, FieldsOfAWordDocumentAndFailures) {
    Outcome run =
        Bibliant({"doc", "fields", (CorpusDir("docx") / "pandoc_zotero_citations.docx").string()});
    EXPECT_EQ(run.code, 0) << run.err;
    // Four newline characters mean four fields are listed for the Word document.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 4) << run.out;
    EXPECT_NE(run.out.find("\t81\t"), std::string::npos);
    EXPECT_NE(run.out.find("ADDIN ZOTERO_BIBL"), std::string::npos);
    EXPECT_NE(run.out.find("\tno data\n"), std::string::npos);

    TempDir dir;
    test::WriteFile(dir.path() / "not.docx", "plain text");
    // A file that is not a package and a missing file both exit with code 1. Wrong argument counts
    // and unknown subcommands exit with code 2.
    EXPECT_EQ(Bibliant({"doc", "fields", (dir.path() / "not.docx").string()}).code, 1);
    EXPECT_EQ(Bibliant({"doc", "fields", (dir.path() / "missing.docx").string()}).code, 1);
    EXPECT_EQ(Bibliant({"doc", "fields"}).code, 2);
    EXPECT_EQ(Bibliant({"doc", "fields", "a.docx", "b.docx"}).code, 2);
    EXPECT_EQ(Bibliant({"doc", "bogus"}).code, 2);
    EXPECT_EQ(Bibliant({"doc"}).code, 2);
}

} // namespace
} // namespace vellox
