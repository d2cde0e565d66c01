#pragma once
// The marker a "nothing happened" check of a test waits for on the message
// layer: a window of its own that counts the marks posted to it and the tick
// of its one-shot timer. The layer hands out posted messages in the order
// they were posted, and the timers' ticks in the order they fall due, so
// once a mark has been handled, everything posted before it has been too,
// and once the timer has ticked, every timer due before it has ticked. UI
// thread; the caller pumps its own loop (the toolkit's or the layer's) until
// Handled or Ticked holds.

#include "platform/messages/messages.h"
#include "platform/messages/msg_wnd.h"

namespace testmarker {

class CPostMarker : public CMsgWnd {
public:
    CPostMarker()
    {
        CreateHandle();
        OnMessage(kMark, [this](WPARAM, LPARAM) -> LRESULT {
            ++m_handled;
            return 0;
        });
        OnMessage(WM_TIMER, [this](WPARAM id, LPARAM) -> LRESULT {
            if (id == kTimer) {
                KillTimer(GetSafeHwnd(), kTimer);
                m_ticked = true;
            }
            return 0;
        });
    }
    ~CPostMarker() override { DestroyHandle(); }
    CPostMarker(const CPostMarker&) = delete;
    CPostMarker& operator=(const CPostMarker&) = delete;

    // Posts a mark; the number of marks handled once it has been handled.
    unsigned long Post()
    {
        PostMessage(GetSafeHwnd(), kMark, 0, 0);
        return ++m_posted;
    }
    bool Handled(unsigned long mark) const { return m_handled >= mark; }

    // Starts the one-shot timer; FALSE when the layer refused it.
    bool StartTimer(unsigned ms) { return SetTimer(GetSafeHwnd(), kTimer, ms) != 0; }
    bool Ticked() const { return m_ticked; }

private:
    static constexpr UINT kMark = WM_APP + 0x3A1;
    static constexpr UINT_PTR kTimer = 1;
    unsigned long m_posted = 0;
    unsigned long m_handled = 0;
    bool m_ticked = false;
};

}  // namespace testmarker
