#pragma once
// The countdown's window (the calls that start and end it are in
// countdown.h). It deletes itself once its window is gone. UI thread only.

#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/timer.h>

#include <memory>

#include "platform/messages/msg_wnd.h"
#include "shell/selection/countdown.h"
#include "shell/selection/countdown_layout.h"
#include "shell/selection/desktop_snapshot.h"

class CCountdownWnd : public wxFrame, public CMsgWnd {
public:
    // The window's translucency. A compositor shows the desktop through it;
    // without one the window paints the desktop it covers itself, under its
    // black at this alpha, so it looks the same.
    static constexpr unsigned char kAlpha = 192;

    // The running countdown's window, or null.
    static CCountdownWnd* GetOpen();

    CCountdownWnd();
    ~CCountdownWnd() override;

    BOOL Open(int seconds, const RECT& centreOn, HWND owner, const CountdownSetup& setup);
    void End(BOOL cancel);
    bool IsOpen() const { return m_open; }

    int GetSecondsRemaining() const { return m_secondsRemaining; }
    int GetPulse() const { return m_pulse; }
    const CountdownLayout& GetLayout() const { return m_layout; }

    // Draws the window's content as it shows now, or as it shows the
    // number at that pulse.
    void Render(wxGraphicsContext& gc) const { Render(gc, m_secondsRemaining, m_pulse); }
    void Render(wxGraphicsContext& gc, int secondsRemaining, int pulse) const;

protected:
    void PostNcDestroy() override;

private:
    BOOL CreateCountdownWindow(const RECT& centreOn);
    // Shows what the clock says is due; ends the count when it has run out.
    void OnTick();
    void OnRaiseTimer();
    void OnEscape();
    void OnPaint(wxPaintEvent& event);
    void RedrawNow();

    wxImage m_picture;
    wxGraphicsBitmap m_pictureBitmap;
    CountdownLayout m_layout;
    wxFont m_titleFont;
    wxFont m_listFont;
    wxFont m_numberFonts[kCountdownNumberSizes];
    int m_pulse = 0;
    wxString m_listText;
    HWND m_owner = nullptr;
    int m_seconds = 0;
    int m_secondsRemaining = 0;
    ULONGLONG m_startedAt = 0;
    UINT m_doneMessage = 0;
    UINT m_canceledMessage = 0;
    bool m_open = false;
    // Without a compositor: the desktop the window covers.
    std::unique_ptr<CDesktopSnapshot> m_below;
    wxTimer m_tickTimer;
    wxTimer m_raiseTimer;
};
