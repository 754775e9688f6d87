// Bibliant - personal reference manager.
// Cold keywords (the word file and its search by halving) and the hot-term list (the terms of
// a title, their counts and order, and which titles count).
#include "platform/messages.h"
#include "search/cold_keywords.h"
#include "search/hot_terms.h"
#include "store/CTitle.h"
#include "styles/text/string_tools.h"
#include "support/test_support.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>

using namespace vellox;
using namespace vellox::test;

namespace {

// UTF-16LE bytes of `text`, with the byte-order mark when asked.
std::string Utf16Bytes(std::u16string_view text, bool mark = true) {
    // Each UTF-16 unit is written low byte first, so 'A' (0x0041) becomes the bytes 0x41, 0x00.
    // The two mark bytes go in front only when `mark` is true.
    std::string bytes = mark ? "\xFF\xFE" : "";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// A list loaded from a hand-made COLD_KEYWORDS.dat holding `text`.
class ColdFile {
public:
    // Writes the bytes under the list's file name in a fresh temporary folder and loads them at
    // once. A failed load or any error text fails the test that built the object.
    explicit ColdFile(std::u16string_view text, bool mark = true) {
        WriteFile(m_dir.path() / ColdKeywordList::kFileName, Utf16Bytes(text, mark));
        std::u16string error;
        EXPECT_TRUE(list.Load(m_dir.path(), error)) << Utf8(error);
        EXPECT_TRUE(error.empty());
    }
    // Public so that tests can query it directly or load further folders into it.
    ColdKeywordList list;

private:
    // Holds the temporary folder that contains the written file, for as long as the object lives.
    TempDir m_dir;
};

// Builds a plain CTitle from the stored "Title" text, authors and folder, and hands ownership to
// the caller. A text the record refuses fails the calling test through the EXPECT.
std::unique_ptr<CTitle> MakeTitle(std::u16string_view text, std::u16string_view folder = u"",
                                  std::vector<std::u16string> authors = {}) {
    auto title = std::make_unique<CTitle>();
    EXPECT_TRUE(title->SetStoredText(u"Title", text));
    title->SetAuthors(std::move(authors));
    title->SetFolder(std::u16string(folder));
    return title;
}

// Flattens the list into (text, count) pairs in the list's own order, so a whole list compares in
// one EXPECT_EQ.
std::vector<std::pair<std::u16string, std::size_t>> Entries(const HotTermList& list) {
    std::vector<std::pair<std::u16string, std::size_t>> entries;
    for (const HotTerm& term : list.Terms()) {
        entries.emplace_back(term.text, term.count);
    }
    return entries;
}

using Entry = std::pair<std::u16string, std::size_t>;
using EntryList = std::vector<Entry>;

// ---- Cold keywords -----------------------------------------------------------------------

TEST(ColdKeywords, LinesKeepFileOrderWithoutMarkAndLineEnds) {
    // Each case holds the file text, whether to write the mark, and the words Load must give in
    // file order.
    struct Case {
        const char* name;
        std::u16string text;
        bool mark;
        std::vector<std::u16string> words;
    };
    // In these cases a CR is removed wherever it stands, including inside "a\rnd". Empty lines
    // survive as empty words. Only a leading mark is dropped, so a U+FEFF later in the file stays
    // part of its word.
    const Case cases[] = {
        {"LF", u"and\nof\nthe\n", true, {u"and", u"of", u"the"}},
        {"CRLF, last line unended", u"and\r\nof\r\nthe", true, {u"and", u"of", u"the"}},
        {"stray CR inside a line", u"a\rnd\nof\n", true, {u"and", u"of"}},
        {"empty lines kept", u"\nand\n\nof\n", true, {u"", u"and", u"", u"of"}},
        {"no mark", u"and\nof\n", false, {u"and", u"of"}},
        {"only the first mark dropped", u"and\n\uFEFFof\n", true, {u"and", u"\uFEFFof"}},
        {"empty file", u"", true, {}},
    };
    // A fresh ColdFile for each case, so the words of one case never add to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColdFile file(c.text, c.mark);
        EXPECT_EQ(file.list.Words(), c.words);
    }
}

// A second Load on the same list appends the second file's words after the first's. The result is
// and, of, the rather than only the second file.
TEST(ColdKeywords, LoadingAppendsToTheList) {
    ColdFile file(u"and\nof\n");
    TempDir second;
    WriteFile(second.path() / ColdKeywordList::kFileName, Utf16Bytes(u"the\n"));
    std::u16string error;
    ASSERT_TRUE(file.list.Load(second.path(), error));
    EXPECT_EQ(file.list.Words(), (std::vector<std::u16string>{u"and", u"of", u"the"}));
}

TEST(ColdKeywords, FailuresGiveTheirTexts) {
    TempDir dir;
    std::u16string error;
    ColdKeywordList list;

    // The folder is still empty, so opening fails and the error text names the full path of the
    // file.
    EXPECT_FALSE(list.Load(dir.path(), error));
    EXPECT_EQ(error,
              u"Unable to open data file " + U16((dir.path() / "COLD_KEYWORDS.dat").string()));

    // A directory under the file's name gives the system's text for EISDIR instead of the
    // open-failure text.
    std::filesystem::create_directory(dir.path() / ColdKeywordList::kFileName);
    EXPECT_FALSE(list.Load(dir.path(), error));
    EXPECT_EQ(error, SystemErrorText(EISDIR));

    // An empty folder path gives a text that starts with the module-path message and a line break.
    EXPECT_FALSE(list.Load({}, error));
    EXPECT_TRUE(error.starts_with(u"Unable to obtain the module path name\n")) << Utf8(error);

    // Without a list no word is cold.
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Contains(u"the"));
}

