// Bibliant - personal reference manager.
// Styles: the field accessors, the style file, the manager, the style list loader and its
// slices, the default style's files, the formatting style and the style chooser's list.
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/text_convert.h"
#include "store/CEfileWriter.h"
#include "store/CTitle.h"
#include "store/field_escape.h"
#include "styles/Style.h"
#include "styles/StyleMan.h"
#include "styles/default_style.h"
#include "styles/style_list.h"
#include "styles/text/string_tools.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace vellox;
using namespace vellox::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::u16string Num(long long n) {
    return FromNumber(n);
}

// Writes the text through the container writer so the style code reads it as a real container
// file. A failed ASSERT here returns from this helper only, not from the calling test.
void WriteContainer(const fs::path& path, std::u16string_view text) {
    CEfileWriter writer(0);
    std::u16string error;
    ASSERT_TRUE(writer.Create(path, error)) << Utf8(error);
    writer.WriteString(text);
    ASSERT_TRUE(writer.Close(error)) << Utf8(error);
}

// The text of a container file.
std::u16string ReadContainer(const fs::path& path) {
    // Each line read gets a line feed appended, so the result ends with "\n" after every line, as
    // the expected texts built in WriteAndReadBack do. EXPECT is used instead of ASSERT because
    // this helper returns a value.
    CEfileReader reader;
    std::u16string error;
    EXPECT_TRUE(reader.Open(path, error)) << Utf8(error);
    std::u16string text, line;
    while (reader.ReadLine(line)) {
        text += line + u"\n";
    }
    return text;
}

// A list record: "<SE>" and one line per field.
std::u16string Record(std::initializer_list<std::u16string_view> lines) {
    // Each field line ends with a line feed, so records can be joined directly: Record({u"A"}) +
    // Record({u"B"}) gives "<SE>\nA\n<SE>\nB\n".
    std::u16string text = u"<SE>\n";
    for (std::u16string_view line : lines) {
        text += line;
        text += u'\n';
    }
    return text;
}

// Builds records numbered from `from` to `from + count - 1`, each with three fields: name,
// description and the group "Generic". NumberedRecords(0, 2) yields "Style 0" and "Style 1".
std::u16string NumberedRecords(int from, int count) {
    std::u16string text;
    for (int i = from; i < from + count; ++i) {
        text += Record({u"Style " + Num(i), u"Description " + Num(i), u"Generic"});
    }
    return text;
}

// Each value is the prefix plus its index, so Fields(3) is {"f0", "f1", "f2"}. Tests then tell by
// the text which indices survived truncation.
std::vector<std::u16string> Fields(int count, std::u16string_view prefix = u"f") {
    std::vector<std::u16string> fields;
    for (int i = 0; i < count; ++i) {
        fields.push_back(std::u16string(prefix) + Num(i));
    }
    return fields;
}

// Sorted so that comparisons do not depend on the order in which the directory is iterated.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The message for a refused style file. FormatMessage fills "%s" with the path as it is shown to
// the user.
const std::u16string kCorruptPattern = u"File \"%s\" could not be read. This file may be corrupt.";

// ---- Fields ---------------------------------------------------------------------------------

TEST(Style, FieldsOutsideTheListAreEmpty) {
    // With two fields given, index 1 holds the description. Every other index, including 25 and
    // negative ones, reads back as the empty string rather than failing.
    CStyle style({u"APA", u"American Psychological Association"});
    EXPECT_EQ(style.Name(), u"APA");
    EXPECT_EQ(style.GetField(1), u"American Psychological Association");
    EXPECT_EQ(style.GetField(2), u"");
    EXPECT_EQ(style.GetField(24), u"");
    EXPECT_EQ(style.GetField(25), u"");
    EXPECT_EQ(style.GetField(-1), u"");
    // A default-constructed style has no fields, so integer fields read as 0 and the numbered test
    // is false.
    CStyle empty;
    EXPECT_EQ(empty.Name(), u"");
    EXPECT_EQ(empty.GetIntField(CStyle::kEtAlFrom), 0);
    EXPECT_FALSE(empty.IsNumbered());
}

TEST(Style, SetFieldsKeepsAtMost25) {
    CStyle style;
    // 30 fields go in and 25 are kept, the last being index 24, "f24". The second SetFields
    // replaces the fields rather than appending to them.
    style.SetFields(Fields(30));
    ASSERT_EQ(style.Fields().size(), 25u);
    EXPECT_EQ(style.GetField(24), u"f24");
    EXPECT_EQ(style.GetField(25), u"");
    style.SetFields({u"x"});
    EXPECT_EQ(style.Fields().size(), 1u);
}

TEST(Style, OnlyTheCitationKindIsReturnedTrimmed) {
    std::vector<std::u16string> fields(25);
    // Blanks on other fields are kept: the separator ", " ends in a space that matters.
    fields[CStyle::kNameSeparator] = u", ";
    fields[CStyle::kNameForm] = u" White QQ ";
    // Only the citation kind is trimmed on read, so it comes back as "CIT_NUM" and IsNumbered
    // agrees with it.
    fields[CStyle::kCitationKind] = u"  CIT_NUM \t";
    CStyle style(fields);
    EXPECT_EQ(style.GetField(CStyle::kNameSeparator), u", ");
    EXPECT_EQ(style.GetField(CStyle::kNameForm), u" White QQ ");
    EXPECT_EQ(style.GetField(CStyle::kCitationKind), u"CIT_NUM");
    EXPECT_TRUE(style.IsNumbered());
}

TEST(Style, CitationKind) {
    for (const auto& [text, numbered] :
         std::vector<std::pair<std::u16string, bool>>{{u" CIT_NUM ", true},
                                                      {u"cit_num", true},
                                                      {u"CIT_NUM", true},
                                                      {u"CIT_NUMX", false},
                                                      {u"CIT NUM", false},
                                                      {u"", false},
                                                      {u"AUTHOR_DATE", false}}) {
        // 23 fields are enough because the citation kind is read from index 22. The match ignores
        // case and outer blanks, but the inner text must be CIT_NUM exactly, so "CIT_NUMX" and
        // "CIT NUM" are not numbered.
        std::vector<std::u16string> fields(23);
        fields[22] = text;
        EXPECT_EQ(CStyle(fields).IsNumbered(), numbered) << Utf8(text);
    }
}

