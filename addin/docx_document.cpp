// Bibliant - personal reference manager.
// DocxDocument's ranges, fields and field collection, and DocxApplication.
#include "addin/docx_format.h"
#include "addin/docx_model.h"

#include <algorithm>
#include <sstream>

namespace vellox {

using docx::Piece;

// Its bounds live in the state object the document hands out at construction, not in the range
// itself; Start and End read that state on each call, and the edits below rewrite it.
class DocxRange final : public WordRange {
public:
    DocxRange(DocxDocument::Impl& document, long start, long end)
        : m_document(document), m_state(document.NewRangeState(start, end)) {}

    long Start() const override { return m_state->start; }
    long End() const override { return m_state->end; }
    std::u16string Text() const override { return m_document.TextOf(Start(), End()); }

    // The replaced span's run properties go to the new text, and the range then covers exactly
    // what Replace inserted: [10, 15) set to "abc" becomes [10, 13) when Replace reports 3
    // positions.
    bool SetText(std::u16string_view text) override {
        const long start = Start();
        const std::string properties = m_document.RunPropertiesAt(start, End());
        const long count = m_document.Replace(start, End(), docx::PlainPieces(text, properties));
        Cover(start, count);
        return true;
    }

    WordFont Font() const override { return m_document.FontOf(Start(), End()); }
    bool SetFont(const WordFont& font) override { return m_document.SetFont(Start(), End(), font); }
    WordParagraphFormat ParagraphFormat() const override {
        return {m_document.ParagraphPropertiesAt(Start())};
    }
    bool SetParagraphFormat(const WordParagraphFormat& format) override {
        return m_document.SetParagraphProperties(Start(), End(), format.properties);
    }

    // Same path as SetText, with the rich text turned into pieces instead of plain ones.
    bool InsertRichText(std::u16string_view rtf) override {
        const long start = Start();
        const std::string properties = m_document.RunPropertiesAt(start, End());
        const long count = m_document.Replace(start, End(), docx::RichPieces(rtf, properties));
        Cover(start, count);
        return true;
    }

    // Only character units are handled. A non-empty range deletes its own span and ignores count;
    // a collapsed one deletes count positions after its start; a collapsed range with a count of 0
    // or less deletes nothing yet returns true.
    bool Delete(int unit, int count) override {
        if (unit != kWordUnitCharacter) {
            return false;
        }
        if (End() > Start()) {
            m_document.Replace(Start(), End(), {});
        } else if (count > 0) {
            m_document.Replace(Start(), Start() + count, {});
        }
        return true;
    }

    // Only the shared state changes; no text is touched.
    void Collapse(bool toEnd) override {
        if (toEnd) {
            m_state->start = m_state->end;
        } else {
            m_state->end = m_state->start;
        }
    }

private:
    // Called after a replacement so the range spans the positions inserted from start.
    void Cover(long start, long count) {
        m_state->start = start;
        m_state->end = start + count;
    }

    DocxDocument::Impl& m_document;
    std::shared_ptr<DocxRangeState> m_state;
};

// Keeps only the key node of its field; every call asks the index for the field's current begin,
// separate and end positions through Span, so no position is held across edits.
class DocxFieldObject final : public WordField {
public:
    DocxFieldObject(DocxDocument::Impl& document, pugi::xml_node key)
        : m_document(document), m_key(key) {}

    void SetKey(pugi::xml_node key) { m_key = key; }

    // The type is read from the code text after the data copy is cut off.
    int Type() const override { return docx::FieldTypeOfCode(Code()); }
    std::u16string Code() const override { return docx::CodeWithoutCopy(FullCode()); }

    // The hex copy of the data that followed the old code is put after the new one, so Data() can
    // still fall back to it.
    bool SetCode(std::u16string_view code) override {
        std::u16string hex;
        docx::CodeWithoutCopy(FullCode(), &hex);
        std::u16string full(code);
        if (!hex.empty()) {
            full += kDocxDataMarker;
            full += hex;
        }
        return ReplaceCode(full);
    }

