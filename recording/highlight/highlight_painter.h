#pragma once
// CHighlighPainter: one animated mark, either a highlight that follows the
// cursor or one click effect. Each Draw draws the step of the animation that
// is due at that moment, centred on a point, and notes when the run is over.
//
// A painter has no lock: its owner draws it and deletes it on one thread at
// a time (the engine under its frame lock, the editor's preview on the UI
// thread). The mouse pictures it may draw are shared read-only
// (highlight_images.h); every draw passes its own opacity.

#include <functional>

#include "platform/core/types.h"
#include "platform/graphics/canvas.h"
#include "recording/highlight/highlight_setting.h"

// Milliseconds of a steadily rising clock; the painter's animation reads it.
using HighlightClock = std::function<DWORD()>;

class CHighlighPainter {
public:
    // From a highlight setting's value (null: the setting is unknown, and
    // the painter stays invalid and draws nothing), for a click at the
    // screen point or none. The clock defaults to the system's.
    explicit CHighlighPainter(const CHighlightSetting* setting, POINT clickPoint = POINT{-1, -1},
                              HighlightClock clock = {});
    // From explicit values, as the editor's preview builds it.
    CHighlighPainter(const CHighlightBrush& brush, int shape, double scale, double speed, BOOL reverse,
                     HighlightClock clock = {});
    virtual ~CHighlighPainter() = default;

    // Takes the values and starts the animation clock; TRUE.
    BOOL Setup(const CHighlightBrush& brush, int shape, double scale, double speed, BOOL reverse);
    // Draws the current step with its centre at the point (canvas pixels).
    // Failures of the canvas stay in the canvas; drawing goes on.
    void Draw(gfx::CCanvas& graphics, POINT point);

    BOOL m_bValid = FALSE;
    DWORD m_nDuration = 0;  // ms of one run
    BOOL m_bFinished = FALSE;
    POINT m_ptClick{-1, -1};

    // Accessors for owners and tests.
    int GetShape() const { return m_nShape; }
    float GetSize() const { return m_rcShape.width; }

private:
    CHighlightBrush m_brush;
    float m_centerX = 0;
    float m_centerY = 0;
    int m_nShape = 0;
    float m_scale = 1;
    float m_speed = 0;
    BOOL m_bReverse = FALSE;
    gfx::RectF m_rcShape;
    DWORD m_nStartTime = 0;
    HighlightClock m_clock;
};

// Length of one run in ms for a speed: round((1 - speed) x 1300) + 200.
DWORD HighlightDuration(float speed);
// Full size of a mark at scale 1 for the desktop's small-icon width: 72
// from 24 pixels on, 60 from 20, else 48.
int HighlightBaseSize(int smallIconWidth);
// The desktop's small-icon width (16 pixels at 96 dots per inch).
int GetSmallIconWidth();
