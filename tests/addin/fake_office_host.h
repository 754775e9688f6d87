// Bibliant - personal reference manager.
// An office application for the add-in's tests: command bars and controls kept in memory,
// connection points that deliver events to advised sinks, a helper window whose timers the
// test fires, and a log of what the add-in asked for. Objects are owned by the host and stay
// alive (as COM objects with references would) after their bar is deleted.
#pragma once

#include "addin/addin_commands.h"
#include "addin/office_host.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellox::test {

// Reference counting that never deletes: the host owns the object.
class FakeReferences {
public:
    uint32_t Add() { return ++m_count; }
    uint32_t Drop() { return --m_count; }
    int Count() const { return static_cast<int>(m_count); }

private:
    uint32_t m_count = 0;
};

class FakeConnectionPoint final : public IConnectionPoint {
public:
    FakeConnectionPoint(GUID iid, std::vector<std::string>& log, std::string owner)
        : m_iid(iid), m_log(log), m_owner(std::move(owner)) {}
    HRESULT QueryInterface(const GUID& iid, void** object) override;
    uint32_t AddRef() override { return m_refs.Add(); }
    uint32_t Release() override { return m_refs.Drop(); }
    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override;
    HRESULT Unadvise(uint32_t cookie) override;

    // Invokes every advised sink; the results in order of advising.
    std::vector<HRESULT> Fire(DISPID member, DispParams params);
    size_t SinkCount() const { return m_sinks.size(); }

private:
    GUID m_iid;
    std::vector<std::string>& m_log;
    std::string m_owner;
    FakeReferences m_refs;
    uint32_t m_nextCookie = 1;
    std::map<uint32_t, IDispatch*> m_sinks;
};

// The connection points of one event source.
class FakeEventSource {
public:
    FakeEventSource(std::vector<std::string>& log, std::string owner)
        : m_log(log), m_owner(std::move(owner)) {}
    HRESULT Find(const GUID& iid, IConnectionPoint** point);
    FakeConnectionPoint& Point(const GUID& iid);
    size_t SinkCount(const GUID& iid) { return Point(iid).SinkCount(); }

private:
    std::vector<std::string>& m_log;
    std::string m_owner;
    std::vector<std::pair<GUID, std::unique_ptr<FakeConnectionPoint>>> m_points;
};

class FakeControl final : public OfficeControl, public IConnectionPointContainer {
public:
    FakeControl(int controlType, std::vector<std::string>& log)
        : type(controlType), m_events(log, controlType == kControlButton ? "button" : "dropdown") {}

    HRESULT QueryInterface(const GUID& iid, void** object) override;
    uint32_t AddRef() override { return m_refs.Add(); }
    uint32_t Release() override { return m_refs.Drop(); }
    HRESULT FindConnectionPoint(const GUID& iid, IConnectionPoint** point) override {
        return m_events.Find(iid, point);
    }

    int Type() const override { return type; }
    std::u16string Tag() const override { return tag; }
    bool SetTag(std::u16string_view value) override { return Set(tag, value); }
    std::u16string TooltipText() const override { return tooltip; }
    bool SetTooltipText(std::u16string_view value) override { return Set(tooltip, value); }
    std::u16string Caption() const override { return caption; }
    bool SetCaption(std::u16string_view value) override { return Set(caption, value); }
    int Width() const override { return width; }
    bool SetWidth(int value) override {
        width = value;
        return true;
    }
    int Style() const override { return style; }
    bool SetStyle(int value) override {
        style = value;
        return true;
    }
    bool PasteFace(const ButtonPicture& picture) override {
        face = picture;
        return true;
    }
    bool AddItem(std::u16string_view text, int index) override;
    int ListCount() const override { return static_cast<int>(list.size()); }
    std::u16string List(int index) const override;
    int ListIndex() const override { return listIndex; }
    bool SetListIndex(int index) override;
    bool Clear() override {
        list.clear();
        listIndex = 0;
        return true;
    }

    // Sends Click (buttons) or Change (drop-downs) to the advised sinks, as the host does.
    std::vector<HRESULT> Click();
    std::vector<HRESULT> Change();
    size_t SinkCount(const GUID& iid) { return m_events.SinkCount(iid); }
    int References() const { return m_refs.Count(); }

    int type;
    std::u16string tag, tooltip, caption;
    int width = 0;
    int style = 0;
    std::optional<ButtonPicture> face;
    std::vector<std::u16string> list;
    int listIndex = 0;

private:
    bool Set(std::u16string& field, std::u16string_view value) {
        field = value;
        return true;
    }
    FakeReferences m_refs;
    FakeEventSource m_events;
};