    // From just after the begin mark up to the separate mark, or up to the end mark when there is
    // no separate mark.
    std::unique_ptr<WordRange> CodeRange() override {
        auto span = Span();
        if (!span) {
            return nullptr;
        }
        return std::make_unique<DocxRange>(m_document, span->begin + 1, CodeEnd(*span));
    }

    // Empty for a field without a separate mark.
    std::u16string Result() const override {
        auto span = Span();
        if (!span || span->separate < 0) {
            return {};
        }
        return m_document.TextOf(span->separate + 1, span->end);
    }

    bool SetResult(std::u16string_view text) override {
        auto span = Span();
        if (!span) {
            return false;
        }
        // A field without a result part gets a separate mark inserted just before its end mark, in
        // the begin mark's run properties; the span is read again because the insertion moved the
        // end mark.
        if (span->separate < 0) {
            Piece separate;
            separate.kind = Piece::Separate;
            separate.runProperties = m_document.RunPropertiesAt(span->begin, span->begin + 1);
            m_document.Replace(span->end, span->end, {separate});
            span = Span();
            if (!span || span->separate < 0) {
                return false;
            }
        }
        auto result = ResultRange();
        return result && result->SetText(text);
    }

    std::unique_ptr<WordRange> ResultRange() override {
        auto span = Span();
        if (!span) {
            return nullptr;
        }
        // With no separate mark, the result range is the empty spot at the end mark.
        const long start = span->separate < 0 ? span->end : span->separate + 1;
        return std::make_unique<DocxRange>(m_document, start, span->end);
    }

    // Only ADDIN fields have data. A complex field's w:fldData is decoded first; when it is absent
    // or not valid base64, the hex copy in the code is read, and an empty text comes back when
    // that fails too.
    std::u16string Data() const override {
        auto span = Span();
        if (!span || Type() != kWordFieldAddin) {
            return {};
        }
        if (!span->simple) {
            if (pugi::xml_node data = m_key.child("w:fldData")) {
                if (auto bytes = docx::Base64Decode(data.text().get())) {
                    return docx::DecodeFieldData(*bytes);
                }
            }
        }
        std::u16string hex;
        docx::CodeWithoutCopy(FullCode(), &hex);
        return docx::ReadHexCopy(hex).value_or(std::u16string());
    }

    bool SetData(std::u16string_view data) override {
        auto span = Span();
        if (!span || Type() != kWordFieldAddin) {
            return false;
        }
        // w:fldData belongs to a begin mark, which a simple field lacks, so a simple field is made
        // complex first.
        if (span->simple) {
            m_document.ConvertSimpleField(m_key); // moves m_key to the new begin mark
        }
        m_key.remove_child("w:fldData");
        // Empty data removes both w:fldData and the hex copy.
        if (!data.empty()) {
            pugi::xml_node element = m_key.prepend_child("w:fldData");
            element.append_attribute("xml:space") = "preserve";
            element.text().set(docx::Base64Encode(docx::FieldDataBytes(data)).c_str());
        }
        m_document.modified = true;
        std::u16string full = Code();
        if (!data.empty()) {
            full += kDocxDataMarker;
            full += docx::HexCopy(data);
        }
        // The code is rewritten only when the copy changed; an unchanged code counts as success.
        return full == FullCode() || ReplaceCode(full);
    }

    // A flag of this object alone: nothing in the XML reads or changes with it.
    bool ShowCodes() const override { return m_showCodes; }
    void SetShowCodes(bool show) override { m_showCodes = show; }

