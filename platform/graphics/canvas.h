#pragma once
// CCanvas: anti-aliased drawing of simple shapes and pictures onto 32-bit
// pixels that the caller owns (a frame being recorded, a preview picture).
// The highlight marks and the cursor pictures are drawn through it.
//
// Pixels are 32-bit values 0xAARRGGBB in rows top down (bytes blue, green,
// red, alpha). An Opaque surface ignores the fourth byte (a screen frame);
// an Alpha surface keeps premultiplied alpha. Every drawing call composites
// its colour over what is there. A failing call keeps its status (see
// GetLastStatus) and drawing goes on; nothing is thrown.
//
// Threads: one canvas belongs to the thread that made it; canvases on
// different threads share nothing.

#include <cstdint>
#include <span>

#include "platform/core/types.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

// A colour with straight alpha: 0xAARRGGBB.
using Argb = std::uint32_t;

constexpr Argb MakeArgb(BYTE a, BYTE r, BYTE g, BYTE b)
{
    return (Argb(a) << 24) | (Argb(r) << 16) | (Argb(g) << 8) | Argb(b);
}

struct PointF {
    float x = 0;
    float y = 0;
};

struct RectF {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// A picture to draw: rows top down, one 0xAARRGGBB value per pixel.
struct ImageView {
    enum class Alpha { Straight, Premultiplied };
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row
    Alpha alpha = Alpha::Straight;
};

class CCanvas {
public:
    enum class Surface { Opaque, Alpha };

    // The pixels must outlive the canvas; stride is in bytes (at least width x 4).
    CCanvas(void* pixels, int width, int height, int stride, Surface surface);
    ~CCanvas();
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;

    bool IsValid() const { return m_cr != nullptr; }
    // 0 while every call succeeded, else the status of the last failing one.
    int GetLastStatus() const { return m_lastStatus; }

    // Shapes of zero or negative size draw nothing. Pens are centred on the
    // outline, their width in pixels.
    void FillEllipse(Argb colour, const RectF& box);
    void DrawEllipse(Argb colour, float penWidth, const RectF& box);
    void FillRectangle(Argb colour, const RectF& box);
    void DrawRectangle(Argb colour, float penWidth, const RectF& box);
    // Filled with the even-odd rule: where the outline crosses itself,
    // overlapping parts are left empty.
    void FillPolygon(Argb colour, std::span<const PointF> points);
    // The whole picture scaled into the destination, with its own alpha
    // times opacity (0..1).
    void DrawImage(const ImageView& image, const RectF& destination, float opacity);

    // Makes sure every drawing has reached the pixels.
    void Flush();

private:
    void SetColour(Argb colour);
    void EllipsePath(const RectF& box);
    void Check();

    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
    int m_lastStatus = 0;
};

}  // namespace gfx
