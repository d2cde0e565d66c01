#pragma once
// The open-modal list, the count of running modal loops and the idle pump
// that runs while any of those loops does.
//
// g_OpenModalWindows holds the registered open modal windows, newest last and
// strictly nested: the newest entry belongs to the innermost running loop. A
// window is registered when its parent is the main window or it has none; the
// main window learns of each entry and each removal (IUiHost::
// OnModalStateChanged), reads the list to refuse commands while it is not
// empty, and the message box takes its default owner from it.
//
// g_nModalLoops counts the running modal loops of the dialog bases and the
// file dialogs, registered or not. While it is above 0 an idle timer runs the
// message layer's idle handlers (the main window's update pass and idle save)
// every 300 ms, first 300 ms after the first loop started, never twice at
// once: a tick that comes while a pass is still running is dropped.
//
// CModalLoopCount and CModalRegistration are the only ways to change these,
// so an exception thrown inside a loop cannot leave an entry, a count or the
// timer behind.
//
// UI thread only; nothing here is locked.

#include <vector>

#include <wx/weakref.h>
#include <wx/window.h>

#include "platform/core/types.h"

class COpenModalWindows {
public:
    // Appends the window as the newest entry.
    void Append(wxWindow* window);
    // Removes the newest entry and returns it (null when that window is gone
    // already). Never called on an empty list.
    wxWindow* RemoveNewest();
    int GetCount() const { return static_cast<int>(m_windows.size()); }
    // The newest entry, or null when the list is empty.
    wxWindow* GetNewest() const;

private:
    // Weak: a window destroyed while it is listed reads as null.
    std::vector<wxWeakRef<wxWindow>> m_windows;
};

extern COpenModalWindows g_OpenModalWindows;
extern int g_nModalLoops;

// Whether a window with this parent is entered in the list: its parent's
// top-level window is the main window, or it has no parent.
bool IsRegisteredModalParent(wxWindow* parent);

// One running modal loop: the first one starts the idle timer, the last one
// deletes it (without waiting for a tick in progress).
class CModalLoopCount {
public:
    CModalLoopCount();
    ~CModalLoopCount();
    CModalLoopCount(const CModalLoopCount&) = delete;
    CModalLoopCount& operator=(const CModalLoopCount&) = delete;
};

// The window's entry in g_OpenModalWindows for the life of the object, with
// the main window told after the append and after the removal. With
// registered FALSE the object does nothing (a window owned by another dialog).
class CModalRegistration {
public:
    CModalRegistration(wxWindow* window, bool registered);
    ~CModalRegistration();
    CModalRegistration(const CModalRegistration&) = delete;
    CModalRegistration& operator=(const CModalRegistration&) = delete;

    bool IsRegistered() const { return m_registered; }

private:
    bool m_registered;
};

// The idle timer's tick: runs the idle pass unless one is running already.
void IdleTimerProc();
// Whether the idle timer exists (exactly while g_nModalLoops is above 0).
bool IsIdleTimerRunning();
