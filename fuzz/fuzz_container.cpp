// Bibliant - personal reference manager.
// Fuzz target: the container reader on arbitrary file bytes.
#include "store/CEfileWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                              ("fuzz-container-" + std::to_string(getpid()) + ".e");
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    vellox::CEfileReader reader;
    std::u16string error;
    if (!reader.Open(path, error)) {
        if (error.empty()) {
            std::abort(); // a refusal always says why
        }
        return 0;
    }
    std::u16string line;
    size_t characters = 0;
    while (reader.ReadLine(line)) {
        characters += line.size() + 1;
        if (characters > size) {
            std::abort(); // every character needs at least two bytes
        }
    }
    return 0;
}
