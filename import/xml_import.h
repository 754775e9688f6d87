// Bibliant - personal reference manager.
// The record reader shared by the EndNote and Reference Manager XML importers. Both formats
// hold one <record> per reference with a ref-type tag that names its type; the reader keeps
// the text gathered since the last opening tag of a field and acts on the closing tags the
// format lists. A format is described by its tables (XmlFormat); everything else - record
// boundaries, the database folder, link addresses, the application check - is the same.
#pragma once

#include "import/import_job.h"
#include "store/CTitle.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vellox {

enum class XmlFieldAction {
    Set,          // SetFieldQuiet(field, text)
    AddAuthors,   // the names of the text added to the title's authors
    Link,         // the link address of the text (LinkAddress) set as the field
    AppendToNotes // the text added to the Notes after a blank line
};

// What a closing tag does for each of the three kinds; an empty field name: the kind
// ignores the tag.
struct XmlFieldRule {
    std::u16string_view closingTag; // "/title"; compared without regard to case
    XmlFieldAction action;
    std::u16string_view article;
    std::u16string_view book;
    std::u16string_view thesis;
};

struct XmlFormat {
    std::u16string_view defaultFolder; // "EndNote\" - used until a database element names one
    int wrongApplicationMessage;       // told when the source application is another one
    // Whether a tag opens a field (its text starts afresh).
    bool (*isOpeningTag)(std::u16string_view tag);
    // The record of a type name; nullptr for types the format does not import.
    std::unique_ptr<CTitle> (*createTitle)(std::u16string_view typeName);
    // The application named by the text of a source-app element, and whether it is the
    // format's own.
    std::u16string (*applicationName)(std::u16string_view text);
    bool (*isOwnApplication)(std::u16string_view name);
    std::span<const XmlFieldRule> fields;
};

// Reads the job's file (inside the common frame of import_file.h) and returns the number of
// titles stored. A file from another application ends the run with the format's message
// (plus "\nIt seems to have been produced by <name>" when it names one); titles stored
// before that stay stored.
std::uint32_t RunXmlImport(ImportJob& job, const XmlFormat& format);

// The folder named by the text of a database element: its last path component, cut before
// the extension, trimmed to word characters and title-cased ("RefLib test library.enl" gives
// "RefLib Test Library"); empty when nothing is left.
std::u16string DatabaseFolderName(std::u16string_view text);

// The PDF path of a link: "%5C" and "%20" decoded, trimmed, without a leading "file://"
// (any case). Web links stay whole.
std::u16string LinkAddress(std::u16string_view text);

} // namespace vellox
