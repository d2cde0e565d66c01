#pragma once
// The splash window: the splash picture, borderless, in the middle of the
// work area while the program starts, for at most three seconds. With a
// compositing manager a soft shadow lies under it, offset down and to the
// right (to the left in a right-to-left layout); without one there is none.
// There is at most one splash at a time.
//
// UI thread only.

#include <span>

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "platform/core/types.h"

class CSplashWnd : public wxFrame {
public:
    static constexpr int kCloseDelayMs = 3000;

    explicit CSplashWnd(const wxBitmap& picture);
    ~CSplashWnd() override;

    // The shadow window under the splash, or null.
    wxWindow* GetShadow() const { return m_shadow; }
    int GetShadowDepth() const { return m_shadowDepth; }

private:
    void OnPaint(wxPaintEvent& event);
    void PlaceShadow();
    void StackAboveShadow();

    wxBitmap m_picture;
    wxTimer m_closeTimer;
    wxFrame* m_shadow = nullptr;
    int m_shadowDepth = 0;
    bool m_stacked = false;
};

// Shows the PNG resource as the splash (replacing one already shown);
// FALSE when the id is 0 or the picture is missing, damaged or empty.
BOOL ShowSplashScreen(UINT pngResourceId);
// The same for PNG bytes.
BOOL ShowSplashPicture(std::span<const BYTE> png);
// Closes the splash, if there is one.
void CloseSplashScreen();
// The splash being shown, or null.
CSplashWnd* GetSplashWindow();
