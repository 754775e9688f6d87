// Bibliant - personal reference manager.
// Citation fields: recognising them, and reading and rewriting their payloads.
#include "addin/citation_field.h"
#include "addin/fake_host.h"
#include "addin/memory_document.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace vellox;
using test::MakeTitle;
using test::Utf8;

namespace {

// Every article gets the same journal, so the records differ only in uuid, authors, year and
// title.
std::unique_ptr<CTitle> Article(std::u16string uuid, std::u16string authors, std::u16string year,
                                std::u16string title) {
    return MakeTitle(u"article", std::move(uuid),
                     {{u"Authors", std::move(authors)},
                      {u"Year", std::move(year)},
                      {u"Title", std::move(title)},
                      {u"Journal", u"Journal of Tests"}});
}

// The three record texts are built once, at static initialisation, with uuids {A1}, {B2} and {C3}.
const std::u16string kSmith = Article(u"{A1}", u"Smith, J.", u"2001", u"Alpha")->ToRecordText();
const std::u16string kJones = Article(u"{B2}", u"Jones, K.", u"2003", u"Beta")->ToRecordText();
const std::u16string kWhite = Article(u"{C3}", u"White, Q.", u"1999", u"Gamma")->ToRecordText();

// `closed` controls whether the optional closing TitleRECS line is appended.
std::u16string Payload(std::initializer_list<std::u16string_view> records, bool closed) {
    std::u16string payload = kPayloadStart;
    for (const std::u16string_view record : records) {
        payload += PayloadBlock(record);
    }
    if (closed) {
        payload += u"\n</TitleRECS>";
    }
    return payload;
}

// An index with no title maps to "(none)", so a mismatch shows in the compared vector.
std::vector<std::u16string> Uuids(const TitleMan& collection, const std::vector<int>& indexes) {
    std::vector<std::u16string> uuids;
    for (const int index : indexes) {
        const CTitle* title = collection.GetAt(index);
        uuids.push_back(title ? title->Uuid() : u"(none)");
    }
    return uuids;
}

// A citation needs an ADDIN code and data starting with the TitleRECS tag in any case. A quote is
// told by its code, and "inline" in lower case is not one. A reference list needs an ADDIN code
// together with the list code or TitleBIB data. A QUOTE field is never a citation.
TEST(CitationFieldKinds, AreToldByTypeCodeAndData) {
    struct Case {
        const char* name;
        std::u16string code;
        std::u16string data;
        bool citation;
        bool quote;
        bool list;
    };
    const std::vector<Case> cases = {
        {"citation", kCitationCode, u"<TitleRECS>\n", true, false, false},
        {"quote", kQuoteCode, u"<TitleRECS>", true, true, false},
        {"payload in any case", kCitationCode, u"<titlerecs>\nx", true, false, false},
        {"ADDIN without payload", kCitationCode, u"<TitleREC>", false, false, false},
        {"ADDIN without data", u"ADDIN BLNT Field", u"", false, false, false},
        {"Inline is case-sensitive", u"ADDIN inline BLNT Field", u"<TitleRECS>", true, false,
         false},
        {"reference list", kReferenceListCode, u"<TitleBIB>", false, false, true},
        {"list code alone", u"  addin blnt list", u"", false, false, true},
        {"list data alone", u"ADDIN Something", u"<titlebib>", false, false, true},
        {"list data needs ADDIN", u"QUOTE \"x\"", u"<TitleBIB>", false, false, false},
        {"other reference manager", u"ADDIN ZOTERO_ITEM CSL_CITATION {}", u"", false, false, false},
        {"QUOTE is not ADDIN", u"QUOTE \"Inline\"", u"<TitleRECS>", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::MemoryDocument document;
        // Each case gets its own in-memory document holding just one field.
        WordField* field = document.AppendField(c.code, u"result", c.data);
        EXPECT_EQ(IsCitationField(*field), c.citation);
        EXPECT_EQ(IsQuoteField(*field), c.quote);
        EXPECT_EQ(IsReferenceListField(*field), c.list);
    }
}

TEST(PayloadBlock, WrapsTheRecordTextInLines) {
    const auto title = Article(u"{A1}", u"Smith, J.", u"2001", u"Alpha");
    EXPECT_EQ(PayloadBlock(*title), u"\n<TitleREC>\n" + title->ToRecordText() + u"\n</TitleREC>");
}

// Refresh is off here, so `changed` stays false; only the optional closing line varies.
TEST(ReadPayload, ReadsEveryBlockWithOrWithoutTheClosingLine) {
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        TitleMan collection;
        std::vector<int> indexes;
        const PayloadRead read =
            ReadPayload(Payload({kSmith, kJones}, closed), collection, indexes, false);
        EXPECT_TRUE(read.ok);
        EXPECT_FALSE(read.changed);
        EXPECT_TRUE(read.error.empty());
        EXPECT_EQ(Uuids(collection, indexes), (std::vector<std::u16string>{u"{A1}", u"{B2}"}));
        EXPECT_EQ(collection.GetAt(indexes[1])->StoredText(u"Title"), u"Beta");
    }
}

// The first line must be exactly the TitleRECS tag, in any case, with no spaces before or after. A
// rejected first line is not an error. The tag alone is 11 characters, so a bare tag loads no
// titles.
TEST(ReadPayload, FirstLineDecides) {
    struct Case {
        std::u16string payload;
        bool ok;
    };
    const std::u16string blocks = PayloadBlock(kSmith);
    const std::vector<Case> cases = {
        {u"<titlerecs>" + blocks, true},
        {u"<TITLERECS>" + blocks, true},
        {u"<TitleRECS>", true},
        {u"<TitleREC>\n" + kSmith + u"\n</TitleREC>", false},
        {u" <TitleRECS>" + blocks, false},
        {u"<TitleRECS> " + blocks, false},
        {u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.payload.substr(0, 14)));
        TitleMan collection;
        std::vector<int> indexes;
        const PayloadRead read = ReadPayload(c.payload, collection, indexes, false);
        EXPECT_EQ(read.ok, c.ok);
        EXPECT_TRUE(read.error.empty());
        EXPECT_EQ(indexes.size(), c.ok && c.payload.size() > 11 ? 1u : 0u);
    }
}

