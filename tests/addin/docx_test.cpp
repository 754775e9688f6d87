// Bibliant - personal reference manager.
// DocxDocument on the Word-made sample documents: fields, positions, untouched saves.
#include "addin/docx_document.h"
#include "support/test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <zip.h>

namespace vellox {
namespace {

using test::CorpusDir;
using test::TempDir;
using test::U16;
using test::Utf8;

// Records a non-fatal failure with the open error but still returns the null pointer, so callers
// stop with their own ASSERT_TRUE.
std::unique_ptr<DocxDocument> OpenOrFail(const std::filesystem::path& file) {
    std::u16string error;
    auto document = DocxDocument::Open(file, error);
    EXPECT_TRUE(document) << Utf8(error);
    return document;
}

// Every part of a package by name, uncompressed.
std::map<std::string, std::string> Parts(const std::filesystem::path& file) {
    std::map<std::string, std::string> parts;
    int error = 0;
    // On an open failure the map comes back empty, so later part comparisons fail on their sizes.
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
    EXPECT_TRUE(archive) << file;
    if (!archive) {
        return parts;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, i, 0, &stat);
        // stat.size is the uncompressed size, so the buffer holds the whole decompressed part.
        std::string bytes(stat.size, '\0');
        zip_file_t* part = zip_fopen_index(archive, i, 0);
        zip_fread(part, bytes.data(), stat.size);
        zip_fclose(part);
        parts[stat.name] = bytes;
    }
    zip_close(archive);
    return parts;
}

// Code and result are kept in UTF-8 so they compare directly with the char literals of kCorpus and
// print readably in failure messages.
struct FieldSummary {
    int type;
    std::string code;
    std::string result;
};

// Collects the fields in collection order, from item 1 to Count.
std::vector<FieldSummary> Summaries(DocxDocument& document) {
    std::vector<FieldSummary> out;
    for (int i = 1; i <= document.Fields().Count(); ++i) {
        WordField* field = document.Fields().Item(i);
        out.push_back({field->Type(), Utf8(field->Code()), Utf8(field->Result())});
    }
    return out;
}

// One expected outcome per sample; types are compared as a whole list, the code only by its
// prefix, the result exactly.
struct CorpusCase {
    const char* file;
    std::vector<int> types;
    const char* firstCode;   // the start of the first field's code
    const char* firstResult; // the first field's result
};

// The sample without fields has empty strings that are never read, because its field list is
// empty; in the nested sample the first result holds the nested field's code text as part of it.
const CorpusCase kCorpus[] = {
    {"pandoc_zotero_citations.docx",
     {81, 81, 81, 81},
     " ADDIN ZOTERO_ITEM CSL_CITATION {",
     "(Smith et al., 2013)"},
    {"pandoc_nested_instrText.docx",
     {88, 21},
     " HYPERLINK \"https://books.google.com",
     "Foundations of Analysis,  CREATEDATE  \\* MERGEFORMAT 1/16/18 8:40:00 AM, 2nd Edition"},
    {"pandoc_empty_field.docx", {4, 88, 8}, " XE \"French\" ", ""},
    {"pandoc_table_captions_with_field.docx", {3, 12, 12, 3}, " REF _Ref71265628 \\h ", "Table 1"},
    {"pandoc_track_changes_move.docx", {}, "", ""},
};

TEST(DocxCorpus, ReadsTheFieldsOfWordDocuments) {
    for (const CorpusCase& sample : kCorpus) {
        SCOPED_TRACE(sample.file);
        auto document = OpenOrFail(CorpusDir("docx") / sample.file);
        ASSERT_TRUE(document);
        const auto fields = Summaries(*document);
        std::vector<int> types;
        for (const auto& field : fields) {
            types.push_back(field.type);
        }
        EXPECT_EQ(types, sample.types);
        if (!fields.empty()) {
            // rfind with position 0 looks for a match only at the start, so this is a starts-with
            // test.
            EXPECT_EQ(fields[0].code.rfind(sample.firstCode, 0), 0u) << fields[0].code;
            EXPECT_EQ(fields[0].result, sample.firstResult);
        }
        // Fields nest inside the text in document order.
        for (int i = 1; i < document->Fields().Count(); ++i) {
            // Neighbouring items are compared, so code starts must rise strictly over the whole
            // collection, a nested field starting after the field that holds it.
            EXPECT_LT(document->Fields().Item(i)->CodeRange()->Start(),
                      document->Fields().Item(i + 1)->CodeRange()->Start());
        }
    }
}

TEST(DocxCorpus, ZoteroBibliographyResultHoldsItsParagraphs) {
    auto document = OpenOrFail(CorpusDir("docx") / "pandoc_zotero_citations.docx");
    ASSERT_TRUE(document);
    // Item 4 is the last of the four fields in this sample.
    const std::u16string result = document->Fields().Item(4)->Result();
    // Three paragraph marks inside the result mean it spans four paragraphs.
    EXPECT_EQ(std::count(result.begin(), result.end(), u'\r'), 3) << Utf8(result);
    EXPECT_NE(result.find(u"(2016). The Decadal Climate Prediction Project"), std::u16string::npos);
}

TEST(DocxCorpus, TrackedChangesKeepOnlyTheInsertedText) {
    auto document = OpenOrFail(CorpusDir("docx") / "pandoc_track_changes_move.docx");
    ASSERT_TRUE(document);
    // The moved text counts once, where it was moved to; the paragraph it left stays.
    EXPECT_EQ(document->Text(), u"Here is some text.\r\rHere is the text to be moved.\r\rHere is "
                                u"some more text.\r\r\r\r\r");
    // Each position counts as one UTF-16 unit of Text here, so Length equals the size of the text.
    EXPECT_EQ(document->Length(), static_cast<long>(document->Text().size()));
}

// The whole saved file is compared byte for byte, container included, not just the parsed parts.
TEST(DocxCorpus, AnUntouchedSaveWritesTheSameFile) {
    TempDir dir;
    for (const CorpusCase& sample : kCorpus) {
        SCOPED_TRACE(sample.file);
        const auto source = CorpusDir("docx") / sample.file;
        auto document = OpenOrFail(source);
        ASSERT_TRUE(document);
        std::u16string error;
        ASSERT_TRUE(document->Save(dir.path() / sample.file, error)) << Utf8(error);
        EXPECT_EQ(test::ReadFile(dir.path() / sample.file), test::ReadFile(source));
    }
}

TEST(DocxCorpus, EditingOneFieldLeavesEverythingElse) {
    TempDir dir;
    for (const CorpusCase& sample : kCorpus) {
        // The sample with no fields has nothing to edit.
        if (sample.types.empty()) {
            continue;
        }
        SCOPED_TRACE(sample.file);
        const auto source = CorpusDir("docx") / sample.file;
        auto document = OpenOrFail(source);
        ASSERT_TRUE(document);
        auto before = Summaries(*document);
        const std::u16string text = document->Text();
        const int last = document->Fields().Count();
        WordField* field = document->Fields().Item(last);
        const std::u16string oldResult = field->Result();
        // SetResult reports success; only the last field's result is replaced.
        ASSERT_TRUE(field->SetResult(u"Edited result"));
        EXPECT_EQ(field->Result(), u"Edited result");
        std::u16string error;
        const auto saved = dir.path() / sample.file;
        ASSERT_TRUE(document->Save(saved, error)) << Utf8(error);

        auto reopened = OpenOrFail(saved);
        ASSERT_TRUE(reopened);
        auto after = Summaries(*reopened);
        ASSERT_EQ(after.size(), before.size());
        // The expected summaries differ from the old ones only in the last field's result.
        before.back().result = "Edited result";
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].type, before[i].type);
            EXPECT_EQ(after[i].code, before[i].code);
            // Types and codes are compared for every field; results are compared for all but the
            // last and for no field whose type number is 88.
            if (i + 1 < after.size() && sample.types[i] != 88) { // the result holding it differs
                EXPECT_EQ(after[i].result, before[i].result) << i;
            }
        }
        // The text around the field is the same.
        const std::u16string newText = reopened->Text();
        // The first occurrence of the old result in the text is taken as the field's position.
        const size_t at = text.find(oldResult);
        ASSERT_NE(at, std::u16string::npos);
        EXPECT_EQ(newText.substr(0, at), text.substr(0, at));
        // 13 is the length of "Edited result", so the text after the new result must equal the
        // text after the old one.
        EXPECT_EQ(newText.substr(at + 13), text.substr(at + oldResult.size()));
        // Every other part is byte for byte the one of the source.
        auto original = Parts(source);
        auto written = Parts(saved);
        // In the main part, only the paragraphs the field's result spanned differ.
        const auto blocks = [](const std::string& xml) {
            pugi::xml_document parsed;
            EXPECT_TRUE(parsed.load_buffer(xml.data(), xml.size(),
                                           pugi::parse_default | pugi::parse_ws_pcdata));
            std::vector<std::string> out;
            for (pugi::xml_node block : parsed.child("w:document").child("w:body").children()) {
                std::ostringstream printed;
                block.print(printed, "", pugi::format_raw);
                out.push_back(printed.str());
            }
            return out;
        };
        const auto oldBlocks = blocks(original["word/document.xml"]);
        const auto newBlocks = blocks(written["word/document.xml"]);
        // Counts the leading blocks that are identical in both versions.
        size_t prefix = 0;
        while (prefix < oldBlocks.size() && prefix < newBlocks.size() &&
               oldBlocks[prefix] == newBlocks[prefix]) {
            ++prefix;
        }
        size_t suffix = 0;
        // Counts identical blocks from the end, stopping before they would overlap the prefix in
        // either version.
        while (suffix + prefix < oldBlocks.size() && suffix + prefix < newBlocks.size() &&
               oldBlocks[oldBlocks.size() - 1 - suffix] ==
                   newBlocks[newBlocks.size() - 1 - suffix]) {
            ++suffix;
        }
        // A result spans one paragraph more than it holds marks, e.g. 3 marks give 4 paragraphs.
        const auto spanned =
            static_cast<size_t>(std::count(oldResult.begin(), oldResult.end(), u'\r') + 1);
        // Only the paragraphs the old result touched may differ between the two versions.
        EXPECT_LE(oldBlocks.size() - prefix - suffix, spanned);
        // The new result has no paragraph mark, so the spanned paragraphs merge into one; with 4
        // spanned, the body ends up 3 blocks shorter.
        EXPECT_EQ(newBlocks.size(), oldBlocks.size() - (spanned - 1));
        // written[name] inserts an empty entry for a missing name, so a part lost on save shows up
        // as a mismatch.
        ASSERT_EQ(original.size(), written.size());
        for (const auto& [name, bytes] : original) {
            if (name != "word/document.xml") {
                EXPECT_EQ(written[name], bytes) << name;
            }
        }
    }
}

