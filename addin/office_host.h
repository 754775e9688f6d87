// Bibliant - personal reference manager.
// The office application as the add-in sees it: its command bars and their controls, the
// connection points through which it reports events, the system's button-face colour and the
// helper window with its timers. Operations and results are those of Office's object model
// (CommandBars.Item/Add, CommandBar.Visible/Controls/Delete, CommandBarControls.Add/Count/Item,
// a control's Tag/TooltipText/Caption/Width/Style/Type/PasteFace and a drop-down's AddItem/
// ListCount/List/ListIndex/Clear). A null object stands for one the host could not give.
//
// Objects that send events are IUnknowns that answer IID_IConnectionPointContainer; the
// command bars and the controls collection are plain objects owned by the host and valid as
// long as their bar exists.
#pragma once

#include "addin/com_types.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

class WordApplication;

inline constexpr GUID IID_IConnectionPointContainer =
    GuidFromString("{B196B284-BAB4-101A-B69C-00AA00341D07}");
inline constexpr GUID IID_IConnectionPoint =
    GuidFromString("{B196B286-BAB4-101A-B69C-00AA00341D07}");
// The outgoing interfaces the add-in listens to: Word's application events, a command-bar
// button's events and a command-bar combo box's events.
inline constexpr GUID DIID_ApplicationEvents =
    GuidFromString("{000209FE-0000-0000-C000-000000000046}");
inline constexpr GUID DIID_CommandBarButtonEvents =
    GuidFromString("{000C0351-0000-0000-C000-000000000046}");
inline constexpr GUID DIID_CommandBarComboBoxEvents =
    GuidFromString("{000C0354-0000-0000-C000-000000000046}");
// The host's own objects: Word's application and a command-bar control.
inline constexpr GUID IID_OfficeApplication =
    GuidFromString("{00020970-0000-0000-C000-000000000046}");
inline constexpr GUID IID_CommandBarControl =
    GuidFromString("{000C0308-0000-0000-C000-000000000046}");

class IConnectionPoint : public IUnknown {
public:
    // Connects `sink` (which must answer this point's interface) and gives the cookie that
    // Unadvise takes.
    virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
public:
    // The connection point of outgoing interface `iid`, with one reference.
    virtual HRESULT FindConnectionPoint(const GUID& iid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

// Control types (MsoControlType) and the combo style of the style box.
enum OfficeControlType : int {
    kControlButton = 1,
    kControlEdit = 2,
    kControlDropdown = 3,
    kControlComboBox = 4,
};
inline constexpr int kComboStyleLabel = 1; // msoComboLabel: the caption is shown

// A picture for a button face: 0x00RRGGBB pixels, rows from the top.
struct ButtonPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    bool operator==(const ButtonPicture&) const = default;
};

// CommandBarControl (with the members of CommandBarButton and CommandBarComboBox). Setters
// return false when the host refuses the value.
class OfficeControl : public IUnknown {
public:
    virtual int Type() const = 0; // OfficeControlType, -1 when it cannot be read
    virtual std::u16string Tag() const = 0;
    virtual bool SetTag(std::u16string_view tag) = 0;
    virtual std::u16string TooltipText() const = 0;
    virtual bool SetTooltipText(std::u16string_view text) = 0;
    virtual std::u16string Caption() const = 0;
    virtual bool SetCaption(std::u16string_view caption) = 0;
    virtual int Width() const = 0;
    virtual bool SetWidth(int width) = 0;
    virtual int Style() const = 0;
    virtual bool SetStyle(int style) = 0;
    // A button's face from a picture (Word takes it from the clipboard).
    virtual bool PasteFace(const ButtonPicture& picture) = 0;

    // Drop-down lists; entries are counted from 1.
    // Inserts `text` so that it becomes entry `index`; ListCount() + 1 appends.
    virtual bool AddItem(std::u16string_view text, int index) = 0;
    virtual int ListCount() const = 0;
    virtual std::u16string List(int index) const = 0; // empty outside 1..ListCount()
    virtual int ListIndex() const = 0;                // the selected entry, 0 for none
    virtual bool SetListIndex(int index) = 0;
    virtual bool Clear() = 0;

protected:
    ~OfficeControl() = default;
};

class OfficeControls {
public:
    virtual ~OfficeControls() = default;
    // A new control at the end of the bar, with one reference for the caller.
    virtual OfficeControl* Add(int type) = 0;
    virtual int Count() const = 0;
    // The control at `index` (1-based) or with caption `caption`, with one reference for the
    // caller; null when there is none.
    virtual OfficeControl* Item(int index) = 0;
    virtual OfficeControl* Item(std::u16string_view caption) = 0;
};

class OfficeCommandBar {
public:
    virtual ~OfficeCommandBar() = default;
    virtual std::u16string Name() const = 0;
    virtual bool Visible() const = 0;
    virtual bool SetVisible(bool visible) = 0;
    virtual OfficeControls* Controls() = 0;
    // Removes the bar; the object must not be used afterwards when it succeeds.
    virtual bool Delete() = 0;
};

class OfficeCommandBars {
public:
    virtual ~OfficeCommandBars() = default;
    // The bar named `name`, or null.
    virtual OfficeCommandBar* Item(std::u16string_view name) = 0;
    // A new, empty, hidden bar; null on failure.
    virtual OfficeCommandBar* Add(std::u16string_view name) = 0;
};

// The application object given to OnConnection (queried as IID_OfficeApplication). It is the
// source of the application events.
class OfficeApplication : public IDispatch {
public:
    virtual OfficeCommandBars* CommandBars() = 0;
    // The document side (selection, status bar) for the citation commands; null when the host
    // has none.
    virtual WordApplication* Word() = 0;
    // The system colour of button faces (0x00RRGGBB).
    virtual uint32_t ButtonFaceColour() const = 0;
    // Empties the system clipboard (done before the document commands, whose rich-text
    // insertion may go through it).
    virtual void EmptyClipboard() = 0;

    // The helper window: an invisible window with a caption, whose timers call `onTimer` with
    // the timer's id on the application's thread until they are killed. 0 when it cannot be
    // created.
    using TimerHandler = std::function<void(unsigned timerId)>;
    virtual uintptr_t CreateHelperWindow(std::u16string_view caption, TimerHandler onTimer) = 0;
    virtual void DestroyHelperWindow(uintptr_t window) = 0;
    // Starts timer `id` of `window` (or restarts it with the new interval); false on failure.
    virtual bool SetTimer(uintptr_t window, unsigned id, std::chrono::milliseconds interval) = 0;
    virtual void KillTimer(uintptr_t window, unsigned id) = 0;

protected:
    ~OfficeApplication() = default;
};

} // namespace vellox
