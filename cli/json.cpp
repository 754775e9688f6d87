// Bibliant - personal reference manager.
// The JSON writer.
#include "cli/json.h"

#include "platform/text_convert.h"

#include <cstdio>

namespace vellox::cli {

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string JsonString(std::u16string_view text) {
    return JsonString(ToUtf8(text));
}

// Writes the comma before an item. There is none for the value right after a Key (the flag is
// cleared instead), none for the first item of the innermost open container and none at top level.
// Each later item gets one. Example: BeginArray, Value(1), Value(2) gives "[1,2".
void JsonWriter::Separate() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_first.empty()) {
        if (!m_first.back()) {
            m_out += ',';
        }
        m_first.back() = false;
    }
}

JsonWriter& JsonWriter::BeginObject() {
    Separate();
    m_out += '{';
    m_first.push_back(true);
    return *this;
}

// Needs an open container, because it pops the innermost container's flag without a check.
JsonWriter& JsonWriter::EndObject() {
    m_first.pop_back();
    m_out += '}';
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    Separate();
    m_out += '[';
    m_first.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    m_first.pop_back();
    m_out += ']';
    return *this;
}

// The key is separated like any other item, and the flag set here keeps its value from getting a
// comma.
JsonWriter& JsonWriter::Key(std::string_view name) {
    Separate();
    m_out += JsonString(name);
    m_out += ':';
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::Value(std::u16string_view text) {
    Separate();
    m_out += JsonString(text);
    return *this;
}

JsonWriter& JsonWriter::Value(std::string_view utf8) {
    Separate();
    m_out += JsonString(utf8);
    return *this;
}

JsonWriter& JsonWriter::Value(long long number) {
    Separate();
    m_out += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::Value(bool flag) {
    Separate();
    m_out += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::StringArray(const std::vector<std::u16string>& texts) {
    BeginArray();
    for (const auto& text : texts) {
        Value(std::u16string_view(text));
    }
    return EndArray();
}

} // namespace vellox::cli
