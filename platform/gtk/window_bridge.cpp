/*
 * Bridges wx windows to the GTK toolkit, GDK and Xlib: most functions start from TopLevelWidget or
 * the window's own native handle, check the widget's kind and its X11 backing, then call the
 * toolkit or send X requests directly, flushing where the request must leave at once. Two features
 * keep state on widgets. WatchDropDown hands a heap std::function to a signal connection, and the
 * connection's destroy notify frees it. PlaceTopLevel stores one PendingMove record under a
 * GObject data key; a configure-event handler or a timeout consumes it, and DropPendingMove must
 * run before any new placement or move so a stale record cannot fire later.
 */
#include "platform/gtk/window_bridge.h"
#include "platform/gtk/top_level_widget.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <wx/menu.h>
#include <wx/window.h>

namespace gtkwin {

bool IsCompositing()
{
    GdkScreen* screen = gdk_screen_get_default();
    // A null screen, when no display is open, reads as no compositing.
    return screen && gdk_screen_is_composited(screen);
}

void SyncDisplay()
{
    if (GdkDisplay* display = gdk_display_get_default())
        gdk_display_sync(display);
}

bool SetWindowOpacity(wxWindow* window, unsigned char alpha)
{
    GtkWidget* widget = TopLevelWidget(window);
    if (!widget || !IsCompositing())
        return false;
    // Maps 0..255 onto the toolkit's 0.0..1.0; for example, 128 gives about 0.502.
    gtk_widget_set_opacity(widget, alpha / 255.0);
    return true;
}

void SetWindowTitle(wxWindow* window, const wxString& title)
{
    GtkWidget* widget = TopLevelWidget(window);
    // gtk_widget_get_toplevel returns the topmost ancestor even when it is no GtkWindow, so the
    // kind is checked before the cast.
    if (widget && GTK_IS_WINDOW(widget))
        gtk_window_set_title(GTK_WINDOW(widget), title.utf8_str());
}

wxString GetDesktopThemeName()
{
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return wxString();
    gchar* name = nullptr;
    // g_object_get hands back a copy that the caller frees; g_free accepts a null name.
    g_object_get(settings, "gtk-theme-name", &name, nullptr);
    wxString result = name ? wxString::FromUTF8(name) : wxString();
    g_free(name);
    return result;
}

unsigned long GetTopLevelXWindow(wxWindow* window)
{
    GtkWidget* widget = TopLevelWidget(window);
    if (!widget)
        return 0;
    // Realizing creates the native window without mapping it, so the id exists before the first
    // show.
    if (!gtk_widget_get_realized(widget))
        gtk_widget_realize(widget);
    GdkWindow* gdkWindow = gtk_widget_get_window(widget);
    // On a non-X11 backend the GdkWindow is no X11 window, and 0 comes back.
    return gdkWindow && GDK_IS_X11_WINDOW(gdkWindow) ? GDK_WINDOW_XID(gdkWindow) : 0;
}

void SetKeepAbove(wxWindow* window, bool above)
{
    if (GtkWidget* widget = TopLevelWidget(window); widget && GTK_IS_WINDOW(widget))
        gtk_window_set_keep_above(GTK_WINDOW(widget), above ? TRUE : FALSE);
}

void SetUrgencyHint(wxWindow* window, bool urgent)
{
    GtkWidget* widget = TopLevelWidget(window);
    if (!widget || !GTK_IS_WINDOW(widget))
        return;
    gtk_window_set_urgency_hint(GTK_WINDOW(widget), urgent ? TRUE : FALSE);
    // Pushes the hint to the server now instead of at the toolkit's next flush.
    gdk_display_flush(gtk_widget_get_display(widget));
}

ToolkitScale ReadToolkitScale()
{
    ToolkitScale scale;
    if (GdkScreen* screen = gdk_screen_get_default()) {
        // A non-positive resolution means none is set, and the default of 96 stays.
        const double resolution = gdk_screen_get_resolution(screen);
        if (resolution > 0)
            scale.fontDpi = resolution;
    }
    if (GdkDisplay* display = gdk_display_get_default()) {
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        // Without a primary monitor, the first monitor stands in; with no monitors, contentScale
        // stays 1.
        if (!monitor && gdk_display_get_n_monitors(display) > 0)
            monitor = gdk_display_get_monitor(display, 0);
        if (monitor)
            scale.contentScale = std::max(1, gdk_monitor_get_scale_factor(monitor));
        if (GDK_IS_X11_DISPLAY(display)) {
            Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
            // The XSETTINGS selection of the default screen; on screen 0 it is "_XSETTINGS_S0".
            const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(xdisplay));
            // With only_if_exists True, None means no client ever interned the name, so no
            // settings manager can own it; otherwise the selection's owner decides.
            const Atom atom = XInternAtom(xdisplay, selection.c_str(), True);
            scale.fontDpiCountsDevicePixels = atom == None || XGetSelectionOwner(xdisplay, atom) == None;
        }
    }
    return scale;
}

