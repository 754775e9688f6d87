// Bibliant - personal reference manager.
// The journal list: normal form, lookups, the record rules of the list file, the stepwise
// loader, journal completion of articles and the shipped data files.
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "search/Journal.h"
#include "store/CEfileWriter.h"
#include "store/CTitle.h"
#include "store/journal_lookup.h"
#include "styles/Style.h"
#include "styles/StyleMan.h"
#include "styles/style_list.h"
#include "styles/text/string_tools.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <iostream>
#include <random>

using namespace vellox;
using namespace vellox::test;
using namespace std::chrono_literals;

namespace {

using Fields = std::array<std::u16string, 5>; // extra, title, abbreviation, ISSN, other name

// Gathers the five fields in the order of the Fields alias, so a whole entry compares as one
// array.
Fields FieldsOf(const CJournal& entry) {
    return {entry.Extra(), entry.Title(), entry.Abbreviation(), entry.Issn(), entry.OtherName()};
}

// Reads entries by index from 0 to Count()-1, so the result follows the manager's index order.
std::vector<Fields> Entries(const CJournalMan& journals) {
    std::vector<Fields> entries;
    for (int i = 0; i < journals.Count(); ++i) {
        entries.push_back(FieldsOf(*journals.Entry(i)));
    }
    return entries;
}

// Writes `text` through CEfileWriter, the container form the loader reads. A failure to create,
// write or close ends this helper with the error text in the failure message.
void WriteContainer(const std::filesystem::path& path, std::u16string_view text) {
    CEfileWriter writer(0);
    std::u16string error;
    ASSERT_TRUE(writer.Create(path, error)) << Utf8(error);
    ASSERT_TRUE(writer.WriteString(text));
    ASSERT_TRUE(writer.Close(error)) << Utf8(error);
}

// "<JE>" records numbered from `first`, each with five fields.
std::u16string Records(int count, int first = 0) {
    // Record i gets extra "x<i>", title "Title <i>", abbreviation "Abbr <i>", and "?" for ISSN and
    // other name. Records(2) therefore gives Title 0 and Title 1.
    std::u16string text;
    for (int i = first; i < first + count; ++i) {
        const std::u16string n = FromNumber(i);
        text += u"<JE>\nx" + n + u"\nTitle " + n + u"\nAbbr " + n + u"\n?\n?\n";
    }
    return text;
}

// A list file in a temporary program folder, loaded by a loader on a virtual clock.
class ListFixture : public ::testing::Test {
protected:
    // Writes the list under the loader's file name in this fixture's folder, replacing any earlier
    // file.
    void Write(std::u16string_view text) {
        WriteContainer(m_dir.path() / JournalListLoader::kFileName, text);
    }
    // Loads the whole file at once through the fixture's loader and expects no message to be
    // shown.
    std::vector<Fields> LoadAll(std::u16string_view text) {
        Write(text);
        m_loader.LoadAll();
        EXPECT_TRUE(m_ui.Texts("message").empty());
        return Entries(m_journals);
    }

    TempDir m_dir;
    CJournalMan m_journals;
    // A virtual clock, so timers fire only when the test advances time with AdvanceBy.
    ManualLoop m_loop{ManualLoop::Clock::Virtual};
    ScriptedUi m_ui;
    // Declared after the folder, manager, loop and UI it refers to; members are initialised in
    // declaration order, so those are built first.
    JournalListLoader m_loader{m_journals, m_loop, m_ui, m_dir.path()};
};

// Full stops become spaces, runs of spaces shrink to one and the ends are trimmed. So "J.Biol."
// gives "J Biol", and a name of only stops and spaces gives the empty form.
TEST(JournalNormalForm, FullStopsAndSpaces) {
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"J. Biol. Chem.", u"J Biol Chem"},
        {u"  J.Biol.  Chem ", u"J Biol Chem"},
        {u"Proc. Natl. Acad. Sci. U.S.A.", u"Proc Natl Acad Sci U S A"},
        {u". . .", u""},
    };
    for (const auto& [name, normal] : cases) {
        SCOPED_TRACE(Utf8(name));
        EXPECT_EQ(JournalNormalForm(name), normal);
    }
}

