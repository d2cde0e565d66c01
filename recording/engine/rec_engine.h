#pragma once
// CRecEngine: the recording engine. It records the capture rectangle of a
// monitor into a WMV file at 20 frames per second, with the cursor, its
// highlight and the click effects drawn in and the sound of the chosen
// devices mixed in; the capture rectangle can zoom, follow the cursor and be
// dragged by its frame, a dashed band drawn round it on the screen.
//
// Owner and threads: the owner (the main window, UI thread) creates the
// engine once CRecordingEngineStartup has taken the engine's message ids
// (engine_messages.h), calls Create, sets the options and calls the operations; all of
// them and every request handler run on the UI thread. During a recording
// the engine runs
//   - its work thread: pause exchange, clock, elapsed ticks, frame grabs on
//     an X connection of its own (grab, cursor, highlight, scaling);
//   - its frame-writer thread (video_sample_queue.h): encodes the grabbed
//     frames, so a slow encode never holds up the next grab;
//   - the capture-area animation thread (capture_area_thread.h);
//   - the sound recorder's mixer thread, which calls OnAudioData.
// The locks are those of CBaseEngine; the frame lock also guards the
// painters and the highlight settings. One more, the screen lock, keeps the
// frame window out of the grabs; the frame lock may be taken inside it,
// never the other way round. The work thread never waits for the UI thread
// except while paused and while the frame window moves; the UI thread waits
// for the work thread at a pause, a resume, the end and while a grab runs,
// and never for a work thread that has ended.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/media/media_types.h"
#include "platform/messages/thread_error.h"
#include "platform/x11/frame_window.h"
#include "recording/audio/audio_recorder.h"
#include "recording/engine/base_engine.h"
#include "recording/engine/capture_area_thread.h"
#include "recording/engine/capture_rect_rules.h"
#include "recording/engine/frame_scaler.h"
#include "recording/engine/video_sample_queue.h"
#include "recording/highlight/highlight_painter.h"
#include "recording/wmv/capture_buffer.h"
#include "recording/wmv/wmv_container.h"

class CRecEngine : public CBaseEngine {
public:
    CRecEngine();
    ~CRecEngine() override;

    BOOL Create(HWND owner) override;
    // The whole start: checks, writer, sound, work thread. FALSE leaves the
    // last HRESULT and text set; nothing is posted then.
    BOOL StartRecording() override;
    BOOL Reset() override;
    BOOL PrepareFrameBuffers(const RECT& rect) override;
    BOOL Cleanup() override;

    // Options that take effect during a recording too.
    BOOL SetFollowMouse(BOOL on);
    void EnableCursorHighlight(BOOL on);
    void EnableLeftClickHighlight(BOOL on);
    void EnableRightClickHighlight(BOOL on);
    // The value of the cursor highlight or one of the click effects: the painter of that
    // effect is built anew from it. FALSE for another id.
    BOOL SetHighlightSetting(SettingId settingId, const CHighlightSetting& value);
    CHighlightSetting GetHighlightSetting(SettingId settingId);
    // The sound devices to mix, in order (written only when not recording).
    BOOL SetRecordingDevices(const std::vector<wxString>& deviceNames);
    // Told on the UI thread of every area the recording takes, before a
    // frame of it is grabbed: at the start and at each zoom, pan or drag;
    // then of an empty area once no recording runs. The owner keeps its own
    // passing windows out of it, as the frames show whatever lies on the
    // screen. Set before a recording starts.
    void SetCaptureAreaListener(std::function<void(const RECT&)> listener)
    {
        m_captureAreaListener = std::move(listener);
    }
    // Opens the chosen sound devices now and lets them run, so that the next
    // StartRecording finds them delivering: the owner calls it when a
    // countdown begins, after setting the sound options. The devices are let
    // go by a start with other sound options, by a cancel request while no
    // recording runs, by Reset, or after holdMs without a start. FALSE while
    // recording, without sound, or when no device opens (nothing is held).
    BOOL PrepareSound(DWORD holdMs);

    // Options the owner writes directly; those marked "idle" only when not
    // recording.
    std::atomic<BOOL> m_bVideo{FALSE};           // idle
    std::atomic<int> m_nChannels{1};             // idle: 0 none, 1 mono, 2 stereo
    std::atomic<BOOL> m_bCompressAudio{FALSE};   // idle
    std::atomic<BOOL> m_bSmoothScaling{TRUE};
    std::atomic<BOOL> m_bRestoreCursor{TRUE};
    // Never changed by the owner.
    int m_nSampleBits = 16;
    int m_nSampleRate = 44100;
    int m_nFramesPerBuffer = 1024;
    DWORD m_nFrameRate = 20;
    DWORD m_nCompressionFactor = 25;
    DWORD m_nQuality = 50;
    DWORD m_nKeyFrameSpacing = 3;
    COLORREF m_crFrame = RGB(255, 0, 0);

