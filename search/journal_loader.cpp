// Bibliant - personal reference manager.
// The stepwise loader of the journal list file.
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "platform/ui.h"
#include "search/Journal.h"
#include "styles/text/string_tools.h"

#include <exception>
#include <new>

namespace vellox {

JournalListLoader::JournalListLoader(CJournalMan& journals, MainThread& mainThread, Ui& ui,
                                     std::filesystem::path folder)
    : m_journals(journals), m_mainThread(mainThread), m_ui(ui), m_folder(std::move(folder)) {}

JournalListLoader::~JournalListLoader() {
    // Killing a pending timer keeps its callback, which captures `this`, from calling LoadStep on
    // a destroyed loader.
    if (m_timer != 0) {
        m_mainThread.KillTimer(m_timer);
    }
}

void JournalListLoader::Start() {
    // Only the first call schedules work. Later calls, or calls after LoadAll finished, do
    // nothing.
    if (m_started || m_finished) {
        return;
    }
    m_started = true;
    m_timer = m_mainThread.StartTimer(kFirstDelay, [this] { LoadStep(); });
}

void JournalListLoader::LoadStep() {
    // Each step kills its own timer first, so a timer never fires twice and LoadAll can call
    // LoadStep directly while one is pending.
    if (m_timer != 0) {
        m_mainThread.KillTimer(m_timer);
        m_timer = 0;
    }
    if (m_finished) {
        return;
    }
    m_started = true;
    ++m_steps;
    bool more = false;
    try {
        if (!m_reader.IsOpen()) {
            std::u16string error;
            // The reader is opened lazily on the first step. A failed open ends loading with the
            // reader's own error text.
            if (!m_reader.Open(ListPath(), error)) {
                Fail(error);
                return;
            }
        }
        more = ReadStep();
    } catch (const std::bad_alloc&) {
        Fail(Message(kMsgMemoryFault));
        return;
    } catch (const std::exception& error) {
        Fail(FromUtf8(error.what()));
        return;
    }
    // No new timer is set when ReadStep reports the end of the file or a failure.
    if (more) {
        m_timer = m_mainThread.StartTimer(kNextDelay, [this] { LoadStep(); });
    }
}

void JournalListLoader::LoadAll() {
    // Runs the remaining steps synchronously. It ends because every path that stops reading sets
    // m_finished, directly or through Fail.
    while (!m_finished) {
        LoadStep();
    }
}

// Returns true to yield after kRecordsPerStep record starts or a dropped record. Returns false at
// the end of the file or after a failed AddRecord.
bool JournalListLoader::ReadStep() {
    // Both counts belong to this step.
    int recordStarts = 0;
    int emptyRun = 0;
    std::u16string line;
    while (m_reader.ReadLine(line)) {
        const std::u16string text = Trim(line);
        if (text.empty()) {
            if (++emptyRun > kMaxEmptyRun) {
                m_inRecord = false; // dropped; the next step skips to the next "<JE>"
                return true;
            }
            continue;
        }
        emptyRun = 0;
        // A record start first closes the previous record before opening the new one.
        if (EqualsNoCase(text, kRecordStart)) {
            if (!AddRecord()) {
                return false;
            }
            StartRecord();
            if (++recordStarts == kRecordsPerStep) {
                return true; // the next step goes on with the record just started
            }
            continue;
        }
        if (!m_inRecord) {
            continue;
        }
        // Lines beyond kFieldsMax are not stored but still counted, so AddRecord can reject an
        // overlong record.
        if (static_cast<int>(m_fields.size()) < kFieldsMax) {
            m_fields.push_back(text == kEmptyField ? std::u16string() : text);
        }
        if (++m_fieldLines >= kMaxFieldLines) {
            m_inRecord = false;
            return true;
        }
    }
    m_reader.Close();
    m_finished = true;
    // The last record has no following start line, so it is added here.
    AddRecord();
    return false;
}

bool JournalListLoader::AddRecord() {
    if (!m_inRecord) {
        return true;
    }
    m_inRecord = false;
    // Records with too few or too many field lines are skipped silently, and loading continues.
    if (m_fieldLines < kFieldsMin || m_fieldLines > kFieldsMax) {
        return true;
    }
    // Padding with empty strings lets a short record still pass five fields.
    m_fields.resize(kFieldsMax);
    if (m_journals.Add(std::move(m_fields[0]), std::move(m_fields[1]), std::move(m_fields[2]),
                       std::move(m_fields[3]), std::move(m_fields[4]))) {
        return true;
    }
    Fail(Message(kMsgMemoryFault));
    return false;
}

void JournalListLoader::StartRecord() {
    m_inRecord = true;
    m_fields.clear();
    m_fieldLines = 0;
}

void JournalListLoader::Fail(std::u16string_view reason) {
    m_reader.Close();
    m_finished = true;
    m_inRecord = false;
    // m_error keeps the full message after the dialog is gone.
    m_error = Message(kMsgJournalListError) + u"\n\n" + std::u16string(reason);
    m_ui.ShowMessage(m_error, MessageKind::Error);
}

} // namespace vellox