TEST(Style, IntegerFieldsReadAsZeroWhenTheyDoNotParse) {
    // Parsing accepts outer blanks and one sign followed by ASCII digits only. Anything else, an
    // empty string, or a value outside int range gives 0: "2147483648" is one past the int
    // maximum, and the Arabic-Indic digit is not ASCII. The minimum is written -2147483647 - 1 so
    // that the initializer stays an int expression.
    const std::pair<std::u16string, int> cases[] = {{u"three", 0},
                                                    {u"3", 3},
                                                    {u" 6 ", 6},
                                                    {u"+4", 4},
                                                    {u"-2", -2},
                                                    {u"", 0},
                                                    {u"12abc", 0},
                                                    {u"1.5", 0},
                                                    {u"-", 0},
                                                    {u"2147483647", 2147483647},
                                                    {u"2147483648", 0},
                                                    {u"-2147483648", -2147483647 - 1},
                                                    {u"99999999999999999999", 0},
                                                    {u"٣", 0}};
    for (const auto& [text, value] : cases) {
        std::vector<std::u16string> fields(25);
        // Both integer fields get the same text, so the parse is checked at each index.
        fields[CStyle::kEtAlFrom] = text;
        fields[CStyle::kEtAlKeep] = text;
        CStyle style(fields);
        EXPECT_EQ(style.GetIntField(CStyle::kEtAlFrom), value) << Utf8(text);
        EXPECT_EQ(style.GetIntField(CStyle::kEtAlKeep), value) << Utf8(text);
    }
}

TEST(Style, NameFormIsComparedTrimmedWithCase) {
    // The form is trimmed and then compared with case against the known forms. The four spellings
    // on the right are accepted, while "white qq" (wrong case) and "WHITE, Q.Q." (missing space)
    // give the empty string.
    const std::pair<std::u16string, std::u16string> cases[] = {{u" White QQ ", u"White QQ"},
                                                               {u"white qq", u""},
                                                               {u"Q. Q. W_HITE", u"Q. Q. W_HITE"},
                                                               {u"\tQ. Q. White", u"Q. Q. White"},
                                                               {u"WHITE, Q. Q.  ", u"WHITE, Q. Q."},
                                                               {u"WHITE, Q.Q.", u""},
                                                               {u"", u""}};
    for (const auto& [text, form] : cases) {
        std::vector<std::u16string> fields(25);
        fields[CStyle::kNameForm] = text;
        EXPECT_EQ(CStyle(fields).NameForm(), form) << Utf8(text);
    }
}

TEST(Style, GroupLeavesOutGenericAndGeneral) {
    // The group is field 2, trimmed. Only "Generic" or "General" as the whole text, in any case,
    // counts as no group, so "Generics" stays.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"Generic", u""},           {u" general ", u""},        {u"GENERIC", u""},
        {u"Medicine ", u"Medicine"}, {u"Generics", u"Generics"}, {u"", u""}};
    for (const auto& [text, group] : cases) {
        CStyle style({u"S", u"", text});
        EXPECT_EQ(style.Group(), group) << Utf8(text);
    }
}

TEST(Style, TemplateByTheTitlesKind) {
    std::vector<std::u16string> fields(25);
    // Fields 5 to 10 get distinct texts so that each lookup shows which index was chosen.
    for (int i = 5; i <= 10; ++i) {
        fields[static_cast<size_t>(i)] = u"template " + Num(i);
    }
    CStyle style(fields);
    // Article, book, thesis, confpro and traport titles pick fields 6 to 10. Any other kind, such
    // as title or data, falls back to field 5.
    const std::pair<const char16_t*, int> cases[] = {
        {u"article", 6},  {u"book", 7},  {u"thesis", 8}, {u"confpro", 9},
        {u"traport", 10}, {u"title", 5}, {u"data", 5}};
    for (const auto& [keyword, field] : cases) {
        auto title = CreateTitleByKeyword(keyword);
        ASSERT_TRUE(title) << Utf8(keyword);
        EXPECT_EQ(style.GetTemplateFor(*title), u"template " + Num(field)) << Utf8(keyword);
    }
    // A one-field style has no template fields, so the lookup gives the empty string.
    CStyle shortStyle({u"S"});
    EXPECT_EQ(shortStyle.GetTemplateFor(*CreateTitleByKeyword(u"book")), u"");
}

TEST(Style, EveryFieldHasAMeaning) {
    // Each index below kFieldCount has a description; 25 and -1 lie outside and give nothing.
    for (int i = 0; i < CStyle::kFieldCount; ++i) {
        EXPECT_FALSE(StyleFieldMeaning(i).empty()) << i;
    }
    EXPECT_TRUE(StyleFieldMeaning(25).empty());
    EXPECT_TRUE(StyleFieldMeaning(-1).empty());
}

// ---- Style file -----------------------------------------------------------------------------

TEST(StyleFile, ThirtyFieldLinesGiveTwentyFiveFields) {
    TempDir dir;
    const fs::path path = dir.path() / "long.style";
    // After the header come 30 lines, each with outer spaces and a dollar sign, to show that the
    // style file keeps field lines verbatim.
    std::u16string text = std::u16string(kStyleFileHeader) + u"\n";
    for (int i = 0; i < 30; ++i) {
        text += u"  line " + Num(i) + u" $ kept as is \n";
    }
    WriteContainer(path, text);
    CStyle style;
    std::u16string error;
    // Only the first 25 lines become fields. The rest are ignored, and Read still succeeds with an
    // empty error.
    ASSERT_TRUE(style.Read(path, error)) << Utf8(error);
    EXPECT_TRUE(error.empty());
    ASSERT_EQ(style.Fields().size(), 25u);
    EXPECT_EQ(style.GetField(0), u"  line 0 $ kept as is "); // unchanged: no trimming, no comments
    EXPECT_EQ(style.GetField(24), u"  line 24 $ kept as is ");
}

TEST(StyleFile, HeaderOnlyGivesNoFields) {
    TempDir dir;
    // The header with and without a final line feed: neither adds an empty field, and the earlier
    // fields are dropped in both cases.
    for (std::u16string text :
         {std::u16string(kStyleFileHeader), std::u16string(kStyleFileHeader) + u"\n"}) {
        const fs::path path = dir.path() / "empty.style";
        WriteContainer(path, text);
        CStyle style({u"Previous", u"fields"});
        std::u16string error;
        ASSERT_TRUE(style.Read(path, error)) << Utf8(error);
        EXPECT_TRUE(style.Fields().empty());
        for (int i = 0; i < 25; ++i) {
            EXPECT_EQ(style.GetField(i), u"");
        }
        // The name is field 0, so it is empty too.
        EXPECT_EQ(style.Name(), u"");
    }
}

TEST(StyleFile, EmptyLinesAreFields) {
    TempDir dir;
    const fs::path path = dir.path() / "gaps.style";
    // Between A and D, two empty lines become two empty fields, and the "\r" before the line feed
    // is removed from D. The empty line before the final line feed is a fifth, empty field; the
    // final line feed itself adds none.
    WriteContainer(path, std::u16string(kStyleFileHeader) + u"\nA\n\n\nD\r\n\n");
    CStyle style;
    std::u16string error;
    ASSERT_TRUE(style.Read(path, error)) << Utf8(error);
    EXPECT_EQ(style.Fields(), (std::vector<std::u16string>{u"A", u"", u"", u"D", u""}));
}

