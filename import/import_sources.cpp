// Bibliant - personal reference manager.
// The import sources and the worker's dispatch.
#include "import/import_sources.h"

#include "import/importers.h"
#include "import/pdf_sources.h"
#include "platform/messages.h"
#include "styles/text/string_tools.h"

#include <algorithm>

namespace vellox {
namespace {

// Every source in one table, in the order ImportSources returns and FindImportSource tests. The
// three PDF sources have no message number, so SourceHelpText uses their own text. The
// whole-computer entry has neither filter nor extension, so SourceFileFilter gives it no filter.
constexpr ImportSource kSources[] = {
    {kSourceEndNote, ImportEndNote, u"XML Files (*.xml)", u"xml", kMsgHelpEndNote, {}},
    {kSourceProCite, ImportProCite, u"Text Files (*.txt)", u"txt", kMsgHelpProCite, {}},
    {kSourceReferenceManager,
     ImportReferenceManager,
     u"XML Files (*.xml)",
     u"xml",
     kMsgHelpReferenceManager,
     {}},
    {kSourceMedlars, ImportMedlars, u"Text Files (*.txt)", u"txt", kMsgHelpMedlars, {}},
    {kSourceWebOfScience,
     ImportWebOfScience,
     u"Web of Knowledge Files (*.ciw)",
     u"ciw",
     kMsgHelpWebOfKnowledge,
     {}},
    {kSourceTextFile, ImportTextFile, u"Text Files (*.txt)", u"txt", kMsgHelpTextFile, {}},
    {kSourcePdf, ImportPdfFile, u"Pdf Files (*.pdf)", u"pdf", 0,
     u"Use this option to import a Pdf file into your library."},
    {kSourcePdfFolder, ImportPdfFolder, u"Pdf Files (*.pdf)", u"pdf", 0,
     u"Use this option to import a folder of Pdf files into your library.\r\n\r\nClick Browse and "
     u"select any one Pdf file from the folder you want to import and then click Start. This will "
     u"import all the Pdf files from that folder."},
    {kSourcePdfComputer,
     ImportAllDrives,
     {},
     {},
     0,
     u"Use this option to import all Pdf files from your computer into your library."},
};

// A command word and the up to three sources it offers; unused slots stay empty views and
// SourcesForMode skips them.
struct ImportMode {
    std::u16string_view word;
    std::u16string_view sources[3];
};

constexpr ImportMode kModes[] = {
    {u"EndNote", {kSourceEndNote, kSourceProCite, kSourceReferenceManager}},
    {u"MEDLARS", {kSourceMedlars}},
    {u"WEB", {kSourceWebOfScience}},
    {u"TEXT", {kSourceTextFile}},
    {u"pdffile", {kSourcePdf}},
    {u"pdffolder", {kSourcePdfFolder}},
    {u"pdfcomputer", {kSourcePdfComputer}},
};

} // namespace

std::span<const ImportSource> ImportSources() {
    return kSources;
}

const ImportSource* FindImportSource(std::u16string_view name) {
    for (const ImportSource& source : kSources) {
        if (EqualsNoCase(source.name, name)) {
            return &source;
        }
    }
    return nullptr;
}

std::vector<const ImportSource*> SourcesForMode(std::u16string_view modeWord) {
    std::vector<const ImportSource*> sources;
    for (const ImportMode& mode : kModes) {
        // Only the first mode whose word matches is used; the break below ends the search. Every
        // name in kModes is a name in kSources, so the pointers pushed are never null.
        if (!EqualsNoCase(mode.word, modeWord)) {
            continue;
        }
        for (std::u16string_view name : mode.sources) {
            if (!name.empty()) {
                sources.push_back(FindImportSource(name));
            }
        }
        break;
    }
    return sources;
}

std::u16string SourceHelpText(const ImportSource& source) {
    // A nonzero number goes to Message; with 0 the source's own helpText is used.
    return source.helpMessage != 0 ? Message(source.helpMessage) : std::u16string(source.helpText);
}

std::u16string SourceHelpRtf(const ImportSource& source) {
    // The text goes in as rich text: its line ends become line breaks (rich text ignores a
    // bare line end, which would run the paragraphs of a help text together) and the
    // characters that rich text reserves are escaped.
    const std::u16string text = SourceHelpText(source);
    std::u16string rtf = kRtfHeader;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            // A \r\n pair makes one break, and a lone \r or \n makes one too: "a\r\n\r\nb" becomes
            // "a\line \line b".
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
            rtf += u"\\line ";
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            rtf += u'\\';
            rtf += c;
        } else {
            rtf += c;
        }
    }
    return rtf + kRtfEnd;
}

std::u16string SourceFileFilter(const ImportSource& source) {
    // The extension alone decides. With it, EndNote gives "XML Files (*.xml)|*.xml"; without it
    // the filter is empty, whatever filterName holds.
    if (source.defaultExtension.empty()) {
        return {};
    }
    std::u16string filter(source.filterName);
    filter += u"|*.";
    filter += source.defaultExtension;
    return filter;
}

std::uint32_t RunImporter(ImportJob& job) {
    const ImportSource* source = FindImportSource(job.sourceName);
    // An unknown name stores nothing and leaves job.counts and the dialog untouched.
    if (source == nullptr) {
        return 0;
    }
    if (source->importer == nullptr) {
        // A source listed without an importer in this version.
        job.host.Tell(u"Importing from this source is not available in this version yet.");
        // The counts are reset so that the run reads as Unavailable with nothing done.
        job.counts = {};
        job.counts.end = ImportEnd::Unavailable;
        return 0;
    }
    // The importer's own return value, the number of titles it stored, is passed on unchanged.
    return source->importer(job);
}

} // namespace vellox
