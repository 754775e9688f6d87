// Bibliant - personal reference manager.
// The position index of a main document part: every position Word counts, in document
// order, with the XML node it stands for, and the fields with their mark positions.
#include "addin/docx_model.h"
#include "platform/text_convert.h"

#include <algorithm>
#include <cstring>

namespace vellox::docx {

bool IsName(pugi::xml_node node, const char* name) {
    return std::strcmp(node.name(), name) == 0;
}

namespace {

// Deeper XML is not read (malformed or hostile input); Word writes a few levels only.
constexpr int kMaxDepth = 64;

// What an element is to the index. Names are told apart once per element, by a lookup on
// the name without its "w:" prefix (the walk runs after every edit).
enum class Role : uint8_t {
    Other,
    Paragraph,
    Row,
    Run,
    Simple,
    Container,
    Text,
    Tab,
    Break,
    NoBreakHyphen,
    SoftHyphen,
    Symbol,
    Object,
    NoteReference,
    FieldChar
};

Role RoleOf(pugi::xml_node node) {
    const char* name = node.name();
    if (name[0] != 'w' || name[1] != ':') {
        return Role::Other;
    }
    const std::string_view local(name + 2);
    struct Entry {
        std::string_view name;
        Role role;
    };
    static constexpr Entry kRoles[] = {
        {"r", Role::Run},
        {"t", Role::Text},
        {"p", Role::Paragraph},
        {"instrText", Role::Text},
        {"fldChar", Role::FieldChar},
        {"tab", Role::Tab},
        {"tr", Role::Row},
        {"fldSimple", Role::Simple},
        {"hyperlink", Role::Container},
        {"ins", Role::Container},
        {"moveTo", Role::Container},
        {"smartTag", Role::Container},
        {"sdt", Role::Container},
        {"sdtContent", Role::Container},
        {"customXml", Role::Container},
        {"dir", Role::Container},
        {"bdo", Role::Container},
        {"tc", Role::Container},
        {"tbl", Role::Container},
        {"body", Role::Container},
        {"ptab", Role::Tab},
        {"br", Role::Break},
        {"cr", Role::Break},
        {"noBreakHyphen", Role::NoBreakHyphen},
        {"softHyphen", Role::SoftHyphen},
        {"sym", Role::Symbol},
        {"drawing", Role::Object},
        {"pict", Role::Object},
        {"object", Role::Object},
        {"footnoteReference", Role::NoteReference},
        {"endnoteReference", Role::NoteReference},
    };
    for (const Entry& entry : kRoles) {
        if (entry.name == local) {
            return entry.role;
        }
    }
    return Role::Other;
}

long Utf16Length(const char* utf8) {
    const char* p = utf8;
    while (*p && static_cast<unsigned char>(*p) < 0x80) {
        ++p;
    }
    if (!*p) {
        return p - utf8;
    }
    return static_cast<long>(FromUtf8(utf8).size()); // as the text will read
}

class Builder {
public:
    explicit Builder(Index& index) : m_index(index) {}

