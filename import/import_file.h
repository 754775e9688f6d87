// Bibliant - personal reference manager.
// The frame shared by the file importers: the existence and open checks with their
// messages, reading by bytes or by lines, progress texts, cancellation, completion and the
// error message for anything that goes wrong while parsing.
//
// The file is read whole when it is opened, so a program that writes to it during the
// import cannot change what is read; a job that brings its bytes along (`ImportJob::content`)
// is read from them in place, and no file is touched. The character encoding of the input is
// decided once: UTF-8 when the
// bytes are valid UTF-8 (exports of today are; a byte-order mark is skipped), otherwise
// windows-1252, the code page the older exports were written in.
#pragma once

#include "import/import_job.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vellox {

enum class ImportEncoding { Utf8, Windows1252 };

class ImportFile {
public:
    explicit ImportFile(ImportJob& job) : m_job(job) {}
    ImportFile(const ImportFile&) = delete; // the input may be a view of the object's own bytes
    ImportFile& operator=(const ImportFile&) = delete;

    // Existence, cancellation and open checks. False when the run ends here; the missing or
    // unreadable file has been told to the user (a cancelled run ends silently). With the
    // job's own bytes only the cancellation is checked.
    bool Open();

    std::string_view Bytes() const { return m_bytes; }
    std::size_t Size() const { return m_bytes.size(); }
    ImportEncoding Encoding() const { return m_encoding; }
    // 8-bit text of this file as UTF-16. ASCII bytes stand for themselves in both encodings,
    // so a tokenizer may cut the bytes at ASCII characters and decode the pieces.
    std::u16string Decode(std::string_view bytes) const;

    // Byte reading: the next byte, or false at the end of the file.
    bool ReadByte(char& byte) {
        if (m_position >= m_bytes.size()) {
            return false;
        }
        byte = m_bytes[m_position++];
        return true;
    }
    // Line reading: the next line without its line break (LF, CR LF or a lone CR), decoded;
    // false at the end of the file.
    bool ReadLine(std::u16string& line);
    // Bytes consumed so far (the position after the last byte or line read).
    std::size_t Position() const { return m_position; }
    bool AtEnd() const { return m_position >= m_bytes.size(); }

    // Whether the run must stop before the next unit: cancellation (the status line is
    // cleared) or the dialog's window destroyed (silently). The importer then discards the
    // title under construction and returns Done.
    bool StopRequested() {
        // Asked before every unit (a byte of the XML readers): the flags are read here, and
        // only a raised one costs a call.
        return (m_job.WindowDestroyed() || m_job.CancelRequested()) && StopNow();
    }
    // The input is not an export of the job's source: tells `text` (unless it is empty or the
    // dialog is gone) and marks the run as ended for that reason. The importer then returns
    // Done.
    void NotThisFormat(std::u16string_view text);
    // How the run has ended so far (Finished until something else happened).
    ImportEnd End() const { return m_end; }

    // Whole percent of the file consumed; 0 for an empty file.
    int Percent() const;
    // "%d%% complete [%lu Done, %lu Not Done]." whenever the percentage differs from the last
    // one shown; nothing for an empty file.
    void ShowProgress(const ImportCounts& counts) {
        // Within the positions that give the percentage shown last there is nothing to do.
        if (m_position < m_samePercentFrom || m_position >= m_samePercentTo) {
            ShowNewProgress(counts);
        }
    }
    // The same text, shown unconditionally.
    void ShowProgressText(int percent, std::uint32_t done, std::uint32_t notDone);

    // End of the file reached: "Completed." when the file was not empty.
    void Complete();
    // Parsing failed: clears the status line and tells "There was an error while processing
    // file "<path>".\n<description>".
    void Fail(std::u16string_view description);

    ImportJob& Job() { return m_job; }

private:
    bool StopNow();
    void ShowNewProgress(const ImportCounts& counts);
    // Opens and reads the job's file; false (told, and the end recorded) when it cannot.
    bool ReadFromDisk();

    ImportJob& m_job;
    std::string m_read;       // the file's bytes when they were read from the disk
    std::string_view m_bytes; // the input: m_read or the job's own bytes
    ImportEnd m_end = ImportEnd::Finished;
    std::size_t m_position = 0;
    ImportEncoding m_encoding = ImportEncoding::Utf8;
    int m_lastPercent = 555;
    // The positions whose percentage is the one shown last (none at first).
    std::size_t m_samePercentFrom = 0;
    std::size_t m_samePercentTo = 0;
};

// Runs a file importer's parser inside the frame: opens the file and calls `parse`, which
// reads the file, stores titles into `counts` and returns when it is done or stopped. An
// exception from `parse` ends the run with the processing error. Returns Done.
std::uint32_t
RunFileImport(ImportJob& job,
              const std::function<void(ImportFile& file, ImportCounts& counts)>& parse);

} // namespace vellox
