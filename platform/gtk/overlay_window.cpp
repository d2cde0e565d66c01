/*
 * Works on the X windows behind wx top-level windows so that overlays stay out of the window
 * manager's hands. Each function finds the native GdkWindow through TopLevelWidget and acts only
 * on X11 windows. They set override-redirect before a window is shown, offer it the focus with a
 * WM_TAKE_FOCUS message, and empty its input shape. They also raise a window and then put the
 * program's own shown popups back above it, keeping their order.
 */
#include "platform/gtk/overlay_window.h"
#include "platform/gtk/top_level_widget.h"

#include <algorithm>
#include <vector>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <wx/menu.h>
#include <wx/window.h>

namespace gtkwin {

namespace {

// Null when there is no widget, the widget has no native window yet, or that window is not an X11
// one.
GdkWindow* NativeWindow(wxWindow* window)
{
    GtkWidget* widget = TopLevelWidget(window);
    if (!widget)
        return nullptr;
    GdkWindow* gdkWindow = gtk_widget_get_window(widget);
    return gdkWindow && GDK_IS_X11_WINDOW(gdkWindow) ? gdkWindow : nullptr;
}

// The program's shown popup-type windows other than `except`.
std::vector<GdkWindow*> ShownPopups(GdkWindow* except)
{
    std::vector<GdkWindow*> popups;
    // The caller owns the list but not the windows in it, so only the list is freed.
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* it = toplevels; it; it = it->next) {
        GtkWindow* candidate = GTK_WINDOW(it->data);
        // Only mapped popups count, because a hidden menu or tooltip needs no raising.
        if (gtk_window_get_window_type(candidate) != GTK_WINDOW_POPUP ||
            !gtk_widget_get_mapped(GTK_WIDGET(candidate)))
            continue;
        GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(candidate));
        if (gdkWindow && gdkWindow != except && GDK_IS_X11_WINDOW(gdkWindow))
            popups.push_back(gdkWindow);
    }
    g_list_free(toplevels);
    return popups;
}

// Sorts the windows by the server's stacking order, lowest first.
void SortByStacking(Display* display, std::vector<GdkWindow*>& windows)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // XQueryTree lists the root's children bottom to top. When it fails, the popups keep the order
    // they were listed in.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return;
    std::vector<Window> order(children, children + count);
    if (children)
        XFree(children);
    // A window that is not one of the root's children ranks at order.size(), after all that are.
    auto rank = [&order](GdkWindow* window) {
        auto found = std::find(order.begin(), order.end(), GDK_WINDOW_XID(window));
        return found - order.begin();
    };
    // stable_sort keeps windows of equal rank, such as several unranked ones, in their listed
    // order.
    std::stable_sort(windows.begin(), windows.end(),
                     [&rank](GdkWindow* a, GdkWindow* b) { return rank(a) < rank(b); });
}

}  // namespace

bool MakeOverrideRedirect(wxWindow* topLevel)
{
    GtkWidget* widget = TopLevelWidget(topLevel);
    // The flag is refused for a visible window. Realising creates the native window so that the
    // flag is set before the window is first mapped.
    if (!widget || gtk_widget_get_visible(widget))
        return false;
    gtk_widget_realize(widget);
    GdkWindow* gdkWindow = gtk_widget_get_window(widget);
    if (!gdkWindow || !GDK_IS_X11_WINDOW(gdkWindow))
        return false;
    gdk_window_set_override_redirect(gdkWindow, TRUE);
    return true;
}

bool GiveKeyboardFocus(wxWindow* topLevel)
{
    GdkWindow* gdkWindow = NativeWindow(topLevel);
    if (!gdkWindow)
        return false;
    GdkDisplay* gdkDisplay = gdk_window_get_display(gdkWindow);
    Display* display = GDK_DISPLAY_XDISPLAY(gdkDisplay);
    const Window xid = GDK_WINDOW_XID(gdkWindow);
    XWindowAttributes attributes;
    // XSync makes the attributes reflect every request sent so far, such as a map just asked for.
    XSync(display, False);
    if (!XGetWindowAttributes(display, xid, &attributes) || attributes.map_state != IsViewable)
        return false;
    // The toolkit takes keys on a child window of its own, which it focuses
    // when a window manager offers the focus with WM_TAKE_FOCUS; the window
    // is offered the focus the same way.
    XEvent offer{};
    offer.xclient.type = ClientMessage;
    offer.xclient.window = xid;
    offer.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    offer.xclient.format = 32;
    offer.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_TAKE_FOCUS", False));
    offer.xclient.data.l[1] = CurrentTime;
    // The trap catches an error such as the window having gone meanwhile. Popping it returns the
    // trapped error code, and 0 gives TRUE.
    gdk_x11_display_error_trap_push(gdkDisplay);
    // With no event mask, the event goes to the client that created the window, which is this
    // program.
    XSendEvent(display, xid, False, NoEventMask, &offer);
    XFlush(display);
    return gdk_x11_display_error_trap_pop(gdkDisplay) == 0;
}

bool MakeClickThrough(wxWindow* topLevel)
{
    GtkWidget* widget = TopLevelWidget(topLevel);
    if (!widget)
        return false;
    // Through the widget, which keeps the empty shape for later realisations,
    // and on the native window at once.
    cairo_region_t* nothing = cairo_region_create();
    gtk_widget_input_shape_combine_region(widget, nothing);
    cairo_region_destroy(nothing);
    gtk_widget_realize(widget);
    GdkWindow* gdkWindow = gtk_widget_get_window(widget);
    if (!gdkWindow || !GDK_IS_X11_WINDOW(gdkWindow))
        return false;
    Display* display = GDK_WINDOW_XDISPLAY(gdkWindow);
    // ShapeSet with zero rectangles makes the input shape empty, so no pointer event lands on the
    // window.
    XShapeCombineRectangles(display, GDK_WINDOW_XID(gdkWindow), ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XFlush(display);
    return true;
}

void RaiseUnderOwnPopups(wxWindow* topLevel)
{
    GdkWindow* gdkWindow = NativeWindow(topLevel);
    if (!gdkWindow)
        return;
    // The window goes on top first. Each popup raised after it then goes over it, lowest first, so
    // the popups keep their order among themselves.
    gdk_window_raise(gdkWindow);
    std::vector<GdkWindow*> popups = ShownPopups(gdkWindow);
    if (popups.empty())
        return;
    SortByStacking(GDK_WINDOW_XDISPLAY(gdkWindow), popups);
    for (GdkWindow* popup : popups)
        gdk_window_raise(popup);
}

void FlushDisplay()
{
    if (GdkDisplay* display = gdk_display_get_default())
        gdk_display_flush(display);
}

void DismissPopupMenu(wxMenu* menu)
{
    // Only a visible GTK menu is popped down; a null, missing or hidden menu is left alone.
    if (menu && menu->m_menu && GTK_IS_MENU(menu->m_menu) && gtk_widget_get_visible(menu->m_menu))
        gtk_menu_popdown(GTK_MENU(menu->m_menu));
}

}  // namespace gtkwin
