// Bibliant - personal reference manager.
// The one table of import sources: the names the dialog lists and the worker dispatches on,
// their importers, file chooser filters and help texts, and which sources each of the main
// window's import commands offers. The dialog logic, the worker and the command line all
// read it.
#pragma once

#include "import/import_job.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

using Importer = std::uint32_t (*)(ImportJob& job);

struct ImportSource {
    std::u16string_view name;             // "EndNote", "Medlars", ...
    Importer importer;                    // nullptr: not available in this version
    std::u16string_view filterName;       // "XML Files (*.xml)"; empty: no file is chosen
    std::u16string_view defaultExtension; // "xml"; empty: no file is chosen
    int helpMessage;                      // number of the help text, 0 for `helpText`
    std::u16string_view helpText;
};

inline constexpr char16_t kSourceEndNote[] = u"EndNote";
inline constexpr char16_t kSourceProCite[] = u"ProCite";
inline constexpr char16_t kSourceReferenceManager[] = u"Reference Manager";
inline constexpr char16_t kSourceMedlars[] = u"Medlars";
inline constexpr char16_t kSourceWebOfScience[] = u"Web of Science/Knowledge";
inline constexpr char16_t kSourceTextFile[] = u"Text File";
inline constexpr char16_t kSourcePdf[] = u"Pdf";
inline constexpr char16_t kSourcePdfFolder[] = u"Pdf Folder";
inline constexpr char16_t kSourcePdfComputer[] = u"Pdf (Entire Computer)";

// The two templates the text-file import offers, in this order.
inline constexpr std::u16string_view kTextFileTemplates[] = {
    u"#.Surname_AB.Title.Journal.Year;Volume:Pages.",
    u"# Surname_AB.Title.Journal Year;Volume(Issue):Pages.",
};

// Every source, in the order in which the worker tests the names.
std::span<const ImportSource> ImportSources();
// The source of `name` (case ignored); nullptr for an unknown name.
const ImportSource* FindImportSource(std::u16string_view name);
// The sources offered by the import command with `modeWord` (case ignored), in order; empty
// for an unknown word.
std::vector<const ImportSource*> SourcesForMode(std::u16string_view modeWord);
// The help text of a source, and the same as the rich text the dialog shows (its line ends as
// line breaks).
std::u16string SourceHelpText(const ImportSource& source);
std::u16string SourceHelpRtf(const ImportSource& source);
// The file chooser's filter, "Name|*.ext" (empty when the source chooses no file).
std::u16string SourceFileFilter(const ImportSource& source);

// The worker's dispatch: runs the importer of the job's source and returns the number of
// titles stored. A source without an importer in this version says so and stores nothing.
std::uint32_t RunImporter(ImportJob& job);

} // namespace vellox