void SetToolkitFontDpi(double dpi)
{
    if (GdkScreen* screen = gdk_screen_get_default())
        gdk_screen_set_resolution(screen, dpi);
}

void SetProgramIdentity(const char* desktopId, const char* displayName)
{
    g_set_prgname(desktopId);
    g_set_application_name(displayName);
    gdk_set_program_class(desktopId);
}

bool SetWindowInstanceName(wxWindow* window, const char* instanceName)
{
    GtkWidget* widget = TopLevelWidget(window);
    if (!widget || !instanceName)
        return false;
    if (!gtk_widget_get_realized(widget))
        gtk_widget_realize(widget);
    GdkWindow* gdkWindow = gtk_widget_get_window(widget);
    if (!gdkWindow || !GDK_IS_X11_WINDOW(gdkWindow))
        return false;
    Display* display = GDK_WINDOW_XDISPLAY(gdkWindow);
    const Window xid = GDK_WINDOW_XID(gdkWindow);
    // The class name stays what the toolkit gave the program.
    XClassHint current{};
    // current is zero-initialised, so after a failed read both fields stay null and the frees
    // below are skipped.
    const bool hadHint = XGetClassHint(display, xid, &current) != 0;
    // Without a class in the existing hint, the instance name also serves as the class.
    std::string className = hadHint && current.res_class ? current.res_class : instanceName;
    if (current.res_name)
        XFree(current.res_name);
    if (current.res_class)
        XFree(current.res_class);
    // XClassHint takes non-const char*, so both names are held in strings that live until
    // XSetClassHint returns.
    std::string name = instanceName;
    XClassHint hint{};
    hint.res_name = name.data();
    hint.res_class = className.data();
    XSetClassHint(display, xid, &hint);
    XFlush(display);
    return true;
}

int GetMenuNaturalWidth(wxMenu* menu)
{
    // Without a native menu widget, the width is unknown.
    if (!menu || !menu->m_menu)
        return 0;
    GtkRequisition natural{};
    // Only the natural size is wanted; the minimum is not asked for.
    gtk_widget_get_preferred_size(menu->m_menu, nullptr, &natural);
    return natural.width;
}

bool BeginKeyboardMove(wxWindow* window)
{
    GtkWidget* widget = TopLevelWidget(window);
    GdkWindow* gdkWindow = widget ? gtk_widget_get_window(widget) : nullptr;
    // The request only makes sense for a mapped-visible X11 window.
    if (!gdkWindow || !GDK_IS_X11_WINDOW(gdkWindow) || !gtk_widget_get_visible(widget))
        return false;
    Display* display = GDK_WINDOW_XDISPLAY(gdkWindow);
    const Window xid = GDK_WINDOW_XID(gdkWindow);
    int x = 0, y = 0;
    // The window's root-relative origin goes in the message as the pointer position.
    gdk_window_get_origin(gdkWindow, &x, &y);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = xid;
    request.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = x;
    request.xclient.data.l[1] = y;
    request.xclient.data.l[2] = 10;  // _NET_WM_MOVERESIZE_MOVE_KEYBOARD
    request.xclient.data.l[3] = 0;
    request.xclient.data.l[4] = 1;   // from an application
    // Sent to the root window with the redirect and notify masks, which is where a window manager
    // listens for such client messages.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &request);
    XFlush(display);
    return true;
}

