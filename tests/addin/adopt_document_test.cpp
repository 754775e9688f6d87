// Bibliant - personal reference manager.
// Adopting whole documents: the Zotero document Word made, and documents built here with
// Mendeley citations, a malformed citation and other fields; each saved, reopened and adopted
// into a library in a temporary folder.
#include "addin/adopt_document.h"
#include "addin/adopt_target.h"
#include "addin/citation_field.h"
#include "addin/docx_document.h"
#include "addin/fake_host.h"
#include "addin/word_commands.h"
#include "platform/main_thread.h"
#include "store/CTitle.h"
#include "store/save_title.h"
#include "styles/default_style.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vellox {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::Utf8;

// Each test gets a fresh temporary folder holding an empty library. The helpers open documents,
// save and reopen them, and adopt them into that one library, so later adoptions in a test see the
// titles that earlier ones stored.
class AdoptDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The library's files folder has to exist before the library is pointed at it, because
        // adopted titles are stored as files there.
        fs::create_directories(Root());
        titles.Reset(Root() / "");
    }
    fs::path Root() const { return dir.path() / "Bib.library.files"; }

    // If the open fails, the error text is reported as a non-fatal failure and null comes back, so
    // each caller follows with ASSERT_TRUE.
    std::unique_ptr<DocxDocument> Open(const fs::path& file) {
        std::u16string error;
        auto document = DocxDocument::Open(file, error);
        EXPECT_TRUE(document) << Utf8(error);
        return document;
    }
    // The document is written under `name` in the temporary folder and read back from disk, so
    // later checks see what the file holds, not the in-memory state. If the save fails, the
    // failure is recorded but the open is still tried.
    std::unique_ptr<DocxDocument> SaveAndReopen(DocxDocument& document, const char* name) {
        std::u16string error;
        const fs::path file = dir.path() / name;
        EXPECT_TRUE(document.Save(file, error)) << Utf8(error);
        return Open(file);
    }
    // A new target is made on each call, but it always wraps the fixture's one library. A second
    // adoption therefore matches against titles the first one stored.
    AdoptReport Adopt(DocxDocument& document) {
        LibraryAdoptTarget target(titles);
        return AdoptDocument(document, target);
    }
    // The library's title with this Title, or null.
    const CTitle* Titled(std::u16string_view name) const {
        // This is a linear scan comparing the Title field exactly. With duplicate titles the first
        // one in the library's order is returned.
        for (int i = 0; i < titles.Titles().GetCount(); ++i) {
            const CTitle* title = titles.Titles().GetAt(i);
            if (title != nullptr && title->GetField(u"Title") == name) {
                return title;
            }
        }
        return nullptr;
    }
    // The payload a citation of these titles carries.
    static std::u16string Payload(std::initializer_list<const CTitle*> cited) {
        // The expected payload is built by hand: the payload start, then one TitleREC block per
        // cited title in citation order. No closing TitleRECS line is added, so an adopted field
        // is expected to carry no such line either.
        std::u16string payload = kPayloadStart;
        for (const CTitle* title : cited) {
            payload += u"\n<TitleREC>\n" + title->ToRecordText() + u"\n</TitleREC>";
        }
        return payload;
    }

    // `loop` is declared before `titles`, which is built with it. It is therefore constructed
    // first and destroyed after `titles`.
    TempDir dir;
    ManualLoop loop;
    LibraryTitles titles{loop};
};

// A copy of one field's code, shown result and data. Copies stay comparable after the document is
// changed or closed.
struct FieldState {
    std::u16string code, result, data;
};

// The document's field collection is numbered from 1, so the loop runs from 1 through Count
// inclusive. In the returned vector, states[0] is field 1.
std::vector<FieldState> States(DocxDocument& document) {
    std::vector<FieldState> states;
    for (int i = 1; i <= document.Fields().Count(); ++i) {
        WordField* field = document.Fields().Item(i);
        states.push_back({field->Code(), field->Result(), field->Data()});
    }
    return states;
}

