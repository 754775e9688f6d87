// Bibliant - personal reference manager.
// The add-in's registration: the class key and the ProgID in the "HKCR" hive, Word's add-in
// key in "HKCU" (ConfigStore). Word finds the add-in through the add-in key and loads the file
// named under InprocServer32.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vellox {

inline constexpr char16_t kAddinClassId[] = u"{DC1E8736-FFEF-47B5-B5D3-BBB8E1E865BE}";
inline constexpr char16_t kAddinProgId[] = u"ZOR.BLNT";
inline constexpr char16_t kAddinFriendlyName[] = u"Bibliant";
inline constexpr char16_t kAddinClassKey[] = u"CLSID\\{DC1E8736-FFEF-47B5-B5D3-BBB8E1E865BE}";
inline constexpr char16_t kWordAddinKey[] = u"Software\\Microsoft\\Office\\Word\\Addins\\ZOR.BLNT";
// The name under which a key's default (unnamed) value is kept, as .reg files write it.
inline constexpr char16_t kDefaultValueName[] = u"@";
// A path longer than this cannot be registered.
inline constexpr size_t kMaxLibraryPath = 512;

// The file of the add-in server: the shared library that holds this code. When the code is
// linked into a program instead (bibliant), the program's libvellox_lib.so (in ../lib beside
// it) when there is one. Nullopt when it cannot be found or is longer than kMaxLibraryPath.
std::optional<std::u16string> AddinLibraryPath();

// Writes the keys and values in order, each step only after the previous succeeded; false at
// the first failure (what was written stays).
bool RegisterAddin();
// Deletes Word's add-in key, then the class key and the ProgID key; false at the first key
// that cannot be deleted (also one that is not there).
bool UnregisterAddin();

// What the hives hold now, for status displays.
struct AddinRegistration {
    bool classRegistered = false; // class key and ProgID key present
    bool wordAddin = false;       // Word's add-in key present
    std::optional<std::u16string> serverPath;
    std::optional<std::u16string> progId;
    std::optional<uint32_t> loadBehavior;
    std::optional<uint32_t> commandLineSafe;
    std::optional<std::u16string> friendlyName;
    std::optional<std::u16string> description;
};
AddinRegistration ReadAddinRegistration();

} // namespace vellox
