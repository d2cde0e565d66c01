#pragma once
// The desktop's own hot keys: key combinations grabbed on the root window
// (XGrabKey), for when the raw key watch cannot run. A grabbed combination
// goes to this program only, and another client that holds it already makes
// the grab fail with error 1409, as a refused system hot key does.
//
// CKeyGrabber owns a private X connection read by its own thread. Grab and
// Ungrab are called by one owning thread and carried out on the grabber's
// thread (they wait for the answer); the callback runs on the grabber's
// thread, once per press of a grabbed combination (a held key does not
// repeat), and must return quickly.
//
// Also here: the character the current keyboard layout gives a key (thread-safe).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/string.h>

#include "platform/core/types.h"
#include "platform/messages/thread_error.h"
#include "platform/x11/display.h"
#include "platform/x11/wake_event.h"


namespace x11 {

// Modifier bits of a grab, as the system hot keys take them.
constexpr UINT kGrabAlt = 0x1;
constexpr UINT kGrabControl = 0x2;
constexpr UINT kGrabShift = 0x4;
constexpr DWORD kErrorHotKeyAlreadyRegistered = 1409;
constexpr DWORD kErrorKeyHasNoCode = 1400;

class CKeyGrabber {
public:
    using Callback = std::function<void(int id)>;

    CKeyGrabber() = default;
    ~CKeyGrabber() { Stop(); }
    CKeyGrabber(const CKeyGrabber&) = delete;
    CKeyGrabber& operator=(const CKeyGrabber&) = delete;

    // Connects and starts the thread; FALSE without a display.
    BOOL Start(Callback callback);
    // Releases every grab, ends the thread and closes the connection.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

    // Grabs the key (a Windows virtual-key number) with exactly these
    // modifiers, whatever the Caps Lock and Num Lock states, for `id`. FALSE
    // with *error set: 1409 when another client holds the combination.
    BOOL Grab(int id, UINT modifiers, UINT vk, DWORD* error);
    BOOL Ungrab(int id);

    // What the grabber's thread caught (its callback included), reported to
    // the owner window given here before Start.
    CThreadErrorReport& GetErrorReport() { return m_errors; }

private:
    struct Request {
        bool grab = true;
        int id = 0;
        UINT modifiers = 0;
        UINT vk = 0;
        bool done = false;
        BOOL result = FALSE;
        DWORD error = 0;
    };
    struct Entry {
        int id;
        unsigned int keycode;
        unsigned int state;
    };

    void Run();
    void Loop();
    BOOL Call(Request& request);
    void Serve(Request& request);
    void Release(const Entry& entry);

    CThreadErrorReport m_errors;
    DisplayConnection m_display;
    CWakeEvent m_wake;
    Callback m_callback;
    std::thread m_thread;
    bool m_stop = false;  // guarded by m_lock
    std::mutex m_lock;
    std::condition_variable m_answered;
    std::deque<Request*> m_requests;
    // Grabber thread only.
    std::vector<Entry> m_entries;
    unsigned int m_numLockMask = 0;
    unsigned int m_heldKeycode = 0;
};

// The character the keyboard layout in use gives the key without
// modifiers; empty for keys without one or without a display.
wxString KeyLayoutCharacter(UINT vk);

}  // namespace x11