// Converts `file` to .docx with LibreOffice into `outDir` (a private profile, so that no
// running instance or user setting plays a part), without a shell. False when LibreOffice is
// missing or fails.
bool ConvertWithLibreOffice(const fs::path& file, const fs::path& outDir, const fs::path& profile) {
    // The program is run by fork and exec rather than through a shell, so the paths reach it as
    // separate arguments with no quoting. A fork failure returns -1, which the final check
    // rejects.
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string profileArg = "-env:UserInstallation=file://" + profile.string();
        const std::string out = outDir.string();
        const std::string in = file.string();
        // `timeout` stops the conversion after 300 seconds and then exits with a non-zero status,
        // so a hung conversion counts as a failure. execlp looks up both programs on PATH.
        execlp("timeout", "timeout", "300", "soffice", profileArg.c_str(), "--headless",
               "--convert-to", "docx", "--outdir", out.c_str(), in.c_str(), nullptr);
        // This is reached only if exec failed. _exit ends the child without running the exit
        // handlers it inherited from the test process. 127 is the usual status for a command that
        // could not be run.
        _exit(127);
    }
    // Success needs all of these: the child was created and reaped, it exited normally with status
    // 0, and the output file exists. Converting a .docx into .docx keeps the file name, so the
    // output is looked up under the input's name in `outDir`.
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0 && fs::exists(outDir / file.filename());
}

// The corpus document has four fields: three Zotero citations and one Zotero bibliography, in that
// order.
TEST_F(AdoptDocumentTest, TheZoteroDocumentOfWordBecomesOurs) {
    const fs::path source = test::CorpusDir("docx") / "pandoc_zotero_citations.docx";
    auto document = Open(source);
    ASSERT_TRUE(document);
    // The fields are captured before adoption so that afterwards the shown results can be checked
    // as unchanged.
    const std::vector<FieldState> before = States(*document);
    ASSERT_EQ(before.size(), 4u);

    const AdoptReport report = Adopt(*document);
    // Three citations name four items in all: Smith; Boer and Smith; Bellomo. Smith's two mentions
    // give one stored title, so titlesAdded is 3 while citationsAdopted is also 3.
    EXPECT_EQ(report.citationsAdopted, 3);
    EXPECT_EQ(report.titlesAdded, 3); // Smith 2013 is cited twice and stored once
    EXPECT_EQ(report.titlesReused, 0);
    EXPECT_EQ(report.referenceLists, 1);
    EXPECT_TRUE(report.untouched.empty());
    ASSERT_EQ(titles.Titles().GetCount(), 3);

    const CTitle* smith = Titled(u"A comparison of full-field and anomaly initialization for "
                                 u"seasonal to decadal climate prediction");
    const CTitle* boer = Titled(u"The Decadal Climate Prediction Project (DCPP)");
    const CTitle* bellomo = Titled(u"New observational evidence for a positive cloud feedback that "
                                   u"amplifies the Atlantic Multidecadal Oscillation");
    ASSERT_TRUE(smith && boer && bellomo);
    EXPECT_EQ(smith->GetTypeName(), u"Journal Article");
    // Authors are stored one per line as family name, comma, initials.
    EXPECT_EQ(smith->GetField(u"Authors"), u"Smith, D. M.\nEade, R.\nPohlmann, H.");
    EXPECT_EQ(smith->GetField(u"Year"), u"2013");
    EXPECT_EQ(smith->GetField(u"Pages"), u"3325-3338");
    // The DOI ends up in Notes as a doi.org link followed by a newline.
    EXPECT_EQ(smith->GetField(u"Notes"), u"https://doi.org/10.1007/s00382-013-1683-2\n");
    EXPECT_EQ(boer->Authors().size(), 16u);
    // This picks the eleventh of Boer's sixteen authors, checking that a non-ASCII name comes
    // through intact.
    EXPECT_EQ(boer->Authors()[10], u"Müller, W. A.");

    // The same places, the same shown text; our code and the record texts as data.
    auto adopted = SaveAndReopen(*document, "adopted.docx");
    ASSERT_TRUE(adopted);
    const std::vector<FieldState> after = States(*adopted);
    ASSERT_EQ(after.size(), 4u);
    // Field 2 cites Boer then Smith, and its payload keeps that order. Smith's block in fields 1
    // and 2 is the same text, because both come from the one stored title.
    const std::u16string expected[] = {Payload({smith}), Payload({boer, smith}),
                                       Payload({bellomo})};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].code, kCitationCode);
        EXPECT_EQ(after[i].result, before[i].result);
        // The payloads are compared as UTF-8 so that a mismatch prints readably.
        EXPECT_EQ(Utf8(after[i].data), Utf8(expected[i]));
    }
    // Adoption leaves Zotero's shown text in place; only an update reformats it.
    EXPECT_EQ(after[0].result, u"(Smith et al., 2013)");
    EXPECT_EQ(after[3].code, kReferenceListCode);
    EXPECT_EQ(after[3].data, kReferenceListData);
    EXPECT_EQ(after[3].result, before[3].result);

    // A second adoption finds nothing more to do and changes nothing.
    const AdoptReport again = Adopt(*adopted);
    EXPECT_EQ(again.citationsAdopted, 0);
    EXPECT_EQ(again.titlesAdded, 0);
    EXPECT_EQ(again.referenceLists, 0);
    EXPECT_TRUE(again.untouched.empty());
    EXPECT_FALSE(adopted->Modified());
    EXPECT_EQ(titles.Titles().GetCount(), 3);
}

