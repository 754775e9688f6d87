// Bibliant - personal reference manager.
// The in-memory document of the citation command tests.
#include "addin/memory_document.h"

#include "styles/rtf.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <optional>

namespace vellox::test {

using Kind = MemoryUnit::Kind;

// ---- State ------------------------------------------------------------------------------------

void MemoryState::Replace(long start, long end, std::vector<MemoryUnit> replacement) {
    // Every live span is moved before the units change, using only start, end and delta. Delta is
    // the change in length: replacing [0, 3) by four units gives +1.
    const long inserted = static_cast<long>(replacement.size());
    const long delta = inserted - (end - start);
    const bool pureInsert = start == end;
    for (Span* span : spans) {
        // A cursor collapsed exactly at a pure insertion jumps past the new units, as a caret does
        // after typing. For example, a cursor at 1 with 13 units inserted there ends at 14.
        if (span->cursor && pureInsert && span->start == start && span->end == start) {
            span->start = span->end = start + inserted;
            continue;
        }
        const long oldStart = span->start;
        const long oldEnd = span->end;
        // A start at or before the edit stays put. A start at or after the replaced units shifts
        // by delta. A start inside them snaps to the edit's start.
        if (oldStart <= start) {
            span->start = oldStart;
        } else if (oldStart >= end) {
            span->start = oldStart + delta;
        } else {
            span->start = start;
        }
        // An end before the edit stays put, and so does one exactly at start when units are
        // replaced. On a pure insertion, a range ending at the insertion point, even a collapsed
        // non-cursor one, grows over the new units: [4, 4] with three units inserted at 4 becomes
        // [4, 7]. An end inside the replaced units moves to the end of the replacement.
        if (oldEnd < start || (oldEnd == start && !pureInsert)) {
            span->end = oldEnd;
        } else if (oldEnd >= end) {
            span->end = oldEnd + delta;
        } else {
            span->end = start + inserted;
        }
    }
    // Erase, then insert at the same index; start and end must already lie within [0, Size()].
    units.erase(units.begin() + start, units.begin() + end);
    units.insert(units.begin() + start, std::make_move_iterator(replacement.begin()),
                 std::make_move_iterator(replacement.end()));
}

// A linear scan that returns the first match, so with duplicate ids the earliest mark wins. It
// returns -1 when the field has no mark of that kind, which callers treat as a missing field.
long MemoryState::Find(Kind kind, int field) const {
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i].kind == kind && units[i].field == field) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// Only marks inside the range are checked, and each mark's begin and end must both lie in [start,
// end). A mark whose partner is gone gives -1, below any non-negative start, so it counts as cut.
// In "ab{PAGE|1}", [1, 5) holds the begin mark at 2 but the end mark sits at 9, so the result is
// true.
bool MemoryState::CutsField(long start, long end) const {
    for (long i = start; i < end; ++i) {
        const MemoryUnit& unit = units[static_cast<size_t>(i)];
        if (unit.kind == Kind::Char) {
            continue;
        }
        const long begin = Find(Kind::Begin, unit.field);
        const long last = Find(Kind::End, unit.field);
        if (begin < start || last >= end) {
            return true;
        }
    }
    return false;
}

// Prefers the first character in the range and passes over field marks. Failing that, it takes the
// unit just before start, which may itself be a mark. Otherwise, only when start is 0 in a
// non-empty document, it takes the unit at start.
const MemoryUnit* MemoryState::FormatAt(long start, long end) const {
    for (long i = start; i < end && i < Size(); ++i) {
        if (units[static_cast<size_t>(i)].kind == Kind::Char) {
            return &units[static_cast<size_t>(i)];
        }
    }
    if (start > 0 && start <= Size()) {
        return &units[static_cast<size_t>(start - 1)];
    }
    if (start < Size()) {
        return &units[static_cast<size_t>(start)];
    }
    return nullptr;
}

std::vector<MemoryUnit> MemoryState::Chars(std::u16string_view text, const MemoryUnit* format,
                                           const WordFont& fallback) {
    // Each unit is a Char with field 0. The paragraph format is copied only from a format unit;
    // with a null format it stays empty and only the fallback font applies.
    std::vector<MemoryUnit> chars;
    for (const char16_t c : text) {
        MemoryUnit unit;
        unit.ch = c;
        unit.font = format ? format->font : fallback;
        if (format) {
            unit.paragraph = format->paragraph;
        }
        chars.push_back(std::move(unit));
    }
    return chars;
}

