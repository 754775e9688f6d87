// Bibliant - personal reference manager.
// The position index of a main document part: every position Word counts, in document
// order, with the XML node it stands for, and the fields with their mark positions.
#include "addin/docx_model.h"
#include "platform/text_convert.h"

#include <cstring>

namespace vellox::docx {

bool IsName(pugi::xml_node node, const char* name) {
    return std::strcmp(node.name(), name) == 0;
}

namespace {

// Deeper XML is not read (malformed or hostile input); Word writes a few levels only.
constexpr int kMaxDepth = 64;

bool IsContainer(pugi::xml_node node) {
    static const char* const kNames[] = {"w:hyperlink", "w:ins",        "w:moveTo",    "w:smartTag",
                                         "w:sdt",       "w:sdtContent", "w:customXml", "w:dir",
                                         "w:bdo",       "w:tc",         "w:tbl",       "w:body"};
    for (const char* name : kNames) {
        if (IsName(node, name)) {
            return true;
        }
    }
    return false;
}

class Builder {
public:
    explicit Builder(Index& index) : m_index(index) {}

    void Walk(pugi::xml_node parent, int depth) {
        if (depth > kMaxDepth) {
            return;
        }
        for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) {
                continue;
            }
            if (IsName(child, "w:p")) {
                Walk(child, depth + 1);
                Push(AtomKind::Paragraph, child, u'\r');
            } else if (IsName(child, "w:tr")) {
                Walk(child, depth + 1);
                Push(AtomKind::RowEnd, child, u'\a');
            } else if (IsName(child, "w:r")) {
                WalkRun(child);
            } else if (IsName(child, "w:fldSimple")) {
                WalkSimple(child, depth);
            } else if (IsContainer(child)) {
                Walk(child, depth + 1);
            }
        }
    }

    void Finish() {
        // Fields left open at the end are not fields; their marks stay plain positions.
        for (int field : m_stack) {
            m_index.fields[field].end = -1;
        }
        std::vector<int> renumber(m_index.fields.size(), -1);
        std::vector<FieldSpan> kept;
        for (size_t i = 0; i < m_index.fields.size(); ++i) {
            if (m_index.fields[i].end >= 0) {
                renumber[i] = static_cast<int>(kept.size());
                kept.push_back(m_index.fields[i]);
            }
        }
        for (Atom& atom : m_index.atoms) {
            if (atom.field >= 0) {
                atom.field = renumber[atom.field];
            }
        }
        m_index.fields = std::move(kept);
        for (size_t i = 0; i < m_index.fields.size(); ++i) {
            m_index.fieldByKey[m_index.fields[i].key.internal_object()] = static_cast<int>(i);
        }
    }

private:
    bool InCode() const { return !m_stack.empty() && m_index.fields[m_stack.back()].separate < 0; }

    void Push(AtomKind kind, pugi::xml_node node, char16_t ch, uint32_t offset = 0,
              bool simple = false, int field = -1) {
        Atom atom;
        atom.kind = kind;
        atom.node = node;
        atom.ch = ch;
        atom.offset = offset;
        atom.simple = simple;
        atom.field = field;
        m_index.atoms.push_back(atom);
    }
    void Close() { m_index.atoms.back().codeAfter = InCode(); }
    long Here() const { return static_cast<long>(m_index.atoms.size()); }

    void Begin(pugi::xml_node key, bool simple) {
        FieldSpan span;
        span.begin = Here();
        span.key = key;
        span.simple = simple;
        const int field = static_cast<int>(m_index.fields.size());
        m_index.fields.push_back(span);
        Push(AtomKind::Begin, key, 0, 0, simple, field);
        m_stack.push_back(field);
        Close();
    }
    void Separate(pugi::xml_node node, bool simple) {
        if (m_stack.empty() || m_index.fields[m_stack.back()].separate >= 0) {
            return; // a stray or second separator is no position
        }
        const int field = m_stack.back();
        m_index.fields[field].separate = Here();
        Push(AtomKind::Separate, node, 0, 0, simple, field);
        Close();
    }
    void End(pugi::xml_node node, bool simple) {
        if (m_stack.empty()) {
            return;
        }
        const int field = m_stack.back();
        m_index.fields[field].end = Here();
        m_stack.pop_back();
        Push(AtomKind::End, node, 0, 0, simple, field);
        Close();
    }

    void Characters(pugi::xml_node element, std::u16string_view text, bool simple) {
        for (size_t i = 0; i < text.size(); ++i) {
            Push(AtomKind::Char, element, text[i], static_cast<uint32_t>(i), simple);
            Close();
        }
    }

    void WalkRun(pugi::xml_node run) {
        for (pugi::xml_node child = run.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) {
                continue;
            }
            const char* name = child.name();
            if (!std::strcmp(name, "w:t") || !std::strcmp(name, "w:instrText")) {
                Characters(child, FromUtf8(child.text().get()), false);
            } else if (!std::strcmp(name, "w:tab") || !std::strcmp(name, "w:ptab")) {
                Push(AtomKind::Tab, child, u'\t');
                Close();
            } else if (!std::strcmp(name, "w:br") || !std::strcmp(name, "w:cr")) {
                Push(AtomKind::Break, child, u'\v');
                Close();
            } else if (!std::strcmp(name, "w:noBreakHyphen")) {
                Push(AtomKind::Object, child, u'\x1e');
                Close();
            } else if (!std::strcmp(name, "w:softHyphen")) {
                Push(AtomKind::Object, child, u'\x1f');
                Close();
            } else if (!std::strcmp(name, "w:sym")) {
                Push(AtomKind::Object, child, u'(');
                Close();
            } else if (!std::strcmp(name, "w:drawing") || !std::strcmp(name, "w:pict") ||
                       !std::strcmp(name, "w:object")) {
                Push(AtomKind::Object, child, u'\x01');
                Close();
            } else if (!std::strcmp(name, "w:footnoteReference") ||
                       !std::strcmp(name, "w:endnoteReference")) {
                Push(AtomKind::Object, child, u'\x02');
                Close();
            } else if (!std::strcmp(name, "w:fldChar")) {
                const std::string_view type = child.attribute("w:fldCharType").value();
                if (type == "begin") {
                    Begin(child, false);
                } else if (type == "separate") {
                    Separate(child, false);
                } else if (type == "end") {
                    End(child, false);
                }
            }
        }
    }

    void WalkSimple(pugi::xml_node simple, int depth) {
        Begin(simple, true);
        Characters(simple, FromUtf8(simple.attribute("w:instr").value()), true);
        Separate(simple, true);
        const size_t open = m_stack.size();
        Walk(simple, depth + 1);
        // Marks left open inside the simple field do not reach past it.
        while (m_stack.size() > open) {
            m_index.fields[m_stack.back()].end = -1;
            m_stack.pop_back();
        }
        End(simple, true);
    }

    Index& m_index;
    std::vector<int> m_stack;
};

} // namespace

Index BuildIndex(pugi::xml_node body) {
    Index index;
    Builder builder(index);
    builder.Walk(body, 0);
    builder.Finish();
    return index;
}

} // namespace vellox::docx
