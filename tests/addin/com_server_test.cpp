// Bibliant - personal reference manager.
// The add-in's server entries, class factory and registration in the configuration hives.
#include "addin/com_addin.h"
#include "platform/config_store.h"
#include "platform/text_convert.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace vellox::test {
namespace {

// Each result code is cast to its 32-bit pattern and compared with the Windows value. Succeeded
// must be true exactly when the top bit is clear, so S_OK (0) and S_FALSE (1) succeed and every
// 0x8... code fails.
TEST(ComTypes, ResultCodesAndIdentifiersHaveTheirSystemValues) {
    struct Case {
        HRESULT result;
        uint32_t value;
    };
    const Case cases[] = {{S_OK, 0},
                          {S_FALSE, 1},
                          {E_POINTER, 0x80004003u},
                          {E_FAIL, 0x80004005u},
                          {E_OUTOFMEMORY, 0x8007000Eu},
                          {E_NOINTERFACE, 0x80004002u},
                          {CLASS_E_CLASSNOTAVAILABLE, 0x80040111u},
                          {CLASS_E_NOAGGREGATION, 0x80040110u},
                          {DISP_E_MEMBERNOTFOUND, 0x80020003u},
                          {DISP_E_BADPARAMCOUNT, 0x8002000Eu},
                          {DISP_E_UNKNOWNINTERFACE, 0x80020001u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(static_cast<uint32_t>(c.result), c.value);
        EXPECT_EQ(Succeeded(c.result), c.value < 0x80000000u);
    }
    // The class string must equal the constant that registration writes. The struct checks below
    // tie data1 to the first group of that string and data4[7] to its last byte.
    EXPECT_EQ(GuidToString(CLSID_BibliantAddin), kAddinClassId);
    EXPECT_EQ(GuidToString(IID_IDTExtensibility2), u"{B65AD801-ABAF-11D0-BB8B-00A0C90F2744}");
    EXPECT_EQ(GuidToString(DIID_ApplicationEvents), u"{000209FE-0000-0000-C000-000000000046}");
    EXPECT_EQ(GuidToString(DIID_CommandBarButtonEvents), u"{000C0351-0000-0000-C000-000000000046}");
    EXPECT_EQ(GuidToString(DIID_CommandBarComboBoxEvents),
              u"{000C0354-0000-0000-C000-000000000046}");
    EXPECT_EQ(CLSID_BibliantAddin.data1, 0xDC1E8736u);
    EXPECT_EQ(CLSID_BibliantAddin.data4[7], 0xBEu);
}

// Server tests share process-wide counts of live objects and locks. Each test must release
// everything it takes, or TearDown fails it and DllCanUnloadNow stays S_FALSE.
class ServerTest : public ::testing::Test {
protected:
    // Runs after every server test. Any object or lock still held makes one of these checks fail.
    void TearDown() override {
        EXPECT_EQ(LiveAddinObjects(), 0);
        EXPECT_EQ(ServerLocks(), 0);
        EXPECT_EQ(DllCanUnloadNow(), S_OK);
    }
    // A failed request is recorded as a test failure, but the pointer may still be null, so
    // callers must check it before use.
    IClassFactory* Factory() {
        void* object = nullptr;
        EXPECT_EQ(DllGetClassObject(&CLSID_BibliantAddin, &IID_IClassFactory, &object), S_OK);
        return static_cast<IClassFactory*>(object);
    }
};

TEST_F(ServerTest, GetClassObjectChecksItsArguments) {
    EXPECT_EQ(DllGetClassObject(&CLSID_BibliantAddin, &IID_IClassFactory, nullptr), E_POINTER);

    // A non-null sentinel shows that a failed call clears the out pointer rather than leaving it
    // untouched.
    void* object = reinterpret_cast<void*>(0x1);
    // An interface id passed as the class id is refused like any unknown class, and so is a null
    // class id.
    EXPECT_EQ(DllGetClassObject(&IID_IDTExtensibility2, &IID_IClassFactory, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(DllGetClassObject(nullptr, &IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(LiveAddinObjects(), 0);

    // The factory answers IUnknown and IClassFactory only; a failed query leaves nothing.
    EXPECT_EQ(DllGetClassObject(&CLSID_BibliantAddin, &IID_IDispatch, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(DllGetClassObject(&CLSID_BibliantAddin, &IID_IUnknown, &object), S_OK);
    auto* unknown = static_cast<IUnknown*>(object);
    void* factory = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IClassFactory, &factory), S_OK);
    // The query added a reference to the same object, so the first release leaves 1 and the second
    // reaches 0. The two interface pointers share one count.
    EXPECT_EQ(unknown->Release(), 1u);
    EXPECT_EQ(static_cast<IClassFactory*>(factory)->Release(), 0u);
}

TEST_F(ServerTest, CreateInstanceRefusesAggregationAndCountsLiveObjects) {
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);

    // Passing the factory as the outer object asks for aggregation, which is refused with the out
    // pointer cleared.
    void* object = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory->CreateInstance(factory, IID_IDTExtensibility2, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    // The add-in object does not expose IClassFactory, and the failed create leaves no live object
    // behind.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(LiveAddinObjects(), 0);

    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDTExtensibility2, &object), S_OK);
    auto* addin = static_cast<IDTExtensibility2*>(object);
    EXPECT_EQ(LiveAddinObjects(), 1);
    // While one object lives the server must stay loaded.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);

    // Its dispatch interface answers, but dispatches nothing.
    void* dispatch = nullptr;
    ASSERT_EQ(addin->QueryInterface(IID_IDispatch, &dispatch), S_OK);
    // Dispatch id 1 with no arguments must fail.
    EXPECT_FALSE(Succeeded(static_cast<IDispatch*>(dispatch)->Invoke(1, GUID_NULL, nullptr)));
    static_cast<IDispatch*>(dispatch)->Release();

    EXPECT_EQ(addin->Release(), 0u);
    EXPECT_EQ(LiveAddinObjects(), 0);

    // A lock keeps the server loaded without any object.
    EXPECT_EQ(factory->LockServer(true), S_OK);
    // The factory's own count reaches 0, but the server-wide lock still prevents unloading.
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    // The lock belongs to the server, not to one factory object. A freshly obtained factory can
    // release it, which lets TearDown find zero locks.
    IClassFactory* again = Factory();
    EXPECT_EQ(again->LockServer(false), S_OK);
    again->Release();
}

// The registry as the hives' files hold it.
ConfigStore::Hive ReadHive(const std::filesystem::path& folder, const char* hive) {
    std::u16string error;
    ConfigStore::Hive keys =
        ConfigStore::Parse(ReadFile(folder / (std::string(hive) + ".conf")), error);
    EXPECT_TRUE(error.empty()) << Utf8(error);
    return keys;
}

// Writes one "[key]" line per key, then one "name=value" line per value in the hive's own order.
// Dword values get a "dword:" prefix, so 3 prints as "dword:3".
std::string Describe(const ConfigStore::Hive& hive) {
    std::string out;
    for (const ConfigStore::Key& key : hive) {
        out += "[" + Utf8(key.name) + "]\n";
        for (const auto& [name, value] : key.values) {
            out += Utf8(name) + "=" +
                   (value.isDword ? "dword:" + std::to_string(value.dword) : Utf8(value.text)) +
                   "\n";
        }
    }
    return out;
}

class RegistrationTest : public ::testing::Test {
protected:
    // Tests read hive files from environment.config(), so registration writes go to that folder.
    IsolatedEnvironment environment;
};

TEST_F(RegistrationTest, RegisteringWritesExactlyTheKeysAndValues) {
    const std::optional<std::u16string> path = AddinLibraryPath();
    ASSERT_TRUE(path);
    // The library path is written as the InprocServer32 default value below, so it must be
    // absolute and name an existing file.
    EXPECT_TRUE(std::filesystem::path(ToUtf8(*path)).is_absolute());
    EXPECT_TRUE(std::filesystem::is_regular_file(ToUtf8(*path)));

    ASSERT_TRUE(RegisterAddin());
    // The whole class hive is compared as text, so any extra key or value, or any other order,
    // fails.
    EXPECT_EQ(Describe(ReadHive(environment.config(), "HKCR")),
              "[CLSID\\{DC1E8736-FFEF-47B5-B5D3-BBB8E1E865BE}]\n@=Bibliant\n"
              "[CLSID\\{DC1E8736-FFEF-47B5-B5D3-BBB8E1E865BE}\\InprocServer32]\n@=" +
                  Utf8(*path) +
                  "\n"
                  "[CLSID\\{DC1E8736-FFEF-47B5-B5D3-BBB8E1E865BE}\\ProgID]\n@=ZOR.BLNT\n"
                  "[ZOR.BLNT]\n@=Bibliant\n"
                  "[ZOR.BLNT\\CLSID]\n@={DC1E8736-FFEF-47B5-B5D3-BBB8E1E865BE}\n");
    EXPECT_EQ(Describe(ReadHive(environment.config(), "HKCU")),
              "[Software\\Microsoft\\Office\\Word\\Addins\\ZOR.BLNT]\n"
              "LoadBehavior=dword:3\nCommandLineSafe=dword:0\n"
              "FriendlyName=Bibliant\nDescription=Bibliant\n");

    // Registering again rewrites the same keys and values.
    const std::string classes = ReadFile(environment.config() / "HKCR.conf");
    const std::string user = ReadFile(environment.config() / "HKCU.conf");
    // Both entry points must produce files identical byte for byte with the first run, so
    // registering is repeatable.
    EXPECT_TRUE(RegisterAddin());
    EXPECT_EQ(DllRegisterServer(), S_OK);
    EXPECT_EQ(ReadFile(environment.config() / "HKCR.conf"), classes);
    EXPECT_EQ(ReadFile(environment.config() / "HKCU.conf"), user);

    // Reading the registration back must agree with what was written: the same server path and
    // LoadBehavior 3.
    const AddinRegistration state = ReadAddinRegistration();
    EXPECT_TRUE(state.classRegistered);
    EXPECT_TRUE(state.wordAddin);
    EXPECT_EQ(state.serverPath, *path);
    EXPECT_EQ(state.loadBehavior, 3u);
}

// Unrelated keys in the user hive, including another Word add-in, must survive unregistering.
TEST_F(RegistrationTest, UnregisteringDeletesEveryKeyAndKeepsOtherSettings) {
    ConfigStore user(u"HKCU");
    ASSERT_TRUE(user.WriteString(kConfigurationKey, u"LIB_NAME", u"/tmp/a.library"));
    ASSERT_TRUE(user.WriteString(u"Software\\Microsoft\\Office\\Word\\Addins\\Other",
                                 u"FriendlyName", u"Other"));
    ASSERT_TRUE(RegisterAddin());
    EXPECT_TRUE(UnregisterAddin());
    // An empty description means no key is left in the class hive at all, not even an empty
    // parent.
    EXPECT_EQ(Describe(ReadHive(environment.config(), "HKCR")), "");
    EXPECT_EQ(Describe(ReadHive(environment.config(), "HKCU")),
              "[Software\\Bibliant\\Configuration]\nLIB_NAME=/tmp/a.library\n"
              "[Software\\Microsoft\\Office\\Word\\Addins\\Other]\nFriendlyName=Other\n");
    EXPECT_FALSE(ReadAddinRegistration().classRegistered);

    // Nothing left to delete: the first key fails.
    EXPECT_FALSE(UnregisterAddin());
    // DllUnregisterServer turns the false result into E_FAIL.
    EXPECT_EQ(DllUnregisterServer(), E_FAIL);
}

// With the Word key already gone, unregistering fails, and the class hive file must stay byte for
// byte as it was.
TEST_F(RegistrationTest, UnregisteringWithoutTheWordKeyFailsAndKeepsTheClass) {
    ASSERT_TRUE(RegisterAddin());
    ASSERT_TRUE(ConfigStore(u"HKCU").DeleteKey(kWordAddinKey));
    const std::string classes = ReadFile(environment.config() / "HKCR.conf");
    EXPECT_FALSE(UnregisterAddin());
    EXPECT_EQ(DllUnregisterServer(), E_FAIL);
    EXPECT_EQ(ReadFile(environment.config() / "HKCR.conf"), classes);
    EXPECT_TRUE(ReadAddinRegistration().classRegistered);
}

// A directory named like the hive file makes writing it fail.
TEST_F(RegistrationTest, AFailedWriteFailsAndStops) {
    // The class hive cannot be written: a folder stands where its file would be.
    std::filesystem::create_directories(environment.config() / "HKCR.conf");
    EXPECT_FALSE(RegisterAddin());
    EXPECT_EQ(DllRegisterServer(), E_FAIL);
    // The user hive file never appears, so registering stops at the first failed write and writes
    // the class hive first.
    EXPECT_FALSE(std::filesystem::exists(environment.config() / "HKCU.conf"));
}

} // namespace
} // namespace vellox::test