TEST(StyleFile, WrongHeaderIsRefusedWithTheShortenedPath) {
    TempDir dir;
    // The long file name pushes the full path past 40 characters, so the message has to shorten
    // it.
    const fs::path path = dir.path() / "a-rather-long-style-file-name-for-this-test.style";
    const std::u16string full = U16(path.string());
    ASSERT_GT(full.size(), 40u);
    // The expected shortening is the first 37 characters, trimmed, plus "...", so at most 40
    // characters.
    const std::u16string shortened = Trim(full.substr(0, 37)) + u"...";
    const std::u16string expected = FormatMessage(kCorruptPattern, {shortened});
    // Refused texts: a lower-case first letter, a trailing blank, a leading empty line, and an
    // empty file. The header must be exactly the first line.
    for (std::u16string text :
         {std::u16string(u"vellox .style file specification 1.0\nAPA\n"),
          std::u16string(u"Vellox .style file specification 1.0 \nAPA\n"),
          std::u16string(u"\nVellox .style file specification 1.0\nAPA\n"), std::u16string(u"")}) {
        WriteContainer(path, text);
        CStyle style({u"Previous"});
        std::u16string error;
        EXPECT_FALSE(style.Read(path, error));
        EXPECT_EQ(error, expected);
        EXPECT_TRUE(style.Fields().empty()); // Read empties the style first
    }
    // A short path is shown whole.
    const fs::path cwd = fs::current_path();
    // Working inside the folder keeps relative names under 40 characters, so they appear whole in
    // the messages.
    fs::current_path(dir.path());
    CStyle style;
    std::u16string error;
    EXPECT_FALSE(style.Read("x.style", error)); // missing: the container's own message
    EXPECT_EQ(error, u"File x.style could not be found.");
    // The file exists but has the wrong header, so the corrupt message names "bad.style" as given.
    WriteContainer("bad.style", u"Nonsense\n");
    EXPECT_FALSE(style.Read("bad.style", error));
    EXPECT_EQ(error, FormatMessage(kCorruptPattern, {u"bad.style"}));
    // Restores the working directory so that later tests resolve paths as before.
    fs::current_path(cwd);
}

TEST(StyleFile, NotAContainerIsRefused) {
    TempDir dir;
    const fs::path path = dir.path() / "plain.style";
    // Plain bytes, not written through the container writer, so the container layer refuses the
    // file before the header is checked, and its message names only the file.
    WriteFile(path, "Vellox .style file specification 1.0\nAPA\n");
    CStyle style;
    std::u16string error;
    EXPECT_FALSE(style.Read(path, error));
    EXPECT_EQ(error, u"File plain.style has invalid format");
}

TEST(StyleFile, WriteAndReadBack) {
    TempDir dir;
    const fs::path path = dir.path() / "round.style";
    std::vector<std::u16string> fields = Fields(25);
    // The values test a round trip: an empty field, a trailing space, blanks around the citation
    // kind, a backslash with a brace, and a character outside the basic plane held as a surrogate
    // pair.
    fields[3] = u"";
    fields[14] = u", ";
    fields[22] = u" CIT_NUM ";
    fields[23] = u"{\\super ";
    fields[24] = u"\u00e9\U0001F600";
    CStyle style(fields);
    std::u16string error;
    ASSERT_TRUE(style.Write(path, error)) << Utf8(error);
    // Write puts the header line and then one line per field, each ending with a line feed.
    std::u16string expected = std::u16string(kStyleFileHeader) + u"\n";
    for (const auto& field : fields) {
        expected += field + u"\n";
    }
    EXPECT_EQ(ReadContainer(path), expected);
    CStyle again;
    ASSERT_TRUE(again.Read(path, error)) << Utf8(error);
    // Reading back gives the same 25 fields, untrimmed.
    EXPECT_EQ(again.Fields(), fields);
    // Only the style file is left in the folder: the temporary file was renamed.
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"round.style"});
    // The written file can be read by others.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::others_read, fs::perms::others_read);

    // Writing again replaces the file.
    CStyle other({u"Other"});
    // One field replaces the 25 earlier ones; none of the old lines remain.
    ASSERT_TRUE(other.Write(path, error)) << Utf8(error);
    ASSERT_TRUE(again.Read(path, error));
    EXPECT_EQ(again.Fields(), std::vector<std::u16string>{u"Other"});
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"round.style"});

    CStyle empty;
    // With no fields, the file holds only the header line.
    ASSERT_TRUE(empty.Write(path, error));
    EXPECT_EQ(ReadContainer(path), std::u16string(kStyleFileHeader) + u"\n");
}

TEST(StyleFile, WriteFailureLeavesNothingBehind) {
    TempDir dir;
    CStyle style({u"APA"});
    std::u16string error;
    // The parent folder does not exist, so Write fails and fills the error.
    EXPECT_FALSE(style.Write(dir.path() / "missing" / "x.style", error));
    EXPECT_FALSE(error.empty());
    // A folder in the file's place: the rename fails, the old entry stays, no temporary remains.
    fs::create_directory(dir.path() / "taken.style");
    // A non-empty folder cannot be replaced by the rename.
    fs::create_directory(dir.path() / "taken.style" / "inside");
    error.clear();
    EXPECT_FALSE(style.Write(dir.path() / "taken.style", error));
    EXPECT_FALSE(error.empty());
    // Only the folder remains; no temporary file was left beside it.
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"taken.style"});
}

// ---- Manager --------------------------------------------------------------------------------

TEST(StyleMan, AddFindAndIndex) {
    CStyleMan styles;
    EXPECT_EQ(styles.GetCount(), 0);
    EXPECT_EQ(styles.GetAt(0), nullptr);
    EXPECT_EQ(styles.FindByName(u"APA"), nullptr);
    // AddFromFields returns the new index. "apa" becomes a separate entry even though its name
    // matches APA when case is ignored.
    EXPECT_EQ(styles.AddFromFields({u"APA", u"first"}), 0);
    EXPECT_EQ(styles.AddFromFields({u"Harvard"}), 1);
    EXPECT_EQ(styles.AddFromFields({u"apa", u"second"}), 2);
    // 40 fields are cut to 25, as SetFields does.
    EXPECT_EQ(styles.AddFromFields(Fields(40)), 3);
    EXPECT_EQ(styles.GetCount(), 4);
    EXPECT_EQ(styles.GetAt(3)->Fields().size(), 25u);
    EXPECT_EQ(styles.GetAt(-1), nullptr);
    EXPECT_EQ(styles.GetAt(4), nullptr);
    // Lookup ignores case and returns the first match: index 0, with "first", not the later "apa".
    ASSERT_NE(styles.FindByName(u"aPa"), nullptr);
    EXPECT_EQ(styles.FindByName(u"aPa")->GetField(1), u"first");
    EXPECT_EQ(styles.FindByName(u"HARVARD"), styles.GetAt(1));
    EXPECT_EQ(styles.FindByName(u"Vancouver"), nullptr);
    EXPECT_EQ(styles.FindByName(u""), nullptr);
    // The manager holds copies.
    std::vector<std::u16string> fields{u"Copy"};
    // The vector is passed and then changed afterwards. The stored name stays "Copy".
    styles.AddFromFields(fields);
    fields[0] = u"Changed";
    EXPECT_EQ(styles.GetAt(4)->Name(), u"Copy");
    // RemoveAll empties the manager, so the count drops back to 0.
    styles.RemoveAll();
    EXPECT_EQ(styles.GetCount(), 0);
}