// Every word of sorted lists of every length up to 9 is found in any case, and the words
// around and between them are not: the halving reaches every position.
TEST(ColdKeywords, HalvingFindsEveryWordOfASortedList) {
    // Nine words of mixed case, in order by folded spelling, so lookups must ignore case both in
    // the file and in the query.
    const std::vector<std::u16string> all = {u"Bb", u"dd", u"FF", u"hh", u"Jj",
                                             u"ll", u"nn", u"PP", u"rr"};
    // Lists of 0 through 9 words are tried, the empty list included, so the halving runs on every
    // odd and even size up to nine.
    for (std::size_t n = 0; n <= all.size(); ++n) {
        SCOPED_TRACE(n);
        std::u16string text;
        for (std::size_t i = 0; i < n; ++i) {
            text += all[i] + u"\n";
        }
        ColdFile file(text);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_TRUE(file.list.Contains(all[i]));
            EXPECT_TRUE(file.list.Contains(ToUpper(all[i])));
            EXPECT_TRUE(file.list.Contains(ToLower(all[i])));
        }
        // Each absent word sorts before, between or after listed ones: "aa" comes before "Bb" and
        // "ss" after "rr". The word "b" is a prefix of "Bb", and the empty word must also miss.
        for (std::u16string_view absent : {u"aa", u"cc", u"gg", u"kk", u"oo", u"ss", u"b", u""}) {
            EXPECT_FALSE(file.list.Contains(absent)) << Utf8(absent);
        }
    }
}

// Contains depends on the file being sorted. Here "zebra" is listed first, out of order, and is
// not found, while the two words that are in sorted order still are.
TEST(ColdKeywords, UnsortedFileMissesSomeListedWords) {
    ColdFile file(u"zebra\napple\nmango\n");
    EXPECT_TRUE(file.list.Contains(u"apple"));
    EXPECT_TRUE(file.list.Contains(u"mango"));
    EXPECT_FALSE(file.list.Contains(u"zebra"));
}

