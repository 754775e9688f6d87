// Bibliant - personal reference manager.
// The citation commands on an in-memory document, with the running program scripted and the
// shipped styles: Cite and Quote, the insertion rules at the insertion point, Update, Edit, the
// rich results and the style choice.
#include "addin/citation_field.h"
#include "addin/fake_host.h"
#include "addin/memory_document.h"
#include "addin/word_commands.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "styles/default_style.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace vellox;
using test::FakeHost;
using test::MakeTitle;
using test::MemoryApplication;
using test::MemoryDocument;
using test::Utf8;

namespace {

using test::Article;

// Fixture shared by the command tests. The constructor loads the shipped styles, makes APA the
// default, opens m_document in the memory application and registers four articles with the fake
// host. Each test then drives the command functions through m_context, with dialogs answered from
// m_ui's queue and the running program played by m_host.
class CitationCommands : public ::testing::Test {
protected:
    // Loading happens before ChooseStyle so that APA is among the known styles when it is chosen.
    // The handles returned by m_host.Add are kept in the four members so that tests can select,
    // record or cite these titles by handle.
    CitationCommands() {
        m_styles.SetProgramFolder(VELLOX_BUILD_PROGRAM_DIR);
        m_styles.SetUserFolder(m_dir.path());
        m_styles.Loader().LoadAll();
        m_styles.ChooseStyle(u"APA");
        m_word.Open(m_document);
        m_smith = m_host.Add(Article(u"{A1}", u"Smith, J.", u"2001", u"Alpha"));
        // The two authors are separated by a newline. APA later shows them as "Jones & Brown" in
        // citations and as "Jones, K., & Brown, L." in the list.
        m_jones = m_host.Add(Article(u"{B2}", u"Jones, K.\nBrown, L.", u"2003", u"Beta"));
        m_white = m_host.Add(Article(u"{C3}", u"White, Q.", u"1999", u"Gamma"));
        m_adams = m_host.Add(Article(u"{D4}", u"Adams, R.", u"2010", u"Delta"));
    }

    // Checks what the constructor set up. Events raised while the fixture was built are then
    // cleared, so each test's Texts and Events checks see only its own dialogs.
    void SetUp() override {
        ASSERT_GT(m_styles.Styles().GetCount(), 0);
        ASSERT_EQ(m_styles.DefaultStyle().Name(), u"APA");
        m_ui.ClearEvents();
    }

    // Cite or Quote of the handles, answering the confirmation with `answer`.
    bool Cite(const std::vector<int32_t>& handles, bool quote = false, Answer answer = Answer::Ok) {
        // The host selection is set and exactly one answer is queued before CiteSelected runs,
        // because the confirmation dialog takes its answer from the scripted queue. The return
        // value is CiteSelected's own.
        m_host.Select(handles);
        m_ui.PushAnswer(answer);
        return CiteSelected(m_context, quote);
    }
    // Start and end are equal, so this is a collapsed selection at the given position: an
    // insertion point rather than a selected range.
    void Place(long position) { m_word.Sel().Set(position, position); }

    // The citation fields of the document, in order.
    std::vector<WordField*> Citations() {
        std::vector<WordField*> fields;
        // Document fields are numbered from 1, so the loop runs up to and including Count().
        for (int i = 1; i <= m_document.Count(); ++i) {
            if (IsCitationField(*m_document.Item(i))) {
                fields.push_back(m_document.Item(i));
            }
        }
        return fields;
    }
    std::vector<WordField*> Lists() {
        std::vector<WordField*> fields;
        for (int i = 1; i <= m_document.Count(); ++i) {
            // Same walk as Citations but keeps the reference list fields, so tests can check that
            // an update leaves exactly one list.
            if (IsReferenceListField(*m_document.Item(i))) {
                fields.push_back(m_document.Item(i));
            }
        }
        return fields;
    }
    // The Uuids a field cites, in payload order.
    static std::vector<std::u16string> Cited(const WordField& field) {
        // The payload is parsed into a fresh collection, and the returned indexes point into it in
        // payload order. A failed parse fails the test through EXPECT_TRUE but still returns
        // whatever was collected.
        TitleMan collection;
        std::vector<int> indexes;
        EXPECT_TRUE(ReadPayload(field.Data(), collection, indexes, false).ok);
        std::vector<std::u16string> uuids;
        for (const int index : indexes) {
            uuids.push_back(collection.GetAt(index)->Uuid());
        }
        return uuids;
    }
    // The library title's record text. Tests use it both to build payloads and as input to
    // InsertCitations, so expected data matches what the library would supply.
    std::u16string Record(int32_t handle) { return m_host.library[handle]->ToRecordText(); }
    // A citation field at the end of the document, as Cite leaves it before the update.
    WordField* AppendCitation(std::initializer_list<int32_t> handles, bool quote = false) {
        // Builds the payload as the start marker followed by one block per handle, in the given
        // order. It is appended with the placeholder result text, so a following UpdateDocument
        // has to produce every shown result itself.
        std::u16string payload = kPayloadStart;
        for (const int32_t handle : handles) {
            payload += PayloadBlock(*m_host.library[handle]);
        }
        return m_document.AppendField(quote ? kQuoteCode : kCitationCode, u"{ADDIN BLNT Field}",
                                      payload);
    }

