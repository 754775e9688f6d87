// Bibliant - personal reference manager.
// Fuzz target: CrossRef work records (JSON) into titles. Any text gives either a title that
// passes the record check, with every field readable and a record text that reads back, or
// no title with an error that says why.
#include "fuzz/fuzz_online.h"
#include "online/crossref.h"
#include "store/CTitle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string error;
    const std::unique_ptr<vellox::CTitle> title =
        vellox::CrossrefWorkToTitle(vellox::fuzz::AsBytes(data, size), error);
    if (!title) {
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    if (!error.empty() || !title->Validate(error)) {
        std::abort();
    }
    for (const std::u16string& name : title->GetFieldNames(false)) {
        (void)title->GetField(name);
    }
    const std::unique_ptr<vellox::CTitle> copy =
        vellox::CreateTitleByKeyword(title->GetTypeKeyword());
    if (!copy || !copy->FromRecordText(title->ToRecordText())) {
        std::abort();
    }
    return 0;
}
