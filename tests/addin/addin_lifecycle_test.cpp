// Bibliant - personal reference manager.
// The add-in object against a recording office application: the lifecycle order, the toolbar,
// the event sinks and the commands the controls run.
#include "addin/addin_helper_window.h"
#include "addin/addin_sinks.h"
#include "addin/button_pictures.h"
#include "addin/com_addin.h"
#include "fake_office_host.h"
#include "platform/messages.h"
#include "platform/notify.h"
#include "platform/text_convert.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace vellox::test {
namespace {

using Log = std::vector<std::string>;

// What building a new toolbar asks of the host, in order.
const Log kNewToolbar = {
    "CommandBars.Item Bibliant", // RemoveToolbar finds nothing
    "CommandBars.Item Bibliant", // BuildToolbar neither
    "CommandBars.Add Bibliant",
    "Controls.Add 1",
    "Advise button",
    "Controls.Add 1",
    "Advise button",
    "Controls.Add 3",
    "Advise dropdown",
    "Controls.Add 1",
    "Advise button",
    "Controls.Add 1",
    "Advise button",
};

// Takes the first log by value, so the shared kNewToolbar list is copied, never changed.
Log Concat(Log a, const Log& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every test starts with one live add-in made through the library's own class factory, with its
// balloons and service calls recorded in this fixture.
class AddinTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Balloons are collected instead of being shown; returning true reports each one as
        // delivered.
        SetBalloonSink([this](std::u16string_view text) {
            balloons.emplace_back(text);
            return true;
        });
        // Service calls made by the add-in's commands are appended to calls, which the tests
        // compare with the expected command lists.
        SetAddinServices(RecordingServices(calls));
        void* object = nullptr;
        ASSERT_EQ(DllGetClassObject(&CLSID_BibliantAddin, &IID_IClassFactory, &object), S_OK);
        auto* factory = static_cast<IClassFactory*>(object);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDTExtensibility2, &object), S_OK);
        factory->Release();
        extensibility = static_cast<IDTExtensibility2*>(object);
        // The downcast holds only because the factory's object is a CMyAddin; it gives the tests
        // access to the add-in's sinks and state.
        addin = static_cast<CMyAddin*>(extensibility);
    }
    void TearDown() override {
        if (extensibility) {
            extensibility->Release();
        }
        // After the fixture's reference is released, no add-in object may remain, which catches
        // references the add-in kept on itself.
        EXPECT_EQ(LiveAddinObjects(), 0);
        // The services and balloon sink are process-wide, so they are reset to keep them from
        // reaching the next test.
        SetAddinServices({});
        SetBalloonSink({});
    }
    void Connect(ConnectMode mode = kConnectAfterStartup) {
        ASSERT_EQ(extensibility->OnConnection(&app, mode, nullptr, nullptr), S_OK);
    }
    // Finds a control by tag on the add-in's toolbar; it is null when the bar or the control is
    // missing.
    FakeControl* Control(const char16_t* tag) { return app.bars.Control(kToolbarName, tag); }

    FakeOfficeApplication app;
    Log calls;
    std::vector<std::u16string> balloons;
    IDTExtensibility2* extensibility = nullptr;
    CMyAddin* addin = nullptr;
};