// ---- Style list loader ----------------------------------------------------------------------

class StyleListTest : public ::testing::Test {
protected:
    // The loader reads this fixed file name from the folder it was given.
    void Write(std::u16string_view text) { WriteContainer(m_dir.path() / "Vxstyle.list.e", text); }
    std::vector<std::u16string> Names() const {
        std::vector<std::u16string> names;
        for (int i = 0; i < m_styles.GetCount(); ++i) {
            names.push_back(m_styles.GetAt(i)->Name());
        }
        return names;
    }

    TempDir m_dir;
    ManualLoop m_loop{ManualLoop::Clock::Virtual};
    ScriptedUi m_ui;
    CStyleMan m_styles;
    // Members are built in declaration order, and the loader holds the manager, loop, UI and
    // folder given to it, so it has to stay last. The virtual clock moves only when the test
    // advances it.
    StyleListLoader m_loader{m_styles, m_loop, m_ui, m_dir.path()};
};

TEST_F(StyleListTest, TwoHundredFiftyRecordsLoadInThreeTicks) {
    // The comment and the empty line before the first record are ignored.
    Write(u"$ The shipped styles\n\n" + NumberedRecords(0, 250));
    EXPECT_FALSE(m_loader.IsLoaded());
    // Start only arms a timer; nothing is read before the first tick.
    m_loader.Start();
    EXPECT_TRUE(m_loader.TimerPending());
    m_loop.AdvanceBy(499ms);
    EXPECT_EQ(m_styles.GetCount(), 0);
    EXPECT_EQ(m_loader.SliceCount(), 0);

    // The first tick, 500 ms after Start, adds up to 100 records and re-arms the timer, so exactly
    // one timer is pending.
    m_loop.AdvanceBy(1ms); // 500 ms after Start
    EXPECT_EQ(m_loader.SliceCount(), 1);
    EXPECT_EQ(m_loader.LastSliceCount(), 100);
    EXPECT_EQ(m_styles.GetCount(), 100);
    EXPECT_TRUE(m_loader.IsLoading());
    EXPECT_FALSE(m_loader.IsLoaded());
    EXPECT_TRUE(m_loader.TimerPending());
    EXPECT_EQ(m_loop.PendingTimers(), 1u);

    // Later ticks come 100 ms apart: 99 ms changes nothing, and the hundredth millisecond adds the
    // next 100 records.
    m_loop.AdvanceBy(99ms);
    EXPECT_EQ(m_styles.GetCount(), 100);
    m_loop.AdvanceBy(1ms);
    EXPECT_EQ(m_loader.SliceCount(), 2);
    EXPECT_EQ(m_styles.GetCount(), 200);
    // The third tick adds the last 50 (250 = 100 + 100 + 50), reaches the end of the file and
    // finishes without re-arming.
    m_loop.AdvanceBy(100ms);
    EXPECT_EQ(m_loader.SliceCount(), 3);
    EXPECT_EQ(m_loader.LastSliceCount(), 50);
    EXPECT_EQ(m_styles.GetCount(), 250);
    EXPECT_TRUE(m_loader.IsLoaded());
    EXPECT_FALSE(m_loader.IsLoading());
    EXPECT_FALSE(m_loader.TimerPending());
    EXPECT_EQ(m_loop.PendingTimers(), 0u);
    m_loop.AdvanceBy(10s);
    EXPECT_EQ(m_loader.SliceCount(), 3);

    // Every record arrived whole and in order, across the tick boundaries too.
    for (int i = 0; i < 250; ++i) {
        const CStyle* style = m_styles.GetAt(i);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->Fields(), (std::vector<std::u16string>{
                                       u"Style " + Num(i), u"Description " + Num(i), u"Generic"}));
    }
    EXPECT_TRUE(m_ui.Events().empty());
    // Loaded: further ticks and starts do nothing.
    m_loader.Start();
    EXPECT_FALSE(m_loader.TimerPending());
    m_loader.Tick();
    EXPECT_EQ(m_styles.GetCount(), 250);
}

TEST_F(StyleListTest, SliceBoundaries) {
    // A tick takes at most 100 records and notices the end of the file in the same tick. So 0 and
    // 100 records need one tick, 101 and 200 need two, and 201 needs three.
    for (const auto& [records, ticks] : std::vector<std::pair<int, int>>{
             {0, 1}, {1, 1}, {99, 1}, {100, 1}, {101, 2}, {200, 2}, {201, 3}}) {
        SCOPED_TRACE(records);
        // Each case gets a fresh manager and loader. They share the fixture's loop, UI and file,
        // which is rewritten before each Start.
        CStyleMan styles;
        StyleListLoader loader(styles, m_loop, m_ui, m_dir.path());
        Write(NumberedRecords(0, records));
        loader.Start();
        m_loop.AdvanceBy(10s);
        EXPECT_TRUE(loader.IsLoaded());
        EXPECT_EQ(styles.GetCount(), records);
        EXPECT_EQ(loader.SliceCount(), ticks);
    }
}

TEST_F(StyleListTest, LoadAllRunsEverySlice) {
    Write(NumberedRecords(0, 250));
    m_loader.Start();
    // LoadAll runs the remaining slices at once and cancels the pending timer; those slices still
    // count as ticks.
    m_loader.LoadAll();
    EXPECT_TRUE(m_loader.IsLoaded());
    EXPECT_FALSE(m_loader.TimerPending());
    EXPECT_EQ(m_loop.PendingTimers(), 0u);
    EXPECT_EQ(m_loader.SliceCount(), 3);
    EXPECT_EQ(m_styles.GetCount(), 250);
    EXPECT_EQ(m_styles.GetAt(249)->Name(), u"Style 249");
}