// The file the build ships: UTF-16LE with its mark, LF line ends, one word a line, sorted by
// folded spelling, so every word is found.
TEST(ColdKeywords, ShippedFileLoadsAndEveryWordIsFound) {
    // Reads the shipped file from the build's program folder, whose first two bytes must be the
    // UTF-16LE mark.
    const std::filesystem::path folder = VELLOX_BUILD_PROGRAM_DIR;
    const std::string bytes = ReadFile(folder / ColdKeywordList::kFileName);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");

    std::u16string error;
    // Loads into the process-wide list that IsColdKeyword consults. The loop then requires every
    // word to be non-empty, free of CR, LF and the mark, and found again when written in upper
    // case.
    ASSERT_TRUE(LoadColdKeywords(error, folder)) << Utf8(error);
    const std::vector<std::u16string> words = ColdKeywords().Words();
    ASSERT_GT(words.size(), 100u);
    for (std::size_t i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(Utf8(words[i]));
        EXPECT_FALSE(words[i].empty());
        EXPECT_EQ(words[i].find_first_of(u"\r\n\uFEFF"), std::u16string::npos);
        if (i > 0) {
            // Strict less-than rejects both words out of order and two words that fold to the same
            // spelling.
            EXPECT_LT(FoldCase(words[i - 1]), FoldCase(words[i]));
        }
        EXPECT_TRUE(IsColdKeyword(ToUpper(words[i])));
    }
    EXPECT_TRUE(IsColdKeyword(u"The"));
    EXPECT_FALSE(IsColdKeyword(u"Economics"));
}

// ---- Terms of a title ----------------------------------------------------------------------

constexpr char16_t kColdWords[] = u"about\nand\nfor\nof\nThe\nwith\n";

// Each case gives a title text, its authors, and the terms TitleTerms must return in order, judged
// against the small cold list below.
TEST(HotTerms, TermsOfATitle) {
    struct Case {
        const char* name;
        std::u16string title;
        std::vector<std::u16string> authors;
        std::vector<std::u16string> terms;
    };
    // Take "the economics of health in europe": "the" and "of" are cold, "in" is too short, and
    // the remaining words come back title-cased in text order. For authors, only the first one
    // gives a term, cut at its comma and tagged " (author)".
    const Case cases[] = {
        {"title-cased words, cold and short ones skipped",
         u"the economics of health in europe",
         {},
         {u"Economics", u"Health", u"Europe"}},
        {"numbers, years, ordinals and ranges are not terms",
         u"2nd edition: 1990s data, 21st century, 3rd wave, pp 12-34, 1990, 3D",
         {},
         {u"Edition", u"Data", u"Century", u"Wave"}},
        {"a three-letter word that is not cold is", u"Art and war", {}, {u"Art", u"War"}},
        {"hyphen inside a word, not at its edges",
         u"cross-linked well- -known COVID-19",
         {},
         {u"Cross-linked", u"Well", u"Known", u"COVID-19"}},
        {"a repeated word counts each time", u"Cancer, cancer", {}, {u"Cancer", u"Cancer"}},
        {"first author only, cut before the comma",
         u"",
         {u"Smith, J.", u"Jones, K."},
         {u"Smith (author)"}},
        {"quotes removed from a corporate author",
         u"",
         {u"\"World Health\", Geneva"},
         {u"World Health (author)"}},
        {"an author without a surname gives nothing", u"", {u" , J."}, {}},
    };
    // One cold list, loaded from kColdWords, serves every case. Its "The" still rules out "the" in
    // the first case, so cold lookup ignores case.
    ColdFile cold(kColdWords);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TitleTerms(*MakeTitle(c.title, u"", c.authors), cold.list), c.terms);
    }
}

// Only a journal article adds its Journal field, trimmed and tagged " (journal)". A blank Journal
// adds nothing, and a book whose Publisher holds the same text gets no such term.
TEST(HotTerms, JournalOfAnArticleOnly) {
    ColdFile cold(kColdWords);
    CJournalArticle article;
    article.SetStoredText(u"Title", u"Surgery");
    article.SetStoredText(u"Journal", u" Br J Surg ");
    EXPECT_EQ(TitleTerms(article, cold.list),
              (std::vector<std::u16string>{u"Surgery", u"Br J Surg (journal)"}));
    article.SetStoredText(u"Journal", u"  ");
    EXPECT_EQ(TitleTerms(article, cold.list), (std::vector<std::u16string>{u"Surgery"}));

    CBook book;
    book.SetStoredText(u"Title", u"Surgery");
    book.SetStoredText(u"Publisher", u"Br J Surg");
    EXPECT_EQ(TitleTerms(book, cold.list), (std::vector<std::u16string>{u"Surgery"}));
}