// ---- Ranges -----------------------------------------------------------------------------------

MemoryRange::MemoryRange(std::shared_ptr<MemoryState> state, long start, long end, bool cursor)
    : m_state(std::move(state)) {
    // The span is registered by address so that Replace can move it; copying is deleted, which
    // keeps that address fixed for the range's whole life.
    m_span.cursor = cursor;
    // Clamping happens before registration, so the registered span always lies inside the
    // document.
    Set(start, end);
    m_state->spans.insert(&m_span);
}

MemoryRange::~MemoryRange() {
    // Unregistering keeps Replace from writing through the span of a destroyed range.
    m_state->spans.erase(&m_span);
}

void MemoryRange::Set(long start, long end) {
    const long size = m_state->Size();
    // Start is clamped into [0, Size()] and end into [start, Size()], so a reversed request
    // becomes empty and an overlong one is cut short. For example, Range(11, 40) on 14 units gives
    // [11, 14].
    m_span.start = std::clamp(start, 0L, size);
    m_span.end = std::clamp(end, m_span.start, size);
}

std::u16string MemoryRange::Text() const {
    std::u16string text;
    // Field marks add nothing, so a field's code and result text run together with no separator
    // between them.
    for (long i = m_span.start; i < m_span.end; ++i) {
        const MemoryUnit& unit = m_state->units[static_cast<size_t>(i)];
        if (unit.kind == Kind::Char) {
            text += unit.ch;
        }
    }
    return text;
}

bool MemoryRange::SetText(std::u16string_view text) {
    const long start = m_span.start;
    const long end = m_span.end;
    // Refuses, changing nothing, when the range would split a field; replacing whole fields, marks
    // and all, is allowed.
    if (m_state->CutsField(start, end)) {
        return false;
    }
    // The formatting is read before the replacement, from the first replaced character or the unit
    // before the insertion point.
    std::vector<MemoryUnit> chars =
        MemoryState::Chars(text, m_state->FormatAt(start, end), m_state->defaultFont);
    const long size = static_cast<long>(chars.size());
    m_state->Replace(start, end, std::move(chars));
    // Set again because Replace moves a collapsed cursor range past the new text. Afterwards the
    // range covers exactly the new text.
    Set(start, start + size);
    return true;
}

WordFont MemoryRange::Font() const {
    // Merges the fonts of the characters in the range: a name that differs anywhere becomes empty
    // and a size that differs becomes 0. With no characters, it returns the formatting an
    // insertion there would take.
    std::optional<WordFont> font;
    for (long i = m_span.start; i < m_span.end; ++i) {
        const MemoryUnit& unit = m_state->units[static_cast<size_t>(i)];
        if (unit.kind != Kind::Char) {
            continue;
        }
        if (!font) {
            font = unit.font;
            continue;
        }
        if (font->name != unit.font.name) {
            font->name.clear();
        }
        if (font->size != unit.font.size) {
            font->size = 0;
        }
    }
    if (font) {
        return *font;
    }
    const MemoryUnit* format = m_state->FormatAt(m_span.start, m_span.end);
    return format ? format->font : m_state->defaultFont;
}

bool MemoryRange::SetFont(const WordFont& font) {
    // Applies to marks as well as characters. An empty name, or a size of 0 or less, leaves that
    // part of each font unchanged, and the call succeeds even on an empty range.
    for (long i = m_span.start; i < m_span.end; ++i) {
        MemoryUnit& unit = m_state->units[static_cast<size_t>(i)];
        if (!font.name.empty()) {
            unit.font.name = font.name;
        }
        if (font.size > 0) {
            unit.font.size = font.size;
        }
    }
    return true;
}

WordParagraphFormat MemoryRange::ParagraphFormat() const {
    const MemoryUnit* format = m_state->FormatAt(m_span.start, m_span.end);
    // Read from the unit FormatAt chooses, so a range with mixed formats reports its first
    // character's paragraph format.
    return WordParagraphFormat{format ? format->paragraph : std::string()};
}

