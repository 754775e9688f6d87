// Bibliant - personal reference manager.
// The library file, display paths and the loader's walk of the files folder.
#include "store/library_file.h"

#include "platform/file_ops.h"
#include "platform/messages.h"
#include "platform/safe_write.h"
#include "platform/system.h"
#include "platform/text_convert.h"
#include "platform/worker.h"
#include "store/CEfileWriter.h"
#include "store/CTitle.h"
#include "store/title_file.h"
#include "store/title_files.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace vellox {
namespace {

// One entry of a folder listing. Its sort text and its name as on disk are kept in the
// listing's two pools (one allocation per folder rather than two per file); the name as the
// library shows it is a string of its own, as it goes to the title loaded from the file.
struct Entry {
    size_t sortAt = 0; // the folded sort text in Listing::sortTexts
    size_t sortSize = 0;
    size_t nameAt = 0; // the name as on disk in Listing::names
    size_t nameSize = 0;
    std::u16string name16; // the name as the library shows it
    bool directory = false;
};

struct Listing {
    std::vector<Entry> entries; // sorted by sort text
    std::u16string sortTexts;
    std::string names;
    std::string_view Name(const Entry& entry) const {
        return std::string_view(names).substr(entry.nameAt, entry.nameSize);
    }
};

// Appends the part after the first "_" without "@0022" (nothing without "_") to `key`, which
// starts empty.
void AppendSortKey(std::u16string_view name, std::u16string& key) {
    size_t underscore = name.find(u'_');
    if (underscore == std::u16string_view::npos) {
        return;
    }
    key.append(name.substr(underscore + 1));
    ReplaceAll(key, u"@0022", u"");
}

// The Uuids of the titles loaded so far, asked only when a cut-short replacement is repaired.
// Every title adds its Uuid, so the usual form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with
// upper-case digits is kept as its 128 bits, without a string of its own; any other text is
// kept as it is. Compared exactly, as the texts themselves would be.
class UuidSet {
public:
    void Add(std::u16string_view uuid) {
        Bits bits;
        if (!Pack(uuid, bits)) {
            m_others.emplace(uuid);
        } else if (m_sorted) {
            m_packed.insert(std::lower_bound(m_packed.begin(), m_packed.end(), bits), bits);
        } else {
            m_packed.push_back(bits);
        }
    }

    bool Contains(std::u16string_view uuid) {
        Bits bits;
        if (!Pack(uuid, bits)) {
            return m_others.contains(std::u16string(uuid));
        }
        if (!m_sorted) {
            std::sort(m_packed.begin(), m_packed.end());
            m_sorted = true;
        }
        return std::binary_search(m_packed.begin(), m_packed.end(), bits);
    }

private:
    using Bits = std::pair<uint64_t, uint64_t>;

    static bool Pack(std::u16string_view uuid, Bits& bits) {
        if (uuid.size() != 38 || uuid.front() != u'{' || uuid.back() != u'}') {
            return false;
        }
        uint64_t halves[2] = {0, 0};
        int digits = 0;
        for (size_t i = 1; i + 1 < uuid.size(); ++i) {
            const char16_t c = uuid[i];
            if (i == 9 || i == 14 || i == 19 || i == 24) {
                if (c != u'-') {
                    return false;
                }
                continue;
            }
            unsigned value = 0;
            if (c >= u'0' && c <= u'9') {
                value = c - u'0';
            } else if (c >= u'A' && c <= u'F') {
                value = c - u'A' + 10;
            } else {
                return false;
            }
            uint64_t& half = halves[digits / 16];
            half = half << 4 | value;
            ++digits;
        }
        bits = {halves[0], halves[1]};
        return true;
    }

    std::vector<Bits> m_packed;
    bool m_sorted = false;
    std::unordered_set<std::u16string> m_others;
};

class Walker {
public:
    // `rootLength`: the length of the files folder's path with its final "/", with which every
    // path of the walk begins.
    Walker(const fs::path& root, size_t rootLength, WorkerSlot& slot, LibraryLoaderTarget& target)
        : m_root(root), m_rootLength(rootLength), m_slot(slot), m_target(target) {}

    // False when the walk must stop (cancelled or a folder node could not be made).
    bool LoadFolder(const std::string& full, const std::u16string& relative) {
        if (m_slot.CancelRequested()) {
            return false;
        }
        if (!relative.empty() && !m_target.EnsureFolder(relative)) {
            return false;
        }
        Listing listing = List(full);
        for (const Entry& entry : listing.entries) {
            if (!entry.directory) {
                continue;
            }
            std::string folder = full;
            folder.append(listing.Name(entry)).append("/");
            if (!LoadFolder(folder, relative + entry.name16 + u"\\")) {
                return false;
            }
        }
        // One path buffer for every file of the folder; each file's name goes to its title.
        std::string path;
        for (Entry& entry : listing.entries) {
            if (m_slot.CancelRequested()) {
                return false;
            }
            if (!entry.directory) {
                path.assign(full).append(listing.Name(entry));
                LoadFile(path, &relative, &entry.name16);
            }
        }
        return Flush();
    }

