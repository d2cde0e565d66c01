/*
 * Turns a captured screen area into the pictures the selection draws: a bright bitmap, a dimmed
 * one and the raw pixels. CaptureDesktopSnapshot normalises and captures a rectangle and passes
 * the picture to MakeDesktopSnapshot. MakeDesktopSnapshot returns null when the picture is empty,
 * there is no renderer, or either bitmap cannot be made.
 */
#include "shell/selection/desktop_snapshot.h"

#include <wx/image.h>

#include "foundation/desktop/screen_grab.h"

namespace {

// The picture as an opaque image, each channel passed through `channel`.
template <class Channel>
wxImage ToImage(const Common::CBitmap32& picture, Channel channel)
{
    const int width = picture.GetWidth();
    const int height = picture.GetHeight();
    // Created without alpha, so it is opaque; red comes from bits 16-23, green from 8-15 and blue
    // from 0-7, and the top byte is dropped.
    wxImage image(width, height, false);
    unsigned char* out = image.GetData();
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = picture.Row(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = row[x];
            *out++ = channel(static_cast<unsigned char>(pixel >> 16));
            *out++ = channel(static_cast<unsigned char>(pixel >> 8));
            *out++ = channel(static_cast<unsigned char>(pixel));
        }
    }
    return image;
}

}  // namespace

std::unique_ptr<CDesktopSnapshot> MakeDesktopSnapshot(Common::CBitmap32 picture)
{
    wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetDefaultRenderer();
    if (picture.IsEmpty() || !renderer)
        return nullptr;
    auto snapshot = std::make_unique<CDesktopSnapshot>();
    snapshot->brightBitmap = renderer->CreateBitmapFromImage(ToImage(picture, [](unsigned char c) { return c; }));
    snapshot->dimmedBitmap = renderer->CreateBitmapFromImage(ToImage(picture, DimChannel));
    if (snapshot->brightBitmap.IsNull() || snapshot->dimmedBitmap.IsNull())
        return nullptr;
    // The pixels are moved in only after both bitmaps have been made.
    snapshot->bright = std::move(picture);
    return snapshot;
}

std::unique_ptr<CDesktopSnapshot> CaptureDesktopSnapshot(RECT* rect)
{
    rect->Normalize();
    if (rect->IsEmpty())
        return nullptr;
    std::unique_ptr<Common::CBitmap32> picture = CaptureScreenArea(rect);
    if (!picture)
        return nullptr;
    return MakeDesktopSnapshot(std::move(*picture));
}
