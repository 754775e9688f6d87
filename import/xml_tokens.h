// Bibliant - personal reference manager.
// The byte tokenizer of the XML export readers. No XML library is used: the file is cut into
// tags and text at '<' and '>', and the readers give meaning only to the tags they know, so
// malformed or truncated exports are read as far as they go.
#pragma once

#include "import/import_file.h"

#include <functional>
#include <string>

namespace vellox {

class XmlTokenizer {
public:
    // Called with each completed token, decoded into UTF-16: a tag without its angle brackets
    // (`ref-type name="Book"`, `/title`) or a run of text. Returns false to stop reading.
    using Handler = std::function<bool(const std::u16string& token, bool isTag)>;

    XmlTokenizer(const ImportFile& file, Handler handler)
        : m_file(file), m_handler(std::move(handler)) {}

    // Takes the next byte of the file. False once the handler asked to stop.
    //  '<'  hands over the token being collected (if any) and starts a tag;
    //  '>'  hands over the token being collected (if any) and stops collecting;
    //       outside a token it is ignored;
    //  else the byte is collected, starting a text token when nothing was being collected.
    // A text token is therefore handed over at the next '<'; whatever is still being
    // collected at the end of the file is dropped.
    bool Put(char byte);

private:
    bool HandOver();

    const ImportFile& m_file;
    Handler m_handler;
    std::string m_token;      // bytes, decoded when handed over ('<' '>' '"' never sit inside a
                              // multi-byte character of either encoding)
    std::u16string m_decoded; // the token handed over
    bool m_isTag = false;
    bool m_collecting = false;
};

} // namespace vellox
