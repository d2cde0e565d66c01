#pragma once
// CTrayManagerWatch: whether the desktop runs an XEmbed tray now, followed
// while the program runs. The tray's host owns the manager selection
// _NET_SYSTEM_TRAY_S<n> of the default screen; a host that starts announces
// itself with a MANAGER client message on the root window, and one that
// ends (a panel that crashes or is closed) takes the selection's owner
// window with it. The watch reads both on a private X connection with a
// thread of its own, and calls back on that thread each time the tray comes
// or goes.
//
// Start and Stop belong to one owning thread; IsPresent is thread-safe.

#include <atomic>
#include <functional>
#include <thread>

#include "platform/core/types.h"
#include "platform/messages/thread_error.h"
#include "platform/x11/display.h"
#include "platform/x11/wake_event.h"

namespace x11 {

class CTrayManagerWatch {
public:
    // Runs on the watch's thread; must return quickly.
    using Callback = std::function<void(bool present)>;

    CTrayManagerWatch() = default;
    ~CTrayManagerWatch() { Stop(); }
    CTrayManagerWatch(const CTrayManagerWatch&) = delete;
    CTrayManagerWatch& operator=(const CTrayManagerWatch&) = delete;

    // Connects, reads whether a tray is there now (IsPresent answers at once)
    // and follows it from then on. FALSE without a display.
    BOOL Start(Callback callback);
    // Ends the thread and closes the connection; no callback runs afterwards.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }
    bool IsPresent() const { return m_present.load(); }

    // What the watch's thread caught (its callback included), reported to
    // the owner window given here before Start.
    CThreadErrorReport& GetErrorReport() { return m_errors; }

private:
    void Run();
    void Loop();
    // Reads the selection's owner and asks to hear of its end; the tray is
    // there while it has one.
    bool FollowOwner();

    CThreadErrorReport m_errors;
    DisplayConnection m_display;
    CWakeEvent m_wake;
    Callback m_callback;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_present{false};
    // The watch's thread only (and Start before it runs).
    unsigned long m_selection = 0;
    unsigned long m_managerAtom = 0;
    unsigned long m_owner = 0;
};

}  // namespace x11
