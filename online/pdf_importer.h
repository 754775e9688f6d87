// Bibliant - personal reference manager.
// One PDF file into the open library: its text, the DOI and keyword lookups through the
// literature search (PubMed, run as a lookup with the PDF attached, on the calling thread),
// CrossRef for a DOI PubMed does not know, and the title named after the file when nothing
// was found. The importer runs on the thread that owns the library's titles, or on a worker
// that reaches them through the main thread (StoreThrough), so that the converter and the
// lookups never hold up the window. Each PDF leaves three lines in the log: "Importing
// <path>", what ended it and where its title came from, and "Import was successfull" or
// "Import was unsuccessfull"; without an NCBI contact address the first PDF of a run has
// NCBI's request for one before them.
#pragma once
#include "online/online_settings.h"
#include "online/pdf_import.h"

#include <functional>
#include <string>

namespace vellox {

class ColdKeywordList;
class LibraryTitles;
class MainThread;
class RateLimits;

// How the import of one PDF ended.
enum class PdfImportEnd {
    PubMedDoi,        // stored: the PubMed record of the DOI in the text
    CrossRefDoi,      // stored: CrossRef's record of the DOI in the text
    Keywords,         // stored: the one PubMed record the words of the text found
    FallbackTitle,    // stored: the title named after the file
    FallbackFailed,   // nothing found and the title named after the file could not be saved
    NoText,           // the converter wrote no text (an encrypted or broken PDF)
    ConverterMissing, // the converter could not be started
    TimedOut,         // the converter ran past its time limit
    Cancelled,        // the run was cancelled while the converter ran or a lookup waited
    NoTempFile,       // no private file for the text could be made
};

bool PdfImportStored(PdfImportEnd end);

class PdfImporter {
public:
    using LogSink = std::function<void(const std::u16string& line)>;
    using StatusSink = std::function<void(const std::u16string& text)>;
    using CancelCheck = std::function<bool()>;

    // Titles go into `titles` (saved with the log "nul"); the log lines go to `log`, the
    // lookups' progress texts to `status` (may be empty), and `cancelled` (may be empty) stops
    // the converter, a lookup (its transfer is aborted) and the copy of the PDF into the
    // repository, each within a fraction of a second. `limits`: the request rates the sessions
    // keep (the process-wide table when null). Unless StoreThrough is called, everything is
    // used on the calling thread, which must be the one that owns `titles`.
    PdfImporter(LibraryTitles& titles, OnlineSettings online, PdfImportSettings settings,
                const ColdKeywordList& cold, LogSink log, CancelCheck cancelled = {},
                StatusSink status = {}, RateLimits* limits = nullptr);

    // Lets the importer run on a worker thread: titles are saved, and `log` and `status`
    // called, on the main thread through `mainThread.Send`; `cancelled` is then asked on the
    // worker and must be safe to call from there (and from the main thread during a PDF
    // copy). `copyCancelled` (may be empty), asked on the main thread after each block of a
    // PDF copy into the repository, stops that copy too: it can let the user's cancel through
    // while the main thread copies.
    void StoreThrough(MainThread& mainThread, CancelCheck copyCancelled = {});

    // Turns the PDF at `path` ('/' separated) into a title; true when one was stored.
    bool ImportOnePdf(const std::u16string& path);
    // How the last ImportOnePdf ended.
    PdfImportEnd LastEnd() const { return m_lastEnd; }

    // Runs the literature search as a lookup for `pdfPath` with the typed query `query`: the
    // number of records PubMed reported (1: the one record was saved with the PDF), or -1 when
    // the search could not run or the one record found could not be saved.
    long long Lookup(const std::u16string& query, const std::u16string& pdfPath);
    // Asks CrossRef for `doi` and saves its title with the PDF attached; true when saved.
    bool CrossrefLookup(const std::u16string& doi, const std::u16string& pdfPath);

private:
    class LookupHost;
    PdfImportEnd Import(const std::u16string& path, std::u16string& detail);
    bool Cancelled() const { return m_cancelled && m_cancelled(); }
    bool CopyCancelled() const;
    void Log(const std::u16string& line) const;
    void Status(const std::u16string& text) const;
    // Runs `task` on the thread that owns the titles.
    void OnOwnerThread(const std::function<void()>& task) const;
    bool Save(std::unique_ptr<CTitle> title);

    LibraryTitles& m_titles;
    OnlineSettings m_online;
    PdfImportSettings m_settings;
    const ColdKeywordList& m_cold;
    LogSink m_log;
    CancelCheck m_cancelled;
    StatusSink m_status;
    RateLimits* m_limits;
    MainThread* m_mainThread = nullptr; // set: the importer runs on a worker
    CancelCheck m_copyCancelled;
    PdfImportEnd m_lastEnd = PdfImportEnd::NoText;
};

} // namespace vellox
