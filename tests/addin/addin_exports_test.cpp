// Bibliant - personal reference manager.
// The server entries as the host finds them: by name in libvellox_lib.so.
#include "addin/com_addin.h"
#include "platform/config_store.h"
#include "support/test_support.h"

#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>

namespace vellox::test {
namespace {

using GetClassObject = HRESULT (*)(const GUID*, const GUID*, void**);
using NoArguments = HRESULT (*)();

// The built library is loaded by path and its entries are looked up by exported name, as a host
// would. RTLD_NOW makes unresolved symbols fail the dlopen itself rather than a later call.
TEST(AddinExports, TheSharedLibraryExportsTheServerEntries) {
    IsolatedEnvironment environment;
    void* library = dlopen(VELLOX_LIB_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // dlsym returns a plain pointer; each one is cast to a function type whose signature matches
    // the entry it names.
    auto getClassObject = reinterpret_cast<GetClassObject>(dlsym(library, "DllGetClassObject"));
    auto canUnloadNow = reinterpret_cast<NoArguments>(dlsym(library, "DllCanUnloadNow"));
    auto registerServer = reinterpret_cast<NoArguments>(dlsym(library, "DllRegisterServer"));
    auto unregisterServer = reinterpret_cast<NoArguments>(dlsym(library, "DllUnregisterServer"));
    ASSERT_NE(getClassObject, nullptr);
    ASSERT_NE(canUnloadNow, nullptr);
    ASSERT_NE(registerServer, nullptr);
    ASSERT_NE(unregisterServer, nullptr);
    // Only the presence of this export is checked; it is never called.
    EXPECT_NE(dlsym(library, "MyFunc"), nullptr);

    // The library's own server: its class factory makes add-ins and counts them.
    EXPECT_EQ(canUnloadNow(), S_OK);
    // object is reused as the out parameter for both the factory and the instance it creates.
    void* object = nullptr;
    // Any class id other than the add-in's is refused with CLASS_E_CLASSNOTAVAILABLE.
    EXPECT_EQ(getClassObject(&IID_IDispatch, &IID_IClassFactory, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(getClassObject(&CLSID_BibliantAddin, &IID_IClassFactory, &object), S_OK);
    auto* factory = static_cast<IClassFactory*>(object);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDTExtensibility2, &object), S_OK);
    // While an add-in instance lives, the library reports that it cannot be unloaded; only after
    // both the instance and the factory are released does S_OK come back.
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    static_cast<IUnknown*>(object)->Release();
    factory->Release();
    EXPECT_EQ(canUnloadNow(), S_OK);

    // Registered from the library, the server file is the library itself.
    EXPECT_EQ(registerServer(), S_OK);
    // Reads back the default value that registerServer wrote under the class key's InprocServer32
    // subkey in the isolated HKCR store.
    const std::optional<std::u16string> server = ConfigStore(u"HKCR").ReadString(
        std::u16string(kAddinClassKey) + u"\\InprocServer32", kDefaultValueName);
    ASSERT_TRUE(server);
    EXPECT_EQ(std::filesystem::path(Utf8(*server)), std::filesystem::canonical(VELLOX_LIB_FILE));
    EXPECT_EQ(unregisterServer(), S_OK);
    // The second unregister finds nothing left to delete and answers E_FAIL.
    EXPECT_EQ(unregisterServer(), E_FAIL);
    // Closed only after every object from the library has been released, so no code from it is
    // still in use.
    dlclose(library);
}

} // namespace
} // namespace vellox::test
