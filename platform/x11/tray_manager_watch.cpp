#include "platform/x11/tray_manager_watch.h"

#include <X11/Xlib.h>

#include <string>

#include "platform/core/thread_name.h"

namespace x11 {

namespace {

// An owner that goes between the read and the request is read again; a
// few rounds settle any real hand-over between hosts.
constexpr int kOwnerReadRounds = 4;

}  // namespace

BOOL CTrayManagerWatch::Start(Callback callback)
{
    Stop();
    DisplayConnection dpy = OpenDisplay();
    if (!dpy || !m_wake.Open())
        return FALSE;
    Display* d = dpy.get();
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(d));
    m_selection = XInternAtom(d, selection.c_str(), False);
    m_managerAtom = XInternAtom(d, "MANAGER", False);
    // Hosts announce themselves to the root window's structure listeners;
    // listening before the first read misses none that starts meanwhile.
    XSelectInput(d, DefaultRootWindow(d), StructureNotifyMask);
    m_display = std::move(dpy);
    m_callback = std::move(callback);
    m_present = FollowOwner();
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return TRUE;
}

void CTrayManagerWatch::Stop()
{
    if (!m_thread.joinable())
        return;
    m_stop = true;
    m_wake.Wake();
    m_thread.join();
    m_display.reset();
    m_wake.Close();
    m_callback = nullptr;
    m_owner = 0;
}

bool CTrayManagerWatch::FollowOwner()
{
    Display* dpy = m_display.get();
    m_owner = None;
    for (int round = 0; round < kOwnerReadRounds; ++round) {
        const Window owner = XGetSelectionOwner(dpy, m_selection);
        if (owner == None)
            return false;
        CErrorTrap trap(dpy);
        XSelectInput(dpy, owner, StructureNotifyMask);
        // A window already gone cannot report its end: read the owner again.
        if (trap.Sync()) {
            m_owner = owner;
            return true;
        }
    }
    return false;
}

void CTrayManagerWatch::Run()
{
    SetCurrentThreadName("vantyra-traywatch");
    RunReportingErrors(m_errors, "tray watch", [this] { Loop(); });
}

void CTrayManagerWatch::Loop()
{
    Display* dpy = m_display.get();
    while (!m_stop) {
        bool changed = false;
        while (XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            const bool announced = event.type == ClientMessage && event.xclient.message_type == m_managerAtom &&
                                   static_cast<unsigned long>(event.xclient.data.l[1]) == m_selection;
            const bool ownerGone = event.type == DestroyNotify && m_owner != None &&
                                   event.xdestroywindow.window == m_owner;
            changed = changed || announced || ownerGone;
        }
        if (changed) {
            const bool present = FollowOwner();
            if (present != m_present.exchange(present) && m_callback)
                m_callback(present);
            continue;  // the owner's read may have brought events of its own
        }
        if (!WaitForInput(dpy, m_wake))
            break;
    }
}

}  // namespace x11
