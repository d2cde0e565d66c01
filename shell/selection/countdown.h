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

// This header is what the main window needs: start, end and ask. The
// window itself is countdown_wnd.h.

#include <wx/string.h>

#include "platform/core/types.h"

// The separator between a command's label and its hot key in the list.
inline const wxString kCountdownListSeparator = " - ";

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
