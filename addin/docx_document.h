// Bibliant - personal reference manager.
// The word-processor interface over .docx files: the main document part read into memory,
// its fields, live ranges and edits, and a save that rewrites only the changed part.
//
// Positions follow word_document.h. Text inside tracked deletions (w:del, w:moveFrom) is not
// part of the text here: it takes no positions and is left in place untouched, so positions
// equal those Word shows with the revisions accepted. A table row adds one position after
// the paragraph mark of its last cell (Word's end-of-row mark, read as "\a").
//
// The data of an ADDIN field lives where Word keeps it (w:fldData of the begin mark, base64
// of the UTF-16LE text) and, because LibreOffice drops w:fldData but keeps the instruction
// text, also as a copy after the field code: the marker kDocxDataMarker followed by the hex
// digits of the data's UTF-8 bytes. Code() never shows the copy; Data() reads w:fldData and
// falls back to the copy when w:fldData is gone.
#pragma once

#include "addin/word_document.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

// Put between a field's code and the hex copy of its data. It holds no hex digit after its
// first letter and never the word "Inline".
inline constexpr char16_t kDocxDataMarker[] = u"BLNTHEX:";

class DocxDocument final : public WordDocument {
public:
    // Reads a .docx package. Null with a message in `error` when the file cannot be read or
    // is not a word-processing package.
    static std::unique_ptr<DocxDocument> Open(const std::filesystem::path& file,
                                              std::u16string& error);
    // A new document of one empty paragraph.
    static std::unique_ptr<DocxDocument> CreateEmpty();
    // Reads a main document part alone (no package): for the fuzz target and tests. Null
    // when the XML does not parse.
    static std::unique_ptr<DocxDocument> FromDocumentXml(std::string_view xml);

    ~DocxDocument() override;
    DocxDocument(const DocxDocument&) = delete;
    DocxDocument& operator=(const DocxDocument&) = delete;

    // Writes the package to `file` through a temporary file in the same folder and a rename.
    // Every part but the main document is copied from the opened package as it was, and the
    // main document too when nothing was edited.
    bool Save(const std::filesystem::path& file, std::u16string& error);

    WordFields& Fields() override;
    std::unique_ptr<WordRange> Content() override;
    std::unique_ptr<WordRange> Range(long start, long end) override;

    // The whole text as Content()->Text() gives it.
    std::u16string Text();
    // The position just after the first occurrence of `text` in Text(), or -1.
    long FindText(std::u16string_view text);
    // The number of positions (Content()->End()).
    long Length();
    // The main document part as it would be saved.
    std::string DocumentXml() const;
    // True once an edit changed the main document part.
    bool Modified() const;
    // True when the position index, kept up to date edit by edit, equals one built afresh
    // from the XML (for tests).
    bool IndexMatchesXml();

    class Impl;

private:
    DocxDocument();
    std::unique_ptr<Impl> m_impl;
};

// One open document with its selection and status bar, as the citation commands see Word.
class DocxApplication final : public WordApplication {
public:
    explicit DocxApplication(std::unique_ptr<DocxDocument> document);
    ~DocxApplication() override;

    WordSelection* Selection() override;
    void SetStatusBar(std::u16string_view text) override;

    DocxDocument* Document() { return m_document.get(); }
    // Selects [start, end] (clamped to the text).
    void SetSelection(long start, long end);
    // The position just after the first occurrence of `text` in the document's text, or -1.
    long FindText(std::u16string_view text);

    // The texts the status bar was given, oldest first; each is also passed to the callback.
    const std::vector<std::u16string>& StatusTexts() const { return m_statusTexts; }
    void SetStatusCallback(std::function<void(std::u16string_view)> callback) {
        m_statusCallback = std::move(callback);
    }

private:
    class SelectionImpl;
    std::unique_ptr<DocxDocument> m_document;
    std::unique_ptr<SelectionImpl> m_selection;
    std::vector<std::u16string> m_statusTexts;
    std::function<void(std::u16string_view)> m_statusCallback;
};

} // namespace vellox
