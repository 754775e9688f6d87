// Bibliant - personal reference manager.
// Helpers shared by the test suites: temporary folders, UTF-8 literals, the shared corpus.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vellox::test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Points BIBLIANT_CONFIG_DIR, BIBLIANT_USER_DIR and BIBLIANT_PROGRAM_DIR at temporary
// folders for the lifetime of the object, so no test touches the user's own files.
class IsolatedEnvironment {
public:
    IsolatedEnvironment();
    ~IsolatedEnvironment();
    const std::filesystem::path& root() const { return m_dir.path(); }
    std::filesystem::path config() const { return m_dir.path() / "config"; }
    std::filesystem::path user() const { return m_dir.path() / "user"; }
    std::filesystem::path program() const { return m_dir.path() / "program"; }

private:
    TempDir m_dir;
};

// The shared sample files beside the clone (BIBLIANT_SHARED_DIR overrides).
std::filesystem::path SharedDir();
// A folder of the shared sample files, "<SharedDir>/corpus/<folder>". Whether it is there is
// checked once per folder; when it is missing, every test that asks for it fails with a
// message that names the missing folder (and the run says so once on standard error).
std::filesystem::path CorpusDir(std::string_view folder);
// The project's source folder.
std::filesystem::path SourceDir();

std::string Utf8(std::u16string_view text);
std::u16string U16(std::string_view utf8);

void WriteFile(const std::filesystem::path& path, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& path);

// The permission bits of a file (a failed stat fails the test and gives 0).
mode_t ModeOf(const std::filesystem::path& path);

// Sets the process's umask for the lifetime of the object.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

} // namespace vellox::test
