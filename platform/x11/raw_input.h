#pragma once
// CRawInputSource: observes every key and pointer event of the whole desktop
// through XInput2 raw events selected on the root window, on a private X
// connection read by the source's own thread. It only observes: nothing is
// grabbed, nothing is taken away from other programs.
//
// Start, Stop and SetErrorOwner are called by the owning thread (the one
// that constructed the source; debug builds check it); the callback runs on
// the source's thread and must return quickly (it typically posts a message).
//
// Errors: when the callback throws or the connection to the display breaks,
// the reading thread ends; the first error is kept as a code and a text
// (GetThreadError) and the error owner's window, when set, is told once with
// UWM_THREAD_ERROR (platform/messages/thread_error.h). IsRunning stays TRUE
// until Stop.

#include <atomic>
#include <functional>
#include <thread>

#include "platform/core/thread_check.h"
#include "platform/core/types.h"
#include "platform/messages/thread_error.h"
#include "platform/x11/display.h"
#include "platform/x11/wake_event.h"

namespace x11 {

// The code reported when the connection to the display breaks.
constexpr HRESULT E_DISPLAY_CONNECTION_LOST = static_cast<HRESULT>(0x8004D002u);

struct RawInputEvent {
    enum Kind { Key, Button, Motion };
    Kind kind = Key;
    bool pressed = false;  // key or button went down (false: released)
    // Keys: the Windows virtual-key number (0 when the key has none), the
    // scan code, whether the key is one of the extended ones and whether an
    // Alt key is held.
    UINT virtualKey = 0;
    UINT scanCode = 0;
    bool extended = false;
    bool altDown = false;
    // Buttons: the X button number (1 left, 2 middle, 3 right, 4/5 wheel
    // up/down, 6/7 wheel left/right, 8/9 back/forward).
    int button = 0;
    // Buttons and motion: the pointer's position in virtual-screen coordinates.
    POINT position;
};

class CRawInputSource {
public:
    enum : int { Keyboard = 1, Mouse = 2 };
    using Callback = std::function<void(const RawInputEvent&)>;

    CRawInputSource() = default;
    ~CRawInputSource() { Stop(); }
    CRawInputSource(const CRawInputSource&) = delete;
    CRawInputSource& operator=(const CRawInputSource&) = delete;

    // Connects, selects the raw events of the given kinds (Keyboard | Mouse)
    // and starts the reading thread. When it returns TRUE every later event
    // reaches the callback. FALSE without a display or XInput 2.2.
    BOOL Start(int kinds, Callback callback);
    // Ends the thread and closes the connection; no callback runs after it
    // returns. Safe to call when not running.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

    // The window told with UWM_THREAD_ERROR when the reading thread fails;
    // null (the default) keeps the error without telling anyone.
    void SetErrorOwner(HWND owner);
    // The first error of the current or last run; cleared by Start.
    const CThreadErrorReport& GetThreadError() const { return m_error; }

private:
    void Run();
    // Reads and delivers events until asked to stop; FALSE when the
    // connection broke.
    bool ReadEvents();

    COwnerThreadCheck m_ownerThread;
    CThreadErrorReport m_error;
    DisplayConnection m_display;
    int m_opcode = 0;
    CWakeEvent m_wake;
    Callback m_callback;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The Windows virtual-key number of an X key symbol (0 when none), and
// whether Windows counts the key as an extended one.
UINT KeySymToVirtualKey(unsigned long keysym, bool* extended);

// The X key symbol of a Windows virtual-key number (0 when none): the
// unshifted symbol of the key on a US layout.
unsigned long VirtualKeyToKeySym(UINT vk);

// The Windows virtual-key number of an X key code, read as the key watch
// reads it (the key's unshifted symbol; a keypad key by the Num Lock state);
// 0 when the key has none or no display can be reached. Thread-safe.
UINT KeyCodeToVirtualKey(unsigned int keycode);

// The PC scan code of an X key code: the key code minus 8, with the extended
// keys (whose Linux numbers differ) mapped back to their PC codes.
UINT KeyCodeToScanCode(unsigned int keycode);

}  // namespace x11
