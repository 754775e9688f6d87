// Bibliant - personal reference manager.
// Writing and reading title files.
#include "store/title_file.h"

#include "platform/messages.h"
#include "platform/safe_write.h"
#include "platform/system.h"
#include "platform/text_convert.h"
#include "store/CEfileWriter.h"
#include "store/CTitle.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace vellox {
namespace {

namespace fs = std::filesystem;

// Line items of a title file after the header.
constexpr std::u16string_view kNamesBlock = u"<names>";
// Each marker stands in a layout's item list for a line that is not a plain field value; reader
// and writer both branch on these exact views, so a marker must never equal a field name.
constexpr std::u16string_view kColourLine = u"<colour>";
constexpr std::u16string_view kExtraData = u"<extra>";
constexpr std::u16string_view kUuidItem = u"Uuid";

// One entry per title kind; `items` fixes the order in which SaveTitleFile writes lines and
// LoadTitleFileAt expects them, so changing it changes the file format both ways.
struct Layout {
    std::u16string_view keyword;
    std::vector<std::u16string_view> items; // field names or the markers above; end line follows
    std::u16string header = {};             // the first line, made once (see HeaderLine)
    std::vector<int> places = {};           // per item, CTitle::StoredPlace in the kind
};

// For the keyword "book" this yields "Vellox .book File Specification 1.0"; the reader compares
// the first line to it exactly.
std::u16string HeaderLine(std::u16string_view keyword) {
    return u"Vellox ." + std::u16string(keyword) + u" File Specification 1.0";
}

// The header lines and the places of the fields are worked out once: every title file a
// library holds is read through them.
std::vector<Layout> WithHeaders(std::vector<Layout> layouts) {
    // Each layout gets its header and, per item, a stored place from a sample title of its kind; a
    // keyword that builds no title gives -1 for every item.
    for (Layout& layout : layouts) {
        layout.header = HeaderLine(layout.keyword);
        const std::unique_ptr<CTitle> kind = CreateTitleByKeyword(layout.keyword);
        for (std::u16string_view item : layout.items) {
            layout.places.push_back(kind ? kind->StoredPlace(item) : -1);
        }
    }
    return layouts;
}

// Built on the first call and kept for the program's life, so LayoutOf can hand out pointers into
// it; a function-local static is initialised once even when threads race to call it first.
const std::vector<Layout>& Layouts() {
    static const std::vector<Layout> layouts = WithHeaders({
        {u"title",
         {u"Uuid", u"Title", kNamesBlock, u"Year", u"Correspondence Address/Affiliations", u"Notes",
          u"Pdf", kColourLine}},
        {u"article",
         {u"Uuid", u"Title", kNamesBlock, u"Journal", u"Journal Abbreviation", u"ISSN", u"Year",
          u"Volume", u"Issue", u"Pages", u"Correspondence Address/Affiliations", u"Notes", u"Pdf",
          u"Abstract", kColourLine}},
        {u"book",
         {u"Uuid", u"Title", kNamesBlock, u"Year", u"Publisher", u"Edition", u"Volume",
          u"Page Count", u"City", u"ISBN", u"Correspondence Address/Affiliations", u"Notes", u"Pdf",
          kColourLine}},
        {u"thesis",
         {u"Uuid", u"Title", kNamesBlock, u"Year", u"Institution", u"Department", u"Degree",
          u"City", u"Page Count", u"Correspondence Address/Affiliations", u"Notes", u"Pdf",
          kColourLine}},
        {u"confpro",
         {u"Uuid", u"Title", kNamesBlock, u"Year", u"Conference", u"Conference Location",
          u"Series Title", u"Pages", u"City", u"Publisher", u"Correspondence Address/Affiliations",
          u"Notes", u"Pdf", u"Abstract", kColourLine}},
        {u"traport",
         {u"Uuid", u"Title", kNamesBlock, u"Year", u"Subject Area", u"Training Centre",
          u"Page Count", u"Correspondence Address/Affiliations", u"Notes", u"Pdf", kColourLine}},
        {u"data",
         {u"Uuid", u"Title", kNamesBlock, u"Year", kExtraData,
          u"Correspondence Address/Affiliations", u"Notes", u"Pdf", kColourLine}},
    });
    return layouts;
}

// A linear search over the kinds by exact keyword; a kind with no layout gives null, which
// SaveTitleFile reports as a memory fault and LoadTitleFileAt as a corrupt file.
const Layout* LayoutOf(const CTitle& title) {
    const std::u16string keyword = title.GetTypeKeyword();
    for (const Layout& layout : Layouts()) {
        if (layout.keyword == keyword) {
            return &layout;
        }
    }
    return nullptr;
}

// Only data titles carry extra data; any other kind writes an empty line for the marker.
std::u16string ExtraOf(const CTitle& title) {
    const auto* data = dynamic_cast<const CData*>(&title);
    return data ? data->ExtraData() : std::u16string();
}

// Fields that name the file: the full field list without long texts, Pdf, Journal
// Abbreviation, Pages and the affiliations.
std::vector<std::u16string> NamingFields(const CTitle& title) {
    // The order follows GetFieldNames, which decides the order of the parts in the file name.
    std::vector<std::u16string> fields;
    for (const std::u16string& name : title.GetFieldNames(false)) {
        if (FieldKind(name) == 2 || EqualsNoCase(name, u"Pdf") ||
            EqualsNoCase(name, u"Journal Abbreviation") || EqualsNoCase(name, u"Pages") ||
            EqualsNoCase(name, u"Correspondence Address/Affiliations")) {
            continue;
        }
        fields.push_back(name);
    }
    return fields;
}

// Characters of `name` that fit a Linux file name of 255 bytes together with `extension`;
// a surrogate pair is never split.
void FitFileSystem(std::u16string& name, size_t extensionBytes) {
    // Trims one UTF-16 unit at a time until the UTF-8 bytes plus the extension fit 255. If the
    // unit left last is a high surrogate (0xD800 to 0xDBFF), it goes too, so a pair is dropped
    // whole.
    while (!name.empty() && ToUtf8(name).size() + extensionBytes > 255) {
        name.pop_back();
        if (!name.empty() && name.back() >= 0xD800 && name.back() <= 0xDBFF) {
            name.pop_back();
        }
    }
}

std::u16string Decimal(long long number) {
    return FromNumber(number);
}

// Accepts an optional sign and decimal digits only, with spaces around them trimmed, so "-42"
// gives -42, while "" and "+" give false.
bool ParseNumber(std::u16string_view text, long long& value) {
    while (!text.empty() && IsSpaceChar(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpaceChar(text.back())) {
        text.remove_suffix(1);
    }
    // At most 18 characters, so at most 18 digits: no value can overflow a long long, and "+" or
    // "-" with 17 digits is the longest signed form.
    if (text.empty() || text.size() > 18) {
        return false;
    }
    size_t i = 0;
    bool negative = false;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == text.size()) {
        return false;
    }
    long long number = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') {
            return false;
        }
        number = number * 10 + (text[i] - u'0');
    }
    value = negative ? -number : number;
    return true;
}

