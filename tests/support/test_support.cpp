// Bibliant - personal reference manager.
// Helpers shared by the test suites.
#include "support/test_support.h"

#include "platform/text_convert.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vellox::test {

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "bibliant-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place in the string's buffer, so afterwards `pattern` names
    // the created folder.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Owner permissions are added back to the top folder first, so a test that took them away does
    // not stop the removal. Errors are ignored so that the destructor never throws.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

IsolatedEnvironment::IsolatedEnvironment() {
    std::filesystem::create_directories(config());
    std::filesystem::create_directories(user());
    std::filesystem::create_directories(program());
    // The last argument of 1 overwrites any value already set, so the test run never sees the
    // user's own folders.
    setenv("BIBLIANT_CONFIG_DIR", config().c_str(), 1);
    setenv("BIBLIANT_USER_DIR", user().c_str(), 1);
    setenv("BIBLIANT_PROGRAM_DIR", program().c_str(), 1);
}

IsolatedEnvironment::~IsolatedEnvironment() {
    // The variables are removed, not restored to whatever values they had before.
    unsetenv("BIBLIANT_CONFIG_DIR");
    unsetenv("BIBLIANT_USER_DIR");
    unsetenv("BIBLIANT_PROGRAM_DIR");
}

std::filesystem::path SharedDir() {
    const char* dir = std::getenv("BIBLIANT_SHARED_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::path(VELLOX_SHARED_DIR);
}

std::filesystem::path CorpusDir(std::string_view folder) {
    // The cache is keyed by folder name, and std::less<> lets find take the string_view directly.
    // The note on standard error is printed once per folder, while ADD_FAILURE runs on every call
    // for a missing folder.
    static std::map<std::string, bool, std::less<>> present;
    const std::filesystem::path dir = SharedDir() / "corpus" / folder;
    auto found = present.find(folder);
    if (found == present.end()) {
        std::error_code error;
        found =
            present.emplace(std::string(folder), std::filesystem::is_directory(dir, error)).first;
        if (!found->second) {
            std::cerr << "The shared sample folder " << dir
                      << " is missing; the tests that read it fail. Put the shared files beside "
                         "the clone or point BIBLIANT_SHARED_DIR at them.\n";
        }
    }
    if (!found->second) {
        ADD_FAILURE() << "The shared sample folder " << dir << " is missing.";
    }
    return dir;
}

std::filesystem::path SourceDir() {
    return VELLOX_SOURCE_DIR;
}

std::string Utf8(std::u16string_view text) {
    return ToUtf8(text);
}
std::u16string U16(std::string_view utf8) {
    return FromUtf8(utf8);
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    // The mask keeps the permission bits plus the setuid, setgid and sticky bits. Because `info`
    // is zero-initialised, a failed stat gives 0.
    return info.st_mode & 07777;
}

// umask returns the previous mask, which is kept so the destructor can restore it.
ScopedUmask::ScopedUmask(mode_t mask) : m_old(umask(mask)) {}
ScopedUmask::~ScopedUmask() {
    umask(m_old);
}

} // namespace vellox::test
