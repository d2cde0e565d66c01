/*
 * Replaces the picture that the next drag on a window shows. The constructor copies the caller's
 * straight-alpha pixels into a premultiplied cairo surface, with the hot spot as its device
 * offset. It also takes a reference on the widget and hooks its drag-begin signal. OnDragBegin
 * sets the surface as the drag icon, marks it shown and unhooks itself, so only one drag is
 * affected. The destructor unhooks a handler that is still connected and releases the widget and
 * the surface.
 */
#include "platform/gtk/drag_picture.h"

#include <cairo.h>
#include <gtk/gtk.h>
#include <wx/window.h>

namespace gtkwin {

CDragPictureOverride::CDragPictureOverride(wxWindow* window, const std::uint32_t* pixels, int width, int height,
                                           int hotX, int hotY)
{
    // A null window, a missing widget or an empty picture leaves every member empty, so the
    // destructor has nothing to release.
    GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    if (!widget || !pixels || width <= 0 || height <= 0)
        return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    // Cairo wants premultiplied alpha.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            // Source rows are packed, width values apart; surface rows are `stride` bytes apart.
            const std::uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            const std::uint32_t a = p >> 24;
            auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (scale((p >> 16) & 0xFF) << 16) | (scale((p >> 8) & 0xFF) << 8) | scale(p & 0xFF);
        }
    }
    cairo_surface_mark_dirty(surface);
    // A negative offset puts the picture's (hotX, hotY) under the pointer: a hot spot of (8, 4)
    // shifts the picture 8 left and 4 up.
    cairo_surface_set_device_offset(surface, -hotX, -hotY);
    m_widget = widget;
    m_surface = surface;
    // The reference keeps the widget alive until the destructor has disconnected the handler.
    g_object_ref(widget);
    // After the toolkit's own handler, which sets its picture first.
    m_handler = g_signal_connect_after(widget, "drag-begin", G_CALLBACK(&CDragPictureOverride::OnDragBegin), this);
}

CDragPictureOverride::~CDragPictureOverride()
{
    if (m_widget) {
        if (m_handler)
            g_signal_handler_disconnect(m_widget, m_handler);
        g_object_unref(m_widget);
    }
    if (m_surface)
        cairo_surface_destroy(static_cast<cairo_surface_t*>(m_surface));
}

void CDragPictureOverride::OnDragBegin(void*, void* context, void* self)
{
    auto* override = static_cast<CDragPictureOverride*>(self);
    gtk_drag_set_icon_surface(static_cast<GdkDragContext*>(context), static_cast<cairo_surface_t*>(override->m_surface));
    override->m_shown = true;
    // Unhooking here leaves later drags with the toolkit's own picture. m_handler 0 tells the
    // destructor there is nothing left to disconnect.
    g_signal_handler_disconnect(override->m_widget, override->m_handler);
    override->m_handler = 0;
}

}  // namespace gtkwin