// The name of the file at `path` (the part after its last "/").
std::u16string FileNamePart(std::string_view path) {
    // Without a "/" the whole path is the name.
    const size_t slash = path.rfind('/');
    return FromUtf8(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The folder member of the relative path `rest` (a file below the files folder): everything
// up to and including its last "/", in the library's form.
std::u16string FolderMember(std::string_view rest) {
    // For "A/B/x.book" this yields "A\B\"; a file directly in the files folder ("x.book") gets an
    // empty folder member.
    const size_t slash = rest.find_last_of('/');
    std::u16string folder =
        slash == std::string_view::npos ? std::u16string() : FromUtf8(rest.substr(0, slash + 1));
    for (char16_t& c : folder) {
        if (c == u'/') {
            c = u'\\';
        }
    }
    return folder;
}

// The folder member of a file below `filesRoot`: the rest of the path up to and including its
// last separator, in the library's form ("A\B\"). False when `path` does not lie below the
// root (compared without regard to case).
bool FolderBelow(const fs::path& filesRoot, const fs::path& path, std::u16string& folder) {
    std::string root = filesRoot.string();
    // The root gets a trailing "/" so that "/lib/files" is not a prefix of "/lib/files2/x.book".
    if (!root.empty() && root.back() != '/') {
        root += '/';
    }
    const std::string& full = path.native();
    std::string rest;
    // A byte prefix match is tried first; only when it fails are both paths converted to UTF-16
    // for a match ignoring case. In both, the path must be longer than the root, so the root
    // itself is refused.
    if (full.size() > root.size() && full.compare(0, root.size(), root) == 0) {
        rest = full.substr(root.size());
    } else {
        const std::u16string root16 = FromUtf8(root);
        const std::u16string full16 = FromUtf8(full);
        if (full16.size() <= root16.size() || !StartsWithNoCase(full16, root16)) {
            return false;
        }
        rest = ToUtf8(std::u16string_view(full16).substr(root16.size()));
    }
    folder = FolderMember(rest);
    return true;
}

// LoadTitleFile once the file's place is known: `folder` is its folder member, or nullptr when
// the file does not lie below the files folder (which refuses it as corrupt).
bool LoadTitleFileAt(CTitle& title, const std::string& path, std::u16string* folder,
                     std::u16string& error, std::u16string* fileName = nullptr) {
    // `error` is cleared first so a success never leaves an old message behind.
    error.clear();
    CEfileReader reader;
    if (!reader.OpenNative(path, error)) {
        // A missing file gets its own message naming the full path; other open failures keep
        // whatever text OpenNative put into `error`.
        if (reader.NotFound()) {
            error = FormatMessage(Message(kMsgFileNotFound), {FromUtf8(path)});
        }
        return false;
    }
    const Layout* layout = LayoutOf(title);
    // The record is cleared before reading, so fields of an earlier title never mix with the
    // file's values.
    title.Clear();
    title.SetUuid({});

    // The chain: every step must succeed for the next to run.
    auto read = [&](std::u16string& line) { return reader.ReadLine(line); };
    bool ok = layout != nullptr;
    // Values are copied out of the line, so one line buffer serves every file the thread reads.
    thread_local std::u16string line;
    ok = ok && read(line) && line == layout->header;
    // A file outside the files folder is refused here, after its header is read, so it gets the
    // same corrupt-file message as a malformed one.
    ok = ok && folder != nullptr;

    for (size_t i = 0; ok && layout && i < layout->items.size(); ++i) {
        std::u16string_view item = layout->items[i];
        if (item == kNamesBlock) {
            // Two lists follow each other: authors (list 0), then editors (list 1), each a count
            // line and that many name lines.
            for (int list = 0; ok && list < 2; ++list) {
                long long count = 0;
                ok = read(line) && ParseNumber(line, count) && count >= 0;
                std::vector<std::u16string> names;
                // The reservation is capped at 16 so a huge count in a damaged file does not
                // allocate up front; reading stops at the first line that cannot be read.
                names.reserve(static_cast<size_t>(std::min(count, 16LL)));
                for (long long k = 0; ok && k < count; ++k) {
                    ok = read(line);
                    names.push_back(UnescapeFieldText(line));
                }
                if (ok && list == 0) {
                    title.SetAuthors(std::move(names));
                } else if (ok) {
                    title.SetEditors(std::move(names));
                }
            }
        } else if (item == kColourLine) {
            ok = read(line);
            std::u16string_view rest = line;
            std::u16string_view parts[3];
            size_t count = 0;
            // Splits the colour line at commas into at most three parts; a comma after the third
            // part sets ok to false, so "1,2,3,4" is refused while "1,2" fails the count check
            // below.
            while (ok && count < 3) {
                size_t comma = rest.find(u',');
                parts[count++] = rest.substr(0, comma);
                if (comma == std::u16string_view::npos) {
                    break;
                }
                rest.remove_prefix(comma + 1);
                ok = count < 3; // a fourth value is one too many
            }
            long long red = 0, green = 0, blue = 0;
            ok = ok && count == 3 && ParseNumber(parts[0], red) && ParseNumber(parts[1], green) &&
                 ParseNumber(parts[2], blue);
            if (ok) {
                // Red goes in the low byte, green in the next, blue in the third: "1,2,3" gives
                // 0x030201. Each value is masked to 0 to 255, so 300 is stored as 44.
                title.SetColour(static_cast<uint32_t>(red & 0xFF) |
                                static_cast<uint32_t>(green & 0xFF) << 8 |
                                static_cast<uint32_t>(blue & 0xFF) << 16);
            }
        } else if (item == kExtraData) {
            ok = read(line);
            if (ok) {
                // The extra-data line is read and checked for every kind, but only a data title
                // keeps its value.
                if (auto* data = dynamic_cast<CData*>(&title)) {
                    data->SetExtraData(UnescapeFieldText(line));
                }
            }
        } else {
            ok = read(line);
            if (ok) {
                std::u16string value = UnescapeFieldText(line);
                // The Uuid is set by name; every other field goes to the place worked out for the
                // item's index in WithHeaders.
                if (item == kUuidItem) {
                    title.SetUuid(std::move(value));
                } else {
                    title.TakeStoredTextAt(layout->places[i], std::move(value));
                }
            }
        }
    }
    long long end = 0;
    // After the last item exactly one more line must parse to kTitleFileEndValue; reading runs in
    // order, so a missing or extra field shifts this line and fails the check.
    ok = ok && read(line) && ParseNumber(line, end) && end == kTitleFileEndValue;
    reader.Close();
    if (!ok) {
        // On any failure the record is left cleared and the message names only the file, shortened
        // to 40 characters.
        title.Clear();
        title.SetUuid({});
        error =
            FormatMessage(Message(kMsgFileCorrupt), {ShortenWithEllipsis(FileNamePart(path), 40)});
        return false;
    }
    // Both the folder and a given file name are moved from, so callers pass values they no longer
    // need.
    title.SetFolder(std::move(*folder));
    title.SetFileName(fileName ? std::move(*fileName) : FileNamePart(path));
    return true;
}

} // namespace

bool IsInDeletedItems(std::u16string_view folder) {
    // Folder members end in a backslash, so "deleted items\Old\" counts as deleted while "Deleted
    // Itemsx\" does not.
    return StartsWithNoCase(folder, kDeletedItemsFolder);
}

fs::path FolderToPath(std::u16string_view folder) {
    // "Reviews\2001\" becomes the relative path "Reviews/2001/".
    std::u16string text(folder);
    for (char16_t& c : text) {
        if (c == u'\\') {
            c = u'/';
        }
    }
    return fs::path(ToUtf8(text));
}

std::u16string MakeTitleFileName(const CTitle& title) {
    const std::vector<std::u16string> fields = NamingFields(title);
    const long long n = static_cast<long long>(fields.size());
    // A title with no naming fields gets an empty name.
    if (n == 0) {
        return {};
    }
    const std::u16string extension = u"." + title.GetTypeKeyword();
    // The share is split evenly among the fields. For ".article" (8 units) and 5 fields: room =
    // 254 - 8 - 25 = 221, share = (221 - 5 + 1) / 5 = 43 units per field.
    const long long room = 254 - static_cast<long long>(extension.size()) - 5 * n;
    const long long share = n == 1 ? room : (room - n + 1) / n;
    std::u16string joined;
    for (long long i = 0; i < n; ++i) {
        if (i > 0) {
            joined += u'_';
        }
        std::u16string value = title.GetField(fields[static_cast<size_t>(i)]);
        if (share > 0) {
            joined += value.substr(0, static_cast<size_t>(share));
        }
    }
    // Upper-casing, turning line breaks into ";" and escaping can lengthen the text, so it is cut
    // again to 254 units less the extension and then trimmed by UTF-8 bytes.
    std::u16string name = ToUpper(joined);
    ReplaceAll(name, u"\n", u";");
    name = EscapeFieldText(name);
    const size_t limit = 254 - extension.size();
    if (name.size() > limit) {
        name.resize(limit);
    }
    FitFileSystem(name, ToUtf8(extension).size());
    return name + extension;
}

// ---- Deferred flushing --------------------------------------------------------------------------

namespace {

thread_local DeferredTitleSync* t_deferred = nullptr;

} // namespace

bool SaveTitleFile(const CTitle& title, const fs::path& filesRoot, std::u16string& error,
                   bool& hasError) {
    error.clear();
    hasError = false;
    auto fail = [&](std::u16string text) {
        error = std::move(text);
        hasError = true;
        return false;
    };
    const Layout* layout = LayoutOf(title);
    if (!layout) {
        return fail(Message(kMsgMemoryFault));
    }
    if (title.IsBlank()) {
        return fail(Message(kMsgBlankTitle));
    }
    const std::u16string name = MakeTitleFileName(title);
    const fs::path folder = filesRoot / FolderToPath(title.Folder());
    const fs::path full = folder / ToUtf8(name);
    std::error_code ec;
    // symlink_status counts a link as taken even when its target is missing, so an existing link
    // is never written through.
    if (fs::exists(fs::symlink_status(full, ec))) {
        return fail(FormatMessage(Message(kMsgFileExists), {title.Folder() + name}));
    }
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        // The folder is checked again because create_directories can fail while another process
        // creates the same folder.
        if (ec || !fs::is_directory(folder)) {
            return fail(FormatMessage(text::kCannotCreateFolder, {FromUtf8(folder.string())}));
        }
    }

    // Lines are written in the layout's item order, the same order LoadTitleFileAt reads them.
    std::u16string body = layout->header + u"\n";
    for (std::u16string_view item : layout->items) {
        if (item == kNamesBlock) {
            // Authors come first, then editors, each as a count line and then one escaped name per
            // line.
            for (const auto* names : {&title.Authors(), &title.Editors()}) {
                body += Decimal(static_cast<long long>(names->size())) + u"\n";
                for (const std::u16string& person : *names) {
                    body += EscapeFieldText(person) + u"\n";
                }
            }
        } else if (item == kColourLine) {
            const uint32_t colour = title.Colour();
            body += Decimal(colour & 0xFF) + u"," + Decimal((colour >> 8) & 0xFF) + u"," +
                    Decimal((colour >> 16) & 0xFF) + u"\n";
        } else if (item == kExtraData) {
            body += EscapeFieldText(ExtraOf(title)) + u"\n";
        } else {
            body += EscapeFieldText(title.StoredText(item)) + u"\n";
        }
    }
    // The end value closes the file with no line break after it.
    body += Decimal(kTitleFileEndValue);

    // Under a deferred flush the file is neither flushed by itself nor its folder: the
    // file system is flushed once when the deferral ends.
    DeferredTitleSync* const deferred = DeferredTitleSync::Current();
    SafeWriteOptions options;
    // replace is false, so a file made under this name after the exists check is also reported as
    // taken, with the same message.
    options.replace = false;
    options.sync = !deferred;
    int errorNumber = 0;
    if (!SafeWriteFile(full, ContainerBytes(body), options, errorNumber)) {
        if (errorNumber == EEXIST) {
            return fail(FormatMessage(Message(kMsgFileExists), {title.Folder() + name}));
        }
        return fail(SystemErrorText(errorNumber));
    }
    // The folder is remembered only after a successful write, so a failed save adds nothing to the
    // deferred sync.
    if (deferred) {
        deferred->Remember(folder);
    }
    return true;
}

