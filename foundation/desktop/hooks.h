#pragma once
// Global input observers: windows that must see every key or mouse event of
// the whole desktop (also those meant for other programs) register here.
//
// There is one observer list for the keyboard and one for the mouse. The
// first observer of a list starts the list's raw-input source and the last
// one leaving stops it. The source's thread only posts each event to a hidden
// window of this module; on the UI thread that window posts the list's
// message to every observer that is still a window. Events are only
// observed, never taken away from other programs.
//
// The lists exist while CDesktopStartup (desktop_startup.h) lives: before,
// an add changes nothing and no source is installed; its stop removes every
// observer and stops both sources.
//
// When a list's source fails (its thread ends on an error), every observer of
// the list that is still a window is told with UWM_THREAD_ERROR (code and
// text as in platform/messages/thread_error.h); the observers stay listed.
//
// Every function here is called on the UI thread (debug builds check it);
// the lists carry no lock.

#include "platform/core/types.h"
#include "platform/messages/registered_message.h"

// Mouse message numbers the mouse observers receive in wParam.
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_XBUTTONDOWN = 0x020B;
constexpr UINT WM_XBUTTONUP = 0x020C;
constexpr UINT WM_MOUSEHWHEEL = 0x020E;

// Low-level keyboard flags in the low half of UWM_HOOK_KEY's lParam.
constexpr UINT LLKHF_EXTENDED = 0x01;
constexpr UINT LLKHF_ALTDOWN = 0x20;
constexpr UINT LLKHF_UP = 0x80;

// Posted to keyboard observers: wParam = virtual-key number, lParam = scan
// code << 16 | low-level flags (LLKHF_UP set on release). Registered by
// CDesktopStartup.
extern CRegisteredMessage UWM_HOOK_KEY;
// Posted to mouse observers: wParam = mouse message (WM_MOUSEMOVE ...),
// lParam = screen y << 16 | screen x (read each half as signed 16 bits).
// Registered by CDesktopStartup.
extern CRegisteredMessage UWM_HOOK_MOUSE;

// One entry of an observer list: the window and the message it receives.
struct CHookObserver {
    HWND m_hWnd = nullptr;
    UINT m_nMsg = 0;
};

// Adds the window (again, if it is there already: it then gets every event
// twice). When the list's source cannot be started, nothing is added; the
// next add tries again.
void AddKeyboardHookObserver(HWND hWnd);
// Removes the first entry of the window; the source stops with the last entry.
void RemoveKeyboardHookObserver(HWND hWnd);
void RemoveAllKeyboardHookObservers();

void AddMouseHookObserver(HWND hWnd);
void RemoveMouseHookObserver(HWND hWnd);
void RemoveAllMouseHookObservers();

// Both lists emptied and both sources stopped (the application's exit).
void RemoveAllHookObservers();

// Whether a list's source is running (for diagnostics and tests).
bool IsKeyboardHookInstalled();
bool IsMouseHookInstalled();
