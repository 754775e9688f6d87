// Bibliant - personal reference manager.
// The main window's answers to the add-in's requests, on a real library: the selected titles
// by the tree's selection rule, texts of title handles, Uuid lookups, showing a title and the
// log.
#include "addin/host_link.h"
#include "app/host_link_server.h"
#include "app/library_support.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "store/TitleMan.h"
#include "styles/default_style.h"
#include "styles/formatter.h"

#include <functional>

namespace vellox::test {
namespace {

// Three titles, with Beta in the Reviews folder. Each gets a Uuid, the highlight is cleared, and
// the recorded UI events are emptied, so every test starts from no selection and sees only its own
// events.
class HostLinkServerTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        PutTitle(u"", u"Alpha");
        PutTitle(u"Reviews\\", u"Beta");
        PutTitle(u"", u"Gamma");
        ASSERT_TRUE(dlg.CreateLibrary(LibraryPath()));
        WaitLoaded();
        ASSERT_EQ(dlg.Titles().GetCount(), 3);
        // Titles stored by the program carry a Uuid; these were written without one.
        for (int i = 0; i < 3; ++i) {
            dlg.Titles().GetAt(i)->SetUuid(NewUuid());
        }
        dlg.Tree().Select(FolderTree::kNone);
        ui.ClearEvents();
    }

    // Walks the whole tree depth first from the root. If several nodes have the title, the last
    // one visited wins. If none has it, the result is kNone.
    FolderTree::NodeId NodeOf(std::u16string_view title) {
        FolderTree::NodeId found = FolderTree::kNone;
        std::function<void(FolderTree::NodeId)> walk = [&](FolderTree::NodeId node) {
            for (FolderTree::NodeId child : dlg.Tree().Children(node)) {
                const CTitle* record = dlg.TitleOfNode(child);
                if (record && record->GetField(u"Title") == title) {
                    found = child;
                }
                walk(child);
            }
        };
        walk(dlg.Tree().Root());
        return found;
    }
    // The handle that goes on the wire is the node's index in the title list.
    int32_t HandleOf(std::u16string_view title) { return dlg.Tree().TitleIndex(NodeOf(title)); }

    // Adds kHostLinkMainWindow to the kind, as a client's request carries it.
    SessionAnswer Ask(HostMessage message, std::u16string text = {}) {
        return server.Answer({kHostLinkMainWindow | message, std::move(text)});
    }
    std::vector<int32_t> Block() {
        SessionAnswer answer = Ask(kHostSelectedTitles);
        EXPECT_EQ(answer.value, 1u);
        EXPECT_TRUE(answer.data);
        // A block that cannot be decoded becomes {9}. That cannot match any block a test expects,
        // so the fault shows up as a mismatch instead of a crash.
        return answer.data ? DecodeHostBlock(*answer.data).value_or(std::vector<int32_t>{9})
                           : std::vector<int32_t>{};
    }
    std::optional<std::u16string> Text(HostMessage message, std::u16string arguments) {
        SessionAnswer answer = Ask(message, std::move(arguments));
        EXPECT_TRUE(answer.data) << "a text answer always carries its length";
        // A value of 0 is a refusal. The data part must then be absent or empty, and no text is
        // returned.
        if (answer.value == 0) {
            EXPECT_TRUE(!answer.data || answer.data->empty());
            return std::nullopt;
        }
        return DecodeHostText(answer.data.value_or(std::vector<uint8_t>{}));
    }

    int broughtForward = 0;
    // Members are built in the order they are declared, so `broughtForward` and `side` exist
    // before `server` is built on `side`. Each bring-to-front request is counted and succeeds.
    MainWindowHostSide side{dlg, [this] {
                                ++broughtForward;
                                return true;
                            }};
    HostLinkServer server{side};
};