bool MemoryRange::SetParagraphFormat(const WordParagraphFormat& format) {
    // Every unit in the range, marks included, takes the properties string unchanged.
    for (long i = m_span.start; i < m_span.end; ++i) {
        m_state->units[static_cast<size_t>(i)].paragraph = format.properties;
    }
    return true;
}

bool MemoryRange::InsertRichText(std::u16string_view rtf) {
    const long start = m_span.start;
    const long end = m_span.end;
    if (m_state->CutsField(start, end)) {
        return false;
    }
    // Base font and paragraph format come from the surrounding text; the RTF overrides only the
    // size and the bold, italic and superscript flags.
    const MemoryUnit* format = m_state->FormatAt(start, end);
    const WordFont base = format ? format->font : m_state->defaultFont;
    const std::string paragraph = format ? format->paragraph : std::string();
    const RtfDocument document = ParseRtf(rtf);
    std::vector<MemoryUnit> units;
    auto add = [&](char16_t c, const RtfFormat& run) {
        MemoryUnit unit;
        unit.ch = c;
        unit.font = base;
        // RTF font sizes count half points, so \fs20 gives size 10; a size of 0 keeps the base
        // size.
        if (run.fontSize > 0) {
            unit.font.size = run.fontSize / 2.0;
        }
        unit.paragraph = paragraph;
        unit.rich = true;
        unit.bold = run.bold;
        unit.italic = run.italic;
        unit.superscript = run.superscript;
        units.push_back(std::move(unit));
    };
    // Paragraphs are joined by '\r' placed only between them, so no paragraph mark follows the
    // last one. Each line-break run becomes one '\v', and its text is not added.
    for (size_t p = 0; p < document.paragraphs.size(); ++p) {
        if (p > 0) {
            add(u'\r', RtfFormat{});
        }
        for (const RtfRun& run : document.paragraphs[p].runs) {
            if (run.lineBreak) {
                add(u'\v', run.format);
                continue;
            }
            for (const char16_t c : run.text) {
                add(c, run.format);
            }
        }
    }
    const long size = static_cast<long>(units.size());
    m_state->Replace(start, end, std::move(units));
    Set(start, start + size);
    // Each inserted RTF string is recorded in order, so tests can inspect what was inserted.
    m_state->richTexts.emplace_back(rtf);
    return true;
}

// A collapsed range deletes count units forward, clamped to the document end, and a negative count
// deletes nothing. A non-collapsed range deletes itself and ignores count.
bool MemoryRange::Delete(int /*unit*/, int count) {
    long start = m_span.start;
    long end = m_span.end;
    if (start == end) {
        end = std::min(start + std::max(count, 0), m_state->Size());
    }
    // Every character, and the marks of the fields that lie wholly inside; from the back.
    std::vector<long> removed;
    // Indices are gathered against the unchanged document, so the field checks see every mark in
    // place.
    for (long i = start; i < end; ++i) {
        const MemoryUnit& unit = m_state->units[static_cast<size_t>(i)];
        if (unit.kind != Kind::Char) {
            const long begin = m_state->Find(Kind::Begin, unit.field);
            const long last = m_state->Find(Kind::End, unit.field);
            // A mark is kept when its field reaches outside the range. Deleting [1, 14) of
            // "ab{PAGE|1}cd{PAGE|2}" removes the whole first field but keeps the second field's
            // begin mark, giving "a{AGE|2}".
            if (begin < start || last >= end) {
                continue;
            }
        }
        removed.push_back(i);
    }
    // Removing from the highest index down keeps the lower stored indices valid. Each single
    // removal also moves every live span, this range included.
    for (auto i = removed.rbegin(); i != removed.rend(); ++i) {
        m_state->Replace(*i, *i + 1, {});
    }
    return true;
}

void MemoryRange::Collapse(bool toEnd) {
    if (toEnd) {
        m_span.start = m_span.end;
    } else {
        m_span.end = m_span.start;
    }
}

// ---- Fields -----------------------------------------------------------------------------------

