// Bibliant - personal reference manager.
// Fuzz target: the markup tokenizer over any answer in byte mode, fed in two pieces. No token holds
// an angle bracket, no text token is empty, and the tokens never hold more characters than came in.
#include "fuzz/fuzz_online.h"
#include "online/markup_tokenizer.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text = vellox::fuzz::ByteModeText(vellox::fuzz::AsBytes(data, size));
    std::size_t characters = 0;
    vellox::MarkupTokenizer tokenizer([&characters](const std::u16string& token, bool isTag) {
        if (token.find_first_of(u"<>") != std::u16string::npos || (!isTag && token.empty())) {
            std::abort();
        }
        characters += token.size();
        return true;
    });
    const std::size_t half = text.size() / 2;
    tokenizer.Feed(std::u16string_view(text).substr(0, half));
    tokenizer.Feed(std::u16string_view(text).substr(half));
    if (characters > text.size()) {
        std::abort();
    }
    return 0;
}
