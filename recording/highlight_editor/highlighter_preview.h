#pragma once
// CHighlighterPreviewCtrl: the highlighter editor's live preview. It runs the
// recording's own highlight painter in a loop over a checkerboard, with the
// arrow pointer on top at the centre: one run of the mark, about half a
// second of background alone, the next run. A still mark (speed 0) is drawn
// once and needs no timer.
//
// Each picture is drawn into pixels of the control's own (the painter's
// canvas), kept, and copied to the screen; exposing the window only copies
// the kept picture again, so the animation advances on the timer and on
// changes, never on repaints.
//
// Ownership: the control owns its painter and its timer; both end with it.
// UI thread only.

#include <memory>

#include <wx/image.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "foundation/common/bitmap.h"
#include "recording/highlight/highlight_painter.h"
#include "recording/highlight/highlight_setting.h"

class CHighlighterPreviewCtrl : public wxWindow {
public:
    static constexpr int kTimerId = 1024;
    static constexpr DWORD kTickMs = 50;
    // A new run starts once the background alone has shown this long.
    static constexpr DWORD kPauseMs = 500;
    // The checkerboard: squares of this side, light grey on white.
    static constexpr int kSquare = 8;
    static constexpr std::uint32_t kBackground = 0xFFFFFFFF;
    static constexpr std::uint32_t kSquareColour = 0xFFC0C0C0;

    // `clock` drives the painters' animation (the system's when empty).
    CHighlighterPreviewCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                            HighlightClock clock = {});
    ~CHighlighterPreviewCtrl() override;

    // New values: the running animation ends, the pause starts again from
    // nothing and the preview is redrawn at once (a fresh run).
    void SetHighlighter(const CHighlightBrush& brush, int shape, double scale, double speed, BOOL reverse);

    // Draws one picture (advancing the animation) and puts it on the screen.
    void DrawPreview();
    // One tick of the animation timer: a picture, then the pause counted
    // while no run is going and a new run once it is over.
    void OnAnimationTick();

    bool IsTimerRunning() const { return m_timer.IsRunning(); }
    bool HasPainter() const { return m_painter != nullptr; }
    // The last picture drawn, as the screen shows it.
    const wxImage& GetPicture() const { return m_picture; }

private:
    // Draws the picture into the pixels and keeps it.
    void Render();
    // The mark's part of a picture: starts, draws and ends the runs.
    void DrawMark(gfx::CCanvas& canvas, POINT centre);
    void StartTimer();
    void StopTimer();
    void NewPainter();
    void LoadArrow();
    void OnPaint(wxPaintEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnDestroy(wxWindowDestroyEvent& event);

    wxTimer m_timer;
    std::unique_ptr<CHighlighPainter> m_painter;
    DWORD m_pause = 0;
    CHighlightBrush m_brush;
    int m_shape = 0;
    double m_scale = 0;
    double m_speed = 0;
    BOOL m_reverse = FALSE;
    HighlightClock m_clock;

    bool m_arrowLoaded = false;
    std::unique_ptr<Common::CBitmap32> m_arrow;
    Common::CBitmap32 m_pixels;
    wxImage m_picture;
};

// The arrow pointer's picture in the resource table and its hot spot.
constexpr UINT kPreviewArrowImageId = 276;
constexpr POINT kPreviewArrowHotSpot{1, 1};