// Find brings the asked name to the same normal form and ignores case. So "JOURNAL OF BIOLOGICAL
// CHEMISTRY." matches the stored title.
TEST(JournalMan, FindComparesNormalFormsWithoutCase) {
    CJournalMan journals;
    ASSERT_TRUE(
        journals.Add(u"", u"Journal of Biological Chemistry", u"J Biol Chem", u"0021-9258", u""));
    ASSERT_TRUE(journals.Add(u"", u"Nature", u"", u"0028-0836", u""));
    for (std::u16string_view name :
         {u"J. Biol. Chem.", u"j biol  chem", u"JOURNAL OF BIOLOGICAL CHEMISTRY."}) {
        SCOPED_TRACE(Utf8(name));
        const CJournal* found = journals.Find(name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->Issn(), u"0021-9258");
    }
    // Nature's empty abbreviation is never a match, nor is a name that normalises to nothing.
    for (std::u16string_view name : {u"", u" . ", u"J Biol", u"Nature Genetics"}) {
        SCOPED_TRACE(Utf8(name));
        // "J Biol" and "Nature Genetics" show that only a whole normal form matches, not a prefix
        // of a stored name or a longer name that starts with one.
        EXPECT_EQ(journals.Find(name), nullptr);
    }
}

// Find tries every title first, then every abbreviation, then every other name. So "cell" finds
// entry 2 by its title even though entry 1, added first, has "Cell" as its abbreviation.
TEST(JournalMan, FindTriesTitleThenAbbreviationThenOtherName) {
    CJournalMan journals;
    ASSERT_TRUE(journals.Add(u"", u"Other Journal", u"Cell", u"1", u"Lancet"));
    ASSERT_TRUE(journals.Add(u"", u"Cell", u"Cell J", u"2", u""));
    ASSERT_TRUE(journals.Add(u"", u"Third", u"Lancet", u"3", u"Cell J."));
    ASSERT_TRUE(journals.Add(u"", u"Fourth", u"Fourth", u"4", u"The Fourth"));
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"cell", u"2"},       // title before an abbreviation
        {u"Lancet", u"3"},     // abbreviation before an other name
        {u"Cell J", u"2"},     // abbreviation before an other name
        {u"The Fourth", u"4"}, // other name
    };
    for (const auto& [name, issn] : cases) {
        SCOPED_TRACE(Utf8(name));
        const CJournal* found = journals.Find(name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->Issn(), issn);
    }
}

// 300 entries share 200 keys: keys 0 to 99 come twice (from n and n+200) and keys 100 to 199 once.
TEST(JournalMan, EqualKeysKeepFileOrderAndEveryEntryIsFound) {
    CJournalMan journals;
    // Keys arrive in random order, with equals among them.
    std::vector<int> numbers(300);
    for (int i = 0; i < 300; ++i) {
        numbers[i] = i;
    }
    // A fixed seed keeps the shuffled order the same on every run.
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
    for (int n : numbers) {
        const std::u16string key = FromNumber(n % 200);
        // Extra holds the full number, so the test can tell which of two equal-key entries Find
        // returned.
        ASSERT_TRUE(
            journals.Add(FromNumber(n), u"Title " + key, u"T." + key, u"", u"Other " + key));
    }
    ASSERT_EQ(journals.Count(), 300);
    // For each key, the expected entry is the first one with that key in shuffled order. Find must
    // return it whether asked by title, by the abbreviation's normal form "T <k>" or by other
    // name, in any case.
    for (int k = 0; k < 200; ++k) {
        // The first entry added with this key, whichever key is asked for.
        const int first =
            *std::find_if(numbers.begin(), numbers.end(), [k](int n) { return n % 200 == k; });
        const std::u16string key = FromNumber(k);
        for (const std::u16string& name : {u"title " + key, u"T " + key, u"OTHER " + key}) {
            SCOPED_TRACE(Utf8(name));
            const CJournal* found = journals.Find(name);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->Extra(), FromNumber(first));
        }
    }
    // After Clear, Count is 0, Entry(0) returns null and Find finds nothing.
    journals.Clear();
    EXPECT_EQ(journals.Count(), 0);
    EXPECT_EQ(journals.Entry(0), nullptr);
    EXPECT_EQ(journals.Find(u"Title 1"), nullptr);
}