    // m_dir is the user folder for the styles. m_loop runs on a virtual clock, so nothing in these
    // tests waits on real time.
    test::TempDir m_dir;
    ManualLoop m_loop{ManualLoop::Clock::Virtual};
    ScriptedUi m_ui;
    StyleContext m_styles{m_loop, m_ui};
    MemoryDocument m_document;
    MemoryApplication m_word;
    FakeHost m_host;
    // m_context is declared after the word application, host, UI and styles it is built from.
    // Members are initialised in declaration order, so moving it above them would build it from
    // unconstructed members.
    AddinContext m_context{m_word, m_host, m_ui, m_styles};
    // Zero until the constructor stores the handles that m_host.Add returns.
    int32_t m_smith = 0;
    int32_t m_jones = 0;
    int32_t m_white = 0;
    int32_t m_adams = 0;
};

TEST_F(CitationCommands, CiteMakesAFieldAtTheInsertionPointAndAppendsTheList) {
    // "Known facts." puts K at 0 and the full stop at 11. Place(11) therefore sets the insertion
    // point just before the stop, and the citation appears between "facts" and ".".
    m_document.AppendText(u"Known facts.\r");
    Place(11);
    ASSERT_TRUE(Cite({m_smith, m_jones}));

    // With two titles the confirmation joins the descriptions with " and ". Each description is
    // authors, year and title; Jones's two authors are also joined by " and ".
    EXPECT_EQ(m_ui.Texts("okcancel"),
              std::vector<std::u16string>{
                  u"{\\rtf1\\ansi\\ansicpg1252 Would you like to cite the selected 2 titles?"
                  u"\\line \\line Smith, J., 2001, Alpha and Jones, K. and Brown, L., 2003, Beta"});
    const std::vector<WordField*> citations = Citations();
    ASSERT_EQ(citations.size(), 1u);
    EXPECT_EQ(citations[0]->Code(), kCitationCode);
    // The payload keeps the selection order, Smith then Jones. The shown result orders them as APA
    // sorts them: Jones & Brown first.
    EXPECT_EQ(citations[0]->Data(),
              u"<TitleRECS>" + PayloadBlock(Record(m_smith)) + PayloadBlock(Record(m_jones)));
    // The field's code range begins at 12, one past the insertion point at 11.
    EXPECT_EQ(citations[0]->CodeRange()->Start(), 12);
    // No reference list existed, so one is appended after the last paragraph mark. It lists the
    // entries alphabetically, each ending in its own paragraph mark.
    EXPECT_EQ(m_document.Shown(),
              u"Known facts(Jones & Brown, 2003; Smith, 2001).\r"
              u"Jones, K., & Brown, L. (2003). Beta. Journal of Tests, 4, 1-9.\r"
              u"Smith, J. (2001). Alpha. Journal of Tests, 4, 1-9.\r");
    ASSERT_EQ(Lists().size(), 1u);
    EXPECT_EQ(Lists()[0]->Data(), kReferenceListData);
    // The status bar trace runs through the whole Cite: insertion, then the update of every field,
    // then the list. The final empty text clears the status bar.
    EXPECT_EQ(
        m_word.StatusTexts(),
        (std::vector<std::u16string>{
            u"Inserting citations...", u"New field.", u"Inserting reference 1 of 2...",
            u"Inserting reference 2 of 2...", u"Updating citations...", u"Getting field 1 of 1...",
            u"Setting field 1 of 1...", u"Making List...", u"New List.", u""}));
    EXPECT_TRUE(m_host.balloons.empty());
    // Every dialog raised had a scripted answer.
    EXPECT_FALSE(m_ui.HasUnscripted());
}

// Where the insertion point lies against a field of each kind decides between adding to it,
// a new field, and a refusal.
TEST_F(CitationCommands, InsertionPointRules) {
    // Each case builds "See ", one field and " and more." in a fresh document. It then places the
    // insertion point at an offset from one of the field's edges. Outcomes traced from the table:
    // a cite joins a citation from one before its code (-1) to one past its result (+1), and two
    // away gives a new field. A quote never joins a citation and a cite never joins a quotation:
    // inside or at the end of the other kind is refused, one past it gives a new field.
    enum class Outcome { Added, NewField, Refused };
    enum Anchor { CodeStart, ResultStart, ResultEnd };
    struct Case {
        const char* name;
        bool fieldIsQuote;
        bool quote;
        Anchor anchor;
        long offset;
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"cite just before the field", false, false, CodeStart, -1, Outcome::Added},
        {"cite two before the code", false, false, CodeStart, -2, Outcome::NewField},
        {"cite inside the code", false, false, CodeStart, 3, Outcome::Added},
        {"cite at the result's start", false, false, ResultStart, 0, Outcome::Added},
        {"cite one past the result", false, false, ResultEnd, 1, Outcome::Added},
        {"cite two past the result", false, false, ResultEnd, 2, Outcome::NewField},
        {"quote inside a citation", false, true, ResultStart, 3, Outcome::Refused},
        {"quote at a citation's result end", false, true, ResultEnd, 0, Outcome::Refused},
        {"quote one past a citation", false, true, ResultEnd, 1, Outcome::NewField},
        {"quote just before a citation", false, true, CodeStart, -1, Outcome::NewField},
        {"quote inside a quotation", true, true, ResultStart, 3, Outcome::Added},
        {"cite inside a quotation", true, false, ResultStart, 3, Outcome::Refused},
        {"cite in a quotation's code", true, false, CodeStart, 0, Outcome::Refused},
        {"cite one past a quotation", true, false, ResultEnd, 1, Outcome::NewField},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document per case, opened so that m_word's selection and status refer to it.
        // Events and balloons are cleared so the checks below see only this case.
        MemoryDocument document;
        m_word.Open(document);
        m_ui.ClearEvents();
        m_host.balloons.clear();
        document.AppendText(u"See ");
        std::u16string payload = kPayloadStart + PayloadBlock(Record(m_smith));
        WordField* field = document.AppendField(c.fieldIsQuote ? kQuoteCode : kCitationCode,
                                                u"(Smith, 2001)", payload);
        document.AppendText(u" and more.");
        // CodeStart takes the field's code range; ResultStart and ResultEnd take its result range.
        const long anchor = c.anchor == CodeStart     ? field->CodeRange()->Start()
                            : c.anchor == ResultStart ? field->ResultRange()->Start()
                                                      : field->ResultRange()->End();
        m_word.Sel().Set(anchor + c.offset, anchor + c.offset);
        // InsertCitations is called directly with Jones's record text. This skips the host
        // selection and the confirmation dialog that CiteSelected goes through.
        const bool inserted = InsertCitations(m_context, {Record(m_jones)}, c.quote);

        EXPECT_EQ(inserted, c.outcome != Outcome::Refused);
        const std::vector<std::u16string> messages = m_ui.Texts("message");
        switch (c.outcome) {
        case Outcome::Added:
            EXPECT_EQ(document.Count(), 1);
            EXPECT_EQ(Cited(*field), (std::vector<std::u16string>{u"{A1}", u"{B2}"}));
            EXPECT_TRUE(messages.empty());
            break;
        case Outcome::NewField: {
            ASSERT_EQ(document.Count(), 2);
            EXPECT_EQ(Cited(*field), std::vector<std::u16string>{u"{A1}"});
            // The new field may come before or after the existing one, depending on where the
            // insertion point was, so the test takes whichever item is not `field`.
            WordField* added = document.Item(document.Item(1) == field ? 2 : 1);
            EXPECT_EQ(Cited(*added), std::vector<std::u16string>{u"{B2}"});
            EXPECT_EQ(added->Code(), c.quote ? kQuoteCode : kCitationCode);
            // InsertCitations alone leaves the new field with the placeholder result; it is not
            // updated here.
            EXPECT_EQ(added->Result(), u"{ADDIN BLNT Field}");
            EXPECT_TRUE(messages.empty());
            break;
        }
        case Outcome::Refused:
            EXPECT_EQ(document.Count(), 1);
            // A refused insertion leaves the payload exactly as built. It shows a single message
            // chosen by the command, quote or cite, and the last status text is empty.
            EXPECT_EQ(field->Data(), payload);
            EXPECT_EQ(messages, std::vector<std::u16string>{c.quote ? text::kCannotQuoteHere
                                                                    : text::kCannotCiteHere});
            EXPECT_EQ(m_word.LastStatus(), u"");
            break;
        }
    }
}

