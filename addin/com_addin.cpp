// Bibliant - personal reference manager.
// The add-in's class factory, the add-in object's lifecycle and the server entries.
#include "addin/com_addin.h"

#include "addin/addin_helper_window.h"
#include "addin/addin_sinks.h"
#include "platform/messages.h"
#include "platform/notify.h"

#include <cstdio>
#include <new>

namespace vellox {
namespace {

// Changed on the host's one thread only, as the host calls the server.
int g_liveObjects = 0;
// LockServer adds or takes one per call. DllCanUnloadNow needs this counter and g_liveObjects both
// at zero, so each lock must be matched by an unlock.
int g_locks = 0;

// A function-local static is built on its first call. So SetAddinServices and CurrentAddinServices
// share one object whichever of them runs first.
AddinServices& Services() {
    static AddinServices services;
    return services;
}

} // namespace

std::u16string GuidToString(const GUID& guid) {
    // The braced form is 1+8+1+4+1+4+1+4+1+12+1 = 38 characters, plus snprintf's terminator, which
    // makes 39. The u16string copies only the 38 ASCII characters, widening each one.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.data1), guid.data2, guid.data3, guid.data4[0],
                  guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                  guid.data4[6], guid.data4[7]);
    return std::u16string(text, text + 38);
}

int LiveAddinObjects() {
    return g_liveObjects;
}

int ServerLocks() {
    return g_locks;
}

void SetAddinServices(AddinServices services) {
    Services() = std::move(services);
}

const AddinServices& CurrentAddinServices() {
    return Services();
}

// ---- Server entries ------------------------------------------------------------------------

HRESULT DllGetClassObject(const GUID* classId, const GUID* iid, void** object) {
    // The out pointer is checked first so that every later failure can leave it null.
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    if (!classId || *classId != CLSID_BibliantAddin) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    if (!iid) {
        return E_POINTER;
    }
    auto* factory = new (std::nothrow) CMyAddinCF;
    if (!factory) {
        return E_OUTOFMEMORY;
    }
    // A new factory has no references. The query adds one on success, so this Release leaves
    // exactly the caller's reference, or drops to zero and deletes the factory.
    factory->AddRef();
    const HRESULT result = factory->QueryInterface(*iid, object);
    factory->Release(); // deletes the factory when the query failed
    return result;
}

