// Bibliant - personal reference manager.
// The position index of a main document part: every position Word counts, in document
// order, with the XML node it stands for, and the fields with their mark positions. It is kept
// per child of the body, so that an edit indexes again only the blocks it touched (a document
// updated field by field costs time linear in its size, not quadratic).
#include "addin/docx_model.h"
#include "platform/text_convert.h"

#include <algorithm>
#include <cstring>

namespace vellox::docx {

// The full qualified name is compared, prefix included. A null node's name is the empty string, so
// it never matches a non-empty name.
bool IsName(pugi::xml_node node, const char* name) {
    return std::strcmp(node.name(), name) == 0;
}

namespace {

// Deeper XML is not read (malformed or hostile input); Word writes a few levels only.
constexpr int kMaxDepth = 64;

// What an element is to the index. Names are told apart once per element, by a lookup on
// the name without its "w:" prefix (the walk runs after every edit).
enum class Role : uint8_t {
    // Elements outside the table; the walk skips them together with everything inside them.
    Other,
    Paragraph,
    Row,
    Run,
    Simple,
    // Elements walked through only for their content; they add no position of their own.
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

// Only names with the "w:" prefix are looked up. The table is scanned in order, and the most
// frequent names (r, t, p) come first, so most elements stop the scan early. Field code
// (w:instrText) counts as text, like w:t.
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

// For pure ASCII the byte count equals the UTF-16 length. Otherwise the text is converted: "é" is
// two bytes but one unit, and a four-byte character becomes two units.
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

// Walks a stretch of the body's children into blocks. Positions count from the stretch's
// start while walking; Finish makes them block-relative.
class Builder {
public:
    // Walks the element children of the body from `first` up to (without) `stop`. False
    // when `stop` is not met.
    bool WalkBlocks(pugi::xml_node first, pugi::xml_node stop) {
        // Each element child of the body becomes one block, while whitespace and comment nodes are
        // skipped. cleanEntry records whether no field was open as the block began; Reindex uses
        // it to pick restart points. With a null stop, the walk runs to the last child and returns
        // true.
        pugi::xml_node child = first;
        for (; child && child != stop; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) {
                continue;
            }
            auto block = std::make_unique<Block>();
            block->node = child;
            block->cleanEntry = m_stack.empty();
            m_current = block.get();
            m_blockStart = m_length;
            m_starts.push_back(m_length);
            WalkChild(child, 0);
            block->length = m_length - m_blockStart;
            blocks.push_back(std::move(block));
        }
        return child == stop;
    }

    bool Closed() const { return m_stack.empty(); }

    // Fields left open at the end are not fields; their marks stay plain positions.
    void Finish() {
        // First, fields still open are marked as not ended. Then each atom's field number becomes
        // the key of its field (the node of its begin mark), or null when the field never closed.
        // Completed spans are made relative to the block of their begin mark and stored there.
        // Because a field may end in a later block, end can exceed that block's length.
        for (int field : m_stack) {
            m_fields[field].end = -1;
        }
        for (size_t b = 0; b < blocks.size(); ++b) {
            for (Atom& atom : blocks[b]->atoms) {
                if (atom.field >= 0) {
                    const FieldSpan& span = m_fields[atom.field];
                    atom.fieldKey = span.end >= 0 ? span.key.internal_object() : nullptr;
                    atom.field = -1;
                }
            }
        }
        for (size_t i = 0; i < m_fields.size(); ++i) {
            FieldSpan span = m_fields[i];
            if (span.end < 0) {
                continue;
            }
            const size_t b = m_fieldBlock[i];
            const long start = m_starts[b];
            span.begin -= start;
            span.end -= start;
            if (span.separate >= 0) {
                span.separate -= start;
            }
            blocks[b]->fields.push_back(span);
        }
    }

    std::vector<std::unique_ptr<Block>> blocks;

private:
    // Elements deeper than kMaxDepth are not visited, so they count no positions. Depth grows only
    // through paragraphs, rows, containers and simple fields.
    void Walk(pugi::xml_node parent, int depth) {
        if (depth > kMaxDepth) {
            return;
        }
        for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
            WalkChild(child, depth);
        }
    }

