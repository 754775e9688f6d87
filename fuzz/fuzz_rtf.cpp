// Bibliant - personal reference manager.
// Fuzz target: the rich-text parser and its outputs. The input is read as UTF-16 code units;
// whatever it holds, the runs written back as RTF must parse to the same runs.
#include "fuzz/fuzz_input.h"
#include "styles/rtf.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string input = vellox::fuzz::Utf16Units(data, size);
    const vellox::RtfDocument document = vellox::ParseRtf(input);
    const std::u16string plain = vellox::RtfToPlainText(document);
    vellox::RtfToHtml(document);
    const std::u16string written = vellox::RunsToRtf(document);
    const vellox::RtfDocument again = vellox::ParseRtf(written);
    if (!(again == document) || vellox::RtfToPlainText(again) != plain) {
        __builtin_trap();
    }
    return 0;
}