    long Count() const { return m_count; }

    // The backups of ReplaceTitle calls that were cut short. A backup whose record is in the
    // library (by Uuid) belonged to a replacement that was written: it goes. Any other goes
    // back under its own name and is loaded, so an interrupted edit never loses a title.
    bool RecoverBackups() {
        // Listing a backup folder could add to the list (a backup folder inside one is not
        // followed); the list is taken over first.
        const std::vector<Backup> backups = std::move(m_backups);
        m_backups.clear();
        for (const Backup& backup : backups) {
            const Listing listing = List(backup.dir);
            for (const Entry& entry : listing.entries) {
                if (!entry.directory) {
                    RecoverFile(backup, std::string(listing.Name(entry)));
                }
            }
            rmdir(backup.dir.c_str());
        }
        m_backups.clear();
        return Flush();
    }

private:
    struct Backup {
        std::string dir;    // the backup folder, ending in "/"
        std::string folder; // the folder the file belongs in, ending in "/"
    };

    void RecoverFile(const Backup& backup, const std::string& name) {
        const std::string from = backup.dir + name;
        const std::string to = backup.folder + name;
        size_t dot = name.rfind('.');
        std::unique_ptr<CTitle> title = dot == std::string::npos
                                            ? nullptr
                                            : CreateTitleByKeyword(FromUtf8(name.substr(dot + 1)));
        std::u16string error;
        if (title && title->Load(m_root, fs::path(from), error) && !title->Uuid().empty() &&
            m_uuids.Contains(title->Uuid())) {
            unlink(from.c_str());
            return;
        }
        int errorNumber = 0;
        if (!RenameNoReplace(from, to, errorNumber)) {
            m_target.ReportLoadError(FormatMessage(text::kBackupNotRestored,
                                                   {FromUtf8(from), SystemErrorText(errorNumber)}));
            return;
        }
        m_target.ReportLoadError(FormatMessage(text::kTitleRestored, {FromUtf8(to)}));
        LoadFile(to);
    }

    std::vector<Backup> m_backups;
    UuidSet m_uuids;

    Listing List(const std::string& full) {
        Listing listing;
        DIR* dir = opendir(full.c_str());
        if (!dir) {
            return listing;
        }
        std::u16string key; // one entry's sort text while it is made
        while (dirent* item = readdir(dir)) {
            const char* name = item->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
                std::strncmp(name, kSavingPrefix, std::strlen(kSavingPrefix)) == 0 ||
                std::strchr(name, '\\') != nullptr) {
                // Unfinished saves are skipped; a "\" in a name would be read as a folder
                // separator of the library's own paths.
                continue;
            }
            bool directory = item->d_type == DT_DIR;
            if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
                struct stat info {};
                if (lstat((full + name).c_str(), &info) != 0) {
                    continue;
                }
                if (S_ISLNK(info.st_mode)) {
                    // A linked title file is read; a linked folder is not followed.
                    if (stat((full + name).c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
                        continue;
                    }
                }
                directory = S_ISDIR(info.st_mode);
            }
            if (directory &&
                std::strncmp(name, kReplacingPrefix, std::strlen(kReplacingPrefix)) == 0) {
                // An update that never finished: put right once the whole library is read.
                m_backups.push_back({full + name + "/", full});
                continue;
            }
            std::u16string name16 = FromUtf8(name);
            if (directory && EqualsNoCase(name16, u"TEMP")) {
                continue;
            }
            key.clear();
            AppendSortKey(name16, key);
            key += u'^';
            key += name16;
            key += directory ? u"^dir" : u"^file";
            Entry entry;
            for (char16_t& c : key) {
                c = FoldCaseChar(c);
            }
            entry.sortAt = listing.sortTexts.size();
            entry.sortSize = key.size();
            listing.sortTexts += key;
            entry.nameAt = listing.names.size();
            entry.nameSize = std::strlen(name);
            listing.names.append(name, entry.nameSize);
            entry.name16 = std::move(name16);
            entry.directory = directory;
            listing.entries.push_back(std::move(entry));
        }
        closedir(dir);
        const std::u16string_view texts = listing.sortTexts;
        std::sort(listing.entries.begin(), listing.entries.end(),
                  [texts](const Entry& a, const Entry& b) {
                      return texts.substr(a.sortAt, a.sortSize) <
                             texts.substr(b.sortAt, b.sortSize);
                  });
        return listing;
    }

