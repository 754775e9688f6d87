// Bibliant - personal reference manager.
// DocxDocument edits: citation fields with data, code and result; rich text; reference
// lists of several paragraphs; the LibreOffice round trip of the data copy.
#include "addin/docx_document.h"
#include "support/test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <regex>

namespace vellox {
namespace {

using test::TempDir;
using test::Utf8;

// Mixes non-ASCII letters from several scripts so that the data round trip covers more than ASCII.
const std::u16string kPayload = u"<TitleRECS>\n<TitleREC>\nJournal Article\nUuid\n"
                                u"{0a1b}\nMüller, Jürgen\nΑλφα – ünïcödé 日本\n</TitleREC>";

// Adds a citation field the way the citation commands do.
WordField* AddCitation(DocxDocument& document, long at) {
    // Starts as a QUOTE field whose result is the quoted text, then rewrites the code to ADDIN.
    // SetData comes last because only add-in fields take data, as OnlyAddinFieldsTakeData shows.
    WordField* field = document.Fields().Add(*document.Range(at, at), kWordFieldEmpty,
                                             u"QUOTE \"{ADDIN BLNT Field}\"", true);
    if (!field) {
        return nullptr;
    }
    EXPECT_EQ(field->Result(), u"{ADDIN BLNT Field}");
    EXPECT_TRUE(field->SetCode(u"ADDIN BLNT Field \\* MERGEFORMAT "));
    EXPECT_EQ(field->Type(), kWordFieldAddin);
    EXPECT_TRUE(field->SetData(kPayload));
    return field;
}

std::unique_ptr<DocxDocument> Reopen(DocxDocument& document, const std::filesystem::path& file) {
    std::u16string error;
    EXPECT_TRUE(document.Save(file, error)) << Utf8(error);
    auto reopened = DocxDocument::Open(file, error);
    EXPECT_TRUE(reopened) << Utf8(error);
    return reopened;
}

TEST(DocxFields, CitationFieldKeepsDataCodeAndResultThroughASave) {
    TempDir dir;
    auto document = DocxDocument::CreateEmpty();
    // The two spaces leave position 4 between them for the citation.
    ASSERT_TRUE(document->Range(0, 0)->SetText(u"See  here."));
    WordField* field = AddCitation(*document, 4);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->Code(), u"ADDIN BLNT Field \\* MERGEFORMAT ");
    EXPECT_EQ(field->Data(), kPayload);
    ASSERT_TRUE(field->SetResult(u"(Müller, 2001)"));
    EXPECT_EQ(document->Text().find(u"See (Müller"), std::u16string::npos); // code in between
    EXPECT_EQ(field->Code(), u"ADDIN BLNT Field \\* MERGEFORMAT ");

    auto reopened = Reopen(*document, dir.path() / "cited.docx");
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->Fields().Count(), 1);
    WordField* read = reopened->Fields().Item(1);
    EXPECT_EQ(read->Type(), kWordFieldAddin);
    EXPECT_EQ(read->Code(), u"ADDIN BLNT Field \\* MERGEFORMAT ");
    EXPECT_EQ(read->Result(), u"(Müller, 2001)");
    EXPECT_EQ(read->Data(), kPayload);

    // w:fldData holds UTF-16LE; without it the copy after the code gives the same data.
    std::string xml = reopened->DocumentXml();
    EXPECT_NE(xml.find("<w:fldData"), std::string::npos);
    // Removes each w:fldData element with its content, so that the reader has to fall back on the
    // copy after the code.
    xml = std::regex_replace(xml, std::regex("<w:fldData[^>]*>[^<]*</w:fldData>"), "");
    auto stripped = DocxDocument::FromDocumentXml(xml);
    ASSERT_TRUE(stripped);
    EXPECT_EQ(stripped->Fields().Item(1)->Data(), kPayload);
    EXPECT_EQ(stripped->Fields().Item(1)->Code(), u"ADDIN BLNT Field \\* MERGEFORMAT ");
    // Setting the code again keeps the copy.
    ASSERT_TRUE(stripped->Fields().Item(1)->SetCode(u"ADDIN Inline BLNT Field \\* MERGEFORMAT "));
    EXPECT_EQ(stripped->Fields().Item(1)->Data(), kPayload);
}

