// Bibliant - personal reference manager.
// The add-in's event sinks. Each answers IDispatch for one outgoing interface of the host and
// passes the events it handles to the add-in object; CCOMEventSink keeps the connections it
// has made so that it can end all of them at once.
//
// Answers of Invoke: an interface id other than the null id DISP_E_UNKNOWNINTERFACE; a dispatch
// id the sink does not handle DISP_E_MEMBERNOTFOUND; no arguments at all E_POINTER; another
// number of arguments DISP_E_BADPARAMCOUNT; a first argument that is no object E_FAIL.
#pragma once

#include "addin/com_types.h"

#include <vector>

namespace vellox {

class CMyAddin;

class CCOMEventSink : public IDispatch {
public:
    CCOMEventSink(CMyAddin& addin, const GUID& outgoing);
    CCOMEventSink(const CCOMEventSink&) = delete;
    CCOMEventSink& operator=(const CCOMEventSink&) = delete;

    HRESULT QueryInterface(const GUID& iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override; // deletes the sink at 0
    HRESULT Invoke(DISPID member, const GUID& iid, DispParams* params) override;

    const GUID& Outgoing() const { return m_outgoing; }
    // Advises this sink at the source's connection point for the outgoing interface and
    // remembers (source, cookie).
    HRESULT Connect(IUnknown* source);
    // Unadvises every remembered connection and forgets them.
    void DisconnectAll();
    size_t ConnectionCount() const { return m_connections.size(); }

protected:
    virtual ~CCOMEventSink();
    // The number of arguments of event `member`, or -1 for an event the sink does not handle.
    virtual int ArgumentCount(DISPID member) const = 0;
    // Handles an event whose arguments passed the checks; `first` is its first argument.
    virtual HRESULT OnEvent(DISPID member, IUnknown& first) = 0;

    CMyAddin& m_addin;

private:
    struct Connection {
        IUnknown* source; // one reference held
        uint32_t cookie;
    };
    GUID m_outgoing;
    uint32_t m_references = 1; // the add-in's
    std::vector<Connection> m_connections;
};

// Word's application events: DocumentOpen (4), NewDocument (9), WindowActivate (10) reconnect
// the style box.
class CApplicationHandler final : public CCOMEventSink {
public:
    static constexpr DISPID kDocumentOpen = 4;
    static constexpr DISPID kNewDocument = 9;
    static constexpr DISPID kWindowActivate = 10;
    explicit CApplicationHandler(CMyAddin& addin);

private:
    int ArgumentCount(DISPID member) const override;
    HRESULT OnEvent(DISPID member, IUnknown& first) override;
};

// A toolbar button's Click (1; the control, and the cancel flag): runs the button's command.
class CButtonHandler final : public CCOMEventSink {
public:
    static constexpr DISPID kClick = 1;
    explicit CButtonHandler(CMyAddin& addin);

private:
    int ArgumentCount(DISPID member) const override;
    HRESULT OnEvent(DISPID member, IUnknown& first) override;
};

// The style box's Change (1; the control): the style choice.
class CComboBoxHandler final : public CCOMEventSink {
public:
    static constexpr DISPID kChange = 1;
    explicit CComboBoxHandler(CMyAddin& addin);

private:
    int ArgumentCount(DISPID member) const override;
    HRESULT OnEvent(DISPID member, IUnknown& first) override;
};

} // namespace vellox
