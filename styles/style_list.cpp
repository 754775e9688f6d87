// Bibliant - personal reference manager.
// The style list loader.
#include "styles/style_list.h"

#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/notify.h"
#include "platform/system.h"
#include "platform/text_convert.h"
#include "platform/ui.h"
#include "styles/text/string_tools.h"

#include <new>
#include <stdexcept>

namespace vellox {

StyleListLoader::StyleListLoader(CStyleMan& styles, MainThread& mainThread, Ui& ui)
    : m_styles(styles), m_mainThread(mainThread), m_ui(ui) {}

StyleListLoader::StyleListLoader(CStyleMan& styles, MainThread& mainThread, Ui& ui,
                                 std::filesystem::path folder)
    : m_styles(styles), m_mainThread(mainThread), m_ui(ui), m_folder(std::move(folder)) {}

// The timer's callback captures this, so a pending timer must be killed before the loader goes
// away.
StyleListLoader::~StyleListLoader() {
    if (m_timer != 0) {
        m_mainThread.KillTimer(m_timer);
    }
}

std::filesystem::path StyleListLoader::ListPath() const {
    const std::filesystem::path folder = m_folder ? *m_folder : ProgramFolder();
    return folder.empty() ? std::filesystem::path(kFileName) : folder / kFileName;
}

void StyleListLoader::Start() {
    if (m_loaded || m_timer != 0) {
        return;
    }
    m_timer = m_mainThread.StartTimer(kFirstDelay, [this] { Tick(); });
}

void StyleListLoader::Tick() {
    // m_timer is cleared before the slice runs, so after the last slice or a failure
    // TimerPending() stays false.
    if (m_timer != 0) {
        m_mainThread.KillTimer(m_timer);
        m_timer = 0;
    }
    if (RunSlice()) {
        m_timer = m_mainThread.StartTimer(kNextDelay, [this] { Tick(); });
    }
}

void StyleListLoader::LoadAll() {
    if (m_timer != 0) {
        m_mainThread.KillTimer(m_timer);
        m_timer = 0;
    }
    // Each RunSlice call still stops at kSliceSize records; the loop runs the next slice at once
    // until the file ends or loading fails.
    while (RunSlice()) {
    }
}

void StyleListLoader::ResetRecord() {
    m_fields.clear();
    m_nonEmpty = 0;
    m_emptyRun = 0;
}

void StyleListLoader::Fail(std::u16string text) {
    // With m_loaded set, every later RunSlice returns at once; the closed reader makes IsLoading()
    // false.
    m_reader.Close();
    m_loaded = true;
    m_inRecord = false;
    ResetRecord();
    m_error = std::move(text);
    m_ui.ShowMessage(m_error, MessageKind::Error);
}

bool StyleListLoader::EndRecord() {
    // A record of only empty lines is dropped without a message and does not count toward the
    // slice.
    const bool keep = m_nonEmpty > 0;
    if (keep) {
        if (m_styles.AddFromFields(m_fields) < 0) {
            Fail(std::u16string(text::kStyleDataError) + u"\n\n" + Message(kMsgMemoryFault));
            return false;
        }
        ++m_lastSlice;
        DebugOutput(u"S_" + FromNumber(m_styles.GetCount()) + u".\n");
    }
    ResetRecord();
    return true;
}

bool StyleListLoader::RunSlice() {
    if (m_loaded) {
        return false;
    }
    ++m_slices;
    m_lastSlice = 0;
    // The file is opened on the first slice, so ListPath() and the folder are read only then.
    if (!m_reader.IsOpen()) {
        std::u16string error;
        if (!m_reader.Open(ListPath(), error)) {
            Fail(std::u16string(text::kStyleDataError) + u"\n\n" + error);
            return false;
        }
        m_inRecord = false;
        ResetRecord();
    }
    try {
        std::u16string line;
        while (m_reader.ReadLine(line)) {
            std::u16string trimmed = Trim(line);
            if (trimmed == kRecordStart) {
                if (m_inRecord && !EndRecord()) {
                    return false;
                }
                ResetRecord();
                m_inRecord = true;
                // The check comes after the new record starts: the "<SE>" that ends the 100th
                // added record also ends the tick, and m_inRecord stays true with no fields, so
                // the next tick reads that record from its first field.
                if (m_lastSlice >= kSliceSize) {
                    return true; // the next tick goes on with the record just started
                }
                continue;
            }
            if (!m_inRecord) {
                continue; // before the first record, or the rest of a dropped one
            }
            // Both drop paths leave m_inRecord false, so the check above skips the lines up to the
            // next "<SE>".
            if (trimmed.empty()) {
                if (++m_emptyRun > kMaxEmptyRun) {
                    m_inRecord = false;
                    ResetRecord();
                    return true;
                }
            } else {
                m_emptyRun = 0;
                if (++m_nonEmpty > kMaxNonEmptyLines) {
                    m_inRecord = false;
                    ResetRecord();
                    return true;
                }
            }
            // Lines beyond kFieldCount still count toward both limits but are not stored.
            if (m_fields.size() < static_cast<size_t>(CStyle::kFieldCount)) {
                const size_t comment = trimmed.find(u'$');
                if (comment != std::u16string::npos) {
                    // The cut text is not trimmed again: "Smith  $note" keeps "Smith  ".
                    trimmed.resize(comment);
                }
                m_fields.push_back(std::move(trimmed));
            }
        }
        // End of the file: close, set the flag, add the last record.
        m_reader.Close();
        m_loaded = true;
        if (m_inRecord) {
            m_inRecord = false;
            // The result is not needed here: on failure EndRecord has already called Fail, and the
            // slice returns false either way.
            EndRecord();
        }
        return false;
    } catch (const std::bad_alloc&) {
        Fail(Message(kMsgMemoryFault));
        return false;
    } catch (const std::exception& exception) {
        Fail(FromUtf8(exception.what()));
        return false;
    }
}

} // namespace vellox
