#pragma once
// CFrameWindow: a borderless window outside the window manager's control
// (override-redirect) whose visible part is only what its shape says, filled
// with one colour. The recording engine shows its dashed frame round the
// capture area with it; only the dashes take the pointer, so the user can
// grab them and drag the frame.
//
// Threads: every operation and every event callback runs on the UI thread,
// which alone uses the window's X connection. A watcher thread of the object
// only waits until the connection has something to read and then posts a
// message to the object, so the UI thread reads the events itself.

#include <atomic>
#include <functional>
#include <span>
#include <thread>

#include "platform/core/types.h"
#include "platform/messages/messages.h"
#include "platform/messages/thread_error.h"
#include "platform/x11/display.h"
#include "platform/x11/top_level_window.h"


namespace x11 {

class CFrameWindow : private CMessageTarget {
public:
    // Left-button events over the visible part (or anywhere while the
    // pointer is captured), in virtual-screen coordinates. UI thread.
    struct Events {
        std::function<void(POINT)> leftButtonDown;
        std::function<void(POINT, bool leftButtonHeld)> mouseMove;
        std::function<void(POINT)> leftButtonUp;
    };

    CFrameWindow() = default;
    ~CFrameWindow() override { Destroy(); }
    CFrameWindow(const CFrameWindow&) = delete;
    CFrameWindow& operator=(const CFrameWindow&) = delete;

    // Creates the window hidden, with nothing visible yet, the size-all
    // pointer and the colour; with halfTransparent it asks the compositor
    // (when one runs) to show it at half opacity. A failure of the watcher
    // thread goes to the report. FALSE without a display.
    BOOL Create(COLORREF colour, bool halfTransparent, Events events, CThreadErrorReport* errors);
    void Destroy();
    bool Exists() const { return m_window != 0; }
    XWindowId GetId() const { return m_window; }

    // The visible part: the union of the rectangles in window coordinates.
    // An empty list leaves nothing visible.
    BOOL SetShape(std::span<const RECT> rects);
    // Position and size in virtual-screen coordinates.
    void SetRect(const RECT& rect);
    void Show();
    void Hide();
    bool IsShown() const { return m_shown; }
    // Above every other window (also other windows outside the manager's control).
    void Raise();
    // Fills the visible part with the colour again.
    void Repaint();

    // Keeps sending pointer events to this window wherever the pointer goes,
    // until ReleasePointer.
    BOOL CapturePointer();
    void ReleasePointer();

private:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void WatchConnection();
    void DispatchEvents(bool readConnection);
    void StopWatcher();

    DisplayConnection m_display;
    XWindowId m_window = 0;
    unsigned long m_cursor = 0;
    HWND m_hwnd = nullptr;
    Events m_events;
    CThreadErrorReport* m_pErrors = nullptr;
    bool m_shown = false;
    bool m_captured = false;
    int m_wakeFd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_watcher;
};

}  // namespace x11
