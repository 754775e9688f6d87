// Bibliant - personal reference manager.
// Fuzz target: field text escaping, record texts and the field rules. The input is read as
// UTF-16 code units (two bytes each, little-endian). Besides the input as it is, each kind
// also reads a record text built from it with the kind's header and the right number of
// lines (input lines, padded or cut), so the reading path is reached on most runs.
#include "fuzz/fuzz_input.h"
#include "store/CTitle.h"
#include "store/field_escape.h"
#include "styles/text/string_tools.h"

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

std::u16string ShapedRecordText(const vellox::CTitle& kind, const std::u16string& text) {
    const size_t lines = kind.GetFieldNames(true).size() + 1;
    std::u16string shaped = kind.GetTypeName();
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

// A record text that was read must read again, and reading what it writes changes nothing.
void ReadBack(vellox::CTitle& title, const std::u16string& text) {
    if (!title.FromRecordText(text)) {
        return;
    }
    const std::u16string first = title.ToRecordText();
    std::unique_ptr<vellox::CTitle> second = vellox::CreateTitleByName(title.GetTypeName());
    Check(second && second->FromRecordText(first));
    Check(second->ToRecordText() == first);
    title.GetDisplayText(40);
    title.GetShortDescription();
    title.IsBlank();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Title case learns words from every journal and publisher; reset the list as a library
    // change would, so it does not grow without end.
    static unsigned runs = 0;
    if (++runs % 1000 == 0) {
        vellox::ResetTechnicalWords();
    }
    const std::u16string text = vellox::fuzz::Utf16Units(data, size);

    vellox::UnescapeFieldText(text);
    const std::u16string escaped = vellox::EscapeFieldText(text);
    Check(escaped.find(u'\n') == std::u16string::npos);
    Check(vellox::UnescapeFieldText(escaped) == text);

    for (const vellox::TitleKindInfo& kind : vellox::TitleKinds()) {
        std::unique_ptr<vellox::CTitle> title = vellox::CreateTitleByKeyword(kind.keyword);
        Check(title != nullptr);
        ReadBack(*title, text);
        ReadBack(*title, ShapedRecordText(*title, text));

        // Every field rule of the kind on the whole input, set or appended by turns.
        std::unique_ptr<vellox::CTitle> fields = vellox::CreateTitleByKeyword(kind.keyword);
        std::u16string error;
        size_t turn = size;
        for (const std::u16string& name : fields->GetFieldNames(false)) {
            fields->SetField(name, text, error, turn % 2 == 1, turn % 3 == 0);
            ++turn;
        }
        fields->GetDisplayText(static_cast<int>(size % 64));
        const std::u16string written = fields->ToRecordText();
        std::unique_ptr<vellox::CTitle> copy = vellox::CreateTitleByKeyword(kind.keyword);
        Check(copy->FromRecordText(written));
        ReadBack(*copy, written);
    }
    return 0;
}