// After adoption, an update must format the fields from their payloads alone, first in an
// author-date style and then in a numbered one.
TEST_F(AdoptDocumentTest, AnUpdateFormatsTheAdoptedDocumentInOurStyles) {
    auto document = Open(test::CorpusDir("docx") / "pandoc_zotero_citations.docx");
    ASSERT_TRUE(document);
    ASSERT_EQ(Adopt(*document).citationsAdopted, 3);

    ScriptedUi ui;
    // The style context gets its own loop on a virtual clock, separate from the library's loop.
    ManualLoop styleLoop{ManualLoop::Clock::Virtual};
    StyleContext styles{styleLoop, ui};
    // The shipped styles come from the build's program folder and user styles from the temporary
    // folder. All of them are loaded before one is chosen by name.
    styles.SetProgramFolder(VELLOX_BUILD_PROGRAM_DIR);
    styles.SetUserFolder(dir.path());
    styles.Loader().LoadAll();
    test::FakeHost host; // no running program: the update works from the fields alone
    // The application takes ownership of the document, and `document` is empty after the move.
    // From here on the document is reached only through word.Document().
    DocxApplication word(std::move(document));
    AddinContext context{word, host, ui, styles};

    styles.ChooseStyle(u"APA");
    ASSERT_TRUE(UpdateDocument(context, *word.Document(), false));
    std::vector<FieldState> states = States(*word.Document());
    ASSERT_EQ(states.size(), 4u);
    // The exact APA text is not pinned down. The checks only look for each citation's first
    // surname and, for Smith, the year.
    EXPECT_NE(states[0].result.find(u"Smith"), std::u16string::npos) << Utf8(states[0].result);
    EXPECT_NE(states[0].result.find(u"2013"), std::u16string::npos) << Utf8(states[0].result);
    EXPECT_NE(states[1].result.find(u"Boer"), std::u16string::npos) << Utf8(states[1].result);
    EXPECT_NE(states[2].result.find(u"Bellomo"), std::u16string::npos) << Utf8(states[2].result);
    // The reference list in place of Zotero's bibliography, one entry a title.
    EXPECT_EQ(states[3].code, kReferenceListCode);
    // Each of the three titles has its own entry, so every first author appears. The journal name
    // shows that entries carry more than the author.
    for (const char16_t* entry :
         {u"Smith, D. M.", u"Boer, G. J.", u"Bellomo, K.", u"Climate Dynamics"}) {
        EXPECT_NE(states[3].result.find(entry), std::u16string::npos) << Utf8(entry);
    }

    // A numbered style: citation numbers in the text, the payloads as they were.
    styles.ChooseStyle(u"Vancouver");
    ASSERT_TRUE(UpdateDocument(context, *word.Document(), false));
    const std::vector<FieldState> numbered = States(*word.Document());
    // Switching styles must not touch the payloads. The shown text must change and contain a
    // citation number; with three titles the numbers are 1 to 3.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(numbered[i].data, states[i].data);
        EXPECT_NE(numbered[i].result, states[i].result);
        EXPECT_NE(numbered[i].result.find_first_of(u"123"), std::u16string::npos)
            << Utf8(numbered[i].result);
    }
    auto saved = SaveAndReopen(*word.Document(), "updated.docx");
    ASSERT_TRUE(saved);
    // The reference list produced by the update has to survive a save and reopen unchanged.
    EXPECT_EQ(States(*saved)[3].result, numbered[3].result);
    // Adopting the updated document again finds nothing to do.
    EXPECT_EQ(Adopt(*saved).citationsAdopted, 0);
}

