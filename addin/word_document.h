// Bibliant - personal reference manager.
// The word processor as the citation commands see it: a document with fields and ranges, the
// selection and the status bar. The operations and their results are those of Word's object
// model (Fields.Count/Item/Add, Field.Type/Code/Result/Data/ShowCodes/Delete, Range.Text/Start/
// End/Font/ParagraphFormat/InsertFile/Delete/Collapse, Selection, StatusBar); DocxDocument
// provides them over .docx files.
//
// Positions count as Word counts them: every character of the text is one position (a
// character outside the first plane is two, as in UTF-16), a paragraph mark, a tab and a line
// break are one each, and a field adds one position for its begin mark, one for its separator
// and one for its end mark. A field whose begin mark is at position p has its code at
// [p + 1, separator) and its result at [separator + 1, end mark). Nested fields count inside
// the code or result that holds them.
//
// Ranges are live, as in Word: an edit before or inside a range moves or resizes it, so a
// range taken before an edit still covers the same text afterwards. A range whose text is
// deleted collapses to the place where the text was.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace vellox {

// Word's field-type numbers (WdFieldType) that the commands use. A field's type follows from
// the first word of its code ("ADDIN" is kWordFieldAddin, "QUOTE" kWordFieldQuote); a code
// whose first word is no field name Word knows is kWordFieldEmpty.
enum WordFieldType : int {
    kWordFieldEmpty = -1,
    kWordFieldQuote = 35,
    kWordFieldAddin = 81,
};

// Range.Delete's unit (WdUnits).
enum WordUnit : int { kWordUnitCharacter = 1 };

// A font as Range.Font gives it: the name and the size in points. An empty name or a size of
// 0 stands for "mixed or unknown" and changes nothing when set.
struct WordFont {
    std::u16string name;
    double size = 0;
    bool operator==(const WordFont&) const = default;
};

// The paragraph formatting of a range, as a snapshot to put on another range. Its content is
// the implementation's own (for .docx, the w:pPr element of the first paragraph).
struct WordParagraphFormat {
    std::string properties;
    bool operator==(const WordParagraphFormat&) const = default;
};

class WordRange {
public:
    virtual ~WordRange() = default;

    virtual long Start() const = 0;
    virtual long End() const = 0;
    // The text: field marks are left out, paragraph marks read "\r", tabs "\t", line breaks
    // "\v" (as Word's Range.Text).
    virtual std::u16string Text() const = 0;
    // Replaces the range's text by plain text, formatted as the first replaced character; the
    // range then covers the new text.
    virtual bool SetText(std::u16string_view text) = 0;

    virtual WordFont Font() const = 0;
    virtual bool SetFont(const WordFont& font) = 0;
    virtual WordParagraphFormat ParagraphFormat() const = 0;
    virtual bool SetParagraphFormat(const WordParagraphFormat& format) = 0;

    // Replaces the range by rich text (RTF: bold, italic, underline, superscript, font, size,
    // colour, paragraphs, line breaks, tabs); the range then covers what was inserted. Word's
    // InsertFile ends what it inserts with a paragraph mark of its own, which callers then
    // delete; these implementations add none, so callers have nothing to remove. A last
    // paragraph of the rich text that is closed by "\par" ends without a paragraph mark too.
    virtual bool InsertRichText(std::u16string_view rtf) = 0;
    // Range.InsertFile for a rich-text file (8-bit RTF, code page 1252): reads the file and
    // calls InsertRichText. False when the file cannot be read.
    virtual bool InsertFile(const std::filesystem::path& file);

    // Range.Delete: a range that is not collapsed loses its text (count is then ignored); a
    // collapsed one loses `count` units after it. Field marks are deleted only with their
    // whole field.
    virtual bool Delete(int unit = kWordUnitCharacter, int count = 1) = 0;
    // Collapses to the end (toEnd) or the start.
    virtual void Collapse(bool toEnd) = 0;
};

class WordField {
public:
    virtual ~WordField() = default;

    virtual int Type() const = 0;
    // The code text (Field.Code.Text), without the field marks.
    virtual std::u16string Code() const = 0;
    // Replaces the code text; the type follows the new code.
    virtual bool SetCode(std::u16string_view code) = 0;
    virtual std::unique_ptr<WordRange> CodeRange() = 0;

    // The result text (Field.Result.Text).
    virtual std::u16string Result() const = 0;
    // Replaces the result by plain text.
    virtual bool SetResult(std::u16string_view text) = 0;
    virtual std::unique_ptr<WordRange> ResultRange() = 0;

    // The private data of an ADDIN field (Field.Data); empty for other fields.
    virtual std::u16string Data() const = 0;
    // False for a field that is not of type ADDIN.
    virtual bool SetData(std::u16string_view data) = 0;

    virtual bool ShowCodes() const = 0;
    virtual void SetShowCodes(bool show) = 0;

    // Removes the field with its code and result; the object must not be used afterwards.
    virtual bool Delete() = 0;
};

// The fields of a document in document order (a nested field comes after the field that holds
// it). The field objects belong to the document and stay valid until they are deleted or the
// document goes, also when other fields are added or deleted.
class WordFields {
public:
    virtual ~WordFields() = default;
    virtual int Count() const = 0;
    // 1-based, as Word counts; null outside 1..Count().
    virtual WordField* Item(int index) = 0;
    // Fields.Add: puts a new field in place of `range` (a collapsed range inserts). With
    // kWordFieldEmpty the code is `text` as it stands, and the result is what Word shows for
    // it: for QUOTE "x", the text x. With preserveFormatting the code gets " \* MERGEFORMAT"
    // when it has no switch yet (Word's behaviour). Null on failure.
    virtual WordField* Add(WordRange& range, int type, std::u16string_view text,
                           bool preserveFormatting) = 0;
};

class WordDocument {
public:
    virtual ~WordDocument() = default;
    virtual WordFields& Fields() = 0;
    // The whole main text.
    virtual std::unique_ptr<WordRange> Content() = 0;
    // A range of the main text; positions are clamped to the text.
    virtual std::unique_ptr<WordRange> Range(long start, long end) = 0;
};

// The insertion point or selection of the word processor.
class WordSelection {
public:
    virtual ~WordSelection() = default;
    virtual WordDocument& Document() = 0;
    virtual long Start() const = 0;
    virtual long End() const = 0;
    virtual std::unique_ptr<WordRange> Range() = 0;
    virtual void Collapse(bool toEnd) = 0;
};

// The word processor's application object.
class WordApplication {
public:
    virtual ~WordApplication() = default;
    // Null when no document is open.
    virtual WordSelection* Selection() = 0;
    virtual void SetStatusBar(std::u16string_view text) = 0;
};

} // namespace vellox