// A document built here, with positions counted by hand as Word counts them.
TEST(DocxPositions, CountMarksTabsParagraphsAndFields) {
    auto document = DocxDocument::CreateEmpty();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->Length(), 1); // the last paragraph mark
    // Inserting at the collapsed range 0..0 puts the text before the last paragraph mark.
    ASSERT_TRUE(document->Range(0, 0)->SetText(u"Ab\tc"));
    EXPECT_EQ(document->Text(), u"Ab\tc\r");
    // The range covers 3..4 and is expected to move with the edits that follow.
    auto c = document->Range(3, 4); // "c", kept across the edits below

    // Inserted at 2, between "b" and the tab.
    WordField* quote =
        document->Fields().Add(*document->Range(2, 2), kWordFieldEmpty, u"QUOTE \"xy\"", false);
    ASSERT_TRUE(quote);
    // begin 2, code 3..12, separator 13, "xy" 14..15, end 16, tab 17, c 18, mark 19
    EXPECT_EQ(document->Length(), 20);
    EXPECT_EQ(quote->CodeRange()->Start(), 3);
    // Ends are exclusive: the ten characters of the code occupy 3 to 12.
    EXPECT_EQ(quote->CodeRange()->End(), 13);
    EXPECT_EQ(quote->ResultRange()->Start(), 14);
    // The two result characters occupy 14 and 15, with the end mark at 16.
    EXPECT_EQ(quote->ResultRange()->End(), 16);
    EXPECT_EQ(quote->Result(), u"xy");
    EXPECT_EQ(quote->Type(), kWordFieldQuote);
    // "c" moved from 3 to 18 by 15: the begin mark, 10 code characters, the separator, 2 result
    // characters and the end mark.
    EXPECT_EQ(c->Start(), 18);
    EXPECT_EQ(c->Text(), u"c");

    // A field nested in the result, between x and y: begin 15, "PAGE" 16..19, separator 20,
    // end 21, y 22, outer end 23, tab 24, c 25, mark 26.
    WordField* page =
        document->Fields().Add(*document->Range(15, 15), kWordFieldEmpty, u"PAGE", false);
    ASSERT_TRUE(page);
    EXPECT_EQ(document->Fields().Count(), 2);
    // Items follow document order, so the outer field comes first.
    EXPECT_EQ(document->Fields().Item(1), quote);
    EXPECT_EQ(document->Fields().Item(2), page);
    EXPECT_EQ(page->Type(), 33);
    EXPECT_EQ(page->CodeRange()->Start(), 16);
    // The outer result end moved from 16 to 23 by the nested field's 7 positions: begin, four code
    // characters, separator and end.
    EXPECT_EQ(quote->ResultRange()->End(), 23);
    // The result text includes the nested field's code but none of its marks.
    EXPECT_EQ(quote->Result(), u"xPAGEy");
    // 20 plus the 7 positions of the nested field.
    EXPECT_EQ(document->Length(), 27);
    EXPECT_EQ(c->Start(), 25);

    // A paragraph before everything moves it all by two.
    ASSERT_TRUE(document->Range(0, 0)->SetText(u"Z\r"));
    // Text omits the three marks of each field: it has 23 characters while Length is 29.
    EXPECT_EQ(document->Text(), u"Z\rAbQUOTE \"xy\"xPAGEy\tc\r");
    EXPECT_EQ(quote->CodeRange()->Start(), 5);
    EXPECT_EQ(c->Start(), 27);
    EXPECT_EQ(c->Text(), u"c");
    EXPECT_EQ(document->FindText(u"Ab"), 4);

    // Deleting the nested field with its marks.
    ASSERT_TRUE(page->Delete());
    EXPECT_EQ(document->Fields().Count(), 1);
    EXPECT_EQ(quote->Result(), u"xy");
    EXPECT_EQ(c->Text(), u"c");
    EXPECT_EQ(c->Start(), 27 - 7);
}

