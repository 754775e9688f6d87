// Bibliant - personal reference manager.
// One PDF file into the open library: converter, lookups, CrossRef, fallback title, log lines.
#include "online/pdf_importer.h"

#include "online/CMyInternetSession.h"
#include "online/crossref.h"
#include "online/eutils_terms.h"
#include "online/literature_search.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "search/cold_keywords.h"
#include "search/search_term.h"
#include "store/CTitle.h"
#include "store/field_table.h"
#include "store/save_title.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace vellox {
namespace {

// These three strings frame each PDF's entry in the log. ImportOnePdf writes kImporting followed
// by the path, then the detail line, then one of the other two.
constexpr char16_t kImporting[] = u"Importing ";
constexpr char16_t kImportSucceeded[] = u"Import was successfull";
constexpr char16_t kImportFailed[] = u"Import was unsuccessfull";

// The converter's text as 8-bit bytes; false when it cannot be read.
bool ReadBytes(const std::filesystem::path& file, std::string& bytes) {
    // The file is opened in binary so the bytes arrive exactly as the converter wrote them, with
    // no line-end translation. LookupByText reads each byte as one character.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file counts as read, leaving `bytes` empty.
    return !in.bad();
}

// The scan stops at the first byte above space, and the cast makes every byte from 0x80 upward
// count as visible. A file of nothing but spaces, newlines and form feeds gives false, which
// selects the "holds no text" reason.
bool HasVisibleText(std::string_view bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) > ' ') {
            return true;
        }
    }
    return false;
}

// The name is quoted so that one with spaces stays readable inside the log sentence.
std::u16string ConverterName(const PdfImportSettings& settings) {
    return u"\"" + FromUtf8(settings.converter) + u"\"";
}

} // namespace

// The four ends that leave a title in the library. Every other end, including Cancelled and
// FallbackFailed, logs the import as failed.
bool PdfImportStored(PdfImportEnd end) {
    switch (end) {
    case PdfImportEnd::PubMedDoi:
    case PdfImportEnd::CrossRefDoi:
    case PdfImportEnd::Keywords:
    case PdfImportEnd::FallbackTitle:
        return true;
    default:
        return false;
    }
}

// The literature search's host for a lookup run on the calling thread: results go straight
// into the library, messages into the log (a folder of PDFs must not raise a box for each),
// and a lookup never asks for a range.
class PdfImporter::LookupHost : public OnlineRunHost {
public:
    explicit LookupHost(PdfImporter& importer) : m_importer(importer) {}
    void SetStatus(const std::u16string& text) override { m_importer.Status(text); }
    void Tell(const std::u16string& text) override { m_importer.Log(text); }
    bool ChooseRange(const std::u16string&, long long&, long long&, long long, bool) override {
        return false;
    }
    // Titles the search finds go through the importer's Save. They are therefore stored on the
    // owner thread with the same progress and report handling as the CrossRef and fallback titles.
    bool StoreTitle(std::unique_ptr<CTitle> title) override {
        return m_importer.Save(std::move(title));
    }
    bool Cancelled() const override { return m_importer.Cancelled(); }
    void Log(const std::u16string& text) override { m_importer.Log(text); }

private:
    PdfImporter& m_importer;
};

PdfImporter::PdfImporter(LibraryTitles& titles, OnlineSettings online, PdfImportSettings settings,
                         const ColdKeywordList& cold, LogSink log, CancelCheck cancelled,
                         StatusSink status, RateLimits* limits)
    : m_titles(titles), m_online(std::move(online)), m_settings(std::move(settings)), m_cold(cold),
      m_log(std::move(log)), m_cancelled(std::move(cancelled)), m_status(std::move(status)),
      m_limits(limits) {}

// From now on, log lines, status text and saves are handed to `mainThread`; before this they run
// on the calling thread. `copyCancelled` is consulted only while a save copies the PDF.
void PdfImporter::StoreThrough(MainThread& mainThread, CancelCheck copyCancelled) {
    m_mainThread = &mainThread;
    m_copyCancelled = std::move(copyCancelled);
}

bool PdfImporter::CopyCancelled() const {
    // The copy's own check first: it may let a waiting cancel through.
    const bool copyCancelled = m_copyCancelled && m_copyCancelled();
    return copyCancelled || Cancelled();
}

// Every library and interface call passes through here. With a main thread set, the task goes
// through Send; otherwise it runs at once on this thread.
void PdfImporter::OnOwnerThread(const std::function<void()>& task) const {
    if (m_mainThread) {
        m_mainThread->Send(task);
    } else {
        task();
    }
}

void PdfImporter::Log(const std::u16string& line) const {
    if (m_log) {
        OnOwnerThread([&] { m_log(line); });
    }
}