TEST_F(CitationCommands, ATitleAlreadyInTheFieldIsReportedByItsDescription) {
    // Jones, Smith and White are inserted into a field that already holds Smith. Smith is not
    // added a second time, Jones and White follow it in the order given, and Smith is reported
    // once, by its description, with "quoted" or "cited" to match the command.
    for (const bool quote : {false, true}) {
        SCOPED_TRACE(quote);
        MemoryDocument document;
        m_word.Open(document);
        m_host.balloons.clear();
        WordField* target = document.AppendField(quote ? kQuoteCode : kCitationCode, u"x",
                                                 kPayloadStart + PayloadBlock(Record(m_smith)));
        m_word.Sel().Set(target->ResultRange()->Start(), target->ResultRange()->Start());
        ASSERT_TRUE(
            InsertCitations(m_context, {Record(m_jones), Record(m_smith), Record(m_white)}, quote));
        EXPECT_EQ(Cited(*target), (std::vector<std::u16string>{u"{A1}", u"{B2}", u"{C3}"}));
        EXPECT_EQ(m_host.balloons,
                  std::vector<std::u16string>{
                      std::u16string(u"Smith, J., 2001, Alpha\nYou have already ") +
                      (quote ? u"quoted" : u"cited") + u" this reference here in the text."});
        EXPECT_EQ(document.Count(), 1);
    }
}

TEST_F(CitationCommands, PayloadLimit) {
    // A payload of `length` characters: one title whose long title fills it up.
    auto payloadOf = [&](size_t length) {
        std::u16string filler(1, u'x');
        auto make = [&] {
            return kPayloadStart + PayloadBlock(*Article(u"{F0}", u"Filler, F.", u"2000", filler));
        };
        filler.append(length - make().size(), u'x');
        return make();
    };
    // Jones and White are inserted into a field whose payload is at the limit or one over. At
    // exactly kMaxPayloadLength, Jones is still added and White is not. One character over,
    // neither is added. Both cases raise kCitationsLimited, and InsertCitations still returns
    // true.
    for (const size_t length : {kMaxPayloadLength, kMaxPayloadLength + 1}) {
        SCOPED_TRACE(length);
        MemoryDocument document;
        m_word.Open(document);
        m_host.balloons.clear();
        const std::u16string payload = payloadOf(length);
        ASSERT_EQ(payload.size(), length);
        WordField* field = document.AppendField(kCitationCode, u"x", payload);
        m_word.Sel().Set(field->ResultRange()->Start(), field->ResultRange()->Start());
        ASSERT_TRUE(InsertCitations(m_context, {Record(m_jones), Record(m_white)}, false));
        const std::vector<std::u16string> cited = Cited(*field);
        if (length == kMaxPayloadLength) {
            EXPECT_EQ(cited, (std::vector<std::u16string>{u"{F0}", u"{B2}"}));
        } else {
            EXPECT_EQ(cited, std::vector<std::u16string>{u"{F0}"});
        }
        EXPECT_EQ(m_host.balloons, std::vector<std::u16string>{text::kCitationsLimited});
    }
}

