// Bibliant - personal reference manager.
// The add-in's event sinks.
#include "addin/addin_sinks.h"

#include "addin/com_addin.h"

#include <new>

namespace vellox {

// m_references starts at 1, which is the add-in's reference, so the sink lives until the add-in
// calls Release.
CCOMEventSink::CCOMEventSink(CMyAddin& addin, const GUID& outgoing)
    : m_addin(addin), m_outgoing(outgoing) {}

// The destructor is protected, so it runs through Release reaching 0. It ends any connections
// still held, together with the source references they keep.
CCOMEventSink::~CCOMEventSink() {
    DisconnectAll();
}

HRESULT CCOMEventSink::QueryInterface(const GUID& iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    // The sink implements only IDispatch, so one pointer answers all three ids. The AddRef follows
    // the COM rule that a returned interface carries a reference.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == m_outgoing) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

uint32_t CCOMEventSink::AddRef() {
    return ++m_references;
}

uint32_t CCOMEventSink::Release() {
    // The count is copied to a local before delete, so nothing reads the object after it is freed.
    const uint32_t left = --m_references;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT CCOMEventSink::Invoke(DISPID member, const GUID& iid, DispParams* params) {
    // The checks run in a fixed order, so each failure gives its documented answer. For example, a
    // Click with three arguments passes the id checks and then gets DISP_E_BADPARAMCOUNT.
    if (iid != GUID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    const int count = ArgumentCount(member);
    if (count < 0) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (!params) {
        return E_POINTER;
    }
    // Every handled event has at least one argument, so after this check back() never reads an
    // empty list.
    if (params->args.size() != static_cast<size_t>(count)) {
        return DISP_E_BADPARAMCOUNT;
    }
    // Arguments are stored in reverse. For a Click, back() is the control and front() is the
    // cancel flag.
    const Variant& first = params->args.back(); // arguments come last first
    if (first.kind != Variant::Kind::Object || !first.object) {
        return E_FAIL;
    }
    return OnEvent(member, *first.object);
}

HRESULT CCOMEventSink::Connect(IUnknown* source) {
    if (!source) {
        return E_POINTER;
    }
    IConnectionPointContainer* container = nullptr;
    HRESULT result =
        source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    // A query that reports success but returns null is turned into E_FAIL, so a success code never
    // goes with a null pointer.
    if (!Succeeded(result) || !container) {
        return Succeeded(result) ? E_FAIL : result;
    }
    IConnectionPoint* point = nullptr;
    result = container->FindConnectionPoint(m_outgoing, &point);
    // The container is needed only to find the point, so it is released at once.
    container->Release();
    if (!Succeeded(result) || !point) {
        return Succeeded(result) ? E_FAIL : result;
    }
    uint32_t cookie = 0;
    // The cookie from Advise is the only handle that Unadvise accepts later, so it is kept with
    // the source.
    result = point->Advise(static_cast<IDispatch*>(this), &cookie);
    if (Succeeded(result)) {
        try {
            // push_back comes before AddRef, so a failed push_back takes no reference. The
            // Unadvise then undoes the advise, leaving no registration that DisconnectAll could
            // not find.
            m_connections.push_back({source, cookie});
            source->AddRef();
        } catch (const std::bad_alloc&) {
            point->Unadvise(cookie);
            result = E_OUTOFMEMORY;
        }
    }
    // The point is released on every path. A connection keeps only the source and the cookie, and
    // DisconnectAll looks the point up again.
    point->Release();
    return result;
}

void CCOMEventSink::DisconnectAll() {
    std::vector<Connection> connections;
    // The list is swapped out before the loop. m_connections is therefore already empty while the
    // loop runs, and a second DisconnectAll during it finds nothing to do.
    connections.swap(m_connections);
    for (const Connection& connection : connections) {
        IConnectionPointContainer* container = nullptr;
        if (Succeeded(connection.source->QueryInterface(IID_IConnectionPointContainer,
                                                        reinterpret_cast<void**>(&container))) &&
            container) {
            IConnectionPoint* point = nullptr;
            if (Succeeded(container->FindConnectionPoint(m_outgoing, &point)) && point) {
                point->Unadvise(connection.cookie);
                point->Release();
            }
            container->Release();
        }
        // The source's reference is released even when its connection point can no longer be
        // found.
        connection.source->Release();
    }
}

CApplicationHandler::CApplicationHandler(CMyAddin& addin)
    : CCOMEventSink(addin, DIID_ApplicationEvents) {}

// Any other id gives -1, which Invoke answers with DISP_E_MEMBERNOTFOUND.
int CApplicationHandler::ArgumentCount(DISPID member) const {
    switch (member) {
    case kDocumentOpen:
    case kNewDocument:
        return 1;
    case kWindowActivate:
        return 2;
    default:
        return -1;
    }
}

// All three events are handled alike, and the argument is not used.
HRESULT CApplicationHandler::OnEvent(DISPID, IUnknown&) {
    m_addin.ReconnectStyleBox();
    return S_OK;
}

namespace {

// The control an event names; null when the object is no command-bar control.
OfficeControl* AsControl(IUnknown& object) {
    OfficeControl* control = nullptr;
    // A successful QueryInterface hands back a referenced pointer, which the caller must release.
    if (!Succeeded(
            object.QueryInterface(IID_CommandBarControl, reinterpret_cast<void**>(&control)))) {
        return nullptr;
    }
    return control;
}

} // namespace

CButtonHandler::CButtonHandler(CMyAddin& addin)
    : CCOMEventSink(addin, DIID_CommandBarButtonEvents) {}

int CButtonHandler::ArgumentCount(DISPID member) const {
    // Click has two arguments. Only the first, the control, reaches OnEvent.
    return member == kClick ? 2 : -1;
}

HRESULT CButtonHandler::OnEvent(DISPID, IUnknown& first) {
    OfficeControl* control = AsControl(first);
    if (!control) {
        return E_FAIL;
    }
    m_addin.OnButtonClick(*control);
    // The reference taken by AsControl is released once the add-in has handled the click.
    control->Release();
    return S_OK;
}

CComboBoxHandler::CComboBoxHandler(CMyAddin& addin)
    : CCOMEventSink(addin, DIID_CommandBarComboBoxEvents) {}

int CComboBoxHandler::ArgumentCount(DISPID member) const {
    return member == kChange ? 1 : -1;
}

HRESULT CComboBoxHandler::OnEvent(DISPID, IUnknown& first) {
    OfficeControl* control = AsControl(first);
    if (!control) {
        return E_FAIL;
    }
    m_addin.OnStyleBoxChange(*control);
    // As for buttons, the control's reference is released after the add-in has read the choice.
    control->Release();
    return S_OK;
}

} // namespace vellox
