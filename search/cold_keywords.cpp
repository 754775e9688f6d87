// Bibliant - personal reference manager.
// The cold-keyword list: loading COLD_KEYWORDS.dat and searching it by halving.
#include "search/cold_keywords.h"

#include "platform/messages.h"
#include "platform/text_convert.h"
#include "styles/text/string_tools.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>

namespace vellox {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Appends the UTF-16LE code units of `bytes` to `text`; an odd byte left at the end of the
// file is not a character and is dropped.
void AppendUtf16(std::u16string& text, const unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    }
}

// The whole file as UTF-16 text. False with the system's text on a read error.
bool ReadText(std::FILE* file, std::u16string& text, std::u16string& error) {
    unsigned char buffer[64 * 1024];
    std::size_t carried = 0; // an odd byte kept for the next read
    for (;;) {
        const std::size_t got = std::fread(buffer + carried, 1, sizeof buffer - carried, file);
        const std::size_t size = carried + got;
        AppendUtf16(text, buffer, size);
        carried = size % 2;
        if (carried != 0) {
            buffer[0] = buffer[size - 1];
        }
        if (got == 0 || std::feof(file) || std::ferror(file)) {
            break;
        }
    }
    if (std::ferror(file)) {
        error = SystemErrorText(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

// The lines of `text`: split at line feeds, every carriage return removed. A text that ends
// with a line feed has no empty line after it.
std::vector<std::u16string> SplitLines(std::u16string_view text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) {
            end = text.size();
        }
        std::u16string line;
        for (char16_t c : text.substr(start, end - start)) {
            if (c != u'\r') {
                line += c;
            }
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

} // namespace

bool ColdKeywordList::Load(const std::filesystem::path& folder, std::u16string& error) {
    error.clear();
    if (folder.empty()) {
        error = std::u16string(text::kModulePathError) + SystemErrorText(ENOENT);
        return false;
    }
    const std::filesystem::path path = folder / kFileName;
    try {
        errno = 0;
        File file(std::fopen(path.c_str(), "rb"));
        if (!file) {
            error = FormatMessage(text::kDataFileOpenError, {FromUtf8(path.string())});
            return false;
        }
        std::u16string text;
        const bool read = ReadText(file.get(), text, error);
        std::u16string_view rest = text;
        if (!rest.empty() && rest.front() == u'\uFEFF') {
            rest.remove_prefix(1);
        }
        std::vector<std::u16string> lines = SplitLines(rest);
        std::unique_lock lock(m_mutex);
        m_words.reserve(m_words.size() + lines.size());
        m_keys.reserve(m_keys.size() + lines.size());
        for (std::u16string& line : lines) {
            m_keys.push_back(FoldCase(line));
            m_words.push_back(std::move(line));
        }
        return read;
    } catch (const std::bad_alloc&) {
        error = Message(kMsgMemoryFault);
    } catch (const std::exception& failure) {
        error = FromUtf8(failure.what());
    }
    // Both vectors reserved before the appends, so they stay parallel.
    return false;
}

bool ColdKeywordList::Contains(std::u16string_view word) const {
    // Asked for every word of every title: the key is folded into a buffer the thread keeps.
    thread_local std::u16string key;
    key.assign(word);
    for (char16_t& c : key) {
        c = FoldCaseChar(c);
    }
    std::shared_lock lock(m_mutex);
    std::ptrdiff_t low = 0;
    std::ptrdiff_t high = static_cast<std::ptrdiff_t>(m_keys.size()) - 1;
    while (high - low + 1 >= 1) {
        const std::ptrdiff_t middle = low + (high - low + 1) / 2;
        const int order = key.compare(m_keys[static_cast<std::size_t>(middle)]);
        if (order == 0) {
            return true;
        }
        if (order < 0) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return false;
}

int ColdKeywordList::Count() const {
    std::shared_lock lock(m_mutex);
    return static_cast<int>(m_words.size());
}

std::vector<std::u16string> ColdKeywordList::Words() const {
    std::shared_lock lock(m_mutex);
    return m_words;
}

void ColdKeywordList::Clear() {
    std::unique_lock lock(m_mutex);
    m_words.clear();
    m_keys.clear();
}

ColdKeywordList& ColdKeywords() {
    static ColdKeywordList list;
    return list;
}

bool LoadColdKeywords(std::u16string& error, const std::filesystem::path& folder) {
    return ColdKeywords().Load(folder, error);
}

bool IsColdKeyword(std::u16string_view word) {
    return ColdKeywords().Contains(word);
}

} // namespace vellox
