// Bibliant - personal reference manager.
// Title records: kinds, field lists, common fields, display texts, blank and validity rules.
#include "platform/messages.h"
#include "store/CTitle.h"
#include "styles/text/stan_tools.h"
#include "styles/text/string_tools.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace vellox {
namespace {

using test::Utf8;

class TitleTest : public ::testing::Test {
protected:
    // Restores the technical-word state before every test, so that a change one test makes cannot
    // reach the next one.
    void SetUp() override { ResetTechnicalWords(); }
};

// Builds a title of the given kind. EXPECT_NE only records a failure naming the keyword and lets
// the test go on, so the pointer is returned either way.
std::unique_ptr<CTitle> Make(std::u16string_view keyword) {
    std::unique_ptr<CTitle> title = CreateTitleByKeyword(keyword);
    EXPECT_NE(title, nullptr) << Utf8(keyword);
    return title;
}

// Stores through SetField, the path that checks and reshapes values. Because ASSERT_TRUE sits in a
// void helper, a refusal ends only this helper. The failure then shows the field name and the
// error text that SetField filled in.
void Set(CTitle& title, std::u16string_view name, std::u16string_view value) {
    std::u16string error;
    ASSERT_TRUE(title.SetField(name, value, error)) << Utf8(name) << ": " << Utf8(error);
}

TEST_F(TitleTest, KindsAreCreatedByKeywordAndByExactDisplayName) {
    // The kind table has seven entries. Each entry's keyword and display name must both lead back
    // to the same kind.
    ASSERT_EQ(TitleKinds().size(), 7u);
    for (const TitleKindInfo& kind : TitleKinds()) {
        SCOPED_TRACE(Utf8(kind.keyword));
        // Keyword lookup ignores case, so the upper-cased keyword still finds the kind.
        std::unique_ptr<CTitle> byKeyword = CreateTitleByKeyword(ToUpper(kind.keyword));
        std::unique_ptr<CTitle> byName = CreateTitleByName(kind.name);
        ASSERT_NE(byKeyword, nullptr);
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(byKeyword->GetTypeKeyword(), kind.keyword);
        EXPECT_EQ(byKeyword->GetTypeName(), kind.name);
        EXPECT_EQ(byName->GetTypeKeyword(), kind.keyword);
        // Name lookup is exact: the lower-cased display name finds nothing.
        EXPECT_EQ(CreateTitleByName(ToLower(kind.name)), nullptr);
    }
    // A keyword has to match whole. "articles" does not reach "article".
    EXPECT_EQ(CreateTitleByKeyword(u"articles"), nullptr);
    EXPECT_EQ(CreateTitleByName(u""), nullptr);
    // The factory returns the concrete class for the kind, here the journal article type.
    EXPECT_NE(dynamic_cast<CJournalArticle*>(CreateTitleByName(u"Journal Article").get()), nullptr);
}

TEST_F(TitleTest, CloneKeepsKindContentAndIdentifiers) {
    std::unique_ptr<CTitle> book = Make(u"book");
    book->SetUuid(u"{00000000-0000-4000-8000-000000000001}");
    book->SetFolder(u"Reviews\\");
    book->SetFileName(u"X.book");
    book->SetColour(0x123456);
    Set(*book, field::kTitle, u"Heart failure");
    Set(*book, field::kAuthors, u"Smith, J.");
    Set(*book, field::kCity, u"London");
    // ToRecordText is called on the original first, so RecordText, read below, holds the
    // serialised text that the copy's own serialisation must equal.
    book->ToRecordText();

    std::unique_ptr<CTitle> copy = CloneTitle(*book);
    ASSERT_NE(dynamic_cast<CBook*>(copy.get()), nullptr);
    EXPECT_EQ(copy->ToRecordText(), book->RecordText());
    EXPECT_EQ(copy->Folder(), u"Reviews\\");
    EXPECT_EQ(copy->FileName(), u"X.book");
    EXPECT_EQ(copy->Colour(), 0x123456u);
    // The copy owns its fields. Changing its City leaves the original's "London" in place.
    Set(*copy, field::kCity, u"Paris");
    EXPECT_EQ(book->GetField(field::kCity), u"London");
}

// Each kind has a full list (GetFieldNames(false)) and a short list (true). In every case shown,
// the short list drops Correspondence Address/Affiliations, Notes and Pdf, and the article also
// loses ISSN and Abstract.
TEST_F(TitleTest, FieldNameListsPerKind) {
    struct Case {
        std::u16string_view keyword;
        std::vector<std::u16string> full;
        std::vector<std::u16string> shortList;
    };
    const Case cases[] = {
        {u"title",
         {u"Title", u"Authors", u"Year", u"Editors", u"Correspondence Address/Affiliations",
          u"Notes", u"Pdf"},
         {u"Title", u"Authors", u"Year", u"Editors"}},
        {u"article",
         {u"Title", u"Authors", u"Year", u"Journal", u"Journal Abbreviation", u"ISSN", u"Volume",
          u"Issue", u"Pages", u"Editors", u"Correspondence Address/Affiliations", u"Abstract",
          u"Notes", u"Pdf"},
         {u"Title", u"Authors", u"Year", u"Journal", u"Journal Abbreviation", u"Volume", u"Issue",
          u"Pages", u"Editors"}},
        {u"book",
         {u"Title", u"Authors", u"Year", u"Publisher", u"Edition", u"Volume", u"City", u"ISBN",
          u"Editors", u"Correspondence Address/Affiliations", u"Page Count", u"Notes", u"Pdf"},
         {u"Title", u"Authors", u"Year", u"Publisher", u"Edition", u"Volume", u"City", u"ISBN",
          u"Editors", u"Page Count"}},
        {u"thesis",
         {u"Title", u"Authors", u"Year", u"Institution", u"Department", u"City", u"Degree",
          u"Editors", u"Correspondence Address/Affiliations", u"Page Count", u"Notes", u"Pdf"},
         {u"Title", u"Authors", u"Year", u"Institution", u"Department", u"City", u"Degree",
          u"Editors", u"Page Count"}},
        {u"confpro",
         {u"Title", u"Authors", u"Year", u"Conference", u"Conference Location", u"Series Title",
          u"Editors", u"Pages", u"City", u"Publisher", u"Correspondence Address/Affiliations",
          u"Abstract", u"Notes", u"Pdf"},
         {u"Title", u"Authors", u"Year", u"Conference", u"Conference Location", u"Series Title",
          u"Editors", u"Pages", u"City", u"Publisher"}},
        {u"traport",
         {u"Title", u"Authors", u"Year", u"Subject Area", u"Training Centre", u"Editors",
          u"Correspondence Address/Affiliations", u"Page Count", u"Notes", u"Pdf"},
         {u"Title", u"Authors", u"Year", u"Subject Area", u"Training Centre", u"Editors",
          u"Page Count"}},
        {u"data", {u"Title", u"Authors", u"Notes", u"Pdf"}, {u"Title", u"Authors"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.keyword));
        std::unique_ptr<CTitle> title = Make(c.keyword);
        EXPECT_EQ(title->GetFieldNames(false), c.full);
        EXPECT_EQ(title->GetFieldNames(true), c.shortList);
        // Every listed field can be set and read back on its own kind.
        for (const std::u16string& name : c.full) {
            SCOPED_TRACE(Utf8(name));
            std::u16string error;
            // Authors and Editors need a "Surname, I." form and Year a year, which SetField
            // checks. Edition gets a digit, and every other field takes plain text.
            const std::u16string value = name == u"Authors" || name == u"Editors" ? u"Smith, J."
                                         : name == u"Year"                        ? u"1999"
                                         : name == u"Edition"                     ? u"2"
                                                                                  : u"Ab";
            EXPECT_TRUE(title->SetField(name, value, error)) << Utf8(error);
            // Compared after Trim, so the test checks the content and not any whitespace GetField
            // may add around it.
            EXPECT_EQ(Trim(title->GetField(name)), value);
        }
    }
}

TEST_F(TitleTest, FieldTableKindsAndKeys) {
    // The field table has 28 entries, from "Any Field" first to "Conference Location" last.
    ASSERT_EQ(FieldTable().size(), 28u);
    EXPECT_EQ(FieldTable().front().name, u"Any Field");
    EXPECT_EQ(FieldTable().back().name, u"Conference Location");
    struct Case {
        std::u16string_view name;
        int kind;
    };
    // FieldKind ignores case ("title", "NOTES"). Uuid, Colour and "Any Field" all give kind 0.
    const Case cases[] = {{u"title", 1}, {u"NOTES", 2}, {u"Abstract", 2},  {u"year", 3},
                          {u"Pdf", 1},   {u"Uuid", 0},  {u"Any Field", 0}, {u"Colour", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        EXPECT_EQ(FieldKind(c.name), c.kind);
    }
    // "Page Count" has an empty search key, and the lookup also ignores case here.
    EXPECT_EQ(FindFieldInfo(u"page count")->searchKey, u"");
    EXPECT_EQ(FindFieldInfo(u"Institution")->searchKey, u"in");
}

TEST_F(TitleTest, FieldNamesMatchWithoutRegardToCase) {
    std::unique_ptr<CTitle> article = Make(u"article");
    // Setting a field by a lower-case name stores it under its proper name, and any casing reads
    // it back.
    Set(*article, u"journal abbreviation", u"Br J Surg");
    EXPECT_EQ(article->GetField(u"Journal Abbreviation"), u"Br J Surg");
    EXPECT_EQ(article->GetField(u"JOURNAL ABBREVIATION"), u"Br J Surg");
    // The Title is trimmed and its line break becomes a space.
    Set(*article, u"tItLe", u"  Heart\nfailure  ");
    EXPECT_EQ(article->GetField(u"TITLE"), u"Heart failure");
}

// The local search reads fields through FieldView and FieldViews: they must give what GetField
// gives for every name (any case, unknown names, the Title trimmed, the name lists joined),
// also when the joining buffers are reused from longer lists of another record.
TEST_F(TitleTest, FieldViewShowsWhatGetFieldGives) {
    // Starts longer than any joined list in this test. If FieldView appended to the buffer instead
    // of overwriting it, its result would keep a stale tail and differ from GetField.
    std::u16string joined = u"a longer list left over from the record read before";
    for (const TitleKindInfo& kind : TitleKinds()) {
        SCOPED_TRACE(Utf8(kind.keyword));
        std::unique_ptr<CTitle> title = Make(kind.keyword);
        std::vector<std::u16string> names = title->GetFieldNames(false);
        for (size_t i = 0; i < names.size(); ++i) {
            // Each field gets a distinct value made of its index and name, so a view read from the
            // wrong place would not match.
            title->SetStoredText(names[i], u"value " + FromNumber(static_cast<long long>(i)) +
                                               u" of " + names[i]);
        }
        // Padding of spaces, a tab and a newline checks that the views trim the Title just as
        // GetField does.
        title->SetStoredText(u"Title", u" \t Heart failure \n");
        // Authors and editors are stored as lists, so their views must show the lines joined the
        // way GetField joins them.
        title->SetAuthors({u"Smith, J. A.", u"Brown, C."});
        title->SetEditors({u"Jones, A."});
        title->SetUuid(u"{0F8FAD5B-D9CB-469F-A165-70867728950E}");
        // Every field of the full list at once, by place.
        std::vector<std::u16string_view> views;
        // The buffers start with one leftover entry, which FieldViews has to handle as reused
        // storage.
        std::vector<std::u16string> buffers(1, u"left over");
        title->FieldViews(views, buffers);
        // FieldViews gives one view per name of the full list, in the same order.
        ASSERT_EQ(views.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(views[i], title->GetField(names[i])) << Utf8(names[i]);
        }
        // Adds the Uuid, which is in no list, two case variants, an unknown name and an empty
        // name. For each, FieldView must give what GetField gives.
        names.insert(names.end(), {u"Uuid", u"TITLE", u"authors", u"Nonsense", u""});
        for (const std::u16string& name : names) {
            EXPECT_EQ(title->FieldView(name, joined), title->GetField(name)) << Utf8(name);
        }
        title->SetAuthors({});
        // An empty author list gives an empty view, even with the long leftover still in the
        // buffer.
        EXPECT_EQ(title->FieldView(u"Authors", joined), u"");
    }
}

// The title file loader finds each field's place once per kind and stores by place: that
// must store exactly where storing by name does, for every field of every kind.
TEST_F(TitleTest, StoringByPlaceStoresWhereStoringByNameDoes) {
    for (const TitleKindInfo& kind : TitleKinds()) {
        SCOPED_TRACE(Utf8(kind.keyword));
        std::unique_ptr<CTitle> byName = Make(kind.keyword);
        std::unique_ptr<CTitle> byPlace = Make(kind.keyword);
        std::vector<std::u16string> names = byName->GetFieldNames(false);
        names.insert(names.end(), {u"Uuid", u"AUTHORS"});
        for (size_t i = 0; i < names.size(); ++i) {
            // Odd indexes add a second line, so multi-line values must also land the same way by
            // both paths.
            const std::u16string value = names[i] + u" " + FromNumber(static_cast<long long>(i)) +
                                         (i % 2 ? u"\nsecond line" : u"");
            // The place is looked up once per name before storing. The Uuid and the upper-case
            // "AUTHORS" must get a place too.
            const int place = byPlace->StoredPlace(names[i]);
            EXPECT_GE(place, 0) << Utf8(names[i]);
            // Both Take calls consume an rvalue string, so each gets its own fresh copy of the
            // value.
            EXPECT_TRUE(byName->TakeStoredText(names[i], std::u16string(value)));
            EXPECT_TRUE(byPlace->TakeStoredTextAt(place, std::u16string(value)));
        }
        for (const std::u16string& name : names) {
            EXPECT_EQ(byPlace->StoredText(name), byName->StoredText(name)) << Utf8(name);
        }
        EXPECT_EQ(byPlace->Uuid(), byName->Uuid());
        EXPECT_EQ(byPlace->Authors(), byName->Authors());
        // Unknown names have place -1, and storing at -1 or past the end is refused with false.
        EXPECT_EQ(byPlace->StoredPlace(u"Nonsense"), -1);
        EXPECT_FALSE(byPlace->TakeStoredTextAt(-1, u"x"));
        EXPECT_FALSE(byPlace->TakeStoredTextAt(99, u"x"));
    }
    // A place past the kind's own fields stores nothing.
    std::unique_ptr<CTitle> generic = Make(u"title");
    // The generic kind has fewer fields, so place 100 is refused there as well.
    EXPECT_FALSE(generic->TakeStoredTextAt(100, u"x"));
}

TEST_F(TitleTest, UnknownAndForeignFieldsAreRefused) {
    std::unique_ptr<CTitle> book = Make(u"book");
    std::u16string error;
    // Journal belongs to articles and "Any Field" is a table entry, not a record field. A book
    // refuses both, reads them as empty, and stays blank.
    EXPECT_FALSE(book->SetField(u"Journal", u"Nature", error));
    EXPECT_FALSE(book->SetField(u"Any Field", u"x", error));
    EXPECT_EQ(book->GetField(u"Journal"), u"");
    EXPECT_EQ(book->GetField(u"Nonsense"), u"");
    EXPECT_TRUE(book->IsBlank());
}

TEST_F(TitleTest, EntitiesAreDecodedUnlessRaw) {
    std::unique_ptr<CTitle> title = Make(u"title");
    // Entities are decoded. The carriage-return reference merges with the space after it, so one
    // space stays between "Jerry" and the quote.
    Set(*title, field::kTitle, u"Tom &amp; Jerry&#xD; &quot;live&quot;");
    EXPECT_EQ(title->GetField(field::kTitle), u"Tom & Jerry \"live\"");
    std::u16string error;
    // With its last argument true, the text is stored as given, and "&amp;" survives.
    ASSERT_TRUE(title->SetField(field::kTitle, u"Tom &amp; Jerry", error, false, true));
    EXPECT_EQ(title->GetField(field::kTitle), u"Tom &amp; Jerry");
}

TEST_F(TitleTest, TitleAppendPutsASpaceBetween) {
    std::unique_ptr<CTitle> title = Make(u"title");
    Set(*title, field::kTitle, u"Heart");
    // Appending to the Title puts in one space and collapses the CRLF and the runs of spaces of
    // the added text.
    ASSERT_TRUE(title->SetFieldQuiet(field::kTitle, u"  failure\r\nin   mice ", true));
    EXPECT_EQ(title->GetField(field::kTitle), u"Heart failure in mice");
}

TEST_F(TitleTest, AuthorsParseAppendAndFailure) {
    std::unique_ptr<CTitle> title = Make(u"title");
    // Names split at ";" are stored one per line. Appending adds the new name as a further line.
    Set(*title, field::kAuthors, u"Smith, J.; Jones, A. B.");
    ASSERT_TRUE(title->SetFieldQuiet(field::kAuthors, u"Brown, C.", true));
    EXPECT_EQ(title->GetField(field::kAuthors), u"Smith, J.\nJones, A. B.\nBrown, C.");

    std::vector<std::u16string> ignored;
    std::u16string parserError;
    // A bare surname fails the parser. SetField reports that parser error, then a newline, then
    // the prompt to enter a surname and initial.
    ASSERT_FALSE(StandardiseAuthorList(u"Smith", false, ignored, parserError));
    std::u16string error;
    EXPECT_FALSE(title->SetField(field::kAuthors, u"Smith", error));
    EXPECT_EQ(error, parserError + u"\n" + Message(kMsgEnterSurnameAndInitial));
    EXPECT_EQ(title->Authors().size(), 3u) << "a refused value leaves the names as they were";

    // Editors go through the same parser and give the same two-part error.
    EXPECT_FALSE(title->SetField(field::kEditors, u"Smith", error));
    EXPECT_EQ(error, parserError + u"\n" + Message(kMsgEnterSurnameAndInitial));
    // An empty value is accepted and clears the list.
    Set(*title, field::kAuthors, u"");
    EXPECT_TRUE(title->Authors().empty());
}

TEST_F(TitleTest, Year) {
    struct Case {
        std::u16string_view value;
        bool ok;
        std::u16string_view year;
    };
    // Traced from the cases: the first run of digits is the year, so "c1998a" gives 1998. Only
    // years 32 to 2998 pass. "0042" loses its leading zeros. Empty or blank text clears the year
    // without error. A run of digits too long to be a number is skipped in favour of the next one
    // ("1999").
    const Case cases[] = {
        {u"c1998a", true, u"1998"},
        {u"31", false, u""},
        {u"2999", false, u""},
        {u"", true, u""},
        {u"   ", true, u""},
        {u"32", true, u"32"},
        {u"2998", true, u"2998"},
        {u"0042", true, u"42"},
        {u"May 12, 2001", true, u"2001"},
        {u"n.d.", false, u""},
        {u"99999999999999999999 1999", true, u"1999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.value));
        std::unique_ptr<CTitle> title = Make(u"title");
        // Every case starts from 1950. A refused value leaves the year empty rather than keeping
        // 1950, unlike a refused author list, which keeps its names.
        Set(*title, field::kYear, u"1950");
        std::u16string error;
        EXPECT_EQ(title->SetField(field::kYear, c.value, error), c.ok);
        EXPECT_EQ(title->GetField(field::kYear), c.year);
        // The error text is filled exactly when the value is refused.
        EXPECT_EQ(error.empty(), c.ok);
    }
}

TEST_F(TitleTest, AffiliationsAppendAfterABlankLine) {
    std::unique_ptr<CTitle> title = Make(u"title");
    Set(*title, field::kAffiliations, u"Dept of Surgery,\nLeeds ");
    // The line break becomes a space and the trailing space is trimmed.
    EXPECT_EQ(title->GetField(field::kAffiliations), u"Dept of Surgery, Leeds");
    ASSERT_TRUE(title->SetFieldQuiet(field::kAffiliations, u" Dept of Medicine ", true));
    // Appended affiliations come after a blank line. On an empty field (the fresh title below),
    // the text is stored alone.
    EXPECT_EQ(title->GetField(field::kAffiliations), u"Dept of Surgery, Leeds\n\nDept of Medicine");

    std::unique_ptr<CTitle> fresh = Make(u"title");
    ASSERT_TRUE(fresh->SetFieldQuiet(field::kAffiliations, u"Leeds", true));
    EXPECT_EQ(fresh->GetField(field::kAffiliations), u"Leeds");
}

TEST_F(TitleTest, NotesPlainAndRich) {
    std::unique_ptr<CTitle> title = Make(u"title");
    Set(*title, field::kNotes, u"first");
    ASSERT_TRUE(title->SetFieldQuiet(field::kNotes, u"second", true));
    ASSERT_TRUE(title->SetFieldQuiet(field::kNotes, u"", true));
    // Each appended note starts on a new line, so appending "" still adds a lone newline.
    EXPECT_EQ(title->GetField(field::kNotes), u"first\nsecond\n");

    Set(*title, field::kNotes, u"{\\rtf1\\ansi\\ansicpg1252 Hello}");
    // Rich notes, recognised by their "{\rtf1" start, get a "\line " before the closing brace.
    EXPECT_EQ(title->GetField(field::kNotes), u"{\\rtf1\\ansi\\ansicpg1252 Hello\\line }");
    // Plain text added to rich notes lands inside the document.
    ASSERT_TRUE(title->SetFieldQuiet(field::kNotes, u"a\\b", true));
    // The backslash of the appended text is escaped as "\\". The text goes in before the brace and
    // is followed by another "\line ".
    EXPECT_EQ(title->GetField(field::kNotes),
              u"{\\rtf1\\ansi\\ansicpg1252 Hello\\line a\\\\b\\line }");

    Set(*title, field::kNotes, u"");
    EXPECT_EQ(title->GetField(field::kNotes), u"");
}

TEST_F(TitleTest, PdfAndUuidAreStoredAsGiven) {
    std::unique_ptr<CTitle> title = Make(u"title");
    Set(*title, field::kPdf, u"\t/home/me/paper one.pdf\r\n");
    // The Pdf path is trimmed of its tab and CRLF but keeps its inner space.
    EXPECT_EQ(title->GetField(field::kPdf), u"/home/me/paper one.pdf");
    Set(*title, field::kUuid, u" {abc} ");
    // The Uuid keeps its surrounding spaces, both through GetField and through Uuid().
    EXPECT_EQ(title->GetField(field::kUuid), u" {abc} ");
    EXPECT_EQ(title->Uuid(), u" {abc} ");
}

TEST_F(TitleTest, ValidateNeedsTitleOrAuthor) {
    std::unique_ptr<CTitle> title = Make(u"article");
    std::u16string error;
    EXPECT_FALSE(title->Validate(error));
    EXPECT_EQ(error, text::kTitleOrAuthorRequired);
    // A Title of spaces alone still fails, so the check ignores whitespace.
    ASSERT_TRUE(title->SetStoredText(field::kTitle, u"   "));
    EXPECT_FALSE(title->Validate(error));

    Set(*title, field::kTitle, u"Heart failure");
    EXPECT_TRUE(title->Validate(error));
    EXPECT_EQ(error, u"");
    // A title with no authors is valid yet has no display text.
    EXPECT_EQ(title->GetDisplayText(100), u"") << "no author, no display text";

    std::unique_ptr<CTitle> authorOnly = Make(u"article");
    Set(*authorOnly, field::kAuthors, u"Smith, J.");
    EXPECT_TRUE(authorOnly->Validate(error));
}

TEST_F(TitleTest, BlankIgnoresUuidAndColour) {
    for (const TitleKindInfo& kind : TitleKinds()) {
        SCOPED_TRACE(Utf8(kind.keyword));
        std::unique_ptr<CTitle> title = Make(kind.keyword);
        title->SetUuid(u"{00000000-0000-4000-8000-000000000001}");
        title->SetColour(0xFF);
        // A Uuid and a colour alone leave a record blank. Any single field of the full list, Year
        // given a valid year, makes it non-blank.
        EXPECT_TRUE(title->IsBlank());
        for (const std::u16string& name : title->GetFieldNames(false)) {
            SCOPED_TRACE(Utf8(name));
            std::unique_ptr<CTitle> one = Make(kind.keyword);
            ASSERT_TRUE(one->SetStoredText(name, name == u"Year" ? u"1999" : u"x"));
            EXPECT_FALSE(one->IsBlank());
        }
    }
    CData data;
    // The CData kind also counts its extra data as content.
    data.SetExtraData(u"x");
    EXPECT_FALSE(data.IsBlank());
}

TEST_F(TitleTest, ClearKeepsIdentityOnly) {
    for (const TitleKindInfo& kind : TitleKinds()) {
        SCOPED_TRACE(Utf8(kind.keyword));
        std::unique_ptr<CTitle> title = Make(kind.keyword);
        title->SetUuid(u"{00000000-0000-4000-8000-000000000002}");
        title->SetFolder(u"A\\B\\");
        title->SetFileName(u"F.x");
        title->SetColour(0x0000FF);
        for (const std::u16string& name : title->GetFieldNames(false)) {
            title->SetStoredText(name, u"1999");
        }
        // Clear empties every field and resets the colour to the default. It keeps the Uuid,
        // folder and file name.
        title->Clear();
        EXPECT_TRUE(title->IsBlank());
        EXPECT_EQ(title->Colour(), kDefaultTitleColour);
        EXPECT_EQ(title->Uuid(), u"{00000000-0000-4000-8000-000000000002}");
        EXPECT_EQ(title->Folder(), u"A\\B\\");
        EXPECT_EQ(title->FileName(), u"F.x");
    }
    CData data;
    data.SetExtraData(u"x");
    data.Clear();
    EXPECT_EQ(data.ExtraData(), u"");
}

TEST_F(TitleTest, ShortDescription) {
    struct Case {
        std::u16string_view authors;
        std::u16string_view year;
        std::u16string_view title;
        std::u16string_view expected;
    };
    // Traced from the cases: with no authors only the Title shows. One author gives "author, year,
    // title". Two are joined with " and ". Three or more give the first name plus " et al.". A
    // missing year or title is left out along with its comma.
    const Case cases[] = {
        {u"", u"1999", u"Heart failure", u"Heart failure"},
        {u"Smith, J.", u"1999", u"Heart failure", u"Smith, J., 1999, Heart failure"},
        {u"Smith, J.\nJones, A.", u"", u"Heart failure", u"Smith, J. and Jones, A., Heart failure"},
        {u"Smith, J.\nJones, A.\nBrown, C.", u"1999", u"", u"Smith, J. et al., 1999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.expected));
        std::unique_ptr<CTitle> title = Make(u"title");
        title->SetStoredText(field::kAuthors, c.authors);
        title->SetStoredText(field::kYear, c.year);
        title->SetStoredText(field::kTitle, c.title);
        EXPECT_EQ(title->GetShortDescription(), c.expected);
    }
}

TEST_F(TitleTest, DisplayTextPerKind) {
    struct Case {
        std::u16string_view keyword;
        std::vector<std::pair<std::u16string_view, std::u16string_view>> fields;
        std::u16string_view expected;
    };
    // Each kind adds its own lines after "authors (year)" and the title. In these cases the book
    // shows no Volume and prefixes "ISBN: ", the thesis puts Department before Institution, the
    // conference drops Series Title, and Notes and Editors never show.
    const Case cases[] = {
        {u"title", {{u"Notes", u"n"}, {u"Editors", u"Brown, C."}}, u""},
        {u"book",
         {{u"Publisher", u"Oup"},
          {u"Edition", u"2"},
          {u"City", u"Oxford"},
          {u"ISBN", u"0-19"},
          {u"Volume", u"3"}},
         u"\nOup\n2\nOxford\nISBN: 0-19"},
        {u"thesis",
         {{u"Institution", u"Leeds University"},
          {u"Department", u"Surgery"},
          {u"City", u"Leeds"},
          {u"Degree", u"PhD"},
          {u"Page Count", u"200"}},
         u"\nSurgery\nLeeds University\nLeeds\nPhD\n200"},
        {u"confpro",
         {{u"Conference", u"Asit"}, {u"City", u"Harrogate"}, {u"Series Title", u"S"}},
         u"\nAsit\nHarrogate"},
        {u"traport",
         {{u"Subject Area", u"Surgery"}, {u"Training Centre", u"Leeds"}},
         u"\nSurgery\nLeeds"},
        {u"data", {{u"Notes", u"n"}}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.keyword));
        std::unique_ptr<CTitle> title = Make(c.keyword);
        title->SetStoredText(field::kAuthors, u"Smith, J.\nJones, A.");
        title->SetStoredText(field::kYear, u"1999");
        title->SetStoredText(field::kTitle, u"Heart failure");
        for (const auto& [name, value] : c.fields) {
            ASSERT_TRUE(title->SetStoredText(name, value)) << Utf8(name);
        }
        EXPECT_EQ(title->GetDisplayText(100),
                  u"Smith, J.; Jones, A. (1999)\nHeart failure" + std::u16string(c.expected));
    }
}

TEST_F(TitleTest, DisplayTextShortensTheTitle) {
    std::unique_ptr<CTitle> title = Make(u"title");
    title->SetStoredText(field::kAuthors, u"Smith, J.");
    title->SetStoredText(field::kTitle, u"Heart  failure\nin mice");
    // The title's whitespace collapses to single spaces before it is cut. With a limit of 10,
    // seven characters plus "..." fill it.
    EXPECT_EQ(title->GetDisplayText(10), u"Smith, J.\nHeart f...");
    // "Heart failure in mice" is 21 characters long, so a limit of 21 shows it whole.
    EXPECT_EQ(title->GetDisplayText(21), u"Smith, J.\nHeart failure in mice");
    // A limit of 3 leaves no room for text beside the ellipsis, so the title shows whole.
    EXPECT_EQ(title->GetDisplayText(3), u"Smith, J.\nHeart failure in mice");
}

TEST_F(TitleTest, JournalDisplayLinePunctuation) {
    struct Case {
        std::u16string_view journal, volume, issue, pages, line;
    };
    // The journal line reads "Journal Volume(Issue):Pages.". Each missing part drops with its
    // punctuation: pages without a volume follow a space, and without a journal the line starts at
    // the volume. With all four empty there is no line at all.
    const Case cases[] = {
        {u"Br J Surg", u"82", u"3", u"345-351", u"Br J Surg 82(3):345-351."},
        {u"Br J Surg", u"", u"", u"", u"Br J Surg."},
        {u"Br J Surg", u"82", u"", u"", u"Br J Surg 82."},
        {u"Br J Surg", u"82", u"3", u"", u"Br J Surg 82(3)."},
        {u"Br J Surg", u"", u"", u"345", u"Br J Surg 345."},
        {u"", u"82", u"", u"345", u"82:345."},
        {u"", u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.line));
        std::unique_ptr<CTitle> article = Make(u"article");
        article->SetStoredText(field::kAuthors, u"Smith, J.");
        article->SetStoredText(field::kTitle, u"T");
        article->SetStoredText(field::kJournal, c.journal);
        article->SetStoredText(field::kVolume, c.volume);
        article->SetStoredText(field::kIssue, c.issue);
        article->SetStoredText(field::kPages, c.pages);
        const std::u16string expected =
            u"Smith, J.\nT" + (c.line.empty() ? std::u16string() : u"\n" + std::u16string(c.line));
        EXPECT_EQ(article->GetDisplayText(100), expected);
    }
}

} // namespace
} // namespace vellox
