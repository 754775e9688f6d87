// Bibliant - personal reference manager.
// PDF files into titles: the text of a PDF (poppler's pdftotext, run with an argument vector
// and a time limit), the DOI and keyword lookups in that text through the literature search
// (PubMed, as a lookup with the PDF attached), CrossRef for DOIs PubMed does not know, and
// the fallback title named after the file.
#pragma once
#include "online/literature_search.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vellox {

class ColdKeywordList;
class CTitle;
class LibraryTitles;

// Settings under the "OnDB_PUBMED" key.
inline constexpr char16_t kSettingPdfConverter[] = u"PDF_CONVERTER";       // default "pdftotext"
inline constexpr char16_t kSettingPdfTimeout[] = u"PDF_CONVERTER_TIMEOUT"; // seconds, default 120
inline constexpr char16_t kSettingCrossrefUrl[] = u"CROSSREF_URL";
inline constexpr char16_t kSettingCrossrefEnabled[] = u"CROSSREF_ENABLED"; // "0" turns it off
inline constexpr char16_t kDefaultCrossrefUrl[] = u"https://api.crossref.org";

struct PdfImportSettings {
    // The converter: a program name looked up on PATH, or a path.
    std::string converter = "pdftotext";
    std::chrono::seconds timeout{120};
    std::u16string crossrefUrl = kDefaultCrossrefUrl;
    bool crossrefEnabled = true;
    // Missing or blank values take their defaults.
    static PdfImportSettings Load();
};

// ---- Text extraction ------------------------------------------------------------------------

enum class ExtractStatus {
    Extracted,        // the converter wrote the text file
    ConverterMissing, // the converter could not be started
    TimedOut,         // the converter ran past the time limit and was stopped
    NoText,    // the converter ended without writing a text file (an encrypted or broken PDF)
    Cancelled, // the run was cancelled while the converter ran (it was stopped)
};

// Runs the converter with the PDF path and the text path as two arguments (never through a
// shell; a path starting with "-" is passed as "./-...") and waits for it, at most
// `settings.timeout`; a converter still running then is killed with its process group.
// `cancelled` (may be empty) is polled while it runs. The exit status is not read: the text
// file decides. It is emptied first, and an empty text file afterwards counts as none
// (NoText), as the private text file exists before the converter runs.
ExtractStatus ExtractText(const std::filesystem::path& pdf, const std::filesystem::path& textFile,
                          const PdfImportSettings& settings,
                          const std::function<bool()>& cancelled = {});

// A private temporary file for the text of one PDF (the PDF's own folder may be read-only),
// deleted when this object ends.
class PdfTextFile {
public:
    PdfTextFile();
    ~PdfTextFile();
    PdfTextFile(const PdfTextFile&) = delete;
    PdfTextFile& operator=(const PdfTextFile&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    bool Valid() const { return !m_path.empty(); }

private:
    std::filesystem::path m_path;
};

// ---- The lookups in the text -----------------------------------------------------------------

// Runs the literature search as a lookup with `query` (PubMed, the PDF attached) and returns
// the number of records found; 1 means the one record was saved with the PDF. A negative
// number: the search could not run (the service failed).
using PdfLookup = std::function<long long(const std::u16string& query)>;
// Asks CrossRef for `doi` and saves the title it describes with the PDF attached; true when
// saved. Empty: no CrossRef step.
using PdfDoiFallback = std::function<bool(const std::u16string& doi)>;

struct PdfLookupResult {
    enum class How { NotFound, PubMedDoi, CrossRefDoi, Keywords };
    How how = How::NotFound;
    std::u16string doi; // the DOI found in the text, if any
    int keywordQueries = 0;
    // A lookup answered with a negative number (the search could not run): the lookup ended
    // there, without the queries that were left.
    bool searchFailed = false;
    bool Found() const { return how != How::NotFound; }
};

// The DOI phase (words up to byte 64000, at most one DOI query, then CrossRef when PubMed gave
// no single record) and the keyword phase (a sliding window of five distinctive words, at most
// 31 queries) over the extracted text, read as 8-bit text (windows-1252, each byte one
// character). A negative answer of `lookup` ends the lookup at once (searchFailed); CrossRef
// is still asked for a DOI then, being another service.
PdfLookupResult LookupByText(std::string_view text, const PdfLookup& lookup,
                             const ColdKeywordList& cold, const PdfDoiFallback& doiFallback = {});

// ---- One PDF into the library ----------------------------------------------------------------

// The title stored when no lookup found the article: a journal article titled after the file
// name, with the PDF attached, in the folder of PdfFallbackFolder.
std::unique_ptr<CTitle> PdfFallbackTitle(const std::u16string& pdfPath);
// The PDF's folder path as a library folder, without a leading separator, followed by
// "Unclassified\" ("/home/ann/papers/x.pdf" gives "home\ann\papers\Unclassified\").
std::u16string PdfFallbackFolder(const std::u16string& pdfPath);

} // namespace vellox
