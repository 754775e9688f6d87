// Bibliant - personal reference manager.
// A word-processor document held in memory, for the tests of the citation commands: a sequence
// of positions (characters, paragraph marks, and the begin, separator and end marks of fields)
// counted as Word counts them, with live ranges, fields whose type follows their code, Fields.Add
// with the result Word shows for a QUOTE field, rich text stored as plain text with its run
// formatting, and an application with a selection and a recorded status bar.
#pragma once

#include "addin/word_document.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vellox::test {

class MemoryDocument;
class MemoryField;

// One position of the document.
struct MemoryUnit {
    enum class Kind { Char, Begin, Separator, End };
    Kind kind = Kind::Char;
    char16_t ch = 0; // Char only: text, '\r' paragraph mark, '\t' tab, '\v' line break
    int field = 0;   // marks only: the field's id
    WordFont font;
    std::string paragraph; // the paragraph format of the character
    bool rich = false;     // put there by InsertRichText
    bool bold = false;
    bool italic = false;
    bool superscript = false;
};

// The shared state of a document and its live ranges.
struct MemoryState {
    struct Span {
        long start = 0;
        long end = 0;
        bool cursor = false; // collapsed at an insertion, it moves after the inserted text
    };
    std::vector<MemoryUnit> units;
    std::set<Span*> spans;
    // Field objects by id. They stay while the document lives; a field whose marks are gone
    // is no longer listed and refuses every change.
    std::map<int, std::unique_ptr<MemoryField>> fields;
    WordFont defaultFont{u"Times New Roman", 12};
    std::vector<std::u16string> richTexts; // every rich text inserted, in order

    // Replaces the units [start, end) by `replacement` and moves every live range.
    void Replace(long start, long end, std::vector<MemoryUnit> replacement);
    long Size() const { return static_cast<long>(units.size()); }
    // The position of a field's mark, or -1.
    long Find(MemoryUnit::Kind kind, int field) const;
    // True when [start, end) holds a mark of a field that does not lie wholly inside it.
    bool CutsField(long start, long end) const;
    // The unit whose formatting text put at [start, end) takes: the first replaced character,
    // or at an insertion point the one before it. Null in an empty document.
    const MemoryUnit* FormatAt(long start, long end) const;
    // Plain characters with one formatting.
    static std::vector<MemoryUnit> Chars(std::u16string_view text, const MemoryUnit* format,
                                         const WordFont& fallback);
};

class MemoryRange final : public WordRange {
public:
    MemoryRange(std::shared_ptr<MemoryState> state, long start, long end, bool cursor = false);
    ~MemoryRange() override;
    MemoryRange(const MemoryRange&) = delete;
    MemoryRange& operator=(const MemoryRange&) = delete;

    long Start() const override { return m_span.start; }
    long End() const override { return m_span.end; }
    std::u16string Text() const override;
    bool SetText(std::u16string_view text) override;
    WordFont Font() const override;
    bool SetFont(const WordFont& font) override;
    WordParagraphFormat ParagraphFormat() const override;
    bool SetParagraphFormat(const WordParagraphFormat& format) override;
    bool InsertRichText(std::u16string_view rtf) override;
    bool Delete(int unit, int count) override;
    void Collapse(bool toEnd) override;

    void Set(long start, long end);

private:
    std::shared_ptr<MemoryState> m_state;
    MemoryState::Span m_span;
};

class MemoryField final : public WordField {
public:
    MemoryField(std::shared_ptr<MemoryState> state, int id) : m_state(std::move(state)), m_id(id) {}

    int Type() const override;
    std::u16string Code() const override;
    bool SetCode(std::u16string_view code) override;
    std::unique_ptr<WordRange> CodeRange() override;
    std::u16string Result() const override;
    bool SetResult(std::u16string_view text) override;
    std::unique_ptr<WordRange> ResultRange() override;
    std::u16string Data() const override { return Type() == kWordFieldAddin ? m_data : u""; }
    bool SetData(std::u16string_view data) override;
    bool ShowCodes() const override { return m_showCodes; }
    void SetShowCodes(bool show) override { m_showCodes = show; }
    bool Delete() override;

    int Id() const { return m_id; }

private:
    // The positions of the begin mark, the separator and the end mark.
    bool Marks(long& begin, long& separator, long& end) const;

    std::shared_ptr<MemoryState> m_state;
    int m_id;
    std::u16string m_data;
    bool m_showCodes = false;
};

class MemoryDocument final : public WordDocument, private WordFields {
public:
    MemoryDocument();
    // The field objects hold the state, and the state holds them: they go with the document.
    ~MemoryDocument() override;
    MemoryDocument(const MemoryDocument&) = delete;
    MemoryDocument& operator=(const MemoryDocument&) = delete;

    WordFields& Fields() override { return *this; }
    std::unique_ptr<WordRange> Content() override;
    std::unique_ptr<WordRange> Range(long start, long end) override;

    // Building a document for a test.
    void AppendText(std::u16string_view text);
    MemoryField* AppendField(std::u16string_view code, std::u16string_view result,
                             std::u16string_view data = {});

    // The document as text: fields as "{code|result}", paragraph marks as "\r".
    std::u16string Dump() const;
    // The whole text without field marks (Range.Text of the content).
    std::u16string Text() const;
    // What a reader sees: the text with the fields' results and without their codes.
    std::u16string Shown() const;
    const std::vector<MemoryUnit>& Units() const { return m_state->units; }
    const std::shared_ptr<MemoryState>& State() const { return m_state; }

    // WordFields
    int Count() const override;
    WordField* Item(int index) override;
    WordField* Add(WordRange& range, int type, std::u16string_view text,
                   bool preserveFormatting) override;

    // Word's field type of a code (its first word).
    static int TypeOfCode(std::u16string_view code);

private:
    // A new field object for the marks of `id`.
    MemoryField* NewField(int id);

    std::shared_ptr<MemoryState> m_state;
    int m_nextId = 1;
};

class MemorySelection final : public WordSelection {
public:
    explicit MemorySelection(MemoryDocument& document);
    WordDocument& Document() override { return m_document; }
    long Start() const override { return m_range.Start(); }
    long End() const override { return m_range.End(); }
    std::unique_ptr<WordRange> Range() override;
    void Collapse(bool toEnd) override { m_range.Collapse(toEnd); }
    void Set(long start, long end) { m_range.Set(start, end); }

private:
    MemoryDocument& m_document;
    MemoryRange m_range;
};

class MemoryApplication final : public WordApplication {
public:
    // Without a document until Open.
    MemoryApplication() = default;
    void Open(MemoryDocument& document);
    void Close() { m_selection.reset(); }

    WordSelection* Selection() override { return m_selection.get(); }
    void SetStatusBar(std::u16string_view text) override { m_status.emplace_back(text); }

    MemorySelection& Sel() { return *m_selection; }
    const std::vector<std::u16string>& StatusTexts() const { return m_status; }
    std::u16string LastStatus() const { return m_status.empty() ? u"" : m_status.back(); }

private:
    std::unique_ptr<MemorySelection> m_selection;
    std::vector<std::u16string> m_status;
};

} // namespace vellox::test