DeferredTitleSync::~DeferredTitleSync() {
    // One sync per file system covers every file and folder written on it.
    std::set<dev_t> synced;
    // Each remembered folder is opened only to find its file system; a folder that cannot be
    // opened is skipped, and syncfs runs once per device number.
    for (const fs::path& folder : m_folders) {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info {};
        if (fstat(fd, &info) == 0 && synced.insert(info.st_dev).second) {
            syncfs(fd);
        }
        close(fd);
    }
}

void DeferredTitleSync::Remember(const fs::path& folder) {
    m_folders.insert(folder);
}

// The previous deferral is kept and put back in the destructor, so nested Uses on one thread must
// end in reverse order.
DeferredTitleSync::Use::Use(DeferredTitleSync& sync) : m_previous(t_deferred) {
    t_deferred = &sync;
}

DeferredTitleSync::Use::~Use() {
    t_deferred = m_previous;
}

DeferredTitleSync* DeferredTitleSync::Current() {
    return t_deferred;
}

bool LoadTitleFile(CTitle& title, const fs::path& filesRoot, const fs::path& path,
                   std::u16string& error) {
    std::u16string folder;
    const bool below = FolderBelow(filesRoot, path, folder);
    // A path outside `filesRoot` is still opened and read, then refused as corrupt through the
    // null folder.
    return LoadTitleFileAt(title, path.native(), below ? &folder : nullptr, error);
}