void PdfImporter::Status(const std::u16string& text) const {
    if (m_status) {
        OnOwnerThread([&] { m_status(text); });
    }
}

// `report` is logged after the sent task, not inside it. That keeps Log's own OnOwnerThread call
// from being nested within the task.
bool PdfImporter::Save(std::unique_ptr<CTitle> title) {
    std::u16string report;
    bool saved = false;
    OnOwnerThread([&] {
        // The PDF copy shows on the status line; a cancel stops it and the record is stored
        // without its repository copy, the cancellation in the log.
        StatusLineProgress progress(m_titles, [this] { return CopyCancelled(); });
        saved = m_titles.SaveNewTitle(std::move(title), u"nul", report, &progress);
    });
    if (!report.empty()) {
        Log(report);
    }
    return saved;
}

// Every PDF gets the same lines in the same order: the optional NCBI notice, "Importing" with the
// path, the detail, and the verdict. Exceptions from Import become FallbackFailed with a detail,
// so a caller looping over many PDFs carries on. Status({}) clears the status line before the
// detail is logged.
bool PdfImporter::ImportOnePdf(const std::u16string& path) {
    // NCBI's request for a contact address goes before the PDF's three lines, not among them.
    if (const std::u16string note = TakeNcbiContactNotice(m_online); !note.empty()) {
        Log(note);
    }
    Log(kImporting + path);
    std::u16string detail;
    try {
        // m_lastEnd keeps how this PDF ended, for the caller to read after the return.
        m_lastEnd = Import(path, detail);
    } catch (const std::bad_alloc&) {
        m_lastEnd = PdfImportEnd::FallbackFailed;
        detail = u"Memory ran out while the PDF was read.";
    } catch (const std::exception& error) {
        m_lastEnd = PdfImportEnd::FallbackFailed;
        detail = FromUtf8(error.what());
    }
    Status({});
    Log(detail);
    const bool stored = PdfImportStored(m_lastEnd);
    Log(stored ? kImportSucceeded : kImportFailed);
    return stored;
}

PdfImportEnd PdfImporter::Import(const std::u16string& path, std::u16string& detail) {
    // The temporary text file lives only for this call. Its destructor deletes it on every return
    // path, including the early ones.
    PdfTextFile textFile;
    if (!textFile.Valid()) {
        detail = u"No text could be extracted: no temporary file could be made for the text.";
        return PdfImportEnd::NoTempFile;
    }
    const std::filesystem::path pdf(ToUtf8(path));
    // Each status other than Extracted maps to an end of its own and one detail sentence. With the
    // default limit, a timeout reads "ran longer than 120 s and was stopped."
    switch (ExtractText(pdf, textFile.Path(), m_settings, m_cancelled)) {
    case ExtractStatus::Extracted:
        break;
    case ExtractStatus::ConverterMissing:
        detail = u"No text could be extracted: the converter " + ConverterName(m_settings) +
                 u" could not be started (is poppler-utils installed?).";
        return PdfImportEnd::ConverterMissing;
    case ExtractStatus::TimedOut:
        detail = u"No text could be extracted: the converter " + ConverterName(m_settings) +
                 u" ran longer than " +
                 FromNumber(static_cast<long long>(m_settings.timeout.count())) +
                 u" s and was stopped.";
        return PdfImportEnd::TimedOut;
    case ExtractStatus::NoText:
        detail = u"No text could be extracted: the converter wrote no text (the PDF may be "
                 u"encrypted, damaged or not a PDF).";
        return PdfImportEnd::NoText;
    case ExtractStatus::Cancelled:
        detail = u"The import was cancelled while the text was extracted.";
        return PdfImportEnd::Cancelled;
    }
    std::string text;
    if (!ReadBytes(textFile.Path(), text)) {
        detail = u"No text could be extracted: the converter's text file could not be read.";
        return PdfImportEnd::NoText;
    }

    // Both callbacks capture `path` by reference. They are called only inside LookupByText, during
    // this call.
    const PdfLookup lookup = [this, &path](const std::u16string& query) {
        return Lookup(query, path);
    };
    // The callback is left empty when CrossRef is turned off, and LookupByText takes an empty one
    // as having no CrossRef step.
    PdfDoiFallback crossref;
    if (m_settings.crossrefEnabled) {
        crossref = [this, &path](const std::u16string& doi) { return CrossrefLookup(doi, path); };
    }
    const PdfLookupResult result = LookupByText(text, lookup, m_cold, crossref);
    switch (result.how) {
    case PdfLookupResult::How::PubMedDoi:
        detail = u"Found in PubMed by its DOI " + result.doi + u".";
        return PdfImportEnd::PubMedDoi;
    case PdfLookupResult::How::CrossRefDoi:
        detail = u"Found in CrossRef by its DOI " + result.doi + u".";
        return PdfImportEnd::CrossRefDoi;
    case PdfLookupResult::How::Keywords:
        detail = u"Found in PubMed by words of its text (" +
                 FromNumber(static_cast<long long>(result.keywordQueries)) + u" queries).";
        return PdfImportEnd::Keywords;
    case PdfLookupResult::How::NotFound:
        break;
    }
    // Lookup answers -1 once cancelled, which ends the lookups as a failure. This check stops a
    // cancelled import from storing a fallback title anyway.
    if (Cancelled()) {
        detail = u"The import was cancelled while the PDF was looked up.";
        return PdfImportEnd::Cancelled;
    }

    std::u16string why;
    // The reasons are tried in order. An early end comes first, because then the text was not
    // fully searched. Next comes an empty text, then a DOI that no service knew, and otherwise the
    // absence of any DOI.
    if (result.searchFailed) {
        // What stopped them (the service's own message) is in the log above.
        why = u"The lookups ended early";
    } else if (!HasVisibleText(text)) {
        why = u"The PDF holds no text (a scanned image?)";
    } else if (!result.doi.empty()) {
        why = (m_settings.crossrefEnabled
                   ? u"Neither PubMed nor CrossRef knows the DOI " + result.doi
                   : u"PubMed does not know the DOI " + result.doi + u" (CrossRef is turned off)") +
              u", and no unique keyword match";
    } else {
        why = u"No DOI and no unique keyword match";
    }
    std::unique_ptr<CTitle> fallback = PdfFallbackTitle(path);
    // The folder is read before the title is moved into Save, because the pointer is empty
    // afterwards.
    const std::u16string folder = fallback ? fallback->Folder() : std::u16string();
    if (!fallback || !Save(std::move(fallback))) {
        detail = why + u"; the title named after the file could not be saved.";
        return PdfImportEnd::FallbackFailed;
    }
    detail = why + u": stored under its file name in \"" + folder + u"\".";
    return PdfImportEnd::FallbackTitle;
}

