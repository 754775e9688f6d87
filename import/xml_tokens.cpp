// Bibliant - personal reference manager.
// The byte tokenizer of the XML export readers.
#include "import/xml_tokens.h"

namespace vellox {

bool XmlTokenizer::HandOver() {
    const std::u16string token = m_file.Decode(m_token);
    m_token.clear();
    return m_handler(token, m_isTag);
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
