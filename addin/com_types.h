// Bibliant - personal reference manager.
// The few pieces of the COM binary interface the add-in is written against, defined here so
// that no system header is needed: result codes with their real values, GUIDs, IUnknown,
// IClassFactory, a late-bound IDispatch and the Office add-in interface IDTExtensibility2.
//
// Invocation is reduced to what the add-in's event sinks need: a dispatch id, the interface id
// (which must be the null id) and the arguments. As in COM, the arguments of an invocation are
// in reverse order: the last argument first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

using HRESULT = int32_t;
using DISPID = int32_t;

constexpr HRESULT MakeResult(uint32_t code) {
    return static_cast<HRESULT>(code);
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeResult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MakeResult(0x80004002u);
inline constexpr HRESULT E_POINTER = MakeResult(0x80004003u);
inline constexpr HRESULT E_FAIL = MakeResult(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeResult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeResult(0x80040111u);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeResult(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeResult(0x80020003u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeResult(0x8002000Eu);

constexpr bool Succeeded(HRESULT result) {
    return result >= 0;
}

struct GUID {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
    bool operator==(const GUID&) const = default;
};

namespace detail {
constexpr uint32_t HexValue(char c) {
    return c >= '0' && c <= '9'   ? static_cast<uint32_t>(c - '0')
           : c >= 'a' && c <= 'f' ? static_cast<uint32_t>(c - 'a' + 10)
           : c >= 'A' && c <= 'F' ? static_cast<uint32_t>(c - 'A' + 10)
                                  : throw "not a hexadecimal digit";
}
constexpr uint32_t HexAt(std::string_view text, size_t at, size_t digits) {
    uint32_t value = 0;
    for (size_t i = 0; i < digits; ++i) {
        value = value * 16 + HexValue(text.at(at + i));
    }
    return value;
}
} // namespace detail

// The GUID of its registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; evaluated at compile
// time for the constants below, where a malformed text does not compile.
constexpr GUID GuidFromString(std::string_view text) {
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-') {
        throw "not a GUID";
    }
    GUID guid;
    guid.data1 = detail::HexAt(text, 1, 8);
    guid.data2 = static_cast<uint16_t>(detail::HexAt(text, 10, 4));
    guid.data3 = static_cast<uint16_t>(detail::HexAt(text, 15, 4));
    guid.data4[0] = static_cast<uint8_t>(detail::HexAt(text, 20, 2));
    guid.data4[1] = static_cast<uint8_t>(detail::HexAt(text, 22, 2));
    for (size_t i = 0; i < 6; ++i) {
        guid.data4[2 + i] = static_cast<uint8_t>(detail::HexAt(text, 25 + 2 * i, 2));
    }
    return guid;
}

// The registry form, upper-case hexadecimal in braces.
std::u16string GuidToString(const GUID& guid);

inline constexpr GUID GUID_NULL{};
inline constexpr GUID IID_IUnknown = GuidFromString("{00000000-0000-0000-C000-000000000046}");
inline constexpr GUID IID_IClassFactory = GuidFromString("{00000001-0000-0000-C000-000000000046}");
inline constexpr GUID IID_IDispatch = GuidFromString("{00020400-0000-0000-C000-000000000046}");
inline constexpr GUID IID_IDTExtensibility2 =
    GuidFromString("{B65AD801-ABAF-11D0-BB8B-00A0C90F2744}");

class IUnknown {
public:
    // Gives the object as interface `iid` with one more reference, or E_NOINTERFACE (and null).
    virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default; // objects go with their last Release
};

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

// A value of an invocation (VARIANT): the kinds the add-in meets.
struct Variant {
    enum class Kind { Empty, Bool, Int, Text, Object };
    Kind kind = Kind::Empty;
    int32_t number = 0;         // Bool (0 or -1) and Int
    std::u16string text;        // Text
    IUnknown* object = nullptr; // Object (IDispatch or IUnknown), not owned

    static Variant Of(IUnknown* value) { return {Kind::Object, 0, {}, value}; }
    static Variant Of(int32_t value) { return {Kind::Int, value, {}, nullptr}; }
    static Variant OfBool(bool value) { return {Kind::Bool, value ? -1 : 0, {}, nullptr}; }
};

// The arguments of an invocation, last argument first (DISPPARAMS).
struct DispParams {
    std::vector<Variant> args;
};

class IDispatch : public IUnknown {
public:
    // `iid` is reserved and must be GUID_NULL. `params` may be null when the caller passes none.
    virtual HRESULT Invoke(DISPID member, const GUID& iid, DispParams* params) = 0;

protected:
    ~IDispatch() = default;
};

// How the host connects and disconnects an add-in (ext_ConnectMode, ext_DisconnectMode).
enum ConnectMode : int {
    kConnectAfterStartup = 0,
    kConnectStartup = 1,
    kConnectExternal = 2,
    kConnectCommandLine = 3,
};
enum DisconnectMode : int {
    kDisconnectHostShutdown = 0,
    kDisconnectUserClosed = 1,
};

// The Office add-in interface; `custom` is the host's array of custom values (unused).
class IDTExtensibility2 : public IDispatch {
public:
    virtual HRESULT OnConnection(IDispatch* application, ConnectMode mode, IDispatch* addInInst,
                                 std::vector<Variant>* custom) = 0;
    virtual HRESULT OnDisconnection(DisconnectMode mode, std::vector<Variant>* custom) = 0;
    virtual HRESULT OnAddInsUpdate(std::vector<Variant>* custom) = 0;
    virtual HRESULT OnStartupComplete(std::vector<Variant>* custom) = 0;
    virtual HRESULT OnBeginShutdown(std::vector<Variant>* custom) = 0;

protected:
    ~IDTExtensibility2() = default;
};

} // namespace vellox