// HotTermSearchText strips a trailing " (author)" or " (journal)" tag so the entry can be searched
// as a plain name. An untagged entry comes back unchanged, and a tag on its own gives an empty
// text.
TEST(HotTerms, SearchTextOfAnEntry) {
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"Smith (author)", u"Smith"},
        {u"Br J Surg (journal)", u"Br J Surg"},
        {u"Economics", u"Economics"},
        {u"(journal)", u""},
    };
    for (const auto& [entry, search] : cases) {
        EXPECT_EQ(HotTermSearchText(entry), search) << Utf8(entry);
    }
}

// Counts as deleted only when the first folder component is "Deleted Items", in any case. A longer
// name, a nested "Deleted Items" or the empty root folder does not count.
TEST(HotTerms, DeletedItemsFolders) {
    const std::pair<std::u16string_view, bool> cases[] = {
        {u"Deleted Items\\", true},
        {u"deleted ITEMS\\2001\\", true},
        {u"Deleted Items Old\\", false},
        {u"Reviews\\Deleted Items\\", false},
        {u"", false},
    };
    for (const auto& [folder, deleted] : cases) {
        EXPECT_EQ(IsInDeletedItems(folder), deleted) << Utf8(folder);
    }
}

// ---- The list ------------------------------------------------------------------------------

TEST(HotTerms, CountsAndAlphabeticalOrder) {
    // Terms merge without regard to case and keep the spelling added first, so "Alpha" then
    // "ALPHA" make one entry "Alpha" with count 2. The empty term adds nothing. Order is
    // alphabetical without case, and "Smith" sorts before "Smith (author)" because it is a prefix.
    ColdFile cold(kColdWords);
    HotTermList list(cold.list);
    for (std::u16string_view term :
         {u"beta", u"Alpha", u"Smith (author)", u"gamma", u"ALPHA", u"Smith", u"", u"BETA"}) {
        list.AddTerm(term);
    }
    EXPECT_EQ(
        Entries(list),
        (EntryList{
            {u"Alpha", 2}, {u"beta", 2}, {u"gamma", 1}, {u"Smith", 1}, {u"Smith (author)", 1}}));
    // RemoveTerm matches without case and takes one count off. Gamma, at 1, leaves the list
    // altogether, Alpha drops from 2 to 1, and an unknown term is ignored.
    list.RemoveTerm(u"GAMMA");
    list.RemoveTerm(u"alpha");
    list.RemoveTerm(u"missing");
    EXPECT_EQ(Entries(list),
              (EntryList{{u"Alpha", 1}, {u"beta", 2}, {u"Smith", 1}, {u"Smith (author)", 1}}));
    // CountOf also ignores case, and gives 0 for a term that is no longer listed.
    EXPECT_EQ(list.CountOf(u"BETA"), 2u);
    EXPECT_EQ(list.CountOf(u"gamma"), 0u);
}