// Skipped are a stray line, an unknown kind, a block with too few lines and an empty block. Block
// tags and kind names are matched in any case, and the kind is stored as "Journal Article".
TEST(ReadPayload, SkipsBlocksThatDoNotLoadAndLinesOutsideBlocks) {
    std::u16string lowerKind = kJones;
    lowerKind.replace(0, lowerKind.find(u'\n'), u"JOURNAL article");
    const std::u16string payload = u"<TitleRECS>\nstray line" + PayloadBlock(u"Pamphlet\n{X}") +
                                   PayloadBlock(u"Journal Article\ntoo few lines") +
                                   u"\n<TitleREC>\n</TitleREC>" + PayloadBlock(kSmith) +
                                   u"\nbetween" + PayloadBlock(lowerKind) + u"\n<tiTLErec>\n" +
                                   kWhite + u"\n</TITLEREC>";
    TitleMan collection;
    std::vector<int> indexes;
    const PayloadRead read = ReadPayload(payload, collection, indexes, false);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(Uuids(collection, indexes), (std::vector<std::u16string>{u"{A1}", u"{B2}", u"{C3}"}));
    EXPECT_EQ(collection.GetAt(indexes[1])->GetTypeName(), u"Journal Article");
}

// Both reads share one collection, which holds each uuid once. Smith therefore has the same index
// in both results.
TEST(ReadPayload, TwoFieldsCitingOneTitleShareItsIndex) {
    TitleMan collection;
    std::vector<int> first;
    std::vector<int> second;
    ASSERT_TRUE(ReadPayload(Payload({kSmith, kJones}, false), collection, first, false).ok);
    ASSERT_TRUE(ReadPayload(Payload({kWhite, kSmith}, true), collection, second, false).ok);
    EXPECT_EQ(collection.GetCount(), 3);
    EXPECT_EQ(first[0], second[1]);
    EXPECT_EQ(Uuids(collection, second), (std::vector<std::u16string>{u"{C3}", u"{A1}"}));
}