    // `folder` and `name`, when given, are the file's folder member and its name as the walk
    // has them already (the same texts the path gives).
    // `name` is taken over by the title.
    void LoadFile(const std::string& full, const std::u16string* folder = nullptr,
                  std::u16string* name = nullptr) {
        size_t dot = full.rfind('.');
        size_t slash = full.rfind('/');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
            return;
        }
        std::unique_ptr<CTitle> title =
            CreateTitleByKeyword(FromUtf8(std::string_view(full).substr(dot + 1)));
        if (!title) {
            return;
        }
        std::u16string error;
        const bool loaded = folder && name
                                ? LoadTitleFileIn(*title, full, *folder, std::move(*name), error)
                                : LoadTitleFileBelow(*title, full, m_rootLength, error);
        if (!loaded) {
            m_target.ReportLoadError(error);
            return;
        }
        if (!title->Uuid().empty()) {
            m_uuids.Add(title->Uuid());
        }
        m_batch.push_back(std::move(title));
        if (m_batch.size() >= kBatchSize) {
            Flush();
        }
    }

    // Hands the loaded records to the main thread; false when cancelled meanwhile.
    bool Flush() {
        if (m_slot.CancelRequested()) {
            m_batch.clear();
            return false;
        }
        if (!m_batch.empty()) {
            m_count += m_target.AddTitles(m_batch, m_count + 1);
            m_batch.clear();
            m_batch.reserve(kBatchSize);
        }
        return true;
    }

    // At most this many records wait for the main thread; a folder's records are handed over
    // when the folder is done, so the tree fills in folder by folder.
    static constexpr size_t kBatchSize = 256;
    std::vector<std::unique_ptr<CTitle>> m_batch;

    const fs::path& m_root;
    const size_t m_rootLength;
    WorkerSlot& m_slot;
    LibraryLoaderTarget& m_target;
    long m_count = 0;
};

} // namespace

bool WriteLibraryFile(const fs::path& path, std::u16string& error) {
    error.clear();
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) {
        error = FormatMessage(Message(kMsgFileExists), {FromUtf8(path.string())});
        return false;
    }
    SafeWriteOptions options;
    options.replace = false;
    int errorNumber = 0;
    if (!SafeWriteFile(path, ContainerBytes(std::u16string(text::kLibraryHeader) + u"\n"), options,
                       errorNumber)) {
        error = errorNumber == EEXIST
                    ? FormatMessage(Message(kMsgFileExists), {FromUtf8(path.string())})
                    : SystemErrorText(errorNumber);
        return false;
    }
    return true;
}

LibraryCheck CheckLibraryFile(const fs::path& path, std::u16string& error) {
    error.clear();
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        return LibraryCheck::NotFound;
    }
    CEfileReader reader;
    if (!reader.Open(path, error)) {
        return reader.NotFound() ? LibraryCheck::NotFound : LibraryCheck::NotOpened;
    }
    std::u16string line;
    if (!reader.ReadLine(line) || line != text::kLibraryHeader) {
        return LibraryCheck::NotALibrary;
    }
    return LibraryCheck::Ok;
}

std::u16string LibraryRefusal(const std::u16string& path) {
    std::u16string readerError;
    switch (CheckLibraryFile(fs::path(ToUtf8(path)), readerError)) {
    case LibraryCheck::Ok:
        break;
    case LibraryCheck::NotFound:
        return FormatMessage(Message(kMsgFileNotFound), {path});
    case LibraryCheck::NotOpened:
        return Message(kMsgLibraryNotOpened) + u"\n" + readerError;
    case LibraryCheck::NotALibrary:
        return Message(kMsgLibraryNotOpened) + u"\n" +
               FormatMessage(Message(kMsgLibraryTampered), {ShortDisplayPath(path)});
    }
    return {};
}

std::u16string ShortDisplayPath(std::u16string_view path) {
    std::vector<size_t> separators;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == u'\\' || path[i] == u'/') {
            separators.push_back(i);
        }
    }
    // At least four parts means at least three separators.
    if (separators.size() < 3) {
        return std::u16string(path);
    }
    std::u16string_view second = path.substr(separators[0] + 1, separators[1] - separators[0] - 1);
    if (!EqualsNoCase(second, u"Documents and Settings")) {
        return std::u16string(path);
    }
    return std::u16string(path.substr(separators[2] + 1));
}

bool HasLibraryExtension(std::u16string_view path) {
    size_t dot = path.rfind(u'.');
    size_t slash = path.find_last_of(u"/\\");
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash)) {
        return false;
    }
    return EqualsNoCase(path.substr(dot + 1), u"library");
}

long LoadLibraryFolder(const fs::path& filesRoot, WorkerSlot& slot, LibraryLoaderTarget& target) {
    std::string root = filesRoot.string();
    if (root.empty() || root.back() != '/') {
        root += '/';
    }
    Walker walker(filesRoot, root.size(), slot, target);
    if (walker.LoadFolder(root, u"")) {
        walker.RecoverBackups();
    }
    return walker.Count();
}

} // namespace vellox
