// Bibliant - personal reference manager.
// The byte tokenizer of the XML export readers.
#include "import/xml_tokens.h"

#include <algorithm>

namespace vellox {

bool XmlTokenizer::HandOver() {
    // Most tokens are ASCII, the same in both encodings: copied unit for unit into a string
    // whose room is reused token after token.
    unsigned char seen = 0;
    for (char byte : m_token) {
        seen |= static_cast<unsigned char>(byte);
    }
    if (seen < 0x80) {
        m_decoded.resize(m_token.size());
        std::copy(m_token.begin(), m_token.end(), m_decoded.begin());
    } else {
        m_decoded = m_file.Decode(m_token);
    }
    m_token.clear();
    return m_handler(m_decoded, m_isTag);
}

bool XmlTokenizer::Put(char byte) {
    switch (byte) {
    case '<': {
        bool goOn = true;
        if (m_collecting) {
            goOn = HandOver();
        }
        m_collecting = true;
        m_isTag = true;
        return goOn;
    }
    case '>':
        if (!m_collecting) {
            return true;
        }
        m_collecting = false;
        return HandOver();
    default:
        if (!m_collecting) {
            m_collecting = true;
            m_isTag = false;
        }
        m_token += byte;
        return true;
    }
}

} // namespace vellox