TEST(DocxFields, ReadsEightBitAndUtf16FieldData) {
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {std::string("<\0T\0i\0", 6), u"<Ti"}, // UTF-16LE as Word writes it
        {std::string("\xFF\xFE"
                     "a\0\xE9\0",
                     6),
         u"aé"},                                   // with a byte-order mark
        {"<TitleRECS>\nabc", u"<TitleRECS>\nabc"}, // 8-bit ASCII
        {"M\xC3\xBCller", u"Müller"},              // UTF-8
        {"M\xFCller", u"Müller"},                  // code page 1252
    };
    // Standard base64: every three bytes become four six-bit digits, with '=' where bytes run out.
    // For example, the 7 bytes of the UTF-8 case give three groups, with the last group's single
    // byte ending in "==".
    auto base64 = [](const std::string& bytes) {
        static const char digits[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (size_t i = 0; i < bytes.size(); i += 3) {
            // The cast to unsigned char keeps bytes of 0x80 and above from sign-extending before
            // the shift.
            uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
            if (i + 1 < bytes.size())
                v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
            if (i + 2 < bytes.size())
                v |= static_cast<unsigned char>(bytes[i + 2]);
            out += digits[(v >> 18) & 63];
            out += digits[(v >> 12) & 63];
            out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
            out += i + 2 < bytes.size() ? digits[v & 63] : '=';
        }
        return out;
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(Utf8(sample.text));
        // Wraps the bytes as the fldData of a begin mark, followed by an ADDIN code and an end
        // mark, the least a complex field needs.
        const std::string xml =
            "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:fldChar w:fldCharType=\"begin\">"
            "<w:fldData>" +
            base64(sample.bytes) +
            "</w:fldData></w:fldChar></w:r>"
            "<w:r><w:instrText> ADDIN X </w:instrText></w:r><w:r><w:fldChar "
            "w:fldCharType=\"end\"/></w:r></w:p></w:body></w:document>";
        auto document = DocxDocument::FromDocumentXml(xml);
        ASSERT_TRUE(document);
        ASSERT_EQ(document->Fields().Count(), 1);
        EXPECT_EQ(document->Fields().Item(1)->Data(), sample.text);
    }
}

TEST(DocxFields, OnlyAddinFieldsTakeData) {
    auto document = DocxDocument::CreateEmpty();
    WordField* page =
        document->Fields().Add(*document->Range(0, 0), kWordFieldEmpty, u"PAGE", false);
    ASSERT_TRUE(page);
    // A PAGE field refuses data and keeps reading back empty.
    EXPECT_FALSE(page->SetData(u"x"));
    EXPECT_EQ(page->Data(), u"");
}

// A w:fldSimple field has no place for data, so editing it must rewrite it as begin, code,
// separator, result and end.
TEST(DocxFields, SimpleFieldsBecomeComplexWhenEdited) {
    const std::string xml =
        "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>A</w:t></w:r>"
        "<w:fldSimple w:instr=\" ADDIN BLNT Field \"><w:r><w:rPr><w:i/></w:rPr><w:t>old</w:t></w:r>"
        "</w:fldSimple><w:r><w:t>B</w:t></w:r></w:p></w:body></w:document>";
    auto document = DocxDocument::FromDocumentXml(xml);
    ASSERT_TRUE(document);
    // A, begin, 18 code characters, separator, "old", end, B, mark
    EXPECT_EQ(document->Length(), 1 + 1 + 18 + 1 + 3 + 1 + 1 + 1);
    WordField* field = document->Fields().Item(1);
    EXPECT_EQ(field->Result(), u"old");
    ASSERT_TRUE(field->SetData(u"data"));
    EXPECT_EQ(field->Data(), u"data");
    ASSERT_TRUE(field->SetResult(u"new"));
    EXPECT_EQ(document->Fields().Count(), 1);
    // The conversion keeps the same WordField object, so pointers held before the edit stay valid.
    EXPECT_EQ(document->Fields().Item(1), field);
    EXPECT_EQ(field->Code(), u" ADDIN BLNT Field ");
    // Text() holds code and result characters but not the field marks, so the end reads "newB\r".
    EXPECT_EQ(document->Text().substr(document->Text().size() - 5), u"newB\r");
    const std::string out = document->DocumentXml();
    EXPECT_EQ(out.find("fldSimple"), std::string::npos);
    EXPECT_NE(out.find("<w:i/>"), std::string::npos); // the result keeps its formatting
}