TEST_F(StyleListTest, RecordGrammar) {
    Write(u"ignored before the first record\n"
          u"Not a style\n"
          u"  <SE>  \n"
          u"  Padded name   $ a comment $ with dollars\n"
          u"\tTabbed\t\n"
          u"$ only a comment\n"
          u"\n"
          u"last$\n"
          u"<SE>\n"
          u"\n"
          u"   \n"
          u"\t\n"
          u"<SE>\n"
          u"<se>\n"
          u"Second\r\n"
          u"<SE>\n"
          u"$\n"
          u"<SE>\n"
          u"<SE>\n"
          u"Final");
    // A record starts at "  <SE>  " once trimmed. Each field is its line trimmed and then cut at
    // the first "$", so "Padded name   " keeps the blanks before the dollar, "\tTabbed\t" becomes
    // "Tabbed", and "last$" gives "last". The comment line and the empty line give empty fields.
    // The record of blank lines only is dropped, "<se>" is a field because the marker is
    // case-sensitive, "\r" is removed from "Second", and the "<SE>" followed directly by "<SE>"
    // has no lines and is dropped.
    m_loader.LoadAll();
    ASSERT_EQ(m_styles.GetCount(), 4);
    EXPECT_EQ(m_styles.GetAt(0)->Fields(),
              (std::vector<std::u16string>{u"Padded name   ", u"Tabbed", u"", u"", u"last"}));
    // "<se>" is a field, not a record start; the all-empty record was not added.
    EXPECT_EQ(m_styles.GetAt(1)->Fields(), (std::vector<std::u16string>{u"<se>", u"Second"}));
    // A comment line is a non-empty line: the record is added, its field is empty.
    EXPECT_EQ(m_styles.GetAt(2)->Fields(), (std::vector<std::u16string>{u""}));
    // The last record ends at the end of the file, without a line feed.
    EXPECT_EQ(m_styles.GetAt(3)->Fields(), (std::vector<std::u16string>{u"Final"}));
    EXPECT_TRUE(m_ui.Events().empty());
}

TEST_F(StyleListTest, RecordWithMoreThan25FieldsKeepsTheFirst25) {
    // 49 non-empty lines is still within the limit, so the record is added with its first 25 lines
    // in a single slice.
    std::u16string text = u"<SE>\n";
    for (int i = 0; i < 49; ++i) {
        text += u"line " + Num(i) + u"\n";
    }
    Write(text);
    m_loader.LoadAll();
    ASSERT_EQ(m_styles.GetCount(), 1);
    EXPECT_EQ(m_styles.GetAt(0)->Fields().size(), 25u);
    EXPECT_EQ(m_styles.GetAt(0)->GetField(24), u"line 24");
    EXPECT_EQ(m_loader.SliceCount(), 1);
}

TEST_F(StyleListTest, MoreThan49NonEmptyLinesEndTheTickAndDropTheRecord) {
    // The long record has 60 non-empty lines, with one empty line after each odd one. Empty lines
    // never run two in a row, so only the non-empty count can end it.
    std::u16string text = Record({u"Before"}) + u"<SE>\n";
    for (int i = 0; i < 60; ++i) {
        text += u"long " + Num(i) + u"\n" + (i % 2 ? u"\n" : u"");
    }
    text += Record({u"After"});
    Write(text);
    m_loader.Start();
    // The first tick adds "Before" and then stops when the long record passes 49 non-empty lines.
    // That record is dropped, only one style is added in the tick, and the timer stays armed.
    m_loop.AdvanceBy(500ms);
    EXPECT_EQ(m_loader.SliceCount(), 1);
    EXPECT_EQ(m_loader.LastSliceCount(), 1);
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"Before"});
    EXPECT_TRUE(m_loader.TimerPending());
    EXPECT_FALSE(m_loader.IsLoaded());
    // The second tick skips the rest of the long record up to the next start and adds "After".
    m_loop.AdvanceBy(100ms);
    EXPECT_EQ(m_loader.SliceCount(), 2);
    // The rest of the long record ("long 50" ...) was skipped, not made a record.
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Before", u"After"}));
    EXPECT_TRUE(m_loader.IsLoaded());
}

TEST_F(StyleListTest, MoreThan10EmptyLinesEndTheTickAndDropTheRecord) {
    // "Ten" has 10 empty lines in a row between two non-empty lines, the most allowed; "Eleven"
    // has 11.
    std::u16string ten = u"<SE>\nTen\n" + std::u16string(10, u'\n') + u"end of ten\n";
    std::u16string eleven = u"<SE>\nEleven\n" + std::u16string(11, u'\n') + u"end of eleven\n";
    // The 30 leading empty lines lie before any record and do not count.
    Write(std::u16string(30, u'\n') + ten + eleven + Record({u"After"}));
    m_loader.Start();
    m_loop.AdvanceBy(500ms);
    // Empty lines before the first record do not count; ten in a row are fine.
    EXPECT_EQ(m_loader.SliceCount(), 1);
    ASSERT_EQ(Names(), std::vector<std::u16string>{u"Ten"});
    // The ten empty lines are kept as fields: "Ten", ten empty fields and "end of ten" make 12.
    EXPECT_EQ(m_styles.GetAt(0)->Fields().size(), 12u);
    EXPECT_EQ(m_styles.GetAt(0)->GetField(11), u"end of ten");
    // The second tick resumes after the dropped "Eleven" record and adds "After".
    m_loop.AdvanceBy(100ms);
    EXPECT_EQ(m_loader.SliceCount(), 2);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Ten", u"After"}));
    EXPECT_TRUE(m_loader.IsLoaded());
}

TEST_F(StyleListTest, DroppedRecordsAtTheEndOfTheFile) {
    // 20 empty lines after the name exceed the limit of 10. The first tick drops the record and
    // ends, and the second finds the end of the file: two slices, no style and no message.
    Write(u"<SE>\nName\n" + std::u16string(20, u'\n'));
    m_loader.Start();
    m_loop.AdvanceBy(10s);
    EXPECT_TRUE(m_loader.IsLoaded());
    EXPECT_EQ(m_styles.GetCount(), 0);
    EXPECT_EQ(m_loader.SliceCount(), 2);
    EXPECT_TRUE(m_ui.Events().empty());
}

TEST_F(StyleListTest, MissingListFile) {
    // A style added before loading stays: a missing file adds nothing and removes nothing.
    m_styles.AddFromFields({u"Kept"});
    m_loader.Start();
    // The first tick reports the missing file through both the UI and Error(), and loading ends
    // for good; later ticks do not repeat the message.
    m_loop.AdvanceBy(500ms);
    EXPECT_TRUE(m_loader.IsLoaded());
    EXPECT_FALSE(m_loader.IsLoading());
    EXPECT_FALSE(m_loader.TimerPending());
    const std::u16string expected = u"There was an error while loading the style data.\n\nFile "
                                    u"Vxstyle.list.e could not be found.";
    EXPECT_EQ(m_ui.Texts("message"), std::vector<std::u16string>{expected});
    EXPECT_EQ(m_loader.Error(), expected);
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"Kept"});
    m_loop.AdvanceBy(10s);
    EXPECT_EQ(m_ui.Texts("message").size(), 1u);
}

TEST_F(StyleListTest, UnreadableListFile) {
    // Plain bytes rather than a container file, so opening fails with the container's
    // invalid-format message and loading still ends as loaded.
    WriteFile(m_dir.path() / "Vxstyle.list.e", "<SE>\nplain text\n");
    m_loader.LoadAll();
    EXPECT_TRUE(m_loader.IsLoaded());
    EXPECT_EQ(m_ui.Texts("message"),
              std::vector<std::u16string>{u"There was an error while loading the style "
                                          u"data.\n\nFile Vxstyle.list.e has invalid format"});
}

