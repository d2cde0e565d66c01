/*
 * Draws shapes and pictures with cairo onto 32-bit pixels that the caller owns. The constructor
 * wraps the pixels in an image surface and a context. Each drawing method checks its input, builds
 * a path, sets the colour and fills or strokes. It then calls Check, which records a failure in
 * m_lastStatus and replaces the context so later calls still draw. DrawImage first copies a
 * straight-alpha picture into a premultiplied buffer. Flush and the destructor push pending
 * drawing into the pixels.
 */
#include "platform/graphics/canvas.h"

#include <cairo.h>

#include <cmath>
#include <vector>

namespace gfx {

namespace {

// True only for finite coordinates with positive width and height; NaN fails every one of these
// tests.
bool Drawable(const RectF& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
           r.width > 0 && r.height > 0;
}

}  // namespace

CCanvas::CCanvas(void* pixels, int width, int height, int stride, Surface surface)
{
    // Rejected arguments leave m_cr null, so IsValid is false and every drawing method returns at
    // once. Each row must be a multiple of 4 bytes and at least width x 4: a 100-pixel row needs
    // 400 or more.
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4 || stride % 4 != 0)
        return;
    // RGB24 ignores the top byte, for an opaque frame; ARGB32 keeps premultiplied alpha.
    cairo_format_t format = surface == Surface::Opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    m_surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), format, width, height, stride);
    // A surface in error is not kept; its status is kept for GetLastStatus.
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
        m_lastStatus = cairo_surface_status(m_surface);
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
        return;
    }
    m_cr = cairo_create(m_surface);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_DEFAULT);
}

CCanvas::~CCanvas()
{
    // The context goes first, then the surface is flushed so every drawing is in the caller's
    // pixels before the surface is released.
    if (m_cr) {
        cairo_destroy(m_cr);
        cairo_surface_flush(m_surface);
    }
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

void CCanvas::Flush()
{
    if (m_surface)
        cairo_surface_flush(m_surface);
}

// A context in error ignores every later call: keep the status and start
// afresh, so the next shape is drawn.
void CCanvas::Check()
{
    cairo_status_t status = cairo_status(m_cr);
    if (status == CAIRO_STATUS_SUCCESS)
        return;
    m_lastStatus = status;
    cairo_destroy(m_cr);
    m_cr = cairo_create(m_surface);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
}

void CCanvas::SetColour(Argb c)
{
    // Splits 0xAARRGGBB into channels of 0..1 with straight alpha: 0x80FF0000 gives red 1.0 at
    // alpha 128/255, about 0.502.
    cairo_set_source_rgba(m_cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                          ((c >> 24) & 0xFF) / 255.0);
}

// The ellipse's outline as the current path; the scale is undone before any
// stroke, so a pen keeps its width in pixels.
void CCanvas::EllipsePath(const RectF& box)
{
    cairo_save(m_cr);
    cairo_translate(m_cr, box.x + box.width / 2.0, box.y + box.height / 2.0);
    cairo_scale(m_cr, box.width / 2.0, box.height / 2.0);
    cairo_arc(m_cr, 0, 0, 1, 0, 2 * M_PI);
    // cairo_restore puts back the transform but keeps the arc as the current path.
    cairo_restore(m_cr);
}

void CCanvas::FillEllipse(Argb colour, const RectF& box)
{
    if (!m_cr || !Drawable(box))
        return;
    EllipsePath(box);
    SetColour(colour);
    cairo_fill(m_cr);
    Check();
}

void CCanvas::DrawEllipse(Argb colour, float penWidth, const RectF& box)
{
    // The negated test also turns away a NaN pen width.
    if (!m_cr || !Drawable(box) || !(penWidth > 0))
        return;
    EllipsePath(box);
    SetColour(colour);
    cairo_set_line_width(m_cr, penWidth);
    cairo_stroke(m_cr);
    Check();
}

void CCanvas::FillRectangle(Argb colour, const RectF& box)
{
    if (!m_cr || !Drawable(box))
        return;
    cairo_rectangle(m_cr, box.x, box.y, box.width, box.height);
    SetColour(colour);
    cairo_fill(m_cr);
    Check();
}

void CCanvas::DrawRectangle(Argb colour, float penWidth, const RectF& box)
{
    if (!m_cr || !Drawable(box) || !(penWidth > 0))
        return;
    cairo_rectangle(m_cr, box.x, box.y, box.width, box.height);
    SetColour(colour);
    cairo_set_line_width(m_cr, penWidth);
    // Miter joins give the outline square corners.
    cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_MITER);
    cairo_stroke(m_cr);
    Check();
}

void CCanvas::FillPolygon(Argb colour, std::span<const PointF> points)
{
    if (!m_cr || points.size() < 3)
        return;
    // One non-finite point rejects the whole polygon.
    for (const PointF& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
    cairo_move_to(m_cr, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        cairo_line_to(m_cr, points[i].x, points[i].y);
    cairo_close_path(m_cr);
    SetColour(colour);
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(m_cr);
    // The winding rule is put back so that the even-odd rule applies to this fill only.
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    Check();
}

void CCanvas::DrawImage(const ImageView& image, const RectF& destination, float opacity)
{
    if (!m_cr || !image.pixels || image.width <= 0 || image.height <= 0 || image.stride < image.width * 4 ||
        !Drawable(destination) || !(opacity > 0))
        return;
    // Opacity above 1 is clamped to 1; zero, negative and NaN opacities were turned away above.
    if (opacity > 1)
        opacity = 1;
    // The drawing library takes premultiplied pixels with its own row length.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, image.width);
    // One 32-bit word per pixel, with each row padded to cairo's stride.
    std::vector<std::uint32_t> premultiplied(static_cast<size_t>(stride / 4) * image.height);
    for (int y = 0; y < image.height; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const BYTE*>(image.pixels) +
                                                                 static_cast<size_t>(y) * image.stride);
        std::uint32_t* dst = premultiplied.data() + static_cast<size_t>(y) * (stride / 4);
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t p = src[x];
            if (image.alpha == ImageView::Alpha::Premultiplied) {
                dst[x] = p;
                continue;
            }
            std::uint32_t a = p >> 24;
            // Rounded multiply: channel 200 at alpha 128 gives (25600 + 127) / 255 = 100.
            auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            dst[x] = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
        }
    }
    // The temporary surface reads the vector's memory, and it is destroyed before the vector goes.
    cairo_surface_t* source = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(premultiplied.data()),
                                                                  CAIRO_FORMAT_ARGB32, image.width, image.height, stride);
    if (cairo_surface_status(source) != CAIRO_STATUS_SUCCESS) {
        m_lastStatus = cairo_surface_status(source);
        cairo_surface_destroy(source);
        return;
    }
    cairo_save(m_cr);
    cairo_rectangle(m_cr, destination.x, destination.y, destination.width, destination.height);
    // The clip keeps the filtered edges of the scaled picture inside the destination.
    cairo_clip(m_cr);
    cairo_translate(m_cr, destination.x, destination.y);
    // Maps picture pixels onto destination units: a 50-pixel-wide picture drawn 100 wide has each
    // pixel doubled.
    cairo_scale(m_cr, destination.width / image.width, destination.height / image.height);
    cairo_set_source_surface(m_cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(m_cr, opacity);
    cairo_restore(m_cr);
    // cairo_restore has already put back the previous source, so this drops the last reference the
    // function holds.
    cairo_surface_destroy(source);
    Check();
}

}  // namespace gfx
