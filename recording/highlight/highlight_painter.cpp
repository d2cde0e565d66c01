/*
 * Animates one highlight mark for each painter. Setup fixes the brush, shape, scale and speed,
 * derives the run length and a square centred on the origin, and reads the clock as the start
 * time. Each Draw turns the elapsed time into a progress p from 0 to 1 and sets the finished flag
 * once p reaches 1. At the given point it then draws either a mouse picture that fades over the
 * second half, or a shape that grows (or shrinks when reversed) and fades over the last quarter. A
 * speed of 0 or less gives a still, full-size mark that never finishes.
 */
#include "recording/highlight/highlight_painter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/sync.h"
#include "platform/x11/display_metrics.h"
#include "recording/highlight/highlight_images.h"
#include "recording/highlight/highlight_shape.h"

namespace {

// The small-icon width at 96 dots per inch, which GetSmallIconWidth scales to the display.
constexpr int kSmallIconWidthAt96Dpi = 16;

// Nearest integer, halves to even.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// Maps 0..1 to a byte. For example, 0.5 gives 127.5, which rounds to 128.
BYTE Channel(double unit) { return static_cast<BYTE>(RoundEven(unit * 255) & 0xFF); }

}  // namespace

DWORD HighlightDuration(float speed)
{
    // Speed 0.5 gives 650 + 200 = 850 ms. Speed 1 gives the shortest run, 200 ms, and speed 0 the
    // longest, 1500 ms.
    return static_cast<DWORD>(RoundEven((1.0 - double(speed)) * 1300.0) + 200);
}

int HighlightBaseSize(int smallIconWidth)
{
    if (smallIconWidth >= 24)
        return 72;
    if (smallIconWidth >= 20)
        return 60;
    return 48;
}

int GetSmallIconWidth() { return x11::ScaleToDisplay(kSmallIconWidthAt96Dpi); }

CHighlighPainter::CHighlighPainter(const CHighlightSetting* setting, POINT clickPoint, HighlightClock clock)
    : m_ptClick(clickPoint), m_clock(std::move(clock))
{
    // With a null setting, Setup is not called and m_bValid stays FALSE, so Draw returns at once.
    if (setting)
        m_bValid = Setup(setting->brush, setting->shape, setting->scale, setting->speed, setting->reverse);
}

CHighlighPainter::CHighlighPainter(const CHighlightBrush& brush, int shape, double scale, double speed, BOOL reverse,
                                   HighlightClock clock)
    : m_clock(std::move(clock))
{
    m_bValid = Setup(brush, shape, scale, speed, reverse);
}

BOOL CHighlighPainter::Setup(const CHighlightBrush& brush, int shape, double scale, double speed, BOOL reverse)
{
    // Without a supplied clock, the system tick count is used. Tests can pass their own clock.
    if (!m_clock)
        m_clock = [] { return GetTickCount32(); };
    m_brush = brush;
    m_nShape = shape;
    m_scale = static_cast<float>(scale);
    m_speed = static_cast<float>(speed);
    m_bReverse = reverse;
    m_bFinished = FALSE;
    m_centerX = m_centerY = 0;
    m_nDuration = HighlightDuration(m_speed);
    float size = m_scale * static_cast<float>(HighlightBaseSize(GetSmallIconWidth()));
    // The square is centred on (0, 0), so Draw only has to shift it by the point. Scale 1.5 on a
    // 48-pixel base gives a 72-pixel square starting at (-36, -36).
    m_rcShape = gfx::RectF{m_centerX - size / 2, m_centerY - size / 2, size, size};
    // Calling Setup again restarts the run from this moment, with the finished flag cleared.
    m_nStartTime = m_clock();
    return TRUE;
}

