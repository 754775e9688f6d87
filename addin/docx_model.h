// Bibliant - personal reference manager.
// Inside DocxDocument: the XML of the main document part, the position index built from it,
// the edit primitives, and the live ranges and field objects handed out.
#pragma once

#include "addin/docx_document.h"

#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <vector>

namespace vellox {

namespace docx {

// A stretch of the text: the characters of one text element, or one other position.
enum class AtomKind : uint8_t { Char, Tab, Break, Paragraph, Begin, Separate, End, Object, RowEnd };

struct Atom {
    AtomKind kind = AtomKind::Char;
    // Char: the w:t or w:instrText element (for the code of a simple field, the w:fldSimple);
    // Tab, Break, Object: the element; Paragraph: the w:p; RowEnd: the w:tr; field marks: the
    // w:fldChar, or the w:fldSimple of a simple field.
    pugi::xml_node node;
    long start = 0;                 // the first position
    long length = 1;                // Char: the element's text in UTF-16 units; others 1
    char16_t ch = 0;                // not Char: the character Text() shows
    bool simple = false;            // belongs to the virtual marks or code of a w:fldSimple
    bool codeAfter = false;         // the boundary after this atom lies in a field code
    int field = -1;                 // field marks, while the index is built: the field's number
    const void* fieldKey = nullptr; // field marks of a whole field: the field's key
};

struct FieldSpan {
    long begin = 0;
    long separate = -1; // -1: no separator
    long end = 0;
    pugi::xml_node key; // the begin w:fldChar or the w:fldSimple
    bool simple = false;
};

// One child element of the w:body (a paragraph, a table...) with its atoms and the fields
// whose begin mark lies in it, all positions counted from the block's start.
struct Block {
    pugi::xml_node node;
    std::vector<Atom> atoms;
    std::vector<FieldSpan> fields;
    long length = 0;
    bool cleanEntry = true; // no field is open where the block starts
    size_t ordinal = 0;     // the block's place in Index::blocks
};

// Sums over a sequence of counts, changed and searched in logarithmic time.
class Fenwick {
public:
    void Build(const std::vector<long>& values);
    void Add(size_t at, long delta);
    long Prefix(size_t count) const; // the sum of the first `count` values
    // The place k with Prefix(k) <= value < Prefix(k + 1), skipping zero values; `value`
    // becomes the rest within place k.
    size_t Search(long& value) const;

private:
    std::vector<long> m_tree; // 1-based
};

// The index in document order, flat: for comparing and for tests.
struct FlatIndex {
    std::vector<Atom> atoms;
    std::vector<FieldSpan> fields;
    long length = 0;
};

class Index {
public:
    long length = 0; // positions in all

    // A place in the atoms; the atom it gives has its absolute start.
    class Cursor {
    public:
        bool Valid() const { return m_index && m_block < m_index->blocks.size(); }
        Atom Get() const;
        const Atom& Raw() const { return m_index->blocks[m_block]->atoms[m_atom]; }
        long Start() const { return m_blockStart + Raw().start; }
        void Next();

    private:
        friend class Index;
        void SkipEmpty();
        const Index* m_index = nullptr;
        size_t m_block = 0;
        size_t m_atom = 0;
        long m_blockStart = 0;
    };

    bool Empty() const { return length == 0; }
    // The atom that holds `position` (clamped to the text); invalid when there is no atom.
    Cursor Find(long position) const;
    Cursor First() const;

    size_t FieldCount() const { return m_fieldCount; }
    FieldSpan Field(size_t index) const;
    std::optional<FieldSpan> FieldByKey(const void* key) const;
    // Calls `visit` with the fields whose begin mark lies in the block that holds `position`.
    template <class Visit> void FieldsOfBlockAt(long position, Visit visit) const {
        if (position < 0 || position >= length) {
            return;
        }
        long rest = position;
        const size_t block = m_lengths.Search(rest);
        const long start = position - rest;
        for (FieldSpan span : blocks[block]->fields) {
            span.begin += start;
            span.end += start;
            if (span.separate >= 0) {
                span.separate += start;
            }
            visit(span);
        }
    }

    // Notes that the content of the block holding `node` changes (or goes); a node of no
    // known block makes the next Update a full build.
    void Touch(pugi::xml_node node);
    void TouchAll() { m_full = true; }
    bool Dirty() const { return m_full || m_low <= m_high; }
    // Brings the index in step with the XML: the touched blocks indexed again.
    void Update(pugi::xml_node body);

    FlatIndex Flatten() const;

    std::vector<std::unique_ptr<Block>> blocks;

private:
    friend Index BuildIndex(pugi::xml_node body);
    long BlockStart(size_t block) const { return m_lengths.Prefix(block); }
    void Full(pugi::xml_node body);
    bool Reindex(pugi::xml_node body, size_t low, size_t high);
    void Register(Block& block);
    void Unregister(const Block& block);
    void Renumber(size_t from);

