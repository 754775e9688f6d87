// Bibliant - personal reference manager.
// The word-processor add-in as an in-process COM server: its class, the class factory, the
// add-in object with its lifecycle (connection, start-up, shutdown, disconnection), the module
// counters, the four server entries and the registration data. libvellox_lib.so exports the
// entries with C linkage (ui/exports.cpp).
//
// Lifecycle: registered (RegisterAddin) -> DllGetClassObject gives the factory ->
// CreateInstance makes a CMyAddin (one more live object) -> OnConnection -> OnStartupComplete
// (toolbar, helper window, application events) -> OnBeginShutdown -> OnDisconnection -> the
// last Release deletes the object (one live object less) -> DllCanUnloadNow gives S_OK.
//
// Everything runs on the application's thread; the counters are plain integers.
#pragma once

#include "addin/addin_commands.h"
#include "addin/addin_registration.h"
#include "addin/com_types.h"
#include "addin/office_host.h"

#include <memory>
#include <string>

namespace vellox {

class CAddinHelperWnd;
class CApplicationHandler;
class CButtonHandler;
class CComboBoxHandler;

inline constexpr GUID CLSID_BibliantAddin =
    GuidFromString("{DC1E8736-FFEF-47B5-B5D3-BBB8E1E865BE}");

// The toolbar: its name, the controls' tags, tooltips and the style box's look.
inline constexpr char16_t kToolbarName[] = u"Bibliant";
inline constexpr char16_t kTagMainProgram[] = u"TAG_KBUTTON";
inline constexpr char16_t kTagCite[] = u"TAG_INSCITBUTTON";
inline constexpr char16_t kTagQuote[] = u"TAG_INSCITBUTTON_INLINE";
inline constexpr char16_t kTagStyleBox[] = u"TAG_STYLECB";
inline constexpr char16_t kTagEdit[] = u"TAG_EDITBUTTON";
inline constexpr char16_t kTagUpdate[] = u"TAG_UPDATEBUTTON";
inline constexpr char16_t kStyleBoxCaption[] = u"Style";
inline constexpr int kStyleBoxWidth = 160;
inline constexpr char16_t kHelperWindowCaption[] = u"__AddinHelperWindow";

// The module counters: live add-in objects and server locks.
int LiveAddinObjects();
int ServerLocks();

// The server entries (exported as DllGetClassObject ... by libvellox_lib.so).
HRESULT DllGetClassObject(const GUID* classId, const GUID* iid, void** object);
HRESULT DllCanUnloadNow();
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();

// The services that objects made by the class factory get; set by the process that loads the
// add-in (its application object) before the host asks for the class.
void SetAddinServices(AddinServices services);
const AddinServices& CurrentAddinServices();

class CMyAddinCF final : public IClassFactory {
public:
    HRESULT QueryInterface(const GUID& iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // Refuses an outer object (CLASS_E_NOAGGREGATION); counts one more live object when the
    // new add-in answers `iid`.
    HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** object) override;
    HRESULT LockServer(bool lock) override;

private:
    ~CMyAddinCF() = default;
    uint32_t m_references = 0;
};

class CMyAddin final : public IDTExtensibility2 {
public:
    explicit CMyAddin(AddinServices services);
    CMyAddin(const CMyAddin&) = delete;
    CMyAddin& operator=(const CMyAddin&) = delete;

    HRESULT QueryInterface(const GUID& iid, void** object) override;
    uint32_t AddRef() override;
    // Deletes the object at 0, counting one live object less.
    uint32_t Release() override;
    // The add-in dispatches nothing itself.
    HRESULT Invoke(DISPID member, const GUID& iid, DispParams* params) override;

    // Null application: E_POINTER. Keeps the application and, unless Word is starting up,
    // completes the start-up at once.
    HRESULT OnConnection(IDispatch* application, ConnectMode mode, IDispatch* addInInst,
                         std::vector<Variant>* custom) override;
    // Shuts down first unless the host is shutting down (it has called OnBeginShutdown then);
    // releases the application.
    HRESULT OnDisconnection(DisconnectMode mode, std::vector<Variant>* custom) override;
    HRESULT OnAddInsUpdate(std::vector<Variant>* custom) override;
    // The toolbar (built anew), the helper window with its first timer, the application events.
    HRESULT OnStartupComplete(std::vector<Variant>* custom) override;
    // Stops the helper window, disconnects every sink and removes the toolbar.
    HRESULT OnBeginShutdown(std::vector<Variant>* custom) override;

    // The toolbar. BuildToolbar makes the "Bibliant" bar with its five controls, or takes over
    // the one Word kept from an earlier run; false when an object could not be obtained.
    bool BuildToolbar();
    bool RemoveToolbar();
    // Connects the style-box sink to the "Style" control of the bar again (after a document
    // was opened, made or activated).
    void ReconnectStyleBox();

    // What the sinks report.
    void OnButtonClick(OfficeControl& control);
    void OnStyleBoxChange(OfficeControl& control);
    // The helper window's timer: fills the style box by up to 10 styles a tick.
    void OnHelperTimer();

    static constexpr int kStylesPerTick = 10;
    static constexpr std::chrono::milliseconds kFirstFill{215};
    static constexpr std::chrono::milliseconds kNextFill{500};

    // For tests: the pieces of the object's state.
    OfficeApplication* Application() const { return m_application; }
    CAddinHelperWnd* HelperWindow() const { return m_helper.get(); }
    int StylesListed() const { return m_stylesListed; }
    CButtonHandler& ButtonSink() { return *m_buttonSink; }
    CComboBoxHandler& StyleBoxSink() { return *m_styleBoxSink; }
    CApplicationHandler& ApplicationSink() { return *m_applicationSink; }

private:
    ~CMyAddin();
    OfficeControl* FindStyleBox(); // with one reference, or null
    void AddStyleNames(OfficeControl& box);

    uint32_t m_references = 0;
    CButtonHandler* m_buttonSink = nullptr; // the three sinks: one reference each, ours
    CComboBoxHandler* m_styleBoxSink = nullptr;
    CApplicationHandler* m_applicationSink = nullptr;
    std::unique_ptr<CAddinHelperWnd> m_helper;
    OfficeApplication* m_application = nullptr;
    unsigned m_timerId = 0;
    int m_stylesListed = 0;

    AddinServices m_services;
    std::unique_ptr<AddinCommands> m_commands;
};

} // namespace vellox