// Opening the same file twice and adopting both copies: the second adoption stores nothing new and
// matches all three items to titles the first one stored.
TEST_F(AdoptDocumentTest, TheSameZoteroDocumentAgainReusesTheLibrarysTitles) {
    const fs::path source = test::CorpusDir("docx") / "pandoc_zotero_citations.docx";
    auto first = Open(source);
    ASSERT_TRUE(first);
    // The first report is not checked here; the test above covers it.
    Adopt(*first);
    auto second = Open(source);
    ASSERT_TRUE(second);
    const AdoptReport report = Adopt(*second);
    EXPECT_EQ(report.citationsAdopted, 3);
    EXPECT_EQ(report.titlesAdded, 0);
    EXPECT_EQ(report.titlesReused, 3);
    EXPECT_EQ(titles.Titles().GetCount(), 3);
    // Field 2 cites two titles. Its payload is the same in both documents because both were built
    // from the same stored titles.
    EXPECT_EQ(second->Fields().Item(2)->Data(), first->Fields().Item(2)->Data());
}

TEST_F(AdoptDocumentTest, AdoptedCitationsSurviveLibreOffice) {
    // The shell is used only to check whether soffice is on PATH; the conversion itself runs
    // without one.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    }
    auto document = Open(test::CorpusDir("docx") / "pandoc_zotero_citations.docx");
    ASSERT_TRUE(document);
    ASSERT_EQ(Adopt(*document).citationsAdopted, 3);
    const std::vector<FieldState> adopted = States(*document);
    std::u16string error;
    const fs::path file = dir.path() / "adopted.docx";
    ASSERT_TRUE(document->Save(file, error)) << Utf8(error);
    // The output goes to a separate "out" folder because the converted file keeps the input's name
    // and would otherwise replace it.
    ASSERT_TRUE(ConvertWithLibreOffice(file, dir.path() / "out", dir.path() / "profile"));

    auto converted = Open(dir.path() / "out" / "adopted.docx");
    ASSERT_TRUE(converted);
    const std::vector<FieldState> after = States(*converted);
    ASSERT_EQ(after.size(), adopted.size());
    // Only code and data are compared after the round trip through LibreOffice. The shown results
    // are not checked here.
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Utf8(after[i].code), Utf8(adopted[i].code));
        EXPECT_EQ(Utf8(after[i].data), Utf8(adopted[i].data));
    }
    const AdoptReport again = Adopt(*converted);
    // The sum is zero only if LibreOffice's copy yields no foreign citation, no reference list to
    // replace and no new title.
    EXPECT_EQ(again.citationsAdopted + again.referenceLists + again.titlesAdded, 0);
}

// None of these corpus documents holds a foreign citation. Adoption must report nothing, and the
// document XML must come out byte for byte as it went in, with Modified() still false.
TEST_F(AdoptDocumentTest, DocumentsWithoutForeignCitationsAreLeftAsTheyWere) {
    for (const char* name :
         {"pandoc_nested_instrText.docx", "pandoc_empty_field.docx",
          "pandoc_table_captions_with_field.docx", "pandoc_track_changes_move.docx"}) {
        SCOPED_TRACE(name);
        auto document = Open(test::CorpusDir("docx") / name);
        ASSERT_TRUE(document);
        const std::string xml = document->DocumentXml();
        const AdoptReport report = Adopt(*document);
        EXPECT_EQ(report.citationsAdopted + report.referenceLists, 0);
        EXPECT_TRUE(report.untouched.empty());
        EXPECT_FALSE(document->Modified());
        EXPECT_EQ(document->DocumentXml(), xml);
    }
}