    // A paragraph or row mark is pushed after the content, so it is the last position of its
    // paragraph or row. Text, tabs and other run content reached here outside a run are ignored.
    void WalkChild(pugi::xml_node child, int depth) {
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

    // True between a field's begin mark and its separator, that is, inside the code of the
    // innermost open field.
    bool InCode() const { return !m_stack.empty() && m_fields[m_stack.back()].separate < 0; }

    // An atom's start is kept relative to the current block, while m_length counts from the
    // stretch's start. Only Char atoms take a length above 1.
    void Push(AtomKind kind, pugi::xml_node node, char16_t ch, long length = 1, bool simple = false,
              int field = -1) {
        Atom atom;
        atom.kind = kind;
        atom.node = node;
        atom.ch = ch;
        atom.start = m_length - m_blockStart;
        atom.length = length;
        atom.simple = simple;
        atom.field = field;
        m_current->atoms.push_back(atom);
        m_length += length;
    }
    // Records whether the position after the newest atom lies in field code. It runs after the
    // field stack has changed, so a begin mark gets true and an end mark gets the state of the
    // enclosing field.
    void Close() { m_current->atoms.back().codeAfter = InCode(); }
    long Here() const { return m_length; }

    // The span's begin is read before Push, so it is the begin mark's own position. The field's
    // block is the one being walked.
    void Begin(pugi::xml_node key, bool simple) {
        FieldSpan span;
        span.begin = Here();
        span.key = key;
        span.simple = simple;
        const int field = static_cast<int>(m_fields.size());
        m_fields.push_back(span);
        m_fieldBlock.push_back(m_starts.size() - 1);
        Push(AtomKind::Begin, key, 0, 1, simple, field);
        m_stack.push_back(field);
        Close();
    }
    void Separate(pugi::xml_node node, bool simple) {
        if (m_stack.empty() || m_fields[m_stack.back()].separate >= 0) {
            return; // a stray or second separator is no position
        }
        const int field = m_stack.back();
        m_fields[field].separate = Here();
        Push(AtomKind::Separate, node, 0, 1, simple, field);
        Close();
    }
    // An end mark with no open field adds no position. A field closed without a separator keeps no
    // separator position.
    void End(pugi::xml_node node, bool simple) {
        if (m_stack.empty()) {
            return;
        }
        const int field = m_stack.back();
        m_fields[field].end = Here();
        m_stack.pop_back();
        Push(AtomKind::End, node, 0, 1, simple, field);
        Close();
    }

    // One atom covers the whole element's text, measured in UTF-16 units. Empty text adds no atom.
    void Characters(pugi::xml_node element, const char* utf8, bool simple) {
        const long length = Utf16Length(utf8);
        if (length > 0) {
            Push(AtomKind::Char, element, 0, length, simple);
            Close();
        }
    }

    // Only direct children of the run are read. Each tab, break, hyphen, symbol, object or note
    // reference counts one position with its own character. fldChar types other than begin,
    // separate and end are ignored.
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

    // A w:fldSimple is indexed in the same shape as a field built from marks: begin, the w:instr
    // text as code, separator, its child content as the result, and end. Every atom is flagged
    // simple. The separator always takes, because Begin has just opened this field.
    void WalkSimple(pugi::xml_node simple, int depth) {
        Begin(simple, true);
        Characters(simple, simple.attribute("w:instr").value(), true);
        Separate(simple, true);
        const size_t open = m_stack.size();
        Walk(simple, depth + 1);
        // Marks left open inside the simple field do not reach past it.
        while (m_stack.size() > open) {
            m_fields[m_stack.back()].end = -1;
            m_stack.pop_back();
        }
        End(simple, true);
    }

    Block* m_current = nullptr;
    long m_length = 0;
    long m_blockStart = 0;
    std::vector<long> m_starts; // per block walked
    std::vector<FieldSpan> m_fields;
    std::vector<size_t> m_fieldBlock; // per field: the block of its begin mark
    // Numbers into m_fields of the fields open at this point of the walk, innermost last.
    std::vector<int> m_stack;
};

} // namespace

// Non-text atoms give their single character. Text atoms read their text again from the XML
// (w:instr for a simple field's code), so the result follows the current document.
std::u16string AtomText(const Atom& atom) {
    if (atom.kind != AtomKind::Char) {
        return std::u16string(1, atom.ch);
    }
    return FromUtf8(atom.simple ? atom.node.attribute("w:instr").value() : atom.node.text().get());
}

Index BuildIndex(pugi::xml_node body) {
    Index index;
    index.Full(body);
    return index;
}

// Builds in linear time: each node adds its own value and then passes its total to the parent i +
// lowbit(i), and ~i + 1 isolates that lowest set bit. Example: {3, 1, 4} gives tree[1]=3,
// tree[2]=4, tree[3]=4, and Prefix(3) = tree[3] + tree[2] = 8.
void Fenwick::Build(const std::vector<long>& values) {
    m_tree.assign(values.size() + 1, 0);
    for (size_t i = 1; i <= values.size(); ++i) {
        m_tree[i] += values[i - 1];
        const size_t parent = i + (i & (~i + 1));
        if (parent <= values.size()) {
            m_tree[parent] += m_tree[i];
        }
    }
}

// at is zero-based, while the tree is one-based.
void Fenwick::Add(size_t at, long delta) {
    for (size_t i = at + 1; i < m_tree.size(); i += i & (~i + 1)) {
        m_tree[i] += delta;
    }
}

// Returns the sum of the first count values; count is capped at the number of values, and a count
// of 0 gives 0.
long Fenwick::Prefix(size_t count) const {
    long sum = 0;
    for (size_t i = std::min(count, m_tree.size() - 1); i > 0; i -= i & (~i + 1)) {
        sum += m_tree[i];
    }
    return sum;
}

// Binary lifting finds the largest count whose prefix sum is no more than value and subtracts that
// sum from value. The returned number is then the zero-based element holding the position, and
// value becomes the offset inside it. Example: {3, 1, 4} with value 3 returns 1 and leaves 0.
// Because the test is <=, zero-length elements are stepped over: {3, 0, 4} with value 3 returns 2.
size_t Fenwick::Search(long& value) const {
    const size_t n = m_tree.size() - 1;
    size_t step = 1;
    while (step * 2 <= n) {
        step *= 2;
    }
    size_t at = 0;
    for (; step > 0; step /= 2) {
        if (at + step <= n && m_tree[at + step] <= value) {
            at += step;
            value -= m_tree[at];
        }
    }
    return at;
}

// The absolute position is the block-relative start plus the start of the cursor's block.
Atom Index::Cursor::Get() const {
    Atom atom = Raw();
    atom.start += m_blockStart;
    return atom;
}

void Index::Cursor::Next() {
    ++m_atom;
    SkipEmpty();
}

// Steps past blocks whose atoms are used up, including blocks with no atoms, and adds each block's
// length to the running start. The cursor is past the end once the block number reaches the block
// count.
void Index::Cursor::SkipEmpty() {
    while (m_block < m_index->blocks.size() && m_atom >= m_index->blocks[m_block]->atoms.size()) {
        m_blockStart += m_index->blocks[m_block]->length;
        ++m_block;
        m_atom = 0;
    }
}

Index::Cursor Index::First() const {
    Cursor cursor;
    cursor.m_index = this;
    cursor.SkipEmpty();
    return cursor;
}

// An empty index gives a cursor already past the end. Other positions are clamped to the last
// position, the block is found by Search, and the cursor lands on the last atom starting at or
// before the offset. Example: with a text atom at 0 of length 5 and a mark at 5, offset 3 lands on
// the text atom, which therefore may start before the position asked for.
Index::Cursor Index::Find(long position) const {
    if (length == 0) {
        Cursor cursor;
        cursor.m_index = this;
        cursor.m_block = blocks.size();
        return cursor;
    }
    position = std::clamp(position, 0L, length - 1);
    long rest = position;
    Cursor cursor;
    cursor.m_index = this;
    cursor.m_block = m_lengths.Search(rest);
    cursor.m_blockStart = position - rest;
    const auto& atoms = blocks[cursor.m_block]->atoms;
    const auto after = std::upper_bound(atoms.begin(), atoms.end(), rest,
                                        [](long p, const Atom& atom) { return p < atom.start; });
    cursor.m_atom = after == atoms.begin() ? 0 : static_cast<size_t>(after - atoms.begin() - 1);
    return cursor;
}

namespace {

// An unset separator (negative) stays unset. Begin and end are always shifted, because stored
// spans are complete.
FieldSpan Shifted(FieldSpan span, long start) {
    span.begin += start;
    span.end += start;
    if (span.separate >= 0) {
        span.separate += start;
    }
    return span;
}

} // namespace

// Fields count in order of their begin marks, since each block stores its fields in that order.
// The field-count tree finds the block, and the block-relative span is shifted by that block's
// start.
FieldSpan Index::Field(size_t index) const {
    long rest = static_cast<long>(index);
    const size_t block = m_fieldCounts.Search(rest);
    return Shifted(blocks[block]->fields[static_cast<size_t>(rest)], BlockStart(block));
}

// The key is the internal object of the field's begin node: the begin w:fldChar or the
// w:fldSimple. The block's ordinal must be current for BlockStart, and Renumber and Reindex keep
// it so.
std::optional<FieldSpan> Index::FieldByKey(const void* key) const {
    const auto found = m_fieldByKey.find(key);
    if (found == m_fieldByKey.end()) {
        return std::nullopt;
    }
    const Block& block = *found->second.first;
    return Shifted(block.fields[static_cast<size_t>(found->second.second)],
                   BlockStart(block.ordinal));
}

// Once a full rebuild is due, further touches are ignored until Update. The touched range [m_low,
// m_high] is empty while m_low > m_high, which is how Full leaves it.
void Index::Touch(pugi::xml_node node) {
    if (m_full) {
        return;
    }
    pugi::xml_node parent = node.parent();
    while (parent && parent.parent() && !IsName(parent, "w:body")) {
        node = parent;
        parent = node.parent();
    }
    const auto found = m_blockByNode.find(node.internal_object());
    // Only paragraphs and tables go as whole blocks (a paragraph merged into the one before),
    // and only after that one was touched; anything else is indexed in full.
    if (!parent || !IsName(parent, "w:body") || found == m_blockByNode.end() ||
        !(IsName(node, "w:p") || IsName(node, "w:tbl"))) {
        m_full = true;
        return;
    }
    const size_t ordinal = found->second->ordinal;
    if (m_low > m_high) {
        m_low = m_high = ordinal;
    } else {
        m_low = std::min(m_low, ordinal);
        m_high = std::max(m_high, ordinal);
    }
}

// The maps are keyed by pugixml internal object pointers. Unregister has to run for a block before
// it is replaced, or stale keys would stay in the maps.
void Index::Register(Block& block) {
    m_blockByNode[block.node.internal_object()] = &block;
    for (size_t i = 0; i < block.fields.size(); ++i) {
        m_fieldByKey[block.fields[i].key.internal_object()] = {&block, static_cast<int>(i)};
    }
}

void Index::Unregister(const Block& block) {
    m_blockByNode.erase(block.node.internal_object());
    for (const FieldSpan& span : block.fields) {
        m_fieldByKey.erase(span.key.internal_object());
    }
}

// Rebuilds both trees and the totals from every block, in time linear in the block count. Ordinals
// are rewritten only from `from` on, since blocks before it keep their places.
void Index::Renumber(size_t from) {
    std::vector<long> lengths(blocks.size());
    std::vector<long> counts(blocks.size());
    m_fieldCount = 0;
    length = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        if (b >= from) {
            blocks[b]->ordinal = b;
        }
        lengths[b] = blocks[b]->length;
        counts[b] = static_cast<long>(blocks[b]->fields.size());
        length += lengths[b];
        m_fieldCount += blocks[b]->fields.size();
    }
    m_lengths.Build(lengths);
    m_fieldCounts.Build(counts);
}