// A library loads in bulk, where words already counted are not title-cased again: the list,
// the spelling of each entry (that of its first word) and what the technical-words list
// learns must be those of counting title by title, also around acronyms that are learned
// half-way, words seen first in lower case, text in capitals, and titles (or learned words)
// with other than ASCII, which take the title-by-title way.
TEST(HotTerms, BulkCountingMatchesCountingTitleByTitle) {
    // The same titles are counted title by title and then between BeginBulk and EndBulk. The
    // resulting entries, and the technical words learned, must be equal in both runs.
    ColdFile cold(kColdWords);
    const std::u16string titles[] = {
        u"dna repair in mice",
        u"The role of DNA in mice",
        u"Mice and DNA and dna",
        u"mrna vaccines, mRNA and MRNA",
        u"HEART FAILURE IN THE UK",
        u"uk heart failure; Uk care",
        u"iphone apps for health",
        u"iPhone apps and the iphone",
        u"Cancer, cancer, 1990s data and COVID-19 in covid-19 wards",
        u"\u00c9conomie de la sant\u00e9 and health",
        u"economie and sante",
        u"",
        u"the \u00c9COLE study of health in the \u00e9cole",
        u"ecole and dna",
    };
    // Authors cycle with the title index, so title i gets authors[i % 3]: a personal author, then
    // none, then the quoted corporate author.
    const std::vector<std::u16string> authors[] = {{u"Smith, J."}, {}, {u"\"World Health\", x"}};
    struct Counted {
        std::vector<std::pair<std::u16string, std::size_t>> entries;
        std::vector<std::u16string> technical;
    };
    // ResetTechnicalWords runs first, so both runs learn from an empty technical-words list and
    // are compared from the same start.
    auto count = [&](bool bulk, bool takeSomeBack) {
        ResetTechnicalWords();
        HotTermList list(cold.list);
        if (bulk) {
            list.BeginBulk();
        }
        std::vector<std::unique_ptr<CTitle>> records;
        for (std::size_t i = 0; i < std::size(titles); ++i) {
            records.push_back(MakeTitle(titles[i], u"", authors[i % std::size(authors)]));
            list.TitleEntered(static_cast<int>(i), *records.back());
        }
        // Taking back titles 1 and 4 and re-counting title 6 from new text checks that leaving and
        // changing give the same result inside and outside bulk counting.
        if (takeSomeBack) {
            list.TitleLeft(1);
            list.TitleLeft(4);
            list.TitleChanged(6, *MakeTitle(u"android apps"));
        }
        if (bulk) {
            list.EndBulk();
        }
        return Counted{Entries(list), TechnicalWords()};
    };
    // Both variants run on both paths. Requiring more than ten entries shows the titles really
    // produced terms, so the equality is not between two empty lists.
    for (const bool takeSomeBack : {false, true}) {
        SCOPED_TRACE(takeSomeBack ? "some titles taken back" : "every title counted");
        const Counted one = count(false, takeSomeBack);
        const Counted bulk = count(true, takeSomeBack);
        EXPECT_EQ(bulk.entries, one.entries);
        EXPECT_EQ(bulk.technical, one.technical);
        EXPECT_GT(one.entries.size(), 10u);
    }
    // Resets again so that words learned here do not reach later tests in the same process.
    ResetTechnicalWords();
}

// AddTitleTerms adds every term of the title each time it is called, with no record of earlier
// calls. Two calls on "Cancer, cancer" give Cancer 4 and the author term 2, and each
// RemoveTitleTerms takes off exactly one title's worth until the list is empty.
TEST(HotTerms, AddAndRemoveTitleTermsApplyEveryTerm) {
    ColdFile cold(kColdWords);
    HotTermList list(cold.list);
    const auto title = MakeTitle(u"Cancer, cancer", u"", {u"Smith, J."});
    list.AddTitleTerms(*title);
    list.AddTitleTerms(*title);
    EXPECT_EQ(Entries(list), (EntryList{{u"Cancer", 4}, {u"Smith (author)", 2}}));
    list.RemoveTitleTerms(*title);
    EXPECT_EQ(Entries(list), (EntryList{{u"Cancer", 2}, {u"Smith (author)", 1}}));
    list.RemoveTitleTerms(*title);
    EXPECT_TRUE(list.Empty());
}

// Two titles share "Economics", giving it count 2. TitleLeft(0) removes only title 0's terms, so
// Health goes and Economics drops to 1.
TEST(HotTerms, TitlesSharingAWord) {
    ColdFile cold(kColdWords);
    HotTermList list(cold.list);
    list.TitleEntered(0, *MakeTitle(u"Economics of Health"));
    list.TitleEntered(1, *MakeTitle(u"Economics"));
    EXPECT_EQ(list.CountOf(u"Economics"), 2u);
    list.TitleLeft(0);
    EXPECT_EQ(Entries(list), (EntryList{{u"Economics", 1}}));
    list.TitleLeft(1);
    list.TitleLeft(1); // already gone: nothing to take back
    EXPECT_TRUE(list.Empty());
}

