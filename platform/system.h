// Bibliant - personal reference manager.
// The operating system's facts: program and user folders, user name, documents folder,
// new record identifiers and local time stamps.
#pragma once

#include <filesystem>
#include <string>

namespace vellox {

// Read-only shipped data. $BIBLIANT_PROGRAM_DIR when set; otherwise ../share/bibliant next to
// the running program's binary, or the build tree's data folder.
std::filesystem::path ProgramFolder();
// Writable per-user files (colours, default style, temporary files). $BIBLIANT_USER_DIR when
// set, else the configuration folder (see ConfigFolder). Created on first use.
std::filesystem::path UserDataFolder();
// $BIBLIANT_CONFIG_DIR when set, else $XDG_CONFIG_HOME/Bibliant, else ~/.config/Bibliant.
std::filesystem::path ConfigFolder();
// The logged-on user's login name, at most 257 characters; empty when unknown.
std::u16string UserName();
// The user's documents folder (XDG documents folder, else ~/Documents).
std::filesystem::path DocumentsFolder();

// A new random (version 4) UUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case
// hexadecimal; empty (and the failure written to the log) when no random bytes could be had.
std::u16string NewUuid();

// The local time as "%I:%M:%S %p, %d %b %Y" (C locale) with every ":" replaced by `separator`.
std::u16string TimeStamp(char16_t separator = u':');

// The host program r_vellox: in the bin folder beside the folder of the binary that holds this
// code (lib/ or bin/ of an installation or of the build tree).
std::filesystem::path HostProgramPath();
// Starts a new process of the host program with no arguments. On failure `error` says "Unable
// to run the host Vellox application", the program path and the system's reason.
bool StartHostProgram(std::u16string& error);

// Text of the last system error (errno).
std::u16string SystemErrorText(int errorNumber);

} // namespace vellox
