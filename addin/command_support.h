// Bibliant - personal reference manager.
// What the citation commands share inside the engine: the numbered status texts.
#pragma once

#include "addin/word_document.h"
#include "platform/messages.h"

#include <string_view>

namespace vellox::detail {

// A status text with two numbers ("Checking field %d of %d...").
inline void SetNumberedStatus(WordApplication& word, std::u16string_view pattern, int number,
                              int count) {
    word.SetStatusBar(FormatMessage(pattern, {FromNumber(number), FromNumber(count)}));
}

} // namespace vellox::detail
