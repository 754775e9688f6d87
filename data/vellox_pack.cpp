// Bibliant - personal reference manager.
// Build tool: turns the readable sources in data/ into the files of the program folder.
//
//   vellox_pack journals      IN.tsv       OUT.e       journal list ("<JE>" records)
//   vellox_pack weblinks      IN.tsv       OUT.e       web links list ("<WL>" records)
//   vellox_pack lines         IN.txt       OUT.e       a text file scrambled as is
//   vellox_pack coldwords     IN.txt       OUT.dat     the cold-keyword word list
//   vellox_pack default-style IN.list NAME OUT.style   the style of the list named NAME
//
// Sources are UTF-8 (a byte-order mark is allowed). Containers are written as version 0, the
// version the program writes itself. Every output is written under a temporary name and
// renamed into place, so a failed run never leaves a partial file behind. Any error is
// printed and gives exit status 1, which fails the build.
#include "store/CEfileWriter.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vellox;

namespace {

struct PackError {
    std::string text;
};

[[noreturn]] void Throw(std::string text) {
    throw PackError{std::move(text)};
}

std::string At(const fs::path& path, size_t lineNumber) {
    return path.string() + ":" + std::to_string(lineNumber) + ": ";
}

// The source's lines as UTF-16, without line ends.
std::vector<std::u16string> ReadSourceLines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Throw("cannot open " + path.string());
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
    std::u16string wide;
    if (!ToWide(text, kCodePageUtf8, wide)) {
        Throw(path.string() + " is not valid UTF-8");
    }
    std::vector<std::u16string> lines;
    size_t start = 0;
    while (start < wide.size()) {
        size_t end = wide.find(u'\n', start);
        if (end == std::u16string::npos) {
            end = wide.size();
        }
        std::u16string line = wide.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string Narrow(std::u16string_view text) {
    std::string out;
    ToNarrow(text, kCodePageUtf8, out);
    return out;
}

// Writes `text` into a version-0 container at `out`.
void WriteContainer(const fs::path& out, std::u16string_view text) {
    const fs::path temporary = out.string() + ".tmp";
    CEfileWriter writer(0);
    std::u16string error;
    if (!writer.Create(temporary, error) || !writer.WriteString(text) || !writer.Close(error)) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        Throw("cannot write " + out.string() + ": " + Narrow(error));
    }
    fs::rename(temporary, out);
}

void WriteBytes(const fs::path& out, const std::string& bytes) {
    const fs::path temporary = out.string() + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.close();
        if (!file) {
            Throw("cannot write " + out.string());
        }
    }
    fs::rename(temporary, out);
}

// Tab-separated rows of a source; empty lines and lines starting with '#' are skipped. Every
// cell is trimmed, and no cell may read as a record start of the list or as the empty-field
// mark, since the loaders would take it for one.
struct Row {
    size_t lineNumber;
    std::vector<std::u16string> cells;
};