TEST(DocxRichText, BecomesRunsWithTheirProperties) {
    auto document = DocxDocument::CreateEmpty();
    ASSERT_TRUE(document->Range(0, 0)->SetText(u"[x]"));
    // Position 1 to 2 covers the "x" between the brackets, which the rich text replaces.
    auto range = document->Range(1, 2);
    ASSERT_TRUE(range->InsertRichText(
        u"{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Arial;}{\\f1 Courier New;}}{\\colortbl "
        u";\\red255\\green0"
        u"\\blue0;}\\f0\\fs20 plain {\\b bold} {\\i it}{\\ul u}{\\ulwave w}{\\super 2}{\\cf1 red}"
        u"{\\f1 mono}\\tab t\\line l\\par second}"));
    // \tab becomes a tab, \line a vertical tab and \par a paragraph mark.
    EXPECT_EQ(range->Text(), u"plain bold ituw2redmono\tt\vl\rsecond");
    EXPECT_EQ(document->Text(), u"[plain bold ituw2redmono\tt\vl\rsecond]\r");
    const std::string xml = document->DocumentXml();
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_string(xml.c_str()));
    // Finds the first w:t whose text equals the argument and prints its run's w:rPr without
    // whitespace. It returns "missing" when no such text exists.
    auto propertiesOf = [&](const char* text) {
        for (pugi::xpath_node t : parsed.select_nodes("//w:t")) {
            if (std::string(t.node().text().get()) == text) {
                std::ostringstream out;
                t.node().parent().child("w:rPr").print(out, "", pugi::format_raw);
                return out.str();
            }
        }
        return std::string("missing");
    };
    // \fs20 is in half-points, and so is w:sz, so both hold 20 while Font().size reports 10
    // points.
    EXPECT_EQ(propertiesOf("bold"),
              "<w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\"/><w:b/><w:bCs/>"
              "<w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr>");
    EXPECT_NE(propertiesOf("it").find("<w:i/>"), std::string::npos);
    EXPECT_NE(propertiesOf("u").find("<w:u w:val=\"single\"/>"), std::string::npos);
    EXPECT_NE(propertiesOf("w").find("<w:u w:val=\"wave\"/>"), std::string::npos);
    EXPECT_NE(propertiesOf("2").find("<w:vertAlign w:val=\"superscript\"/>"), std::string::npos);
    EXPECT_NE(propertiesOf("red").find("<w:color w:val=\"FF0000\"/>"), std::string::npos);
    EXPECT_NE(propertiesOf("mono").find("w:ascii=\"Courier New\""), std::string::npos);
    // The one \par splits the inserted text, so "second]" and the final mark form a second
    // paragraph.
    EXPECT_EQ(parsed.select_nodes("//w:p").size(), 2u);
    EXPECT_EQ(parsed.select_nodes("//w:tab").size(), 1u);
    EXPECT_EQ(parsed.select_nodes("//w:br").size(), 1u);
    EXPECT_EQ(range->Font().name, u"Arial");
    EXPECT_EQ(range->Font().size, 10);
}

