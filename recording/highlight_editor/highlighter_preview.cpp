/*
 * Draws the highlighter preview: a checkerboard, the mark from a CHighlighPainter and the arrow,
 * all rendered into the control's own pixels and kept as a wxImage. SetHighlighter and each timer
 * tick call DrawPreview, which renders and paints at once. OnPaint only copies the kept picture
 * unless the size changed. DrawMark creates a painter for each run and drops it when the run
 * finishes. OnAnimationTick counts the pause that follows with m_pause and then starts the next
 * run.
 */
#include "recording/highlight_editor/highlighter_preview.h"

#include <new>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>

#include "foundation/common/png_resource.h"
#include "platform/graphics/canvas.h"
#include "recording/highlight/highlight_images.h"

CHighlighterPreviewCtrl::CHighlighterPreviewCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                 const wxSize& size, HighlightClock clock)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE), m_timer(this, kTimerId), m_clock(std::move(clock))
{
    // The paint style is required by wxAutoBufferedPaintDC; Render covers the whole area, so no
    // erase is needed.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CHighlighterPreviewCtrl::OnPaint, this);
    Bind(wxEVT_TIMER, &CHighlighterPreviewCtrl::OnTimer, this, kTimerId);
    // The timer is stopped on destruction before the window's teardown goes on, so no tick reaches
    // a half-destroyed control.
    Bind(wxEVT_DESTROY, &CHighlighterPreviewCtrl::OnDestroy, this);
}

CHighlighterPreviewCtrl::~CHighlighterPreviewCtrl() { StopTimer(); }

void CHighlighterPreviewCtrl::SetHighlighter(const CHighlightBrush& brush, int shape, double scale, double speed,
                                             BOOL reverse)
{
    // Ending the old run and zeroing the pause lets DrawMark create a painter with the new values
    // on this very draw.
    StopTimer();
    m_painter.reset();
    m_pause = 0;
    m_brush = brush;
    m_shape = shape;
    m_scale = scale;
    m_speed = speed;
    m_reverse = reverse;
    DrawPreview();
}

void CHighlighterPreviewCtrl::LoadArrow()
{
    if (m_arrowLoaded)
        return;
    m_arrowLoaded = true;
    // The load is tried only once; if it fails, m_arrow stays null and the arrow is skipped from
    // then on.
    m_arrow = LoadPngResource(kPreviewArrowImageId);
}

void CHighlighterPreviewCtrl::DrawPreview()
{
    // Refresh(false) skips the erase, and Update paints now instead of waiting for the event loop.
    Render();
    Refresh(false);
    Update();
}

void CHighlighterPreviewCtrl::NewPainter()
{
    // The painter keeps the values; a failed allocation leaves the preview
    // without a mark until the next tick or change.
    m_painter.reset(new (std::nothrow) CHighlighPainter(m_brush, m_shape, m_scale, m_speed, m_reverse, m_clock));
}

namespace {

// The opaque pixels as the toolkit's picture.
wxImage ToImage(const Common::CBitmap32& pixels)
{
    wxImage picture(pixels.GetWidth(), pixels.GetHeight(), false);
    unsigned char* rgb = picture.GetData();
    for (int y = 0; y < pixels.GetHeight(); ++y) {
        const std::uint32_t* row = pixels.Row(y);
        for (int x = 0; x < pixels.GetWidth(); ++x, rgb += 3) {
            rgb[0] = static_cast<unsigned char>(row[x] >> 16);
            rgb[1] = static_cast<unsigned char>(row[x] >> 8);
            rgb[2] = static_cast<unsigned char>(row[x]);
        }
    }
    return picture;
}

}  // namespace