TEST_F(HostLinkServerTest, SelectionFollowsTheTreeRule) {
    // Nothing ticked or highlighted: an empty selection is still a block.
    EXPECT_EQ(Block(), (std::vector<int32_t>{2, 0}));

    // The highlighted title alone.
    dlg.Tree().Select(NodeOf(u"Gamma"));
    EXPECT_EQ(Block(), (std::vector<int32_t>{3, 1, HandleOf(u"Gamma")}));

    // Ticked titles in display order (the folder's titles where the folder stands); the
    // highlighted title is ticked, so it adds nothing.
    dlg.Tree().SetTicked(NodeOf(u"Gamma"), true);
    dlg.Tree().SetTicked(NodeOf(u"Beta"), true);
    const std::vector<FolderTree::NodeId> order = dlg.Tree().TickedTitles();
    ASSERT_EQ(order.size(), 2u);
    // Beta sits in the Reviews folder, which is displayed before the top-level Gamma, so Beta
    // comes first.
    EXPECT_EQ(dlg.Tree().TitleIndex(order[0]), HandleOf(u"Beta")) << "the folder comes first";
    EXPECT_EQ(Block(), (std::vector<int32_t>{4, 2, HandleOf(u"Beta"), HandleOf(u"Gamma")}));

    // A highlighted title that is not ticked wins over the ticks.
    dlg.Tree().Select(NodeOf(u"Alpha"));
    EXPECT_EQ(Block(), (std::vector<int32_t>{3, 1, HandleOf(u"Alpha")}));
}

TEST_F(HostLinkServerTest, ASelectedTitleWhoseRecordIsGoneIsMinusOneAndLogged) {
    dlg.Tree().SetTicked(NodeOf(u"Alpha"), true);
    dlg.Tree().SetTicked(NodeOf(u"Gamma"), true);
    const int32_t alpha = HandleOf(u"Alpha");
    const int32_t gamma = HandleOf(u"Gamma");
    const std::vector<FolderTree::NodeId> ticked = dlg.Tree().TickedTitles();
    // The order of ticked titles comes from the tree, so the expected block is built from
    // whichever of the two comes first.
    const bool alphaFirst = dlg.Tree().TitleIndex(ticked.front()) == alpha;
    ASSERT_TRUE(dlg.Titles().RemoveAt(gamma)); // the node stays, its record is gone
    const size_t entries = dlg.Log().Count();

    // The gone record stays in its place as -1 but is not counted. The block therefore has a
    // length of 4 and a count of 1.
    const std::vector<int32_t> expected =
        alphaFirst ? std::vector<int32_t>{4, 1, alpha, -1} : std::vector<int32_t>{4, 1, -1, alpha};
    EXPECT_EQ(Block(), expected);
    // Exactly one log entry is added for the record that is gone.
    ASSERT_EQ(dlg.Log().Count(), entries + 1);
    const std::u16string entry = dlg.Log().Entries().back();
    EXPECT_NE(entry.find(u"This item seems to have been already deleted."), std::u16string::npos)
        << Utf8(entry);
}

TEST_F(HostLinkServerTest, TextsOfATitleHandle) {
    const int32_t beta = HandleOf(u"Beta");
    const CTitle* record = dlg.Titles().GetAt(beta);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Text(kHostRecordText, HostArguments(beta)), record->ToRecordText());
    EXPECT_EQ(Text(kHostShortDescription, HostArguments(beta)), record->GetShortDescription());
    EXPECT_NE(record->GetShortDescription().find(u"Beta"), std::u16string::npos);

    const std::optional<std::u16string> reference =
        Text(kHostFormatReference, HostArguments(beta, 7));
    ASSERT_TRUE(reference);
    EXPECT_EQ(*reference,
              FormatReference(dlg.Titles(), record, 7, &app.Styles().GetFormattingStyle()));

    // Handles that name no record, and arguments that are not numbers: 0 and no text.
    for (const std::u16string& bad : {HostArguments(-1), HostArguments(3), HostArguments(1000),
                                      std::u16string(u"one"), std::u16string()}) {
        EXPECT_FALSE(Text(kHostRecordText, bad)) << Utf8(bad);
        EXPECT_FALSE(Text(kHostShortDescription, bad)) << Utf8(bad);
    }
    // A reference needs both the handle and the number, so one argument is refused.
    EXPECT_FALSE(Text(kHostFormatReference, HostArguments(beta))) << "the number is missing";
    ASSERT_TRUE(dlg.Titles().RemoveAt(beta));
    EXPECT_FALSE(Text(kHostRecordText, HostArguments(beta)));
}

