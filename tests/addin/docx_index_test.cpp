// Bibliant - personal reference manager.
// The position index of DocxDocument kept up to date edit by edit: after every one of many
// random edits (text, paragraphs, fields, rich text, deletions, formatting) on a document of
// paragraphs, a table, simple and complex fields and a field over several paragraphs, and on
// the Word samples, it equals the index built afresh from the XML.
#include "addin/docx_document.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace vellox {
namespace {

// The sample body packs the hard cases into one package: formatted runs split across a tab and
// preserved spaces, a simple and a complex field in one paragraph, a table whose second cell holds
// a break, a complex field that begins in one paragraph and ends two paragraphs later, and
// non-ASCII text before the section properties.
constexpr char kBody[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>
<w:p><w:r><w:t>First paragraph with </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r><w:r><w:tab/><w:t xml:space="preserve"> text.</w:t></w:r></w:p>
<w:p><w:r><w:t xml:space="preserve">A simple </w:t></w:r><w:fldSimple w:instr="QUOTE &quot;one&quot;"><w:r><w:t>one</w:t></w:r></w:fldSimple><w:r><w:t xml:space="preserve"> field and a </w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve">QUOTE "two"</w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>two</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r><w:r><w:t>.</w:t></w:r></w:p>
<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell one</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>cell</w:t></w:r><w:r><w:br/></w:r><w:r><w:t>two</w:t></w:r></w:p></w:tc></w:tr></w:tbl>
<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText>ADDIN BLNT List</w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>Entry one</w:t></w:r></w:p>
<w:p><w:r><w:t>Entry two</w:t></w:r></w:p>
<w:p><w:r><w:t>Entry three</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>
<w:p><w:r><w:t>Last words ünïcödé 日本.</w:t></w:r></w:p>
<w:sectPr/></w:body></w:document>)";

// Builds zero to four pieces, so the text can be empty; the paragraph mark, tab and other control
// pieces change the paragraph structure the index must follow, and the non-ASCII pieces check that
// positions count UTF-16 units.
std::u16string RandomText(std::mt19937& random) {
    static const std::u16string kPieces[] = {u"a",   u"word ", u"\r",  u"\t", u"\v",
                                             u"ünï", u"日本",  u"xyz", u"  ", u"."};
    std::u16string text;
    // The bounds of uniform_int_distribution are inclusive, so this gives 0 through 4.
    const int count = std::uniform_int_distribution<int>(0, 4)(random);
    for (int i = 0; i < count; ++i) {
        text += kPieces[std::uniform_int_distribution<size_t>(0, std::size(kPieces) - 1)(random)];
    }
    return text;
}

// Makes `steps` random edits, checking the index after each.
void EditAtRandom(DocxDocument& document, unsigned seed, int steps, const std::string& name) {
    // Checking before any edit separates a document whose index is already wrong from one that an
    // edit broke.
    ASSERT_TRUE(document.IndexMatchesXml()) << name;
    // A fixed seed makes every run repeat the same edits, so a failure reported with its seed and
    // step can be replayed.
    std::mt19937 random(seed);
    // Both bounds are inclusive; std::max keeps the distribution valid when high is below low,
    // returning low then.
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, std::max(low, high))(random);
    };
    for (int step = 0; step < steps; ++step) {
        // The length is read again each step because the previous edit changed it.
        const long length = document.Length();
        // Start may equal the length, so edits at the very end are tried too.
        long start = pick(0, static_cast<int>(length));
        // Spans of 0 to 12 are clamped to the document end, so collapsed ranges occur as well.
        long end = std::min<long>(length, start + pick(0, 12));
        const int fieldCount = document.Fields().Count();
        // Field items are numbered from 1; with no fields the field cases below do nothing, but
        // the index is still checked after them.
        WordField* field = fieldCount > 0 ? document.Fields().Item(pick(1, fieldCount)) : nullptr;
        std::string what;
        // Twelve outcomes; SetText takes two of them, so it is drawn twice as often as each other
        // edit, and the default takes outcome 11.
        switch (pick(0, 11)) {
        case 0:
        case 1:
            what = "SetText";
            document.Range(start, end)->SetText(RandomText(random));
            break;
        case 2:
            what = "Delete";
            document.Range(start, end)->Delete(kWordUnitCharacter, pick(0, 3));
            break;
        case 3:
            what = "InsertRichText";
            document.Range(start, end)
                ->InsertRichText(u"{\\rtf1 {\\b bold} plain\\par second {\\i it}\\line x}");
            break;
        case 4: {
            what = "Add";
            auto range = document.Range(start, end);
            document.Fields().Add(*range, kWordFieldEmpty, u"QUOTE \"{ADDIN BLNT Field}\"", true);
            break;
        }
        case 5:
            what = "SetResult";
            if (field) {
                field->SetResult(RandomText(random));
            }
            break;
        case 6:
            what = "SetCode";
            if (field) {
                field->SetCode(pick(0, 1) ? u"ADDIN BLNT Field" : u"QUOTE \"three\"");
            }
            break;
        case 7:
            what = "SetData";
            if (field) {
                field->SetData(u"<TitleRECS>\n</TitleRECS>");
            }
            break;
        case 8:
            what = "FieldDelete";
            if (field) {
                field->Delete();
            }
            break;
        case 9:
            what = "SetFont";
            document.Range(start, end)->SetFont({u"Arial", 11});
            break;
        case 10:
            what = "SetParagraphFormat";
            document.Range(start, end)
                ->SetParagraphFormat({"<w:pPr><w:jc w:val=\"center\"/></w:pPr>"});
            break;
        default:
            what = "ResultRich";
            if (field) {
                if (auto result = field->ResultRange()) {
                    result->InsertRichText(u"{\\rtf1 one\\par two\\par three}");
                }
            }
            break;
        }
        // The check runs after every step, including steps that changed nothing, and the message
        // names the seed, step, edit and range so the failing case can be repeated.
        ASSERT_TRUE(document.IndexMatchesXml())
            << name << ", seed " << seed << ", step " << step << ": " << what << " [" << start
            << ", " << end << ")";
    }
}

TEST(DocxIndex, KeptIndexEqualsAFreshOneAfterRandomEdits) {
    // Six seeds of 300 edits each.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        // Each seed starts from a freshly parsed body, so the seeds do not depend on one another.
        auto document = DocxDocument::FromDocumentXml(kBody);
        ASSERT_TRUE(document);
        EditAtRandom(*document, seed, 300, "sample body");
    }
}

TEST(DocxIndex, KeptIndexEqualsAFreshOneOnWordSamples) {
    // Without the shared sample folder the test is skipped rather than failed.
    const std::filesystem::path folder = test::CorpusDir("docx");
    if (!std::filesystem::exists(folder)) {
        GTEST_SKIP() << "no shared samples";
    }
    int read = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::u16string error;
        auto document = DocxDocument::Open(entry.path(), error);
        ASSERT_TRUE(document) << entry.path();
        ++read;
        // The same document is edited across seeds, so seed 2 starts from the state seed 1 left
        // behind.
        for (unsigned seed = 1; seed <= 3; ++seed) {
            EditAtRandom(*document, seed, 100, entry.path().filename().string());
        }
    }
    // Fails if the folder held no files, so an empty folder cannot pass unnoticed.
    EXPECT_GT(read, 0);
}

} // namespace
} // namespace vellox