// A Mendeley citation as Mendeley Desktop writes it.
std::u16string MendeleyCitation(std::u16string_view items, std::u16string_view shown) {
    return u"ADDIN CSL_CITATION {\"citationItems\":[" + std::u16string(items) +
           u"],\"mendeley\":{\"formattedCitation\":\"" + std::u16string(shown) +
           u"\",\"plainTextFormattedCitation\":\"" + std::u16string(shown) +
           u"\"},\"properties\":{\"noteIndex\":0},\"schema\":\"https://github.com/"
           u"citation-style-language/schema/raw/master/csl-citation.json\"}";
}

// A full item with a Mendeley URI, a DOI written in upper case and a complete date.
constexpr char16_t kAnn[] =
    uR"({"id":"ITEM-1","uris":["http://www.mendeley.com/documents/?uuid=a1"],"itemData":{"DOI":"10.1111/j.1365-2486.2009.01234.x","author":[{"dropping-particle":"","family":"Ann","given":"Bea","non-dropping-particle":"","parse-names":false,"suffix":""}],"container-title":"Global Change Biology","id":"ITEM-1","issue":"2","issued":{"date-parts":[["2001"]]},"page":"100-110","title":"Warming seas","type":"article-journal","volume":"7"}})";
// The same work under another id, in another citation.
constexpr char16_t kAnnAgain[] =
    uR"({"id":"ITEM-9","itemData":{"DOI":"10.1111/J.1365-2486.2009.01234.X","author":[{"family":"Ann","given":"Bea"}],"id":"ITEM-9","title":"Warming seas","type":"article-journal"}})";
// Another work under the same id as kAnnAgain, neither with URIs: Mendeley numbers each
// citation's items afresh.
constexpr char16_t kRoss[] =
    uR"({"id":"ITEM-9","itemData":{"author":[{"family":"Ross","given":"Tom"}],"id":"ITEM-9","title":"Cold lakes","type":"article-journal","issued":{"date-parts":[["2004"]]}}})";
// A report whose author is a literal organisation name. Its PubMed id is the one the test stores
// in the library's Notes before adoption.
constexpr char16_t kOrg[] =
    uR"({"id":"ITEM-2","uris":["http://www.mendeley.com/documents/?uuid=b2"],"itemData":{"PMID":"424242","author":[{"literal":"World Health Organization"}],"id":"ITEM-2","issued":{"date-parts":[["2019"]]},"publisher":"WHO","publisher-place":"Geneva","title":"World health statistics","type":"report"}})";