// Each case gets a fresh manager and UI but shares the fixture's folder, clock and file name,
// rewriting the file.
TEST_F(ListFixture, RecordRules) {
    struct Case {
        const char* name;
        std::u16string_view file;
        std::vector<Fields> entries;
    };
    // Records of three and of five fields load. Fields are trimmed, a lone "?" becomes empty,
    // blank lines are skipped and the start line matches without case. Records of two or six
    // fields, and lines before the first <JE>, are dropped without a message, and the following
    // record still loads.
    const Case cases[] = {
        {"three fields", u"<JE>\nx\nTitle\nAbbr\n", {{u"x", u"Title", u"Abbr", u"", u""}}},
        {"five fields, ? empty, trimmed",
         u"  <je>  \n ? \n Title \n?\n 1234-5678\nOther\n",
         {{u"", u"Title", u"", u"1234-5678", u"Other"}}},
        {"empty lines ignored",
         u"<JE>\n\nx\n\n\nTitle\n \t \nAbbr\n\n",
         {{u"x", u"Title", u"Abbr", u"", u""}}},
        {"two fields dropped",
         u"<JE>\nx\nShort\n<JE>\nx\nTitle\nAbbr\n",
         {{u"x", u"Title", u"Abbr", u"", u""}}},
        {"six fields dropped",
         u"<JE>\n1\n2\n3\n4\n5\n6\n<JE>\nx\nTitle\nAbbr\n",
         {{u"x", u"Title", u"Abbr", u"", u""}}},
        {"lines before the first record",
         u"Title\nAbbr\n<JE>\nx\nTitle\nAbbr\n",
         {{u"x", u"Title", u"Abbr", u"", u""}}},
        {"no record at all", u"x\nTitle\nAbbr\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CJournalMan journals;
        ScriptedUi ui;
        JournalListLoader loader(journals, m_loop, ui, m_dir.path());
        Write(c.file);
        loader.LoadAll();
        EXPECT_TRUE(loader.Finished());
        EXPECT_TRUE(ui.Texts("message").empty());
        EXPECT_EQ(Entries(journals), c.entries);
    }
}

// A "?" abbreviation is stored empty, so asking for "?" finds nothing while the title still finds
// the entry.
TEST_F(ListFixture, QuestionMarkAbbreviationIsNeverFound) {
    LoadAll(u"<JE>\nx\nJournal of Tests\n?\n");
    EXPECT_NE(m_journals.Find(u"Journal of Tests"), nullptr);
    EXPECT_EQ(m_journals.Find(u"?"), nullptr);
}

// Start schedules the first step 500 ms ahead: at 499 ms nothing is loaded, and the step runs at
// 500 ms. Later steps follow each 100 ms advance.
TEST_F(ListFixture, StepsOfAHundredRecordsOnTheTimer) {
    Write(Records(250));
    m_loader.Start();
    m_loop.AdvanceBy(499ms);
    EXPECT_EQ(m_journals.Count(), 0);
    // Each step ends at its 100th record start, so that record is added by the next step.
    const int afterStep[] = {99, 199, 250};
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        m_loop.AdvanceBy(step == 0 ? 1ms : 100ms);
        EXPECT_EQ(m_journals.Count(), afterStep[step]);
        EXPECT_EQ(m_loader.Finished(), step == 2);
        // One timer stays pending between steps and none after the last, so a finished loader
        // leaves nothing on the loop.
        EXPECT_EQ(m_loop.PendingTimers(), step == 2 ? 0u : 1u);
    }
    EXPECT_EQ(m_loader.StepCount(), 3);
    // Entry 249 holds Title 249, so records are added in file order.
    EXPECT_EQ(m_journals.Entry(249)->Title(), u"Title 249");
    EXPECT_TRUE(m_ui.Texts("message").empty());
    // A finished loader does not start again.
    m_loader.Start();
    EXPECT_EQ(m_loop.PendingTimers(), 0u);
}

