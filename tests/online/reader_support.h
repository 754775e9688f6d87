// Bibliant - personal reference manager.
// Captured answers as the fetch session hands them to the readers (the lines of line mode,
// the characters of byte mode, the decoded text of chunk mode), and records taken from the
// readers' sink.
#pragma once

#include "import/MultiTypeTitle.h"
#include "online/eutils_readers.h"
#include "styles/text/string_tools.h"
#include "support/test_support.h"

#include <map>
#include <string>
#include <vector>

namespace vellox::test {

// Line mode: split at line feeds (a carriage return stays), each line decoded as UTF-8; a
// line that does not decode is skipped.
inline std::vector<std::u16string> LineModeLines(const std::string& bytes) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        std::u16string line;
        if (ToWide(std::string_view(bytes).substr(start, end - start), kCodePageUtf8, line)) {
            lines.push_back(std::move(line));
        }
        start = end + 1;
    }
    return lines;
}

// Byte mode: one character a byte, bytes above 0x7F as 0xFF00 plus the byte.
inline std::u16string ByteModeText(const std::string& bytes) {
    std::u16string text;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text += static_cast<char16_t>(value > 0x7F ? 0xFF00 + value : value);
    }
    return text;
}

inline std::u16string Utf8Text(const std::string& bytes) {
    return U16(bytes);
}

inline std::string CorpusFile(std::string_view folder, std::string_view name) {
    return ReadFile(CorpusDir(folder) / name);
}

// A record as the sink saw it: its kind and every field of the kind, Authors one name a line.
struct Captured {
    std::u16string type;
    std::map<std::u16string, std::u16string> fields;
    std::u16string operator[](const std::u16string& name) const {
        const auto found = fields.find(name);
        return found == fields.end() ? std::u16string() : found->second;
    }
};

inline Captured Capture(MultiTypeTitle& record) {
    Captured captured;
    captured.type = record.Type();
    if (const CTitle* title = record.CurrentTitle()) {
        for (const std::u16string& name : title->GetFieldNames(false)) {
            captured.fields[name] = title->GetField(name);
        }
    }
    return captured;
}

// A sink that keeps every record; with `limit`, asks to stop once it holds that many.
inline RecordSink Collect(std::vector<Captured>& records, std::size_t limit = 0) {
    return [&records, limit](MultiTypeTitle& record) {
        records.push_back(Capture(record));
        return limit == 0 || records.size() < limit;
    };
}

} // namespace vellox::test
