// Bibliant - personal reference manager.
// Fuzz target: the three reading modes of the online answers. The first byte sets how many
// bytes each read of the stream delivers (0: all at once); the rest is the answer. Whatever it
// holds, byte mode gives one character a byte, and the text of chunk mode does not depend on
// how the answer was cut into reads.
#include "online/ResponseReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::u16string Chunks(const std::string& answer, size_t blockSize,
                      vellox::ResponseReader::ChunkEncoding encoding) {
    vellox::MemoryResponseStream stream(answer, blockSize);
    vellox::ResponseReader reader(stream);
    std::u16string text;
    if (!reader.ReadChunks(encoding, text)) {
        __builtin_trap(); // a stream that ends normally must read as complete
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t blockSize = data[0] == 0 ? vellox::MemoryResponseStream::npos : data[0];
    const std::string answer(reinterpret_cast<const char*>(data + 1), size - 1);

    {
        vellox::MemoryResponseStream stream(answer, blockSize);
        vellox::ResponseReader reader(stream);
        size_t count = 0;
        char16_t c = 0;
        while (reader.NextChar(c)) {
            ++count;
        }
        if (count != answer.size()) {
            __builtin_trap();
        }
    }
    {
        vellox::MemoryResponseStream stream(answer, blockSize);
        vellox::ResponseReader reader(stream);
        std::u16string line;
        while (reader.NextLine(line)) {
        }
        if (reader.GetStatus() != vellox::ResponseReader::Status::Complete) {
            __builtin_trap();
        }
    }
    using Encoding = vellox::ResponseReader::ChunkEncoding;
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Windows1252}) {
        if (Chunks(answer, blockSize, encoding) !=
            Chunks(answer, vellox::MemoryResponseStream::npos, encoding)) {
            __builtin_trap();
        }
    }
    return 0;
}