    // Removes everything from the begin mark through the end mark, then retires the object instead
    // of destroying it.
    bool Delete() override {
        auto span = Span();
        if (!span) {
            return false;
        }
        m_document.Replace(span->begin, span->end + 1, {});
        m_document.Retire(this);
        return true;
    }

private:
    std::optional<docx::FieldSpan> Span() const {
        return m_document.Idx().FieldByKey(m_key.internal_object());
    }
    static long CodeEnd(const docx::FieldSpan& span) {
        return span.separate >= 0 ? span.separate : span.end;
    }
    std::u16string FullCode() const {
        auto span = Span();
        return span ? m_document.TextOf(span->begin + 1, CodeEnd(*span)) : std::u16string();
    }
    // The text between the begin mark and the separate (or end) mark becomes one text piece in the
    // begin mark's run properties. False when the field cannot be found in the index afterwards.
    bool ReplaceCode(const std::u16string& full) {
        auto span = Span();
        if (!span) {
            return false;
        }
        const long start = span->begin + 1;
        const long end = CodeEnd(*span);
        Piece text;
        text.text = full;
        text.runProperties = m_document.RunPropertiesAt(span->begin, span->begin + 1);
        m_document.Replace(start, end, {text});
        return Span().has_value();
    }

    DocxDocument::Impl& m_document;
    pugi::xml_node m_key;
    bool m_showCodes = false;
};

namespace {

// The text Word shows for a QUOTE field: its first argument without the quotes.
std::u16string QuoteResult(std::u16string_view code) {
    // Example: for QUOTE "abc" \* MERGEFORMAT the first word is skipped, then the blanks, and the
    // quoted text gives abc; QUOTE abc\*x gives abc; a missing closing quote takes the rest of the
    // code; a code of one word gives an empty text. Only spaces, not tabs, are skipped before the
    // first word.
    size_t at = code.find_first_not_of(u' ');
    if (at == std::u16string_view::npos) {
        return {};
    }
    at = code.find_first_of(u" \t", at);
    if (at == std::u16string_view::npos) {
        return {};
    }
    at = code.find_first_not_of(u" \t", at);
    if (at == std::u16string_view::npos) {
        return {};
    }
    if (code[at] == u'"') {
        const size_t close = code.find(u'"', at + 1);
        return std::u16string(code.substr(at + 1, close == std::u16string_view::npos
                                                      ? std::u16string_view::npos
                                                      : close - at - 1));
    }
    const size_t end = code.find_first_of(u" \t\\", at);
    return std::u16string(code.substr(at, end == std::u16string_view::npos ? end : end - at));
}

// Only ADDIN and QUOTE have a word; any other type except kWordFieldEmpty makes Add fail.
std::u16string TypeWord(int type) {
    switch (type) {
    case kWordFieldAddin:
        return u"ADDIN";
    case kWordFieldQuote:
        return u"QUOTE";
    default:
        return {};
    }
}

// Count and Item read the document's index; Item is 1-based and hands out the one cached object
// for each field key.
class DocxFields final : public WordFields {
public:
    explicit DocxFields(DocxDocument::Impl& document) : m_document(document) {}

    int Count() const override { return static_cast<int>(m_document.Idx().FieldCount()); }

    WordField* Item(int index) override {
        const docx::Index& fields = m_document.Idx();
        if (index < 1 || index > static_cast<int>(fields.FieldCount())) {
            return nullptr;
        }
        return m_document.FieldObject(fields.Field(static_cast<size_t>(index - 1)).key);
    }

