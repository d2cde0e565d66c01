/*
 * Holds the state common to recording engines. Create binds the owner and the window, then resets.
 * The setters refuse changes while a recording runs, and pause, resume, stop and cancel only post
 * a request to the engine's own window. The capture rectangle and the custom cursor change under
 * the frame lock, since frame code reads them. The error code and text change together under their
 * own mutex.
 */
#include "recording/engine/base_engine.h"

#include "foundation/common/program_log.h"
#include "recording/engine/engine_messages.h"

CBaseEngine::CBaseEngine() = default;

CBaseEngine::~CBaseEngine() = default;

BOOL CBaseEngine::Create(HWND owner)
{
    m_hOwner = owner;
    BOOL created = CreateHandle();
    // Reset runs even when the window could not be made, so the state is cleared either way.
    Reset();
    return created;
}

BOOL CBaseEngine::StartRecording()
{
    m_bRecording = FALSE;
    m_bPaused = FALSE;
    return TRUE;
}

// The requests are carried out when the engine's window handles them, on
// the UI thread; the work thread posts its own failure stop the same way.
BOOL CBaseEngine::PostRequest(UINT request)
{
    PostMessage(m_hWnd, request, 0, 0);
    return TRUE;
}

BOOL CBaseEngine::PauseRecording() { return PostRequest(UWM_ENGINE_PAUSE); }

BOOL CBaseEngine::ResumeRecording() { return PostRequest(UWM_ENGINE_RESUME); }

BOOL CBaseEngine::StopRecording() { return PostRequest(UWM_ENGINE_STOP); }

BOOL CBaseEngine::CancelRecording() { return PostRequest(UWM_ENGINE_CANCEL); }

BOOL CBaseEngine::SetCaptureRect(const RECT& rect, int areaKind)
{
    if (m_bRecording)
        return FALSE;
    // The rectangle is stored normalised. A drag from (300,200) to (100,50) becomes left 100, top
    // 50, right 300, bottom 200.
    RECT r = rect;
    r.Normalize();
    {
        CSingleLock lock(m_csFrame);
        m_rcCapture = r;
    }
    // The initial rectangle is written without the lock, and RestoreCaptureRect copies it back.
    m_rcInitial = r;
    m_nAreaKind = areaKind;
    return TRUE;
}

BOOL CBaseEngine::SetMonitor(const CMonitor& monitor)
{
    if (m_bRecording)
        return FALSE;
    m_monitor = monitor;
    RECT r{};
    m_monitor.GetMonitorRect(&r);
    r.Normalize();
    m_rcMonitor = r;
    return TRUE;
}

BOOL CBaseEngine::RestoreCaptureRect()
{
    CSingleLock lock(m_csFrame);
    m_rcCapture = m_rcInitial;
    return TRUE;
}

BOOL CBaseEngine::SetOutputFile(const wxString& path)
{
    m_strOutputPath = path;
    m_outputName.Set(path);
    return TRUE;
}

BOOL CBaseEngine::Reset()
{
    m_bRecording = FALSE;
    m_bPaused = FALSE;
    SetLastError(S_OK, wxString());
    m_monitor = CMonitor();
    m_rcMonitor = RECT{};
    m_monitor.GetMonitorRect(&m_rcMonitor);
    m_nAreaKind = kCaptureAreaFullScreen;
    {
        CSingleLock lock(m_csFrame);
        m_rcCapture = RECT{};
        m_pCustomCursor.reset();
    }
    m_rcInitial = RECT{};
    m_strOutputPath.clear();
    m_bDrawCursor = TRUE;
    return TRUE;
}

BOOL CBaseEngine::PrepareFrameBuffers(const RECT&) { return TRUE; }

BOOL CBaseEngine::Cleanup()
{
    CSingleLock lock(m_csFrame);
    m_pCustomCursor.reset();
    return TRUE;
}

void CBaseEngine::SetCustomCursor(const CCursorPicture* cursor)
{
    // The copy is made before the frame lock is taken, so the lock covers only the pointer swap.
    // An empty image counts as no cursor, which leaves the system cursor drawn.
    std::unique_ptr<CCursorPicture> copy;
    if (cursor && !cursor->image.IsEmpty())
        copy = std::make_unique<CCursorPicture>(*cursor);
    CSingleLock lock(m_csFrame);
    m_pCustomCursor = std::move(copy);
}

void CBaseEngine::SetLastError(HRESULT hr, const wxString& text)
{
    {
        // Code and text are set as a pair, so GetLastErrorText never returns text from another
        // error. GetLastHResult reads the atomic code without the mutex.
        std::lock_guard<std::mutex> lock(m_errorTextLock);
        m_hLastError = hr;
        m_strLastError = text;
    }
    // A failure stays readable after the fact, with its time, whichever of
    // the engine's threads met it.
    if (FAILED(hr))
        WriteProgramLog(wxString::Format(wxS("Recording error 0x%08X: %s"), static_cast<unsigned>(hr), text));
}

void CBaseEngine::GetLastErrorText(wxString& text) const
{
    std::lock_guard<std::mutex> lock(m_errorTextLock);
    text = m_strLastError;
}

wxString CBaseEngine::GetLastErrorText() const
{
    wxString text;
    GetLastErrorText(text);
    return text;
}

RECT CBaseEngine::GetCaptureRect()
{
    CSingleLock lock(m_csFrame);
    return m_rcCapture;
}

void CBaseEngine::PostToOwner(UINT message, WPARAM wParam, LPARAM lParam) const
{
    // Without an owner, reports are dropped.
    if (m_hOwner)
        PostMessage(m_hOwner, message, wParam, lParam);
}