TEST_F(CitationCommands, UpdateLeavesDocumentsWithoutCitationsAlone) {
    // Unrelated fields only: nothing changes, and the user is told.
    m_document.AppendText(u"Page ");
    // The document has a PAGE field, another add-in's field, and a field with this add-in's code
    // whose payload does not parse as a title list. None of them counts as a citation, so the
    // document is left byte for byte as it was and the user gets kNoCitationsInDocument, with no
    // dialog.
    m_document.AppendField(u"PAGE", u"3");
    m_document.AppendField(u"ADDIN ZOTERO_ITEM CSL_CITATION {\"citationID\":\"x\"}", u"(Z)");
    m_document.AppendField(u"ADDIN BLNT Field", u"(broken)", u"<TitleRECS> trailing\n");
    const std::u16string before = m_document.Dump();
    EXPECT_TRUE(UpdateDocument(m_context, m_document, false));
    EXPECT_EQ(m_document.Dump(), before);
    EXPECT_EQ(m_host.balloons, std::vector<std::u16string>{text::kNoCitationsInDocument});
    EXPECT_TRUE(m_ui.Events().empty());

    // No fields at all: not a word.
    MemoryDocument empty;
    empty.AppendText(u"Plain text.\r");
    m_host.balloons.clear();
    // The status count is taken first, to show that a document with no fields gets neither a
    // balloon nor a status text.
    const size_t statuses = m_word.StatusTexts().size();
    EXPECT_TRUE(UpdateDocument(m_context, empty, false));
    EXPECT_EQ(empty.Dump(), u"Plain text.\r");
    EXPECT_TRUE(m_host.balloons.empty());
    EXPECT_EQ(m_word.StatusTexts().size(), statuses);
}

TEST_F(CitationCommands, NumberedCitationsArePlainTextUnlessTheStyleAsksForRichText) {
    struct Case {
        std::u16string style;
        bool rich;
    };
    // Vancouver gives plain text and AMA rich text. Both show three consecutive numbers as "[1-3]"
    // and switch field codes back off. Only AMA makes the first character of the result rich and
    // superscript. Both keep Times New Roman at 12 points.
    for (const Case& c : {Case{u"Vancouver", false}, Case{u"AMA", true}}) {
        SCOPED_TRACE(Utf8(c.style));
        ASSERT_TRUE(m_styles.ChooseStyle(c.style));
        MemoryDocument document;
        document.AppendText(u"Seen before");
        WordField* field =
            document.AppendField(kCitationCode, u"{ADDIN BLNT Field}",
                                 kPayloadStart + PayloadBlock(Record(m_smith)) +
                                     PayloadBlock(Record(m_jones)) + PayloadBlock(Record(m_white)));
        document.AppendText(u".\r");
        field->SetShowCodes(true);
        ASSERT_TRUE(UpdateDocument(m_context, document, false));

        EXPECT_EQ(field->Result(), u"[1-3]");
        EXPECT_FALSE(field->ShowCodes());
        const long start = field->ResultRange()->Start();
        // The unit at the result's start position is the first character of the citation result.
        const test::MemoryUnit& first = document.Units()[static_cast<size_t>(start)];
        EXPECT_EQ(first.rich, c.rich);
        EXPECT_EQ(first.superscript, c.rich);
        EXPECT_EQ(first.font, (WordFont{u"Times New Roman", 12}));
        // The list goes in as rich text always; the citation only on the rich path.
        const std::vector<std::u16string>& rich = document.State()->richTexts;
        // The reference list is always inserted as rich text, giving one entry. The AMA path adds
        // the citation's own rich text, making two.
        ASSERT_EQ(rich.size(), c.rich ? 2u : 1u);
        if (c.rich) {
            // The expected start of the rich citation: a font table naming the result's font,
            // \fs24 for 12 points in half points, then superscript.
            const std::u16string head =
                u"{\\rtf1\\ansi\\ansicpg1252 {\\fonttbl{\\f0\\fnil\\fcharset0 Times New "
                u"Roman;}}\\f0\\fs24 \\super ";
            EXPECT_EQ(rich[0].substr(0, head.size()), head);
        }
        // "Seen before" (11) + "[1-3]" (5) + "." + "\r" makes 18 characters. The result sits
        // directly against the text on both sides.
        EXPECT_EQ(document.Shown().substr(0, 18), u"Seen before[1-3].\r");
    }
}

TEST_F(CitationCommands, LaterFieldsNumberTitlesByTheirFirstCitation) {
    // Numbers are given in order of first citation. White, cited first, becomes 1 and Smith
    // becomes 2. So the second field (Smith, White) shows "[1-2]" and the third field (White
    // again) shows "[1]".
    ASSERT_TRUE(m_styles.ChooseStyle(u"Vancouver"));
    WordField* first = AppendCitation({m_white});
    m_document.AppendText(u" ");
    WordField* second = AppendCitation({m_smith, m_white});
    m_document.AppendText(u" ");
    WordField* third = AppendCitation({m_white});
    ASSERT_TRUE(UpdateDocument(m_context, m_document, false));
    EXPECT_EQ(first->Result(), u"[1]");
    EXPECT_EQ(second->Result(), u"[1-2]");
    EXPECT_EQ(third->Result(), u"[1]");
}

TEST_F(CitationCommands, AnExistingReferenceListIsReplacedInPlace) {
    // A list field already sits between "References\r" and "\rAppendix.". The update replaces its
    // text in place, so the new entry appears there and the surrounding text stays.
    m_document.AppendText(u"Intro ");
    AppendCitation({m_smith});
    m_document.AppendText(u".\rReferences\r");
    WordField* old = m_document.AppendField(kReferenceListCode, u"stale list", kReferenceListData);
    (void)old;
    m_document.AppendText(u"\rAppendix.");
    ASSERT_TRUE(UpdateDocument(m_context, m_document, false));
    ASSERT_EQ(Lists().size(), 1u);
    EXPECT_EQ(m_document.Shown(),
              u"Intro (Smith, 2001).\rReferences\r"
              u"Smith, J. (2001). Alpha. Journal of Tests, 4, 1-9.\r\rAppendix.");
    EXPECT_EQ(Lists()[0]->Code(), kReferenceListCode);
    EXPECT_EQ(Lists()[0]->Data(), kReferenceListData);

    // A second update replaces the list again rather than adding one.
    ASSERT_TRUE(UpdateDocument(m_context, m_document, false));
    EXPECT_EQ(Lists().size(), 1u);
    EXPECT_EQ(m_document.Count(), 2);
}

