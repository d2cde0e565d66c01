// CRecEngine: construction, the window and its message map, the options and
// their setters, Reset and Cleanup.

#include "recording/engine/rec_engine.h"

#include "foundation/desktop/hooks.h"
#include "platform/x11/display_metrics.h"
#include "recording/audio/audio_messages.h"
#include "recording/engine/engine_messages.h"

namespace {

// The ids of the timer that keeps the frame on top and of the one that lets prepared sound devices
// go; OnTimer tells them apart by these.
constexpr UINT_PTR kTopmostTimerId = 1000;
constexpr UINT_PTR kPreparedSoundTimerId = 1001;

}  // namespace

CRecEngine::CRecEngine()
{
    // The error report has no owner window until Create supplies one.
    m_threadErrors.SetOwner(nullptr);
    m_animation.SetErrorReport(&m_threadErrors);
    m_cursorSetting = DefaultHighlightSetting(SettingId::kHighlightCursor);
    m_leftClickSetting = DefaultHighlightSetting(SettingId::kHighlightLeftClick);
    m_rightClickSetting = DefaultHighlightSetting(SettingId::kHighlightRightClick);

    // Makes a message callback from a member function that takes no arguments: the WPARAM and
    // LPARAM are ignored and 0 is returned, so each request message maps to one handler.
    auto handler = [this](void (CRecEngine::*method)()) {
        return [this, method](WPARAM, LPARAM) -> LRESULT {
            (this->*method)();
            return 0;
        };
    };
    OnMessage(UWM_ENGINE_STOP, handler(&CRecEngine::OnStopRequest));
    OnMessage(UWM_ENGINE_CANCEL, handler(&CRecEngine::OnCancelRequest));
    OnMessage(UWM_ENGINE_PAUSE, handler(&CRecEngine::OnPauseRequest));
    OnMessage(UWM_ENGINE_RESUME, handler(&CRecEngine::OnResumeRequest));
    OnMessage(UWM_ENGINE_ZOOM_IN, handler(&CRecEngine::OnZoomInRequest));
    OnMessage(UWM_ENGINE_ZOOM_OUT, handler(&CRecEngine::OnZoomOutRequest));
    OnMessage(UWM_ENGINE_AREA_STEP, handler(&CRecEngine::OnCaptureRectAnimated));
    // Here the WPARAM carries the mouse message and the LPARAM the point.
    OnMessage(UWM_HOOK_MOUSE, [this](WPARAM message, LPARAM point) -> LRESULT {
        OnMouseHookEvent(static_cast<UINT>(message), point);
        return 0;
    });
    OnMessage(WM_TIMER, [this](WPARAM id, LPARAM) -> LRESULT {
        OnTimer(id);
        return 0;
    });
    // From the sound recorder's device watcher.
    OnMessage(UWM_AUDIO_DEVICE_REMOVED, handler(&CRecEngine::OnSoundDeviceLost));
    OnMessage(UWM_AUDIO_DEVICE_ADDED, handler(&CRecEngine::OnSoundDeviceBack));
}

CRecEngine::~CRecEngine()
{
    // An owner ends its recording first; should one still run, it is ended
    // and kept, so no thread outlives the engine and nothing is lost.
    if (m_bRecording)
        EndRecording(EndKind::Keep);
    // The animation thread is aborted first, before Cleanup and the frame window.
    m_animation.Stop(StopMode::Abort);
    Cleanup();
    m_frameWindow.Destroy();
    m_pWriter.reset();
    m_pRecorder.reset();
    m_pPreparedRecorder.reset();
    DestroyHandle();
}

BOOL CRecEngine::Create(HWND owner)
{
    // The owner is set before anything else, as the frame window below reports into the same error
    // report.
    m_threadErrors.SetOwner(owner);
    if (!CBaseEngine::Create(owner))
        return FALSE;
    x11::CFrameWindow::Events events;
    events.leftButtonDown = [this](POINT p) { OnFrameButtonDown(p); };
    events.mouseMove = [this](POINT p, bool held) { OnFrameMouseMove(p, held); };
    events.leftButtonUp = [this](POINT p) { OnFrameButtonUp(p); };
    // Half transparent where a compositor shows it so.
    return m_frameWindow.Create(m_crFrame, true, std::move(events), &m_threadErrors);
}

BOOL CRecEngine::Reset()
{
    CBaseEngine::Reset();
    m_bVideo = FALSE;
    m_bAudio = FALSE;
    m_strTempSoundFile.clear();
    m_strRecordingPath.clear();
    // A fresh CMonitor supplies the monitor rectangle, and the capture rectangle starts as the
    // whole of it, matching the full-screen area kind set next.
    m_monitor = CMonitor();
    m_monitor.GetMonitorRect(&m_rcMonitor);
    {
        CSingleLock lock(m_csFrame);
        m_rcCapture = m_rcMonitor;
    }
    m_nAreaKind = kCaptureAreaFullScreen;
    m_pWriter.reset();
    m_pRecorder.reset();
    ReleasePreparedSound();
    m_nFrameRate = 20;
    m_nCompressionFactor = 25;
    m_nQuality = 50;
    m_nKeyFrameSpacing = 3;
    m_bRestoreCursor = TRUE;
    m_bFollowMouse = FALSE;
    m_crFrame = RGB(255, 0, 0);
    m_bCompressAudio = FALSE;
    m_nSampleBits = 16;
    m_nSampleRate = 44100;
    m_nChannels = 1;
    m_nFramesPerBuffer = 1024;
    m_bSmoothScaling = TRUE;
    m_nStartTime = 0;
    m_nPauseStart = m_nTotalPaused = m_nEndTime = 0;
    m_nCurrentTime = 0;
    m_nFramesWritten = 0;
    m_nLastVideoTime = 0;
    {
        // The sound byte count and rate are written only under the writer lock.
        CSingleLock lock(m_csWriter);
        m_nAudioBytes = 0;
        m_nAvgBytesPerSec = 0;
    }
    return TRUE;
}