HRESULT DllCanUnloadNow() {
    return g_liveObjects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

HRESULT DllRegisterServer() {
    return RegisterAddin() ? S_OK : E_FAIL;
}

HRESULT DllUnregisterServer() {
    return UnregisterAddin() ? S_OK : E_FAIL;
}

// ---- Class factory -------------------------------------------------------------------------

HRESULT CMyAddinCF::QueryInterface(const GUID& iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    // Both ids give the same pointer, since IClassFactory derives singly from IUnknown.
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

uint32_t CMyAddinCF::AddRef() {
    return ++m_references;
}

uint32_t CMyAddinCF::Release() {
    const uint32_t left = --m_references;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT CMyAddinCF::CreateInstance(IUnknown* outer, const GUID& iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    if (outer) {
        return CLASS_E_NOAGGREGATION;
    }
    CMyAddin* addin = nullptr;
    try {
        // Both the constructor's allocations and this new can throw bad_alloc, and either case
        // ends as E_OUTOFMEMORY with `*object` null.
        addin = new CMyAddin(CurrentAddinServices());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // The object counts as live from its creation (see CMyAddin's constructor): the failed
    // query's Release takes it back.
    addin->AddRef();
    const HRESULT result = addin->QueryInterface(iid, object);
    addin->Release();
    return result;
}

HRESULT CMyAddinCF::LockServer(bool lock) {
    // The counter has no floor, so an unlock without a lock takes it below zero.
    g_locks += lock ? 1 : -1;
    return S_OK;
}

// ---- The add-in object ---------------------------------------------------------------------

CMyAddin::CMyAddin(AddinServices services) : m_services(std::move(services)) {
    // Made one by one so that a failed allocation leaves nothing behind.
    auto buttons = std::make_unique<CButtonHandler>(*this);
    // If this make_unique throws, `buttons` frees itself. If the new below throws, both unique
    // pointers free theirs. Only after all three sinks exist are they handed to the raw members
    // and the object counted as live.
    auto styleBox = std::make_unique<CComboBoxHandler>(*this);
    m_applicationSink = new CApplicationHandler(*this);
    m_buttonSink = buttons.release();
    m_styleBoxSink = styleBox.release();
    ++g_liveObjects;
}

CMyAddin::~CMyAddin() {
    // The helper goes first, so its timer can no longer call OnHelperTimer while the sinks are
    // torn down. Each sink is disconnected before its reference is released.
    m_helper.reset();
    m_buttonSink->DisconnectAll();
    m_styleBoxSink->DisconnectAll();
    m_applicationSink->DisconnectAll();
    m_buttonSink->Release();
    m_styleBoxSink->Release();
    m_applicationSink->Release();
    if (m_application) {
        m_application->Release();
    }
    --g_liveObjects;
}

HRESULT CMyAddin::QueryInterface(const GUID& iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    // All three ids return the same IDTExtensibility2 pointer with one more reference.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IDTExtensibility2) {
        *object = static_cast<IDTExtensibility2*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

uint32_t CMyAddin::AddRef() {
    return ++m_references;
}

uint32_t CMyAddin::Release() {
    const uint32_t left = --m_references;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT CMyAddin::Invoke(DISPID, const GUID&, DispParams*) {
    return E_NOTIMPL;
}

HRESULT CMyAddin::OnConnection(IDispatch* application, ConnectMode mode, IDispatch*,
                               std::vector<Variant>*) {
    if (!application) {
        return E_POINTER;
    }
    OfficeApplication* office = nullptr;
    const HRESULT result =
        application->QueryInterface(IID_OfficeApplication, reinterpret_cast<void**>(&office));
    if (!Succeeded(result) || !office) {
        return Succeeded(result) ? E_NOINTERFACE : result;
    }
    // A second connection releases the earlier application, so only one reference is ever held.
    if (m_application) {
        m_application->Release();
    }
    m_application = office; // the one reference the query gave
    // When the services give no makeCommands, the object runs with no commands.
    m_commands = m_services.makeCommands ? m_services.makeCommands(*office) : nullptr;
    // At start-up the host calls OnStartupComplete itself later. For the other modes it does not,
    // so the add-in calls it here.
    if (mode != kConnectStartup) {
        OnStartupComplete(nullptr);
    }
    return S_OK;
}

HRESULT CMyAddin::OnDisconnection(DisconnectMode mode, std::vector<Variant>*) {
    // On host shutdown OnBeginShutdown has already run, and calling it again is not needed.
    if (mode != kDisconnectHostShutdown) {
        OnBeginShutdown(nullptr);
    }
    // The commands were made from the application, so they go before its reference is released.
    m_commands.reset();
    if (m_application) {
        m_application->Release();
        m_application = nullptr;
    }
    return S_OK;
}

HRESULT CMyAddin::OnAddInsUpdate(std::vector<Variant>*) {
    return S_OK;
}

HRESULT CMyAddin::OnStartupComplete(std::vector<Variant>*) {
    // This also covers a call before OnConnection or after OnDisconnection.
    if (!m_application) {
        return E_POINTER;
    }
    RemoveToolbar();
    // A failed toolbar is only reported by a balloon. The helper and the events are still set up,
    // and the call returns S_OK.
    if (!BuildToolbar()) {
        ShowStatusBalloon(text::kToolbarNotSetUp);
    }
    if (!m_helper) {
        // The timer callback captures `this`. The helper is therefore destroyed in OnBeginShutdown
        // or the destructor, before the object goes.
        m_helper = std::make_unique<CAddinHelperWnd>(*m_application, [this] { OnHelperTimer(); });
        // When Create fails, no helper or timer is kept, and a later start-up tries again.
        if (!m_helper->Create()) {
            m_helper.reset();
        } else {
            m_timerId = m_helper->SetTimer(kFirstFill);
        }
    } else if (!m_helper->TimerRunning()) {
        // A second start-up built the style box anew, empty: fill it again.
        m_timerId = m_helper->SetTimer(kFirstFill);
    }
    // A second start-up (Word's own after an early one) must not deliver each event twice.
    m_applicationSink->DisconnectAll();
    m_applicationSink->Connect(m_application);
    return S_OK;
}

HRESULT CMyAddin::OnBeginShutdown(std::vector<Variant>*) {
    if (m_helper) {
        // The timer is killed before the window is destroyed, so no tick reaches a half-gone
        // helper.
        m_helper->KillTimer();
        m_timerId = 0;
        m_helper->Destroy();
        m_helper.reset();
    }
    m_buttonSink->DisconnectAll();
    m_styleBoxSink->DisconnectAll();
    m_applicationSink->DisconnectAll();
    // RemoveToolbar runs only while an application is held.
    if (m_application) {
        RemoveToolbar();
    }
    return S_OK;
}

} // namespace vellox