// Walks the whole body, registers every block and clears any pending touch or full-rebuild state.
void Index::Full(pugi::xml_node body) {
    Builder builder;
    builder.WalkBlocks(body.first_child(), pugi::xml_node());
    builder.Finish();
    blocks = std::move(builder.blocks);
    m_blockByNode.clear();
    m_fieldByKey.clear();
    for (auto& block : blocks) {
        Register(*block);
    }
    Renumber(0);
    m_full = false;
    m_low = 1;
    m_high = 0;
}

bool Index::Reindex(pugi::xml_node body, size_t low, size_t high) {
    (void)body;
    // A false result makes Update fall back to a full rebuild.
    if (high >= blocks.size()) {
        return false;
    }
    // Widened to places where no field is open, so that every field with a mark in the
    // stretch lies wholly in it.
    while (low > 0 && !blocks[low]->cleanEntry) {
        --low;
    }
    // Block 0 always has a clean entry because every walk starts with no open field, so the
    // widening toward low always ends on a clean block.
    while (high + 1 < blocks.size() && !blocks[high + 1]->cleanEntry) {
        ++high;
    }
    if (!blocks[low]->cleanEntry) {
        return false;
    }
    const pugi::xml_node stop =
        high + 1 < blocks.size() ? blocks[high + 1]->node : pugi::xml_node();
    Builder builder;
    // The walk fails when the next untouched block's node is no longer reached from blocks[low].
    // It also fails when fields stay open at the stretch's end, because they would reach past it.
    if (!builder.WalkBlocks(blocks[low]->node, stop) || !builder.Closed()) {
        return false;
    }
    builder.Finish();
    for (size_t b = low; b <= high; ++b) {
        Unregister(*blocks[b]);
    }
    auto& fresh = builder.blocks;
    const size_t count = high - low + 1;
    // With an unchanged block count, each block's change in length and field count is applied to
    // the trees in place at O(log n) each. Otherwise the blocks are spliced in and everything from
    // low on is renumbered.
    if (fresh.size() == count) {
        for (size_t k = 0; k < count; ++k) {
            const size_t b = low + k;
            const long lengthDelta = fresh[k]->length - blocks[b]->length;
            const long fieldDelta = static_cast<long>(fresh[k]->fields.size()) -
                                    static_cast<long>(blocks[b]->fields.size());
            fresh[k]->ordinal = b;
            m_lengths.Add(b, lengthDelta);
            m_fieldCounts.Add(b, fieldDelta);
            length += lengthDelta;
            m_fieldCount = static_cast<size_t>(static_cast<long>(m_fieldCount) + fieldDelta);
            blocks[b] = std::move(fresh[k]);
            Register(*blocks[b]);
        }
    } else {
        blocks.erase(blocks.begin() + static_cast<long>(low),
                     blocks.begin() + static_cast<long>(high + 1));
        blocks.insert(blocks.begin() + static_cast<long>(low),
                      std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
        for (size_t b = low; b < low + fresh.size(); ++b) {
            Register(*blocks[b]);
        }
        Renumber(low);
    }
    return true;
}

void Index::Update(pugi::xml_node body) {
    // The pending range is cleared before Reindex, so a failed attempt leaves nothing stale, and
    // the full rebuild covers it instead.
    if (!m_full && m_low <= m_high) {
        const size_t low = m_low;
        const size_t high = m_high;
        m_low = 1;
        m_high = 0;
        if (!Reindex(body, low, high)) {
            m_full = true;
        }
    }
    if (m_full) {
        Full(body);
    }
}

// Lists every atom with its absolute position and every field in begin order, as a plain copy of
// the index.
FlatIndex Index::Flatten() const {
    FlatIndex flat;
    for (Cursor cursor = First(); cursor.Valid(); cursor.Next()) {
        flat.atoms.push_back(cursor.Get());
    }
    for (size_t i = 0; i < m_fieldCount; ++i) {
        flat.fields.push_back(Field(i));
    }
    flat.length = length;
    return flat;
}

} // namespace vellox::docx