bool StackAbove(wxWindow* upper, wxWindow* lower)
{
    GtkWidget* up = TopLevelWidget(upper);
    GtkWidget* down = TopLevelWidget(lower);
    GdkWindow* upWindow = up ? gtk_widget_get_window(up) : nullptr;
    GdkWindow* downWindow = down ? gtk_widget_get_window(down) : nullptr;
    if (!upWindow || !downWindow || !gdk_window_is_visible(upWindow) || !gdk_window_is_visible(downWindow))
        return false;
    // TRUE places upWindow directly above downWindow.
    gdk_window_restack(upWindow, downWindow, TRUE);
    return true;
}

// For example, "*.Png" becomes "*.[pP][nN][gG]", while "[a-z]" and everything else inside a
// bracket expression are copied unchanged.
std::string MakeCaseBlindPattern(const std::string& pattern)
{
    std::string out;
    bool inBracket = false;
    for (char c : pattern) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (inBracket) {
            out += c;
            if (c == ']')
                inBracket = false;
        } else if (c == '[') {
            inBracket = true;
            out += c;
        } else if (std::isalpha(u) && u < 0x80) {
            out += '[';
            out += static_cast<char>(std::tolower(u));
            out += static_cast<char>(std::toupper(u));
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

void MakeFileFiltersCaseBlind(wxWindow* fileDialog)
{
    GtkWidget* widget = fileDialog ? static_cast<GtkWidget*>(fileDialog->GetHandle()) : nullptr;
    if (!widget || !GTK_IS_FILE_CHOOSER(widget))
        return;
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
    // The index is kept because the filters are replaced and the new objects' pointers differ from
    // the old.
    const int currentIndex = current ? g_slist_index(filters, current) : -1;

    struct Rebuilt {
        std::string name;
        std::vector<std::string> patterns;
        std::vector<std::string> mimeTypes;
    };
    std::vector<Rebuilt> rebuilt;
    for (GSList* it = filters; it; it = it->next) {
        GtkFileFilter* filter = GTK_FILE_FILTER(it->data);
        Rebuilt r;
        if (const gchar* name = gtk_file_filter_get_name(filter))
            r.name = name;
        // The serialised form "(sa(us))": the name and (kind, text) rules,
        // kind 0 a glob pattern, kind 1 a MIME type.
        GVariant* form = gtk_file_filter_to_gvariant(filter);
        GVariantIter* rules = nullptr;
        const gchar* ignoredName = nullptr;
        // "&s" borrows the name inside form; it goes unused because the name was already read
        // above.
        g_variant_get(form, "(&sa(us))", &ignoredName, &rules);
        guint32 kind;
        const gchar* text;
        // Each step frees the previous iteration's values, and the "&s" text lives only until the
        // next step, so it is copied into the vectors at once.
        while (g_variant_iter_loop(rules, "(u&s)", &kind, &text)) {
            if (kind == 0)
                r.patterns.push_back(MakeCaseBlindPattern(text));
            else
                r.mimeTypes.push_back(text);
        }
        g_variant_iter_free(rules);
        g_variant_unref(form);
        rebuilt.push_back(std::move(r));
        // Every rule was read before removal; the list returned by list_filters is the caller's
        // own copy, so removing does not disturb the loop.
        gtk_file_chooser_remove_filter(chooser, filter);
    }
    g_slist_free(filters);

    GtkFileFilter* select = nullptr;
    // Filters are added back in their old order, so currentIndex names the same position.
    for (size_t i = 0; i < rebuilt.size(); ++i) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, rebuilt[i].name.c_str());
        for (const std::string& p : rebuilt[i].patterns)
            gtk_file_filter_add_pattern(filter, p.c_str());
        for (const std::string& m : rebuilt[i].mimeTypes)
            gtk_file_filter_add_mime_type(filter, m.c_str());
        gtk_file_chooser_add_filter(chooser, filter);
        if (static_cast<int>(i) == currentIndex)
            select = filter;
    }
    if (select)
        gtk_file_chooser_set_filter(chooser, select);
}

