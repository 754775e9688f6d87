// Bibliant - personal reference manager.
// The citation commands on real .docx files: a document built here is cited, quoted, edited and
// updated in an author-date and a numbered style, saved and opened again; the Zotero document of
// the shared corpus gets our citation while its own fields stay as they were.
#include "addin/citation_field.h"
#include "addin/docx_document.h"
#include "addin/fake_host.h"
#include "addin/word_commands.h"
#include "platform/main_thread.h"
#include "store/CTitle.h"
#include "styles/default_style.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace vellox;
using test::Article;
using test::FakeHost;
using test::Utf8;

namespace {

struct FieldState {
    int type;
    std::u16string code;
    std::u16string result;
    std::u16string data;
    bool operator==(const FieldState&) const = default;
};

std::vector<FieldState> States(WordDocument& document) {
    std::vector<FieldState> states;
    WordFields& fields = document.Fields();
    for (int i = 1; i <= fields.Count(); ++i) {
        WordField* field = fields.Item(i);
        states.push_back({field->Type(), field->Code(), field->Result(), field->Data()});
    }
    return states;
}

bool HaveProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command line; true when it exits with 0.
bool RunCommand(const std::string& command) {
    return std::system(("timeout 300 " + command + " >/dev/null 2>&1").c_str()) == 0;
}

void PrintTo(const FieldState& state, std::ostream* out) {
    *out << state.type << " {" << Utf8(state.code) << "|" << Utf8(state.result) << "} "
         << Utf8(state.data.substr(0, 40));
}

class EngineOnDocx : public ::testing::Test {
protected:
    EngineOnDocx() {
        m_styles.SetProgramFolder(VELLOX_BUILD_PROGRAM_DIR);
        m_styles.SetUserFolder(m_dir.path());
        m_styles.Loader().LoadAll();
        m_styles.ChooseStyle(u"APA");
        m_smith = m_host.Add(Article(u"{A1}", u"Smith, J.", u"2001", u"Alpha"));
        m_jones = m_host.Add(Article(u"{B2}", u"Jones, K.\nBrown, L.", u"2003", u"Beta"));
        m_white = m_host.Add(Article(u"{C3}", u"White, Q.", u"1999", u"Gamma"));
    }

    // The application over `document`, with the commands' context.
    void Use(std::unique_ptr<DocxDocument> document) {
        ASSERT_TRUE(document);
        m_context.reset();
        m_word = std::make_unique<DocxApplication>(std::move(document));
        m_context = std::make_unique<AddinContext>(AddinContext{*m_word, m_host, m_ui, m_styles});
    }
    DocxDocument& Document() { return *m_word->Document(); }
    // The insertion point just after the first occurrence of `text`.
    void PlaceAfter(std::u16string_view text) {
        const long position = m_word->FindText(text);
        ASSERT_GE(position, 0) << Utf8(text);
        m_word->SetSelection(position, position);
    }
    bool Cite(const std::vector<int32_t>& handles, bool quote) {
        m_host.Select(handles);
        m_ui.PushAnswer(Answer::Ok);
        return CiteSelected(*m_context, quote);
    }
    // Saves the document and opens the saved file in its place.
    void SaveAndReopen(const char* name) {
        const std::filesystem::path file = m_dir.path() / name;
        std::u16string error;
        ASSERT_TRUE(Document().Save(file, error)) << Utf8(error);
        Use(DocxDocument::Open(file, error));
        ASSERT_TRUE(m_word) << Utf8(error);
    }
    std::vector<WordField*> Citations() {
        std::vector<WordField*> fields;
        for (int i = 1; i <= Document().Fields().Count(); ++i) {
            if (IsCitationField(*Document().Fields().Item(i))) {
                fields.push_back(Document().Fields().Item(i));
            }
        }
        return fields;
    }
    int ListCount() {
        int count = 0;
        for (int i = 1; i <= Document().Fields().Count(); ++i) {
            count += IsReferenceListField(*Document().Fields().Item(i)) ? 1 : 0;
        }
        return count;
    }

