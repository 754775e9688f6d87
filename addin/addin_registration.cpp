// Bibliant - personal reference manager.
// Registering and unregistering the add-in in the configuration hives.
#include "addin/addin_registration.h"

#include "platform/config_store.h"
#include "platform/text_convert.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace vellox {
namespace {

namespace fs = std::filesystem;

// The keys are built once, at static initialisation, from the header's constants. InprocServer32
// and ProgID are subkeys of the class key, and CLSID is a subkey of the ProgID key.
const std::u16string kClassKey = kAddinClassKey;
const std::u16string kServerKey = kClassKey + u"\\InprocServer32";
const std::u16string kProgIdSubkey = kClassKey + u"\\ProgID";
const std::u16string kProgIdKey = kAddinProgId;
const std::u16string kProgIdClassKey = kProgIdKey + u"\\CLSID";

// fs::canonical resolves links and fails on a path that does not exist. The error-code form turns
// that failure into an empty path instead of an exception.
fs::path CanonicalOrEmpty(const fs::path& path) {
    std::error_code ec;
    fs::path canonical = fs::canonical(path, ec);
    return ec ? fs::path() : canonical;
}

// Deletes a key with its subkeys; as the registry does, a key that is not there cannot be
// deleted.
bool DeleteExistingKey(ConfigStore& store, std::u16string_view key) {
    // A missing key gives false without DeleteKey being called.
    return store.KeyExists(key) && store.DeleteKey(key);
}

} // namespace

std::optional<std::u16string> AddinLibraryPath() {
    Dl_info info{};
    // dladdr on the address of this function names the file that maps it: the shared library, or
    // the executable when the code is linked into a program.
    if (!dladdr(reinterpret_cast<void*>(&AddinLibraryPath), &info) || !info.dli_fname) {
        return std::nullopt;
    }
    fs::path file = CanonicalOrEmpty(info.dli_fname);
    if (file.empty()) {
        return std::nullopt;
    }
    // Linked into a program rather than the shared library: the server is the program's
    // library, which Word would load.
    if (file == CanonicalOrEmpty("/proc/self/exe")) {
        fs::path library = CanonicalOrEmpty(file.parent_path() / ".." / "lib" / "libvellox_lib.so");
        if (!library.empty()) {
            file = library;
        }
    }
    std::u16string path = FromUtf8(file.string());
    // The limit is counted in UTF-16 code units after conversion. A conversion that yields nothing
    // is also refused.
    if (path.empty() || path.size() > kMaxLibraryPath) {
        return std::nullopt;
    }
    return path;
}

bool RegisterAddin() {
    const std::optional<std::u16string> path = AddinLibraryPath();
    if (!path) {
        return false;
    }
    ConfigStore classes(u"HKCR");
    ConfigStore user(u"HKCU");
    // The && chain gives the order and the stop at the first failure. A failure after the class
    // keys leaves them written while Word's add-in key is missing or incomplete.
    return classes.WriteString(kClassKey, kDefaultValueName, kAddinFriendlyName) &&
           classes.WriteString(kServerKey, kDefaultValueName, *path) &&
           classes.WriteString(kProgIdSubkey, kDefaultValueName, kAddinProgId) &&
           classes.WriteString(kProgIdKey, kDefaultValueName, kAddinFriendlyName) &&
           classes.WriteString(kProgIdClassKey, kDefaultValueName, kAddinClassId) &&
           user.WriteDword(kWordAddinKey, u"LoadBehavior", 3) &&
           user.WriteDword(kWordAddinKey, u"CommandLineSafe", 0) &&
           user.WriteString(kWordAddinKey, u"FriendlyName", kAddinFriendlyName) &&
           user.WriteString(kWordAddinKey, u"Description", kAddinFriendlyName);
}

bool UnregisterAddin() {
    ConfigStore classes(u"HKCR");
    ConfigStore user(u"HKCU");
    // Because of short-circuiting, a missing Word add-in key leaves the class and ProgID keys
    // untouched and gives false.
    return DeleteExistingKey(user, kWordAddinKey) && DeleteExistingKey(classes, kClassKey) &&
           DeleteExistingKey(classes, kProgIdKey);
}

AddinRegistration ReadAddinRegistration() {
    ConfigStore classes(u"HKCR");
    ConfigStore user(u"HKCU");
    AddinRegistration state;
    // classRegistered needs both HKCR keys, and wordAddin only the HKCU key. The value reads below
    // are made whatever these flags say.
    state.classRegistered = classes.KeyExists(kClassKey) && classes.KeyExists(kProgIdKey);
    state.wordAddin = user.KeyExists(kWordAddinKey);
    state.serverPath = classes.ReadString(kServerKey, kDefaultValueName);
    state.progId = classes.ReadString(kProgIdSubkey, kDefaultValueName);
    state.loadBehavior = user.ReadDword(kWordAddinKey, u"LoadBehavior");
    state.commandLineSafe = user.ReadDword(kWordAddinKey, u"CommandLineSafe");
    state.friendlyName = user.ReadString(kWordAddinKey, u"FriendlyName");
    state.description = user.ReadString(kWordAddinKey, u"Description");
    return state;
}

} // namespace vellox