bool MemoryField::Marks(long& begin, long& separator, long& end) const {
    // Finds the first mark of each kind for the id. The result is valid only when all three marks
    // are present in begin, separator, end order. After Delete, or a cut that removed a mark, the
    // methods below refuse or return empty.
    begin = m_state->Find(Kind::Begin, m_id);
    separator = m_state->Find(Kind::Separator, m_id);
    end = m_state->Find(Kind::End, m_id);
    return begin >= 0 && separator > begin && end > separator;
}

int MemoryField::Type() const {
    return MemoryDocument::TypeOfCode(Code());
}

std::u16string MemoryField::Code() const {
    long begin, separator, end;
    if (!Marks(begin, separator, end)) {
        return {};
    }
    // Uses a temporary range that is registered and unregistered within this call; Text skips the
    // marks of fields nested in the code.
    return MemoryRange(m_state, begin + 1, separator).Text();
}

bool MemoryField::SetCode(std::u16string_view code) {
    long begin, separator, end;
    // Refuses when the field is gone or when its code holds part of another field.
    if (!Marks(begin, separator, end) || m_state->CutsField(begin + 1, separator)) {
        return false;
    }
    std::vector<MemoryUnit> chars =
        MemoryState::Chars(code, m_state->FormatAt(begin + 1, separator), m_state->defaultFont);
    m_state->Replace(begin + 1, separator, std::move(chars));
    // Data belongs only to ADDIN fields, so it is dropped when the new code gives another type;
    // Type reads the code just written.
    if (Type() != kWordFieldAddin) {
        m_data.clear();
    }
    return true;
}

std::unique_ptr<WordRange> MemoryField::CodeRange() {
    long begin, separator, end;
    if (!Marks(begin, separator, end)) {
        return nullptr;
    }
    // Returns a live range, which later edits move like any other.
    return std::make_unique<MemoryRange>(m_state, begin + 1, separator);
}

std::u16string MemoryField::Result() const {
    long begin, separator, end;
    if (!Marks(begin, separator, end)) {
        return {};
    }
    return MemoryRange(m_state, separator + 1, end).Text();
}

bool MemoryField::SetResult(std::u16string_view text) {
    std::unique_ptr<WordRange> result = ResultRange();
    // False when the field is gone or when the new text would cut a nested field; the field's own
    // marks stay around the replaced result.
    return result && result->SetText(text);
}

std::unique_ptr<WordRange> MemoryField::ResultRange() {
    long begin, separator, end;
    if (!Marks(begin, separator, end)) {
        return nullptr;
    }
    return std::make_unique<MemoryRange>(m_state, separator + 1, end);
}

bool MemoryField::SetData(std::u16string_view data) {
    long begin, separator, end;
    // Accepted only while the field's current code is ADDIN, so a QUOTE field refuses data until
    // SetCode changes its first word.
    if (!Marks(begin, separator, end) || Type() != kWordFieldAddin) {
        return false;
    }
    m_data = data;
    return true;
}

bool MemoryField::Delete() {
    long begin, separator, end;
    if (!Marks(begin, separator, end)) {
        return false;
    }
    // Removes everything from the begin mark through the end mark inclusive. The object stays in
    // the map with no marks, so it is no longer counted and refuses later changes.
    m_state->Replace(begin, end + 1, {});
    return true;
}

// ---- Document ---------------------------------------------------------------------------------

MemoryDocument::MemoryDocument() : m_state(std::make_shared<MemoryState>()) {}

std::unique_ptr<WordRange> MemoryDocument::Content() {
    return std::make_unique<MemoryRange>(m_state, 0, m_state->Size());
}

MemoryDocument::~MemoryDocument() {
    // The state owns the field objects, and each field holds a shared pointer back to the state.
    // Clearing the map breaks that cycle so both can be freed, while ranges still held elsewhere
    // keep the state alive.
    m_state->fields.clear();
}

std::unique_ptr<WordRange> MemoryDocument::Range(long start, long end) {
    return std::make_unique<MemoryRange>(m_state, start, end);
}

void MemoryDocument::AppendText(std::u16string_view text) {
    const long size = m_state->Size();
    // A pure insertion at the end in the default font with an empty paragraph format; a cursor
    // sitting at the end moves past the new text.
    m_state->Replace(size, size, MemoryState::Chars(text, nullptr, m_state->defaultFont));
}