    // Read by the owner.
    BOOL GetFollowMouse() const { return m_bFollowMouse; }
    SIZE GetMinZoomSize() const { return m_zoomLimits.minimum; }
    SIZE GetMaxZoomSize() const { return m_zoomLimits.maximum; }
    DWORD GetFramesWritten() const { return m_nFramesWritten.load(); }
    DWORD GetFrameInterval() const { return m_nFrameInterval; }
    // When the last recording's clock started, in GetTickCount64Ms's
    // milliseconds (0 before any): a frame's time in the file counts from it.
    ULONGLONG GetClockStartMs() const { return m_nStartTimeMs64.load(); }
    // How much of the last recording's clock its pauses took out (ms), once
    // it has ended: a moment's time in the file is its time since the clock
    // started less this. A pause takes out more than its own length where the
    // sound ended short of the picture (the clock goes on from the sound).
    DWORD GetPausedMs() const { return m_nTotalPaused.load(); }
    x11::XWindowId GetFrameWindowId() const { return m_frameWindow.GetId(); }
    bool IsFrameWindowShown() const { return m_frameWindow.IsShown(); }
    // CPU time each step of making the frames has taken in the recording so
    // far (or the last one), for the benchmarks: grab, cursor and effects,
    // pack or scale into the frame buffer on the work thread; colour
    // conversion and encoding on the frame writer's.
    struct FrameStepTimes {
        std::atomic<std::uint64_t> frames{0};
        std::atomic<std::uint64_t> grabNs{0};
        std::atomic<std::uint64_t> overlayNs{0};
        std::atomic<std::uint64_t> packNs{0};
        media::VideoStepTimes writer;
    };
    const FrameStepTimes& GetFrameStepTimes() const { return m_steps; }
    // Frames the grab skipped because the frame writer was still busy.
    size_t GetSkippedFrames() const { return m_nSkippedFrames.load(); }
    size_t GetFrameQueueHighWater() const { return m_nQueueHighWater.load(); }

    // Rectangle rules on the engine's monitor, zoom limits and follow flag.
    RECT ClampRectToMonitor(const RECT& rect) const;
    RECT FollowMouseRect(POINT point, const RECT& rect) const;
    RECT ZoomRect(ZoomDirection direction, const RECT& rect) const;
    // Places and reshapes the frame round the new capture rectangle and
    // makes it the capture rectangle. Returns the frame's window rectangle
    // (empty for a whole-monitor capture, which shows no frame).
    RECT UpdateFrameWindow(RECT rect, BOOL force, BOOL paint);

    // The free bytes of the volume holding the file's folder; 0 when the
    // query fails.
    static ULONGLONG GetFreeDiskSpace(const wxString& path);

    // The sound recorder's output callback (mixer thread).
    static BOOL OnAudioData(const void* data, DWORD bytes, void* engine);

protected:
    // Request and window handlers (UI thread).
    void OnPauseRequest();
    void OnResumeRequest();
    void OnStopRequest();
    void OnCancelRequest();
    void OnZoomInRequest();
    void OnZoomOutRequest();
    void OnCaptureRectAnimated();
    void OnMouseHookEvent(UINT message, LPARAM point);
    void OnTimer(UINT_PTR id);
    void OnFrameButtonDown(POINT point);
    void OnFrameMouseMove(POINT point, bool leftButtonHeld);
    void OnFrameButtonUp(POINT point);
    void PaintFrame();

private:
    enum class EndKind { Keep, Discard };
    // Why a start failed; each has its result and text.
    enum class StartFailure {
        NoSpace,         // less than 1 MiB free for the output file
        Invalid,         // video with an empty capture rectangle, or neither video nor sound
        WriterMemory,    // the writer object cannot be made
        RecorderMemory,  // the sound recorder cannot be made
        ResultFile,      // the output file cannot be created
        EmptyRect,       // nothing of the capture rectangle lies on the monitor
        Frames,          // the frame buffers or the first frame, or the work thread
        TempSpace,       // less than 1 MiB free for the temporary sound file
        Writer,          // the writer's set-up: its own result and text
        Sound,           // the recorder does not start
    };