TEST_F(ListFixture, LongRecordsAndEmptyRunsEndTheStepAndAreDropped) {
    auto lines = [](int count, std::u16string_view line) {
        std::u16string text;
        for (int i = 0; i < count; ++i) {
            text += line;
            text += u'\n';
        }
        return text;
    };
    struct Case {
        const char* name;
        std::u16string middle; // after the record's three fields
        bool kept;
        int steps;
    };
    // The Long record has three fields plus `middle`. 3 + 46 = 49 field lines is too many but
    // stays within one step, while 3 + 47 = 50 ends the step. Eleven blank lines in a row also end
    // the step and drop the record, even when its fields continue after them.
    const Case cases[] = {
        {"49 field lines: too many fields, same step", lines(46, u"more"), false, 1},
        {"50 field lines end the step", lines(47, u"more"), false, 2},
        {"10 empty lines are ignored", lines(10, u""), true, 1},
        {"11 empty lines end the step", lines(11, u""), false, 2},
        {"11 empty lines then fields are skipped", lines(11, u"") + u"Abbr\n", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CJournalMan journals;
        ScriptedUi ui;
        JournalListLoader loader(journals, m_loop, ui, m_dir.path());
        // Two normal records always follow the Long one, so the loader must resume at the next
        // <JE> however the Long record ends.
        Write(u"<JE>\nx\nLong\nL\n" + c.middle + Records(2));
        loader.LoadAll();
        EXPECT_EQ(loader.StepCount(), c.steps);
        EXPECT_EQ(journals.Find(u"Long") != nullptr, c.kept);
        // The count is 3 when Long is kept and 2 when it is dropped. Title 1 is found in every
        // case.
        EXPECT_EQ(journals.Count(), c.kept ? 3 : 2);
        EXPECT_NE(journals.Find(u"Title 1"), nullptr);
    }
}

TEST_F(ListFixture, UnreadableFileIsReportedOnce) {
    struct Case {
        const char* name;
        std::string bytes; // empty: no file
        std::u16string reason;
    };
    // A missing file and a file that is not a container each give a reason naming the list file,
    // under the shared heading.
    const Case cases[] = {
        {"missing", "", u"File Vxjour2.list.e could not be found."},
        {"not a container", "plain text", u"File Vxjour2.list.e has invalid format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        if (!c.bytes.empty()) {
            WriteFile(folder.path() / JournalListLoader::kFileName, c.bytes);
        }
        CJournalMan journals;
        ScriptedUi ui;
        JournalListLoader loader(journals, m_loop, ui, folder.path());
        loader.Start();
        // The first advance runs the step that fails. The further 1000 ms adds no second message
        // and no pending timer, so the loader stops after reporting once.
        m_loop.AdvanceBy(500ms);
        m_loop.AdvanceBy(1000ms);
        EXPECT_TRUE(loader.Finished());
        EXPECT_EQ(ui.Texts("message"),
                  std::vector<std::u16string>{
                      u"There was an error while loading the journal list file.\n\n" + c.reason});
        EXPECT_EQ(journals.Count(), 0);
        EXPECT_EQ(m_loop.PendingTimers(), 0u);
    }
}

// Removes the process-wide lookup whatever the test's outcome.
struct LookupGuard {
    // Installs an empty lookup on destruction, so later tests get no journal completion even when
    // an assertion returns early.
    ~LookupGuard() { SetJournalLookup({}); }
};

TEST(JournalLookup, ArticleJournalIsCompletedFromTheList) {
    CJournalMan journals;
    ASSERT_TRUE(journals.Add(u"2985121R", u"The Journal of Biological Chemistry", u"J Biol Chem",
                             u"0021-9258", u""));
    // NLM's catalogue title with its place qualifier; the plain name is what gets filled in.
    ASSERT_TRUE(
        journals.Add(u"2985213R", u"Lancet (London, England)", u"Lancet", u"0140-6736", u"Lancet"));
    ASSERT_TRUE(journals.Add(u"0415227",
                             u"The Canadian Journal of Neurological Sciences. Le Journal Canadien "
                             u"Des Sciences Neurologiques",
                             u"Can J Neurol Sci", u"0317-1671",
                             u"Canadian Journal of Neurological Sciences"));
    LookupGuard guard;
    // From here on, setting an article's Journal field consults this manager and fills Journal,
    // Journal Abbreviation and ISSN from the matching entry.
    InstallJournalLookup(journals);
    struct Case {
        std::u16string_view typed;
        std::u16string_view journal, abbreviation, issn;
    };
    // The other name is written as the journal when present, so "Lancet (London, England)" becomes
    // "Lancet". Text after the name, such as year, volume and pages, still finds the entry. An
    // unknown journal comes back as "Journal of Unknown Results" and keeps the abbreviation and
    // ISSN set before.
    const Case cases[] = {
        {u"j. biol. chem. 1995; 270(3): 345-51", u"The Journal of Biological Chemistry",
         u"J Biol Chem", u"0021-9258"},
        {u"THE JOURNAL OF BIOLOGICAL CHEMISTRY", u"The Journal of Biological Chemistry",
         u"J Biol Chem", u"0021-9258"},
        {u"journal of unknown results", u"Journal of Unknown Results", u"Old Abbr", u"0000-0000"},
        {u"Lancet", u"Lancet", u"Lancet", u"0140-6736"},
        {u"Canadian Journal of Neurological Sciences", u"Canadian Journal of Neurological Sciences",
         u"Can J Neurol Sci", u"0317-1671"},
        {u"Can J Neurol Sci. 2001;28:1-5", u"Canadian Journal of Neurological Sciences",
         u"Can J Neurol Sci", u"0317-1671"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.typed));
        // A fresh article for each case. Its abbreviation and ISSN are set quietly beforehand, so
        // the test can see which fields the lookup replaced.
        std::unique_ptr<CTitle> article = CreateTitleByKeyword(u"article");
        ASSERT_NE(article, nullptr);
        article->SetFieldQuiet(u"Journal Abbreviation", u"Old Abbr");
        article->SetFieldQuiet(u"ISSN", u"0000-0000");
        std::u16string error;
        EXPECT_TRUE(article->SetField(u"Journal", c.typed, error));
        EXPECT_EQ(article->GetField(u"Journal"), c.journal);
        EXPECT_EQ(article->GetField(u"Journal Abbreviation"), c.abbreviation);
        EXPECT_EQ(article->GetField(u"ISSN"), c.issn);
    }
}

