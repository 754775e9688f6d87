// Bibliant - personal reference manager.
// The tokenizer every reader of a fetched answer uses: characters in, tag and text tokens
// out. It keeps its state between calls, so an answer may be fed line by line or block by
// block and a token may span the pieces (the line feeds of line mode are gone by then).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vellox {

class MarkupTokenizer {
public:
    // Called with each complete token: a tag without its angle brackets (an element name with
    // its attributes, an end tag with its leading slash, a declaration with its question
    // marks) or a run of text between '>' and the next '<', white space included. Nothing is
    // unescaped. Returns false to stop the reading.
    using Handler = std::function<bool(const std::u16string& token, bool isTag)>;

    explicit MarkupTokenizer(Handler handler) : m_handler(std::move(handler)) {}

    // Takes one character:
    //  '<'  delivers the token being collected, if any, and starts a tag;
    //  '>'  delivers the token being collected, if any, and stops collecting (ignored
    //       outside a token, so a '>' inside a text ends that text there);
    //  else the character is collected, starting a text token when nothing was collected.
    // A text token is thus delivered at the next '<'; an empty text never reaches the
    // handler. False once the handler has asked to stop (later characters are ignored).
    bool Put(char16_t c);
    // Put for each character; false as soon as the handler asks to stop.
    bool Feed(std::u16string_view text);

    bool Stopped() const { return m_stopped; }
    // Back to the initial state (a token still open is dropped, never delivered).
    void Reset();

private:
    bool Deliver();

    Handler m_handler;
    std::u16string m_token;
    bool m_inside = false;
    bool m_isTag = true;
    bool m_stopped = false;
};

} // namespace vellox