TEST_F(AdoptDocumentTest, MendeleyCitationsAreAdoptedAndABrokenOneIsListed) {
    // The library knows the report already, by its PubMed id.
    auto known = CreateTitleByKeyword(u"book");
    // The stored title differs from the cited one in wording and kind (book against report). Only
    // the PubMed id can make the two match.
    known->SetFieldQuiet(u"Title", u"World Health Statistics 2019");
    known->SetFieldQuiet(u"Notes", u"PMID: 424242");
    std::u16string report;
    ASSERT_TRUE(titles.SaveNewTitle(*known, u"", report)) << Utf8(report);

    // An empty document is given six marker sentences; each field is then placed at the position
    // FindText returns for its marker.
    auto built = DocxDocument::CreateEmpty();
    ASSERT_TRUE(built->Range(0, 0)->SetText(u"First. Second. Broken. Page. Third. List."));
    const struct {
        const char16_t* after;
        std::u16string code;
        const char16_t* result;
    } fields[] = {
        {u"First.", MendeleyCitation(std::u16string(kAnn) + u"," + kOrg, u"(Ann, 2001; WHO, 2019)"),
         u"(Ann, 2001; WHO, 2019)"},
        {u"Second.", MendeleyCitation(kAnnAgain, u"(Ann, 2001)"), u"(Ann, 2001)"},
        {u"Broken.", u"ADDIN CSL_CITATION {\"citationItems\":[{\"id\":\"ITEM-3\",\"itemData\":{",
         u"(Lost, 1999)"},
        {u"Page.", u"PAGE", u"1"},
        {u"Third.",
         MendeleyCitation(std::u16string(kRoss) + u"," + kOrg, u"(Ross, 2004; WHO, 2019)"),
         u"(Ross, 2004; WHO, 2019)"},
        {u"List.", u"ADDIN Mendeley Bibliography CSL_BIBLIOGRAPHY ",
         u"Ann, B. (2001). Warming seas."},
    };
    // The fields are added in text order, so their numbers follow it: First is 1, Broken is 3,
    // Third is 5 and List is 6.
    for (const auto& f : fields) {
        const long at = built->FindText(f.after);
        ASSERT_GE(at, 0) << Utf8(f.after);
        WordField* field =
            built->Fields().Add(*built->Range(at, at), kWordFieldEmpty, f.code, false);
        ASSERT_TRUE(field);
        // Each result is set by hand so that the final check can show adoption leaves every shown
        // text as it was.
        ASSERT_TRUE(field->SetResult(f.result));
    }
    auto document = SaveAndReopen(*built, "mendeley.docx");
    ASSERT_TRUE(document);
    const std::vector<FieldState> before = States(*document);
    ASSERT_EQ(before.size(), 6u);

    const AdoptReport adopted = Adopt(*document);
    // Citation 1 adds Ann and reuses the report. Citation 2's DOI differs only in case, so it
    // finds Ann again. Citation 5's ITEM-9 is Ross, a new title, and the report again. That gives
    // 2 added and 1 reused: each title is counted once, however often it is cited.
    EXPECT_EQ(adopted.citationsAdopted, 3);
    EXPECT_EQ(adopted.titlesAdded, 2);  // Ann's article, once for both citations; Ross's
    EXPECT_EQ(adopted.titlesReused, 1); // the report, by its PubMed id
    EXPECT_EQ(adopted.referenceLists, 1);
    ASSERT_EQ(adopted.untouched.size(), 1u);
    // `number` is the broken citation's field number, counted from 1.
    EXPECT_EQ(adopted.untouched[0].number, 3);
    EXPECT_EQ(Utf8(adopted.untouched[0].reason),
              "The citation's data could not be read: the text is not JSON.");
    // The library holds three titles: the report stored beforehand, plus Ann and Ross.
    ASSERT_EQ(titles.Titles().GetCount(), 3);

    const CTitle* ann = Titled(u"Warming seas");
    const CTitle* ross = Titled(u"Cold lakes");
    // The report is looked up by the uuid of the title stored before adoption. Finding it shows it
    // was reused, not added a second time.
    const CTitle* who = titles.Titles().GetAt(titles.Titles().FindByUuid(known->Uuid()));
    ASSERT_TRUE(ann && ross && who);
    EXPECT_EQ(ann->GetField(u"Journal"), u"Global Change Biology");
    // Family "Ann" with given name "Bea" becomes "Ann, B.": the given name is cut to an initial.
    EXPECT_EQ(ann->GetField(u"Authors"), u"Ann, B.");

    auto reopened = SaveAndReopen(*document, "mendeley-adopted.docx");
    ASSERT_TRUE(reopened);
    const std::vector<FieldState> after = States(*reopened);
    ASSERT_EQ(after.size(), 6u);
    // Each adopted payload lists the stored titles in the citation's own order.
    EXPECT_EQ(Utf8(after[0].data), Utf8(Payload({ann, who})));
    EXPECT_EQ(Utf8(after[1].data), Utf8(Payload({ann})));
    EXPECT_EQ(Utf8(after[4].data), Utf8(Payload({ross, who})));
    for (int i : {0, 1, 4}) {
        EXPECT_EQ(after[i].code, kCitationCode);
    }
    EXPECT_EQ(after[5].code, kReferenceListCode);
    EXPECT_EQ(after[5].data, kReferenceListData);
    // The broken citation and the page field are as they were; every result too.
    for (int i : {2, 3}) {
        EXPECT_EQ(Utf8(after[i].code), Utf8(before[i].code));
        EXPECT_EQ(after[i].data, before[i].data);
    }
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(Utf8(after[i].result), Utf8(before[i].result)) << i;
    }
}

} // namespace
} // namespace vellox