// Returns -1 when the import is cancelled, when the query cannot be parsed or translated, when the
// search fails or throws, or when a single record could not be stored. LookupByText treats any
// negative answer as the end of all lookups. Otherwise the result is the count PubMed reported.
long long PdfImporter::Lookup(const std::u16string& query, const std::u16string& pdfPath) {
    if (Cancelled()) {
        return -1;
    }
    OnlineSearchJob job;
    job.database = kDatabasePubMed;
    job.lookup = true;
    job.pdfPath = pdfPath;
    // The query as the search dialog would send it if it were typed there.
    SearchTermList parsed;
    std::u16string error;
    if (!ParseOnline(query, parsed, error) ||
        !TranslateEutilsTerm(parsed, OnlineDatabaseAt(kDatabasePubMed), job.query, error)) {
        Log(error);
        return -1;
    }
    // The host and the run exist only for this call. Every title the run stores passes through
    // LookupHost::StoreTitle into Save.
    LookupHost host(*this);
    OnlineRun run(std::move(job), host, m_online, m_limits);
    bool ran = false;
    try {
        ran = RunOnlineSearch(run);
    } catch (const std::exception& failure) {
        Log(FromUtf8(failure.what()));
    }
    if (!ran || Cancelled()) {
        return -1;
    }
    const OnlineRunCounts& counts = run.Counts();
    // Example: reported 1 with saved 0 gives -1, so LookupByText does not count a single match
    // whose record never reached the library.
    if (counts.reported == 1 && counts.saved != 1) {
        // The one record was found but could not be stored: that is no title for the PDF.
        Log(u"The record PubMed found could not be stored.");
        return -1;
    }
    return counts.reported;
}

bool PdfImporter::CrossrefLookup(const std::u16string& doi, const std::u16string& pdfPath) {
    if (Cancelled()) {
        return false;
    }
    // A new session is made for each DOI. It reports progress through Status and polls Cancelled,
    // just as the PubMed lookups do.
    CMyInternetSession session([this](const std::u16string& text) { Status(text); },
                               [this] { return Cancelled(); }, m_limits, m_online);
    session.EnableStatusCallback();
    std::u16string error;
    std::unique_ptr<CTitle> title = FetchCrossrefWork(session, m_settings, m_online, doi, error);
    if (!title) {
        if (!error.empty()) {
            Log(u"CrossRef: " + error);
        }
        return false;
    }
    // The CrossRef title is marked like an online result, with the PDF attached and in
    // PdfResultFolder. The fallback title uses that same folder with "Unclassified\" added.
    title->SetColour(kOnlineResultColour);
    title->SetFieldQuiet(field::kPdf, pdfPath);
    title->SetFolder(PdfResultFolder(pdfPath));
    return Save(std::move(title));
}

} // namespace vellox