    void Walk(pugi::xml_node parent, int depth) {
        if (depth > kMaxDepth) {
            return;
        }
        for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
            switch (RoleOf(child)) {
            case Role::Paragraph:
                Walk(child, depth + 1);
                Single(AtomKind::Paragraph, child, u'\r');
                break;
            case Role::Row:
                Walk(child, depth + 1);
                Single(AtomKind::RowEnd, child, u'\a');
                break;
            case Role::Run:
                WalkRun(child);
                break;
            case Role::Simple:
                WalkSimple(child, depth);
                break;
            case Role::Container:
                Walk(child, depth + 1);
                break;
            default:
                break;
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

    void Push(AtomKind kind, pugi::xml_node node, char16_t ch, long length = 1, bool simple = false,
              int field = -1) {
        Atom atom;
        atom.kind = kind;
        atom.node = node;
        atom.ch = ch;
        atom.start = m_index.length;
        atom.length = length;
        atom.simple = simple;
        atom.field = field;
        m_index.atoms.push_back(atom);
        m_index.length += length;
    }
    void Close() { m_index.atoms.back().codeAfter = InCode(); }
    long Here() const { return m_index.length; }

    void Begin(pugi::xml_node key, bool simple) {
        FieldSpan span;
        span.begin = Here();
        span.key = key;
        span.simple = simple;
        const int field = static_cast<int>(m_index.fields.size());
        m_index.fields.push_back(span);
        Push(AtomKind::Begin, key, 0, 1, simple, field);
        m_stack.push_back(field);
        Close();
    }
    void Separate(pugi::xml_node node, bool simple) {
        if (m_stack.empty() || m_index.fields[m_stack.back()].separate >= 0) {
            return; // a stray or second separator is no position
        }
        const int field = m_stack.back();
        m_index.fields[field].separate = Here();
        Push(AtomKind::Separate, node, 0, 1, simple, field);
        Close();
    }
    void End(pugi::xml_node node, bool simple) {
        if (m_stack.empty()) {
            return;
        }
        const int field = m_stack.back();
        m_index.fields[field].end = Here();
        m_stack.pop_back();
        Push(AtomKind::End, node, 0, 1, simple, field);
        Close();
    }

    void Characters(pugi::xml_node element, const char* utf8, bool simple) {
        const long length = Utf16Length(utf8);
        if (length > 0) {
            Push(AtomKind::Char, element, 0, length, simple);
            Close();
        }
    }

    void WalkRun(pugi::xml_node run) {
        for (pugi::xml_node child = run.first_child(); child; child = child.next_sibling()) {
            switch (RoleOf(child)) {
            case Role::Text:
                Characters(child, child.text().get(), false);
                break;
            case Role::Tab:
                Single(AtomKind::Tab, child, u'\t');
                break;
            case Role::Break:
                Single(AtomKind::Break, child, u'\v');
                break;
            case Role::NoBreakHyphen:
                Single(AtomKind::Object, child, u'\x1e');
                break;
            case Role::SoftHyphen:
                Single(AtomKind::Object, child, u'\x1f');
                break;
            case Role::Symbol:
                Single(AtomKind::Object, child, u'(');
                break;
            case Role::Object:
                Single(AtomKind::Object, child, u'\x01');
                break;
            case Role::NoteReference:
                Single(AtomKind::Object, child, u'\x02');
                break;
            case Role::FieldChar: {
                const std::string_view type = child.attribute("w:fldCharType").value();
                if (type == "begin") {
                    Begin(child, false);
                } else if (type == "separate") {
                    Separate(child, false);
                } else if (type == "end") {
                    End(child, false);
                }
                break;
            }
            default:
                break;
            }
        }
    }

    void Single(AtomKind kind, pugi::xml_node node, char16_t ch) {
        Push(kind, node, ch);
        Close();
    }

    void WalkSimple(pugi::xml_node simple, int depth) {
        Begin(simple, true);
        Characters(simple, simple.attribute("w:instr").value(), true);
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

size_t Index::Find(long position) const {
    const auto after = std::upper_bound(atoms.begin(), atoms.end(), position,
                                        [](long p, const Atom& atom) { return p < atom.start; });
    return after == atoms.begin() ? 0 : static_cast<size_t>(after - atoms.begin() - 1);
}

std::u16string AtomText(const Atom& atom) {
    if (atom.kind != AtomKind::Char) {
        return std::u16string(1, atom.ch);
    }
    return FromUtf8(atom.simple ? atom.node.attribute("w:instr").value() : atom.node.text().get());
}

Index BuildIndex(pugi::xml_node body) {
    Index index;
    Builder builder(index);
    builder.Walk(body, 0);
    builder.Finish();
    return index;
}

} // namespace vellox::docx
