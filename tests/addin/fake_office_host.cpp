// Bibliant - personal reference manager.
// The office application of the add-in's tests.
#include "fake_office_host.h"

#include "addin/com_addin.h"
#include "platform/text_convert.h"

namespace vellox::test {

// Hands out this object only for IUnknown and IConnectionPoint, adding a reference on success; any
// other interface gets a null pointer and E_NOINTERFACE.
HRESULT FakeConnectionPoint::QueryInterface(const GUID& iid, void** object) {
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The reference that the sink's QueryInterface adds is held in m_sinks until Unadvise releases it.
// A null sink or cookie pointer gives E_POINTER before the sink is asked anything.
HRESULT FakeConnectionPoint::Advise(IUnknown* sink, uint32_t* cookie) {
    if (!sink || !cookie) {
        return E_POINTER;
    }
    // A sink must answer the outgoing interface, as COM's connection points ask.
    IDispatch* dispatch = nullptr;
    if (!Succeeded(sink->QueryInterface(m_iid, reinterpret_cast<void**>(&dispatch)))) {
        return E_NOINTERFACE;
    }
    *cookie = m_nextCookie++;
    m_sinks[*cookie] = dispatch;
    m_log.push_back("Advise " + m_owner);
    return S_OK;
}

// An unknown cookie, or one already unadvised, gives E_INVALIDARG and writes nothing to the log.
HRESULT FakeConnectionPoint::Unadvise(uint32_t cookie) {
    auto found = m_sinks.find(cookie);
    if (found == m_sinks.end()) {
        return E_INVALIDARG;
    }
    found->second->Release();
    m_sinks.erase(found);
    m_log.push_back("Unadvise " + m_owner);
    return S_OK;
}

// The sinks are copied out first, so a sink that unadvises from inside Invoke does not disturb the
// loop over m_sinks.
std::vector<HRESULT> FakeConnectionPoint::Fire(DISPID member, DispParams params) {
    std::vector<IDispatch*> sinks;
    for (auto& [cookie, sink] : m_sinks) {
        sinks.push_back(sink);
    }
    std::vector<HRESULT> results;
    for (IDispatch* sink : sinks) {
        results.push_back(sink->Invoke(member, GUID_NULL, &params));
    }
    return results;
}

// Any interface id succeeds, because Point creates a connection point on first use; the caller
// gets an added reference.
HRESULT FakeEventSource::Find(const GUID& iid, IConnectionPoint** point) {
    if (!point) {
        return E_POINTER;
    }
    *point = &Point(iid);
    (*point)->AddRef();
    return S_OK;
}

// Points are created lazily and kept for the source's lifetime, so later lookups of the same id
// return the same point and its sinks. All of them share the source's log and owner name.
FakeConnectionPoint& FakeEventSource::Point(const GUID& iid) {
    for (auto& [id, point] : m_points) {
        if (id == iid) {
            return *point;
        }
    }
    m_points.emplace_back(iid, std::make_unique<FakeConnectionPoint>(iid, m_log, m_owner));
    return *m_points.back().second;
}

// The two base classes give different pointers for the same object, so each interface is cast
// explicitly before the shared AddRef.
HRESULT FakeControl::QueryInterface(const GUID& iid, void** object) {
    if (iid == IID_IUnknown || iid == IID_CommandBarControl) {
        *object = static_cast<OfficeControl*>(this);
    } else if (iid == IID_IConnectionPointContainer) {
        *object = static_cast<IConnectionPointContainer*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

// Positions are 1-based, and ListCount() + 1 appends. With two entries and listIndex 2, inserting
// at 1 makes listIndex 3, so the same entry stays selected; inserting at 3 leaves it at 2.
bool FakeControl::AddItem(std::u16string_view text, int index) {
    if (index < 1 || index > ListCount() + 1) {
        return false;
    }
    list.insert(list.begin() + (index - 1), std::u16string(text));
    if (listIndex >= index) {
        ++listIndex; // the selected entry moves down with the insertion
    }
    return true;
}

// An index outside 1..ListCount() reads as an empty string, not an error.
std::u16string FakeControl::List(int index) const {
    return index >= 1 && index <= ListCount() ? list[static_cast<size_t>(index - 1)] : u"";
}

// Zero is accepted as "nothing selected", the same state Clear leaves.
bool FakeControl::SetListIndex(int index) {
    if (index < 0 || index > ListCount()) {
        return false;
    }
    listIndex = index;
    return true;
}

// Click and Change both fire DISPID 1, but on different event interfaces, so only sinks advised on
// the matching one are called.
std::vector<HRESULT> FakeControl::Click() {
    DispParams params;
    params.args = {Variant::OfBool(false), Variant::Of(static_cast<OfficeControl*>(this))};
    return m_events.Point(DIID_CommandBarButtonEvents).Fire(1, params);
}

std::vector<HRESULT> FakeControl::Change() {
    DispParams params;
    params.args = {Variant::Of(static_cast<OfficeControl*>(this))};
    return m_events.Point(DIID_CommandBarComboBoxEvents).Fire(1, params);
}

// The call is logged even when failAdd makes it fail. The control is owned by the graveyard
// vector, which must be set first, as FakeBars does; `items` only points at it. The added
// reference belongs to the caller, who releases it.
OfficeControl* FakeControls::Add(int type) {
    m_log.push_back("Controls.Add " + std::to_string(type));
    if (failAdd) {
        return nullptr;
    }
    graveyard->push_back(std::make_unique<FakeControl>(type, m_log));
    FakeControl* control = graveyard->back().get();
    items.push_back(control);
    control->AddRef();
    return control;
}

// Positions are 1-based; the returned control carries an added reference.
OfficeControl* FakeControls::Item(int index) {
    if (index < 1 || index > Count()) {
        return nullptr;
    }
    FakeControl* control = items[static_cast<size_t>(index - 1)];
    control->AddRef();
    return control;
}

// The first control with that caption wins; a null return adds no reference.
OfficeControl* FakeControls::Item(std::u16string_view caption) {
    for (FakeControl* control : items) {
        if (control->caption == caption) {
            control->AddRef();
            return control;
        }
    }
    return nullptr;
}

// Only marks the bar. It stays in `bars`, so its controls and any pointers to them remain valid.
bool FakeBar::Delete() {
    if (!deletable) {
        return false;
    }
    deleted = true;
    return true;
}

OfficeCommandBar* FakeBars::Item(std::u16string_view name) {
    m_log.push_back("CommandBars.Item " + ToUtf8(name));
    return Find(name);
}

// Deleted bars are skipped, so a bar added again under the same name after a delete is the one
// found.
FakeBar* FakeBars::Find(std::u16string_view name) {
    for (auto& bar : bars) {
        if (!bar->deleted && bar->name == name) {
            return bar.get();
        }
    }
    return nullptr;
}

// Logged even on failure. Names are not checked for duplicates, and the new bar's controls go into
// the shared `controls` vector.
OfficeCommandBar* FakeBars::Add(std::u16string_view name) {
    m_log.push_back("CommandBars.Add " + ToUtf8(name));
    if (failAdd) {
        return nullptr;
    }
    bars.push_back(std::make_unique<FakeBar>(std::u16string(name), m_log));
    bars.back()->controls.graveyard = &controls;
    return bars.back().get();
}

// The bar is put straight into `bars` with no "CommandBars.Add" log entry, but each of its
// controls logs "Controls.Add". List index 2 selects "From before", and each control is released
// after setup because Add referenced it.
FakeBar& FakeBars::AddEarlierBar(bool visible) {
    bars.push_back(std::make_unique<FakeBar>(kToolbarName, m_log));
    FakeBar& bar = *bars.back();
    bar.controls.graveyard = &controls;
    bar.visible = visible;
    bar.deletable = false;
    const std::pair<int, const char16_t*> made[] = {{kControlButton, kTagMainProgram},
                                                    {kControlButton, kTagCite},
                                                    {kControlDropdown, kTagStyleBox},
                                                    {kControlButton, kTagEdit},
                                                    {kControlButton, kTagUpdate}};
    for (const auto& [type, tag] : made) {
        OfficeControl* control = bar.controls.Add(type);
        control->SetTag(tag);
        if (type == kControlDropdown) {
            control->SetCaption(kStyleBoxCaption);
            control->AddItem(u"Left over", 1);
            control->AddItem(u"From before", 2);
            control->SetListIndex(2);
        }
        control->Release();
    }
    return bar;
}

// Searches only the live bar of that name, matching controls by tag.
FakeControl* FakeBars::Control(std::u16string_view barName, std::u16string_view tag) {
    FakeBar* bar = Find(barName);
    if (!bar) {
        return nullptr;
    }
    for (FakeControl* control : bar->controls.items) {
        if (control->tag == tag) {
            return control;
        }
    }
    return nullptr;
}

HRESULT FakeOfficeApplication::QueryInterface(const GUID& iid, void** object) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_OfficeApplication) {
        *object = static_cast<OfficeApplication*>(this);
    } else if (iid == IID_IConnectionPointContainer) {
        *object = static_cast<IConnectionPointContainer*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

OfficeCommandBars* FakeOfficeApplication::CommandBars() {
    return failCommandBars ? nullptr : &bars;
}

// Logged even when failWindow makes it return 0. Otherwise the only window handle is 1.
uintptr_t FakeOfficeApplication::CreateHelperWindow(std::u16string_view caption,
                                                    TimerHandler onTimer) {
    log.push_back("CreateHelperWindow " + ToUtf8(caption));
    if (failWindow) {
        return 0;
    }
    windowCaption = caption;
    windowAlive = true;
    m_onTimer = std::move(onTimer);
    return 1;
}

// Clearing timers and the handler makes Tick return false until a new window is created.
void FakeOfficeApplication::DestroyHelperWindow(uintptr_t window) {
    if (window == 1 && windowAlive) {
        log.push_back("DestroyHelperWindow");
        windowAlive = false;
        m_timers.clear();
        m_onTimer = nullptr;
    }
}

// Setting an id that already runs replaces its interval.
bool FakeOfficeApplication::SetTimer(uintptr_t window, unsigned id,
                                     std::chrono::milliseconds interval) {
    if (window != 1 || !windowAlive) {
        return false;
    }
    log.push_back("SetTimer " + std::to_string(interval.count()));
    m_timers[id] = interval;
    return true;
}

// Logs only when a timer with that id existed, so a repeated kill leaves no second entry.
void FakeOfficeApplication::KillTimer(uintptr_t window, unsigned id) {
    if (window == 1 && m_timers.erase(id)) {
        log.push_back("KillTimer");
    }
}

std::vector<HRESULT> FakeOfficeApplication::FireApplicationEvent(DISPID member, DispParams params) {
    return m_events.Point(DIID_ApplicationEvents).Fire(member, std::move(params));
}

// With several timers, std::map order makes this the one with the lowest id.
std::optional<std::chrono::milliseconds> FakeOfficeApplication::TimerInterval() const {
    if (m_timers.empty()) {
        return std::nullopt;
    }
    return m_timers.begin()->second;
}

// The timer stays set after firing, so each call is one more tick for the lowest id.
bool FakeOfficeApplication::Tick() {
    if (m_timers.empty() || !m_onTimer) {
        return false;
    }
    TimerHandler handler = m_onTimer; // the handler may destroy the window
    handler(m_timers.begin()->first);
    return true;
}

// Every command but this one reports success; this one reports the document state given at
// construction.
bool RecordingCommands::HasOpenDocument() {
    m_calls.push_back("HasOpenDocument");
    return m_documentOpen;
}

bool RecordingCommands::CiteSelected(bool quote) {
    m_calls.push_back(quote ? "CiteSelected(quote)" : "CiteSelected(cite)");
    return true;
}

bool RecordingCommands::EditCitation() {
    m_calls.push_back("EditCitation");
    return true;
}

bool RecordingCommands::UpdateActiveDocument(bool refresh) {
    m_calls.push_back(refresh ? "UpdateDocument(refresh)" : "UpdateDocument(no refresh)");
    return true;
}

bool RecordingCommands::ChooseCitationStyle(std::u16string_view name) {
    m_calls.push_back("ChooseCitationStyle " + ToUtf8(name));
    return true;
}

// `calls` is captured by reference and must outlive the services. Each makeCommands call makes
// fresh commands that append to the same vector.
AddinServices RecordingServices(std::vector<std::string>& calls, StyleContext* styles,
                                bool documentOpen) {
    AddinServices services;
    services.styles = styles;
    services.makeCommands = [&calls, documentOpen](OfficeApplication&) {
        return std::make_unique<RecordingCommands>(calls, documentOpen);
    };
    return services;
}

} // namespace vellox::test
