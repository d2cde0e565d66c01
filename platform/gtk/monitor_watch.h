#pragma once
// Tells its owner when the X server's monitors may have changed: one added,
// removed, moved or resized. The toolkit's own monitor list only follows
// monitors that drive an output of their own, so this watches what the
// server sends the toolkit's connection itself: the root window's configure
// events (sent at every change of the monitors) and RandR's screen-change
// events.
//
// UI thread only (the toolkit's thread), after the toolkit has opened its
// display.

#include <functional>

namespace gtkwin {

class CMonitorChangeWatch {
public:
    // `changed` runs on the UI thread once the events of a change have been
    // taken, outside the toolkit's event handling; a burst of them may be
    // told once or a few times.
    explicit CMonitorChangeWatch(std::function<void()> changed);
    ~CMonitorChangeWatch();
    CMonitorChangeWatch(const CMonitorChangeWatch&) = delete;
    CMonitorChangeWatch& operator=(const CMonitorChangeWatch&) = delete;

    // False when there is no X display to watch.
    bool IsWatching() const { return m_watching; }

private:
    struct Callbacks;  // the toolkit's callbacks, which see the X types
    friend struct Callbacks;

    std::function<void()> m_changed;
    bool m_watching = false;
    int m_randrEventBase = -1;
    unsigned m_idleSource = 0;  // the pending call of `changed`, 0 when none
};

}  // namespace gtkwin