// ---- The shipped data files of the build tree --------------------------------------------

const std::filesystem::path kProgramFolder = VELLOX_BUILD_PROGRAM_DIR;

// The records of a shipped list: the line counts of each record after its start line.
std::vector<int> RecordSizes(const std::filesystem::path& path, std::u16string_view start) {
    // Counts trimmed, non-empty lines after each start line, which is matched without case. Lines
    // before the first start line are not counted, so there is one size per record.
    CEfileReader reader;
    std::u16string error;
    EXPECT_TRUE(reader.Open(path, error)) << Utf8(error);
    std::vector<int> sizes;
    std::u16string line;
    while (reader.ReadLine(line)) {
        const std::u16string text = Trim(line);
        if (EqualsNoCase(text, start)) {
            sizes.push_back(0);
        } else if (!text.empty() && !sizes.empty()) {
            ++sizes.back();
        }
    }
    return sizes;
}

// The loaded count must equal the number of <JE> records in the file, so every shipped record
// passes the record rules.
TEST(ShippedData, ListsLoadCompletely) {
    const std::vector<int> journalRecords = RecordSizes(kProgramFolder / "Vxjour2.list.e", u"<JE>");
    CJournalMan journals;
    ManualLoop loop(ManualLoop::Clock::Virtual);
    ScriptedUi ui;
    JournalListLoader loader(journals, loop, ui, kProgramFolder);
    loader.LoadAll();
    EXPECT_TRUE(ui.Texts("message").empty());
    EXPECT_EQ(static_cast<size_t>(journals.Count()), journalRecords.size());
    EXPECT_GT(journals.Count(), 0);
    const CJournal* jbc = journals.Find(u"J. Biol. Chem.");
    ASSERT_NE(jbc, nullptr);
    EXPECT_EQ(jbc->Issn(), u"0021-9258");
    // The names a journal is cited by are filled in, not NLM's catalogue titles; those still
    // find their entries.
    const struct {
        std::u16string_view name, plain;
    } plainNames[] = {
        {u"Lancet (London, England)", u"Lancet"},
        {u"BMJ (Clinical Research Ed.)", u"BMJ"},
        {u"The Canadian Journal of Neurological Sciences. Le Journal Canadien Des Sciences "
         u"Neurologiques",
         u"Canadian Journal of Neurological Sciences"},
        {u"Lancet", u"Lancet"},
        {u"BMJ", u"BMJ"},
        {u"Can J Neurol Sci", u"Canadian Journal of Neurological Sciences"},
    };
    for (const auto& c : plainNames) {
        SCOPED_TRACE(Utf8(c.name));
        const CJournal* entry = journals.Find(c.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->OtherName(), c.plain);
    }
    // A further abbreviation of a journal (NLM's ISO form) still completes it.
    const CJournal* iso = journals.Find(u"Acta Botan. Croat.");
    ASSERT_NE(iso, nullptr);
    EXPECT_EQ(iso->Abbreviation(), u"Acta Bot Croat");
    EXPECT_EQ(iso->Issn(), u"0365-0588");
    EXPECT_EQ(iso->OtherName(), u"Acta Botanica Croatica");
    // Counts entries with an extra value whose title ends in ')'. When the text before '(' has
    // more than one word, the entry must carry an other name; a one-word head such as "Bulletin"
    // is exempt.
    int qualified = 0;
    for (int i = 0; i < journals.Count(); ++i) {
        const CJournal* entry = journals.Entry(i);
        if (!entry->Extra().empty() && entry->Title().ends_with(u')')) {
            ++qualified; // an NLM title with a place qualifier
            // "Bulletin (British Arachnological Society)" needs its qualifier to be a name.
            const std::u16string head = Trim(entry->Title().substr(0, entry->Title().find(u'(')));
            if (head.find(u' ') != std::u16string::npos) {
                EXPECT_FALSE(entry->OtherName().empty()) << Utf8(entry->Title());
            }
        }
    }
    // More than 200 such qualified titles must be present.
    EXPECT_GT(qualified, 200);

    // The style list loads on the same loop and UI. Its count must match its <SE> records, and the
    // APA style must be among them.
    const std::vector<int> styleRecords = RecordSizes(kProgramFolder / "Vxstyle.list.e", u"<SE>");
    CStyleMan styles;
    StyleListLoader styleLoader(styles, loop, ui, kProgramFolder);
    styleLoader.LoadAll();
    EXPECT_TRUE(ui.Texts("message").empty());
    EXPECT_EQ(static_cast<size_t>(styles.GetCount()), styleRecords.size());
    EXPECT_NE(styles.FindByName(u"APA"), nullptr);

    // Web links are checked against their source table: one <WL> record for each line feed in
    // weblinks.tsv.
    const std::vector<int> links = RecordSizes(kProgramFolder / "Vxlink2.list.e", u"<WL>");
    const std::string source =
        ReadFile(std::filesystem::path(VELLOX_DATA_SOURCE_DIR) / "weblinks.tsv");
    EXPECT_EQ(links.size(), static_cast<size_t>(std::count(source.begin(), source.end(), '\n')));
    for (int size : links) {
        EXPECT_TRUE(size == 2 || size == 3) << size; // name, address and perhaps a category
    }

    // Prints the three counts and records them as test properties for the test report.
    std::cout << "shipped lists: " << journals.Count() << " journals, " << styles.GetCount()
              << " styles, " << links.size() << " web links\n";
    ::testing::Test::RecordProperty("journals", journals.Count());
    ::testing::Test::RecordProperty("styles", styles.GetCount());
    ::testing::Test::RecordProperty("weblinks", static_cast<int>(links.size()));
}