MemoryField* MemoryDocument::NewField(int id) {
    auto field = std::make_unique<MemoryField>(m_state, id);
    MemoryField* pointer = field.get();
    // Assigning by id destroys any earlier object with the same id; ids drawn from m_nextId are
    // unique within one document.
    m_state->fields[id] = std::move(field);
    return pointer;
}

MemoryField* MemoryDocument::AppendField(std::u16string_view code, std::u16string_view result,
                                         std::u16string_view data) {
    // Builds the units of "{code|result}". The three marks share the id and default font and
    // differ only in kind, which is why one mark value is reused.
    const int id = m_nextId++;
    std::vector<MemoryUnit> units;
    MemoryUnit mark;
    mark.font = m_state->defaultFont;
    mark.field = id;
    mark.kind = Kind::Begin;
    units.push_back(mark);
    for (MemoryUnit& unit : MemoryState::Chars(code, nullptr, m_state->defaultFont)) {
        units.push_back(std::move(unit));
    }
    mark.kind = Kind::Separator;
    units.push_back(mark);
    for (MemoryUnit& unit : MemoryState::Chars(result, nullptr, m_state->defaultFont)) {
        units.push_back(std::move(unit));
    }
    mark.kind = Kind::End;
    units.push_back(mark);
    const long size = m_state->Size();
    m_state->Replace(size, size, std::move(units));
    MemoryField* field = NewField(id);
    // Data is set only when given, and SetData still refuses it unless the code is ADDIN.
    if (!data.empty()) {
        field->SetData(data);
    }
    return field;
}

std::u16string MemoryDocument::Dump() const {
    std::u16string text;
    for (const MemoryUnit& unit : m_state->units) {
        switch (unit.kind) {
        case Kind::Char:
            text += unit.ch;
            break;
        case Kind::Begin:
            text += u'{';
            break;
        case Kind::Separator:
            text += u'|';
            break;
        case Kind::End:
            text += u'}';
            break;
        }
    }
    return text;
}

std::u16string MemoryDocument::Text() const {
    return MemoryRange(m_state, 0, m_state->Size()).Text();
}

std::u16string MemoryDocument::Shown() const {
    std::u16string text;
    // codes is a stack with one entry per open field, true while that field's code part is being
    // read.
    int inCode = 0; // fields whose code holds this position
    std::vector<bool> codes;
    // For "{A{B|x}|y}" only y is shown: x lies in the result of a field nested inside the outer
    // code, and that outer code still counts in inCode.
    for (const MemoryUnit& unit : m_state->units) {
        switch (unit.kind) {
        case Kind::Char:
            if (inCode == 0) {
                text += unit.ch;
            }
            break;
        case Kind::Begin:
            codes.push_back(true);
            ++inCode;
            break;
        case Kind::Separator:
            if (!codes.empty() && codes.back()) {
                codes.back() = false;
                --inCode;
            }
            break;
        case Kind::End:
            if (!codes.empty()) {
                // A field closed without a separator was still in its code, so it leaves the count
                // here.
                inCode -= codes.back() ? 1 : 0;
                codes.pop_back();
            }
            break;
        }
    }
    return text;
}

int MemoryDocument::Count() const {
    // Counts begin marks, so a field object whose marks are gone is not counted.
    return static_cast<int>(
        std::count_if(m_state->units.begin(), m_state->units.end(),
                      [](const MemoryUnit& u) { return u.kind == Kind::Begin; }));
}

WordField* MemoryDocument::Item(int index) {
    int seen = 0;
    for (const MemoryUnit& unit : m_state->units) {
        // The index is 1-based in document order; an index of 0, a negative one or one past Count
        // gives null.
        if (unit.kind == Kind::Begin && ++seen == index) {
            return m_state->fields.at(unit.field).get();
        }
    }
    return nullptr;
}

int MemoryDocument::TypeOfCode(std::u16string_view code) {
    const std::u16string trimmed = Trim(code);
    // Takes the first word, up to a space or tab, of the trimmed code and compares it
    // case-insensitively; "  Quote x" gives quote. With no space or tab, the whole trimmed code is
    // the word.
    const std::u16string word = FoldCase(trimmed.substr(0, trimmed.find_first_of(u" \t")));
    static const std::pair<std::u16string_view, int> kTypes[] = {
        {u"addin", kWordFieldAddin},
        {u"quote", kWordFieldQuote},
        {u"page", 33},
        {u"ref", 3},
        {u"hyperlink", 88},
        {u"seq", 12},
        {u"date", 31},
        {u"toc", 13},
    };
    for (const auto& [name, type] : kTypes) {
        if (word == name) {
            return type;
        }
    }
    // Any other first word, an empty code included, maps to the empty type.
    return kWordFieldEmpty;
}

