// Bibliant - personal reference manager.
// The style list loader: reads the shipped list file "Vxstyle.list.e" into a style manager in
// slices, one slice per one-shot timer tick on the main thread, so that the window stays
// responsive while the styles arrive.
//
// File format: a scrambled text container of lines, each trimmed. "<SE>" starts a record;
// every following line up to the next "<SE>" or the end of the file is one field, cut at its
// first "$" (the rest is a comment; the cut text is not trimmed again); lines before the
// first "<SE>" are ignored. A record is added when it ends and holds at least one non-empty
// (trimmed) line.
//
// Slices: a tick adds at most 100 records. A record with more than 49 non-empty lines or a
// run of more than 10 consecutive empty lines also ends the tick; that record is dropped and
// the next tick skips the rest of it up to the next "<SE>". Both counts are taken on the
// trimmed line before the comment is cut, and only inside a record.
#pragma once

#include "store/CEfileWriter.h"
#include "styles/StyleMan.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vellox {

class MainThread;
class Ui;

class StyleListLoader {
public:
    static constexpr char kFileName[] = "Vxstyle.list.e";
    static constexpr char16_t kRecordStart[] = u"<SE>";
    static constexpr int kSliceSize = 100;       // records added per tick at most
    static constexpr int kMaxNonEmptyLines = 49; // more ends the tick and drops the record
    static constexpr int kMaxEmptyRun = 10;      // a longer run does the same
    static constexpr std::chrono::milliseconds kFirstDelay{500};
    static constexpr std::chrono::milliseconds kNextDelay{100};

    // Loads from ProgramFolder() (looked up when the file is opened).
    StyleListLoader(CStyleMan& styles, MainThread& mainThread, Ui& ui);
    // Loads from `folder` (tests, fuzzing, tools).
    StyleListLoader(CStyleMan& styles, MainThread& mainThread, Ui& ui,
                    std::filesystem::path folder);
    // Kills the pending timer.
    ~StyleListLoader();
    StyleListLoader(const StyleListLoader&) = delete;
    StyleListLoader& operator=(const StyleListLoader&) = delete;

    // Sets the folder that holds the list file; only before loading has begun.
    void SetFolder(std::filesystem::path folder) { m_folder = std::move(folder); }
    // The list file's path: the folder, then the file name (the bare name for an empty folder).
    std::filesystem::path ListPath() const;

    // Arms the first tick, 500 ms from now. Does nothing once loaded or while a tick is pending.
    void Start();
    // One tick (LoadStyleListSlice): kills the pending timer, reads the next slice and, when
    // the file is not finished, arms the next tick 100 ms from now.
    void Tick();
    // Runs every remaining slice at once, through the same code as the ticks, and leaves no
    // timer pending. For the command line.
    void LoadAll();

    // The "style list loaded" flag: set at the end of the file and after any failure.
    bool IsLoaded() const { return m_loaded; }
    // Reader open: loading has begun and has not finished.
    bool IsLoading() const { return m_reader.IsOpen(); }
    bool TimerPending() const { return m_timer != 0; }
    // Records added by the last slice (at most kSliceSize), and the number of slices run.
    int LastSliceCount() const { return m_lastSlice; }
    int SliceCount() const { return m_slices; }
    // The text of the last failure shown to the user; empty when none.
    const std::u16string& Error() const { return m_error; }

private:
    // One slice; true when another is due.
    bool RunSlice();
    // Ends the current record: adds it when it holds a non-empty line. False when the add
    // failed (loading has then stopped).
    bool EndRecord();
    void ResetRecord();
    void Fail(std::u16string text);

    CStyleMan& m_styles;
    MainThread& m_mainThread;
    Ui& m_ui;
    std::optional<std::filesystem::path> m_folder;

    CEfileReader m_reader;
    int m_timer = 0;
    bool m_loaded = false;
    int m_lastSlice = 0;
    int m_slices = 0;
    std::u16string m_error;

    // The record being read; kept between ticks.
    bool m_inRecord = false;
    std::vector<std::u16string> m_fields; // its first 25 fields (the rest cannot be kept)
    int m_nonEmpty = 0;
    int m_emptyRun = 0;
};

} // namespace vellox
