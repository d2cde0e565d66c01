#include "foundation/desktop/screen_grab.h"

#include "foundation/desktop/monitors.h"
#include "platform/x11/screen_capture.h"

std::unique_ptr<Common::CBitmap32> CaptureScreenArea(RECT* rect)
{
    rect->Normalize();
    if (rect->IsEmpty())
        return nullptr;
    x11::CScreenCapture capture;
    if (!capture.Open())
        return nullptr;
    RECT desktop;
    GetVirtualDesktopRect(&desktop);
    // A rectangle wholly off the screen clips to nothing (not to a strip
    // beside the screen, as swapping the crossed edges would give).
    RECT clipped;
    IntersectRect(&clipped, *rect, desktop);
    *rect = clipped;
    if (rect->IsEmpty())
        return nullptr;
    auto bitmap = std::make_unique<Common::CBitmap32>(rect->Width(), rect->Height(), Common::CBitmap32::Format::Rgb32);
    if (bitmap->IsEmpty())
        return nullptr;
    if (!capture.Grab(*rect, bitmap->GetBits(), bitmap->GetStride()))
        return nullptr;
    return bitmap;
}