    std::unordered_map<const void*, Block*> m_blockByNode;
    std::unordered_map<const void*, std::pair<const Block*, int>> m_fieldByKey;
    Fenwick m_lengths;
    Fenwick m_fieldCounts;
    size_t m_fieldCount = 0;
    bool m_full = true;
    size_t m_low = 1;
    size_t m_high = 0;
};

// The UTF-16 text of a Char atom.
std::u16string AtomText(const Atom& atom);

// Builds the index of a w:body.
Index BuildIndex(pugi::xml_node body);

// What an insertion puts in: runs of text, instruction text, tabs, breaks, paragraph marks
// and field marks. `properties` is the w:rPr to copy onto the new runs (may be empty).
struct Piece {
    enum Kind { Text, Tab, Break, Paragraph, Begin, Separate, End } kind = Text;
    std::u16string text;
    std::string runProperties; // the w:rPr of the new run as XML (empty: none)
    std::string fieldData;     // Begin: base64 w:fldData content
};

// The XML text of a node (empty for none).
std::string NodeXml(pugi::xml_node node);
// Puts the child `name` of a w:rPr in the place the schema orders it, and returns it.
pugi::xml_node RunProperty(pugi::xml_node properties, const char* name);

// Field data: w:fldData content <-> text, the hex copy in the code.
std::string Base64Encode(std::string_view bytes);
std::optional<std::string> Base64Decode(std::string_view text);
// UTF-16LE bytes of the text, as Word stores Field.Data.
std::string FieldDataBytes(std::u16string_view text);
// Reads field data bytes: UTF-16LE (with or without a byte-order mark, or told by zero bytes
// at odd offsets), UTF-8, otherwise code page 1252.
std::u16string DecodeFieldData(std::string_view bytes);
std::u16string HexCopy(std::u16string_view data);
std::optional<std::u16string> ReadHexCopy(std::u16string_view hex);
// Word's field-type number for a code text.
int FieldTypeOfCode(std::u16string_view code);
// The code without the copy of the data, and the copy's hex text (empty when none).
std::u16string CodeWithoutCopy(std::u16string_view fullCode, std::u16string* hex = nullptr);

bool IsName(pugi::xml_node node, const char* name);

} // namespace docx

class DocxRangeState;
class DocxFieldObject;

class DocxDocument::Impl {
public:
    Impl();
    ~Impl();

    pugi::xml_document xml;
    pugi::xml_node body;
    std::string packageBytes; // the opened package, empty for FromDocumentXml
    std::string documentPart = "word/document.xml";
    bool modified = false;

    // The index; brought up to date on demand after an edit.
    const docx::Index& Idx();
    // The whole index is built again.
    void Invalidate() { m_index.TouchAll(); }
    // The block of `node` is indexed again (call before the node's content changes).
    void Touch(pugi::xml_node node) { m_index.Touch(node); }
    long Length() { return Idx().length; }
    std::u16string TextOf(long start, long end);

    // Live ranges.
    std::shared_ptr<DocxRangeState> NewRangeState(long start, long end);
    // Moves every live range as for [start, end) replaced by `count` positions.
    void AdjustRanges(long start, long end, long count);

    // Edits (positions as Word counts them). Each keeps the live ranges in step and returns
    // the number of positions inserted.
    long Replace(long start, long end, const std::vector<docx::Piece>& pieces,
                 pugi::xml_node* firstBegin = nullptr);
    // The w:rPr (as XML) of the first character of [start, end), or of the character before
    // a collapsed place.
    std::string RunPropertiesAt(long start, long end);
    bool SetFont(long start, long end, const WordFont& font);
    WordFont FontOf(long start, long end);
    std::string ParagraphPropertiesAt(long position);
    bool SetParagraphProperties(long start, long end, const std::string& properties);
    // Turns a w:fldSimple into begin/separate/end runs; the field object follows.
    void ConvertSimpleField(pugi::xml_node simple);

    // Field objects.
    DocxFieldObject* FieldObject(pugi::xml_node key);
    void Rekey(pugi::xml_node from, pugi::xml_node to);
    void Retire(DocxFieldObject* field);

    std::unique_ptr<WordFields> fields;
    DocxDocument* owner = nullptr;

private:
    // `anchor` is a paragraph that may be merged away; it is moved to the one it joins.
    void DeleteSpan(long start, long end, long& removed, pugi::xml_node* anchor = nullptr);
    void SplitAt(long position);
    bool InsertionPoint(long position, pugi::xml_node& parent, pugi::xml_node& before);
    void InsertPieces(pugi::xml_node parent, pugi::xml_node before,
                      const std::vector<docx::Piece>& pieces, bool codeZone,
                      pugi::xml_node* firstBegin);

    docx::Index m_index;
    std::vector<std::weak_ptr<DocxRangeState>> m_ranges;
    std::unordered_map<const void*, std::unique_ptr<DocxFieldObject>> m_fieldObjects;
    std::vector<std::unique_ptr<DocxFieldObject>> m_retired;
};

class DocxRangeState {
public:
    long start = 0;
    long end = 0;
};

} // namespace vellox