TEST_F(AddinTest, ConnectingAfterStartupCompletesAtOnceAndDisconnectingShutsDown) {
    // A null application is refused before anything is asked of the host.
    EXPECT_EQ(extensibility->OnConnection(nullptr, kConnectAfterStartup, nullptr, nullptr),
              E_POINTER);
    Connect(kConnectAfterStartup);
    // After startup the connection completes at once: the toolbar is built, then the helper window
    // is made, the timer set and the application events advised, in that order.
    EXPECT_EQ(app.log, Concat(kNewToolbar, {"CreateHelperWindow __AddinHelperWindow",
                                            "SetTimer 215", "Advise application"}));
    EXPECT_EQ(app.windowCaption, kHelperWindowCaption);
    EXPECT_EQ(app.ApplicationSinks(), 1u);
    EXPECT_TRUE(balloons.empty());

    app.log.clear();
    EXPECT_EQ(extensibility->OnDisconnection(kDisconnectUserClosed, nullptr), S_OK);
    // Disconnection stops the timer and destroys the helper window first, then unadvises every
    // control sink and the application sink, and last looks up the bar to remove it.
    EXPECT_EQ(app.log,
              (Log{"KillTimer", "DestroyHelperWindow", "Unadvise button", "Unadvise button",
                   "Unadvise button", "Unadvise button", "Unadvise dropdown",
                   "Unadvise application", "CommandBars.Item Bibliant"}));
    EXPECT_EQ(app.bars.Find(kToolbarName), nullptr);
    EXPECT_EQ(addin->Application(), nullptr);
    EXPECT_EQ(addin->HelperWindow(), nullptr);
    // Every reference the add-in took on the host's objects is given back.
    EXPECT_EQ(app.References(), 0);
    // Each control from the host must also have had every reference the add-in took on it given
    // back.
    for (const auto& control : app.bars.controls) {
        EXPECT_EQ(control->References(), 0);
    }

    // The last Release deletes the object: the server may be unloaded.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    // Release returning 0 marks the last reference, and with it the library switches from S_FALSE
    // to S_OK for unloading.
    EXPECT_EQ(extensibility->Release(), 0u);
    extensibility = nullptr;
    EXPECT_EQ(LiveAddinObjects(), 0);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(AddinTest, StartupModeWaitsForStartupCompleteAndHostShutdownIsNotRepeated) {
    // In startup mode the connection only keeps the application; nothing is built until
    // OnStartupComplete.
    Connect(kConnectStartup);
    EXPECT_TRUE(app.log.empty());
    EXPECT_EQ(app.References(), 1); // the add-in keeps the application
    EXPECT_EQ(extensibility->OnAddInsUpdate(nullptr), S_OK);
    EXPECT_TRUE(app.log.empty());

    EXPECT_EQ(extensibility->OnStartupComplete(nullptr), S_OK);
    EXPECT_EQ(app.log, Concat(kNewToolbar, {"CreateHelperWindow __AddinHelperWindow",
                                            "SetTimer 215", "Advise application"}));

    // Word's own shutdown: OnBeginShutdown, then OnDisconnection for the host's shutdown.
    EXPECT_EQ(extensibility->OnBeginShutdown(nullptr), S_OK);
    // The log is cleared after OnBeginShutdown, so the empty log below shows that OnDisconnection
    // repeats none of the host calls, yet the application reference still reaches 0.
    app.log.clear();
    EXPECT_EQ(extensibility->OnDisconnection(kDisconnectHostShutdown, nullptr), S_OK);
    EXPECT_TRUE(app.log.empty());
    EXPECT_EQ(app.References(), 0);
}

TEST_F(AddinTest, TheToolbarHoldsTheFiveControlsInOrder) {
    Connect();
    FakeBar* bar = app.bars.Find(kToolbarName);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->visible);
    // Exactly five controls; the table below gives them in toolbar order.
    ASSERT_EQ(bar->controls.items.size(), 5u);
    struct Expected {
        int type;
        const char16_t* tag;
        const char16_t* tooltip;
        int picture;
    };
    const Expected expected[] = {
        {kControlButton, u"TAG_KBUTTON", u"Bibliant Button, click here to display the Bibliant",
         202},
        {kControlButton, u"TAG_INSCITBUTTON", u"Cite Button, click to Cite a reference", 200},
        {kControlDropdown, u"TAG_STYLECB", u"Choose a Citation Style", 0},
        {kControlButton, u"TAG_EDITBUTTON", u"Click to edit references", 700},
        {kControlButton, u"TAG_UPDATEBUTTON", u"Update Button, click here to update your citations",
         201},
    };
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const FakeControl& control = *bar->controls.items[i];
        EXPECT_EQ(control.type, expected[i].type);
        EXPECT_EQ(control.tag, expected[i].tag);
        EXPECT_EQ(control.tooltip, expected[i].tooltip);
        // A picture of 0 marks the dropdown, which has no face but a caption, a style and a width
        // instead.
        if (expected[i].picture) {
            ASSERT_TRUE(control.face);
            // The face must equal the picture with its colours mapped to the host's button face
            // colour, so button faces follow app.buttonFace.
            EXPECT_EQ(*control.face,
                      MapButtonColours(LoadButtonPicture(expected[i].picture), app.buttonFace));
        } else {
            EXPECT_FALSE(control.face);
            EXPECT_EQ(control.caption, u"Style");
            EXPECT_EQ(control.style, 1);
            EXPECT_EQ(control.width, 160);
        }
    }
}

