#pragma once
// The message layer: window handles, registered messages, posting and sending.
//
// Every program window owns a handle from CreateWindowHandle. Handles count up
// and are never reused, so a post to a destroyed window fails instead of
// reaching a later one. Messages are delivered on the one UI thread, by the
// loop in message_loop.h. PostMessage is thread-safe; SendMessage from the UI
// thread calls the window at once, from any other thread it queues the
// message and waits for the answer (or for an abort event).
//
// The layer runs between the construction and the destruction of
// CMessageLayerStartup (message_layer_startup.h). Outside that time every
// function here fails as for a handle that is not a window (FALSE, 0 or
// null), except RegisterWindowMessage, whose ids hold for the whole process.

#include <wx/string.h>

#include "platform/core/sync.h"
#include "platform/core/types.h"

// Standard message numbers the program uses.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HOTKEY = 0x0312;
constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;
constexpr UINT kFirstRegisteredMessage = 0xC000;

// Whatever receives messages: program windows derive from it (usually through CMsgWnd).
class CMessageTarget {
public:
    virtual ~CMessageTarget() = default;
    // Called on the UI thread for every message sent or posted to the target's handle.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// Gives the target a new handle (UI thread). The target must outlive the handle.
HWND CreateWindowHandle(CMessageTarget* target);
// Retires the handle: later posts fail, pending posts are dropped, waiting
// senders are released with 0. FALSE when the handle was not a window.
BOOL DestroyWindowHandle(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// Queues the message for the window's UI thread. Thread-safe. FALSE when the
// handle is not (or no longer) a window.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Delivers the message and returns the window's answer; 0 when the handle is
// not a window. From a thread other than the UI thread it waits without limit.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// SendMessage that gives up when `abort` is set first (so a worker never
// deadlocks against an owner that is stopping it). TRUE with *result set when
// the window answered; FALSE when aborted or the handle is not a window.
// A delivery already under way when the abort comes still runs after this
// returns, so wParam and lParam must not point into the sender's stack.
BOOL SendMessageAbortable(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, CEvent* abort,
                          LRESULT* result);

// The id of the registered message named by the text (a GUID string in this
// program). The same text, compared without regard to case, always gives the
// same id, from 0xC000 on; 0 for an empty text. Thread-safe.
UINT RegisterWindowMessage(const wxString& name);

// Posts WM_TIMER (wParam = id) to the window every `elapseMs`; at most one
// WM_TIMER per timer waits in the queue at a time. A timer with the same
// window and id is replaced. Returns the id, 0 on failure. Thread-safe.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
