#pragma once
// The picture a drag shows under the pointer, in place of the toolkit's own.
// UI thread only (the toolkit's thread).

#include <cstdint>

class wxWindow;

namespace gtkwin {

// While an object lives, the next drag that begins on the window shows the
// picture (width x height pixels 0xAARRGGBB with straight alpha, rows top
// down) with the pointer at (hotX, hotY) of it. The picture is copied.
class CDragPictureOverride {
public:
    CDragPictureOverride(wxWindow* window, const std::uint32_t* pixels, int width, int height, int hotX, int hotY);
    ~CDragPictureOverride();
    CDragPictureOverride(const CDragPictureOverride&) = delete;
    CDragPictureOverride& operator=(const CDragPictureOverride&) = delete;

    // Whether the picture was set on a drag that began.
    bool WasShown() const { return m_shown; }

private:
    static void OnDragBegin(void* widget, void* context, void* self);

    void* m_widget = nullptr;
    void* m_surface = nullptr;
    unsigned long m_handler = 0;
    bool m_shown = false;
};

}  // namespace gtkwin
