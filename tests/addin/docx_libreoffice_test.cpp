// Bibliant - personal reference manager.
// What LibreOffice keeps of the documents DocxDocument writes: it drops w:fldData, so the
// copy of the data after the field code must bring it back; its PDF shows the results.
#include "addin/docx_document.h"
#include "support/test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace vellox {
namespace {

using test::CorpusDir;
using test::TempDir;
using test::Utf8;

bool HaveProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Converts `file` with LibreOffice into `out` (a private profile, so no running instance or
// user setting plays a part). The converted file has the same name with the new extension.
bool Convert(const std::filesystem::path& file, const char* format,
             const std::filesystem::path& out, const std::filesystem::path& profile) {
    const std::string command = "timeout 300 soffice -env:UserInstallation=file://" +
                                profile.string() + " --headless --convert-to " + format +
                                " --outdir '" + out.string() + "' '" + file.string() +
                                "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

const std::u16string kPayload = [] {
    std::u16string payload = u"<TitleRECS>\n<TitleREC>\nJournal Article\nUuid\n{7c1e}\n"
                             u"Müller, Jürgen\nΑλφα – 日本語のタイトル\n</TitleREC>";
    for (int i = 0; i < 30; ++i) {
        payload += u"\n<TitleREC>\nBook\nA line long enough to need several runs ü\n</TitleREC>";
    }
    return payload;
}();

// A document with a citation and a reference list of three paragraphs.
std::unique_ptr<DocxDocument> CitedDocument() {
    auto document = DocxDocument::CreateEmpty();
    document->Range(0, 0)->SetText(u"Before  after.\rReferences\r");
    WordField* citation = document->Fields().Add(*document->Range(7, 7), kWordFieldEmpty,
                                                 u"QUOTE \"{ADDIN BLNT Field}\"", true);
    citation->SetCode(u"ADDIN BLNT Field \\* MERGEFORMAT ");
    citation->SetData(kPayload);
    citation->SetResult(u"(Müller, 2001)");
    const long end = document->Length() - 1;
    WordField* list = document->Fields().Add(*document->Range(end, end), kWordFieldEmpty,
                                             u"ADDIN BLNT List \\* MERGEFORMAT ", false);
    list->SetData(u"<TitleBIB>");
    list->ResultRange()->InsertRichText(u"{\\rtf1 {\\b Müller J} 2001\\par Second entry\\par Third "
                                        u"entry\\par}");
    return document;
}

void ExpectCited(DocxDocument& document) {
    ASSERT_EQ(document.Fields().Count(), 2);
    WordField* citation = document.Fields().Item(1);
    EXPECT_EQ(citation->Type(), kWordFieldAddin);
    EXPECT_EQ(citation->Code(), u"ADDIN BLNT Field \\* MERGEFORMAT ");
    EXPECT_EQ(citation->Data(), kPayload);
    EXPECT_EQ(citation->Result(), u"(Müller, 2001)");
    WordField* list = document.Fields().Item(2);
    EXPECT_EQ(list->Code(), u"ADDIN BLNT List \\* MERGEFORMAT ");
    EXPECT_EQ(list->Data(), u"<TitleBIB>");
    EXPECT_EQ(list->Result(), u"Müller J 2001\rSecond entry\rThird entry");
}

class DocxLibreOffice : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveProgram("soffice")) {
            GTEST_SKIP() << "LibreOffice (soffice) is not installed";
        }
    }
    TempDir m_dir;
    std::filesystem::path Profile() const { return m_dir.path() / "profile"; }
};

TEST_F(DocxLibreOffice, CitationsSurviveADocxRoundTrip) {
    auto document = CitedDocument();
    std::u16string error;
    const auto file = m_dir.path() / "cited.docx";
    ASSERT_TRUE(document->Save(file, error)) << Utf8(error);
    const auto out = m_dir.path() / "out";
    ASSERT_TRUE(Convert(file, "docx", out, Profile()));
    auto converted = DocxDocument::Open(out / "cited.docx", error);
    ASSERT_TRUE(converted) << Utf8(error);
    EXPECT_EQ(converted->DocumentXml().find("w:fldData"), std::string::npos); // dropped
    ExpectCited(*converted);

    // Edited and saved by us again, then once more through LibreOffice.
    converted->Fields().Item(1)->SetResult(u"(Müller 2001)");
    converted->Fields().Item(1)->SetResult(u"(Müller, 2001)");
    ASSERT_TRUE(converted->Save(m_dir.path() / "again.docx", error)) << Utf8(error);
    ASSERT_TRUE(Convert(m_dir.path() / "again.docx", "docx", out, Profile()));
    auto twice = DocxDocument::Open(out / "again.docx", error);
    ASSERT_TRUE(twice) << Utf8(error);
    ExpectCited(*twice);
}

TEST_F(DocxLibreOffice, PdfShowsTheFieldResults) {
    if (!HaveProgram("pdftotext")) {
        GTEST_SKIP() << "pdftotext is not installed";
    }
    auto document = CitedDocument();
    std::u16string error;
    const auto file = m_dir.path() / "cited.docx";
    ASSERT_TRUE(document->Save(file, error)) << Utf8(error);
    ASSERT_TRUE(Convert(file, "pdf", m_dir.path(), Profile()));
    const auto text = m_dir.path() / "cited.txt";
    ASSERT_EQ(std::system(("pdftotext '" + (m_dir.path() / "cited.pdf").string() + "' '" +
                           text.string() + "'")
                              .c_str()),
              0);
    const std::string shown = test::ReadFile(text);
    EXPECT_NE(shown.find("Before (Müller, 2001) after."), std::string::npos) << shown;
    EXPECT_NE(shown.find("Müller J 2001\nSecond entry\nThird entry"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("BLNT"), std::string::npos) << shown;
}

// LibreOffice takes a field nested in another field's result out of it: the outer hyperlink
// becomes two, around the date field, whose code it rewrites. Other fields keep their codes
// but lose the spaces at their start and end.
TEST_F(DocxLibreOffice, WhatBecomesOfWordFields) {
    struct Case {
        const char* file;
        std::vector<int> types;
    };
    const Case cases[] = {{"pandoc_nested_instrText.docx", {88, 21, 88}},
                          {"pandoc_zotero_citations.docx", {81, 81, 81, 81}},
                          {"pandoc_table_captions_with_field.docx", {3, 12, 12, 3}}};
    const auto out = m_dir.path() / "out";
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.file);
        ASSERT_TRUE(Convert(CorpusDir("docx") / sample.file, "docx", out, Profile()));
        std::u16string error;
        auto original = DocxDocument::Open(CorpusDir("docx") / sample.file, error);
        auto converted = DocxDocument::Open(out / sample.file, error);
        ASSERT_TRUE(original && converted) << Utf8(error);
        std::vector<int> types;
        for (int i = 1; i <= converted->Fields().Count(); ++i) {
            types.push_back(converted->Fields().Item(i)->Type());
        }
        EXPECT_EQ(types, sample.types);
        if (sample.types[0] == kWordFieldAddin) {
            // Zotero's codes come back without their outer spaces, the results whole.
            auto trimmed = [](std::u16string code) {
                code.erase(0, code.find_first_not_of(u' '));
                code.erase(code.find_last_not_of(u' ') + 1);
                return code;
            };
            for (int i = 1; i <= 4; ++i) {
                EXPECT_EQ(converted->Fields().Item(i)->Code(),
                          trimmed(original->Fields().Item(i)->Code()));
                EXPECT_EQ(converted->Fields().Item(i)->Result(),
                          original->Fields().Item(i)->Result());
            }
        }
    }
}

} // namespace
} // namespace vellox
