// Bibliant - personal reference manager.
// The shipped styles (data/styles/styles.list, loaded by the real list loader) formatted on
// one record of every type: the entries each style prints, and the rules every style keeps.
#include "platform/main_thread.h"
#include "store/CEfileWriter.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "styles/Style.h"
#include "styles/StyleMan.h"
#include "styles/formatter.h"
#include "styles/rtf.h"
#include "styles/style_list.h"
#include "styles/text/string_tools.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"

#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <set>

using namespace vellox;
using test::Utf8;

namespace {

// The list as the program loads it: packed into a container and read in slices.
class ShippedStyles : public ::testing::Test {
protected:
    // Runs once, before the first test of the fixture, and fills s_styles, which every test then
    // reads. The list text is first packed into a container file by the writer. Only after that is
    // it handed to the real loader, so the tests exercise the same read path as the shipped list.
    static void SetUpTestSuite() {
        // Checked first, so an unreadable or empty list file fails here at its source rather than
        // later as missing styles in every test.
        const std::string text = test::ReadFile(VELLOX_STYLE_LIST);
        ASSERT_FALSE(text.empty());
        // The container is created inside this temporary directory, and the loader below is given
        // only this directory's path.
        test::TempDir dir;
        // The container is built in three calls, Create, WriteString and Close, in that order.
        // Create and Close report their failure reasons through the error string, which the
        // assertions print.
        CEfileWriter writer(0);
        std::u16string error;
        // The file takes the loader's own name constant, StyleListLoader::kFileName, because the
        // loader receives only the directory and not a file path.
        ASSERT_TRUE(writer.Create(dir.path() / StyleListLoader::kFileName, error)) << Utf8(error);
        // The list is read as bytes and converted with test::U16 to UTF-16 before it is written
        // into the container.
        writer.WriteString(test::U16(text));
        // Close is called before the loader is constructed, so the loader opens a finished
        // container. A failed close stops setup and prints the writer's message.
        ASSERT_TRUE(writer.Close(error)) << Utf8(error);

        // The loader is given an event loop on the virtual clock, together with a scripted UI that
        // records anything the loader shows.
        ManualLoop loop(ManualLoop::Clock::Virtual);
        ScriptedUi ui;
        // The manager is created before the loader because the loader takes it by reference and
        // fills it.
        s_styles = std::make_unique<CStyleMan>();
        StyleListLoader loader(*s_styles, loop, ui, dir.path());
        // LoadAll is the one call that reads the container into s_styles. The checks after it
        // require that loading finished and left no error text.
        loader.LoadAll();
        ASSERT_TRUE(loader.IsLoaded());
        EXPECT_TRUE(loader.Error().empty()) << Utf8(loader.Error());
        // Any event recorded by the scripted UI fails setup, so loading must complete without
        // interaction with the user.
        EXPECT_TRUE(ui.Events().empty());
    }
    // Drops the shared manager after the last test of the suite, leaving s_styles null again.
    static void TearDownTestSuite() { s_styles.reset(); }

    // Copies the styles of the manager into a vector by index, from 0 to GetCount() - 1, so that
    // tests can use range loops. The pointers are borrowed from s_styles; the vector does not own
    // them.
    static std::vector<const CStyle*> All() {
        std::vector<const CStyle*> styles;
        for (int i = 0; i < s_styles->GetCount(); ++i) {
            styles.push_back(s_styles->GetAt(i));
        }
        return styles;
    }