TEST(DocxRichText, ReferenceListResultOfThreeParagraphs) {
    TempDir dir;
    auto document = DocxDocument::CreateEmpty();
    ASSERT_TRUE(document->Range(0, 0)->SetText(u"Text.\rReferences\r"));
    // Position 17 is just past "Text.\rReferences\r", at the start of the empty last paragraph.
    WordField* list = document->Fields().Add(*document->Range(17, 17), kWordFieldEmpty,
                                             u"ADDIN BLNT List \\* MERGEFORMAT ", false);
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->SetData(u"<TitleBIB>"));
    auto result = list->ResultRange();
    ASSERT_TRUE(result->InsertRichText(u"{\\rtf1 {\\b One}\\par Two\\par Three\\par}"));
    // The trailing \par leaves no empty paragraph at the end of the result.
    EXPECT_EQ(list->Result(), u"One\rTwo\rThree");
    auto reopened = Reopen(*document, dir.path() / "list.docx");
    ASSERT_TRUE(reopened);
    WordField* read = reopened->Fields().Item(1);
    EXPECT_EQ(read->Result(), u"One\rTwo\rThree");
    EXPECT_EQ(read->Data(), u"<TitleBIB>");
    // Replaced in place by a shorter list.
    ASSERT_TRUE(read->ResultRange()->InsertRichText(u"{\\rtf1 Only\\par}"));
    EXPECT_EQ(read->Result(), u"Only");
    // The data copy is the marker followed by two hex digits per data character, so the 10
    // characters of "<TitleBIB>" give 20 digits.
    EXPECT_EQ(reopened->Text(), u"Text.\rReferences\rADDIN BLNT List \\* MERGEFORMAT BLNTHEX:"
                                u"3c5469746c654249423eOnly\r");
}

TEST(DocxRanges, FontAndParagraphFormat) {
    auto document = DocxDocument::CreateEmpty();
    ASSERT_TRUE(document->Range(0, 0)->SetText(u"abc\rdef"));
    ASSERT_TRUE(document->Range(1, 2)->SetFont({u"Georgia", 11.5}));
    EXPECT_EQ(document->Range(1, 2)->Font(), (WordFont{u"Georgia", 11.5}));
    // A range never given a font reports the default WordFont.
    EXPECT_EQ(document->Range(0, 1)->Font(), WordFont{});
    EXPECT_EQ(document->Text(), u"abc\rdef\r");
    const WordParagraphFormat centred{"<w:pPr><w:jc w:val=\"center\"/></w:pPr>"};
    ASSERT_TRUE(document->Range(5, 5)->SetParagraphFormat(centred));
    // In "abc\rdef\r", positions 4 to 6 lie in "def", the paragraph centred through position 5.
    const WordParagraphFormat snapshot = document->Range(4, 6)->ParagraphFormat();
    EXPECT_EQ(snapshot.properties, centred.properties);
    EXPECT_EQ(document->Range(0, 1)->ParagraphFormat().properties, "");
    ASSERT_TRUE(document->Range(0, 1)->SetParagraphFormat(snapshot));
    EXPECT_EQ(document->Range(0, 1)->ParagraphFormat(), snapshot);
}

TEST(DocxApplicationTest, SelectionFindAndStatusBar) {
    auto document = DocxDocument::CreateEmpty();
    document->Range(0, 0)->SetText(u"Alpha beta gamma");
    DocxApplication application(std::move(document));
    ASSERT_TRUE(application.Selection());
    // FindText returns the position just after the match: "beta" starts at 6 and is 4 long, giving
    // 10. It returns -1 when there is no match.
    EXPECT_EQ(application.FindText(u"beta"), 10);
    EXPECT_EQ(application.FindText(u"delta"), -1);
    application.SetSelection(10, 10);
    // The selection is a live range: text put before it moves it.
    application.Document()->Range(0, 0)->SetText(u"New ");
    // Inserting the 4 characters of "New " at 0 moves the selection from 10 to 14.
    EXPECT_EQ(application.Selection()->Start(), 14);
    application.SetSelection(4, 9);
    EXPECT_EQ(application.Selection()->Range()->Text(), u"Alpha");
    application.Selection()->Collapse(true);
    // Collapse(true) moves the selection to its end, 9 for the range 4 to 9.
    EXPECT_EQ(application.Selection()->Start(), 9);
    EXPECT_EQ(&application.Selection()->Document(), application.Document());

    std::vector<std::u16string> forwarded;
    application.SetStatusCallback([&](std::u16string_view text) { forwarded.emplace_back(text); });
    application.SetStatusBar(u"Updating citations...");
    application.SetStatusBar(u"");
    // Every status text, including the empty one, is both recorded and passed to the callback in
    // the same order.
    EXPECT_EQ(application.StatusTexts(),
              (std::vector<std::u16string>{u"Updating citations...", u""}));
    EXPECT_EQ(forwarded, application.StatusTexts());
    EXPECT_EQ(DocxApplication(nullptr).Selection(), nullptr);
}

} // namespace
} // namespace vellox
