// Bibliant - personal reference manager.
// The text of PDFs: the converter run (real pdftotext on real and generated PDFs, stub
// converters that hang or write nothing), the private text file, the DOI and keyword lookups
// in the text, the fallback title and the settings.
#include "online/online_settings.h"
#include "online/pdf_import.h"
#include "platform/config_store.h"
#include "search/cold_keywords.h"
#include "store/CTitle.h"
#include "support/pdf_maker.h"
#include "support/test_support.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vellox {
namespace {
namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::U16;
using test::Utf8;
using test::WriteFile;

// ---- The lookups in the text ------------------------------------------------------------------

// Records every query and answers it from `answer` (index of the query, query).
struct RecordingLookup {
    // Every query LookupByText passed, in the order it passed them.
    std::vector<std::u16string> queries;
    // Answers are record counts; tests use -1 for a search that could not run. By default every
    // query finds zero records.
    std::function<long long(size_t, const std::u16string&)> answer =
        [](size_t, const std::u16string&) { return 0LL; };
    // The closure captures this, so the recorder must outlive the lookup run. The index is taken
    // after the push, so the first query gets index 0.
    PdfLookup Lookup() {
        return [this](const std::u16string& query) {
            queries.push_back(query);
            return answer(queries.size() - 1, query);
        };
    }
};

// A cold-keyword list with `words` (sorted by their case-folded spelling), loaded from a real
// file as the program loads its own.
void LoadCold(ColdKeywordList& cold, const std::vector<std::u16string>& words) {
    TempDir dir;
    // Writes the list as UTF-16 little-endian, starting with the FF FE byte-order mark. Each code
    // unit is stored low byte first and each word ends in CR LF, so 'a' becomes the bytes 61 00.
    std::string bytes = "\xFF\xFE";
    for (const std::u16string& word : words) {
        for (const char16_t c : word + u"\r\n") {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
    }
    // The file gets the name ColdKeywordList expects, so Load finds it in the temporary folder,
    // which is removed only when dir goes out of scope.
    WriteFile(dir.path() / ColdKeywordList::kFileName, bytes);
    std::u16string error;
    // An ASSERT in a void helper returns only from the helper; the calling test goes on even if
    // loading failed.
    ASSERT_TRUE(cold.Load(dir.path(), error)) << Utf8(error);
}

// Asks for one word in the title or the author field; for example, Pair(u"Kwaa") gives "(Kwaa[ti]
// OR Kwaa[au])".
std::u16string Pair(const std::u16string& word) {
    return u"(" + word + u"[ti] OR " + word + u"[au])";
}

// Pairs are joined with " AND " and no separator before the first; an empty list gives an empty
// query.
std::u16string Query(const std::vector<std::u16string>& words) {
    std::u16string query;
    for (const std::u16string& word : words) {
        query += (query.empty() ? u"" : u" AND ") + Pair(word);
    }
    return query;
}

// Distinct keywords "Kwaa", "Kwab", ... (letters only, four characters and more).
std::vector<std::u16string> Keywords(size_t count) {
    // The third and fourth letters come from i / 26 and i % 26, so index 27 gives "Kwbb". Counts
    // up to 676 stay within a to z.
    std::vector<std::u16string> words;
    for (size_t i = 0; i < count; ++i) {
        words.push_back(u"Kw" + std::u16string(1, char16_t(u'a' + i / 26)) +
                        std::u16string(1, char16_t(u'a' + i % 26)));
    }
    return words;
}

std::string Join(const std::vector<std::u16string>& words) {
    // Each word is followed by one space, so the text ends in a space.
    std::string text;
    for (const std::u16string& word : words) {
        text += Utf8(word) + " ";
    }
    return text;
}

// In the same word as "doi", the DOI is upper-cased; taken from the next word, it keeps its case.
// Words such as DOING or DOIS are passed over. A DOI word whose next word lacks "10." ends the DOI
// phase. Punctuation around the number is cut off.
TEST(PdfDoiPhase, WordRules) {
    const struct {
        const char* name;
        std::string text;
        std::u16string doi; // empty: no DOI query
    } cases[] = {
        {"DOI and number in one word, comma after", "Title page doi:10.1000/abc.def, more",
         u"10.1000/ABC.DEF"},
        {"DOI: then the number, full stop after", "DOI: 10.1000/abc.def. next", u"10.1000/abc.def"},
        {"the next word keeps its case", "doi\r\n10.1/Mixed.Case", u"10.1/Mixed.Case"},
        {"DOING is passed over", "DOING well 10.1000/abc.def", u""},
        {"DOIS is passed over too", "DOIS 10.1/x", u""},
        {"DOING passed over, a later doi taken", "DOING doi 10.5555/x.y", u"10.5555/x.y"},
        {"no DOI word: a bare number is not taken", "see 10.1371/journal.pntd.0003350", u""},
        {"DOI and a next word without 10. end the phase", "DOI: see-below 10.1/x doi:10.2/y", u""},
        {"DOI at the end of the text", "text DOI", u""},
        {"DOI word with letters and digits", "PMDOI10.1/abc", u"10.1/ABC"},
        {"cut to the word characters", "doi:(10.1/x)", u"10.1/X"},
        {"tabs are trimmed", "\tDOI\t 10.3/q", u"10.3/q"},
        {"first 10. of the word", "DOI:10.1/10.2/a", u"10.1/10.2/A"},
        {"only 10. left", "doi:10.", u"10"},
        {"letters beyond ASCII upper-cased as windows-1252", "doi:10.1/\xe9t\xe9\x9a",
         u"10.1/\u00c9T\u00c9\u0160"},
    };
    const ColdKeywordList cold;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLookup recorder;
        // No CrossRef callback is passed, so only the PubMed lookup can answer.
        const PdfLookupResult result = LookupByText(c.text, recorder.Lookup(), cold);
        // Compared as UTF-8 so that a failure message is readable.
        EXPECT_EQ(Utf8(result.doi), Utf8(c.doi));
        if (c.doi.empty()) {
            EXPECT_TRUE(recorder.queries.empty());
        } else {
            ASSERT_EQ(recorder.queries.size(), 1u);
            EXPECT_EQ(Utf8(recorder.queries[0]), Utf8(c.doi));
        }
        // The default answer is zero records, so no case finds a record.
        EXPECT_FALSE(result.Found());
    }
}

// The DOI word follows a run of 63999, 64000 or 64001 bytes. It is read after the first two runs
// but not after the third, so the cut falls between a preceding word ending at byte 64000 and one
// ending at byte 64001.
TEST(PdfDoiPhase, OnlyWordsStartingWithinTheFirst64000BytesAreRead) {
    const ColdKeywordList cold;
    // The word before the DOI ends at byte 63999: the DOI word is still read.
    {
        RecordingLookup recorder;
        LookupByText(std::string(63999, 'y') + " doi:10.1/in", recorder.Lookup(), cold);
        EXPECT_EQ(recorder.queries, std::vector<std::u16string>{u"10.1/IN"});
    }
    {
        RecordingLookup recorder;
        LookupByText(std::string(64000, 'y') + " doi:10.1/in", recorder.Lookup(), cold);
        EXPECT_EQ(recorder.queries, std::vector<std::u16string>{u"10.1/IN"});
    }
    // Ending at byte 64001 it is past the limit.
    {
        RecordingLookup recorder;
        const PdfLookupResult result =
            LookupByText(std::string(64001, 'y') + " doi:10.1/out", recorder.Lookup(), cold);
        // Past the limit there is neither a query nor a DOI in the result.
        EXPECT_TRUE(recorder.queries.empty());
        EXPECT_TRUE(result.doi.empty());
    }
}

// A count of exactly one on the DOI query ends the lookup: none of the ten keywords is asked and
// the CrossRef callback never runs.
TEST(PdfDoiPhase, OneRecordFoundEndsTheLookup) {
    const ColdKeywordList cold;
    RecordingLookup recorder;
    recorder.answer = [](size_t, const std::u16string&) { return 1LL; };
    bool crossrefAsked = false;
    const PdfLookupResult result =
        LookupByText("doi:10.1000/abc " + Join(Keywords(10)), recorder.Lookup(), cold,
                     [&crossrefAsked](const std::u16string&) { return crossrefAsked = true; });
    EXPECT_EQ(result.how, PdfLookupResult::How::PubMedDoi);
    EXPECT_EQ(recorder.queries.size(), 1u);
    EXPECT_FALSE(crossrefAsked);
}

TEST(PdfDoiPhase, CrossrefIsAskedForTheDoiWhenPubMedGivesNoSingleRecord) {
    const ColdKeywordList cold;
    const std::string text = "In doi:10.1000/Phys.7 " + Join(Keywords(5));
    // PubMed answers none (0), several (3) or a failed search (-1). In each case CrossRef is asked
    // with the DOI, upper-cased because it was written in the "doi:" word.
    for (const long long pubmed : {0LL, 3LL, -1LL}) {
        SCOPED_TRACE(pubmed);
        // CrossRef saves the title: the lookup ends there.
        RecordingLookup recorder;
        recorder.answer = [pubmed](size_t, const std::u16string&) { return pubmed; };
        std::vector<std::u16string> asked;
        PdfLookupResult result =
            LookupByText(text, recorder.Lookup(), cold, [&asked](const std::u16string& doi) {
                asked.push_back(doi);
                return true;
            });
        // CrossRef saving the title ends the lookup with CrossRefDoi and no keyword query.
        EXPECT_EQ(result.how, PdfLookupResult::How::CrossRefDoi);
        EXPECT_EQ(asked, std::vector<std::u16string>{u"10.1000/PHYS.7"});
        EXPECT_EQ(recorder.queries, std::vector<std::u16string>{u"10.1000/PHYS.7"});

        // CrossRef knows nothing either: the keywords are asked, unless PubMed failed.
        RecordingLookup second;
        // Only the DOI query (index 0) gets the PubMed count under test; any keyword query finds
        // one record.
        second.answer = [pubmed](size_t index, const std::u16string&) {
            return index == 0 ? pubmed : 1LL;
        };
        result =
            LookupByText(text, second.Lookup(), cold, [](const std::u16string&) { return false; });
        // A failed PubMed search ends the lookup even after CrossRef says no. Zero or several
        // records let the keyword phase run; its first query holds the five Kw words, since "In"
        // and the DOI word are not keywords.
        if (pubmed < 0) {
            EXPECT_EQ(result.how, PdfLookupResult::How::NotFound);
            EXPECT_TRUE(result.searchFailed);
            EXPECT_EQ(second.queries.size(), 1u);
        } else {
            EXPECT_EQ(result.how, PdfLookupResult::How::Keywords);
            ASSERT_EQ(second.queries.size(), 2u);
            EXPECT_EQ(second.queries[1], Query(Keywords(5)));
        }
    }
}

TEST(PdfKeywordPhase, FiveKeywordsBringTheFirstQuery) {
    ColdKeywordList cold;
    // Neither cold word occurs in the text. "The", "of", "on" and "the" are too short, so the
    // first five longer words form the query. "Abstract" would be the sixth word and is never
    // reached, because the query finds one record.
    LoadCold(cold, {u"about", u"these"});
    RecordingLookup recorder;
    recorder.answer = [](size_t, const std::u16string&) { return 1LL; };
    const PdfLookupResult result = LookupByText(
        "The Influence of Temperature on the Solubility of Crystalline Polymers\nAbstract",
        recorder.Lookup(), cold);
    EXPECT_EQ(result.how, PdfLookupResult::How::Keywords);
    ASSERT_EQ(recorder.queries.size(), 1u);
    EXPECT_EQ(Utf8(recorder.queries[0]),
              "(Influence[ti] OR Influence[au]) AND (Temperature[ti] OR Temperature[au]) AND "
              "(Solubility[ti] OR Solubility[au]) AND (Crystalline[ti] OR Crystalline[au]) AND "
              "(Polymers[ti] OR Polymers[au])");
    // Counts only keyword queries; no DOI query ran here.
    EXPECT_EQ(result.keywordQueries, 1);
}

TEST(PdfKeywordPhase, WordsThatAreNotKeywordsArePassedOver) {
    ColdKeywordList cold;
    // Cold words match whatever their case, so "STUDY" and "influence" are dropped. Short words,
    // words with a digit, apostrophe, hyphen, comma or the byte \xef, and repeats of "Alpha" in
    // any case are all passed over. "bravo" is kept because "Bravo\tCharlie" was never a keyword.
    LoadCold(cold, {u"Influence", u"study"});
    RecordingLookup recorder;
    LookupByText("STUDY influence the and its Alpha1 na\xefve it's well-known x,y "
                 "Alpha ALPHA alpha Bravo\tCharlie bravo Delta Echo Foxtrot",
                 recorder.Lookup(), cold);
    // "Bravo\tCharlie" is one word holding a tab, not letters only.
    ASSERT_EQ(recorder.queries.size(), 1u);
    // Only five keywords qualify, so a single query runs even though it finds nothing.
    EXPECT_EQ(recorder.queries[0], Query({u"Alpha", u"bravo", u"Delta", u"Echo", u"Foxtrot"}));
}

// Each query that finds nothing drops the oldest word and adds the next, so seven keywords give
// the windows 0-4, 1-5 and 2-6, and then the words run out.
TEST(PdfKeywordPhase, NothingFoundSlidesTheWindow) {
    const ColdKeywordList cold;
    const std::vector<std::u16string> words = Keywords(7);
    RecordingLookup recorder;
    const PdfLookupResult result = LookupByText(Join(words), recorder.Lookup(), cold);
    EXPECT_FALSE(result.Found());
    EXPECT_EQ(recorder.queries,
              (std::vector<std::u16string>{Query({words.begin(), words.begin() + 5}),
                                           Query({words.begin() + 1, words.begin() + 6}),
                                           Query({words.begin() + 2, words.begin() + 7})}));
}

TEST(PdfKeywordPhase, SeveralFoundKeepsTheWordsAndTheNextOneNarrows) {
    const ColdKeywordList cold;
    const std::vector<std::u16string> words = Keywords(7);
    RecordingLookup recorder;
    // The answers are 3, then 0, then 1. Several found adds word 5 to the five, giving 0-5. That
    // finds nothing, so the six-word window slides to 1-6, which finds the one record.
    recorder.answer = [](size_t index, const std::u16string&) {
        return index == 0 ? 3LL : index == 1 ? 0LL : 1LL;
    };
    const PdfLookupResult result = LookupByText(Join(words), recorder.Lookup(), cold);
    EXPECT_EQ(result.how, PdfLookupResult::How::Keywords);
    // Three found: one query per new word, not the same query again.
    EXPECT_EQ(recorder.queries,
              (std::vector<std::u16string>{Query({words.begin(), words.begin() + 5}),
                                           Query({words.begin(), words.begin() + 6}),
                                           Query({words.begin() + 1, words.begin() + 7})}));
    EXPECT_EQ(result.keywordQueries, 3);
}

TEST(PdfKeywordPhase, ThirtyOneFailedQueriesEndTheLookup) {
    const ColdKeywordList cold;
    // Zero and several records both count as failed queries. Of 60 keywords only 31 queries run;
    // the lookup then ends not found, and searchFailed stays false.
    for (const long long answer : {0LL, 2LL}) {
        SCOPED_TRACE(answer);
        RecordingLookup recorder;
        recorder.answer = [answer](size_t, const std::u16string&) { return answer; };
        const PdfLookupResult result = LookupByText(Join(Keywords(60)), recorder.Lookup(), cold);
        EXPECT_FALSE(result.Found());
        EXPECT_FALSE(result.searchFailed);
        EXPECT_EQ(recorder.queries.size(), 31u);
        EXPECT_EQ(result.keywordQueries, 31);
    }
    // The 31st query may still find the record.
    RecordingLookup recorder;
    // Index 30 is the 31st query, the last one allowed.
    recorder.answer = [](size_t index, const std::u16string&) { return index == 30 ? 1LL : 0LL; };
    EXPECT_TRUE(LookupByText(Join(Keywords(60)), recorder.Lookup(), cold).Found());
    EXPECT_EQ(recorder.queries.size(), 31u);
}

TEST(PdfKeywordPhase, ASearchThatCannotRunEndsTheLookupAtOnce) {
    const ColdKeywordList cold;
    RecordingLookup recorder;
    // A count of -1 ends the keyword phase at its first query and sets searchFailed.
    recorder.answer = [](size_t, const std::u16string&) { return -1LL; };
    const PdfLookupResult result = LookupByText(Join(Keywords(60)), recorder.Lookup(), cold);
    EXPECT_FALSE(result.Found());
    EXPECT_TRUE(result.searchFailed);
    EXPECT_EQ(recorder.queries.size(), 1u);
}

TEST(PdfKeywordPhase, StartsAgainFromTheTopAfterTheDoiQuery) {
    const ColdKeywordList cold;
    const std::vector<std::u16string> words = Keywords(5);
    RecordingLookup recorder;
    // The DOI sits between keywords 1 and 2. The keyword phase reads from the top of the text, so
    // its query holds all five keywords, including the two before the DOI. "10.7/z" keeps its case
    // because it is the next word.
    LookupByText(Utf8(words[0]) + " " + Utf8(words[1]) + " DOI: 10.7/z " + Utf8(words[2]) + " " +
                     Utf8(words[3]) + " " + Utf8(words[4]),
                 recorder.Lookup(), cold);
    EXPECT_EQ(recorder.queries, (std::vector<std::u16string>{u"10.7/z", Query(words)}));
}

// ---- Text extraction -------------------------------------------------------------------------

std::string ExtractedText(const fs::path& pdf, const PdfImportSettings& settings,
                          ExtractStatus& status) {
    // PdfTextFile provides a new temporary file; Valid() checks that it was created.
    PdfTextFile text;
    EXPECT_TRUE(text.Valid());
    // The file is read back whatever the status, so a run that failed gives whatever the file then
    // holds.
    status = ExtractText(pdf, text.Path(), settings);
    return ReadFile(text.Path());
}

bool ProcessGone(pid_t pid) {
    // Gone, or a zombie waiting for whoever adopted it.
    if (kill(pid, 0) != 0 && errno == ESRCH) {
        return true;
    }
    // The third field of /proc/<pid>/stat is the state letter, and "Z" marks a process that has
    // ended but is not yet reaped. If the file cannot be read, state stays empty and the result is
    // false.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    stat >> pidText >> name >> state;
    return state == "Z";
}

fs::path WriteScript(const fs::path& path, const std::string& body) {
    WriteFile(path, "#!/bin/sh\n" + body);
    // owner_all sets the mode to exactly 0700, so the script can be run by its owner.
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

TEST(PdfExtractText, CorpusPdfs) {
    const fs::path dir = test::CorpusDir("pdf");
    // Default settings, so the real pdftotext runs. With the default zero answers, each text goes
    // through the whole DOI and keyword phases.
    const PdfImportSettings settings;
    const ColdKeywordList cold;
    const struct {
        const char* file;
        ExtractStatus status;
        const char* holds;
        std::u16string doi; // the DOI query of the text; empty: none
    } cases[] = {
        // The DOI stands alone, without the word DOI: the DOI phase does not take it.
        {"zotero_recognizePDF_test_DOI.pdf", ExtractStatus::Extracted,
         "10.1371/journal.pntd.0003350", u""},
        {"jabref_2024_SPLC_Becker.pdf", ExtractStatus::Extracted,
         "https://doi.org/10.1145/3646548.3672587", u"10.1145/3646548.3672587"},
        // The line ends after "doi:10.1088/": the DOI is cut there.
        {"jabref_tua3i2refpage.pdf", ExtractStatus::Extracted, "doi:10.1088/", u"10.1088"},
        {"jabref_LNCS-minimal.pdf", ExtractStatus::Extracted, "", u""},
        {"refextract_1805.05865.pdf", ExtractStatus::Extracted, "", u""},
        {"jabref_encrypted.pdf", ExtractStatus::NoText, "", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ExtractStatus status{};
        const std::string text = ExtractedText(dir / c.file, settings, status);
        EXPECT_EQ(status, c.status);
        // An empty holds string is found in any text, so those cases check only the status and the
        // DOI.
        EXPECT_NE(text.find(c.holds), std::string::npos);
        RecordingLookup recorder;
        const PdfLookupResult result = LookupByText(text, recorder.Lookup(), cold);
        EXPECT_EQ(Utf8(result.doi), Utf8(c.doi));
        if (!c.doi.empty()) {
            ASSERT_FALSE(recorder.queries.empty());
            EXPECT_EQ(recorder.queries[0], c.doi);
        }
        // At most one DOI query plus 31 keyword queries.
        EXPECT_LE(recorder.queries.size(), 32u);
    }
}

TEST(PdfExtractText, AGeneratedPdfGivesItsTextAndItsDoi) {
    TempDir dir;
    // A file name holding a space and parentheses must still reach the converter.
    const fs::path pdf = dir.path() / "known (1).pdf";
    test::WriteMinimalPdf(pdf, {"The Influence of Temperature on the Solubility",
                                "of Crystalline Polymers", "doi:10.1000/abc.def, (c) 2024"});
    ExtractStatus status{};
    const std::string text = ExtractedText(pdf, PdfImportSettings{}, status);
    ASSERT_EQ(status, ExtractStatus::Extracted);
    EXPECT_NE(text.find("Crystalline Polymers"), std::string::npos) << text;

    RecordingLookup recorder;
    const ColdKeywordList cold;
    LookupByText(text, recorder.Lookup(), cold);
    // Zero answers let the lookup go past the DOI query. The DOI loses its trailing comma and is
    // upper-cased, and the keyword query skips the short words "The", "on", "the" and "of".
    ASSERT_GE(recorder.queries.size(), 2u);
    EXPECT_EQ(recorder.queries[0], u"10.1000/ABC.DEF");
    EXPECT_EQ(recorder.queries[1],
              Query({u"Influence", u"Temperature", u"Solubility", u"Crystalline", u"Polymers"}));
}

TEST(PdfExtractText, AnEncryptedPdfGivesNoText) {
    TempDir dir;
    const fs::path plain = dir.path() / "plain.pdf", locked = dir.path() / "locked.pdf";
    test::WriteMinimalPdf(plain, {"Secret words of a locked paper"});
    // Needs qpdf on the search path. It writes a copy encrypted with a user password and a 256-bit
    // key, which the converter cannot read without the password.
    const std::string command =
        "qpdf --encrypt user-pw owner-pw 256 -- '" + plain.string() + "' '" + locked.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ExtractStatus status{};
    EXPECT_EQ(ExtractedText(locked, PdfImportSettings{}, status), "");
    EXPECT_EQ(status, ExtractStatus::NoText);
}

TEST(PdfExtractText, AMissingConverterCannotStart) {
    TempDir dir;
    const fs::path pdf = dir.path() / "a.pdf";
    test::WriteMinimalPdf(pdf, {"words"});
    PdfImportSettings settings;
    // The three names are a program on no search path, an absolute path to nothing, and an empty
    // string.
    for (const std::string& converter : {std::string("bibliant-no-such-converter"),
                                         (dir.path() / "absent").string(), std::string()}) {
        SCOPED_TRACE(converter);
        settings.converter = converter;
        ExtractStatus status{};
        ExtractedText(pdf, settings, status);
        EXPECT_EQ(status, ExtractStatus::ConverterMissing);
    }
    // A file that is not a program cannot be started either.
    WriteFile(dir.path() / "not-a-program", "text");
    settings.converter = (dir.path() / "not-a-program").string();
    ExtractStatus status{};
    ExtractedText(pdf, settings, status);
    EXPECT_EQ(status, ExtractStatus::ConverterMissing);
}

TEST(PdfExtractText, TheConverterGetsBothPathsAsTheyAreWithoutAShell) {
    TempDir dir;
    // The name holds quotes, $(...), backticks and ';'. A shell would run "touch pwned" from it,
    // so a missing pwned file shows that no shell ran.
    const fs::path pdf = dir.path() / "a \"b\" $(touch pwned) `x`;'c'.pdf";
    WriteFile(pdf, "not read");
    PdfImportSettings settings;
    settings.converter =
        WriteScript(dir.path() / "conv", "printf '%s|%s|%s' \"$#\" \"$1\" \"$2\" > \"$2\"\n")
            .string();
    PdfTextFile text;
    EXPECT_EQ(ExtractText(pdf, text.Path(), settings), ExtractStatus::Extracted);
    EXPECT_EQ(ReadFile(text.Path()), "2|" + pdf.string() + "|" + text.Path().string());
    EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));

    // A relative path that starts with "-" is not taken for an option.
    EXPECT_EQ(ExtractText("-v.pdf", text.Path(), settings), ExtractStatus::Extracted);
    // The relative name reaches the converter as "./-v.pdf", so it reads as a path and not as an
    // option.
    EXPECT_EQ(ReadFile(text.Path()), "2|./-v.pdf|" + text.Path().string());
}

TEST(PdfExtractText, AConverterThatWritesNothingGivesNoTextEvenOverAnOldText) {
    TempDir dir;
    PdfImportSettings settings;
    settings.converter = WriteScript(dir.path() / "conv", "exit 0\n").string();
    PdfTextFile text;
    // Text left from an earlier PDF must not be taken for this one. The file comes back empty with
    // NoText, so an empty file after the run means no text.
    WriteFile(text.Path(), "the text of an earlier PDF");
    EXPECT_EQ(ExtractText(dir.path() / "a.pdf", text.Path(), settings), ExtractStatus::NoText);
    EXPECT_EQ(ReadFile(text.Path()), "");
}

// A converter that sleeps in a child of its own, writing both process ids first.
fs::path HangingConverter(const fs::path& dir) {
    const fs::path ids = dir / "ids";
    // The script starts sleep in the background and writes its own id ($$) and the sleeper's id
    // ($!) to a .tmp file, then renames it. A reader therefore never sees half-written ids. wait
    // keeps the script alive as long as the sleep.
    return WriteScript(dir / "hang", "sleep 30 &\necho $$ $! > '" + ids.string() + ".tmp'\nmv '" +
                                         ids.string() + ".tmp' '" + ids.string() + "'\nwait\n");
}

void ExpectBothGone(const fs::path& dir) {
    // The ids are written within moments of the start.
    for (int i = 0; i < 200 && !fs::exists(dir / "ids"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::istringstream ids(ReadFile(dir / "ids"));
    pid_t script = 0, sleeper = 0;
    ids >> script >> sleeper;
    ASSERT_GT(script, 0);
    ASSERT_GT(sleeper, 0);
    // The script must be fully gone, not a zombie, so ExtractText itself must have reaped it.
    EXPECT_TRUE(kill(script, 0) != 0 && errno == ESRCH) << "the converter was not reaped";
    bool gone = false;
    // The sleeper was not the caller's child, so being a zombie counts as gone; it gets up to 2 s.
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = ProcessGone(sleeper);
        if (!gone) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_TRUE(gone) << "the converter's child still runs";
    if (!gone) {
        // Kills a surviving sleeper so it does not outlive the test.
        kill(sleeper, SIGKILL);
    }
}

TEST(PdfExtractText, AHangingConverterIsStoppedAtTheTimeLimit) {
    TempDir dir;
    PdfImportSettings settings;
    settings.converter = HangingConverter(dir.path()).string();
    // A one-second limit against the script's 30-second sleep.
    settings.timeout = std::chrono::seconds(1);
    PdfTextFile text;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ExtractText(dir.path() / "a.pdf", text.Path(), settings), ExtractStatus::TimedOut);
    // Not the converter's 30 seconds (a generous bound for a loaded machine).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    // The child of the converter must be stopped as well, not only the converter.
    ExpectBothGone(dir.path());
}

TEST(PdfExtractText, CancelStopsTheConverter) {
    TempDir dir;
    PdfImportSettings settings;
    settings.converter = HangingConverter(dir.path()).string();
    std::atomic<bool> cancel{false};
    std::thread canceller([&cancel, &dir] {
        // Cancels only once the ids exist, waiting up to 500 times 10 ms, so the converter and its
        // child are already running when the cancel comes.
        for (int i = 0; i < 500 && !fs::exists(dir.path() / "ids"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        cancel = true;
    });
    PdfTextFile text;
    // No timeout is set, so the default 120 s applies and only the cancel callback can end the run
    // early.
    const ExtractStatus status = ExtractText(dir.path() / "a.pdf", text.Path(), settings,
                                             [&cancel] { return cancel.load(); });
    canceller.join();
    EXPECT_EQ(status, ExtractStatus::Cancelled);
    ExpectBothGone(dir.path());
}

TEST(PdfTextFile, IsAPrivateTemporaryFileRemovedAtTheEnd) {
    // With umask 0, the 0600 mode must come from PdfTextFile itself and not from the umask.
    const test::ScopedUmask umask(0);
    fs::path path;
    {
        PdfTextFile text;
        PdfTextFile other;
        ASSERT_TRUE(text.Valid());
        path = text.Path();
        EXPECT_NE(path, other.Path());
        // Two live instances get distinct files in the system temporary folder, and each file is
        // removed when its object is destroyed.
        EXPECT_EQ(path.parent_path(), fs::temp_directory_path());
        EXPECT_TRUE(fs::is_regular_file(path));
        EXPECT_EQ(test::ModeOf(path) & 0777, 0600u);
    }
    EXPECT_FALSE(fs::exists(path));
}

// ---- The fallback title and the settings -----------------------------------------------------

TEST(PdfFallback, TitledAfterTheFileInItsFolderUnderUnclassified) {
    // The title is the file name as written. The folder is the directory path without its leading
    // '/', with each '/' made a backslash and "Unclassified\" appended, so a file at the root
    // gives only "Unclassified\". "&amp;" stays literal.
    const struct {
        std::u16string path, title, folder;
    } cases[] = {
        {u"/home/ann/papers/x.pdf", u"x.pdf", u"home\\ann\\papers\\Unclassified\\"},
        {u"/x.pdf", u"x.pdf", u"Unclassified\\"},
        {u"/data/R&amp;D/paper (v2).PDF", u"paper (v2).PDF", u"data\\R&amp;D\\Unclassified\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.path));
        EXPECT_EQ(Utf8(PdfFallbackFolder(c.path)), Utf8(c.folder));
        const std::unique_ptr<CTitle> title = PdfFallbackTitle(c.path);
        ASSERT_TRUE(title);
        // The fallback is an article whose Pdf field holds the full path, and it must pass
        // Validate.
        EXPECT_EQ(title->GetTypeKeyword(), u"article");
        EXPECT_EQ(Utf8(title->GetField(u"Title")), Utf8(c.title));
        EXPECT_EQ(Utf8(title->GetField(u"Pdf")), Utf8(c.path));
        EXPECT_EQ(Utf8(title->Folder()), Utf8(c.folder));
        std::u16string error;
        EXPECT_TRUE(title->Validate(error)) << Utf8(error);
    }
}

class PdfImportSettingsTest : public ::testing::Test {
protected:
    // Deletes the stored online settings key after each test, so values written in one test do not
    // reach the next Load().
    void TearDown() override {
        ConfigStore().DeleteKey(std::u16string(kConfigurationKey) + u"\\" + kOnlineSettingsKey);
    }
};

TEST_F(PdfImportSettingsTest, DefaultsAndStoredValues) {
    PdfImportSettings settings = PdfImportSettings::Load();
    EXPECT_EQ(settings.converter, "pdftotext");
    EXPECT_EQ(settings.timeout, std::chrono::seconds(120));
    EXPECT_EQ(settings.crossrefUrl, u"https://api.crossref.org");
    EXPECT_TRUE(settings.crossrefEnabled);

    // The converter path is stored with spaces around it, and Load trims them.
    ASSERT_TRUE(WriteConfigValue(kOnlineSettingsKey, kSettingPdfConverter, u" /opt/x/pdftotext "));
    ASSERT_TRUE(WriteConfigValue(kOnlineSettingsKey, kSettingPdfTimeout, u"7"));
    ASSERT_TRUE(WriteConfigValue(kOnlineSettingsKey, kSettingCrossrefUrl, u"http://127.0.0.1:9"));
    // "0" turns CrossRef off.
    ASSERT_TRUE(WriteConfigValue(kOnlineSettingsKey, kSettingCrossrefEnabled, u"0"));
    settings = PdfImportSettings::Load();
    EXPECT_EQ(settings.converter, "/opt/x/pdftotext");
    EXPECT_EQ(settings.timeout, std::chrono::seconds(7));
    EXPECT_EQ(settings.crossrefUrl, u"http://127.0.0.1:9");
    EXPECT_FALSE(settings.crossrefEnabled);
}

TEST_F(PdfImportSettingsTest, BlankOrUnreadableValuesTakeTheDefaults) {
    ASSERT_TRUE(WriteConfigValue(kOnlineSettingsKey, kSettingPdfConverter, u"  "));
    ASSERT_TRUE(WriteConfigValue(kOnlineSettingsKey, kSettingCrossrefUrl, u""));
    ASSERT_TRUE(WriteConfigValue(kOnlineSettingsKey, kSettingCrossrefEnabled, u"1"));
    // An empty, zero, negative, non-numeric or suffixed timeout, or the 14-digit one, gives the
    // default of 120 seconds. A blank converter or URL also gives its default, and "1" keeps
    // CrossRef on.
    for (const std::u16string timeout : {u"", u"0", u"-5", u"abc", u"12s", u"99999999999999"}) {
        SCOPED_TRACE(Utf8(timeout));
        ASSERT_TRUE(WriteConfigValue(kOnlineSettingsKey, kSettingPdfTimeout, timeout));
        const PdfImportSettings settings = PdfImportSettings::Load();
        EXPECT_EQ(settings.timeout, std::chrono::seconds(120));
        EXPECT_EQ(settings.converter, "pdftotext");
        EXPECT_EQ(settings.crossrefUrl, u"https://api.crossref.org");
        EXPECT_TRUE(settings.crossrefEnabled);
    }
    ASSERT_TRUE(WriteConfigValue(kOnlineSettingsKey, kSettingPdfTimeout, u"999999999"));
    // 999999999 seconds is read but is over 24 hours, so it is capped at 24 hours instead of
    // falling back to the default.
    EXPECT_EQ(PdfImportSettings::Load().timeout, std::chrono::hours(24));
}

} // namespace
} // namespace vellox
