#pragma once
// CBaseEngine: the state and operations common to a recording engine. The
// engine is a window of the message layer: its owner (the main window)
// drives it through the operations below and the request messages of
// engine_messages.h, and learns what happens from the reports the engine
// posts back. CRecEngine (rec_engine.h) does the recording itself.
//
// Threads: every operation and every request handler runs on the UI thread.
// The engine's own threads (work thread, frame-writer thread, capture-area
// animation) and the sound mixer thread reach the owner only by posting.
// Three locks guard what they share, and no code holds two at once: the
// state lock (recording and paused flags and the pause exchange), the writer
// lock (every call into the writer, the sound time and byte count) and the
// frame lock (capture rectangle, painters, custom cursor while a frame is
// grabbed). Flags read by other threads are atomic.

#include <atomic>
#include <memory>
#include <mutex>

#include <wx/string.h>

#include "foundation/common/bitmap.h"
#include "foundation/desktop/monitors.h"
#include "platform/core/sync.h"
#include "platform/messages/msg_wnd.h"
#include "recording/engine/output_file_name.h"

// A cursor picture drawn into the frames instead of the system's cursor:
// straight-alpha ARGB and the hot spot inside it.
struct CCursorPicture {
    Common::CBitmap32 image;
    POINT hotSpot;
};

// Capture area kinds kept for the owner (the engine never reads them).
constexpr int kCaptureAreaFullScreen = 0;
constexpr int kCaptureAreaRectangle = 1;

class CBaseEngine : public CMsgWnd {
public:
    CBaseEngine();
    ~CBaseEngine() override;

    // Remembers the owner (may be null: reports are then not posted), makes
    // the engine's window and resets. FALSE when the window cannot be made.
    virtual BOOL Create(HWND owner);
    // The base clears the recording and paused flags.
    virtual BOOL StartRecording();
    // Post the pause, resume, stop (keep the file) and cancel (delete it)
    // requests to the engine's own window; TRUE.
    virtual BOOL PauseRecording();
    virtual BOOL ResumeRecording();
    virtual BOOL StopRecording();
    virtual BOOL CancelRecording();
    // Refused (FALSE) while recording. The rectangle is stored normalised,
    // as capture and initial rectangle.
    virtual BOOL SetCaptureRect(const RECT& rect, int areaKind);
    virtual BOOL SetMonitor(const CMonitor& monitor);
    // Capture rectangle := initial rectangle (before a restart).
    virtual BOOL RestoreCaptureRect();
    // The file to record into. A regular file that has this name now is one
    // the user agreed to overwrite: it is replaced once a recording runs. Any
    // other name is taken exclusively when the recording runs, and when it
    // has been taken meanwhile the recording takes the next free numbered
    // name (output_file_name.h); the finished report carries the name used.
    virtual BOOL SetOutputFile(const wxString& path);
    virtual BOOL Reset();
    virtual BOOL PrepareFrameBuffers(const RECT& rect);
    virtual BOOL Cleanup();

    // A copy of the picture is kept (null: the system cursor is drawn).
    void SetCustomCursor(const CCursorPicture* cursor);
    // Records the last result: its HRESULT and text; a failure also goes into
    // the program's log. Thread-safe.
    void SetLastError(HRESULT hr, const wxString& text);

    BOOL IsRecording() const { return m_bRecording.load(); }
    BOOL IsPaused() const { return m_bPaused.load(); }
    HRESULT GetLastHResult() const { return m_hLastError.load(); }
    void GetLastErrorText(wxString& text) const;
    wxString GetLastErrorText() const;
    int GetAreaKind() const { return m_nAreaKind; }
    RECT GetCaptureRect();
    RECT GetInitialRect() const { return m_rcInitial; }
    const wxString& GetOutputFile() const { return m_strOutputPath; }
    HWND GetOwner() const { return m_hOwner; }

    // Recording option written by the owner: draw the cursor, its highlight
    // and the click effects into the frames (default on). Read by the work
    // thread on every frame.
    std::atomic<BOOL> m_bDrawCursor{TRUE};

protected:
    BOOL PostRequest(UINT request);
    // Posts a report to the owner, when there is one.
    void PostToOwner(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    HWND m_hOwner = nullptr;
    CCriticalSection m_csState;
    CCriticalSection m_csWriter;
    CCriticalSection m_csFrame;
    CEvent m_evFinished{false, false};
    CEvent m_evAcknowledge{false, false};
    CEvent m_evResume{false, false};
    std::atomic<BOOL> m_bRecording{FALSE};
    std::atomic<BOOL> m_bPaused{FALSE};
    std::atomic<HRESULT> m_hLastError{S_OK};
    mutable std::mutex m_errorTextLock;
    wxString m_strLastError;  // guarded by m_errorTextLock
    CMonitor m_monitor;
    RECT m_rcMonitor{};
    int m_nAreaKind = kCaptureAreaFullScreen;
    RECT m_rcCapture{};  // written on the UI thread under the frame lock
    RECT m_rcInitial{};
    wxString m_strOutputPath;
    COutputFileName m_outputName;  // the output path and the file it may replace
    std::unique_ptr<CCursorPicture> m_pCustomCursor;  // under the frame lock
};
