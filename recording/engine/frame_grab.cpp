// Making the frames: the grab of the capture rectangle, the cursor with its
// highlight and the click effects drawn in at capture resolution, the scale
// to the output size, and the hand-over to the frame writer; the click part
// of the mouse observer.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>

#include "foundation/desktop/hooks.h"
#include "platform/core/step_times.h"
#include "recording/engine/rec_engine.h"

namespace {

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it, which is harmless
#endif

// A new buffer's pages are made present in one request instead of one fault
// at a time while the first frame is drawn into it, which on a busy machine
// can hold that frame up for a long moment.
void PrefaultBuffer(CCaptureBuffer* buffer)
{
    BYTE* bits = nullptr;
    DWORD length = 0;
    if (FAILED(buffer->GetBufferAndLength(&bits, &length)) || !bits)
        return;
    const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t first = (uintptr_t(bits) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(bits) + length) & ~(page - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

POINT Offset(POINT p, const RECT& rect) { return POINT{p.x - rect.left, p.y - rect.top}; }

}  // namespace

BOOL CRecEngine::WriteVideoFrame(ULONGLONG time, DWORD flags, FramePurpose purpose, bool* queued)
{
    *queued = false;
    if (!m_pWriter || !m_pFrameQueue)
        return TRUE;
    // The writer is still busy with earlier frames: this pass makes none.
    if (purpose == FramePurpose::Regular && m_pFrameQueue->IsFull()) {
        ++m_nSkippedFrames;
        return TRUE;
    }
    // The frame of a pause comes when the pause was asked for, but never
    // sooner than one interval after the frame before it: players take each
    // frame to last one interval, and two frames closer than that land on
    // the same step of a player's clock.
    if (purpose == FramePurpose::Padding && m_bFrameTaken)
        time = std::max<ULONGLONG>(time, m_nLastVideoTime + ULONGLONG(m_nFrameInterval) * 10000);
    CCaptureBuffer* frame = GrabFrame(m_pCapture.get());
    if (!frame)
        return TRUE;
    m_nLastVideoTime = time;  // the last frame attempted, also when its write fails
    m_bFrameTaken = true;
    const auto whenFull = purpose == FramePurpose::Padding ? CVideoSampleQueue::WhenFull::Wait
                                                           : CVideoSampleQueue::WhenFull::Skip;
    *queued = m_pFrameQueue->Push(frame, time, flags, whenFull) != FALSE;
    if (!*queued)
        ++m_nSkippedFrames;
    return *queued ? TRUE : FALSE;
}

// Frame-writer thread.
void CRecEngine::WriteQueuedFrame(CCaptureBuffer* frame, ULONGLONG time, DWORD flags)
{
    CSingleLock lock(m_csWriter);
    if (!m_pWriter || !m_pWriter->HasVideoInput() || m_pWriter->GetHResult() != S_OK)
        return;
    // A refused frame keeps the writer's result and text; the work thread
    // ends the recording at its next pass.
    if (m_pWriter->WriteVideoSample(time, flags, frame))
        ++m_nFramesWritten;
}

CCaptureBuffer* CRecEngine::GrabFrame(CMonitorDC* source)
{
    if (!source || !m_pPool)
        return nullptr;
    // The output size is the recording's, fixed at its start (the first
    // frame's, grabbed before the writer exists, is the rectangle's).
    LONG outWidth = 0, outHeight = 0;
    if (m_pWriter && m_pWriter->GetVideoWidth() && m_pWriter->GetVideoHeight()) {
        outWidth = LONG(m_pWriter->GetVideoWidth());
        outHeight = LONG(m_pWriter->GetVideoHeight());
    } else {
        const RECT start = GetCaptureRect();
        outWidth = start.Width();
        outHeight = start.Height();
    }
    if (outWidth <= 0 || outHeight <= 0)
        return nullptr;
    // A buffer nobody else still reads.
    const int buffersBefore = m_pPool->GetCount();
    CCaptureBuffer* buffer = m_pPool->Acquire(outWidth, outHeight);
    if (!buffer)
        return nullptr;
    if (m_pPool->GetCount() > buffersBefore)
        PrefaultBuffer(buffer);
    // The rectangle as it is now, copied from the screen before the frame
    // window can move into it.
    std::unique_lock<std::mutex> screen(m_screenLock);
    const RECT rect = GetCaptureRect();
    if (rect.IsEmpty())
        return nullptr;
    // Straight into the capture's shared memory where the server allows,
    // else into the grab surface, which grows with the rectangle and is
    // never shrunk.
    int stride = 0;
    x11::CursorImage cursor;
    bool haveCursor = false;
    std::optional<CStepTimer> grabTimer(&m_steps.grabNs);
    std::uint32_t* pixels = source->GrabInPlace(rect, &stride, m_bDrawCursor ? &cursor : nullptr, &haveCursor);
    if (!pixels) {
        if (rect.Width() > m_scratchSize.cx || rect.Height() > m_scratchSize.cy) {
            SIZE size{std::max(rect.Width(), m_scratchSize.cx), std::max(rect.Height(), m_scratchSize.cy)};
            m_scratch.resize(static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy));
            m_scratchSize = size;
        }
        stride = rect.Width() * 4;
        if (!source->Grab(rect, m_scratch.data(), stride))
            return nullptr;
        pixels = m_scratch.data();
    }
    screen.unlock();
    grabTimer.reset();
    // The overlays at capture resolution, before any scaling.
    {
        CStepTimer timer(&m_steps.overlayNs);
        gfx::CCanvas canvas(pixels, rect.Width(), rect.Height(), stride, gfx::CCanvas::Surface::Opaque);
        CSingleLock lock(m_csFrame);
        DrawCursorOverlays(canvas, rect, source, haveCursor ? &cursor : nullptr);
    }
    // Into the buffer's 24-bit rows, scaled up when zoomed in.
    BYTE* bits = nullptr;
    if (FAILED(buffer->GetBuffer(&bits)))
        return nullptr;
    CStepTimer timer(&m_steps.packNs);
    m_steps.frames.fetch_add(1, std::memory_order_relaxed);
    m_scaler.Convert(pixels, rect.Width(), rect.Height(), stride, bits, outWidth, outHeight,
                     static_cast<int>(buffer->GetStride()),
                     m_bSmoothScaling ? ScaleFilter::Smooth : ScaleFilter::Nearest);
    return buffer;
}

// Under the frame lock. grabbed: the cursor as it came with the grab, else
// null (it is then asked for here).
void CRecEngine::DrawCursorOverlays(gfx::CCanvas& canvas, const RECT& rect, CMonitorDC* source,
                                    const x11::CursorImage* grabbed)
{
    if (!m_bDrawCursor)
        return;
    POINT cursor{};
    x11::CursorImage asked;
    const x11::CursorImage* picture = grabbed;
    if (!picture && !m_pCustomCursor && source->GetCursorImage(&asked))
        picture = &asked;
    if (picture)
        cursor = picture->position;
    else if (!source->GetCursorPos(&cursor))
        return;
    const x11::CursorImage& image = picture ? *picture : asked;
    const bool haveImage = picture != nullptr;
    if (!rect.Contains(cursor))
        return;
    if (m_bCursorHighlight) {
        if (!m_pCursorPainter)
            m_pCursorPainter = std::make_unique<CHighlighPainter>(&m_cursorSetting);
        m_pCursorPainter->Draw(canvas, Offset(cursor, rect));
    }
    for (std::unique_ptr<CHighlighPainter>* painter : {&m_pLeftClickPainter, &m_pRightClickPainter}) {
        if (!*painter)
            continue;
        if (!(*painter)->m_bFinished && rect.Contains((*painter)->m_ptClick))
            (*painter)->Draw(canvas, Offset((*painter)->m_ptClick, rect));
        else
            painter->reset();
    }
    gfx::ImageView view;
    POINT at;
    if (m_pCustomCursor) {
        const Common::CBitmap32& custom = m_pCustomCursor->image;
        view.pixels = custom.Row(0);
        view.width = custom.GetWidth();
        view.height = custom.GetHeight();
        view.stride = custom.GetStride();
        view.alpha = gfx::ImageView::Alpha::Straight;
        at = POINT{cursor.x - m_pCustomCursor->hotSpot.x, cursor.y - m_pCustomCursor->hotSpot.y};
    } else if (haveImage && !image.pixels.empty()) {
        view.pixels = image.pixels.data();
        view.width = image.width;
        view.height = image.height;
        view.stride = image.width * 4;
        view.alpha = gfx::ImageView::Alpha::Premultiplied;
        at = POINT{cursor.x - image.xHot, cursor.y - image.yHot};
    } else {
        return;
    }
    const POINT local = Offset(at, rect);
    canvas.DrawImage(view, gfx::RectF{float(local.x), float(local.y), float(view.width), float(view.height)}, 1.0f);
}

void CRecEngine::OnMouseHookEvent(UINT message, LPARAM packed)
{
    const POINT point{static_cast<short>(LOWORD(static_cast<UINT_PTR>(packed))),
                      static_cast<short>(HIWORD(static_cast<UINT_PTR>(packed)))};
    if (!m_rcMonitor.Contains(point))
        return;
    // Auto-pan: the capture rectangle moves at once to keep the cursor well inside.
    if (message == WM_MOUSEMOVE && m_bFollowMouse && !m_bPaused && point != m_ptLastMouse) {
        m_ptLastMouse = point;
        if (m_bRecording) {
            RECT capture = GetCaptureRect();
            RECT target = FollowMouseRect(point, capture);
            if (target != capture)
                MoveCaptureRectNow(target);
        }
    }
    // A new click ends any click effect still running, of either button.
    const bool left = message == WM_LBUTTONDOWN && m_bLeftClickHighlight;
    const bool right = message == WM_RBUTTONDOWN && m_bRightClickHighlight;
    if ((left || right) && m_bDrawCursor && !m_bPaused) {
        // The effect is set up before the frame lock is taken: its size asks
        // the X server for the display's resolution, and the frame thread
        // must not wait for that answer.
        auto painter = std::make_unique<CHighlighPainter>(left ? &m_leftClickSetting : &m_rightClickSetting, point);
        CSingleLock lock(m_csFrame);
        m_pLeftClickPainter.reset();
        m_pRightClickPainter.reset();
        (left ? m_pLeftClickPainter : m_pRightClickPainter) = std::move(painter);
    }
}