BOOL CRecEngine::Cleanup()
{
    // Tells the listener that no area is taken any more; AnnounceCaptureArea passes this on only
    // when a non-empty area was last announced.
    AnnounceCaptureArea(RECT{});
    m_frameWindow.Hide();
    {
        // The painters are guarded by the frame lock, so they are dropped under it.
        CSingleLock lock(m_csFrame);
        m_pCursorPainter.reset();
        m_pLeftClickPainter.reset();
        m_pRightClickPainter.reset();
    }
    FreeScratch();
    m_pPool.reset();
    m_pCapture.reset();
    return CBaseEngine::Cleanup();
}

void CRecEngine::AnnounceCaptureArea(const RECT& area)
{
    // An empty area after an empty one does nothing; after a real area it reaches the listener
    // once and clears the flag; a non-empty area is always passed on.
    if (area.IsEmpty() && !m_bAreaAnnounced)
        return;
    m_bAreaAnnounced = !area.IsEmpty();
    if (m_captureAreaListener)
        m_captureAreaListener(area);
}

void CRecEngine::FreeScratch()
{
    // Swapping with an empty vector releases the storage, which clear would keep.
    std::vector<std::uint32_t>().swap(m_scratch);
    m_scratchSize = SIZE{};
}

// The grab surface is made only when a grab cannot use the capture's own
// shared memory (GrabFrame).
BOOL CRecEngine::PrepareFrameBuffers(const RECT& rect)
{
    // An empty rectangle fails and leaves the pool and scratch as they were.
    if (rect.IsEmpty())
        return FALSE;
    // A new pool replaces any old one, and the scratch surface is dropped so it is made again only
    // if a grab needs it.
    m_pPool = std::make_unique<CaptureBufferPool>();
    FreeScratch();
    return TRUE;
}

BOOL CRecEngine::SetFollowMouse(BOOL on)
{
    m_bFollowMouse = on;
    // Only turning it on while a video recording runs unpaused moves the rectangle now: it glides
    // toward the cursor over 1000 ms; turning it off moves nothing.
    if (on && m_bRecording && !m_bPaused && m_bVideo) {
        RECT capture = GetCaptureRect();
        RECT target = FollowMouseRect(CurrentCursorPos(), capture);
        if (target != capture)
            m_animation.Animate(capture, target, 1000);
    }
    return TRUE;
}

void CRecEngine::EnableCursorHighlight(BOOL on)
{
    CSingleLock lock(m_csFrame);
    // Dropping the painter with the flag change means no painter made under the old state is kept.
    m_pCursorPainter.reset();
    m_bCursorHighlight = on;
}

void CRecEngine::EnableLeftClickHighlight(BOOL on)
{
    CSingleLock lock(m_csFrame);
    m_pLeftClickPainter.reset();
    m_bLeftClickHighlight = on;
}

void CRecEngine::EnableRightClickHighlight(BOOL on)
{
    CSingleLock lock(m_csFrame);
    m_pRightClickPainter.reset();
    m_bRightClickHighlight = on;
}

CHighlightSetting* CRecEngine::FindSetting(SettingId settingId)
{
    switch (settingId) {
    case SettingId::kHighlightCursor: return &m_cursorSetting;
    case SettingId::kHighlightLeftClick: return &m_leftClickSetting;
    case SettingId::kHighlightRightClick: return &m_rightClickSetting;
    // Only the three highlight ids have a setting; any other gives null, which the setter turns
    // into FALSE and the getter into a default setting.
    default: return nullptr;
    }
}

BOOL CRecEngine::SetHighlightSetting(SettingId settingId, const CHighlightSetting& value)
{
    CSingleLock lock(m_csFrame);
    CHighlightSetting* setting = FindSetting(settingId);
    if (!setting)
        return FALSE;
    *setting = value;
    // The effect is drawn from the new value from its next painter on.
    if (settingId == SettingId::kHighlightCursor)
        m_pCursorPainter.reset();
    else if (settingId == SettingId::kHighlightLeftClick)
        m_pLeftClickPainter.reset();
    else
        m_pRightClickPainter.reset();
    return TRUE;
}

CHighlightSetting CRecEngine::GetHighlightSetting(SettingId settingId)
{
    CSingleLock lock(m_csFrame);
    CHighlightSetting* setting = FindSetting(settingId);
    return setting ? *setting : CHighlightSetting{};
}

BOOL CRecEngine::SetRecordingDevices(const std::vector<wxString>& deviceNames)
{
    // The device list stays fixed while a recording runs.
    if (m_bRecording)
        return FALSE;
    m_soundDevices = deviceNames;
    return TRUE;
}

void CRecEngine::OnTimer(UINT_PTR id)
{
    // Other windows come and go above; the frame goes back on top.
    if (id == kTopmostTimerId)
        m_frameWindow.Raise();
    // Devices opened for a start that did not come are let go.
    if (id == kPreparedSoundTimerId)
        ReleasePreparedSound();
}
