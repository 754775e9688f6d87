// Bibliant - personal reference manager.
// Fuzz target: the .docx field reader and its edits. The input is a main document part
// (word/document.xml). Whatever it holds, every field's marks lie in order inside the text,
// its code, result and data can be read, and after its result and data are rewritten the
// position index kept through the edits equals a fresh one, and the document written out
// reads back with the same positions and fields. (Its text may differ:
// the XML reader turns a carriage return written out into a line feed.)
#include "addin/docx_document.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    auto document = vellox::DocxDocument::FromDocumentXml(xml);
    if (!document) {
        return 0;
    }
    const long length = document->Length();
    vellox::WordFields& fields = document->Fields();
    long previous = -1;
    for (int i = 1; i <= fields.Count(); ++i) {
        vellox::WordField& field = *fields.Item(i);
        const auto code = field.CodeRange();
        const auto result = field.ResultRange();
        if (code->Start() <= previous || code->Start() > code->End() ||
            code->End() > result->Start() || result->Start() > result->End() ||
            result->End() >= length) {
            std::abort();
        }
        previous = code->Start();
        (void)field.Type();
        (void)field.Code();
        (void)field.Result();
        (void)field.Data();
    }
    if (fields.Count() > 0) {
        vellox::WordField& field = *fields.Item(1);
        field.SetResult(u"(Author, 2001)\rsecond");
        field.SetData(u"<TitleRECS>\n<TitleREC>\nBook\nü\n</TitleREC>");
        field.SetCode(u"ADDIN BLNT Field \\* MERGEFORMAT ");
    } else {
        document->Range(length / 2, length / 2)
            ->InsertRichText(u"{\\rtf1 {\\b a}\\tab b\\line c\\par d}");
    }
    // The index kept through the edits is the one the edited XML gives.
    if (!document->IndexMatchesXml()) {
        std::abort();
    }
    auto again = vellox::DocxDocument::FromDocumentXml(document->DocumentXml());
    if (!again || again->Length() != document->Length() ||
        again->Fields().Count() != document->Fields().Count()) {
        std::abort();
    }
    return 0;
}
