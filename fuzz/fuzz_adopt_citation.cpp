// Bibliant - personal reference manager.
// Fuzz target: the field codes of other reference managers' citations (CSL JSON) read as
// titles. Any code either gives items, each a title that passes the record check and whose
// record text reads back, or no items with a reason.
#include "addin/adopt_csl.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string code =
        vellox::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)vellox::ClassifyForeignField(code);
    std::vector<vellox::ForeignItem> items;
    std::u16string error;
    if (!vellox::ReadForeignCitation(code, items, error)) {
        if (error.empty() || !items.empty()) {
            std::abort();
        }
        return 0;
    }
    if (items.empty()) {
        std::abort();
    }
    for (const vellox::ForeignItem& item : items) {
        if (!item.title || !item.title->Validate(error)) {
            std::abort();
        }
        const std::unique_ptr<vellox::CTitle> copy =
            vellox::CreateTitleByKeyword(item.title->GetTypeKeyword());
        if (!copy || !copy->FromRecordText(item.title->ToRecordText())) {
            std::abort();
        }
    }
    return 0;
}