TEST_F(AddinTest, AHiddenBarFromAnEarlierRunIsTakenOverWithWorkingButtons) {
    // A hidden toolbar left by an earlier run is already present when the add-in connects.
    app.bars.AddEarlierBar(false);
    Connect();
    // Finding the bar hidden yields exactly one balloon telling the user how to show it again.
    EXPECT_EQ(balloons, std::vector<std::u16string>{
                            u"Bibliant toolbar has been hidden. To display it simply choose the "
                            u"menu option View, then ToolBars, then Bibliant."});
    // The existing bar is taken over: no new bar is added.
    EXPECT_EQ(std::count(app.log.begin(), app.log.end(), "CommandBars.Add Bibliant"), 0);
    FakeControl* box = Control(kTagStyleBox);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->list.empty()); // the helper window fills it again
    // The taken-over style box has exactly one combo-box sink, so taking over does not leave an
    // old sink next to the new one.
    EXPECT_EQ(box->SinkCount(DIID_CommandBarComboBoxEvents), 1u);

    // Each taken-over button must run its command with exactly one S_OK from its click.
    for (const char16_t* tag : {kTagMainProgram, kTagCite, kTagEdit, kTagUpdate}) {
        SCOPED_TRACE(Utf8(tag));
        ASSERT_NE(Control(tag), nullptr);
        EXPECT_EQ(Control(tag)->Click(), std::vector<HRESULT>{S_OK});
    }
    // The cite, edit and update commands each ask for an open document before running; the main
    // program button does not.
    EXPECT_EQ(calls,
              (Log{"ShowMainProgram", "HasOpenDocument", "CiteSelected(cite)", "HasOpenDocument",
                   "EditCitation", "HasOpenDocument", "UpdateDocument(refresh)"}));

    // A bar the user shows gets no message.
    balloons.clear();
    app.bars.Find(kToolbarName)->visible = true;
    // A second startup completion on a visible bar gives no balloon and keeps the sink counts at
    // one, so it does not advise again.
    EXPECT_EQ(extensibility->OnStartupComplete(nullptr), S_OK);
    EXPECT_TRUE(balloons.empty());
    EXPECT_EQ(Control(kTagCite)->SinkCount(DIID_CommandBarButtonEvents), 1u);
    EXPECT_EQ(app.ApplicationSinks(), 1u);
}

TEST_F(AddinTest, AToolbarThatCannotBeBuiltIsReportedAndTheAddinStays) {
    // Adding the toolbar fails; the add-in reports it by balloon but still makes the helper window
    // and advises the application events.
    app.bars.failAdd = true;
    Connect();
    EXPECT_EQ(balloons, std::vector<std::u16string>{u"Could not set-up Office ToolBar"});
    EXPECT_NE(addin->HelperWindow(), nullptr);
    EXPECT_EQ(app.ApplicationSinks(), 1u);

    // The helper window cannot be made either: the add-in goes on without it.
    FakeOfficeApplication other;
    // The second host fails both its command bars and its window, so the reconnected add-in has
    // neither toolbar nor helper window.
    other.failCommandBars = true;
    other.failWindow = true;
    EXPECT_EQ(extensibility->OnDisconnection(kDisconnectUserClosed, nullptr), S_OK);
    balloons.clear();
    EXPECT_EQ(extensibility->OnConnection(&other, kConnectAfterStartup, nullptr, nullptr), S_OK);
    // The balloon is the same text constant that the literal above spells out.
    EXPECT_EQ(balloons, std::vector<std::u16string>{text::kToolbarNotSetUp});
    EXPECT_EQ(addin->HelperWindow(), nullptr);
    // Without a helper window no timer is set.
    EXPECT_FALSE(other.TimerInterval());
    EXPECT_EQ(other.ApplicationSinks(), 1u);
    EXPECT_EQ(extensibility->OnDisconnection(kDisconnectUserClosed, nullptr), S_OK);
    // Every reference on the second host is given back after disconnecting.
    EXPECT_EQ(other.References(), 0);
}