std::vector<Row> ReadRows(const fs::path& path, size_t minCells, size_t maxCells,
                          std::u16string_view recordStart) {
    std::vector<Row> rows;
    const std::vector<std::u16string> lines = ReadSourceLines(path);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::u16string& line = lines[i];
        if (Trim(line).empty() || line.front() == u'#') {
            continue;
        }
        Row row{i + 1, {}};
        size_t start = 0;
        while (true) {
            const size_t tab = line.find(u'\t', start);
            row.cells.push_back(Trim(std::u16string_view(line).substr(
                start, tab == std::u16string::npos ? std::u16string::npos : tab - start)));
            if (tab == std::u16string::npos) {
                break;
            }
            start = tab + 1;
        }
        if (row.cells.size() < minCells || row.cells.size() > maxCells) {
            Throw(At(path, row.lineNumber) + "expected " + std::to_string(minCells) +
                  (minCells == maxCells ? "" : " to " + std::to_string(maxCells)) +
                  " tab-separated columns, found " + std::to_string(row.cells.size()));
        }
        for (const std::u16string& cell : row.cells) {
            if (EqualsNoCase(cell, recordStart) || cell == u"?") {
                Throw(At(path, row.lineNumber) + "a column may not read \"" + Narrow(cell) + "\"");
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Columns: extra text, title, abbreviation, ISSN, other name. Every record gets all five
// lines, "?" for an empty one, so none is dropped for a short field count.
void PackJournals(const fs::path& in, const fs::path& out) {
    std::u16string text;
    size_t count = 0;
    for (const Row& row : ReadRows(in, 5, 5, u"<JE>")) {
        if (row.cells[1].empty()) {
            Throw(At(in, row.lineNumber) + "a journal needs a title");
        }
        text += u"<JE>\n";
        for (const std::u16string& cell : row.cells) {
            text += cell.empty() ? u"?" : cell;
            text += u'\n';
        }
        ++count;
    }
    WriteContainer(out, text);
    std::cout << "vellox_pack: " << count << " journals\n";
}

// Columns: name, address, category (may be empty or left out). The list has no empty-field
// mark: an empty category is simply not written.
void PackWebLinks(const fs::path& in, const fs::path& out) {
    std::u16string text;
    size_t count = 0;
    for (const Row& row : ReadRows(in, 2, 3, u"<WL>")) {
        if (row.cells[0].empty() || row.cells[1].empty()) {
            Throw(At(in, row.lineNumber) + "a web link needs a name and an address");
        }
        text += u"<WL>\n" + row.cells[0] + u"\n" + row.cells[1] + u"\n";
        if (row.cells.size() > 2 && !row.cells[2].empty()) {
            text += row.cells[2] + u"\n";
        }
        ++count;
    }
    WriteContainer(out, text);
    std::cout << "vellox_pack: " << count << " web links\n";
}

void PackLines(const fs::path& in, const fs::path& out) {
    std::u16string text;
    for (const std::u16string& line : ReadSourceLines(in)) {
        text += line + u"\n";
    }
    WriteContainer(out, text);
}

// The word list is searched by halving without regard to case, so it is sorted by the folded
// spelling (code unit by code unit) and holds each word once.
//
// File form: UTF-16 little-endian, starting with the byte-order mark FF FE, one word a line,
// each line ended by a line feed alone. The mark lets a reader tell the encoding and byte
// order; a reader must drop it (U+FEFF) from the start of the first line.
//
// Source form (the Snowball stop lists): everything from a '|' on is a comment; each line
// is cut there and trimmed, and what remains, if anything, is a word.
void PackColdWords(const fs::path& in, const fs::path& out) {
    std::vector<std::u16string> words;
    for (const std::u16string& line : ReadSourceLines(in)) {
        std::u16string word = Trim(std::u16string_view(line).substr(0, line.find(u'|')));
        if (!word.empty()) {
            words.push_back(std::move(word));
        }
    }
    std::stable_sort(words.begin(), words.end(),
                     [](const auto& a, const auto& b) { return FoldCase(a) < FoldCase(b); });
    words.erase(std::unique(words.begin(), words.end(),
                            [](const auto& a, const auto& b) { return EqualsNoCase(a, b); }),
                words.end());
    if (words.empty()) {
        Throw(in.string() + " holds no words");
    }
    std::string bytes = "\xFF\xFE";
    auto put = [&bytes](char16_t c) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    };
    for (const std::u16string& word : words) {
        for (char16_t c : word) {
            put(c);
        }
        put(u'\n');
    }
    WriteBytes(out, bytes);
    std::cout << "vellox_pack: " << words.size() << " cold keywords\n";
}

// The style of the list whose name (field 0) equals `name` without regard to case, read by
// the rules of the style list loader: lines trimmed, "<SE>" (exact) starts a record, each
// further line is a field cut at its first '$', lines before the first "<SE>" are ignored.
// A record the loader would drop (no non-empty line, more than 49 non-empty lines, a run of
// more than 10 empty lines) is an error here, so the default style is always one of the list.
std::vector<std::u16string> FindStyle(const fs::path& in, std::u16string_view name) {
    struct Record {
        size_t lineNumber = 0;
        std::vector<std::u16string> fields;
        int nonEmpty = 0;
        int emptyRun = 0;
        bool broken = false;
    };
    std::vector<Record> records;
    const std::vector<std::u16string> lines = ReadSourceLines(in);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::u16string line = Trim(lines[i]);
        if (line == u"<SE>") {
            records.push_back(Record{i + 1, {}, 0, 0, false});
            continue;
        }
        if (records.empty()) {
            continue;
        }
        Record& record = records.back();
        if (line.empty()) {
            record.broken = record.broken || ++record.emptyRun > 10;
        } else {
            record.emptyRun = 0;
            record.broken = record.broken || ++record.nonEmpty > 49;
        }
        record.fields.push_back(line.substr(0, line.find(u'$')));
    }
    for (const Record& record : records) {
        if (record.nonEmpty == 0 || record.fields.empty() ||
            !EqualsNoCase(record.fields[0], name)) {
            continue;
        }
        if (record.broken) {
            Throw(At(in, record.lineNumber) + "the style \"" + Narrow(name) +
                  "\" has more than 49 lines or more than 10 empty lines in a row; the style "
                  "list loader would drop it");
        }
        return record.fields;
    }
    Throw(in.string() + " has no style named \"" + Narrow(name) +
          "\": the default style file cannot be made");
}

// A style file: the header line, then the style's fields, one a line, at most 25.
void PackDefaultStyle(const fs::path& in, std::u16string_view name, const fs::path& out) {
    std::vector<std::u16string> fields = FindStyle(in, name);
    fields.resize(std::min<size_t>(fields.size(), 25));
    std::u16string text = u"Vellox .style file specification 1.0\n";
    for (const std::u16string& field : fields) {
        text += field + u"\n";
    }
    WriteContainer(out, text);
}

int Usage() {
    std::cerr << "usage: vellox_pack journals IN.tsv OUT.e\n"
                 "       vellox_pack weblinks IN.tsv OUT.e\n"
                 "       vellox_pack lines IN.txt OUT.e\n"
                 "       vellox_pack coldwords IN.txt OUT.dat\n"
                 "       vellox_pack default-style IN.list NAME OUT.style\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 3 && args[0] == "journals") {
            PackJournals(args[1], args[2]);
        } else if (args.size() == 3 && args[0] == "weblinks") {
            PackWebLinks(args[1], args[2]);
        } else if (args.size() == 3 && args[0] == "lines") {
            PackLines(args[1], args[2]);
        } else if (args.size() == 3 && args[0] == "coldwords") {
            PackColdWords(args[1], args[2]);
        } else if (args.size() == 4 && args[0] == "default-style") {
            std::u16string name;
            if (!ToWide(args[2], kCodePageUtf8, name)) {
                return Usage();
            }
            PackDefaultStyle(args[1], name, args[3]);
        } else {
            return Usage();
        }
    } catch (const PackError& error) {
        std::cerr << "vellox_pack: " << error.text << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "vellox_pack: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