// A title in a folder under Deleted Items adds no terms and is not marked as counted.
TEST(HotTerms, DeletedItemsDoNotCount) {
    ColdFile cold(kColdWords);
    HotTermList list(cold.list);
    const auto kept = MakeTitle(u"Economics", u"Reviews\\", {u"Smith, J."});
    const auto deleted = MakeTitle(u"Economics", u"deleted items\\old\\");
    list.TitleEntered(0, *kept);
    list.TitleEntered(1, *deleted);
    EXPECT_EQ(Entries(list), (EntryList{{u"Economics", 1}, {u"Smith (author)", 1}}));
    EXPECT_FALSE(list.IsCounted(1));

    // Into the deleted items and back; moves that stay on one side change nothing.
    list.TitleMoved(0, *kept, u"Deleted Items\\");
    EXPECT_TRUE(list.Empty());
    list.TitleMoved(0, *kept, u"Deleted Items\\2001\\");
    EXPECT_TRUE(list.Empty());
    list.TitleMoved(0, *kept, u"Reviews\\");
    // Moving back out to "Reviews\\" adds Economics and the author term again. The next move, to
    // the root folder, stays on the counted side, so both counts remain at 1.
    list.TitleMoved(0, *kept, u"");
    EXPECT_EQ(Entries(list), (EntryList{{u"Economics", 1}, {u"Smith (author)", 1}}));

    list.TitleLeft(1); // a deleted title takes nothing out
    EXPECT_EQ(list.CountOf(u"Economics"), 1u);
}

// A title whose text changes while it counts ("/copy/1/" from a move, or an edit) takes back
// exactly what it added, leaving the other titles' counts alone.
TEST(HotTerms, TitleTakesBackWhatItAdded) {
    ColdFile cold(kColdWords);
    HotTermList list(cold.list);
    const auto copy = MakeTitle(u"Copy Editing");
    const auto moved = MakeTitle(u"Economics");
    list.TitleEntered(0, *copy);
    list.TitleEntered(1, *moved);
    // Title 1's text changes after it was counted. TitleLeft must still remove "Economics", which
    // is what the title added, rather than the terms of the new text, which would wrongly take
    // "Copy" from title 0.
    moved->SetStoredText(u"Title", u"/copy/1/Economics");
    list.TitleLeft(1);
    EXPECT_EQ(Entries(list), (EntryList{{u"Copy", 1}, {u"Editing", 1}}));

    // Reported twice, counted once.
    list.TitleEntered(0, *copy);
    EXPECT_EQ(list.CountOf(u"Copy"), 1u);

    // An edit re-counts from the new text; an uncounted title stays uncounted.
    copy->SetStoredText(u"Title", u"Finance");
    // Title 0 loses Copy and Editing and gains Finance. Index 2 was never entered, so "Banking" is
    // not added.
    list.TitleChanged(0, *copy);
    list.TitleChanged(2, *MakeTitle(u"Banking"));
    EXPECT_EQ(Entries(list), (EntryList{{u"Finance", 1}}));
}

// Clear drops both the entries and the record of counted indexes. Without the second, the new
// title 0 would be ignored as already counted, as a repeated TitleEntered is.
TEST(HotTerms, ClearEmptiesTheListAndTheCountedTitles) {
    ColdFile cold(kColdWords);
    HotTermList list(cold.list);
    list.TitleEntered(0, *MakeTitle(u"Economics"));
    list.Clear();
    EXPECT_TRUE(list.Empty());
    EXPECT_FALSE(list.IsCounted(0));
    // Index 0 now belongs to a title of the next library.
    list.TitleEntered(0, *MakeTitle(u"Finance"));
    EXPECT_EQ(Entries(list), (EntryList{{u"Finance", 1}}));
}