class FakeControls final : public OfficeControls {
public:
    explicit FakeControls(std::vector<std::string>& log) : m_log(log) {}
    OfficeControl* Add(int type) override;
    int Count() const override { return static_cast<int>(items.size()); }
    OfficeControl* Item(int index) override;
    OfficeControl* Item(std::u16string_view caption) override;

    std::vector<FakeControl*> items;
    std::vector<std::unique_ptr<FakeControl>>* graveyard = nullptr; // owner of the controls
    bool failAdd = false;

private:
    std::vector<std::string>& m_log;
};

class FakeBar final : public OfficeCommandBar {
public:
    FakeBar(std::u16string barName, std::vector<std::string>& log)
        : name(std::move(barName)), controls(log) {}
    std::u16string Name() const override { return name; }
    bool Visible() const override { return visible; }
    bool SetVisible(bool value) override {
        visible = value;
        return true;
    }
    OfficeControls* Controls() override { return &controls; }
    bool Delete() override;

    std::u16string name;
    bool visible = false;
    bool deleted = false;
    // Word cannot always delete a bar it keeps between runs (one of a locked template).
    bool deletable = true;
    FakeControls controls;
};

class FakeBars final : public OfficeCommandBars {
public:
    explicit FakeBars(std::vector<std::string>& log) : m_log(log) {}
    OfficeCommandBar* Item(std::u16string_view name) override;
    OfficeCommandBar* Add(std::u16string_view name) override;

    // A bar left from an earlier run: the five controls as the add-in makes them, with entries
    // in the drop-down.
    FakeBar& AddEarlierBar(bool visible);
    FakeBar* Find(std::u16string_view name);
    FakeControl* Control(std::u16string_view barName, std::u16string_view tag);

    std::vector<std::unique_ptr<FakeBar>> bars; // deleted ones stay, marked
    std::vector<std::unique_ptr<FakeControl>> controls;
    bool failAdd = false;

private:
    std::vector<std::string>& m_log;
};

class FakeOfficeApplication final : public OfficeApplication, public IConnectionPointContainer {
public:
    FakeOfficeApplication() : bars(log), m_events(log, "application") {}

    HRESULT QueryInterface(const GUID& iid, void** object) override;
    uint32_t AddRef() override { return m_refs.Add(); }
    uint32_t Release() override { return m_refs.Drop(); }
    HRESULT Invoke(DISPID, const GUID&, DispParams*) override { return E_NOTIMPL; }
    HRESULT FindConnectionPoint(const GUID& iid, IConnectionPoint** point) override {
        return m_events.Find(iid, point);
    }

    OfficeCommandBars* CommandBars() override;
    WordApplication* Word() override { return nullptr; }
    uint32_t ButtonFaceColour() const override { return buttonFace; }
    void EmptyClipboard() override { log.push_back("EmptyClipboard"); }
    uintptr_t CreateHelperWindow(std::u16string_view caption, TimerHandler onTimer) override;
    void DestroyHelperWindow(uintptr_t window) override;
    bool SetTimer(uintptr_t window, unsigned id, std::chrono::milliseconds interval) override;
    void KillTimer(uintptr_t window, unsigned id) override;

    // Application events to the advised sinks.
    std::vector<HRESULT> FireApplicationEvent(DISPID member, DispParams params);
    size_t ApplicationSinks() { return m_events.SinkCount(DIID_ApplicationEvents); }
    int References() const { return m_refs.Count(); }

    // The helper window's running timer: its interval, or nullopt.
    std::optional<std::chrono::milliseconds> TimerInterval() const;
    // One tick of the running timer; false when none runs.
    bool Tick();

    std::vector<std::string> log;
    FakeBars bars;
    uint32_t buttonFace = 0xD4D0C8;
    bool failCommandBars = false;
    bool failWindow = false;
    std::u16string windowCaption;
    bool windowAlive = false;

private:
    FakeReferences m_refs;
    FakeEventSource m_events;
    TimerHandler m_onTimer;
    std::map<unsigned, std::chrono::milliseconds> m_timers;
};

// Commands that record what the toolbar asked for.
class RecordingCommands final : public AddinCommands {
public:
    explicit RecordingCommands(std::vector<std::string>& calls, bool documentOpen = true)
        : m_calls(calls), m_documentOpen(documentOpen) {}
    bool HasOpenDocument() override;
    void ShowMainProgram() override { m_calls.push_back("ShowMainProgram"); }
    bool CiteSelected(bool quote) override;
    bool EditCitation() override;
    bool UpdateActiveDocument(bool refresh) override;
    bool ChooseCitationStyle(std::u16string_view name) override;

private:
    std::vector<std::string>& m_calls;
    bool m_documentOpen;
};

// Services whose commands record into `calls`.
AddinServices RecordingServices(std::vector<std::string>& calls, StyleContext* styles = nullptr,
                                bool documentOpen = true);

} // namespace vellox::test