void CHighlighterPreviewCtrl::Render()
{
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    // The pixels are reallocated only when the size changes.
    if (m_pixels.GetWidth() != size.x || m_pixels.GetHeight() != size.y)
        m_pixels = Common::CBitmap32(size.x, size.y, Common::CBitmap32::Format::Rgb32);
    // An empty bitmap after reallocation means the allocation failed; the previous picture stays.
    if (m_pixels.IsEmpty())
        return;
    LoadArrow();
    {
        gfx::CCanvas canvas(m_pixels.GetBits(), size.x, size.y, m_pixels.GetStride(), gfx::CCanvas::Surface::Opaque);
        canvas.FillRectangle(kBackground, gfx::RectF{0, 0, float(size.x), float(size.y)});
        // Odd rows start one square in, so with kSquare 8 row 0 fills x 0, 16, 32… and row 1 fills
        // x 8, 24, 40….
        for (int y = 0, row = 0; y < size.y; y += kSquare, ++row)
            for (int x = (row % 2) * kSquare; x < size.x; x += 2 * kSquare)
                canvas.FillRectangle(kSquareColour, gfx::RectF{float(x), float(y), float(kSquare), float(kSquare)});
        const POINT centre{size.x / 2, size.y / 2};
        // For shape 0 no painter is made and no timer runs; only the checkerboard and the arrow
        // appear.
        if (m_shape != 0)
            DrawMark(canvas, centre);
        // The pointer's picture is drawn as the painter draws its mouse pictures.
        if (m_arrow)
            CHighlighPainterImages::DrawImage(canvas, m_arrow.get(),
                                              gfx::RectF{float(centre.x - kPreviewArrowHotSpot.x),
                                                         float(centre.y - kPreviewArrowHotSpot.y),
                                                         float(m_arrow->GetWidth()), float(m_arrow->GetHeight())},
                                              1.0f);
        // Flushing must finish before ToImage reads the pixels.
        canvas.Flush();
    }
    m_picture = ToImage(m_pixels);
}

void CHighlighterPreviewCtrl::DrawMark(gfx::CCanvas& canvas, POINT centre)
{
    if (m_scale == 0) {
        // Nothing to see: no run and no timer until the size changes.
        StopTimer();
        m_painter.reset();
        return;
    }
    // While m_pause is counting after a run, no painter is made here; OnAnimationTick starts the
    // next run.
    if (!m_painter && m_pause == 0)
        NewPainter();
    if (!m_painter)
        return;
    m_painter->Draw(canvas, centre);
    if (m_speed == 0)
        return;  // a still mark keeps its painter and needs no timer
    // A finished run drops its painter and stops the timer. The tick that called this then counts
    // the pause from 0.
    if (m_painter->m_bFinished) {
        StopTimer();
        m_painter.reset();
        m_pause = 0;
    } else {
        StartTimer();
    }
}

void CHighlighterPreviewCtrl::OnAnimationTick()
{
    DrawPreview();
    if (!m_painter) {
        m_pause += kTickMs;
        if (m_pause > kPauseMs) {
            NewPainter();
            m_pause = 0;
        }
    }
    // The timer is restarted after every tick, including a tick whose run just ended, so the pause
    // keeps being counted. Ticks add 50 ms until the count passes 500, so the 11th tick starts a
    // new painter, which is drawn on the next tick.
    StartTimer();
}

void CHighlighterPreviewCtrl::StartTimer()
{
    // wxTimer::Start restarts a running timer, so the check keeps the tick cadence steady when
    // this is called every frame.
    if (!m_timer.IsRunning())
        m_timer.Start(static_cast<int>(kTickMs));
}

void CHighlighterPreviewCtrl::StopTimer()
{
    if (m_timer.IsRunning())
        m_timer.Stop();
}

void CHighlighterPreviewCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // A repaint renders only when there is no picture or the size changed, so exposing the window
    // does not advance the animation.
    if (!m_picture.IsOk() || m_picture.GetSize() != GetClientSize())
        Render();
    if (m_picture.IsOk())
        dc.DrawBitmap(wxBitmap(m_picture), 0, 0);
}

void CHighlighterPreviewCtrl::OnTimer(wxTimerEvent&) { OnAnimationTick(); }

void CHighlighterPreviewCtrl::OnDestroy(wxWindowDestroyEvent& event)
{
    // Destroy events from child windows also arrive here; only the control's own destruction ends
    // the timer and painter.
    if (event.GetEventObject() == this) {
        StopTimer();
        m_painter.reset();
    }
    event.Skip();
}
