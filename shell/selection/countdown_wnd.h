#pragma once
// The countdown before a recording: a small window centred on the monitor
// to be recorded, above every other window, that shows the product name, the
// seconds left as a large number growing at each new second over a faint
// clapperboard, and the recording commands with their hot keys. When the
// count runs out it posts UWM_COUNTDOWN_DONE to its owner; Escape, pressed
// wherever the keyboard is, cancels it with the owner's cancel message.
//
// The window is an override-redirect window that the pointer passes through
// (clicks reach the window below) and that never takes the keyboard: the
// user's application keeps it. With a compositor it is translucent (alpha
// 192 of 255), without one opaque. It raises itself every 100 ms, keeping
// the program's own menus above it. Escape is watched through the raw-input
// hooks (CDesktopStartup).
//
// At most one countdown exists; it deletes itself once its window is gone.
// UI thread only.

#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/timer.h>

#include "platform/messages/msg_wnd.h"
#include "shell/selection/countdown_layout.h"

// What the countdown needs of its owner besides the seconds.
struct CountdownSetup {
    // Posted to the owner when Escape cancels the countdown: the recording
    // core's UWM_REC_CANCELED (0: nothing is posted).
    UINT canceledMessage = 0;
    // The recording commands that have a hot key, each line preceded by a
    // line break: label, kCountdownListSeparator, hot key.
    wxString commandList;
};

// Shows the countdown for `seconds` (at least 1) centred on `centreOn`
// (screen coordinates); a countdown already running is replaced without a
// word. FALSE when it cannot be shown (or seconds is below 1): the caller
// starts at once.
BOOL StartCountdown(int seconds, const RECT& centreOn, HWND owner, const CountdownSetup& setup);
// Stops and closes the countdown; without the cancel flag the owner is told
// that it is done and the main window is repainted. Nothing when none runs.
void EndCountdown(BOOL cancel);
BOOL IsCountdownOpen();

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
