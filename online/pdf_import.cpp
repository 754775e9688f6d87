// Bibliant - personal reference manager.
// The settings of the PDF import, the converter run, the private text file and the fallback
// title. The lookups in the text are in pdf_text_lookup.cpp.
#include "online/pdf_import.h"

#include "online/online_settings.h"
#include "platform/config_store.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vellox {
namespace fs = std::filesystem;
namespace {

std::u16string ReadTrimmed(std::u16string_view name) {
    std::u16string stored;
    if (!ReadConfigValue(kOnlineSettingsKey, name, stored)) {
        return {};
    }
    const auto blank = [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
    };
    size_t begin = 0, end = stored.size();
    while (begin < end && blank(stored[begin])) {
        ++begin;
    }
    while (end > begin && blank(stored[end - 1])) {
        --end;
    }
    return stored.substr(begin, end - begin);
}

// Kills the converter's whole process group (a script's children too) and reaps the
// converter. The converter is not reaped yet, so its group id cannot have been reused.
void KillAndReap(pid_t pid) {
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// A path as the converter's argument: one that starts with "-" would be read as an option
// (pdftotext knows no "--"), so it gets "./" in front, which names the same file.
std::string PathArgument(const fs::path& path) {
    std::string argument = path.string();
    if (!argument.empty() && argument.front() == '-') {
        argument.insert(0, "./");
    }
    return argument;
}

// Starts `converter` with `pdf` and `text` as its two arguments, in its own process group,
// with standard input, output and error on /dev/null. 0 when it could not be started.
pid_t StartConverter(const std::string& converter, const fs::path& pdf, const fs::path& text) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return 0;
    }
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return 0;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Its own process group, a clean signal mask and the default actions for the signals a
    // program may have set to be ignored.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);

    std::string program = converter, pdfArgument = PathArgument(pdf),
                textArgument = PathArgument(text);
    std::vector<char*> argv{program.data(), pdfArgument.data(), textArgument.data(), nullptr};
    pid_t pid = 0;
    const int started =
        posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : 0;
}

bool HasText(const fs::path& text) {
    struct stat info {};
    return stat(text.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

} // namespace

PdfImportSettings PdfImportSettings::Load() {
    PdfImportSettings settings;
    if (std::u16string converter = ReadTrimmed(kSettingPdfConverter); !converter.empty()) {
        settings.converter = ToUtf8(converter);
    }
    ParseSecondsSetting(ReadTrimmed(kSettingPdfTimeout), settings.timeout);
    if (std::u16string url = ReadTrimmed(kSettingCrossrefUrl); !url.empty()) {
        settings.crossrefUrl = std::move(url);
    }
    settings.crossrefEnabled = ReadTrimmed(kSettingCrossrefEnabled) != u"0";
    return settings;
}

ExtractStatus ExtractText(const fs::path& pdf, const fs::path& textFile,
                          const PdfImportSettings& settings,
                          const std::function<bool()>& cancelled) {
    // A text left from before must not pass for this PDF's: empty the file (without creating
    // it) so that only what the converter writes counts.
    if (const int fd = open(textFile.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        fd >= 0) {
        close(fd);
    }
    if (settings.converter.empty()) {
        return ExtractStatus::ConverterMissing;
    }
    const pid_t pid = StartConverter(settings.converter, pdf, textFile);
    if (pid <= 0) {
        return ExtractStatus::ConverterMissing;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + settings.timeout;
    // Short waits first, as most PDFs convert in a few milliseconds; then 20 ms between
    // looks, which keeps a cancel prompt.
    auto pause = std::chrono::microseconds(500);
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR)) {
            break; // the exit status is not read: only the text file counts
        }
        if (cancelled && cancelled()) {
            KillAndReap(pid);
            return ExtractStatus::Cancelled;
        }
        if (Clock::now() >= deadline) {
            KillAndReap(pid);
            return ExtractStatus::TimedOut;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    return HasText(textFile) ? ExtractStatus::Extracted : ExtractStatus::NoText;
}

PdfTextFile::PdfTextFile() {
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec);
    if (ec || folder.empty()) {
        folder = "/tmp";
    }
    std::string pattern = (folder / "bibliant-pdftext-XXXXXX").string();
    // mkstemp creates the file with mode 0600, whatever the umask.
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        m_path = pattern;
    }
}

PdfTextFile::~PdfTextFile() {
    if (!m_path.empty()) {
        unlink(m_path.c_str());
    }
}

std::unique_ptr<CTitle> PdfFallbackTitle(const std::u16string& pdfPath) {
    auto title = std::make_unique<CJournalArticle>();
    const size_t slash = pdfPath.find_last_of(u'/');
    const std::u16string name = slash == std::u16string::npos ? pdfPath : pdfPath.substr(slash + 1);
    // Raw: a file name is not markup, so "&amp;" in a name or path must stay as it is.
    std::u16string ignored;
    title->SetField(field::kTitle, name, ignored, false, true);
    title->SetField(field::kPdf, pdfPath, ignored, false, true);
    title->SetFolder(PdfFallbackFolder(pdfPath));
    return title;
}

std::u16string PdfFallbackFolder(const std::u16string& pdfPath) {
    return PdfResultFolder(pdfPath) + u"Unclassified\\";
}

} // namespace vellox