TEST(DocxRanges, FollowEditsAroundThem) {
    auto document = DocxDocument::CreateEmpty();
    ASSERT_TRUE(document->Range(0, 0)->SetText(u"one two three"));
    auto two = document->Range(4, 7);
    auto collapsed = document->Range(8, 8);
    auto whole = document->Range(0, 13);
    // Replacing three characters with one pulls every later position back by 2: "two" becomes
    // 2..5, the collapsed range 6, and the whole range shrinks to end at 11.
    document->Range(0, 3)->SetText(u"1"); // shorter text before
    EXPECT_EQ(two->Text(), u"two");
    EXPECT_EQ(collapsed->Start(), 6);
    EXPECT_EQ(whole->Text(), u"1 two three");
    // Replacing a character inside a range keeps the new text inside it.
    document->Range(3, 4)->SetText(u"W"); // inside the range
    EXPECT_EQ(two->Text(), u"tWo");
    // Deletes "tWo" at 2..5, the whole of the range's text, so its start and end both collapse to
    // 2.
    document->Range(2, 5)->Delete(); // the range's text deleted: it collapses there
    EXPECT_EQ(two->Start(), 2);
    EXPECT_EQ(two->End(), 2);
    EXPECT_EQ(document->Text(), u"1  three\r");
    // 3..8 covers "three" in "1  three", up to the final mark.
    auto set = document->Range(3, 8);
    ASSERT_TRUE(set->SetText(u"four"));
    // After SetText the range covers the inserted text.
    EXPECT_EQ(set->Text(), u"four");
    EXPECT_EQ(document->Text(), u"1  four\r");
}

} // namespace
} // namespace vellox
