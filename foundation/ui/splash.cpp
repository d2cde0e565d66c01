/*
 * Shows one borderless splash picture centred on the work area, optionally over a separate
 * translucent shadow frame, and closes it when a timer expires or on request. The constructor
 * builds the shadow first, and only on a compositing display deeper than 8 bits; it keeps the
 * shadow only when that frame supports a transparent background. It then creates the splash as the
 * shadow's child, places the shadow and shows both windows. Both paint handlers try to stack the
 * splash directly above the shadow until that succeeds once. The weak reference g_splash holds the
 * single current splash: ShowSplashPicture replaces it, and CloseSplashScreen clears it before
 * destroying the window.
 */
#include "foundation/ui/splash.h"

#include <functional>
#include <memory>

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "foundation/ui/kit_images.h"
#include "foundation/ui/work_area.h"
#include "platform/gtk/window_bridge.h"
#include "platform/resources/resources.h"

namespace {

// The number of pixels the shadow reaches past the picture, and also the number of translucent
// layers it is painted in.
constexpr int kShadowDepth = 7;
constexpr long kSplashStyle = wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW;

// Weak, so it reads null once the splash window has been destroyed by any route.
wxWeakRef<CSplashWnd> g_splash;

// A soft shadow: a dark rectangle whose alpha fades out over the depth.
class CSplashShadow : public wxFrame {
public:
    CSplashShadow(int depth) : m_depth(depth)
    {
        SetBackgroundStyle(wxBG_STYLE_TRANSPARENT);
        Create(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, kSplashStyle);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
    }
    // Called at each paint: the window is on the screen then.
    std::function<void()> onPaint;

private:
    void Paint()
    {
        if (onPaint)
            onPaint();
        wxPaintDC dc(this);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (!gc)
            return;
        const wxSize size = GetClientSize();
        // Every pixel is first cleared to fully transparent: with SOURCE composition the drawn
        // alpha replaces what is there instead of blending with it.
        gc->SetCompositionMode(wxCOMPOSITION_SOURCE);
        gc->SetBrush(wxBrush(wxColour(0, 0, 0, 0)));
        gc->DrawRectangle(0, 0, size.x, size.y);
        gc->SetCompositionMode(wxCOMPOSITION_OVER);
        gc->SetPen(*wxTRANSPARENT_PEN);
        // Each layer is inset one more pixel, with a smaller corner radius, and the layers blend
        // OVER each other. Alpha therefore builds toward the middle: with depth 7 the outer ring
        // is covered by one layer of alpha 18 and the inner area by seven.
        for (int i = 0; i < m_depth; ++i) {
            gc->SetBrush(wxBrush(wxColour(0, 0, 0, 18)));
            gc->DrawRoundedRectangle(i, i, size.x - 2 * i, size.y - 2 * i, m_depth - i);
        }
    }
    int m_depth;
};

}  // namespace

CSplashWnd::CSplashWnd(const wxBitmap& picture) : m_picture(picture)
{
    // Centred on the work area of its monitor.
    const wxRect work = GetKitWorkArea(POINT{0, 0});
    const wxSize size = picture.GetSize();
    // Example: a work area at (0,0) of 1920x1040 and a 400x300 picture give the top-left corner
    // (760,370).
    const wxPoint position(work.x + (work.width - size.x) / 2, work.y + (work.height - size.y) / 2);

    // The shadow comes first and owns the splash, so that the window manager
    // keeps the splash directly above it.
    if (wxDisplayDepth() > 8 && gtkwin::IsCompositing()) {
        m_shadow = new CSplashShadow(kShadowDepth);
        // Without a transparent background the shadow would paint as an opaque block, so it is
        // dropped and m_shadowDepth stays 0.
        if (m_shadow->IsTransparentBackgroundSupported()) {
            m_shadowDepth = kShadowDepth;
        } else {
            m_shadow->Destroy();
            m_shadow = nullptr;
        }
    }
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(m_shadow, wxID_ANY, wxString(), position, size, kSplashStyle);
    Bind(wxEVT_PAINT, &CSplashWnd::OnPaint, this);
    // The timer calls the global close, which destroys whichever splash is current through
    // g_splash.
    m_closeTimer.Bind(wxEVT_TIMER, [](wxTimerEvent&) { CloseSplashScreen(); });
    m_closeTimer.StartOnce(kCloseDelayMs);
    if (m_shadow) {
        // The shadow may reach the screen after the splash, so its paint also attempts the
        // stacking.
        static_cast<CSplashShadow*>(m_shadow)->onPaint = [this] { StackAboveShadow(); };
        PlaceShadow();
        m_shadow->Show();
    }
    Show();
    Raise();
    Update();
}

void CSplashWnd::StackAboveShadow()
{
    // Once both are on the screen, the splash goes directly above its shadow.
    if (m_shadow && !m_stacked)
        m_stacked = gtkwin::StackAbove(this, m_shadow);
}

CSplashWnd::~CSplashWnd()
{
    if (m_shadow) {
        // The callback is cleared first, so a paint of the shadow that arrives before its deferred
        // destruction cannot call back into this object.
        static_cast<CSplashShadow*>(m_shadow)->onPaint = nullptr;
        m_shadow->Hide();
        m_shadow->Destroy();
    }
}

void CSplashWnd::PlaceShadow()
{
    wxRect r(GetPosition(), m_picture.GetSize());
    // The shadow shifts down by the depth, and right, or left in a right-to-left layout. With
    // depth 7 and the splash at (760,370), the shadow starts at (767,377) with the picture's size.
    r.Offset(GetLayoutDirection() == wxLayout_RightToLeft ? -m_shadowDepth : m_shadowDepth, m_shadowDepth);
    m_shadow->SetSize(r);
}

void CSplashWnd::OnPaint(wxPaintEvent&)
{
    StackAboveShadow();
    wxAutoBufferedPaintDC dc(this);
    // Drawn with its mask, so the transparent parts of the picture do not cover the background.
    dc.DrawBitmap(m_picture, 0, 0, true);
}

CSplashWnd* GetSplashWindow() { return g_splash.get(); }

BOOL ShowSplashPicture(std::span<const BYTE> png)
{
    // Any previous splash goes first, even when the new picture then fails to decode.
    CloseSplashScreen();
    wxImage image = DecodePngImage(png);
    if (!image.IsOk() || image.GetWidth() == 0 || image.GetHeight() == 0)
        return FALSE;
    g_splash = new CSplashWnd(wxBitmap(image));
    // FALSE when the new window has no native handle, so a splash whose creation failed counts as
    // not shown.
    return g_splash && g_splash->GetHandle() ? TRUE : FALSE;
}

BOOL ShowSplashScreen(UINT pngResourceId)
{
    if (pngResourceId == 0) {
        CloseSplashScreen();
        return FALSE;
    }
    return ShowSplashPicture(FindResource(pngResourceId, kResourceTypePng));
}

void CloseSplashScreen()
{
    if (CSplashWnd* splash = g_splash.get()) {
        // Cleared before Destroy, so GetSplashWindow returns null at once and a second call finds
        // nothing to close.
        g_splash = nullptr;
        splash->Hide();
        splash->Destroy();
    }
}