    BOOL FailStart(StartFailure failure);
    void CleanupFailedStart();
    void ResetStartState();
    std::optional<StartFailure> CreateWriterAndRecorder();
    bool ProbeOutputFolder();
    BOOL PublishOutputFile();
    std::optional<StartFailure> PrepareVideo(CCaptureBuffer** firstFrame);
    bool PrepareSoundFormat(media::WAVEFORMATEX* pcm);
    BOOL OpenWriter(CCaptureBuffer* firstFrame, const media::WAVEFORMATEX* pcm);
    BOOL StartAudio();
    std::unique_ptr<CPersistentAudioRecorder> MakeRecorder();
    bool IsPreparedFor(const CPersistentAudioRecorder& recorder) const;
    void ReleasePreparedSound();
    void OnSoundDeviceLost();
    void OnSoundDeviceBack();
    void PostSoundDevices(UINT message, const std::vector<wxString>& names, int reason);
    BOOL BeginRecording();
    void EndRecording(EndKind kind);
    void LeavePauseForEnd();
    void StopWorkThread();
    void CloseWriter();
    void HideFrameWindow();
    void FinishAfterDisplayLoss();
    void RecordingThreadProc();
    void RunRecordingLoop();
    ULONGLONG RecordingTimeAt(DWORD tick) const;
    // The end a stop or a cancel asked for: from then on the picture takes
    // no frame, and the work thread wakes to take the end.
    void AskEnd();
    // Once the clock runs: the recording time of the end asked for (0 when it
    // was asked before the clock started).
    ULONGLONG AskedEndTime() const;
    // Work thread, once its loop has ended: fixes where the recording ends.
    void TakeEnd();
    // Where the sound may reach: the recording's end once taken; until then
    // the latest it can be; beyond any time while no end is asked for.
    ULONGLONG SoundEndTime() const;
    // The recording's end on the sound recorder's clock (0: not known).
    LONGLONG SoundEndClockUs() const;
    // Under the writer lock: how many bytes of sound still lie before the
    // end; all of them while none is asked for.
    ULONGLONG SoundBytesBeforeEnd() const;
    // Once the recorder has stopped: silence for the sound that never came,
    // up to the recording's end.
    void PadSoundToEnd();
    // Returns how far (ms) the picture runs ahead of the clock after the
    // resume: the next frame waits that much longer.
    DWORD WaitOutPause();
    bool CheckForFailure();
    void TakeFailure();
    // Waits for the work thread's acknowledgement; false when the thread
    // has ended instead.
    bool WaitForAcknowledge();

    enum class FramePurpose { Regular, Padding };
    BOOL WriteVideoFrame(ULONGLONG time, DWORD flags, FramePurpose purpose, bool* queued);
    // One frame of the capture rectangle as it is now; null when none can be made.
    CCaptureBuffer* GrabFrame(CMonitorDC* source);
    void DrawCursorOverlays(gfx::CCanvas& canvas, const RECT& rect, CMonitorDC* source,
                            const x11::CursorImage* grabbed);
    void WriteQueuedFrame(CCaptureBuffer* frame, ULONGLONG time, DWORD flags);
    enum class SoundPadding { UpToPicture, None };
    void PadAudioToVideo(ULONGLONG time, SoundPadding padding = SoundPadding::UpToPicture);
    ULONGLONG AudioTimeNow();
    void WriteSilence(ULONGLONG gapBytes);
    BOOL HandleAudioData(const void* data, DWORD bytes);
    void PlaceSoundBlock(const BYTE** data, DWORD* bytes);
    void MoveCaptureRectNow(const RECT& target);
    void AnimateZoom(ZoomDirection direction);
    POINT CurrentCursorPos() const;
    CHighlightSetting* FindSetting(SettingId settingId);
    void FreeScratch();
    void AnnounceCaptureArea(const RECT& area);

    // Sound. The prepared recorder (PrepareSound) waits for the start, with
    // the options it was made for.
    std::unique_ptr<CPersistentAudioRecorder> m_pRecorder;
    std::unique_ptr<CPersistentAudioRecorder> m_pPreparedRecorder;
    std::vector<wxString> m_preparedDevices;
    std::vector<wxString> m_soundDevices;
    std::vector<wxString> m_failedSoundDevices;  // not opened at the start; posted after STARTED

    // Frames: pool, grab surface and scaler (work thread once recording;
    // the UI thread for the first frame).
    std::unique_ptr<CaptureBufferPool> m_pPool;
    std::vector<std::uint32_t> m_scratch;
    SIZE m_scratchSize{};
    CFrameScaler m_scaler;
    // The X connection of the grabs: the UI thread's for the start's first
    // frame, then the work thread's alone.
    std::unique_ptr<CMonitorDC> m_pCapture;
    std::unique_ptr<CVideoSampleQueue> m_pFrameQueue;
    std::atomic<size_t> m_nSkippedFrames{0};
    FrameStepTimes m_steps;
    std::atomic<size_t> m_nQueueHighWater{0};