TEST_F(StyleListTest, EachAdditionGoesToTheDebugOutput) {
    // Three numbered records plus one whose only line is empty, so that last one is not added.
    Write(NumberedRecords(0, 3) + Record({u""}));
    // With the variable set, each added style prints "S_" and its count from 1 to standard error;
    // the dropped fourth record prints nothing. setenv and unsetenv are POSIX calls.
    setenv("BIBLIANT_DEBUG", "1", 1);
    ::testing::internal::CaptureStderr();
    m_loader.LoadAll();
    const std::string output = ::testing::internal::GetCapturedStderr();
    unsetenv("BIBLIANT_DEBUG");
    EXPECT_EQ(output, "S_1.\nS_2.\nS_3.\n");
}

TEST(StyleListDefaultFolder, ReadsTheListFromTheProgramFolder) {
    // Without a folder argument the loader reads from the program folder. The file is removed
    // afterwards so that other tests do not see it.
    const fs::path path = ProgramFolder() / "Vxstyle.list.e";
    WriteContainer(path, NumberedRecords(0, 2));
    ManualLoop loop(ManualLoop::Clock::Virtual);
    ScriptedUi ui;
    CStyleMan styles;
    StyleListLoader loader(styles, loop, ui);
    EXPECT_EQ(loader.ListPath(), path);
    loader.LoadAll();
    EXPECT_EQ(styles.GetCount(), 2);
    fs::remove(path);
    // An empty folder path leaves the bare file name, which resolves against the working
    // directory.
    StyleListLoader bare(styles, loop, ui, fs::path());
    EXPECT_EQ(bare.ListPath(), fs::path("Vxstyle.list.e"));
}

// ---- Default style --------------------------------------------------------------------------

class DefaultStyleTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    // The user data and program folders are shared by every test, so their entries are removed
    // before and after each one; the folders themselves stay.
    static void Clean() {
        for (const fs::path& folder : {UserDataFolder(), ProgramFolder()}) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                fs::remove_all(entry.path());
            }
        }
    }
    static void WriteStyle(const fs::path& path, std::vector<std::u16string> fields) {
        std::u16string error;
        ASSERT_TRUE(CStyle(std::move(fields)).Write(path, error)) << Utf8(error);
    }

    ManualLoop m_loop{ManualLoop::Clock::Virtual};
    ScriptedUi m_ui;
    // The context gives access to the default style, the style manager and the list loader used by
    // these tests.
    StyleContext m_context{m_loop, m_ui};
};

TEST_F(DefaultStyleTest, CandidatesLieInTheUserFolderThenTheProgramFolder) {
    // The name contains '/' and ':', which are escaped before the name is used as a file name; the
    // expected path has "@002F" and "@003A" in their place.
    m_context.SetUserName(u"jo/sm:th");
    // Loading tries the user's own file, then the shared file in the user folder, then the one in
    // the program folder. Saving uses only the two user-folder paths.
    EXPECT_EQ(
        m_context.DefaultStyleLoadCandidates(),
        (std::vector<fs::path>{UserDataFolder() / "jo@002Fsm@003Ath.style",
                               UserDataFolder() / "Vxdef.style", ProgramFolder() / "Vxdef.style"}));
    EXPECT_EQ(m_context.DefaultStyleSaveCandidates(),
              (std::vector<fs::path>{UserDataFolder() / "jo@002Fsm@003Ath.style",
                                     UserDataFolder() / "Vxdef.style"}));
    // An empty name drops the personal file from the list.
    m_context.SetUserName(u"");
    EXPECT_EQ(m_context.DefaultStyleSaveCandidates(),
              std::vector<fs::path>{UserDataFolder() / "Vxdef.style"});
    // By default the login name.
    StyleContext other(m_loop, m_ui);
    // Without SetUserName the context uses the login name, escaped the same way. The check is
    // skipped when the system gives no name.
    const std::u16string user = UserName();
    if (!user.empty()) {
        ASSERT_FALSE(other.DefaultStyleSaveCandidates().empty());
        EXPECT_EQ(other.DefaultStyleSaveCandidates().front(),
                  UserDataFolder() / Utf8(EscapeFieldText(user) + u".style"));
    }
}

TEST_F(DefaultStyleTest, SaveWithAnEmptyNameWritesNothing) {
    m_context.SetUserName(u"jo");
    // Saving needs a named default style. With no fields, and with an empty field 0, it returns
    // false, writes nothing and shows nothing.
    EXPECT_FALSE(m_context.SaveDefaultStyle());
    m_context.DefaultStyle().SetFields({u"", u"description"});
    EXPECT_FALSE(m_context.SaveDefaultStyle());
    EXPECT_TRUE(FilesIn(UserDataFolder()).empty());
    EXPECT_TRUE(FilesIn(ProgramFolder()).empty());
    EXPECT_TRUE(m_ui.Events().empty());
}

TEST_F(DefaultStyleTest, SaveWritesBothFilesIntoTheUserFolder) {
    m_context.SetUserName(u"jo");
    m_context.DefaultStyle().SetFields({u"Vancouver", u"Numbered"});
    // Both the personal and the shared file get the same fields, and the program folder is not
    // touched.
    EXPECT_TRUE(m_context.SaveDefaultStyle());
    EXPECT_EQ(FilesIn(UserDataFolder()), (std::vector<std::string>{"Vxdef.style", "jo.style"}));
    EXPECT_TRUE(FilesIn(ProgramFolder()).empty());
    for (const char* name : {"Vxdef.style", "jo.style"}) {
        CStyle style;
        std::u16string error;
        ASSERT_TRUE(style.Read(UserDataFolder() / name, error)) << Utf8(error);
        EXPECT_EQ(style.Fields(), (std::vector<std::u16string>{u"Vancouver", u"Numbered"}));
    }
    // A user name that is unknown writes the shared file only.
    Clean();
    m_context.SetUserName(u"");
    EXPECT_TRUE(m_context.SaveDefaultStyle());
    EXPECT_EQ(FilesIn(UserDataFolder()), std::vector<std::string>{"Vxdef.style"});
}

