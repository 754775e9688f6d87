// Bibliant - personal reference manager.
// A small JSON writer for the command line's machine-readable output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellox::cli {

// A JSON string literal of UTF-8 (or UTF-16) text.
std::string JsonString(std::string_view utf8);
std::string JsonString(std::u16string_view text);

// Builds an object or array with commas and indentation handled.
class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view name);
    JsonWriter& Value(std::u16string_view text);
    JsonWriter& Value(std::string_view utf8);
    JsonWriter& Value(const char* utf8) { return Value(std::string_view(utf8)); }
    JsonWriter& Value(long long number);
    JsonWriter& Value(bool flag);
    JsonWriter& StringArray(const std::vector<std::u16string>& texts);
    const std::string& Text() const { return m_out; }

private:
    void Separate();
    std::string m_out;
    std::vector<bool> m_first; // per open container: nothing written yet
    bool m_afterKey = false;
};

} // namespace vellox::cli
