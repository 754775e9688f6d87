// Bibliant - personal reference manager.
// Person names: canonical names, author lists, citation surnames.
#include "styles/text/stan_tools.h"
#include "styles/text/string_tools.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace vellox;

namespace {

using Names = std::vector<std::u16string>;

std::string Show(const Names& names) {
    std::string out;
    for (const std::u16string& name : names) {
        out += "[" + test::Utf8(name) + "]";
    }
    return out;
}

class NameTools : public ::testing::Test {
protected:
    void SetUp() override { ResetTechnicalWords(); }
    void TearDown() override { ResetTechnicalWords(); }
};

TEST_F(NameTools, StandardiseName) {
    const struct {
        std::u16string name;
        bool ok;
        std::u16string result;
    } cases[] = {
        {u"Smith, John Adam", true, u"Smith, J. A."},
        {u"Smith JA", true, u"Smith, J. A."},
        {u"JA Smith", true, u"Smith, J. A."},
        {u"John A Smith", true, u"Smith, J. A."},
        {u"John Smith", true, u"Smith, J."},
        {u"J. R. R. Tolkien", true, u"Tolkien, J. R. R."},
        // Particles stay in the surname, in the case the name gave them.
        {u"Ludwig van Beethoven", true, u"van Beethoven, L."},
        {u"LUDWIG VAN BEETHOVEN", true, u"Van Beethoven, L."},
        {u"Smith-Jones, Mary-Ann", true, u"Smith-Jones, M."},
        {u"Smith, J, Jones", true, u"Smith, J."}, // nothing after a second comma is read
        {u"brevik, i", true, u"Brevik, I."},
        {u"Smith - J", true, u"Smith, J."}, // a piece without letters takes no part
        {u"\"World Health Organization\"", true, u"World Health Organization"},
        {u"Smith", false, u""},
        {u"Smith,", false, u""},
        {u"S, John", false, u""}, // a one-letter surname word is not kept
        {u", J", false, u""},
        {u"J Smith A", false, u""}, // initials on both sides of the surname
        {u"", false, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::Utf8(c.name));
        std::u16string result = u"stale";
        EXPECT_EQ(StandardiseName(c.name, result), c.ok);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(NameTools, CitationSurname) {
    const struct {
        std::u16string name, surname;
    } cases[] = {
        {u"Smith, J. A.", u"Smith"},
        {u"van Dyke, J.", u"van Dyke"},
        {u"\"World Health Organization\"", u"World Health Organization"},
        {u" ,. ", u""},
        {u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::Utf8(c.name));
        EXPECT_EQ(CitationSurname(c.name), c.surname);
    }
}

TEST_F(NameTools, Unstan2WhiteGivesTheSurnameOrThrows) {
    EXPECT_EQ(UNSTAN2White(u"John Smith"), u"Smith");
    EXPECT_EQ(UNSTAN2White(u"\"WHO\""), u"WHO");
    try {
        UNSTAN2White(u"Smith");
        ADD_FAILURE() << "no exception";
    } catch (const UnstanError& error) {
        EXPECT_STREQ(error.what(), "ERROR in UNSTAN2White");
    }
}

TEST_F(NameTools, StandardiseAuthorList) {
    const struct {
        std::u16string text;
        bool reverseOrder;
        Names names;
    } cases[] = {
        // Blocks of initials written in capitals survive the case normalisation.
        {u"Smith J, Jones AB and Brown C", false, {u"Smith, J.", u"Jones, A. B.", u"Brown, C."}},
        {u"Shahtalebi MA", false, {u"Shahtalebi, M. A."}},
        // A block of initials before the first comma: the comma separates authors.
        {u"Shahtalebi MA, Smith J", false, {u"Shahtalebi, M. A.", u"Smith, J."}},
        {u"Smith J, Jones AB", false, {u"Smith, J.", u"Jones, A. B."}},
        {u"Gyeke, MDP", false, {u"Gyeke, M. D. P."}},
        {u"Gyeke, MDP; Asampong, E", false, {u"Gyeke, M. D. P.", u"Asampong, E."}},
        {u"BREVIK, I; ASAMPONG, E", false, {u"Brevik, I.", u"Asampong, E."}},
        // Surname first: pieces that already have a comma stay as they are.
        {u"Asampong, E; Gyeke, MDP", true, {u"Asampong, E.", u"Gyeke, M. D. P."}},
        {u"Smith John; Jones AB", true, {u"Smith, J.", u"Jones, A. B."}},
        {u"John Smith and Mary Jones", false, {u"Smith, J.", u"Jones, M."}},
        {u"Smith J & Jones K / Brown L", false, {u"Smith, J.", u"Jones, K.", u"Brown, L."}},
        {u"\"World Health Organization\", Smith J",
         false,
         {u"\"World Health Organization\"", u"Smith, J."}},
        {u"Acme Corp (Firm); Jones K", false, {u"Jones, K."}},
        {u"Smith J; SMITH J", false, {u"Smith, J."}},
        // Joined surnames keep every part, each with its capital.
        {u"O'Brien, P.; D'Angelo MA", false, {u"O'Brien, P.", u"D'Angelo, M. A."}},
        {u"Garcia-Lopez, J.; JAHANIAN-NAJAFABADI A",
         false,
         {u"Garcia-Lopez, J.", u"Jahanian-Najafabadi, A."}},
        // Equal scores: the comma-split list is taken.
        {u"Müller H, Øre K", false, {u"Müller, H.", u"Øre, K."}},
        {u"", false, {}},
        {u" \r\n and ", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::Utf8(c.text) + (c.reverseOrder ? " (surname first)" : ""));
        Names names{u"stale"};
        std::u16string error = u"stale";
        EXPECT_TRUE(StandardiseAuthorList(c.text, c.reverseOrder, names, error));
        EXPECT_EQ(Show(names), Show(c.names));
        EXPECT_EQ(error, u"");
    }
}

// Author lists as reference lists and the exports of other tools write them.
TEST_F(NameTools, AuthorListsAsExportsWriteThem) {
    const struct {
        std::u16string text;
        Names names;
    } cases[] = {
        // Semicolons separate authors even when the names have no comma.
        {u"Smith JA; Jones B", {u"Smith, J. A.", u"Jones, B."}},
        {u"Smith JA;Jones B;Brown C", {u"Smith, J. A.", u"Jones, B.", u"Brown, C."}},
        // "et al." and "and others" end the list and are never a name.
        {u"Smith J, Jones B, et al.", {u"Smith, J.", u"Jones, B."}},
        {u"Smith J, Jones B et al", {u"Smith, J.", u"Jones, B."}},
        {u"Smith J; Jones B; ET AL.", {u"Smith, J.", u"Jones, B."}},
        {u"Smith, J., et. al.", {u"Smith, J."}},
        {u"Smith J, Jones B and others", {u"Smith, J.", u"Jones, B."}},
        {u"Alvarez E, Al-Saadi K", {u"Alvarez, E.", u"Al-Saadi, K."}}, // "Al" alone is no et al
        // Surname first with initials, commas between the authors too.
        {u"Smith, J. A., Jones, B.", {u"Smith, J. A.", u"Jones, B."}},
        {u"Smith, J., Jones, B. C. and Brown, D.", {u"Smith, J.", u"Jones, B. C.", u"Brown, D."}},
        {u"Smith, J.A., Jones, B.C., Brown, D.", {u"Smith, J. A.", u"Jones, B. C.", u"Brown, D."}},
        {u"Smith, JA, Jones, B", {u"Smith, J. A.", u"Jones, B."}},
        // Generational suffixes stay with their author.
        {u"Smith JA Jr", {u"Smith, J. A., Jr."}},
        {u"Smith JA Jr, Jones B", {u"Smith, J. A., Jr.", u"Jones, B."}},
        {u"Smith JA 3rd; Jones B II", {u"Smith, J. A., 3rd", u"Jones, B., II"}},
        {u"King, M. L., Jr., Abernathy, R. D.", {u"King, M. L., Jr.", u"Abernathy, R. D."}},
        {u"Smith, John, Sr.", {u"Smith, J., Sr."}},
        {u"John Smith III and Mary Jones", {u"Smith, J., III", u"Jones, M."}},
        {u"Smith, J. A., Jr.", {u"Smith, J. A., Jr."}}, // a stored name reads back the same
        // A given name in capitals is a name; blocks of initials stay initials.
        {u"SMITH, JOHN", {u"Smith, J."}},
        {u"SMITH, JOHN; JONES, ANNA", {u"Smith, J.", u"Jones, A."}},
        {u"Tolkien, JRRT", {u"Tolkien, J. R. R. T."}},
        {u"Gyeke, MDP", {u"Gyeke, M. D. P."}},
        {u"Jones AB", {u"Jones, A. B."}},
        // Particles keep the case of a source that mixes case.
        {u"de Hoon MJ", {u"de Hoon, M. J."}},
        {u"van der Berg, A.; von Neumann, J.", {u"van der Berg, A.", u"von Neumann, J."}},
        {u"Ludwig van Beethoven", {u"van Beethoven, L."}},
        {u"DE HOON MJ", {u"De Hoon, M. J."}},
        {u"De Hoon, M. J.", {u"De Hoon, M. J."}},
        {u"de Hoon, M. J.", {u"de Hoon, M. J."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::Utf8(c.text));
        Names names;
        std::u16string error;
        EXPECT_TRUE(StandardiseAuthorList(c.text, false, names, error));
        EXPECT_EQ(Show(names), Show(c.names));
        // Every stored name reads back as itself.
        for (const std::u16string& name : names) {
            Names again;
            EXPECT_TRUE(StandardiseAuthorList(name, false, again, error));
            EXPECT_EQ(Show(again), Show(Names{name}));
        }
    }
}

TEST_F(NameTools, SuffixesAreNoSurnameWords) {
    std::u16string name;
    ASSERT_TRUE(StandardiseName(u"Smith Jr, John", name));
    EXPECT_EQ(name, u"Smith, J., Jr.");
    EXPECT_EQ(CitationSurname(u"Smith, J. A., Jr."), u"Smith");
    EXPECT_EQ(UNSTAN2White(u"John Smith Jr."), u"Smith");
    // Without another given part, "II" is a pair of initials.
    ASSERT_TRUE(StandardiseName(u"Smith II", name));
    EXPECT_EQ(name, u"Smith, I. I.");
}

TEST_F(NameTools, StandardiseAuthorListRefusesTextWithoutNames) {
    for (std::u16string text : {u"Smith", u"12345", u"Acme (firm)"}) {
        SCOPED_TRACE(test::Utf8(text));
        Names names{u"stale"};
        std::u16string error;
        EXPECT_FALSE(StandardiseAuthorList(text, false, names, error));
        EXPECT_TRUE(names.empty());
        EXPECT_EQ(error, u"The author field was not understood.");
    }
}

} // namespace