    test::TempDir m_dir;
    ManualLoop m_loop{ManualLoop::Clock::Virtual};
    ScriptedUi m_ui;
    StyleContext m_styles{m_loop, m_ui};
    FakeHost m_host;
    std::unique_ptr<DocxApplication> m_word;
    std::unique_ptr<AddinContext> m_context;
    int32_t m_smith = 0;
    int32_t m_jones = 0;
    int32_t m_white = 0;
};

TEST_F(EngineOnDocx, ANewDocumentCitedQuotedEditedAndUpdatedSurvivesSaving) {
    Use(DocxDocument::CreateEmpty());
    ASSERT_TRUE(Document().Range(0, 0)->SetText(u"Alpha claims this. Beta agrees.\rMore text."));

    PlaceAfter(u"Alpha claims this");
    ASSERT_TRUE(Cite({m_smith, m_jones}, false));
    PlaceAfter(u"Beta agrees");
    ASSERT_TRUE(Cite({m_white, m_smith}, true));
    ASSERT_EQ(Citations().size(), 2u);
    EXPECT_EQ(ListCount(), 1);
    EXPECT_EQ(Citations()[0]->Result(), u"(Jones & Brown, 2003; Smith, 2001)");
    EXPECT_EQ(Citations()[1]->Code(), kQuoteCode);
    const std::u16string quoted = Citations()[1]->Result();
    EXPECT_NE(quoted.find(u"White"), std::u16string::npos) << Utf8(quoted);

    // Edit: Smith leaves the first citation.
    m_word->SetSelection(Citations()[0]->ResultRange()->Start() + 1,
                         Citations()[0]->ResultRange()->Start() + 1);
    m_ui.PushAnswer(Answer::Yes);
    m_ui.PushAnswer(Answer::No);
    ASSERT_TRUE(EditCitation(*m_context));
    EXPECT_EQ(Citations()[0]->Result(), u"(Jones & Brown, 2003)");

    const std::vector<FieldState> before = States(Document());
    const std::u16string text = Document().Text();
    SaveAndReopen("authordate.docx");
    EXPECT_EQ(States(Document()), before);
    EXPECT_EQ(Document().Text(), text);
    EXPECT_NE(text.find(u"Smith, J. (2001). Alpha. Journal of Tests, 4, 1-9."),
              std::u16string::npos)
        << Utf8(text);

    // A numbered style on the reopened document: the payloads stay, the results change.
    const std::vector<std::u16string> payloads = {Citations()[0]->Data(), Citations()[1]->Data()};
    ASSERT_TRUE(ChooseCitationStyle(*m_context, u"Vancouver"));
    EXPECT_EQ(Citations()[0]->Result(), u"[1]");
    EXPECT_EQ(ListCount(), 1);
    SaveAndReopen("numbered.docx");
    ASSERT_EQ(Citations().size(), 2u);
    EXPECT_EQ(Citations()[0]->Data(), payloads[0]);
    EXPECT_EQ(Citations()[1]->Data(), payloads[1]);
    EXPECT_EQ(Citations()[0]->Result(), u"[1]");
    EXPECT_EQ(ListCount(), 1);

    // The superscript style goes in as rich text.
    ASSERT_TRUE(ChooseCitationStyle(*m_context, u"AMA"));
    EXPECT_EQ(Citations()[0]->Result(), u"[1]");
    EXPECT_NE(Document().DocumentXml().find("superscript"), std::string::npos);
    SaveAndReopen("superscript.docx");
    EXPECT_EQ(Citations()[0]->Result(), u"[1]");
    EXPECT_EQ(Citations()[0]->Data(), payloads[0]);

    // An update after reopening finds every title in the fields alone.
    m_host.library.clear();
    ASSERT_TRUE(UpdateDocument(*m_context, Document(), true));
    EXPECT_EQ(Citations()[0]->Data(), payloads[0]);
    EXPECT_EQ(ListCount(), 1);
}

TEST_F(EngineOnDocx, CitingIntoTheZoteroDocumentLeavesItsFieldsAlone) {
    std::u16string error;
    Use(DocxDocument::Open(test::CorpusDir("docx") / "pandoc_zotero_citations.docx", error));
    ASSERT_TRUE(m_word) << Utf8(error);
    const std::vector<FieldState> zotero = States(Document());
    ASSERT_FALSE(zotero.empty());

    PlaceAfter(u"This is a citation");
    const long place = m_word->Selection()->Start();
    ASSERT_TRUE(Cite({m_smith}, false));
    SaveAndReopen("zotero.docx");

    std::vector<FieldState> others;
    for (const FieldState& state : States(Document())) {
        const bool ours = IsCitationPayload(state.data) || IsReferenceListCode(state.code) ||
                          state.data == kReferenceListData;
        if (!ours) {
            others.push_back(state);
        }
    }
    EXPECT_EQ(others, zotero);
    ASSERT_EQ(Citations().size(), 1u);
    EXPECT_EQ(Citations()[0]->Result(), u"(Smith, 2001)");
    EXPECT_EQ(ListCount(), 1);
    // Our field stands where the insertion point was, before the first Zotero citation.
    EXPECT_EQ(Citations()[0]->CodeRange()->Start(), place + 1);
    EXPECT_LT(Citations()[0]->ResultRange()->End(), Document().FindText(u"ZOTERO_ITEM"));
}

// LibreOffice, which Linux users write with, keeps the citations: its PDF shows them with the
// reference list, and after its .docx round trip an update gives the same citations again.
TEST_F(EngineOnDocx, CitationsSurviveLibreOffice) {
    if (!HaveProgram("soffice") || !HaveProgram("pdftotext")) {
        GTEST_SKIP() << "LibreOffice (soffice) or pdftotext is not installed";
    }
    Use(DocxDocument::CreateEmpty());
    ASSERT_TRUE(Document().Range(0, 0)->SetText(u"Alpha claims this. Beta agrees.\r"));
    PlaceAfter(u"Alpha claims this");
    ASSERT_TRUE(Cite({m_smith, m_jones}, false));
    PlaceAfter(u"Beta agrees");
    ASSERT_TRUE(Cite({m_white}, true));
    const std::vector<FieldState> cited = States(Document());
    const std::filesystem::path file = m_dir.path() / "cited.docx";
    std::u16string error;
    ASSERT_TRUE(Document().Save(file, error)) << Utf8(error);

    const std::filesystem::path out = m_dir.path() / "out";
    // The converted file takes the name of the file with the new extension, in `out`.
    const std::string profile = (m_dir.path() / "profile").string();
    auto convert = [&](const char* format) {
        return RunCommand("soffice -env:UserInstallation=file://" + profile +
                          " --headless --convert-to " + format + " --outdir '" + out.string() +
                          "' '" + file.string() + "'");
    };
    ASSERT_TRUE(convert("pdf"));
    ASSERT_TRUE(RunCommand("pdftotext '" + (out / "cited.pdf").string() + "' '" +
                           (out / "cited.txt").string() + "'"));
    // Line ends as spaces: the PDF breaks lines where it likes.
    std::string pdfText = test::ReadFile(out / "cited.txt");
    std::replace(pdfText.begin(), pdfText.end(), '\n', ' ');
    for (const char* shown : {"(Jones & Brown, 2003; Smith, 2001)", "White (1999)",
                              "Smith, J. (2001). Alpha. Journal of Tests, 4, 1-9."}) {
        EXPECT_NE(pdfText.find(shown), std::string::npos) << shown << "\n" << pdfText;
    }

    ASSERT_TRUE(convert("docx"));
    Use(DocxDocument::Open(out / "cited.docx", error));
    ASSERT_TRUE(m_word) << Utf8(error);
    ASSERT_TRUE(UpdateDocument(*m_context, Document(), false));
    const std::vector<FieldState> again = States(Document());
    ASSERT_EQ(again.size(), cited.size());
    for (size_t i = 0; i < cited.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(again[i].data, cited[i].data);
        EXPECT_EQ(again[i].result, cited[i].result);
    }
}

} // namespace