TEST_F(CitationCommands, AListMarkedOnlyByItsDataIsReplacedToo) {
    // The old list has an unrelated code and only the "<titlebib>" data to mark it. It is still
    // found and replaced: there are two fields, and "stale" is gone from the shown text.
    AppendCitation({m_smith});
    m_document.AppendText(u"\r");
    m_document.AppendField(u"ADDIN Old list", u"stale", u"<titlebib>");
    m_document.AppendText(u"\rEnd.");
    ASSERT_TRUE(UpdateDocument(m_context, m_document, false));
    EXPECT_EQ(m_document.Count(), 2);
    EXPECT_EQ(m_document.Shown(),
              u"(Smith, 2001)\rSmith, J. (2001). Alpha. Journal of Tests, 4, 1-9.\r\rEnd.");
}

TEST_F(CitationCommands, UpdateWithRefreshTakesTheLibrarysCurrentRecords) {
    m_document.AppendText(u"As shown ");
    // Smith's year is then changed in the library and White's library entry is cleared. Without
    // refresh, the update renders from the stored payload, so both titles still show with their
    // old data and the payload is untouched.
    WordField* field = AppendCitation({m_smith, m_white});
    const std::u16string stored = field->Data();
    m_host.library[m_smith]->SetStoredText(u"Year", u"2005");
    m_host.library[m_white] = nullptr; // no longer in the library

    ASSERT_TRUE(UpdateDocument(m_context, m_document, false));
    EXPECT_EQ(field->Data(), stored);
    EXPECT_EQ(field->Result(), u"(Smith, 2001; White, 1999)");

    // With refresh, the host is asked for each Uuid in payload order. Smith's block takes the
    // library's current record (year 2005). White's current record cannot be found, so White's
    // block stays as first written. The payload also ends with the closing marker.
    ASSERT_TRUE(UpdateDocument(m_context, m_document, true));
    EXPECT_EQ(field->Data(),
              u"<TitleRECS>" + PayloadBlock(Record(m_smith)) +
                  PayloadBlock(Article(u"{C3}", u"White, Q.", u"1999", u"Gamma")->ToRecordText()) +
                  u"\n</TitleRECS>");
    EXPECT_EQ(field->Result(), u"(Smith, 2005; White, 1999)");
    EXPECT_EQ(m_host.uuidQuestions, (std::vector<std::u16string>{u"{A1}", u"{C3}"}));
}

TEST_F(CitationCommands, SelectedNodesThatAreNotTitlesAreSkipped) {
    m_document.AppendText(u"x");
    Place(1);
    // The -1 node is not a title. The host's block reports three titles in element 1, and all
    // three end up cited in selection order.
    m_host.Select({m_smith, -1, m_jones, m_white});
    EXPECT_EQ(m_host.block[1], 3);
    m_ui.PushAnswer(Answer::Ok);
    ASSERT_TRUE(CiteSelected(m_context, false));
    // With three or more titles, the descriptions are joined by "; " and the last two by " and ".
    EXPECT_EQ(m_ui.Texts("okcancel"),
              std::vector<std::u16string>{
                  u"{\\rtf1\\ansi\\ansicpg1252 Would you like to cite the selected 3 titles?"
                  u"\\line \\line Smith, J., 2001, Alpha; Jones, K. and Brown, L., 2003, Beta and "
                  u"White, Q., 1999, Gamma"});
    ASSERT_EQ(Citations().size(), 1u);
    EXPECT_EQ(Cited(*Citations()[0]), (std::vector<std::u16string>{u"{A1}", u"{B2}", u"{C3}"}));
}

TEST_F(CitationCommands, TheConfirmationListsSixTitlesThenEtc) {
    // Eight titles are quoted. The confirmation names only the first six and then ends with "\line
    // etc..", while the field still holds all eight under the quotation code.
    std::vector<int32_t> handles = {m_smith, m_jones, m_white, m_adams};
    for (const char16_t* name : {u"Baker", u"Clark", u"Davis", u"Evans"}) {
        handles.push_back(m_host.Add(Article(std::u16string(u"{") + name + u"}",
                                             std::u16string(name) + u", E.", u"2012", u"T")));
    }
    m_document.AppendText(u"x");
    Place(1);
    ASSERT_TRUE(Cite(handles, true));
    EXPECT_EQ(m_ui.Texts("okcancel"),
              std::vector<std::u16string>{
                  u"{\\rtf1\\ansi\\ansicpg1252 Would you like to quote the selected 8 titles?"
                  u"\\line \\line Smith, J., 2001, Alpha; Jones, K. and Brown, L., 2003, Beta; "
                  u"White, Q., 1999, Gamma; Adams, R., 2010, Delta; Baker, E., 2012, T; "
                  u"Clark, E., 2012, T\\line etc.."});
    ASSERT_EQ(Citations().size(), 1u);
    EXPECT_EQ(Cited(*Citations()[0]).size(), 8u);
    EXPECT_EQ(Citations()[0]->Code(), kQuoteCode);
}

TEST_F(CitationCommands, OneTitleIsAskedForInTheSingular) {
    m_document.AppendText(u"x");
    Place(1);
    // For a single title the question has no count and uses the singular.
    ASSERT_TRUE(Cite({m_white}));
    EXPECT_EQ(m_ui.Texts("okcancel"),
              std::vector<std::u16string>{
                  u"{\\rtf1\\ansi\\ansicpg1252 Would you like to cite the selected title?"
                  u"\\line \\line White, Q., 1999, Gamma"});
}