TEST_F(AddinTest, ButtonsRunTheCommandOfTheirTag) {
    Connect();
    // A Quote button is not made by the add-in, but one tagged so runs the Quote command.
    OfficeControl* quote = app.bars.Find(kToolbarName)->controls.Add(kControlButton);
    // The command depends on the tag alone, not on whether the add-in made the control.
    quote->SetTag(kTagQuote);
    // The add-in's button sink is connected by hand to the two extra controls.
    ASSERT_TRUE(Succeeded(addin->ButtonSink().Connect(quote)));
    OfficeControl* other = app.bars.Find(kToolbarName)->controls.Add(kControlButton);
    other->SetTag(u"TAG_SOMETHING_ELSE");
    ASSERT_TRUE(Succeeded(addin->ButtonSink().Connect(other)));

    struct Case {
        FakeControl* control;
        Log calls;
    };
    // A control with an unknown tag runs nothing, yet its click still answers S_OK.
    const Case cases[] = {
        {Control(kTagMainProgram), {"ShowMainProgram"}},
        {Control(kTagCite), {"HasOpenDocument", "CiteSelected(cite)"}},
        {static_cast<FakeControl*>(quote), {"HasOpenDocument", "CiteSelected(quote)"}},
        {Control(kTagEdit), {"HasOpenDocument", "EditCitation"}},
        {Control(kTagUpdate), {"HasOpenDocument", "UpdateDocument(refresh)"}},
        {static_cast<FakeControl*>(other), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.control->tag));
        calls.clear();
        app.log.clear();
        EXPECT_EQ(c.control->Click(), std::vector<HRESULT>{S_OK});
        EXPECT_EQ(calls, c.calls);
        // The document commands empty the clipboard first.
        const bool documentCommand = c.calls.size() == 2;
        // A case is a document command when it logs two calls: the document check and the command.
        // Only those cases empty the clipboard, before the command runs.
        EXPECT_EQ(app.log, documentCommand ? Log{"EmptyClipboard"} : Log{});
    }
    // Releases the references returned by controls.Add for the two extra controls.
    quote->Release();
    other->Release();
}

TEST_F(AddinTest, WithoutADocumentOnlyTheMainProgramButtonRuns) {
    // With these services HasOpenDocument answers no, which the expected log below bears out.
    SetAddinServices(RecordingServices(calls, nullptr, false));
    // The fixture's add-in is released and a new one is made after the services change; TearDown
    // later releases this one.
    extensibility->Release();
    void* object = nullptr;
    IClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(&CLSID_BibliantAddin, &IID_IClassFactory,
                                reinterpret_cast<void**>(&factory)),
              S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDTExtensibility2, &object), S_OK);
    factory->Release();
    extensibility = static_cast<IDTExtensibility2*>(object);
    Connect();
    for (const char16_t* tag : {kTagCite, kTagEdit, kTagUpdate, kTagMainProgram}) {
        Control(tag)->Click();
    }
    // With no document each document button stops after its check; only the main program runs, and
    // no clipboard is emptied.
    EXPECT_EQ(calls,
              (Log{"HasOpenDocument", "HasOpenDocument", "HasOpenDocument", "ShowMainProgram"}));
    EXPECT_EQ(std::count(app.log.begin(), app.log.end(), "EmptyClipboard"), 0);
}

TEST_F(AddinTest, TheStyleBoxChoiceNamesTheChosenEntry) {
    Connect();
    FakeControl* box = Control(kTagStyleBox);
    // The box holds three entries and listIndex counts from 1, so index 2 selects "Harvard".
    box->list = {u"APA", u"Harvard", u"Vancouver"};
    box->listIndex = 2;
    EXPECT_EQ(box->Change(), std::vector<HRESULT>{S_OK});
    EXPECT_EQ(calls, Log{"ChooseCitationStyle Harvard"});
    // No entry, or one outside the box, is refused.
    calls.clear();
    // Index 0, index 4 (past the three entries) and -1 each give no command, though the change
    // event itself still answers S_OK.
    for (int index : {0, 4, -1}) {
        box->listIndex = index;
        EXPECT_EQ(box->Change(), std::vector<HRESULT>{S_OK});
    }
    EXPECT_TRUE(calls.empty());
}

