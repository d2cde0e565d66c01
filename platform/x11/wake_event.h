#pragma once
// The sleep of a thread that reads a private X connection of its own: it
// waits until the server sends something or its owner wakes it (to stop,
// or to hand it a request), through an eventfd beside the connection's
// socket.

typedef struct _XDisplay Display;

namespace x11 {

class CWakeEvent {
public:
    CWakeEvent() = default;
    ~CWakeEvent() { Close(); }
    CWakeEvent(const CWakeEvent&) = delete;
    CWakeEvent& operator=(const CWakeEvent&) = delete;

    // FALSE when no descriptor can be had.
    bool Open();
    void Close();
    // Any thread: the reading thread's WaitForInput returns.
    void Wake();

private:
    friend bool WaitForInput(Display* display, CWakeEvent& wake);
    int m_fd = -1;
};

// Blocks until the connection has input or the event was woken (the wake
// is then taken); FALSE once the connection broke (the server went away).
bool WaitForInput(Display* display, CWakeEvent& wake);

}  // namespace x11
