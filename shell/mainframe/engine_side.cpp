/*
 * Adapts the recording engine to the controller's IRecordingEngine interface by forwarding each
 * call to the referenced CRecEngine. It translates only where the two sides differ: the
 * capture-area kind enum, the cursor image's form and the zoom requests. Some options are written
 * straight into the engine's public fields rather than through a setter. Zoom goes out as a posted
 * window message, so ZoomIn and ZoomOut return before the engine acts on it.
 */
#include "shell/mainframe/engine_side.h"

#include "foundation/desktop/monitors.h"
#include "recording/engine/engine_messages.h"
#include "recording/engine/rec_engine.h"
#include "settings/model/cursor_file_prop.h"

BOOL CEngineSide::IsRecording() const { return m_engine.IsRecording(); }

BOOL CEngineSide::IsPaused() const { return m_engine.IsPaused(); }

CaptureAreaKind CEngineSide::GetAreaKind() const
{
    // Any engine area kind other than the rectangle one maps to full screen.
    return m_engine.GetAreaKind() == kCaptureAreaRectangle ? CaptureAreaKind::kRectangle
                                                          : CaptureAreaKind::kFullScreen;
}

void CEngineSide::SetCaptureArea(const RECT& rect, CaptureAreaKind kind, const RECT& monitorRect)
{
    // The kind is mapped back to the engine's constants, the inverse of GetAreaKind, and the
    // monitor is built from monitorRect.
    m_engine.SetCaptureRect(rect, kind == CaptureAreaKind::kRectangle ? kCaptureAreaRectangle : kCaptureAreaFullScreen);
    m_engine.SetMonitor(CMonitor(monitorRect));
}

void CEngineSide::SetOutputFile(const wxString& path) { m_engine.SetOutputFile(path); }

void CEngineSide::RestoreCaptureRect() { m_engine.RestoreCaptureRect(); }

void CEngineSide::SetTracks(int soundChannels, BOOL compressSound, const std::vector<wxString>& devices)
{
    m_engine.m_nChannels = soundChannels;
    m_engine.m_bCompressAudio = compressSound;
    // Video is switched on unconditionally here; only the channel count, audio compression and
    // device list come from the caller.
    m_engine.m_bVideo = TRUE;
    m_engine.SetRecordingDevices(devices);
}

void CEngineSide::SetFollowMouse(BOOL on) { m_engine.SetFollowMouse(on); }

void CEngineSide::SetSmoothScaling(BOOL on) { m_engine.m_bSmoothScaling = on; }

void CEngineSide::SetDrawCursor(BOOL on) { m_engine.m_bDrawCursor = on; }

void CEngineSide::SetRestoreCursor(BOOL on) { m_engine.m_bRestoreCursor = on; }

void CEngineSide::SetHighlight(SettingId effect, const CHighlightSetting& value)
{
    m_engine.SetHighlightSetting(effect, value);
}

void CEngineSide::EnableHighlight(SettingId effect, BOOL on)
{
    switch (effect) {
    case SettingId::kHighlightCursor: m_engine.EnableCursorHighlight(on); break;
    case SettingId::kHighlightLeftClick: m_engine.EnableLeftClickHighlight(on); break;
    case SettingId::kHighlightRightClick: m_engine.EnableRightClickHighlight(on); break;
    // Any other setting id is ignored, so passing a non-highlight id does nothing.
    default: break;
    }
}

void CEngineSide::SetCustomCursor(const CCursorImage* cursor)
{
    // A null image clears the engine's custom cursor instead of building a picture.
    if (!cursor) {
        m_engine.SetCustomCursor(nullptr);
        return;
    }
    // The image's pixels are wrapped as a 32-bit ARGB bitmap of its width and height, with its hot
    // spot kept; the picture is a local, so the pointer passed on is valid only during this call.
    const CCursorPicture picture{
        Common::CBitmap32(cursor->width, cursor->height, Common::CBitmap32::Format::Argb32, cursor->pixels),
        cursor->hotSpot};
    m_engine.SetCustomCursor(&picture);
}

void CEngineSide::PrepareSound(DWORD holdMs) { m_engine.PrepareSound(holdMs); }

BOOL CEngineSide::Start() { return m_engine.StartRecording(); }

HRESULT CEngineSide::GetLastHResult() const { return m_engine.GetLastHResult(); }

wxString CEngineSide::GetLastErrorText() const { return m_engine.GetLastErrorText(); }

void CEngineSide::Pause() { m_engine.PauseRecording(); }

void CEngineSide::Resume() { m_engine.ResumeRecording(); }

void CEngineSide::Stop() { m_engine.StopRecording(); }

void CEngineSide::Cancel() { m_engine.CancelRecording(); }

// Posted, not sent: the request waits in the engine window's queue and the call returns at once.
void CEngineSide::ZoomIn() { PostMessage(m_engine.GetSafeHwnd(), UWM_ENGINE_ZOOM_IN, 0, 0); }

void CEngineSide::ZoomOut() { PostMessage(m_engine.GetSafeHwnd(), UWM_ENGINE_ZOOM_OUT, 0, 0); }