// The fetcher is asked once for each block. When it knows none of them, nothing is rewritten.
TEST(ReadPayload, RefreshKnowingNoTitleLeavesThePayload) {
    int asked = 0;
    const RecordFetcher fetch = [&](std::u16string_view) -> std::optional<std::u16string> {
        ++asked;
        return std::nullopt;
    };
    TitleMan collection;
    std::vector<int> indexes;
    const PayloadRead read =
        ReadPayload(Payload({kSmith, kJones}, false), collection, indexes, true, fetch);
    EXPECT_TRUE(read.ok);
    EXPECT_FALSE(read.changed);
    EXPECT_TRUE(read.rewritten.empty());
    EXPECT_EQ(asked, 2);
}

// White is already in the collection, so the fetcher is not asked for it. Blocks it returns
// nothing for, and unreadable blocks, keep their stored text. The rewritten payload is closed. The
// unreadable block gets no index, so indexes[2] is White's.
TEST(ReadPayload, RefreshRewritesWithFreshTextForKnownTitlesAndStoredTextForTheOthers) {
    const std::u16string fresh =
        Article(u"{B2}", u"Jones, K.\nBrown, L.", u"2004", u"Beta revised")->ToRecordText();
    std::vector<std::u16string> asked;
    const RecordFetcher fetch = [&](std::u16string_view uuid) -> std::optional<std::u16string> {
        asked.emplace_back(uuid);
        if (uuid == u"{B2}") {
            return fresh;
        }
        return std::nullopt;
    };
    // The title of the first field is in the collection already: it is not asked for again.
    TitleMan collection;
    std::vector<int> earlier;
    ASSERT_TRUE(ReadPayload(Payload({kWhite}, false), collection, earlier, false).ok);
    // A block this version cannot read is kept as it stands.
    const std::u16string unknown = u"Pamphlet\n{P9}\nOld";
    std::vector<int> indexes;
    const PayloadRead read = ReadPayload(Payload({kSmith, kJones, unknown, kWhite}, false),
                                         collection, indexes, true, fetch);
    ASSERT_TRUE(read.ok);
    EXPECT_TRUE(read.changed);
    EXPECT_EQ(asked, (std::vector<std::u16string>{u"{A1}", u"{B2}"}));
    EXPECT_EQ(read.rewritten, Payload({kSmith, fresh, unknown, kWhite}, true));
    EXPECT_EQ(collection.GetAt(indexes[1])->StoredText(u"Year"), u"2004");
    EXPECT_EQ(indexes[2], earlier[0]);
}

// When the fresh text does not load, the stored block stands and the read reports no change.
TEST(ReadPayload, FreshTextThatDoesNotLoadKeepsTheStoredBlock) {
    const RecordFetcher fetch = [](std::u16string_view) -> std::optional<std::u16string> {
        return u"Journal Article\nnot a record";
    };
    TitleMan collection;
    std::vector<int> indexes;
    const PayloadRead read =
        ReadPayload(Payload({kSmith}, false), collection, indexes, true, fetch);
    EXPECT_TRUE(read.ok);
    EXPECT_FALSE(read.changed);
    EXPECT_EQ(collection.GetAt(indexes[0])->StoredText(u"Year"), u"2001");
}

// With refresh off, the fetcher is never called, even when it has text to give.
TEST(ReadPayload, WithoutRefreshTheLibraryIsNotAsked) {
    int asked = 0;
    const RecordFetcher fetch = [&](std::u16string_view) -> std::optional<std::u16string> {
        ++asked;
        return kJones;
    };
    TitleMan collection;
    std::vector<int> indexes;
    const PayloadRead read =
        ReadPayload(Payload({kSmith}, false), collection, indexes, false, fetch);
    EXPECT_TRUE(read.ok);
    EXPECT_FALSE(read.changed);
    EXPECT_EQ(asked, 0);
}

// Rewriting the record gives the canonical kind name, so the text comes back equal to kSmith. An
// unknown kind, too few lines or empty text gives null.
TEST(TitleFromRecordText, TakesTheKindWithoutRegardToCase) {
    std::u16string text = kSmith;
    text.replace(0, text.find(u'\n'), u"journal ARTICLE");
    const std::unique_ptr<CTitle> title = TitleFromRecordText(text);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->Uuid(), u"{A1}");
    EXPECT_EQ(title->ToRecordText(), kSmith);
    EXPECT_FALSE(TitleFromRecordText(u"Pamphlet\nx"));
    EXPECT_FALSE(TitleFromRecordText(u""));
    EXPECT_FALSE(TitleFromRecordText(u"Book"));
}

} // namespace