// Decodes the file by hand: two bytes per unit, low byte first, starting after the mark and
// splitting at each line feed.
TEST(ShippedData, ColdKeywordsAreSortedWithoutRegardToCase) {
    const std::string bytes = ReadFile(kProgramFolder / "COLD_KEYWORDS.dat");
    ASSERT_GE(bytes.size(), 2u);
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE"); // UTF-16 little-endian, with its byte-order mark
    std::vector<std::u16string> words(1);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        // Each byte is widened through unsigned char first, so a byte of 0x80 or more does not
        // sign-extend into the high bits.
        const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (c == u'\n') {
            words.emplace_back();
        } else {
            words.back() += c;
        }
    }
    ASSERT_FALSE(words.empty());
    // The split leaves an empty last piece only if the file ends with a line feed. That piece is
    // then dropped.
    ASSERT_TRUE(words.back().empty()); // every word ends with a line feed
    words.pop_back();
    // The word count is pinned at 174, so adding or removing a shipped word means changing this
    // number.
    EXPECT_EQ(words.size(), 174u);
    for (size_t i = 1; i < words.size(); ++i) {
        EXPECT_LT(FoldCase(words[i - 1]), FoldCase(words[i])) << Utf8(words[i]);
    }
    // A binary search with the same folded comparison finds each sample word. That holds only
    // because the list is sorted by that order.
    for (std::u16string_view word : {u"a", u"the", u"don't", u"yourselves"}) {
        EXPECT_TRUE(std::binary_search(
            words.begin(), words.end(), std::u16string(word),
            [](const auto& a, const auto& b) { return FoldCase(a) < FoldCase(b); }))
            << Utf8(word);
    }
}

// The APA entry of the style list must have the same fields as the separately shipped default
// style file.
TEST(ShippedData, DefaultStyleIsTheListsApaStyle) {
    CStyleMan styles;
    ManualLoop loop(ManualLoop::Clock::Virtual);
    ScriptedUi ui;
    StyleListLoader loader(styles, loop, ui, kProgramFolder);
    loader.LoadAll();
    const CStyle* apa = styles.FindByName(u"APA");
    ASSERT_NE(apa, nullptr);
    CStyle shipped;
    std::u16string error;
    ASSERT_TRUE(shipped.Read(kProgramFolder / "Vxdef.style", error)) << Utf8(error);
    EXPECT_EQ(shipped.Fields(), apa->Fields());
}

} // namespace
