// Bibliant - personal reference manager.
// The add-in's toolbar: building and removing the "Bibliant" bar, the style box and what its
// controls run.
#include "addin/addin_helper_window.h"
#include "addin/addin_sinks.h"
#include "addin/button_pictures.h"
#include "addin/com_addin.h"
#include "platform/messages.h"
#include "platform/notify.h"
#include "styles/default_style.h"
#include "styles/text/string_tools.h"

#include <string_view>

namespace vellox {
namespace {

struct ControlSpec {
    int type;
    const char16_t* tag;
    const char16_t* tooltip;
    // kControls uses 0 for the dropdown, which gets no picture and goes down the other branch in
    // BuildToolbar.
    int picture; // 0 for none
};

// The bar's controls, in the order they are made.
constexpr ControlSpec kControls[] = {
    {kControlButton, kTagMainProgram, text::kTipMainProgramButton, kPictureMainProgram},
    {kControlButton, kTagCite, text::kTipCiteButton, kPictureCite},
    {kControlDropdown, kTagStyleBox, text::kTipStyleBox, 0},
    {kControlButton, kTagEdit, text::kTipEditButton, kPictureEdit},
    {kControlButton, kTagUpdate, text::kTipUpdateButton, kPictureUpdate},
};

// Releases a host reference when it goes out of scope.
struct Held {
    OfficeControl* control;
    // Held is used only as a local, so every early return from a loop still releases the control
    // it holds.
    ~Held() {
        if (control) {
            control->Release();
        }
    }
};

} // namespace

// m_buttonSink and m_styleBoxSink are used without a null check, so both must exist before the
// first build.
bool CMyAddin::BuildToolbar() {
    if (!m_application) {
        return false;
    }
    // Connections to controls of an earlier bar are of no use any more.
    m_buttonSink->DisconnectAll();
    m_styleBoxSink->DisconnectAll();
    OfficeCommandBars* bars = m_application->CommandBars();
    if (!bars) {
        return false;
    }
    OfficeCommandBar* bar = bars->Item(kToolbarName);
    if (!bar) {
        // Only a newly added bar gets controls made. A bar found by name is taken over as it
        // stands.
        bar = bars->Add(kToolbarName);
        if (!bar) {
            return false;
        }
        // A failure inside the loop returns false and leaves the bar with the controls made so
        // far.
        bar->SetVisible(true);
        OfficeControls* controls = bar->Controls();
        if (!controls) {
            return false;
        }
        // The face colour is read once, and each picture is remapped to it before being pasted.
        const uint32_t face = m_application->ButtonFaceColour();
        for (const ControlSpec& row : kControls) {
            // Add hands back a referenced control. Held releases it at the end of each pass.
            Held control{controls->Add(row.type)};
            if (!control.control) {
                return false;
            }
            OfficeControl& made = *control.control;
            if (row.type == kControlButton) {
                made.SetTag(row.tag);
                made.SetTooltipText(row.tooltip);
                made.PasteFace(MapButtonColours(LoadButtonPicture(row.picture), face));
                m_buttonSink->Connect(&made);
            } else {
                // The caption is set on the dropdown because FindStyleBox finds the box by this
                // caption.
                made.SetCaption(kStyleBoxCaption);
                made.SetTag(row.tag);
                made.SetTooltipText(row.tooltip);
                made.SetStyle(kComboStyleLabel);
                made.SetWidth(kStyleBoxWidth);
                m_styleBoxSink->Connect(&made);
            }
        }
        // Resetting the count makes the next timer ticks list every style from the first one.
        m_stylesListed = 0;
        return true;
    }
    // Word kept the bar from an earlier run: take over its controls.
    if (!bar->Visible()) {
        // A hidden bar only raises a balloon, and its controls are still taken over.
        ShowStatusBalloon(text::kToolbarHidden);
    }
    OfficeControls* controls = bar->Controls();
    if (!controls) {
        return false;
    }
    const int count = controls->Count();
    // Controls are indexed from 1 to Count inclusive.
    for (int i = 1; i <= count; ++i) {
        Held control{controls->Item(i)};
        if (!control.control) {
            return false;
        }
        switch (control.control->Type()) {
        case kControlButton:
            m_buttonSink->Connect(control.control);
            break;
        case kControlDropdown:
            // Clearing the box, together with resetting m_stylesListed below, lets the timer add
            // every style again without listing any twice.
            control.control->Clear(); // the helper window fills it again
            m_styleBoxSink->Connect(control.control);
            break;
        default:
            break;
        }
    }
    m_stylesListed = 0;
    return true;
}

bool CMyAddin::RemoveToolbar() {
    if (!m_application) {
        // RemoveToolbar always reports success, even with no application or no bar to delete.
        return true;
    }
    if (OfficeCommandBars* bars = m_application->CommandBars()) {
        if (OfficeCommandBar* bar = bars->Item(kToolbarName)) {
            bar->Delete();
        }
    }
    return true;
}

OfficeControl* CMyAddin::FindStyleBox() {
    if (!m_application) {
        return nullptr;
    }
    OfficeCommandBars* bars = m_application->CommandBars();
    OfficeCommandBar* bar = bars ? bars->Item(kToolbarName) : nullptr;
    OfficeControls* controls = bar ? bar->Controls() : nullptr;
    // The returned control carries a reference, which the callers release through Held.
    return controls ? controls->Item(std::u16string_view(kStyleBoxCaption)) : nullptr;
}

void CMyAddin::ReconnectStyleBox() {
    Held box{FindStyleBox()};
    if (box.control) {
        // Disconnecting first leaves at most the one box found here connected, however often the
        // events fire.
        m_styleBoxSink->DisconnectAll();
        m_styleBoxSink->Connect(box.control);
    }
}

void CMyAddin::OnButtonClick(OfficeControl& control) {
    if (!m_commands) {
        DebugOutput(u"The add-in has no commands to run.");
        return;
    }
    const std::u16string tag = control.Tag();
    if (tag == kTagMainProgram) {
        m_commands->ShowMainProgram();
        return;
    }
    // An unknown tag returns before HasOpenDocument is called, so it never sets the "No documents
    // open." status.
    const bool known = tag == kTagCite || tag == kTagQuote || tag == kTagEdit || tag == kTagUpdate;
    if (!known || !m_commands->HasOpenDocument()) {
        return;
    }
    if (m_application) {
        // The clipboard is emptied before every document command, and only once a document is
        // known to be open.
        m_application->EmptyClipboard();
    }
    if (tag == kTagCite) {
        m_commands->CiteSelected(false);
    } else if (tag == kTagQuote) {
        m_commands->CiteSelected(true);
    } else if (tag == kTagEdit) {
        m_commands->EditCitation();
    } else {
        // kTagUpdate is the only known tag left here, and it updates with refresh set.
        m_commands->UpdateActiveDocument(true);
    }
}

void CMyAddin::OnStyleBoxChange(OfficeControl& control) {
    const int index = control.ListIndex();
    // The list is 1-based, and an index below 1 means nothing is chosen. For example, index 3 of 5
    // passes and sends the third name.
    if (index < 1 || index > control.ListCount() || !m_commands) {
        return;
    }
    m_commands->ChooseCitationStyle(control.List(index));
}

void CMyAddin::OnHelperTimer() {
    if (m_helper) {
        // Each tick kills the timer first, so the timer restarts only when more styles remain.
        m_helper->KillTimer();
    }
    m_timerId = 0;
    StyleContext* styles = m_services.styles;
    Held box{FindStyleBox()};
    if (!styles || !box.control) {
        return; // nothing to fill, or nothing to fill it with
    }
    AddStyleNames(*box.control);
    const bool complete =
        m_stylesListed >= styles->Styles().GetCount() && styles->IsStyleListLoaded();
    if (!complete && m_helper) {
        m_timerId = m_helper->SetTimer(kNextFill);
    }
}

void CMyAddin::AddStyleNames(OfficeControl& box) {
    // m_services.styles must not be null. OnHelperTimer checks it before calling here.
    const StyleContext& styles = *m_services.styles;
    const CStyleMan& manager = styles.Styles();
    // At most kStylesPerTick names are added per tick. A null entry uses up an index but does not
    // count toward that limit.
    for (int added = 0; added < kStylesPerTick && m_stylesListed < manager.GetCount();) {
        const CStyle* style = manager.GetAt(m_stylesListed++);
        if (!style) {
            continue;
        }
        const std::u16string& name = style->Name();
        const std::u16string key = FoldCase(name);
        const int count = box.ListCount();
        // The name goes before the first entry whose folded text is greater, and at the end when
        // there is none. For example, with [alpha, Gamma] in the box, "beta" goes to position 2.
        // An equal name goes after the existing one.
        int position = count + 1;
        for (int i = 1; i <= count; ++i) {
            if (FoldCase(box.List(i)) > key) {
                position = i;
                break;
            }
        }
        box.AddItem(name, position);
        ++added;
    }
    const std::u16string& chosen = styles.DefaultStyle().Name();
    const int count = box.ListCount();
    // The default style is selected by case-insensitive name, and only when another entry is
    // selected. If the default is not listed yet, the selection is left alone.
    for (int i = 1; i <= count; ++i) {
        if (EqualsNoCase(box.List(i), chosen)) {
            if (box.ListIndex() != i) {
                box.SetListIndex(i);
            }
            break;
        }
    }
}

} // namespace vellox