TEST_F(HostLinkServerTest, UuidLookupsAndShowingATitle) {
    const int32_t alpha = HandleOf(u"Alpha");
    const std::u16string uuid = dlg.Titles().GetAt(alpha)->Uuid();
    std::u16string lower = uuid;
    for (char16_t& c : lower) {
        // Lowers ASCII letters only, which is enough for a Uuid's hexadecimal digits.
        c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
    }
    EXPECT_EQ(Ask(kHostFindUuid, uuid).value, static_cast<uint32_t>(alpha));
    EXPECT_EQ(Ask(kHostFindUuid, lower).value, static_cast<uint32_t>(alpha));
    // No match comes back as 0xFFFFFFFF, which is -1 when read as a signed 32-bit value.
    EXPECT_EQ(Ask(kHostFindUuid, u"{00000000-0000-0000-0000-000000000000}").value, 0xFFFFFFFFu);
    EXPECT_EQ(Ask(kHostFindUuid, u"").value, 0xFFFFFFFFu);
    EXPECT_FALSE(Ask(kHostFindUuid, uuid).data) << "no data part";

    const int previews = view.Count("PreviewChanged");
    // Showing a title answers its handle, highlights its node, and refreshes the preview, which
    // then contains the Uuid.
    EXPECT_EQ(Ask(kHostShowTitle, uuid).value, static_cast<uint32_t>(alpha));
    EXPECT_EQ(dlg.Tree().Selected(), NodeOf(u"Alpha"));
    EXPECT_GT(view.Count("PreviewChanged"), previews);
    EXPECT_NE(dlg.CurrentPreview().text.find(uuid), std::u16string::npos);

    // An unknown Uuid leaves the selection alone.
    EXPECT_EQ(Ask(kHostShowTitle, u"{nothing}").value, 0xFFFFFFFFu);
    EXPECT_EQ(dlg.Tree().Selected(), NodeOf(u"Alpha"));
}

TEST_F(HostLinkServerTest, LogWindowAndOtherKinds) {
    const size_t entries = dlg.Log().Count();
    EXPECT_EQ(Ask(kHostLogMessage, u"Word: 3 citations updated\nin Paper.docx").value, 1u);
    ASSERT_EQ(dlg.Log().Count(), entries + 1);
    const std::u16string entry = dlg.Log().Entries().back();
    // The line feed becomes " - ", and the entry starts with a prefix that ends in " - ".
    EXPECT_TRUE(entry.ends_with(u" - Word: 3 citations updated - in Paper.docx")) << Utf8(entry);

    EXPECT_EQ(Ask(kHostProbe).value, 1u);
    EXPECT_EQ(Ask(kHostBringToFront).value, 1u);
    EXPECT_EQ(broughtForward, 1);
    // This kind is answered with 0, even though a text is given.
    EXPECT_EQ(Ask(kHostRelease, u"5").value, 0u);

    // Built without a bring-to-front callback, the side has no window, so bringing to front fails
    // with 0.
    MainWindowHostSide windowless(dlg);
    HostLinkServer noWindow(windowless);
    EXPECT_EQ(noWindow.Answer({kHostLinkMainWindow | kHostBringToFront, {}}).value, 0u);
    // Kinds it does not answer: 0, with the data part where the kind has one.
    EXPECT_EQ(server.Answer({kHostLinkMainWindow | 10, {}}).value, 0u);
    // A balloon request does not carry the kHostLinkMainWindow bit, so this server gives it 0.
    EXPECT_EQ(server.Answer({kRequestBalloon, u"x"}).value, 0u);
}

} // namespace
} // namespace vellox::test
