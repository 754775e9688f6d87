// Bibliant - personal reference manager.
// Fuzz target: the payload of a citation field (ReadPayload), as a document brings it. The input
// is read as UTF-16 code units (two bytes each, little-endian) and read three ways: as it is; as
// the lines of a payload of two record blocks whose record texts have the right number of lines
// (so the title reading is reached on most runs); and that payload again with a refresh whose
// library answers with the input shaped as a record text. Every index read must name a title of
// the collection, and a rewritten payload must read back to the same titles.
#include "addin/citation_field.h"
#include "fuzz/fuzz_input.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// The input's lines as a record text of the article kind.
std::u16string ShapedRecordText(const std::u16string& text) {
    // The kind's name and line count are the same for every run.
    static const std::unique_ptr<vellox::CTitle> kind = vellox::CreateTitleByKeyword(u"article");
    static const size_t lines = kind->GetFieldNames(true).size() + 1;
    std::u16string shaped = kind->GetTypeName();
    size_t start = 0;
    for (size_t i = 0; i < lines; ++i) {
        shaped += u'\n';
        if (start > text.size()) {
            continue;
        }
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) {
            end = text.size();
        }
        shaped.append(text, start, end - start);
        start = end + 1;
    }
    return shaped;
}

void Read(const std::u16string& payload, bool refresh, const vellox::RecordFetcher& fetch) {
    vellox::TitleMan collection(u"SORT_BY_Authors_Year[Title]_Title");
    std::vector<int> indexes;
    const vellox::PayloadRead read =
        vellox::ReadPayload(payload, collection, indexes, refresh, fetch);
    Check(read.ok || indexes.empty() || !read.error.empty());
    for (const int index : indexes) {
        Check(collection.GetAt(index) != nullptr);
    }
    if (!read.ok) {
        return;
    }
    Check(read.changed == !read.rewritten.empty());
    if (read.changed) {
        vellox::TitleMan again;
        std::vector<int> second;
        Check(vellox::ReadPayload(read.rewritten, again, second, false).ok);
        Check(second.size() == indexes.size());
        for (size_t i = 0; i < second.size(); ++i) {
            Check(again.GetAt(second[i])->Uuid() == collection.GetAt(indexes[i])->Uuid());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text = vellox::fuzz::Utf16Units(data, size);
    Read(text, false, {});

    const std::u16string record = ShapedRecordText(text);
    const std::u16string payload = std::u16string(vellox::kPayloadStart) +
                                   vellox::PayloadBlock(record) + vellox::PayloadBlock(text) +
                                   vellox::PayloadBlock(record);
    Read(payload, false, {});
    Read(payload, true, [&](std::u16string_view uuid) -> std::optional<std::u16string> {
        if (uuid.size() % 2 == 0) {
            return record;
        }
        return std::nullopt;
    });
    return 0;
}
