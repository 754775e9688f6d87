// Bibliant - personal reference manager.
// What every word-processor binding shares.
#include "addin/word_document.h"

#include "platform/text_convert.h"

#include <fstream>
#include <iterator>

namespace vellox {

bool WordRange::InsertFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return false;
    }
    return InsertRichText(FromCodePage1252(bytes));
}

} // namespace vellox
