// Zoom, auto-pan and the capture frame: the rectangle rules on the engine's
// monitor, the zoom requests, the animated steps, the frame window and
// dragging it. UI thread.

#include "platform/x11/monitors.h"
#include "recording/engine/engine_messages.h"
#include "recording/engine/rec_engine.h"

namespace {

// Length in ms of a zoom animation. Moves by drag use 0 instead.
constexpr DWORD kAnimationMs = 1000;

}  // namespace

RECT CRecEngine::ClampRectToMonitor(const RECT& rect) const { return ::ClampRectToMonitor(rect, m_rcMonitor); }

RECT CRecEngine::FollowMouseRect(POINT point, const RECT& rect) const
{
    return ::FollowMouseRect(point, rect, m_rcMonitor);
}

RECT CRecEngine::ZoomRect(ZoomDirection direction, const RECT& rect) const
{
    // Passes the current pointer position along with the zoom limits, the monitor and the
    // follow-mouse flag, and the free ZoomRect decides how they are used.
    return ::ZoomRect(direction, rect, m_zoomLimits, m_rcMonitor, m_bFollowMouse != FALSE, CurrentCursorPos());
}

POINT CRecEngine::CurrentCursorPos() const
{
    // Zero-initialised, so the result has a defined value even if the pointer query leaves it
    // untouched.
    POINT p{};
    x11::GetPointerPosition(&p);
    return p;
}

void CRecEngine::MoveCaptureRectNow(const RECT& target)
{
    // Animates from the current rectangle with a duration of 0.
    m_animation.Animate(GetCaptureRect(), target, 0);
}

void CRecEngine::AnimateZoom(ZoomDirection direction)
{
    // Also while paused: pausing does not stop zooming.
    if (!m_bVideo || !m_bRecording)
        return;
    RECT capture = GetCaptureRect();
    RECT target = ZoomRect(direction, capture);
    // When ZoomRect returns the same rectangle, no animation starts, so a running one is not
    // restarted.
    if (target != capture)
        m_animation.Animate(capture, target, kAnimationMs);
}

void CRecEngine::OnZoomInRequest() { AnimateZoom(ZoomDirection::In); }

void CRecEngine::OnZoomOutRequest() { AnimateZoom(ZoomDirection::Out); }

void CRecEngine::OnCaptureRectAnimated()
{
    RECT r = m_animation.GetCurrentRect();
    r.Normalize();
    // Empty or unchanged animation steps leave the frame window and its paint alone.
    if (r.IsEmpty() || r == GetCaptureRect())
        return;
    UpdateFrameWindow(r, FALSE, TRUE);
}

RECT CRecEngine::UpdateFrameWindow(RECT n, BOOL force, BOOL paint)
{
    n.Normalize();
    const RECT capture = GetCaptureRect();
    // Compared after Normalize, so a rectangle given with swapped edges still matches the monitor.
    const bool wholeMonitor = n == m_rcMonitor;
    // A whole-monitor capture shows no frame.
    const RECT window = wholeMonitor ? RECT{}
                                     : RECT{n.left - m_nBandWidth, n.top - m_nBandHeight, n.right + m_nBandWidth,
                                            n.bottom + m_nBandHeight};
    // A forced update counts as resized, so it also sends the zoom report again and rebuilds the
    // frame shape.
    const bool resized = n.Width() != capture.Width() || n.Height() != capture.Height() || force;
    if (resized) {
        // The new capture width goes in the high 16 bits and the maximum zoom width in the low 16
        // bits. For example, width 640 and maximum 1920 give 0x02800780.
        const LPARAM sizes = LPARAM((LONG(n.Width()) & 0xFFFF) << 16 | (m_zoomLimits.maximum.cx & 0xFFFF));
        // While reports are held, only the latest value is kept, and it overwrites any earlier
        // held one.
        if (m_bHoldZoomReport)
            m_nHeldZoomReport = sizes;
        else
            PostToOwner(UWM_REC_ZOOM_CHANGED, 0, sizes);
    }
    if (n != capture || force) {
        AnnounceCaptureArea(n);
        // The frame takes its new shape and place and the rectangle changes
        // between two grabs: a grab of the old rectangle with the frame
        // already moved into it would show the frame.
        std::lock_guard<std::mutex> screen(m_screenLock);
        // The dash shape depends only on the window size, so a move that keeps the size keeps the
        // old shape.
        if (resized) {
            if (wholeMonitor)
                m_frameWindow.SetShape({});
            else
                m_frameWindow.SetShape(FrameDashRects(window.Width(), window.Height(), m_nBandWidth, m_nBandHeight));
        }
        if (wholeMonitor) {
            if (m_frameWindow.IsShown())
                m_frameWindow.Hide();
        } else {
            m_frameWindow.SetRect(window);
            if (!m_frameWindow.IsShown())
                m_frameWindow.Show();
        }
        // m_rcCapture is written under m_csFrame while m_screenLock is still held, with the screen
        // lock always taken first.
        CSingleLock lock(m_csFrame);
        m_rcCapture = n;
    }
    // Repainting happens after both locks have been released.
    if (paint)
        PaintFrame();
    return window;
}

void CRecEngine::PaintFrame() { m_frameWindow.Repaint(); }

void CRecEngine::OnFrameButtonDown(POINT point)
{
    // The press point and the capture's top-left corner are kept, so each move is computed from
    // where the drag began rather than added up step by step.
    m_ptLastMouse = point;
    RECT capture = GetCaptureRect();
    m_ptDragOrigin = POINT{capture.left, capture.top};
}

void CRecEngine::OnFrameMouseMove(POINT point, bool leftButtonHeld)
{
    // A drag starts at the first move with the left button held, not at the press. From then on,
    // the frame window holds the pointer.
    if (!m_bDragging && leftButtonHeld) {
        m_bDragging = TRUE;
        m_frameWindow.CapturePointer();
    }
    // When not recording, the drag state is still entered, but the capture does not move.
    if (!m_bDragging || !m_bRecording)
        return;
    RECT capture = GetCaptureRect();
    // For example, origin (100, 50), press at (300, 200) and pointer now at (320, 190) give a
    // top-left corner of (120, 40), with the capture's size kept.
    RECT moved{m_ptDragOrigin.x + point.x - m_ptLastMouse.x, m_ptDragOrigin.y + point.y - m_ptLastMouse.y, 0, 0};
    moved.right = moved.left + capture.Width();
    moved.bottom = moved.top + capture.Height();
    moved = ClampRectToMonitor(moved);
    // After clamping at a monitor edge, the position may equal the current one, and then nothing
    // moves.
    if (moved.left != capture.left || moved.top != capture.top)
        MoveCaptureRectNow(moved);
}

void CRecEngine::OnFrameButtonUp(POINT)
{
    if (m_bDragging) {
        m_bDragging = FALSE;
        m_frameWindow.ReleasePointer();
    }
}
