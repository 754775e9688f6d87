// Bibliant - personal reference manager.
// Title case and the technical-words list it reads and extends.
#include "styles/text/string_tools.h"
#include "support/test_support.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace vellox;

namespace {

// MakeTitleCase reads and extends one shared list of technical words. Resetting it before and
// after each test keeps words learned in one test from changing the results of another.
class TitleCase : public ::testing::Test {
protected:
    void SetUp() override { ResetTechnicalWords(); }
    void TearDown() override { ResetTechnicalWords(); }

    static bool Knows(std::u16string_view word) {
        // TechnicalWords returns a vector by value, so Knows searches a snapshot taken at the time
        // of the call.
        const std::vector<std::u16string> words = TechnicalWords();
        return std::find(words.begin(), words.end(), word) != words.end();
    }
};

TEST_F(TitleCase, ConvertsEachKindOfWord) {
    const struct {
        std::u16string text, result;
    } cases[] = {
        {u"THE EFFECT OF DNA ON MICE", u"The Effect of Dna on Mice"},
        {u"the role of DNA in mice", u"The Role of DNA in Mice"},
        {u"a study of mRNA", u"A Study of mRNA"},
        {u"effects of mcdonald diet", u"Effects of McDonald Diet"},
        {u"1990s trends in 2001", u"1990s Trends in 2001"},
        {u"cross-linked collagen, x-ray and -ray", u"Cross-linked Collagen, X-ray and -Ray"},
        {u"of mice and men in the uk", u"Of Mice and Men in the UK"},
        {u"vitamin a in the diet", u"Vitamin a in the Diet"},
        {u"McDonald studies DNase", u"McDonald Studies DNase"},
        {u"HIV A virus", u"HIV A Virus"}, // a one-letter neighbour does not make it shouting
        {u"NASA ESA report", u"NASA ESA Report"}, // capitals in a text not all in capitals
        {u"eBay iPhone", u"Ebay Iphone"},         // no ordinary neighbour: odd case, not a spelling
        {u"THE", u"The"},
        {u"1-2 -- 3", u"1-2 -- 3"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::Utf8(c.text));
        // MakeTitleCase learns words as it goes, so the list is reset before each case to make
        // every case independent of the ones before it.
        ResetTechnicalWords();
        EXPECT_EQ(MakeTitleCase(c.text), c.result);
    }
}

TEST_F(TitleCase, LearnsAcronymsAndMixedCaseWordsUntilReset) {
    EXPECT_EQ(MakeTitleCase(u"the role of DNA in mice"), u"The Role of DNA in Mice");
    EXPECT_EQ(MakeTitleCase(u"a study of mRNA"), u"A Study of mRNA");
    EXPECT_EQ(MakeTitleCase(u"HIV A virus"), u"HIV A Virus");
    const std::vector<std::u16string> learned = TechnicalWords();
    // The list starts with 23 words, and words learned from three titles are added at the end in
    // the order they were met.
    ASSERT_EQ(learned.size(), 26u);
    EXPECT_EQ(std::vector<std::u16string>(learned.end() - 3, learned.end()),
              (std::vector<std::u16string>{u"DNA", u"mRNA", u"HIV"}));

    // The stored spelling wins, and a known word is not learned twice.
    EXPECT_EQ(MakeTitleCase(u"dna repair"), u"DNA Repair");
    // Input spellings "dna" and "MRNA" both turn into the stored forms, and the list still holds
    // 26 words afterwards.
    EXPECT_EQ(MakeTitleCase(u"MRNA in the dna"), u"mRNA in the DNA");
    EXPECT_EQ(TechnicalWords().size(), 26u);

    ResetTechnicalWords();
    EXPECT_EQ(MakeTitleCase(u"dna repair"), u"Dna Repair");
    const std::vector<std::u16string> initial = TechnicalWords();
    ASSERT_EQ(initial.size(), 23u);
    EXPECT_EQ(initial.front(), u"Britain");
    EXPECT_EQ(initial[20], u"Phillipines");
    EXPECT_EQ(initial.back(), u"Japan");
}

TEST_F(TitleCase, WordsInCapitalsOfAShoutedTextAreNotLearned) {
    EXPECT_EQ(MakeTitleCase(u"THE EFFECT OF DNA ON MICE"), u"The Effect of Dna on Mice");
    // In an all-capitals text the capitals carry no information, so neither the real acronym nor
    // the shouted word is added to the list.
    EXPECT_FALSE(Knows(u"DNA"));
    EXPECT_FALSE(Knows(u"EFFECT"));
}

TEST_F(TitleCase, ConvertCaseKeepsSentenceMode) {
    // Mode 1 returns the text unchanged. Every other mode tried, including 0, 2 and a negative
    // value, gives title case.
    EXPECT_EQ(ConvertCase(u"the role of DNA", 1), u"the role of DNA");
    for (int mode : {0, 2, -1}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(ConvertCase(u"the role of DNA", mode), u"The Role of DNA");
    }
}

TEST_F(TitleCase, CapitaliseWord) {
    const struct {
        std::u16string word, wholeText, result;
    } cases[] = {
        {u"mcdonald", u"x", u"McDonald"},
        {u"MCDONALD", u"MCDONALD", u"McDonald"},
        {u"mc", u"x", u"Mc"},
        {u"mc-", u"x", u"Mc-"},
        {u"éCLAIR", u"x", u"Éclair"},
        {u"DNA", u"the DNA", u"DNA"},
        {u"DNA", u"THE DNA", u"Dna"},
        {u"3d", u"x", u"3d"},
        {u"", u"x", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::Utf8(c.word) + " in " + test::Utf8(c.wholeText));
        std::u16string word = c.word;
        CapitaliseWord(word, c.wholeText);
        EXPECT_EQ(word, c.result);
    }
}

// The import worker and the main thread title-case at the same time while a library change
// resets the list.
TEST_F(TitleCase, ConcurrentUseWithResetsIsSafe) {
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    // Each thread builds acronyms from the base-26 digits of i*2+seed, least significant first, so
    // one thread always uses even numbers and the other odd ones. For example, seed 1 and i = 1
    // give 3, and so "QD". The two threads therefore never add the same word.
    const auto caseTitles = [&](int seed) {
        for (int i = 0; i < 3000; ++i) {
            // A new acronym each time keeps the list growing and being rebuilt.
            std::u16string acronym = u"Q"; // no small word or initial word starts so
            for (int n = i * 2 + seed; n > 0; n /= 26) {
                acronym += static_cast<char16_t>(u'A' + n % 26);
            }
            if (MakeTitleCase(u"the role of DNA in mice") != u"The Role of DNA in Mice") {
                ++wrong;
            }
            // A reset can fall between learning "DNA" and this call, so both spellings of "dna"
            // are accepted here.
            const std::u16string repair = MakeTitleCase(u"dna repair of " + acronym);
            if (repair != u"DNA Repair of " + acronym && repair != u"Dna Repair of " + acronym) {
                ++wrong;
            }
        }
    };
    std::thread resetter([&] {
        while (!stop) {
            ResetTechnicalWords();
            std::this_thread::yield();
        }
    });
    std::thread first(caseTitles, 0);
    std::thread second(caseTitles, 1);
    first.join();
    second.join();
    stop = true;
    resetter.join();
    EXPECT_EQ(wrong, 0);

    // After all threads finish, no word may appear twice in the list, even when compared without
    // case, which would show a word learned twice in a race.
    std::vector<std::u16string> words = TechnicalWords();
    for (std::u16string& word : words) {
        word = FoldCase(word);
    }
    std::sort(words.begin(), words.end());
    EXPECT_EQ(std::adjacent_find(words.begin(), words.end()), words.end()) << "a word twice";
}

} // namespace