WordField* MemoryDocument::Add(WordRange& range, int type, std::u16string_view text,
                               bool preserveFormatting) {
    // Only ranges of this in-memory kind are accepted; any other range gives null.
    auto* memoryRange = dynamic_cast<MemoryRange*>(&range);
    if (!memoryRange) {
        return nullptr;
    }
    std::u16string code;
    // ADDIN and QUOTE put their keyword before text. The empty type takes text as the whole code,
    // and any other type is refused.
    if (type == kWordFieldAddin) {
        code = u"ADDIN ";
    } else if (type == kWordFieldQuote) {
        code = u"QUOTE ";
    } else if (type != kWordFieldEmpty) {
        return nullptr;
    }
    code += text;
    // The MERGEFORMAT switch is added only when the code holds no backslash, so a code with any
    // switch already is left as it is.
    if (preserveFormatting && code.find(u'\\') == std::u16string::npos) {
        code += u" \\* MERGEFORMAT";
    }
    // What Word shows for QUOTE "x": x.
    std::u16string result;
    if (TypeOfCode(code) == kWordFieldQuote) {
        // The type is judged from the final code, so empty-type text beginning with QUOTE also
        // gets a result. The argument follows the keyword's five letters: a quoted argument gives
        // the text up to the next quote, or the rest when the quote is never closed; otherwise the
        // first word. QUOTE "{x y}" \* MERGEFORMAT gives {x y}.
        const std::u16string argument = Trim(Trim(code).substr(5));
        if (!argument.empty() && argument[0] == u'"') {
            result = argument.substr(1, argument.find(u'"', 1) - 1);
        } else {
            result = argument.substr(0, argument.find(u' '));
        }
    }
    const long start = memoryRange->Start();
    const long end = memoryRange->End();
    // The check comes before an id is taken, so a refused Add uses no id and changes nothing.
    if (m_state->CutsField(start, end)) {
        return nullptr;
    }
    const MemoryUnit* format = m_state->FormatAt(start, end);
    MemoryUnit mark;
    // The marks, code and result all take the formatting of the replaced text, or of the unit
    // before the insertion point.
    mark.font = format ? format->font : m_state->defaultFont;
    mark.paragraph = format ? format->paragraph : std::string();
    mark.field = m_nextId++;
    std::vector<MemoryUnit> units;
    mark.kind = Kind::Begin;
    units.push_back(mark);
    for (MemoryUnit& unit : MemoryState::Chars(code, format, m_state->defaultFont)) {
        units.push_back(std::move(unit));
    }
    mark.kind = Kind::Separator;
    units.push_back(mark);
    for (MemoryUnit& unit : MemoryState::Chars(result, format, m_state->defaultFont)) {
        units.push_back(std::move(unit));
    }
    mark.kind = Kind::End;
    units.push_back(mark);
    // The field replaces the range's contents, and a collapsed range makes this an insertion: 13
    // units inserted at 1 in "ab" move a cursor at 1 to 14.
    m_state->Replace(start, end, std::move(units));
    return NewField(mark.field);
}

// ---- Selection and application ----------------------------------------------------------------

MemorySelection::MemorySelection(MemoryDocument& document)
    : m_document(document), m_range(document.State(), 0, 0, true) {}

// Returns a fresh non-cursor range over the selection; the selection's own range was built as a
// cursor, so it still moves past text inserted at the caret.
std::unique_ptr<WordRange> MemorySelection::Range() {
    return std::make_unique<MemoryRange>(m_document.State(), Start(), End());
}

void MemoryApplication::Open(MemoryDocument& document) {
    // Replaces any earlier selection, which refers to document, so the document must outlive it or
    // Close must come first.
    m_selection = std::make_unique<MemorySelection>(document);
}

} // namespace vellox::test