    WordField* Add(WordRange& range, int type, std::u16string_view text,
                   bool preserveFormatting) override {
        // Only ranges of this document type can receive a new field.
        auto* docxRange = dynamic_cast<DocxRange*>(&range);
        if (!docxRange) {
            return nullptr;
        }
        std::u16string code(text);
        if (type != kWordFieldEmpty) {
            const std::u16string word = TypeWord(type);
            if (word.empty()) {
                return nullptr;
            }
            code = word + u" " + code;
        }
        if (preserveFormatting && code.find(u"\\*") == std::u16string::npos) {
            code += u" \\* MERGEFORMAT ";
        }
        const std::string properties =
            m_document.RunPropertiesAt(docxRange->Start(), docxRange->End());
        // Begin mark, code, separate mark, result and end mark, all in the run properties of the
        // replaced span; only a QUOTE field gets a result text, the one QuoteResult takes from its
        // code.
        std::vector<Piece> pieces(5);
        pieces[0].kind = Piece::Begin;
        pieces[1].kind = Piece::Text;
        pieces[1].text = code;
        pieces[2].kind = Piece::Separate;
        pieces[3].kind = Piece::Text;
        if (docx::FieldTypeOfCode(code) == kWordFieldQuote) {
            pieces[3].text = QuoteResult(code);
        }
        pieces[4].kind = Piece::End;
        for (Piece& piece : pieces) {
            piece.runProperties = properties;
        }
        pugi::xml_node begin;
        // Replace reports the new begin mark, which becomes the key of the field object; null when
        // it reports none.
        m_document.Replace(docxRange->Start(), docxRange->End(), pieces, &begin);
        return begin ? m_document.FieldObject(begin) : nullptr;
    }

private:
    DocxDocument::Impl& m_document;
};

} // namespace

DocxDocument::Impl::Impl() = default;
DocxDocument::Impl::~Impl() = default;

// One object per begin-mark node, made on first request and owned by the map, so repeated Item
// calls for a field return the same pointer.
DocxFieldObject* DocxDocument::Impl::FieldObject(pugi::xml_node key) {
    auto& slot = m_fieldObjects[key.internal_object()];
    if (!slot) {
        slot = std::make_unique<DocxFieldObject>(*this, key);
    }
    return slot.get();
}

// Moves an existing object to a new key, keeping the pointer callers hold; nothing happens when no
// object was made for from.
void DocxDocument::Impl::Rekey(pugi::xml_node from, pugi::xml_node to) {
    const auto found = m_fieldObjects.find(from.internal_object());
    if (found == m_fieldObjects.end()) {
        return;
    }
    std::unique_ptr<DocxFieldObject> field = std::move(found->second);
    m_fieldObjects.erase(found);
    field->SetKey(to);
    m_fieldObjects[to.internal_object()] = std::move(field);
}

// The object gets a null key and moves to m_retired instead of being destroyed, so a pointer
// already handed out, such as UpdateDocument's list field, still points to a live object. An
// object not in the map is left alone.
void DocxDocument::Impl::Retire(DocxFieldObject* field) {
    for (auto it = m_fieldObjects.begin(); it != m_fieldObjects.end(); ++it) {
        if (it->second.get() == field) {
            field->SetKey(pugi::xml_node());
            m_retired.push_back(std::move(it->second));
            m_fieldObjects.erase(it);
            return;
        }
    }
}

// The field collection is built after owner is set and keeps a reference into the Impl.
DocxDocument::DocxDocument() : m_impl(std::make_unique<Impl>()) {
    m_impl->owner = this;
    m_impl->fields = std::make_unique<DocxFields>(*m_impl);
}

DocxDocument::~DocxDocument() = default;

WordFields& DocxDocument::Fields() {
    return *m_impl->fields;
}

std::unique_ptr<WordRange> DocxDocument::Content() {
    return std::make_unique<DocxRange>(*m_impl, 0, m_impl->Length());
}

std::unique_ptr<WordRange> DocxDocument::Range(long start, long end) {
    return std::make_unique<DocxRange>(*m_impl, start, end);
}

std::u16string DocxDocument::Text() {
    return m_impl->TextOf(0, m_impl->Length());
}

long DocxDocument::Length() {
    return m_impl->Length();
}

std::string DocxDocument::DocumentXml() const {
    std::ostringstream out;
    // Raw formatting: no indentation or added line breaks, written as UTF-8.
    m_impl->xml.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

bool DocxDocument::Modified() const {
    return m_impl->modified;
}

// Each atom and each field span of the kept index must equal its counterpart in a fresh build,
// member by member, and both lists must have the same length.
bool DocxDocument::IndexMatchesXml() {
    const docx::FlatIndex kept = m_impl->Idx().Flatten();
    const docx::FlatIndex fresh = docx::BuildIndex(m_impl->body).Flatten();
    auto sameAtom = [](const docx::Atom& a, const docx::Atom& b) {
        return a.kind == b.kind && a.node == b.node && a.start == b.start && a.length == b.length &&
               a.ch == b.ch && a.simple == b.simple && a.codeAfter == b.codeAfter &&
               a.fieldKey == b.fieldKey;
    };
    auto sameField = [](const docx::FieldSpan& a, const docx::FieldSpan& b) {
        return a.begin == b.begin && a.separate == b.separate && a.end == b.end && a.key == b.key &&
               a.simple == b.simple;
    };
    return kept.length == fresh.length &&
           std::equal(kept.atoms.begin(), kept.atoms.end(), fresh.atoms.begin(), fresh.atoms.end(),
                      sameAtom) &&
           std::equal(kept.fields.begin(), kept.fields.end(), fresh.fields.begin(),
                      fresh.fields.end(), sameField);
}

// Holds its own range, collapsed at 0 at first; Range() returns a new range at the current bounds,
// so changing that range does not move the selection.
class DocxApplication::SelectionImpl final : public WordSelection {
public:
    explicit SelectionImpl(DocxDocument& document)
        : m_document(document), m_range(document.Range(0, 0)) {}

    WordDocument& Document() override { return m_document; }
    long Start() const override { return m_range->Start(); }
    long End() const override { return m_range->End(); }
    std::unique_ptr<WordRange> Range() override { return m_document.Range(Start(), End()); }
    void Collapse(bool toEnd) override { m_range->Collapse(toEnd); }
    void Select(long start, long end) { m_range = m_document.Range(start, end); }

private:
    DocxDocument& m_document;
    std::unique_ptr<WordRange> m_range;
};

// Without a document there is no selection, and Selection() returns null.
DocxApplication::DocxApplication(std::unique_ptr<DocxDocument> document)
    : m_document(std::move(document)) {
    if (m_document) {
        m_selection = std::make_unique<SelectionImpl>(*m_document);
    }
}

DocxApplication::~DocxApplication() = default;

WordSelection* DocxApplication::Selection() {
    return m_selection.get();
}

// Each text is stored before the callback sees it.
void DocxApplication::SetStatusBar(std::u16string_view text) {
    m_statusTexts.emplace_back(text);
    if (m_statusCallback) {
        m_statusCallback(text);
    }
}

void DocxApplication::SetSelection(long start, long end) {
    if (m_selection) {
        // An end before start is raised to start, giving an empty selection.
        m_selection->Select(start, std::max(start, end));
    }
}

long DocxApplication::FindText(std::u16string_view text) {
    // -1 without a document or for an empty text.
    if (!m_document || text.empty()) {
        return -1;
    }
    return m_document->FindText(text);
}

long DocxDocument::FindText(std::u16string_view text) {
    // Text() leaves out field marks, so the search keeps the position of each character.
    std::u16string chars;
    std::vector<long> positions;
    for (auto cursor = m_impl->Idx().First(); cursor.Valid(); cursor.Next()) {
        const docx::Atom atom = cursor.Get();
        // Field marks add no characters to the searched text, so text on both sides of a mark is
        // searched as one run.
        if (atom.kind != docx::AtomKind::Begin && atom.kind != docx::AtomKind::Separate &&
            atom.kind != docx::AtomKind::End) {
            chars += docx::AtomText(atom);
            for (long k = 0; k < atom.length; ++k) {
                positions.push_back(atom.start + k);
            }
        }
    }
    const size_t at = text.empty() ? std::u16string::npos : chars.find(text);
    if (at == std::u16string::npos) {
        return -1;
    }
    // The answer is one past the position of the last matched character: "ab" found at index 3 of
    // chars with positions[4] = 7 gives 8.
    return positions[at + text.size() - 1] + 1;
}

} // namespace vellox