bool LoadTitleFileBelow(CTitle& title, const std::string& path, size_t rootLength,
                        std::u16string& error) {
    // A root length of zero, one covering the whole path, or one not ending in "/" gives no
    // folder, so the file is refused as corrupt.
    if (rootLength == 0 || rootLength >= path.size() || path[rootLength - 1] != '/') {
        return LoadTitleFileAt(title, path, nullptr, error);
    }
    std::u16string folder = FolderMember(std::string_view(path).substr(rootLength));
    return LoadTitleFileAt(title, path, &folder, error);
}

bool LoadTitleFileIn(CTitle& title, const std::string& path, const std::u16string& folder,
                     std::u16string fileName, std::u16string& error) {
    // A copy is handed over because LoadTitleFileAt moves from the folder it is given.
    std::u16string member = folder;
    return LoadTitleFileAt(title, path, &member, error, &fileName);
}

bool CTitle::Save(const fs::path& filesRoot, std::u16string& error, bool& hasError) const {
    return SaveTitleFile(*this, filesRoot, error, hasError);
}

bool CTitle::Load(const fs::path& filesRoot, const fs::path& path, std::u16string& error) {
    return LoadTitleFile(*this, filesRoot, path, error);
}

std::u16string CTitle::MakeTitleFileName() const {
    return vellox::MakeTitleFileName(*this);
}

} // namespace vellox