TEST_F(AddinTest, SinksAnswerTheirErrorCodes) {
    Connect();
    OfficeControl* button = Control(kTagCite);
    OfficeControl* box = Control(kTagStyleBox);
    // The application seen as a plain IUnknown is not a control; it fills the "no control" cases
    // and stands as the document for the application events.
    IUnknown* notAControl = static_cast<OfficeApplication*>(&app);
    IDispatch& buttons = addin->ButtonSink();
    IDispatch& styleBox = addin->StyleBoxSink();
    IDispatch& application = addin->ApplicationSink();
    auto args = [](std::vector<Variant> values) { return DispParams{std::move(values)}; };
    // DispParams lists the arguments in the order the sinks read them, so for a click the boolean
    // comes first and the control second.
    const Variant flag = Variant::OfBool(false);
    struct Case {
        const char* what;
        IDispatch& sink;
        DISPID member;
        GUID iid;
        std::optional<DispParams> params;
        HRESULT result;
    };
    // Member ids the sinks do not handle give DISP_E_MEMBERNOTFOUND, a non-null interface id gives
    // DISP_E_UNKNOWNINTERFACE, missing params give E_POINTER, a wrong count gives
    // DISP_E_BADPARAMCOUNT, and an argument of the wrong kind, a null one or a non-control gives
    // E_FAIL.
    const Case cases[] = {
        {"click", buttons, 1, GUID_NULL, args({flag, Variant::Of(button)}), S_OK},
        {"click, interface id", buttons, 1, IID_IDispatch, args({flag, Variant::Of(button)}),
         DISP_E_UNKNOWNINTERFACE},
        {"button, unknown member", buttons, 2, GUID_NULL, args({flag, Variant::Of(button)}),
         DISP_E_MEMBERNOTFOUND},
        {"click without arguments", buttons, 1, GUID_NULL, std::nullopt, E_POINTER},
        {"click, one argument", buttons, 1, GUID_NULL, args({Variant::Of(button)}),
         DISP_E_BADPARAMCOUNT},
        {"click, number for the control", buttons, 1, GUID_NULL, args({flag, Variant::Of(7)}),
         E_FAIL},
        {"click, null control", buttons, 1, GUID_NULL,
         args({flag, Variant::Of(static_cast<IUnknown*>(nullptr))}), E_FAIL},
        {"click, object that is no control", buttons, 1, GUID_NULL,
         args({flag, Variant::Of(notAControl)}), E_FAIL},
        {"change", styleBox, 1, GUID_NULL, args({Variant::Of(box)}), S_OK},
        {"change, two arguments", styleBox, 1, GUID_NULL, args({flag, Variant::Of(box)}),
         DISP_E_BADPARAMCOUNT},
        {"change, text for the control", styleBox, 1, GUID_NULL,
         args({Variant{Variant::Kind::Text, 0, u"Style", nullptr}}), E_FAIL},
        {"combo box, unknown member", styleBox, 2, GUID_NULL, args({Variant::Of(box)}),
         DISP_E_MEMBERNOTFOUND},
        {"DocumentOpen", application, 4, GUID_NULL, args({Variant::Of(notAControl)}), S_OK},
        {"NewDocument", application, 9, GUID_NULL, args({Variant::Of(notAControl)}), S_OK},
        {"WindowActivate", application, 10, GUID_NULL,
         args({Variant::Of(notAControl), Variant::Of(notAControl)}), S_OK},
        {"WindowActivate, one argument", application, 10, GUID_NULL,
         args({Variant::Of(notAControl)}), DISP_E_BADPARAMCOUNT},
        {"DocumentOpen, no object", application, 4, GUID_NULL, args({flag}), E_FAIL},
        {"Quit", application, 2, GUID_NULL, args({}), DISP_E_MEMBERNOTFOUND},
        {"application, interface id", application, 4, IID_IUnknown,
         args({Variant::Of(notAControl)}), DISP_E_UNKNOWNINTERFACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // value_or keeps params valid, but when a case has none a null pointer is passed, which is
        // what the E_POINTER case needs.
        DispParams params = c.params.value_or(DispParams{});
        EXPECT_EQ(c.sink.Invoke(c.member, c.iid, c.params ? &params : nullptr), c.result);
    }
    // Each sink answers its own outgoing interface.
    void* object = nullptr;
    // Each sink answers only its own event interface: the button sink refuses the combo-box
    // events.
    EXPECT_EQ(buttons.QueryInterface(DIID_CommandBarButtonEvents, &object), S_OK);
    static_cast<IDispatch*>(object)->Release();
    EXPECT_EQ(buttons.QueryInterface(DIID_CommandBarComboBoxEvents, &object), E_NOINTERFACE);
    EXPECT_EQ(application.QueryInterface(DIID_ApplicationEvents, &object), S_OK);
    static_cast<IDispatch*>(object)->Release();
}

TEST_F(AddinTest, DocumentEventsReconnectTheStyleBox) {
    Connect();
    FakeControl* box = Control(kTagStyleBox);
    IUnknown* document = static_cast<OfficeApplication*>(&app);
    // Opening and creating a document each find the toolbar again and reconnect the style box
    // sink, unadvise before advise, so the box keeps exactly one sink.
    for (DISPID event : {CApplicationHandler::kDocumentOpen, CApplicationHandler::kNewDocument}) {
        app.log.clear();
        EXPECT_EQ(app.FireApplicationEvent(event, DispParams{{Variant::Of(document)}}),
                  std::vector<HRESULT>{S_OK});
        EXPECT_EQ(app.log,
                  (Log{"CommandBars.Item Bibliant", "Unadvise dropdown", "Advise dropdown"}));
        EXPECT_EQ(box->SinkCount(DIID_CommandBarComboBoxEvents), 1u);
    }
    app.log.clear();
    app.FireApplicationEvent(CApplicationHandler::kWindowActivate,
                             DispParams{{Variant::Of(document), Variant::Of(document)}});
    // Window activation takes two arguments but reconnects the same way.
    EXPECT_EQ(app.log, (Log{"CommandBars.Item Bibliant", "Unadvise dropdown", "Advise dropdown"}));

    // Without the bar (the user deleted it) nothing is reconnected.
    app.bars.Find(kToolbarName)->deleted = true;
    // With the bar marked deleted, only the lookup happens and the existing connection is left as
    // it was.
    app.log.clear();
    app.FireApplicationEvent(CApplicationHandler::kNewDocument,
                             DispParams{{Variant::Of(document)}});
    EXPECT_EQ(app.log, Log{"CommandBars.Item Bibliant"});
    EXPECT_EQ(addin->StyleBoxSink().ConnectionCount(), 1u);
}

TEST(ButtonPictures, ColoursAreMappedToTheButtonFace) {
    for (int id : {kPictureMainProgram, kPictureCite, kPictureEdit, kPictureUpdate}) {
        SCOPED_TRACE(id);
        const ButtonPicture picture = LoadButtonPicture(id);
        ASSERT_EQ(picture.width, 16);
        ASSERT_EQ(picture.height, 16);
        ASSERT_EQ(picture.pixels.size(), 256u);
        // Each channel is scaled on its own: for example, light grey keeps 40 % of 150, giving 60
        // in the middle channel.
        const ButtonPicture mapped = MapButtonColours(picture, 0x6496C8); // (100, 150, 200)
        int white = 0, light = 0, dark = 0;
        for (size_t i = 0; i < picture.pixels.size(); ++i) {
            switch (picture.pixels[i]) {
            case 0xFFFFFF:
                ++white;
                EXPECT_EQ(mapped.pixels[i], 0x6496C8u);
                break;
            case 0xC0C0C0:
                ++light;
                EXPECT_EQ(mapped.pixels[i], 0x283C50u); // 40 %: (40, 60, 80)
                break;
            case 0x808080:
                ++dark;
                EXPECT_EQ(mapped.pixels[i], 0x1E2D3Cu); // 30 %: (30, 45, 60)
                break;
            default:
                // Colours other than these three greys pass through unchanged.
                EXPECT_EQ(mapped.pixels[i], picture.pixels[i]);
            }
        }
        EXPECT_GT(white, 0);
        EXPECT_GT(light + dark, 0);
    }
    // An id with no picture, such as 203, gives an empty picture rather than failing.
    EXPECT_EQ(LoadButtonPicture(203).pixels.size(), 0u);
}

} // namespace
} // namespace vellox::test