namespace {

// Reads the property's new value and passes it to the watcher stored as the connection's data.
void OnPopupShown(GObject* object, GParamSpec*, gpointer data)
{
    gboolean shown = FALSE;
    g_object_get(object, "popup-shown", &shown, nullptr);
    (*static_cast<std::function<void(bool)>*>(data))(shown != FALSE);
}

// Destroy notify of the connection: deletes the watcher when the handler goes away with the widget
// or is disconnected.
void FreeWatcher(gpointer data, GClosure*) { delete static_cast<std::function<void(bool)>*>(data); }

}  // namespace

bool WatchDropDown(wxWindow* comboOrChoice, std::function<void(bool shown)> shown)
{
    GtkWidget* widget = comboOrChoice ? static_cast<GtkWidget*>(comboOrChoice->GetHandle()) : nullptr;
    if (!widget || !GTK_IS_COMBO_BOX(widget))
        return false;
    g_signal_connect_data(widget, "notify::popup-shown", G_CALLBACK(OnPopupShown),
                          new std::function<void(bool)>(std::move(shown)), FreeWatcher, GConnectFlags(0));
    return true;
}

namespace {

void DropMotionHints(GdkWindow* window)
{
    // Clears only the hint bit on this window and on every child GdkWindow below it.
    gdk_window_set_events(window, GdkEventMask(gdk_window_get_events(window) & ~GDK_POINTER_MOTION_HINT_MASK));
    GList* children = gdk_window_get_children(window);
    for (GList* child = children; child; child = child->next)
        DropMotionHints(GDK_WINDOW(child->data));
    g_list_free(children);
}

// The widget's own windows, or those of its children when it draws into its
// parent's window (a scrolled container around the client area).
void DropWidgetMotionHints(GtkWidget* widget, gpointer = nullptr)
{
    // An unrealized widget has no windows yet; the map handler handles it later.
    if (!gtk_widget_get_realized(widget))
        return;
    if (gtk_widget_get_has_window(widget)) {
        if (GdkWindow* window = gtk_widget_get_window(widget))
            DropMotionHints(window);
    } else if (GTK_IS_CONTAINER(widget)) {
        // forall also reaches internal children, which own windows in containers that draw into
        // their parent.
        gtk_container_forall(GTK_CONTAINER(widget), &DropWidgetMotionHints, nullptr);
    }
}

void OnMapped(GtkWidget* widget, gpointer) { DropWidgetMotionHints(widget); }

}  // namespace

void ReceiveEveryPointerMotion(wxWindow* window)
{
    GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    if (!widget)
        return;
    // Every window of the widget exists once it is mapped; a later mapping
    // (shown again, re-parented) gets the same treatment.
    g_signal_connect_after(widget, "map", G_CALLBACK(OnMapped), nullptr);
    if (gtk_widget_get_mapped(widget))
        OnMapped(widget, nullptr);
}

