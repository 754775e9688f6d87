// Bibliant - personal reference manager.
#include "online/markup_tokenizer.h"

namespace vellox {

// The token is cleared even when the handler asks to stop, and the stop holds until Reset. A "<>"
// reaches the handler as an empty tag.
bool MarkupTokenizer::Deliver() {
    if (!m_handler(m_token, m_isTag)) {
        m_stopped = true;
    }
    m_token.clear();
    return !m_stopped;
}

// Tracing "a<b>": 'a' starts the text "a"; '<' delivers it as text and marks a tag; 'b' is
// collected; '>' delivers "b" as a tag. In "<a<b>" the second '<' delivers "a" as a tag.
bool MarkupTokenizer::Put(char16_t c) {
    if (m_stopped) {
        return false;
    }
    if (c == u'<') {
        if (m_inside) {
            if (!Deliver()) {
                return false;
            }
        } else {
            m_inside = true;
        }
        m_isTag = true;
    } else if (c == u'>') {
        if (m_inside) {
            m_inside = false;
            return Deliver();
        }
    } else if (m_inside) {
        m_token += c;
    } else {
        m_inside = true;
        m_isTag = false;
        m_token.assign(1, c);
    }
    return true;
}

bool MarkupTokenizer::Feed(std::u16string_view text) {
    for (const char16_t c : text) {
        if (!Put(c)) {
            return false;
        }
    }
    return !m_stopped;
}

void MarkupTokenizer::Reset() {
    m_token.clear();
    m_inside = false;
    m_isTag = true;
    m_stopped = false;
}

} // namespace vellox