TEST_F(CitationCommands, DescriptionsAreEscapedInTheRichConfirmation) {
    // Backslashes and braces in the author or title are escaped in the RTF confirmation ("\\\\"
    // and "\\{ \\}") so that they show as text.
    const int32_t odd = m_host.Add(Article(u"{E5}", u"Back\\slash, B.", u"2000", u"{Braces}"));
    m_document.AppendText(u"x");
    Place(1);
    ASSERT_TRUE(Cite({odd}));
    EXPECT_EQ(m_ui.Texts("okcancel"),
              std::vector<std::u16string>{
                  u"{\\rtf1\\ansi\\ansicpg1252 Would you like to cite the selected title?"
                  u"\\line \\line Back\\\\slash, B., 2000, \\{Braces\\}"});
}

// A table of how the host's answers stop CiteSelected before anything is inserted. If the program
// is not running, it is started once and the loading balloon and a message appear. If the
// selection request fails, a communication message is shown. Blocks with a bad shape fail
// silently. These include counts of 1001, a negative title count, a block shorter than its stated
// size in element 0, and a block of a single element. A well-formed block with zero titles brings
// the program to the front once and asks the user to select titles.
TEST_F(CitationCommands, CiteStopsOnWhatTheProgramAnswers) {
    struct Case {
        const char* name;
        bool running;
        bool fails;
        std::vector<int32_t> block;
        bool quote;
        std::vector<std::u16string> messages;
        std::vector<std::u16string> balloons;
        int starts;
        int front;
    };
    const std::vector<Case> cases = {
        {"no program",
         false,
         false,
         {},
         false,
         {u"Please select the titles you wish to Cite first."},
         {u"Loading Bibliant"},
         1,
         0},
        {"no program, quote",
         false,
         false,
         {},
         true,
         {u"Please select the titles you wish to Quote first."},
         {u"Loading Bibliant"},
         1,
         0},
        {"no answer",
         true,
         true,
         {},
         false,
         {u"Can not communicate with the host Vellox application."},
         {},
         0,
         0},
        {"no block", true, false, {}, false, {}, {}, 0, 0},
        {"one element", true, false, {1, 0}, false, {}, {}, 0, 0},
        {"too many elements", true, false, {1001, 1}, false, {}, {}, 0, 0},
        {"too many titles", true, false, {3, 1001, 0}, false, {}, {}, 0, 0},
        {"negative title count", true, false, {3, -1, 0}, false, {}, {}, 0, 0},
        {"shorter than it says", true, false, {5, 3, 0, 1}, false, {}, {}, 0, 0},
        {"no titles",
         true,
         false,
         {3, 0, -1},
         false,
         {u"Please select the titles you wish to cite first."},
         {},
         0,
         1},
        {"no titles, quote",
         true,
         false,
         {2, 0},
         true,
         {u"Please select the titles you wish to quote first."},
         {},
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.ClearEvents();
        m_host.balloons.clear();
        // The host's counters and flags are reset each case, because m_host is shared by the whole
        // table.
        m_host.starts = 0;
        m_host.frontRequests = 0;
        m_host.running = c.running;
        m_host.selectionFails = c.fails;
        m_host.block = c.block;
        EXPECT_FALSE(CiteSelected(m_context, c.quote));
        EXPECT_EQ(m_ui.Texts("message"), c.messages);
        EXPECT_TRUE(m_ui.Texts("okcancel").empty());
        EXPECT_EQ(m_host.balloons, c.balloons);
        EXPECT_EQ(m_host.starts, c.starts);
        EXPECT_EQ(m_host.frontRequests, c.front);
        // Every case leaves the fixture's document without fields.
        EXPECT_EQ(m_document.Count(), 0);
    }
}

TEST_F(CitationCommands, TheProgramThatCannotComeForwardIsReported) {
    // A well-formed block with no titles leads to a request to bring the program forward. That
    // request fails here, so its message follows the request to select titles.
    m_host.block = {2, 0};
    m_host.frontFails = true;
    EXPECT_FALSE(CiteSelected(m_context, false));
    EXPECT_EQ(m_ui.Texts("message"),
              (std::vector<std::u16string>{u"Please select the titles you wish to cite first.",
                                           u"Unable to activate the host Vellox application.\n"}));
}

TEST_F(CitationCommands, CancellingTheConfirmationChangesNothing) {
    m_document.AppendText(u"x");
    Place(1);
    // The confirmation is answered Cancel. CiteSelected returns false and the document still holds
    // only its "x".
    EXPECT_FALSE(Cite({m_smith}, false, Answer::Cancel));
    EXPECT_EQ(m_document.Dump(), u"x");
}

TEST_F(CitationCommands, WithoutADocumentTheCommandsOnlySaySo) {
    // With no document open, HasOpenDocument, CiteSelected and EditCitation each post one "No
    // documents open." status. None of them opens a dialog or a balloon.
    m_word.Close();
    EXPECT_FALSE(HasOpenDocument(m_context));
    EXPECT_FALSE(CiteSelected(m_context, false));
    EXPECT_FALSE(EditCitation(m_context));
    EXPECT_EQ(m_word.StatusTexts(),
              (std::vector<std::u16string>{u"No documents open.", u"No documents open.",
                                           u"No documents open."}));
    EXPECT_TRUE(m_ui.Events().empty());
    EXPECT_TRUE(m_host.balloons.empty());
}

TEST_F(CitationCommands, EditRemovesTheTitlesAnsweredYes) {
    m_document.AppendText(u"Text ");
    // The insertion point is two characters into the result, inside the citation.
    WordField* field = AppendCitation({m_smith, m_jones, m_white});
    const std::u16string stored = field->Data();
    const long inside = field->ResultRange()->Start() + 2;

    struct Case {
        const char* name;
        std::vector<Answer> answers;
        bool edited;
        std::vector<std::u16string> cited;
        std::vector<std::u16string> messages;
    };
    // One yes/no/cancel question is asked per title, in payload order, and each title is shown in
    // the host first. Cancel stops at once and changes nothing. Yes to every title would leave the
    // field empty, so nothing is removed and kEditWouldEmptyField is shown. Yes, yes, no removes
    // Smith and Jones and keeps White.
    const std::vector<Case> cases = {
        {"no to all", {Answer::No, Answer::No, Answer::No}, false, {u"{A1}", u"{B2}", u"{C3}"}, {}},
        {"cancel", {Answer::Yes, Answer::Cancel}, false, {u"{A1}", u"{B2}", u"{C3}"}, {}},
        {"yes to all",
         {Answer::Yes, Answer::Yes, Answer::Yes},
         false,
         {u"{A1}", u"{B2}", u"{C3}"},
         {text::kEditWouldEmptyField}},
        {"yes but the last", {Answer::Yes, Answer::Yes, Answer::No}, true, {u"{C3}"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one field, so its stored payload is restored before each one.
        ASSERT_TRUE(field->SetData(stored));
        m_ui.ClearEvents();
        m_host.shown.clear();
        for (const Answer answer : c.answers) {
            m_ui.PushAnswer(answer);
        }
        Place(inside);
        EXPECT_EQ(EditCitation(m_context), c.edited);
        EXPECT_EQ(Cited(*field), c.cited);
        EXPECT_EQ(m_ui.Texts("message"), c.messages);
        const std::vector<std::u16string> questions = m_ui.Texts("yesnocancel");
        // The number of questions asked equals the number of answers scripted. For "cancel",
        // asking stops after the second.
        ASSERT_EQ(questions.size(), c.answers.size());
        EXPECT_EQ(questions[0], u"Remove Smith, J., 2001, Alpha?");
        EXPECT_EQ(m_host.shown.size(), c.answers.size());
        EXPECT_EQ(m_host.shown[0], u"{A1}");
        EXPECT_FALSE(m_ui.HasUnscripted());
    }
    // The edit was followed by an update.
    EXPECT_EQ(field->Result(), u"(White, 1999)");
    EXPECT_EQ(field->Data(), u"<TitleRECS>\n\n\n" + PayloadBlock(Record(m_white)).substr(1));
}

TEST_F(CitationCommands, EditNeedsACitationUnderTheInsertionPoint) {
    m_document.AppendText(u"Text ");
    WordField* field = AppendCitation({m_smith});
    m_document.AppendText(u" more text");
    // Three characters past the result's end is outside the field, so Edit refuses with
    // kPlaceCursorToEdit. One past the end still counts as in the field, as the next test shows.
    Place(field->ResultRange()->End() + 3);
    EXPECT_FALSE(EditCitation(m_context));
    EXPECT_EQ(m_ui.Texts("message"), std::vector<std::u16string>{text::kPlaceCursorToEdit});
}

TEST_F(CitationCommands, EditGoesOnWithoutTheProgram) {
    // The program is not running. Edit starts it once with the loading balloon but shows no titles
    // in it, and still asks per title. No keeps Smith and Yes removes Jones.
    m_host.running = false;
    WordField* field = AppendCitation({m_smith, m_jones}, true);
    Place(field->ResultRange()->End() + 1);
    m_ui.PushAnswer(Answer::No);
    m_ui.PushAnswer(Answer::Yes);
    EXPECT_TRUE(EditCitation(m_context));
    EXPECT_EQ(Cited(*field), std::vector<std::u16string>{u"{A1}"});
    EXPECT_EQ(m_host.balloons.front(), u"Loading Bibliant");
    EXPECT_EQ(m_host.starts, 1);
    EXPECT_TRUE(m_host.shown.empty());
}

TEST_F(CitationCommands, SetFieldResultRichRebuildsTheTextInTheResultsFont) {
    struct Case {
        const char* name;
        std::u16string result;
        WordFont font;
        std::u16string rtf;
        std::u16string inserted;
        std::u16string shown;
    };
    const std::u16string head = u"{\\rtf1\\ansi\\ansicpg1252 {\\fonttbl{\\f0\\fnil\\fcharset0 ";
    // The source RTF's opening header group and control words are dropped, and the body is
    // rewrapped under a font table with the result's font. Sizes are in half points: 11 gives
    // \fs22, 10.5 gives \fs21 and 12 gives \fs24. A bare fragment gets its closing brace added.
    // For an empty result the rebuilt text uses Times New Roman at 12 points instead of the Arial
    // 9 that was set.
    const std::vector<Case> cases = {
        {"document",
         u"old",
         {u"Arial", 11},
         u"{\\rtf1\\ansi\\ansicpg1252 \\b Bold\\b0  text}",
         head + u"Arial;}}\\f0\\fs22 \\b Bold\\b0  text}",
         u"Bold text"},
        {"half points",
         u"old",
         {u"Cambria", 10.5},
         u"{\\rtf1 plain}",
         head + u"Cambria;}}\\f0\\fs21 plain}",
         u"plain"},
        {"fragment",
         u"old",
         {u"Arial", 12},
         u"\\super 7\\nosupersub ",
         head + u"Arial;}}\\f0\\fs24 \\super 7\\nosupersub }",
         u"7"},
        {"empty result",
         u"",
         {u"Arial", 9},
         u"{\\rtf1\\ansi x}",
         head + u"Times New Roman;}}\\f0\\fs24 x}",
         u"x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDocument document;
        document.AppendText(u"a");
        WordField* field = document.AppendField(kCitationCode, c.result, u"<TitleRECS>");
        document.AppendText(u"b");
        field->ResultRange()->SetFont(c.font);
        field->SetShowCodes(true);
        ASSERT_TRUE(SetFieldResultRich(*field, c.rtf, true, true));
        EXPECT_FALSE(field->ShowCodes());
        ASSERT_EQ(document.State()->richTexts.size(), 1u);
        EXPECT_EQ(document.State()->richTexts[0], c.inserted);
        EXPECT_EQ(document.Shown(), u"a" + c.shown + u"b");
        // The font is only checked for a non-empty result, since the empty case was rebuilt in a
        // different font.
        if (!c.result.empty()) {
            EXPECT_EQ(field->ResultRange()->Font(), c.font);
        }
    }
}

TEST_F(CitationCommands, InsertReferenceListMakesTheListField) {
    m_document.AppendText(u"Body.\r");
    // A collapsed range at 6, just after "Body.\r". The RTF has three \par but the expected text
    // shows only two paragraph marks, after One. and Two.
    auto range = m_document.Range(6, 6);
    WordField* list = InsertReferenceList(
        m_document.Fields(), *range, u"{\\rtf1\\ansi\\ansicpg1252 One.\\par Two.\\par \\par }");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Code(), kReferenceListCode);
    EXPECT_EQ(list->Data(), kReferenceListData);
    EXPECT_TRUE(IsReferenceListField(*list));
    EXPECT_EQ(m_document.Shown(), u"Body.\rOne.\rTwo.\r");
}

TEST_F(CitationCommands, ChoosingAStyleReformatsTheDocument) {
    m_document.AppendText(u"Text ");
    WordField* field = AppendCitation({m_smith});
    ASSERT_TRUE(UpdateDocument(m_context, m_document, false));
    EXPECT_EQ(field->Result(), u"(Smith, 2001)");

    // The lower-case name still finds Vancouver. Choosing it shows the style's description in a
    // balloon and reformats the open document, turning the author-year result into "[1]".
    EXPECT_TRUE(ChooseCitationStyle(m_context, u"vancouver"));
    EXPECT_EQ(m_styles.DefaultStyle().Name(), u"Vancouver");
    EXPECT_EQ(m_host.balloons.back(),
              m_styles.Styles().FindByName(u"Vancouver")->GetField(CStyle::kDescription));
    EXPECT_EQ(field->Result(), u"[1]");

    const size_t balloons = m_host.balloons.size();
    // Choosing the style that is already the default, or a name that does not exist, returns false
    // and adds no balloon.
    EXPECT_FALSE(ChooseCitationStyle(m_context, u"Vancouver"));
    EXPECT_FALSE(ChooseCitationStyle(m_context, u"No such style"));
    EXPECT_EQ(m_host.balloons.size(), balloons);
}

TEST_F(CitationCommands, TheMainProgramButton) {
    // With the program running, the button only brings it to the front. When it is not running,
    // the program is started and the loading balloon appears. If starting fails, a message is
    // shown.
    ShowMainProgram(m_context);
    EXPECT_EQ(m_host.frontRequests, 1);
    EXPECT_EQ(m_host.starts, 0);

    m_host.running = false;
    ShowMainProgram(m_context);
    EXPECT_EQ(m_host.balloons, std::vector<std::u16string>{u"Loading Bibliant"});
    EXPECT_EQ(m_host.starts, 1);
    EXPECT_TRUE(m_ui.Events().empty());

    m_host.startFails = true;
    ShowMainProgram(m_context);
    EXPECT_EQ(m_ui.Texts("message"),
              std::vector<std::u16string>{u"Unable to run the host Vellox application\n"});
}

TEST_F(CitationCommands, FetchCurrentRecordAsksForTheHandleThenTheText) {
    // Looked up by Uuid: a known one returns that title's record text, and an unknown one returns
    // nullopt.
    EXPECT_EQ(FetchCurrentRecord(m_host, u"{B2}"), Record(m_jones));
    EXPECT_EQ(FetchCurrentRecord(m_host, u"{Z9}"), std::nullopt);
}

TEST_F(CitationCommands, TheFormattersWarningsGoToTheRunningProgram) {
    ASSERT_TRUE(m_styles.ChooseStyle(u"Vancouver"));
    // Built without a journal abbreviation, which Vancouver asks for, so formatting this title
    // raises a warning.
    const int32_t bare = m_host.Add(MakeTitle(u"article", u"{E5}",
                                              {{u"Authors", u"Green, T."},
                                               {u"Year", u"2020"},
                                               {u"Title", u"Epsilon"},
                                               {u"Journal", u"Journal of Tests"}}));
    m_document.AppendText(u"x");
    Place(1);
    // Reports are routed to the host only around the Cite. Routing is reset before the ASSERT can
    // end the test early, so it never points at this fixture's host after the call. The same
    // warning text reaches both the balloon and the host's log.
    RouteReportsToHost(&m_host);
    const bool cited = Cite({bare});
    RouteReportsToHost(nullptr);
    ASSERT_TRUE(cited);
    const std::u16string warning =
        u"Green, T., 2020, Epsilon\nVancouver style requires journal abbreviation to be used in "
        u"citations. This title does not have the journal abbreviation specified. Currently "
        u"using full journal name instead.";
    EXPECT_EQ(m_host.balloons, std::vector<std::u16string>{warning});
    EXPECT_EQ(m_host.logged, std::vector<std::u16string>{warning});
}

TEST_F(CitationCommands, ATitleCitedInAnEarlierFieldIsShortened) {
    // Under APA a title with three authors is written in full at its first citation, and as "et
    // al." in any later field. Smith, with one author, is unchanged either way.
    const int32_t three =
        m_host.Add(Article(u"{T3}", u"Able, A.\nBaker, B.\nCole, C.", u"2001", u"Three authors"));
    WordField* first = AppendCitation({three});
    m_document.AppendText(u" then ");
    WordField* second = AppendCitation({m_smith});
    m_document.AppendText(u" and ");
    WordField* third = AppendCitation({three, m_smith});
    ASSERT_TRUE(UpdateDocument(m_context, m_document, false));
    EXPECT_EQ(first->Result(), u"(Able, Baker, & Cole, 2001)");
    EXPECT_EQ(second->Result(), u"(Smith, 2001)");
    EXPECT_EQ(third->Result(), u"(Able et al., 2001; Smith, 2001)");
}

} // namespace