TEST_F(DefaultStyleTest, SaveFailureIsShownAndTheOtherFileStillWritten) {
    m_context.SetUserName(u"jo");
    // A non-empty folder in place of the personal file makes that write fail.
    fs::create_directories(UserDataFolder() / "jo.style" / "blocked");
    m_context.DefaultStyle().SetFields({u"APA"});
    // The result is still true because the shared file was written. The failure shows as a single
    // message that starts with the fixed text and continues with the error detail.
    EXPECT_TRUE(m_context.SaveDefaultStyle());
    const auto messages = m_ui.Texts("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind(u"There was an error saving the default style.\n", 0), 0u);
    EXPECT_GT(messages[0].size(),
              std::u16string(u"There was an error saving the default style.\n").size());
    CStyle shared;
    std::u16string error;
    EXPECT_TRUE(shared.Read(UserDataFolder() / "Vxdef.style", error));
    EXPECT_EQ(shared.Name(), u"APA");
}

TEST_F(DefaultStyleTest, LoadOrder) {
    m_context.SetUserName(u"jo");
    // No candidate file exists, so the call returns false and the default style keeps no name.
    EXPECT_FALSE(m_context.LoadDefaultStyle());
    EXPECT_EQ(m_context.DefaultStyle().Name(), u"");

    // Each candidate gets a different name, so the loaded name tells which file was read.
    WriteStyle(ProgramFolder() / "Vxdef.style", {u"Shipped"});
    WriteStyle(UserDataFolder() / "Vxdef.style", {u"Shared"});
    WriteStyle(UserDataFolder() / "jo.style", {u"Own"});
    // The first candidate that exists wins; removing them one by one uncovers the next.
    EXPECT_TRUE(m_context.LoadDefaultStyle());
    EXPECT_EQ(m_context.DefaultStyle().Name(), u"Own");
    fs::remove(UserDataFolder() / "jo.style");
    EXPECT_TRUE(m_context.LoadDefaultStyle());
    EXPECT_EQ(m_context.DefaultStyle().Name(), u"Shared");
    fs::remove(UserDataFolder() / "Vxdef.style");
    EXPECT_TRUE(m_context.LoadDefaultStyle());
    EXPECT_EQ(m_context.DefaultStyle().Name(), u"Shipped");
    fs::remove(ProgramFolder() / "Vxdef.style");
    // With no candidate left, the call returns false.
    EXPECT_FALSE(m_context.LoadDefaultStyle());
    EXPECT_EQ(m_context.DefaultStyle().Name(), u"Shipped"); // left as it was
    EXPECT_TRUE(m_ui.Events().empty());
}

TEST_F(DefaultStyleTest, UnreadableCandidateIsShownAndTheNextTried) {
    m_context.SetUserName(u"jo");
    // A container with a wrong header: the personal file is refused with a message, and the shared
    // one is read instead.
    WriteContainer(UserDataFolder() / "jo.style", u"Not a style file\nAPA\n");
    WriteStyle(UserDataFolder() / "Vxdef.style", {u"Shared"});
    EXPECT_TRUE(m_context.LoadDefaultStyle());
    EXPECT_EQ(m_context.DefaultStyle().Name(), u"Shared");
    // The path in the message is shortened to 40 characters, the same way as in Read's own error.
    const std::u16string path = U16((UserDataFolder() / "jo.style").string());
    EXPECT_EQ(m_ui.Texts("message"),
              std::vector<std::u16string>{
                  u"There was an error loading the default style.\n" +
                  FormatMessage(kCorruptPattern, {ShortenWithEllipsis(path, 40)})});
}

TEST_F(DefaultStyleTest, PersistsBetweenRuns) {
    m_context.SetUserName(u"jo");
    m_context.Styles().AddFromFields({u"APA", u"Author-date"});
    m_context.Styles().AddFromFields({u"Vancouver", u"Numbered"});
    // The name is matched ignoring case, and Vancouver's fields are copied into the default style.
    EXPECT_TRUE(m_context.ChooseStyle(u"vancouver"));
    // End saves the default style into the user folder, where the next context finds it.
    m_context.End();
    StyleContext next(m_loop, m_ui);
    next.SetUserName(u"jo");
    next.Start(); // loads the default style and arms the list loader
    EXPECT_EQ(next.DefaultStyle().Fields(),
              (std::vector<std::u16string>{u"Vancouver", u"Numbered"}));
    // The named default style is the formatting style.
    EXPECT_EQ(next.GetFormattingStyle().Name(), u"Vancouver");
    EXPECT_TRUE(next.Loader().TimerPending());
}

TEST_F(DefaultStyleTest, FormattingStyle) {
    EXPECT_EQ(&m_context.GetFormattingStyle(), &m_context.DefaultStyle()); // nothing at all
    m_context.Styles().AddFromFields({u"First"});
    m_context.Styles().AddFromFields({u"Second"});
    // An unnamed default style gives way to the manager's first style.
    EXPECT_EQ(&m_context.GetFormattingStyle(), m_context.Styles().GetAt(0));
    m_context.DefaultStyle().SetFields({u"", u"unnamed"});
    EXPECT_EQ(&m_context.GetFormattingStyle(), m_context.Styles().GetAt(0));
    m_context.DefaultStyle().SetFields({u"Mine"});
    // Once named, the default style takes precedence over the manager's styles.
    EXPECT_EQ(&m_context.GetFormattingStyle(), &m_context.DefaultStyle());
}

TEST_F(DefaultStyleTest, ChooseStyle) {
    m_context.Styles().AddFromFields({u"APA", u"from the list"});
    m_context.Styles().AddFromFields({u"Harvard"});
    // No match: the call returns false and the default style is not touched.
    EXPECT_FALSE(m_context.ChooseStyle(u"Vancouver"));
    EXPECT_EQ(m_context.DefaultStyle().Name(), u"");
    EXPECT_TRUE(m_context.ChooseStyle(u"apa"));
    EXPECT_EQ(m_context.DefaultStyle().Fields(),
              (std::vector<std::u16string>{u"APA", u"from the list"}));
    // The same name (with case): nothing is copied.
    m_context.DefaultStyle().SetFields({u"APA", u"edited"});
    EXPECT_FALSE(m_context.ChooseStyle(u"APA"));
    EXPECT_EQ(m_context.DefaultStyle().GetField(1), u"edited");
    // A name that differs only in case is copied.
    m_context.DefaultStyle().SetFields({u"apa", u"old"});
    EXPECT_TRUE(m_context.ChooseStyle(u"APA"));
    EXPECT_EQ(m_context.DefaultStyle().GetField(1), u"from the list");
    // The default style is a copy: changing it leaves the manager's style alone.
    m_context.DefaultStyle().SetFields({u"APA", u"changed"});
    EXPECT_EQ(m_context.Styles().GetAt(0)->GetField(1), u"from the list");
    // Index 1 is Harvard. Index 2 lies past the two styles, so that call returns false.
    EXPECT_TRUE(m_context.ChooseStyleAt(1));
    EXPECT_EQ(m_context.DefaultStyle().Name(), u"Harvard");
    EXPECT_FALSE(m_context.ChooseStyleAt(2));
}

// ---- Style chooser --------------------------------------------------------------------------

TEST_F(DefaultStyleTest, ChooserFillsSortedInBatchesOf100) {
    std::u16string list;
    for (int i = 0; i < 250; ++i) {
        // Names in no order, some in lower case.
        const int n = (i * 37) % 250;
        list += Record({(n % 3 ? u"style " : u"Style ") + Num(n)});
    }
    WriteContainer(ProgramFolder() / "Vxstyle.list.e", list);
    // An upper-case spelling of a list name, so the selection has to match ignoring case.
    m_context.DefaultStyle().SetFields({u"STYLE 7"});
    m_context.Loader().LoadAll();
    ASSERT_EQ(m_context.Styles().GetCount(), 250);

    StyleChooserModel chooser(m_context, m_loop, m_ui);
    std::vector<size_t> told; // the view is told the size after each batch
    chooser.onItemsAdded = [&] { told.push_back(chooser.Items().size()); };
    // Start fills the first 100 items at once and tells the view. Each later batch of 100 comes
    // 100 ms after the one before, on the loop's timer.
    chooser.Start();
    EXPECT_EQ(chooser.Items().size(), 100u);
    EXPECT_TRUE(chooser.IsFilling());
    m_loop.AdvanceBy(99ms);
    EXPECT_EQ(chooser.Items().size(), 100u);
    m_loop.AdvanceBy(1ms);
    EXPECT_EQ(chooser.Items().size(), 200u);
    m_loop.AdvanceBy(100ms);
    EXPECT_EQ(chooser.Items().size(), 250u);
    EXPECT_FALSE(chooser.IsFilling());
    EXPECT_EQ(told, (std::vector<size_t>{100, 200, 250}));
    EXPECT_EQ(m_loop.PendingTimers(), 0u);

    for (size_t i = 0; i < chooser.Items().size(); ++i) {
        const auto& item = chooser.Items()[i];
        const CStyle* style = m_context.Styles().GetAt(item.styleIndex);
        ASSERT_NE(style, nullptr);
        // Each item refers to a manager index. Its text is the case-converted name, e.g. "style 7"
        // shown as "Style 7", and items are sorted by folded text.
        EXPECT_EQ(item.text, ConvertCase(style->Name(), 0));
        EXPECT_TRUE(EqualsNoCase(item.text, style->Name()));
        if (i > 0) {
            EXPECT_LE(FoldCase(chooser.Items()[i - 1].text), FoldCase(item.text));
        }
    }
    // The default style's item is selected.
    ASSERT_GE(chooser.SelectedPosition(), 0);
    // "STYLE 7" selects the item for "style 7", and Confirm returns that style's manager index.
    EXPECT_EQ(chooser.Items()[static_cast<size_t>(chooser.SelectedPosition())].text, u"Style 7");
    EXPECT_EQ(m_context.Styles().GetAt(chooser.SelectedStyleIndex())->Name(), u"style 7");
    EXPECT_EQ(chooser.Confirm(), chooser.SelectedStyleIndex());
    EXPECT_TRUE(m_ui.Events().empty());
}

TEST_F(DefaultStyleTest, ChooserWaitsForTheListToLoad) {
    // 150 records take the loader two ticks, at 500 and 600 ms after its Start.
    WriteContainer(ProgramFolder() / "Vxstyle.list.e", NumberedRecords(0, 150));
    m_context.Loader().Start();
    StyleChooserModel chooser(m_context, m_loop, m_ui);
    int told = 0; // ticks that add nothing tell nothing
    chooser.onItemsAdded = [&] { ++told; };
    // The list is not loaded yet, so Start adds nothing and the chooser keeps filling while it
    // waits for the loader.
    chooser.Start();
    EXPECT_TRUE(chooser.Items().empty());
    EXPECT_TRUE(chooser.IsFilling());
    // Before the loader's first tick at 500 ms nothing is added, so the callback has not fired.
    m_loop.AdvanceBy(450ms);
    EXPECT_TRUE(chooser.Items().empty());
    EXPECT_TRUE(chooser.IsFilling());
    EXPECT_EQ(told, 0);
    // Once loading ends the chooser holds all 150 items, and no timer remains.
    m_loop.AdvanceBy(2s);
    EXPECT_TRUE(m_context.IsStyleListLoaded());
    EXPECT_EQ(chooser.Items().size(), 150u);
    EXPECT_GE(told, 1);
    EXPECT_FALSE(chooser.IsFilling());
    EXPECT_EQ(m_loop.PendingTimers(), 0u);
}

TEST_F(DefaultStyleTest, ChooserSelection) {
    // The order of addition makes "harvard" index 0, "APA" index 1 and "apa" index 2.
    m_context.Styles().AddFromFields({u"harvard"});
    m_context.Styles().AddFromFields({u"APA"});
    m_context.Styles().AddFromFields({u"apa"});
    m_context.Styles().AddFromFields({u"Vancouver"});
    // SetUp emptied the program folder, so there is no list file. Loading ends at once with the
    // missing-file message, which ClearEvents discards.
    m_context.Loader().SetFolder(ProgramFolder()); // no list file: loading ends at once
    m_context.Loader().LoadAll();
    m_ui.ClearEvents();

    StyleChooserModel none(m_context, m_loop, m_ui);
    // The default style has no name, so nothing is selected. Confirm returns nothing and shows one
    // message asking for a choice.
    none.Start();
    EXPECT_FALSE(none.IsFilling());
    ASSERT_EQ(none.Items().size(), 4u);
    EXPECT_EQ(none.Items()[0].text, u"APA");
    EXPECT_EQ(none.Items()[0].styleIndex, 1);
    EXPECT_EQ(none.Items()[1].styleIndex, 2); // equal texts keep the order they were added in
    EXPECT_EQ(none.Items()[2].text, u"Harvard");
    EXPECT_EQ(none.Items()[2].styleIndex, 0);
    EXPECT_EQ(none.Items()[3].text, u"Vancouver");
    EXPECT_EQ(none.SelectedPosition(), -1);
    EXPECT_EQ(none.Confirm(), std::nullopt);
    EXPECT_EQ(m_ui.Texts("message"),
              std::vector<std::u16string>{u"Please select the style you would like to use."});
    // Select takes a position in the items. Position 3 holds Vancouver, also manager index 3;
    // position 4 lies past the end and is refused, and -1 clears the selection.
    EXPECT_TRUE(none.Select(3));
    EXPECT_EQ(none.Confirm(), 3);
    EXPECT_FALSE(none.Select(4));
    EXPECT_TRUE(none.Select(-1));
    EXPECT_EQ(none.Confirm(), std::nullopt);

    // Two items match the default style's name: the first one added stays selected.
    m_context.DefaultStyle().SetFields({u"Apa"});
    StyleChooserModel twice(m_context, m_loop, m_ui);
    twice.Start();
    // "Apa" matches both APA and apa. The one added first, index 1 at position 0, is selected.
    EXPECT_EQ(twice.SelectedStyleIndex(), 1);
    EXPECT_EQ(twice.SelectedPosition(), 0);
    EXPECT_EQ(twice.Confirm(), 1);
}

} // namespace