    // Shared by every test of the fixture. It is created in SetUpTestSuite and reset in
    // TearDownTestSuite, so it is null outside the suite.
    static std::unique_ptr<CStyleMan> s_styles;
};

// Out-of-class definition of the static member. It stays empty until SetUpTestSuite fills it.
std::unique_ptr<CStyleMan> ShippedStyles::s_styles;

using Fields = std::vector<std::pair<std::u16string, std::u16string>>;

// Creates a record of the type named by the keyword and stores each field by name. A field the
// record refuses is reported as a non-fatal failure naming that field. The record is still
// returned with the other fields set, so one bad field name does not hide the rest.
std::unique_ptr<CTitle> Make(std::u16string_view keyword, const Fields& fields) {
    auto title = CreateTitleByKeyword(keyword);
    for (const auto& [name, value] : fields) {
        EXPECT_TRUE(title->SetStoredText(name, value)) << Utf8(name);
    }
    return title;
}

// One record of every type (the records of the style facts), and an article by eight
// authors for the et-al rules. Formatted with numbers 1 to 8 in this order.
constexpr int kRecordCount = 8;
// Labels for SCOPED_TRACE in the golden test. Entry i names the record that Records() pushes i-th,
// so the two lists must change together.
constexpr std::array<const char*, kRecordCount> kRecordNames = {
    "generic", "article", "book", "thesis", "conference", "portfolio", "data", "eight authors"};

// Builds new records on every call, so a test may move records out or append to the vector without
// affecting other tests. Several authors are stored one per line. Callers rely on the order: index
// 1 is the two-author article used by the numbering and citation tests.
std::vector<std::unique_ptr<CTitle>> Records() {
    std::vector<std::unique_ptr<CTitle>> records;
    // The generic record, made with the keyword title, holds only author, year and title. Its
    // entries show how each style prints a record that has nothing beyond those basics.
    records.push_back(Make(u"title", {{u"Authors", u"Olmanti, K."},
                                      {u"Year", u"2022"},
                                      {u"Title", u"Guidelines for reference list hygiene"}}));
    // Carries both the journal name and its abbreviation. The goldens show some styles printing
    // Journal of Archival Science and others J Arch Sci, so both fields are needed for either
    // choice to be tested.
    records.push_back(
        Make(u"article", {{u"Authors", u"Vedizide, F. A.\nRadez, P."},
                          {u"Year", u"2019"},
                          {u"Title", u"Thermal drift in archival paper: a longitudinal study"},
                          {u"Journal", u"Journal of Archival Science"},
                          {u"Journal Abbreviation", u"J Arch Sci"},
                          {u"Volume", u"12"},
                          {u"Issue", u"3"},
                          {u"Pages", u"45-67"}}));
    // Edition is stored as the bare number 2. The goldens expect the styles to turn it into 2nd
    // ed., 2nd edn or ed. 2, and to place Publisher and City in each style's own order.
    records.push_back(
        Make(u"book", {{u"Authors", u"Radez, P."},
                       {u"Year", u"2020"},
                       {u"Title", u"Indexing the unindexed: methods for small libraries"},
                       {u"Edition", u"2"},
                       {u"Publisher", u"Harbor Press"},
                       {u"City", u"Boston"}}));
    // Degree, institution and city let the goldens check where each style places the kind of
    // thesis, for example [PhD thesis] in Vancouver or (PhD thesis) in APA 6th.
    records.push_back(
        Make(u"thesis", {{u"Authors", u"Vedizide, F. A."},
                         {u"Year", u"2018"},
                         {u"Title", u"Citation networks in regional medical journals"},
                         {u"Degree", u"PhD"},
                         {u"Institution", u"University of Nortwick"},
                         {u"City", u"Nortwick"}}));
    // Made with the keyword confpro; its Conference field is printed as the proceedings title.
    // City and Conference Location both hold Lisbon, so a golden that contains Lisbon does not
    // show which of the two fields the style prints.
    records.push_back(Make(
        u"confpro",
        {{u"Authors", u"Radez, P.\nVedizide, F. A."},
         {u"Year", u"2021"},
         {u"Title", u"Fast deduplication of bibliographic records"},
         {u"Conference", u"Proceedings of the 14th International Conference on Digital Libraries"},
         {u"Conference Location", u"Lisbon"},
         {u"Publisher", u"DL Society"},
         {u"City", u"Lisbon"},
         {u"Pages", u"112-119"}}));
    // Made with the keyword traport. Subject Area is stored as Information literacy, while several
    // goldens expect Information Literacy, so those styles change its capitalisation when they
    // print it.
    records.push_back(Make(u"traport", {{u"Authors", u"Olmanti, K."},
                                        {u"Year", u"2023"},
                                        {u"Title", u"Reference management workshop log"},
                                        {u"Subject Area", u"Information literacy"},
                                        {u"Training Centre", u"Nortwick Library School"}}));
    // Has the same three fields as the generic record under another keyword. Any difference in
    // form between its entries and the generic ones therefore comes from the record type alone.
    records.push_back(Make(u"data", {{u"Authors", u"Radez, P."},
                                     {u"Year", u"2021"},
                                     {u"Title", u"Shelf temperature readings"}}));
    // Eight authors, one per line, go beyond the author limits of several styles. The goldens show
    // the list cut after the first author, after three, after six followed by et al., or after six
    // followed by an ellipsis, and also printed in full.
    records.push_back(
        Make(u"article", {{u"Authors", u"Vedizide, F. A.\nRadez, P.\nOlmanti, K.\nTrunbeck, A.\n"
                                       u"Quessel, M.\nUbaldo, J.\nFerrance, L.\nHallix, D."},
                          {u"Year", u"2021"},
                          {u"Title", u"Eight-author test"},
                          {u"Journal", u"Journal of Archival Science"},
                          {u"Journal Abbreviation", u"J Arch Sci"},
                          {u"Volume", u"14"},
                          {u"Issue", u"2"},
                          {u"Pages", u"100-110"}}));
    return records;
}

// A one-paragraph entry as text with *italic*, **bold** and ^superscript^ marks.
std::u16string Marked(std::u16string_view rtf) {
    // Parses the RTF produced by the formatter. If there is more than one paragraph, this is
    // reported but the text is still converted, with the runs of all paragraphs joined with
    // nothing between them.
    const RtfDocument document = ParseRtf(rtf);
    EXPECT_EQ(document.paragraphs.size(), 1u) << Utf8(rtf);
    std::u16string out;
    for (const RtfParagraph& paragraph : document.paragraphs) {
        for (const RtfRun& run : paragraph.runs) {
            // The opening mark is built from the run's bold, italic and superscript flags, in that
            // order. Underline, colour, font and size leave no mark, so the goldens cannot tell
            // runs that differ only in those apart.
            const std::u16string mark = std::u16string(run.format.bold ? u"**" : u"") +
                                        (run.format.italic ? u"*" : u"") +
                                        (run.format.superscript ? u"^" : u"");
            // The closing mark is the opening one reversed, so a bold superscript run 12 becomes
            // **^12^** and a bold italic one ***12***. Neighbouring runs are marked separately.
            // Paragraph ends are not written, so entries have no trailing line feed.
            out += mark + run.text + std::u16string(mark.rbegin(), mark.rend());
        }
    }
    return out;
}

// The entries of every record, in the order of kRecordNames.
std::vector<std::u16string> Entries(const CStyle& style) {
    // A default-constructed TitleMan is passed as the collection. The records formatted here are
    // never added to it.
    const TitleMan unsorted;
    std::vector<std::u16string> entries;
    // Incremented before each call, so the records get the numbers 1 to 8, which numbered styles
    // print as their prefixes.
    int number = 0;
    for (const auto& record : Records()) {
        // Each reference is formatted with this style and converted straight to marked text. The
        // record is owned by the temporary vector from Records(), which lives until the loop ends.
        entries.push_back(Marked(FormatReference(unsorted, record.get(), ++number, &style)));
    }
    return entries;
}

// One row of the table: a style name as FindByName takes it, and the marked entry expected for
// each record. Because this is a std::array, more entries than kRecordCount do not compile, and
// fewer leave empty strings that then fail the comparison.
struct Golden {
    std::u16string style;
    std::array<std::u16string, kRecordCount> entries;
};

// clang-format off
const std::vector<Golden> kGolden = {
    {u"APA", {
        u"Olmanti, K. (2022). *Guidelines for reference list hygiene*.",
        u"Vedizide, F. A., & Radez, P. (2019). Thermal drift in archival paper: a longitudinal study. *Journal of Archival Science*, *12*(3), 45-67.",
        u"Radez, P. (2020). *Indexing the unindexed: methods for small libraries* (2nd ed.). Harbor Press.",
        u"Vedizide, F. A. (2018). *Citation networks in regional medical journals* [PhD thesis]. University of Nortwick.",
        u"Radez, P., & Vedizide, F. A. (2021). Fast deduplication of bibliographic records. *Proceedings of the 14th International Conference on Digital Libraries*, 112-119.",
        u"Olmanti, K. (2023). *Reference management workshop log* [Training portfolio]. Information Literacy. Nortwick Library School.",
        u"Radez, P. (2021). *Shelf temperature readings*.",
        u"Vedizide, F. A., Radez, P., Olmanti, K., Trunbeck, A., Quessel, M., Ubaldo, J., Ferrance, L., & Hallix, D. (2021). Eight-author test. *Journal of Archival Science*, *14*(2), 100-110.",
    }},
    {u"APA 6th", {
        u"Olmanti, K. (2022). *Guidelines for reference list hygiene*.",
        u"Vedizide, F. A., & Radez, P. (2019). Thermal drift in archival paper: a longitudinal study. *Journal of Archival Science*, *12*(3), 45-67.",
        u"Radez, P. (2020). *Indexing the unindexed: methods for small libraries* (2nd ed.). Boston: Harbor Press.",
        u"Vedizide, F. A. (2018). *Citation networks in regional medical journals* (PhD thesis). University of Nortwick, Nortwick.",
        u"Radez, P., & Vedizide, F. A. (2021). Fast deduplication of bibliographic records. *Proceedings of the 14th International Conference on Digital Libraries*, 112-119. Lisbon: DL Society.",
        u"Olmanti, K. (2023). *Reference management workshop log* (Training portfolio). Information Literacy. Nortwick Library School.",
        u"Radez, P. (2021). *Shelf temperature readings*.",
        u"Vedizide, F. A., Radez, P., Olmanti, K., Trunbeck, A., Quessel, M., Ubaldo, J., … (2021). Eight-author test. *Journal of Archival Science*, *14*(2), 100-110.",
    }},
    {u"ASA", {
        u"Olmanti, K. 2022. “Guidelines for Reference List Hygiene.”",
        u"Vedizide, F. A., and Radez, P. 2019. “Thermal Drift in Archival Paper: a Longitudinal Study.” *Journal of Archival Science* 12(3):45-67.",
        u"Radez, P. 2020. *Indexing the Unindexed: Methods for Small Libraries*. 2nd ed. Boston: Harbor Press.",
        u"Vedizide, F. A. 2018. “Citation Networks in Regional Medical Journals.” PhD thesis, University of Nortwick, Nortwick.",
        u"Radez, P., and Vedizide, F. A. 2021. “Fast Deduplication of Bibliographic Records.” Pp. 112-119 in *Proceedings of the 14th International Conference on Digital Libraries*. Lisbon: DL Society.",
        u"Olmanti, K. 2023. “Reference Management Workshop Log.” Training portfolio, Information Literacy, Nortwick Library School.",
        u"Radez, P. 2021. “Shelf Temperature Readings.”",
        u"Vedizide, F. A., Radez, P., Olmanti, K., Trunbeck, A., Quessel, M., Ubaldo, J., Ferrance, L., and Hallix, D. 2021. “Eight-author Test.” *Journal of Archival Science* 14(2):100-110.",
    }},
    {u"APSA", {
        u"Olmanti, K. 2022. “Guidelines for Reference List Hygiene.”",
        u"Vedizide, F. A., and Radez, P. 2019. “Thermal Drift in Archival Paper: a Longitudinal Study.” *Journal of Archival Science* 12(3): 45-67.",
        u"Radez, P. 2020. *Indexing the Unindexed: Methods for Small Libraries*. 2nd ed. Boston: Harbor Press.",
        u"Vedizide, F. A. 2018. “Citation Networks in Regional Medical Journals.” PhD thesis. University of Nortwick.",
        u"Radez, P., and Vedizide, F. A. 2021. “Fast Deduplication of Bibliographic Records.” In *Proceedings of the 14th International Conference on Digital Libraries*, Lisbon: DL Society, 112-119.",
        u"Olmanti, K. 2023. “Reference Management Workshop Log.” Training portfolio. Information Literacy, Nortwick Library School.",
        u"Radez, P. 2021. “Shelf Temperature Readings.”",
        u"Vedizide, F. A., Radez, P., Olmanti, K., Trunbeck, A., Quessel, M., Ubaldo, J., Ferrance, L., and Hallix, D. 2021. “Eight-author Test.” *Journal of Archival Science* 14(2): 100-110.",
    }},
    {u"Chicago author-date", {
        u"Olmanti, K. 2022. “Guidelines for Reference List Hygiene.”",
        u"Vedizide, F. A., and Radez, P. 2019. “Thermal Drift in Archival Paper: a Longitudinal Study.” *Journal of Archival Science* 12 (3): 45-67.",
        u"Radez, P. 2020. *Indexing the Unindexed: Methods for Small Libraries*. 2nd ed. Boston: Harbor Press.",
        u"Vedizide, F. A. 2018. “Citation Networks in Regional Medical Journals.” PhD thesis, University of Nortwick.",
        u"Radez, P., and Vedizide, F. A. 2021. “Fast Deduplication of Bibliographic Records.” In *Proceedings of the 14th International Conference on Digital Libraries*, 112-119. Lisbon: DL Society.",
        u"Olmanti, K. 2023. “Reference Management Workshop Log.” Training portfolio, Information Literacy, Nortwick Library School.",
        u"Radez, P. 2021. “Shelf Temperature Readings.”",
        u"Vedizide, F. A., Radez, P., Olmanti, K., Trunbeck, A., Quessel, M., Ubaldo, J., Ferrance, L., and Hallix, D. 2021. “Eight-author Test.” *Journal of Archival Science* 14 (2): 100-110.",
    }},
    {u"Chicago notes-bibliography", {
        u"Olmanti, K. “Guidelines for Reference List Hygiene.” 2022.",
        u"Vedizide, F. A., and Radez, P. “Thermal Drift in Archival Paper: a Longitudinal Study.” *Journal of Archival Science* 12, no. 3 (2019): 45-67.",
        u"Radez, P. *Indexing the Unindexed: Methods for Small Libraries*. 2nd ed. Boston: Harbor Press, 2020.",
        u"Vedizide, F. A. “Citation Networks in Regional Medical Journals.” PhD thesis, University of Nortwick, 2018.",
        u"Radez, P., and Vedizide, F. A. “Fast Deduplication of Bibliographic Records.” In *Proceedings of the 14th International Conference on Digital Libraries*, 112-119. Lisbon: DL Society, 2021.",
        u"Olmanti, K. “Reference Management Workshop Log.” Training portfolio, Information Literacy, Nortwick Library School, 2023.",
        u"Radez, P. “Shelf Temperature Readings.” 2021.",
        u"Vedizide, F. A., Radez, P., Olmanti, K., Trunbeck, A., Quessel, M., Ubaldo, J., Ferrance, L., and Hallix, D. “Eight-author Test.” *Journal of Archival Science* 14, no. 2 (2021): 100-110.",
    }},
    {u"Turabian author-date", {
        u"Olmanti, K. 2022. “Guidelines for Reference List Hygiene.”",
        u"Vedizide, F. A., and Radez, P. 2019. “Thermal Drift in Archival Paper: a Longitudinal Study.” *Journal of Archival Science* 12 (3): 45-67.",
        u"Radez, P. 2020. *Indexing the Unindexed: Methods for Small Libraries*. 2nd ed. Boston: Harbor Press.",
        u"Vedizide, F. A. 2018. “Citation Networks in Regional Medical Journals.” PhD thesis, University of Nortwick.",
        u"Radez, P., and Vedizide, F. A. 2021. “Fast Deduplication of Bibliographic Records.” In *Proceedings of the 14th International Conference on Digital Libraries*, 112-119. Lisbon: DL Society.",
        u"Olmanti, K. 2023. “Reference Management Workshop Log.” Training portfolio, Information Literacy, Nortwick Library School.",
        u"Radez, P. 2021. “Shelf Temperature Readings.”",
        u"Vedizide, F. A., Radez, P., Olmanti, K., Trunbeck, A., Quessel, M., Ubaldo, J., Ferrance, L., and Hallix, D. 2021. “Eight-author Test.” *Journal of Archival Science* 14 (2): 100-110.",
    }},
    {u"MLA", {
        u"Olmanti, K. “Guidelines for Reference List Hygiene.” 2022.",
        u"Vedizide, F. A., and Radez, P. “Thermal Drift in Archival Paper: a Longitudinal Study.” *Journal of Archival Science*, vol. 12, no. 3, 2019, pp. 45-67.",
        u"Radez, P. *Indexing the Unindexed: Methods for Small Libraries*. 2nd ed., Harbor Press, 2020.",
        u"Vedizide, F. A. *Citation Networks in Regional Medical Journals*. 2018. University of Nortwick, PhD thesis.",
        u"Radez, P., and Vedizide, F. A. “Fast Deduplication of Bibliographic Records.” *Proceedings of the 14th International Conference on Digital Libraries*, 2021, pp. 112-119.",
        u"Olmanti, K. *Reference Management Workshop Log*. 2023. Nortwick Library School, Training portfolio.",
        u"Radez, P. “Shelf Temperature Readings.” 2021.",
        u"Vedizide, F. A., et al. “Eight-author Test.” *Journal of Archival Science*, vol. 14, no. 2, 2021, pp. 100-110.",
    }},
    {u"Harvard", {
        u"Olmanti, K. (2022) *Guidelines for reference list hygiene*.",
        u"Vedizide, F. A., and Radez, P. (2019) ‘Thermal drift in archival paper: a longitudinal study’, *Journal of Archival Science*, 12(3), pp. 45-67.",
        u"Radez, P. (2020) *Indexing the unindexed: methods for small libraries*. 2nd edn. Boston: Harbor Press.",
        u"Vedizide, F. A. (2018) *Citation networks in regional medical journals*. PhD thesis. University of Nortwick.",
        u"Radez, P., and Vedizide, F. A. (2021) ‘Fast deduplication of bibliographic records’, *Proceedings of the 14th International Conference on Digital Libraries*. Lisbon: DL Society, pp. 112-119.",
        u"Olmanti, K. (2023) *Reference management workshop log*. Training portfolio. Information Literacy. Nortwick Library School.",
        u"Radez, P. (2021) *Shelf temperature readings*.",
        u"Vedizide, F. A., et al. (2021) ‘Eight-author test’, *Journal of Archival Science*, 14(2), pp. 100-110.",
    }},
    {u"Harvard Anglia Ruskin", {
        u"Olmanti, K., 2022. *Guidelines for reference list hygiene*.",
        u"Vedizide, F. A., and Radez, P., 2019. Thermal drift in archival paper: a longitudinal study. *Journal of Archival Science*, 12(3), pp.45-67.",
        u"Radez, P., 2020. *Indexing the unindexed: methods for small libraries*. 2nd edn. Boston: Harbor Press.",
        u"Vedizide, F. A., 2018. *Citation networks in regional medical journals*. PhD thesis. University of Nortwick.",
        u"Radez, P., and Vedizide, F. A., 2021. Fast deduplication of bibliographic records. In: *Proceedings of the 14th International Conference on Digital Libraries*. Lisbon: DL Society. pp.112-119.",
        u"Olmanti, K., 2023. *Reference management workshop log*. Training portfolio. Information Literacy. Nortwick Library School.",
        u"Radez, P., 2021. *Shelf temperature readings*.",
        u"Vedizide, F. A., Radez, P., Olmanti, K., Trunbeck, A., Quessel, M., Ubaldo, J., Ferrance, L., and Hallix, D., 2021. Eight-author test. *Journal of Archival Science*, 14(2), pp.100-110.",
    }},
    {u"Elsevier Harvard", {
        u"Olmanti, K., 2022. Guidelines for reference list hygiene.",
        u"Vedizide, F. A., Radez, P., 2019. Thermal drift in archival paper: a longitudinal study. J Arch Sci 12, 45-67.",
        u"Radez, P., 2020. Indexing the unindexed: methods for small libraries, 2nd ed. Harbor Press, Boston.",
        u"Vedizide, F. A., 2018. Citation networks in regional medical journals (PhD thesis). University of Nortwick, Nortwick.",
        u"Radez, P., Vedizide, F. A., 2021. Fast deduplication of bibliographic records, in: Proceedings of the 14th International Conference on Digital Libraries. DL Society, Lisbon, pp. 112-119.",
        u"Olmanti, K., 2023. Reference management workshop log (training portfolio). Information Literacy, Nortwick Library School.",
        u"Radez, P., 2021. Shelf temperature readings.",
        u"Vedizide, F. A., Radez, P., Olmanti, K., Trunbeck, A., Quessel, M., Ubaldo, J., Ferrance, L., Hallix, D., 2021. Eight-author test. J Arch Sci 14, 100-110.",
    }},
    {u"Oxford author-date", {
        u"Olmanti K. Guidelines for reference list hygiene. 2022.",
        u"Vedizide FA, Radez P. Thermal drift in archival paper: a longitudinal study. *J Arch Sci* 2019;**12**(3):45-67.",
        u"Radez P. *Indexing the Unindexed: Methods for Small Libraries*. 2nd edn, Boston: Harbor Press, 2020.",
        u"Vedizide FA. Citation networks in regional medical journals. PhD thesis, University of Nortwick, 2018.",
        u"Radez P, Vedizide FA. Fast deduplication of bibliographic records. *Proceedings of the 14th International Conference on Digital Libraries* 2021:112-119.",
        u"Olmanti K. Reference management workshop log. Training portfolio. Information Literacy, Nortwick Library School, 2023.",
        u"Radez P. Shelf temperature readings. 2021.",
        u"Vedizide FA, Radez P, Olmanti K, et al. Eight-author test. *J Arch Sci* 2021;**14**(2):100-110.",
    }},
    {u"Springer Basic author-date", {
        u"Olmanti K (2022) Guidelines for reference list hygiene",
        u"Vedizide FA, Radez P (2019) Thermal drift in archival paper: a longitudinal study. J Arch Sci 12:45-67",
        u"Radez P (2020) Indexing the unindexed: methods for small libraries, 2nd edn. Harbor Press, Boston",
        u"Vedizide FA (2018) Citation networks in regional medical journals. PhD thesis, University of Nortwick",
        u"Radez P, Vedizide FA (2021) Fast deduplication of bibliographic records. In: Proceedings of the 14th International Conference on Digital Libraries. DL Society, Lisbon, pp 112-119",
        u"Olmanti K (2023) Reference management workshop log. Training portfolio, Nortwick Library School",
        u"Radez P (2021) Shelf temperature readings",
        u"Vedizide FA, Radez P, Olmanti K, et al (2021) Eight-author test. J Arch Sci 14:100-110",
    }},
    {u"CSE name-year", {
        u"Olmanti K. 2022. Guidelines for reference list hygiene.",
        u"Vedizide FA, Radez P. 2019. Thermal drift in archival paper: a longitudinal study. J Arch Sci. 12(3):45-67",
        u"Radez P. 2020. Indexing the unindexed: methods for small libraries. 2nd ed. Boston: Harbor Press.",
        u"Vedizide FA. 2018. Citation networks in regional medical journals [PhD thesis]. University of Nortwick.",
        u"Radez P, Vedizide FA. 2021. Fast deduplication of bibliographic records. In: Proceedings of the 14th International Conference on Digital Libraries. DL Society; p 112-119.",
        u"Olmanti K. 2023. Reference management workshop log [training portfolio]. Nortwick Library School.",
        u"Radez P. 2021. Shelf temperature readings.",
        u"Vedizide FA, et al. 2021. Eight-author test. J Arch Sci. 14(2):100-110",
    }},
    {u"Vancouver", {
        u"1. Olmanti K. Guidelines for reference list hygiene. 2022.",
        u"2. Vedizide FA, Radez P. Thermal drift in archival paper: a longitudinal study. J Arch Sci. 2019;12(3):45-67.",
        u"3. Radez P. Indexing the unindexed: methods for small libraries. 2nd ed. Boston: Harbor Press; 2020.",
        u"4. Vedizide FA. Citation networks in regional medical journals [PhD thesis]. Nortwick: University of Nortwick; 2018.",
        u"5. Radez P, Vedizide FA. Fast deduplication of bibliographic records. In: Proceedings of the 14th International Conference on Digital Libraries. Lisbon: DL Society; 2021. p. 112-119.",
        u"6. Olmanti K. Reference management workshop log [training portfolio]. Information Literacy. Nortwick Library School; 2023.",
        u"7. Radez P. Shelf temperature readings. 2021.",
        u"8. Vedizide FA, Radez P, Olmanti K, Trunbeck A, Quessel M, Ubaldo J, et al. Eight-author test. J Arch Sci. 2021;14(2):100-110.",
    }},
    {u"AMA", {
        u"1. Olmanti K. Guidelines for reference list hygiene. Published online 2022.",
        u"2. Vedizide FA, Radez P. Thermal drift in archival paper: a longitudinal study. *J Arch Sci*. 2019;12(3):45-67.",
        u"3. Radez P. *Indexing the Unindexed: Methods for Small Libraries*. 2nd ed. Harbor Press; 2020.",
        u"4. Vedizide FA. *Citation networks in regional medical journals*. PhD thesis. University of Nortwick; 2018.",
        u"5. Radez P, Vedizide FA. Fast deduplication of bibliographic records. In: *Proceedings of the 14th International Conference on Digital Libraries*. DL Society; 2021:112-119.",
        u"6. Olmanti K. Reference management workshop log. Training portfolio. Information Literacy. Nortwick Library School; 2023.",
        u"7. Radez P. Shelf temperature readings. Published online 2021.",
        u"8. Vedizide FA, Radez P, Olmanti K, et al. Eight-author test. *J Arch Sci*. 2021;14(2):100-110.",
    }},
    {u"JAMA", {
        u"1. Olmanti K. Guidelines for reference list hygiene. Published online 2022.",
        u"2. Vedizide FA, Radez P. Thermal drift in archival paper: a longitudinal study. *J Arch Sci*. 2019;12(3):45-67.",
        u"3. Radez P. *Indexing the Unindexed: Methods for Small Libraries*. 2nd ed. Harbor Press; 2020.",
        u"4. Vedizide FA. *Citation networks in regional medical journals*. PhD thesis. University of Nortwick; 2018.",
        u"5. Radez P, Vedizide FA. Fast deduplication of bibliographic records. In: *Proceedings of the 14th International Conference on Digital Libraries*. DL Society; 2021:112-119.",
        u"6. Olmanti K. Reference management workshop log. Training portfolio. Information Literacy. Nortwick Library School; 2023.",
        u"7. Radez P. Shelf temperature readings. Published online 2021.",
        u"8. Vedizide FA, Radez P, Olmanti K, et al. Eight-author test. *J Arch Sci*. 2021;14(2):100-110.",
    }},
    {u"BMJ", {
        u"1 Olmanti K. Guidelines for reference list hygiene. 2022.",
        u"2 Vedizide FA, Radez P. Thermal drift in archival paper: a longitudinal study. *J Arch Sci*. 2019;12:45-67.",
        u"3 Radez P. *Indexing the unindexed: methods for small libraries*. 2nd edn. Boston: Harbor Press 2020.",
        u"4 Vedizide FA. *Citation networks in regional medical journals*. PhD thesis, University of Nortwick. 2018.",
        u"5 Radez P, Vedizide FA. Fast deduplication of bibliographic records. *Proceedings of the 14th International Conference on Digital Libraries*. Lisbon: DL Society 2021:112-119.",
        u"6 Olmanti K. Reference management workshop log. Training portfolio. Information Literacy, Nortwick Library School. 2023.",
        u"7 Radez P. Shelf temperature readings. 2021.",
        u"8 Vedizide FA, Radez P, Olmanti K, et al. Eight-author test. *J Arch Sci*. 2021;14:100-110.",
    }},
    {u"Lancet", {
        u"1 Olmanti K. Guidelines for reference list hygiene. 2022.",
        u"2 Vedizide FA, Radez P. Thermal drift in archival paper: a longitudinal study. *J Arch Sci* 2019; **12**: 45-67.",
        u"3 Radez P. Indexing the unindexed: methods for small libraries, 2nd edn. Boston: Harbor Press, 2020.",
        u"4 Vedizide FA. Citation networks in regional medical journals. PhD thesis, University of Nortwick, 2018.",
        u"5 Radez P, Vedizide FA. Fast deduplication of bibliographic records. In: Proceedings of the 14th International Conference on Digital Libraries. Lisbon: DL Society, 2021: 112-119.",
        u"6 Olmanti K. Reference management workshop log. Training portfolio. Information Literacy, Nortwick Library School, 2023.",
        u"7 Radez P. Shelf temperature readings. 2021.",
        u"8 Vedizide FA, Radez P, Olmanti K, et al. Eight-author test. *J Arch Sci* 2021; **14**: 100-110.",
    }},
    {u"NEJM", {
        u"1. Olmanti K. Guidelines for reference list hygiene. 2022.",
        u"2. Vedizide FA, Radez P. Thermal drift in archival paper: a longitudinal study. J Arch Sci 2019;12(3):45-67.",
        u"3. Radez P. Indexing the unindexed: methods for small libraries. 2nd ed. Boston: Harbor Press; 2020.",
        u"4. Vedizide FA. Citation networks in regional medical journals [PhD thesis]. Nortwick: University of Nortwick; 2018.",
        u"5. Radez P, Vedizide FA. Fast deduplication of bibliographic records. In: Proceedings of the 14th International Conference on Digital Libraries. Lisbon: DL Society; 2021. p. 112-119.",
        u"6. Olmanti K. Reference management workshop log [training portfolio]. Information Literacy. Nortwick Library School; 2023.",
        u"7. Radez P. Shelf temperature readings. 2021.",
        u"8. Vedizide FA, Radez P, Olmanti K, et al. Eight-author test. J Arch Sci 2021;14(2):100-110.",
    }},
    {u"Nature", {
        u"1. Olmanti, K. Guidelines for reference list hygiene. (2022).",
        u"2. Vedizide, F. A., & Radez, P. Thermal drift in archival paper: a longitudinal study. *J Arch Sci* **12**, 45-67 (2019).",
        u"3. Radez, P. *Indexing the Unindexed: Methods for Small Libraries*, 2nd edn. (Harbor Press, Boston, 2020).",
        u"4. Vedizide, F. A. Citation networks in regional medical journals. (PhD thesis, University of Nortwick, Nortwick, 2018).",
        u"5. Radez, P., & Vedizide, F. A. Fast deduplication of bibliographic records. in *Proceedings of the 14th International Conference on Digital Libraries* 112-119 (DL Society, Lisbon, 2021).",
        u"6. Olmanti, K. Reference management workshop log. Training portfolio, Information Literacy, Nortwick Library School (2023).",
        u"7. Radez, P. Shelf temperature readings. (2021).",
        u"8. Vedizide, F. A., et al. Eight-author test. *J Arch Sci* **14**, 100-110 (2021).",
    }},
    {u"Science", {
        u"1. K. Olmanti, Guidelines for reference list hygiene (2022).",
        u"2. F. A. Vedizide, P. Radez, Thermal drift in archival paper: a longitudinal study. *J Arch Sci* **12**, 45-67 (2019).",
        u"3. P. Radez, *Indexing the Unindexed: Methods for Small Libraries* (Harbor Press, Boston, ed. 2, 2020).",
        u"4. F. A. Vedizide, “Citation networks in regional medical journals,” PhD thesis, University of Nortwick, Nortwick (2018).",
        u"5. P. Radez, F. A. Vedizide, “Fast deduplication of bibliographic records” in *Proceedings of the 14th International Conference on Digital Libraries* (DL Society, Lisbon, 2021), pp. 112-119.",
        u"6. K. Olmanti, Reference management workshop log, training portfolio, Nortwick Library School (2023).",
        u"7. P. Radez, Shelf temperature readings (2021).",
        u"8. F. A. Vedizide, P. Radez, K. Olmanti, A. Trunbeck, M. Quessel, J. Ubaldo, L. Ferrance, D. Hallix, Eight-author test. *J Arch Sci* **14**, 100-110 (2021).",
    }},
    {u"Cell", {
        u"1. Olmanti, K. (2022). Guidelines for reference list hygiene.",
        u"2. Vedizide, F. A., and Radez, P. (2019). Thermal drift in archival paper: a longitudinal study. J Arch Sci *12*, 45-67.",
        u"3. Radez, P. (2020). Indexing the unindexed: methods for small libraries, 2nd ed. (Harbor Press).",
        u"4. Vedizide, F. A. (2018). Citation networks in regional medical journals. PhD thesis (University of Nortwick).",
        u"5. Radez, P., and Vedizide, F. A. (2021). Fast deduplication of bibliographic records. In Proceedings of the 14th International Conference on Digital Libraries (DL Society), pp. 112-119.",
        u"6. Olmanti, K. (2023). Reference management workshop log. Training portfolio (Nortwick Library School).",
        u"7. Radez, P. (2021). Shelf temperature readings.",
        u"8. Vedizide, F. A., Radez, P., Olmanti, K., Trunbeck, A., Quessel, M., Ubaldo, J., Ferrance, L., and Hallix, D. (2021). Eight-author test. J Arch Sci *14*, 100-110.",
    }},
    {u"PLOS", {
        u"1. Olmanti K. Guidelines for reference list hygiene. 2022.",
        u"2. Vedizide FA, Radez P. Thermal drift in archival paper: a longitudinal study. J Arch Sci. 2019;12: 45-67.",
        u"3. Radez P. Indexing the unindexed: methods for small libraries. 2nd ed. Boston: Harbor Press; 2020.",
        u"4. Vedizide FA. Citation networks in regional medical journals. PhD thesis, University of Nortwick. 2018.",
        u"5. Radez P, Vedizide FA. Fast deduplication of bibliographic records. Proceedings of the 14th International Conference on Digital Libraries. Lisbon: DL Society; 2021. pp. 112-119.",
        u"6. Olmanti K. Reference management workshop log. Training portfolio, Nortwick Library School. 2023.",
        u"7. Radez P. Shelf temperature readings. 2021.",
        u"8. Vedizide FA, Radez P, Olmanti K, Trunbeck A, Quessel M, Ubaldo J, et al. Eight-author test. J Arch Sci. 2021;14: 100-110.",
    }},
    {u"PNAS", {
        u"1. K. Olmanti, Guidelines for reference list hygiene. (2022).",
        u"2. F. A. Vedizide, P. Radez, Thermal drift in archival paper: a longitudinal study. *J Arch Sci* **12**, 45-67 (2019).",
        u"3. P. Radez, *Indexing the unindexed: methods for small libraries*, 2nd Ed. (Harbor Press, 2020).",
        u"4. F. A. Vedizide, “Citation networks in regional medical journals,” PhD thesis, University of Nortwick, Nortwick (2018).",
        u"5. P. Radez, F. A. Vedizide, Fast deduplication of bibliographic records in *Proceedings of the 14th International Conference on Digital Libraries*, (DL Society, 2021), pp. 112-119.",
        u"6. K. Olmanti, Reference management workshop log, training portfolio, Nortwick Library School (2023).",
        u"7. P. Radez, Shelf temperature readings. (2021).",
        u"8. F. A. Vedizide, et al., Eight-author test. *J Arch Sci* **14**, 100-110 (2021).",
    }},
    {u"CSE citation-sequence", {
        u"1. Olmanti K. Guidelines for reference list hygiene. 2022.",
        u"2. Vedizide FA, Radez P. Thermal drift in archival paper: a longitudinal study. J Arch Sci. 2019;12(3):45-67.",
        u"3. Radez P. Indexing the unindexed: methods for small libraries. 2nd ed. Boston: Harbor Press; 2020.",
        u"4. Vedizide FA. Citation networks in regional medical journals [PhD thesis]. University of Nortwick; 2018.",
        u"5. Radez P, Vedizide FA. Fast deduplication of bibliographic records. In: Proceedings of the 14th International Conference on Digital Libraries. DL Society; 2021. p 112-119.",
        u"6. Olmanti K. Reference management workshop log [training portfolio]. Nortwick Library School; 2023.",
        u"7. Radez P. Shelf temperature readings. 2021.",
        u"8. Vedizide FA, et al. Eight-author test. J Arch Sci. 2021;14(2):100-110.",
    }},
    {u"CSE citation-name", {
        u"1. Olmanti K. Guidelines for reference list hygiene. 2022.",
        u"2. Vedizide FA, Radez P. Thermal drift in archival paper: a longitudinal study. J Arch Sci. 2019;12(3):45-67.",
        u"3. Radez P. Indexing the unindexed: methods for small libraries. 2nd ed. Boston: Harbor Press; 2020.",
        u"4. Vedizide FA. Citation networks in regional medical journals [PhD thesis]. University of Nortwick; 2018.",
        u"5. Radez P, Vedizide FA. Fast deduplication of bibliographic records. In: Proceedings of the 14th International Conference on Digital Libraries. DL Society; 2021. p 112-119.",
        u"6. Olmanti K. Reference management workshop log [training portfolio]. Nortwick Library School; 2023.",
        u"7. Radez P. Shelf temperature readings. 2021.",
        u"8. Vedizide FA, et al. Eight-author test. J Arch Sci. 2021;14(2):100-110.",
    }},
    {u"IEEE", {
        u"[1] K. Olmanti, “Guidelines for reference list hygiene,” 2022.",
        u"[2] F. A. Vedizide, and P. Radez, “Thermal drift in archival paper: a longitudinal study,” *J Arch Sci*, vol. 12, no. 3, pp. 45-67, 2019.",
        u"[3] P. Radez, *Indexing the unindexed: methods for small libraries*, 2nd ed. Boston: Harbor Press, 2020.",
        u"[4] F. A. Vedizide, “Citation networks in regional medical journals,” PhD thesis, University of Nortwick, Nortwick, 2018.",
        u"[5] P. Radez, and F. A. Vedizide, “Fast deduplication of bibliographic records,” in *Proceedings of the 14th International Conference on Digital Libraries*, Lisbon: DL Society, 2021, pp. 112-119.",
        u"[6] K. Olmanti, “Reference management workshop log,” training portfolio, Information Literacy, Nortwick Library School, 2023.",
        u"[7] P. Radez, “Shelf temperature readings,” 2021.",
        u"[8] F. A. Vedizide, et al., “Eight-author test,” *J Arch Sci*, vol. 14, no. 2, pp. 100-110, 2021.",
    }},
    {u"AIP", {
        u"1 K. Olmanti, “Guidelines for reference list hygiene,” (2022).",
        u"2 F. A. Vedizide, and P. Radez, “Thermal drift in archival paper: a longitudinal study,” J Arch Sci **12**(3), 45-67 (2019).",
        u"3 P. Radez, *Indexing the Unindexed: Methods for Small Libraries*, 2nd ed. (Harbor Press, Boston, 2020).",
        u"4 F. A. Vedizide, Citation networks in regional medical journals, PhD thesis, University of Nortwick, 2018.",
        u"5 P. Radez, and F. A. Vedizide, “Fast deduplication of bibliographic records,” in *Proceedings of the 14th International Conference on Digital Libraries*, (DL Society, Lisbon, 2021), pp. 112-119.",
        u"6 K. Olmanti, Reference management workshop log, training portfolio, Nortwick Library School, 2023.",
        u"7 P. Radez, “Shelf temperature readings,” (2021).",
        u"8 F. A. Vedizide, P. Radez, K. Olmanti, A. Trunbeck, M. Quessel, J. Ubaldo, L. Ferrance, and D. Hallix, “Eight-author test,” J Arch Sci **14**(2), 100-110 (2021).",
    }},
    {u"APS Physical Review", {
        u"[1] K. Olmanti, Guidelines for reference list hygiene, (2022).",
        u"[2] F. A. Vedizide, and P. Radez, Thermal drift in archival paper: a longitudinal study, J Arch Sci **12**, 45 (2019).",
        u"[3] P. Radez, *Indexing the Unindexed: Methods for Small Libraries*, 2nd ed. (Harbor Press, Boston, 2020).",
        u"[4] F. A. Vedizide, Citation networks in regional medical journals, PhD thesis, University of Nortwick, 2018.",
        u"[5] P. Radez, and F. A. Vedizide, *Fast deduplication of bibliographic records*, in *Proceedings of the 14th International Conference on Digital Libraries* (DL Society, Lisbon, 2021), pp. 112-119.",
        u"[6] K. Olmanti, Reference management workshop log, training portfolio, Nortwick Library School, 2023.",
        u"[7] P. Radez, Shelf temperature readings, (2021).",
        u"[8] F. A. Vedizide, P. Radez, K. Olmanti, A. Trunbeck, M. Quessel, J. Ubaldo, L. Ferrance, and D. Hallix, Eight-author test, J Arch Sci **14**, 100 (2021).",
    }},
    {u"ACS", {
        u"(1) Olmanti, K. Guidelines for Reference List Hygiene, 2022.",
        u"(2) Vedizide, F. A.; Radez, P. Thermal Drift in Archival Paper: a Longitudinal Study. *J Arch Sci* **2019**, *12* (3), 45-67.",
        u"(3) Radez, P. *Indexing the Unindexed: Methods for Small Libraries*, 2nd ed.; Harbor Press: Boston, 2020.",
        u"(4) Vedizide, F. A. Citation Networks in Regional Medical Journals. PhD thesis, University of Nortwick, Nortwick, 2018.",
        u"(5) Radez, P.; Vedizide, F. A. Fast Deduplication of Bibliographic Records. In *Proceedings of the 14th International Conference on Digital Libraries*; DL Society: Lisbon, 2021; pp 112-119.",
        u"(6) Olmanti, K. Reference Management Workshop Log. Training portfolio, Nortwick Library School, 2023.",
        u"(7) Radez, P. Shelf Temperature Readings, 2021.",
        u"(8) Vedizide, F. A.; Radez, P.; Olmanti, K.; Trunbeck, A.; Quessel, M.; Ubaldo, J.; Ferrance, L.; Hallix, D. Eight-author Test. *J Arch Sci* **2021**, *14* (2), 100-110.",
    }},
    {u"RSC", {
        u"1 K. Olmanti, *Guidelines for reference list hygiene*, 2022.",
        u"2 F. A. Vedizide, and P. Radez, *J Arch Sci*, 2019, **12**, 45-67.",
        u"3 P. Radez, *Indexing the unindexed: methods for small libraries*, Harbor Press, Boston, 2nd edn., 2020.",
        u"4 F. A. Vedizide, PhD thesis, University of Nortwick, 2018.",
        u"5 P. Radez, and F. A. Vedizide, in *Proceedings of the 14th International Conference on Digital Libraries*, DL Society, Lisbon, 2021, pp. 112-119.",
        u"6 K. Olmanti, *Reference management workshop log*, training portfolio, Nortwick Library School, 2023.",
        u"7 P. Radez, *Shelf temperature readings*, 2021.",
        u"8 F. A. Vedizide, P. Radez, K. Olmanti, A. Trunbeck, M. Quessel, J. Ubaldo, L. Ferrance, and D. Hallix, *J Arch Sci*, 2021, **14**, 100-110.",
    }},
    {u"Elsevier numeric", {
        u"[1] K. Olmanti, Guidelines for reference list hygiene, (2022).",
        u"[2] F. A. Vedizide, P. Radez, Thermal drift in archival paper: a longitudinal study, J Arch Sci 12 (2019) 45-67.",
        u"[3] P. Radez, Indexing the unindexed: methods for small libraries, 2nd ed., Harbor Press, Boston, 2020.",
        u"[4] F. A. Vedizide, Citation networks in regional medical journals, PhD thesis, University of Nortwick, 2018.",
        u"[5] P. Radez, F. A. Vedizide, Fast deduplication of bibliographic records, in: Proceedings of the 14th International Conference on Digital Libraries, DL Society, Lisbon, 2021: pp. 112-119.",
        u"[6] K. Olmanti, Reference management workshop log, training portfolio, Nortwick Library School, 2023.",
        u"[7] P. Radez, Shelf temperature readings, (2021).",
        u"[8] F. A. Vedizide, P. Radez, K. Olmanti, A. Trunbeck, M. Quessel, J. Ubaldo, L. Ferrance, D. Hallix, Eight-author test, J Arch Sci 14 (2021) 100-110.",
    }},
    {u"Elsevier Vancouver", {
        u"[1] Olmanti K. Guidelines for reference list hygiene. 2022.",
        u"[2] Vedizide FA, Radez P. Thermal drift in archival paper: a longitudinal study. J Arch Sci 2019;12:45-67.",
        u"[3] Radez P. Indexing the unindexed: methods for small libraries. 2nd ed. Boston: Harbor Press; 2020.",
        u"[4] Vedizide FA. Citation networks in regional medical journals. PhD thesis. University of Nortwick, 2018.",
        u"[5] Radez P, Vedizide FA. Fast deduplication of bibliographic records. Proceedings of the 14th International Conference on Digital Libraries, Lisbon: DL Society; 2021, p. 112-119.",
        u"[6] Olmanti K. Reference management workshop log. Training portfolio. Nortwick Library School, 2023.",
        u"[7] Radez P. Shelf temperature readings. 2021.",
        u"[8] Vedizide FA, Radez P, Olmanti K, Trunbeck A, Quessel M, Ubaldo J, et al. Eight-author test. J Arch Sci 2021;14:100-110.",
    }},
    {u"Springer Basic numeric", {
        u"1. Olmanti K (2022) Guidelines for reference list hygiene",
        u"2. Vedizide FA, Radez P (2019) Thermal drift in archival paper: a longitudinal study. J Arch Sci 12:45-67",
        u"3. Radez P (2020) Indexing the unindexed: methods for small libraries, 2nd ed. Harbor Press, Boston",
        u"4. Vedizide FA (2018) Citation networks in regional medical journals. PhD thesis, University of Nortwick",
        u"5. Radez P, Vedizide FA (2021) Fast deduplication of bibliographic records. In: Proceedings of the 14th International Conference on Digital Libraries. DL Society, Lisbon, pp 112-119",
        u"6. Olmanti K (2023) Reference management workshop log. Training portfolio, Nortwick Library School",
        u"7. Radez P (2021) Shelf temperature readings",
        u"8. Vedizide FA, Radez P, Olmanti K, et al (2021) Eight-author test. J Arch Sci 14:100-110",
    }},
};
// clang-format on

TEST_F(ShippedStyles, EveryStylePrintsItsGoldenEntries) {
    // Folded names of the styles that have golden rows, used afterwards to find loaded styles that
    // have no row.
    std::set<std::u16string> checked;
    for (const Golden& golden : kGolden) {
        SCOPED_TRACE(Utf8(golden.style));
        // ASSERT_NE ends the whole test at the first golden name that no loaded style matches, so
        // later rows are not checked in that run.
        const CStyle* style = s_styles->FindByName(golden.style);
        ASSERT_NE(style, nullptr);
        // Folded with FoldCase, so the later lookup by the names of the loaded styles matches even
        // when the table's capitalisation differs.
        checked.insert(FoldCase(golden.style));
        // Formats all eight records with this style once; entries[i] pairs with golden.entries[i]
        // and kRecordNames[i].
        const std::vector<std::u16string> entries = Entries(*style);
        for (int i = 0; i < kRecordCount; ++i) {
            SCOPED_TRACE(kRecordNames[i]);
            // Both sides are compared as UTF-8, so a mismatch prints readable text, including
            // curly quotes and the ellipsis.
            EXPECT_EQ(Utf8(entries[i]), Utf8(golden.entries[i]));
        }
    }
    // The reverse check: every loaded style must have a row. A style added to the list without
    // golden entries fails here rather than going untested.
    for (const CStyle* style : All()) {
        EXPECT_TRUE(checked.count(FoldCase(style->Name())))
            << "no golden entries for " << Utf8(style->Name());
    }
}

TEST_F(ShippedStyles, EveryStyleIsCompleteAndNumbersOrSortsItsList) {
    // At least 25 styles must load, and two common ones are looked up by name. A list that loads
    // only partly therefore fails even if every style that did load passes.
    EXPECT_GE(s_styles->GetCount(), 25);
    EXPECT_NE(s_styles->FindByName(u"APA"), nullptr);
    EXPECT_NE(s_styles->FindByName(u"Harvard"), nullptr);
    // Only the two-author article is formatted below. The records vector stays alive for the whole
    // loop, so the raw pointer taken from it stays valid.
    const auto records = Records();
    const CTitle* article = records[1].get();
    const TitleMan unsorted;
    std::set<std::u16string> names;
    for (const CStyle* style : All()) {
        SCOPED_TRACE(Utf8(style->Name()));
        // insert sets its second member to false for a folded name already seen, so two styles
        // whose names differ only in case also fail.
        EXPECT_TRUE(names.insert(FoldCase(style->Name())).second) << "name used twice";
        // An empty description fails as well, since it cannot end with a full stop.
        EXPECT_TRUE(EndsWithNoCase(style->GetField(CStyle::kDescription), u"."))
            << "no description";
        EXPECT_FALSE(style->Group().empty());
        // Walks every field index from kGenericTemplate through kTraPortTemplate inclusive, which
        // relies on those template fields being numbered consecutively. Each template must be
        // non-empty and must not start with an asterisk.
        for (int field = CStyle::kGenericTemplate; field <= CStyle::kTraPortTemplate; ++field) {
            const std::u16string pattern = style->GetField(field);
            EXPECT_FALSE(pattern.empty()) << field;
            EXPECT_FALSE(StartsWithChar(pattern, u'*')) << field;
        }
        // A numbered list shows each entry's number; an author-date list has no numbers and
        // must be sorted, or the year letters and the reader could not find an entry.
        const std::u16string entry = RtfToPlainText(FormatReference(unsorted, article, 97, style));
        // A list counts as sorted when its sort key field starts with SORT_BY_ in any case.
        const bool sorted = StartsWithNoCase(style->GetField(CStyle::kSortKey), u"SORT_BY_");
        // Numbered styles must show 97 and are not required to sort. All other styles must not
        // show it and must sort.
        if (style->IsNumbered()) {
            EXPECT_NE(entry.find(u"97"), std::u16string::npos) << Utf8(entry);
        } else {
            EXPECT_EQ(entry.find(u"97"), std::u16string::npos) << Utf8(entry);
            EXPECT_TRUE(sorted);
        }
    }
}

// Records that lack every optional field but the year, with and without authors: whatever
// a template leaves out, no stray punctuation, empty brackets or doubled spaces may remain.
// (A bracket group left with no element at all keeps the space before it.)
TEST_F(ShippedStyles, MissingFieldsLeaveNoStrayPunctuation) {
    // Seven record keywords: the same types as in Records(), without the eight-author article.
    const std::u16string_view kinds[] = {u"title",   u"article", u"book", u"thesis",
                                         u"confpro", u"traport", u"data"};
    // The full records stay in the set and two records per kind are added, so each style formats 8
    // + 7 × 2 = 22 records.
    std::vector<std::unique_ptr<CTitle>> records = Records();
    for (std::u16string_view kind : kinds) {
        // With an author, so only the optional fields of the type are missing.
        records.push_back(
            Make(kind, {{u"Authors", u"Radez, P."}, {u"Title", u"A title"}, {u"Year", u"2001"}}));
        // Without any author, so each template's author part must vanish cleanly as well.
        records.push_back(Make(kind, {{u"Title", u"A title"}, {u"Year", u"2001"}}));
    }
    // Each string marks a separator left next to a missing field. There are 21 of them: a doubled
    // space, a space before punctuation or before a closing bracket, empty brackets or quotes, a
    // space after an opening bracket, and two punctuation marks in a row.
    const std::u16string_view stray[] = {u"  ", u" ,", u" .", u" ;", u" :", u" )", u" ]",
                                         u"()", u"[]", u"( ", u"“”", u"‘’", u",,", u",.",
                                         u";;", u";.", u":.", u":,", u"::", u"..", u".:"};
    const TitleMan unsorted;
    for (const CStyle* style : All()) {
        SCOPED_TRACE(Utf8(style->Name()));
        for (const auto& record : records) {
            // Number 3 is passed so numbered styles print a prefix. The checks read only the plain
            // text, with all formatting dropped.
            std::u16string entry =
                RtfToPlainText(FormatReference(unsorted, record.get(), 3, style));
            SCOPED_TRACE(Utf8(entry));
            // The entry ends with a paragraph end, which the plain text gives as a line feed. It
            // is removed so the checks below see the last printed character.
            ASSERT_TRUE(entry.ends_with(u"\n"));
            entry.pop_back();
            // An entry that was nothing but a paragraph end fails here, before front() and back()
            // are read.
            ASSERT_FALSE(entry.empty());
            // The first character may be neither a space nor punctuation, such as a comma left at
            // the front when the author part is empty. At the end a full stop is allowed, but a
            // space, comma, semicolon or colon is not.
            EXPECT_FALSE(IsSpaceChar(entry.front()) || IsPunctuationMark(entry.front()));
            EXPECT_FALSE(IsSpaceChar(entry.back()) || entry.back() == u',' ||
                         entry.back() == u';' || entry.back() == u':');
            // Each stray string must be absent everywhere in the entry, not only at its edges.
            for (std::u16string_view text : stray) {
                EXPECT_EQ(entry.find(text), std::u16string::npos) << Utf8(text);
            }
        }
    }
}

// Fields 23 and 24 are rich text around the brackets of a numbered citation.
TEST_F(ShippedStyles, NumberedCitationsWrapTheirBracketsInFields23And24) {
    // A collection holding only the two-author article, which Add places at index 0; cited lists
    // that one index.
    TitleMan collection;
    auto records = Records();
    // std::move leaves records[1] empty, and from here on only the collection refers to the
    // article.
    ASSERT_EQ(collection.Add(std::move(records[1])), 0);
    const std::vector<int> cited = {0};
    for (const CStyle* style : All()) {
        SCOPED_TRACE(Utf8(style->Name()));
        // One citation of the article per style, parsed back into runs so that the formatting of
        // the number can be inspected.
        const RtfDocument citation = ParseRtf(FormatCitation(collection, cited, {}, false, style));
        ASSERT_EQ(citation.paragraphs.size(), 1u);
        const std::vector<RtfRun>& runs = citation.paragraphs[0].runs;
        // A citation with no runs at all stops this test before runs[0] could be read.
        ASSERT_FALSE(runs.empty());
        // Author-date styles are only checked to open with a parenthesis followed by the first
        // author's surname.
        if (!style->IsNumbered()) {
            EXPECT_TRUE(RtfToPlainText(citation).starts_with(u"(Vedizide"));
            continue;
        }
        // Superscript is expected exactly when the style's number prefix field is non-empty.
        const bool superscript = !style->GetField(CStyle::kNumberPrefix).empty();
        // ParseRtf merges neighbouring runs whose formats are equal. A single run with the text
        // [1] therefore means the brackets and the number share one format, either all superscript
        // or none.
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].text, u"[1]");
        EXPECT_EQ(runs[0].format.superscript, superscript);
    }
}

} // namespace