void CHighlighPainter::Draw(gfx::CCanvas& graphics, POINT point)
{
    if (!m_bValid)
        return;
    float p;
    if (m_speed > 0) {
        // For example, start 0xFFFFFF00 and now 0x00000100 give 512 ms.
        DWORD elapsed = m_clock() - m_nStartTime;  // unsigned: the counter may wrap
        p = static_cast<float>(elapsed) / static_cast<float>(m_nDuration);
        // At exactly p = 1, the last step is still drawn with the flag already set. Past 1,
        // nothing is drawn.
        m_bFinished = p >= 1.0f;
        if (p > 1.0f)
            return;
    } else {
        // With p negative, the size and fade steps below are skipped, and m_bFinished never
        // becomes TRUE.
        p = -1.0f;  // a still mark
    }

    int alpha = Channel(m_brush.opacity);
    const BYTE red = Channel(m_brush.red), green = Channel(m_brush.green), blue = Channel(m_brush.blue);
    const gfx::RectF box{m_rcShape.x + point.x, m_rcShape.y + point.y, m_rcShape.width, m_rcShape.height};
    const float cx = static_cast<float>(point.x), cy = static_cast<float>(point.y);

    if (m_nShape == kHighlightShapeLeftMouseImage || m_nShape == kHighlightShapeRightMouseImage) {
        const Common::CBitmap32* picture = m_nShape == kHighlightShapeLeftMouseImage
                                               ? g_HighlightImages.GetLeftButtonImage()
                                               : g_HighlightImages.GetRightButtonImage();
        if (!picture)
            return;
        float opacity = static_cast<float>(alpha) / 255.0f;
        // At p = 0.75 the picture is drawn at half its opacity, and at p = 1 it is invisible.
        if (p >= 0 && p > 0.5f)
            opacity = (1.0f - p) * 2.0f * opacity;  // fades over the second half, keeps its size
        // The box's top-right corner on the point: the picture lies below
        // and left of the cursor or click.
        const gfx::RectF frame{box.x - box.width / 2, box.y + box.height / 2, box.width, box.height};
        // Scales uniformly to fit. A 72 x 72 frame and a 32 x 48 picture give min(2.25, 1.5) =
        // 1.5, so the picture is 48 x 72, centred with 12 pixels on each side.
        const float fit = std::min(frame.width / picture->GetWidth(), frame.height / picture->GetHeight());
        const float w = picture->GetWidth() * fit, h = picture->GetHeight() * fit;
        const gfx::RectF destination{frame.x + (frame.width - w) / 2, frame.y + (frame.height - h) / 2, w, h};
        CHighlighPainterImages::DrawImage(graphics, picture, destination, opacity);
        return;
    }

    // Grows from nothing to full size in one run, or shrinks when reversed.
    gfx::RectF r = box;
    if (p >= 0) {
        // With a box 72 wide and p = 0.25, the mark is 18 wide (54 when reversed) and always
        // centred on the point.
        float s = m_bReverse ? std::max(1.0f - p, 0.0f) : p;
        r.width = box.width * s;
        r.height = box.height * s;
        r.x = cx - r.width / 2;
        r.y = cy - r.height / 2;
    }
    // A straight fall of alpha over the last quarter of the run.
    if (p > 0.75f && p <= 1.0f)
        alpha = RoundEven(static_cast<double>(alpha) * (1.0 - double(p)) * 4.0) & 0xFF;
    // Alpha 200 at p = 0.9 becomes 200 x 0.1 x 4 = 80. A still mark keeps its full alpha.
    const gfx::Argb colour = gfx::MakeArgb(static_cast<BYTE>(alpha), red, green, blue);

    const float x = r.x, y = r.y, w = r.width, h = r.height;
    auto polygon = [&](std::initializer_list<gfx::PointF> points) {
        graphics.FillPolygon(colour, std::span<const gfx::PointF>(points.begin(), points.size()));
    };
    switch (m_nShape) {
    case 1:
        // The pen width is a tenth of the current width, so the outline thins as the mark shrinks.
        graphics.DrawEllipse(colour, w / 10, r);
        break;
    case 2:
        graphics.FillEllipse(colour, r);
        break;
    case 3:
        graphics.DrawRectangle(colour, w / 10, r);
        break;
    case 4: case 11: case 12: case 13: case 14: case 16:
        graphics.FillRectangle(colour, r);
        break;
    case 6:
        // Cases 6 to 9 are triangles with their tip on the point, reaching w or h away to the
        // right, left, larger y and smaller y, in that order.
        polygon({{cx + w, cy + h / 2}, {cx, cy}, {cx + w, cy - h / 2}});
        break;
    case 7:
        polygon({{cx - w, cy - h / 2}, {cx, cy}, {cx - w, cy + h / 2}});
        break;
    case 8:
        polygon({{cx - w / 2, cy + h}, {cx, cy}, {cx + w / 2, cy + h}});
        break;
    case 9:
        polygon({{cx - w / 2, cy - h}, {cx + w / 2, cy - h}, {cx, cy}});
        break;
    case 10:
        // One polygon that runs through the middle half of each edge of r and back to the point,
        // giving four wedges that meet at the point.
        polygon({{x + w / 4, y}, {x + 3 * w / 4, y}, {cx, cy}, {x + w, y + h / 4}, {x + w, y + 3 * h / 4}, {cx, cy},
                 {x + 3 * w / 4, y + h}, {x + w / 4, y + h}, {cx, cy}, {x, y + 3 * h / 4}, {x, y + h / 4}, {cx, cy}});
        break;
    case 15: {
        // The pen width is w/12 but at least 1, and each inner ring is inset by 2q on every side,
        // up to three rings. For example, w = 72 gives q = 6 and rings 72, 48 and 24 wide.
        const float q = std::max(w / 12, 1.0f);
        gfx::RectF ring = r;
        graphics.DrawEllipse(colour, q, ring);
        for (int drawn = 1; ring.width > 4 * q && drawn < 3; ++drawn) {
            ring.x += 2 * q;
            ring.y += 2 * q;
            ring.width -= 4 * q;
            ring.height -= 4 * q;
            graphics.DrawEllipse(colour, q, ring);
        }
        break;
    }
    case 17:
        // A cross inside r whose arms are half the width and height of r.
        polygon({{x + w / 4, y}, {x + 3 * w / 4, y}, {x + 3 * w / 4, y + h / 4}, {x + w, y + h / 4},
                 {x + w, y + 3 * h / 4}, {x + 3 * w / 4, y + 3 * h / 4}, {x + 3 * w / 4, y + h}, {x + w / 4, y + h},
                 {x + w / 4, y + 3 * h / 4}, {x, y + 3 * h / 4}, {x, y + h / 4}, {x + w / 4, y + h / 4}});
        break;
    case 18:
        // Cases 18 to 21 are block arrows with the tip on the point and a head one third of the
        // arrow's length. The body reaches w or h to the right, left, larger y and smaller y, in
        // that order.
        polygon({{cx, cy}, {cx + w / 3, cy - h / 2}, {cx + w / 3, cy - h / 4}, {cx + w, cy - h / 4},
                 {cx + w, cy + h / 4}, {cx + w / 3, cy + h / 4}, {cx + w / 3, cy + h / 2}});
        break;
    case 19:
        polygon({{cx - w, cy - h / 4}, {cx - w / 3, cy - h / 4}, {cx - w / 3, cy - h / 2}, {cx, cy},
                 {cx - w / 3, cy + h / 2}, {cx - w / 3, cy + h / 4}, {cx - w, cy + h / 4}});
        break;
    case 20:
        polygon({{cx, cy}, {cx + w / 2, cy + h / 3}, {cx + w / 4, cy + h / 3}, {cx + w / 4, cy + h},
                 {cx - w / 4, cy + h}, {cx - w / 4, cy + h / 3}, {cx - w / 2, cy + h / 3}});
        break;
    case 21:
        polygon({{cx - w / 4, cy - h}, {cx + w / 4, cy - h}, {cx + w / 4, cy - h / 3}, {cx + w / 2, cy - h / 3},
                 {cx, cy}, {cx - w / 2, cy - h / 3}, {cx - w / 4, cy - h / 3}});
        break;
    default:
        break;  // 0 "None", 5 and ids past the table draw nothing
    }
}
