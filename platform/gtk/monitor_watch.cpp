#include "platform/gtk/monitor_watch.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace gtkwin {

struct CMonitorChangeWatch::Callbacks {
    static GdkFilterReturn OnEvent(GdkXEvent* xevent, GdkEvent*, gpointer self)
    {
        auto* watch = static_cast<CMonitorChangeWatch*>(self);
        const XEvent* event = static_cast<const XEvent*>(xevent);
        const bool rootConfigured =
            event->type == ConfigureNotify && event->xconfigure.window == DefaultRootWindow(event->xany.display);
        const bool screenChanged =
            watch->m_randrEventBase >= 0 && event->type == watch->m_randrEventBase + RRScreenChangeNotify;
        // Told later: the owner may rebuild windows, which it must not do in
        // the middle of the toolkit's event handling.
        if ((rootConfigured || screenChanged) && !watch->m_idleSource)
            watch->m_idleSource = g_idle_add(&Callbacks::OnIdle, watch);
        return GDK_FILTER_CONTINUE;
    }

    static gboolean OnIdle(gpointer self)
    {
        auto* watch = static_cast<CMonitorChangeWatch*>(self);
        watch->m_idleSource = 0;
        if (watch->m_changed)
            watch->m_changed();
        return G_SOURCE_REMOVE;
    }
};

CMonitorChangeWatch::CMonitorChangeWatch(std::function<void()> changed) : m_changed(std::move(changed))
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return;
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    int errorBase = 0;
    if (!XRRQueryExtension(xdisplay, &m_randrEventBase, &errorBase))
        m_randrEventBase = -1;
    // The toolkit selects the root window's structure events and RandR's
    // screen changes for itself; the filter sees every event it takes.
    gdk_window_add_filter(nullptr, &Callbacks::OnEvent, this);
    m_watching = true;
}

CMonitorChangeWatch::~CMonitorChangeWatch()
{
    if (m_watching)
        gdk_window_remove_filter(nullptr, &Callbacks::OnEvent, this);
    if (m_idleSource)
        g_source_remove(m_idleSource);
}

}  // namespace gtkwin
