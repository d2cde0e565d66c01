#pragma once
// The countdown's window (the calls that start and end it are in
// countdown.h). It deletes itself once its window is gone. UI thread only.

#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/timer.h>

#include "platform/messages/msg_wnd.h"
#include "shell/selection/countdown.h"
#include "shell/selection/countdown_layout.h"

class CCountdownWnd : public wxFrame, public CMsgWnd {
public:
    // The window's translucency with a compositor.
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

    // Draws the window's content as it shows now.
    void Render(wxGraphicsContext& gc) const;

protected:
    void PostNcDestroy() override;

private:
    BOOL CreateCountdownWindow(const RECT& centreOn);
    void OnCountTimer();
    void OnPulseTimer();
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
    int m_secondsRemaining = 0;
    UINT m_doneMessage = 0;
    UINT m_canceledMessage = 0;
    bool m_open = false;
    wxTimer m_countTimer;
    wxTimer m_pulseTimer;
    wxTimer m_raiseTimer;
};