    std::atomic<BOOL> m_bAudio{FALSE};
    // The name the recording's file took (the output path, or a numbered
    // one when that was taken meanwhile); empty until it runs.
    wxString m_strRecordingPath;
    wxString m_strTempSoundFile;
    DWORD m_nFrameInterval = 0;

    // The recording clock. Milliseconds of the tick counter; recording times
    // in 100 ns.
    std::atomic<DWORD> m_nStartTime{0};
    DWORD m_nPauseStart = 0;
    std::atomic<DWORD> m_nTotalPaused{0};
    std::atomic<bool> m_bClockRunning{false};  // the work thread has taken the start time
    std::atomic<ULONGLONG> m_nStartTimeMs64{0};  // the same start, whole
    // Set when the clock runs, or when a failed start gives up on it: sound
    // that comes first waits for it.
    CEvent m_evClockStarted{true, false};
    std::atomic<ULONGLONG> m_nCurrentTime{0};
    // The time of the last frame handed to the frame writer. Atomic, so the
    // grab never waits for the writer lock, which an encode holds.
    std::atomic<ULONGLONG> m_nLastVideoTime{0};
    bool m_bFrameTaken = false;  // work thread: a frame has been handed to the writer
    std::atomic<DWORD> m_nFramesWritten{0};
    DWORD m_nEndTime = 0;
    std::atomic<bool> m_bEndAsked{false};
    std::atomic<DWORD> m_nEndAskedTick{0};
    // Where the recording ends (100 ns), fixed by the work thread.
    std::atomic<bool> m_bEndTaken{false};
    std::atomic<ULONGLONG> m_nRecordingEnd{0};

    std::unique_ptr<CWmvContainer> m_pWriter;
    ZoomLimits m_zoomLimits{};

    ULONGLONG m_nAvgBytesPerSec = 0;   // under the writer lock
    ULONGLONG m_nAudioBytes = 0;       // under the writer lock
    DWORD m_nBlockAlign = 0;
    // One block of zeros, made by the start under the writer lock and only
    // read afterwards.
    std::vector<BYTE> m_silence;
    ULONGLONG m_nLastLevelTick = 0;    // mixer thread

    // Held from reading the capture rectangle until the server has copied
    // it (work thread), and while the frame window takes a new place or
    // shape and the rectangle changes with it (UI thread): a grab never
    // catches the frame moved into the rectangle it copies.
    std::mutex m_screenLock;
    // Capture frame, zoom, auto-pan and dragging (UI thread).
    std::function<void(const RECT&)> m_captureAreaListener;
    bool m_bAreaAnnounced = false;  // the listener holds a non-empty area
    x11::CFrameWindow m_frameWindow;
    std::atomic<BOOL> m_bFollowMouse{FALSE};
    BOOL m_bDragging = FALSE;
    POINT m_ptSavedCursor{};
    POINT m_ptLastMouse{};
    POINT m_ptDragOrigin{};
    CCaptureAreaPosThread m_animation;
    UINT_PTR m_nTopmostTimer = 0;
    // The zoom report of the frame's first showing waits for STARTED, which
    // the work thread posts: every recording's reports begin with STARTED.
    bool m_bHoldZoomReport = false;
    std::atomic<LPARAM> m_nHeldZoomReport{-1};
    LONG m_nBandWidth = 2;
    LONG m_nBandHeight = 2;

    // Highlight painters and their settings (frame lock).
    std::atomic<BOOL> m_bCursorHighlight{FALSE};
    std::atomic<BOOL> m_bLeftClickHighlight{FALSE};
    std::atomic<BOOL> m_bRightClickHighlight{FALSE};
    std::unique_ptr<CHighlighPainter> m_pCursorPainter;
    std::unique_ptr<CHighlighPainter> m_pLeftClickPainter;
    std::unique_ptr<CHighlighPainter> m_pRightClickPainter;
    CHighlightSetting m_cursorSetting;
    CHighlightSetting m_leftClickSetting;
    CHighlightSetting m_rightClickSetting;

    // The work thread, what wakes it from its pause between frames when the
    // recording ends, what tells that it has fixed the end, and what tells
    // that it has ended.
    std::thread m_workThread;
    CEvent m_evEnding{true, false};
    CEvent m_evEndTaken{true, false};
    CEvent m_evThreadEnded{true, false};
    CThreadErrorReport m_threadErrors;
    int m_displayLossAction = 0;  // while recording: ends the file should the X server go away
};
