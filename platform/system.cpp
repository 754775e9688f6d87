// Bibliant - personal reference manager.
// Folders, user name, UUIDs and time stamps from the operating system.
#include "platform/system.h"

#include "platform/messages.h"
#include "platform/notify.h"
#include "platform/text_convert.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <locale.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn so the host program inherits this process's environment.
extern char** environ; // the process environment, handed to the host program

namespace vellox {
namespace {

namespace fs = std::filesystem;

// An unset variable and an empty one both give an empty path, so "VAR=" counts as unset.
fs::path FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return (value && *value) ? fs::path(value) : fs::path();
}

// $HOME wins. The password database is used only when HOME is unset or empty, and the result can
// still be empty.
fs::path HomeFolder() {
    fs::path home = FromEnvironment("HOME");
    if (home.empty()) {
        if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
            home = entry->pw_dir;
        }
    }
    return home;
}

// The folder of the binary that holds this code (the shared library or the executable).
fs::path OwnBinaryFolder() {
    // dladdr on a function of this file names the shared library or executable that contains it,
    // and canonical resolves links to a real folder. The /proc/self/exe fallback names the
    // executable instead, which is a different folder when this code lives in a library. The
    // result is empty when both fail.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnBinaryFolder), &info) && info.dli_fname) {
        std::error_code ec;
        fs::path binary = fs::canonical(info.dli_fname, ec);
        if (!ec) {
            return binary.parent_path();
        }
    }
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

bool FillRandom(void* buffer, size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size) {
        // getrandom may return fewer bytes than asked, so the loop continues from `done`; only
        // EINTR is retried.
        ssize_t got = getrandom(bytes + done, size - done, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

} // namespace

fs::path ProgramFolder() {
    // The override is returned without checking that it exists.
    if (fs::path dir = FromEnvironment("BIBLIANT_PROGRAM_DIR"); !dir.empty()) {
        return dir;
    }
    std::error_code ec;
    // Example: a binary in /usr/lib gives /usr/lib/../share/bibliant, which weakly_canonical turns
    // into /usr/share/bibliant.
    fs::path installed = OwnBinaryFolder() / ".." / "share" / "bibliant";
    if (fs::is_directory(installed, ec)) {
        return fs::weakly_canonical(installed, ec);
    }
#ifdef VELLOX_BUILD_PROGRAM_DIR
    return fs::path(VELLOX_BUILD_PROGRAM_DIR);
#else
    return OwnBinaryFolder();
#endif
}

fs::path HostProgramPath() {
    // lexically_normal removes ".." without touching the file system, so
    // /opt/x/lib/../bin/r_vellox becomes /opt/x/bin/r_vellox even if that file is missing.
    return (OwnBinaryFolder() / ".." / "bin" / "r_vellox").lexically_normal();
}

bool StartHostProgram(std::u16string& error) {
    const fs::path program = HostProgramPath();
    std::string path = program.string();
    char* arguments[] = {path.data(), nullptr};
    pid_t child = 0;
    // posix_spawn returns the error number instead of setting errno, so `result` is what gets
    // described.
    const int result = posix_spawn(&child, path.c_str(), nullptr, nullptr, arguments, environ);
    if (result != 0) {
        error = std::u16string(text::kHostStartError) + FromUtf8(path) + u"\n" +
                SystemErrorText(result);
        return false;
    }
    // The new process goes on by itself; a thread reaps it when it ends so that it does not
    // stay behind as a zombie while this process runs.
    try {
        // Thread creation can throw std::system_error; it is caught so a started program still
        // counts as success, though that child is then not reaped.
        std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    } catch (const std::system_error&) {
    }
    return true;
}

fs::path ConfigFolder() {
    if (fs::path dir = FromEnvironment("BIBLIANT_CONFIG_DIR"); !dir.empty()) {
        return dir;
    }
    // A relative XDG_CONFIG_HOME is ignored.
    if (fs::path xdg = FromEnvironment("XDG_CONFIG_HOME"); !xdg.empty() && xdg.is_absolute()) {
        return xdg / "Bibliant";
    }
    return HomeFolder() / ".config" / "Bibliant";
}

fs::path UserDataFolder() {
    fs::path dir = FromEnvironment("BIBLIANT_USER_DIR");
    if (dir.empty()) {
        dir = ConfigFolder();
    }
    std::error_code ec;
    // Creation errors are ignored, so the path is returned even when the folder could not be made.
    fs::create_directories(dir, ec);
    return dir;
}

std::u16string UserName() {
    std::string name;
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name) {
        name = entry->pw_name;
    } else if (const char* user = std::getenv("USER")) {
        name = user;
    }
    std::u16string result = FromUtf8(name);
    // The limit counts UTF-16 code units, not bytes of the login name.
    if (result.size() > 257) {
        result.resize(257);
    }
    return result;
}

fs::path DocumentsFolder() {
    // xdg-user-dirs keeps the choice in user-dirs.dirs as XDG_DOCUMENTS_DIR="$HOME/...".
    fs::path home = HomeFolder();
    fs::path configHome = FromEnvironment("XDG_CONFIG_HOME");
    if (configHome.empty()) {
        configHome = home / ".config";
    }
    // `found` is overwritten on every matching line, so the last usable one wins. Example:
    // XDG_DOCUMENTS_DIR="$HOME/Docs" with home /home/u gives /home/u/Docs. A value that is still
    // not absolute after expansion is skipped.
    if (FILE* file = std::fopen((configHome / "user-dirs.dirs").c_str(), "r")) {
        char line[4096];
        fs::path found;
        while (std::fgets(line, sizeof line, file)) {
            std::string text(line);
            const std::string key = "XDG_DOCUMENTS_DIR=\"";
            if (text.rfind(key, 0) != 0) {
                continue;
            }
            std::string value = text.substr(key.size());
            value = value.substr(0, value.find('"'));
            if (value.rfind("$HOME", 0) == 0) {
                value = home.string() + value.substr(5);
            }
            if (!value.empty() && value[0] == '/') {
                found = value;
            }
        }
        std::fclose(file);
        if (!found.empty()) {
            return found;
        }
    }
    return home / "Documents";
}

std::u16string NewUuid() {
    std::array<unsigned char, 16> bytes{};
    if (!FillRandom(bytes.data(), bytes.size())) {
        ReportToLog(text::kUuidError);
        return {};
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    // 32 hex digits, 4 dashes and 2 braces make 38 characters, which fit in 40 with the
    // terminator.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7],
                  bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14],
                  bytes[15]);
    return FromUtf8(buffer);
}

std::u16string TimeStamp(char16_t separator) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Always the C locale's AM/PM and month names, whatever locale the toolkit has set.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    char buffer[64];
    // strftime_l returns the length written, or 0 when the text does not fit in 64 bytes, which
    // gives an empty result.
    size_t length = strftime_l(buffer, sizeof buffer, "%I:%M:%S %p, %d %b %Y", &local, cLocale);
    std::u16string result = FromUtf8(std::string_view(buffer, length));
    for (char16_t& c : result) {
        // Only colons change: with separator u'.' the time reads "hh.mm.ss" and the rest stays as
        // formatted.
        if (c == u':') {
            c = separator;
        }
    }
    return result;
}

std::u16string SystemErrorText(int errorNumber) {
    char buffer[256];
    // This is the variant that returns a char pointer, which may point to a fixed string rather
    // than `buffer`, so the returned pointer is the one converted.
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    return FromUtf8(text);
}

} // namespace vellox