// A view that mirrors the list from the change reports alone ends up equal to it.
TEST(HotTerms, ChangeReportsLetAViewMirrorTheList) {
    ColdFile cold(kColdWords);
    HotTermList list(cold.list);
    std::vector<HotTerm> mirror;
    // Replays each report on `mirror`. Inserted and Counted read the entry now at `row`, Removed
    // erases it, Cleared empties the mirror and Rebuilt copies the whole list. The ASSERTs require
    // `row` to be in range at the moment of the report.
    list.SetChangeHandler([&](HotTermList::Change change, std::size_t row) {
        switch (change) {
        case HotTermList::Change::Inserted:
            ASSERT_LE(row, mirror.size());
            mirror.insert(mirror.begin() + static_cast<std::ptrdiff_t>(row), list.At(row));
            break;
        case HotTermList::Change::Counted:
            ASSERT_LT(row, mirror.size());
            mirror[row] = list.At(row);
            break;
        case HotTermList::Change::Removed:
            ASSERT_LT(row, mirror.size());
            mirror.erase(mirror.begin() + static_cast<std::ptrdiff_t>(row));
            break;
        case HotTermList::Change::Cleared:
            mirror.clear();
            break;
        case HotTermList::Change::Rebuilt:
            mirror = list.Terms();
            break;
        }
    });
    // Compares text and count row by row. An ASSERT inside the lambda returns only from the
    // lambda, not from the test.
    auto same = [&] {
        ASSERT_EQ(mirror.size(), list.Size());
        for (std::size_t i = 0; i < mirror.size(); ++i) {
            EXPECT_EQ(mirror[i].text, list.At(i).text);
            EXPECT_EQ(mirror[i].count, list.At(i).count);
        }
    };
    // Titles a and b share Iron and Water. Title c starts in Deleted Items, so it adds nothing
    // until it is moved out.
    const auto a = MakeTitle(u"Zinc and iron in water", u"", {u"Smith, J."});
    const auto b = MakeTitle(u"Iron ore, water", u"", {u"Adams, B."});
    const auto c = MakeTitle(u"Aluminium", u"Deleted Items\\");
    list.TitleEntered(0, *a);
    list.TitleEntered(1, *b);
    list.TitleEntered(2, *c);
    same();
    EXPECT_EQ(list.CountOf(u"Water"), 2u);
    // The mirror is checked after each stage: a moved into Deleted Items, then c moved out to
    // Metals, then b leaving. The end state holds only c's Aluminium.
    list.TitleMoved(0, *a, u"Deleted Items\\");
    same();
    list.TitleMoved(2, *c, u"Metals\\");
    list.TitleLeft(1);
    same();
    EXPECT_EQ(Entries(list), (EntryList{{u"Aluminium", 1}}));

    // A library's worth of titles counted in bulk gives the same list, reported once.
    int reports = 0;
    // The replacement handler accepts only Rebuilt, so no per-row report may arrive during bulk
    // counting.
    list.SetChangeHandler([&](HotTermList::Change change, std::size_t) {
        ++reports;
        EXPECT_EQ(change, HotTermList::Change::Rebuilt);
        mirror = list.Terms();
    });
    // Entering a and b and taking a back reaches the handler only once, at EndBulk. CountOf
    // already sees both titles before that point.
    list.BeginBulk();
    list.TitleEntered(0, *a);
    list.TitleEntered(1, *b);
    EXPECT_EQ(list.CountOf(u"water"), 2u); // readable while counting
    list.TitleLeft(0);
    list.EndBulk();
    EXPECT_EQ(reports, 1);
    same();
    // Aluminium remains from title 2, which the bulk run never touched. The other entries are b's
    // terms only, since a was taken back.
    EXPECT_EQ(
        Entries(list),
        (EntryList{
            {u"Adams (author)", 1}, {u"Aluminium", 1}, {u"Iron", 1}, {u"Ore", 1}, {u"Water", 1}}));
}

} // namespace