namespace {

constexpr const char* kPendingMoveKey = "vantyra-pending-move";

// A move that waits until the window manager has taken the window's resize
// (at the size asked for or at one its size hints allow).
struct PendingMove {
    GtkWidget* widget;
    wxWindow* window;
    int x;
    int y;
    int oldWidth;
    int oldHeight;
    gulong handler = 0;
    guint fallback = 0;
};

// The longest a move waits for the resize: a window manager that keeps the
// old size (a size the window's hints round back) sends no new one, and
// the move must not be lost.
constexpr guint kLongestMoveWaitMs = 1000;

void DropPendingMove(GtkWidget* widget)
{
    // At most one record exists per widget under this key.
    auto* pending = static_cast<PendingMove*>(g_object_get_data(G_OBJECT(widget), kPendingMoveKey));
    if (!pending)
        return;
    g_signal_handler_disconnect(widget, pending->handler);
    if (pending->fallback)
        g_source_remove(pending->fallback);
    // Zeroed so the key's destroy notify does not remove the same source a second time.
    pending->fallback = 0;
    // Frees the record.
    g_object_set_data(G_OBJECT(widget), kPendingMoveKey, nullptr);
}

void MakePendingMove(PendingMove* pending)
{
    // Copied before DropPendingMove, which deletes the record.
    wxWindow* window = pending->window;
    const int x = pending->x;
    const int y = pending->y;
    DropPendingMove(pending->widget);
    window->Move(x, y, wxSIZE_ALLOW_MINUS_ONE);
}

gboolean OnConfiguredForMove(GtkWidget*, GdkEventConfigure* event, gpointer data)
{
    auto* pending = static_cast<PendingMove*>(data);
    // For example, with an old size of 800x600, a configure event at 800x600 (a move only) is
    // ignored; any other size, including one the hints rounded, makes the move.
    if (event->width != pending->oldWidth || event->height != pending->oldHeight)
        MakePendingMove(pending);
    // FALSE lets the toolkit's own configure handling run too.
    return FALSE;
}

gboolean OnMoveWaitedLongEnough(gpointer data)
{
    auto* pending = static_cast<PendingMove*>(data);
    // Zeroed so DropPendingMove does not remove the source currently being dispatched;
    // G_SOURCE_REMOVE ends it.
    pending->fallback = 0;  // this source ends with the return
    MakePendingMove(pending);
    return G_SOURCE_REMOVE;
}

}  // namespace

void PlaceTopLevel(wxWindow* window, int x, int y, int width, int height)
{
    GtkWidget* widget = TopLevelWidget(window);
    if (widget)
        DropPendingMove(widget);
    GdkWindow* gdkWindow = widget && gtk_widget_get_mapped(widget) ? gtk_widget_get_window(widget) : nullptr;
    const wxRect now = window ? window->GetRect() : wxRect();
    // Without a mapped window, or at an unchanged size, no resize is waited for, and one SetSize
    // does place and size together.
    if (!gdkWindow || (now.width == width && now.height == height)) {
        if (window)
            window->SetSize(x, y, width, height, wxSIZE_ALLOW_MINUS_ONE);
        return;
    }
    auto* pending =
        new PendingMove{widget, window, x, y, gdk_window_get_width(gdkWindow), gdk_window_get_height(gdkWindow)};
    // The destroy notify removes a remaining timeout and frees the record whenever the key is
    // cleared or the widget is finalised.
    g_object_set_data_full(G_OBJECT(widget), kPendingMoveKey, pending, [](gpointer data) {
        auto* move = static_cast<PendingMove*>(data);
        if (move->fallback)
            g_source_remove(move->fallback);
        delete move;
    });
    pending->handler = g_signal_connect(widget, "configure-event", G_CALLBACK(OnConfiguredForMove), pending);
    pending->fallback = g_timeout_add(kLongestMoveWaitMs, OnMoveWaitedLongEnough, pending);
    // Resizes where the window stands now; the requested x and y follow in MakePendingMove.
    window->SetSize(now.x, now.y, width, height, wxSIZE_ALLOW_MINUS_ONE);
}

void MoveTopLevel(wxWindow* window, int x, int y)
{
    if (!window)
        return;
    if (GtkWidget* widget = TopLevelWidget(window))
        DropPendingMove(widget);
    // No resize is involved, so the move is made at once.
    window->Move(x, y, wxSIZE_ALLOW_MINUS_ONE);
}

void LayOutAsPlaced(wxWindow* window)
{
    GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    if (!widget || !gtk_widget_get_visible(widget) || !gtk_widget_get_parent(widget))
        return;
    // A child's place is relative to its parent's client area, which is
    // where the parent's own layout puts it too.
    const wxRect placed = window->GetRect();
    // wx's rect is already relative to the parent's client area, which is what the allocation
    // needs.
    GtkAllocation allocation{placed.x, placed.y, placed.width, placed.height};
    // The toolkit wants a size request before every allocation.
    GtkRequisition request;
    // Only the call matters; the request it returns is not used.
    gtk_widget_get_preferred_size(widget, &request, nullptr);
    gtk_widget_size_allocate(widget, &allocation);
}

}  // namespace gtkwin
