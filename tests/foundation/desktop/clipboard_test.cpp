#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "foundation/desktop/clipboard.h"

// X headers last: their macros (None, Bool) clash with the test framework's names.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include "platform/messages/message_layer_startup.h"
#include "tests/support/startup_environment.h"

VANTYRA_TEST_STARTUP(CMessageLayerStartup);

#if defined(__SANITIZE_ADDRESS__)
// The toolkit's display code loses the RandR screen resources it asked for
// whenever the server lists no active monitor, which happens while another
// test has switched the output off to shrink the screen. tools/lsan.supp
// names the toolkit for that, but the RandR library has no frame pointers:
// only the slow unwinder reaches the toolkit's frame below it, and without
// it the report would stop inside RandR, where no entry may match. An
// environment setting still wins.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
#endif

namespace {

// The toolkit, once per process (tools/test-env keeps its accessibility
// bridge and any Wayland display out of the way).
bool InitToolkit()
{
    static const bool ready = [] {
        return std::getenv("DISPLAY") && gtk_init_check(nullptr, nullptr);
    }();
    return ready;
}

// The clipboard's text as a paste would get it.
std::string ReadClipboard()
{
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// Who holds the clipboard, for a failure message: a read-back that differs
// tells whether another client took the clipboard or this one never got it.
std::string ClipboardOwner()
{
    GdkDisplay* display = gdk_display_get_default();
    Display* dpy = gdk_x11_display_get_xdisplay(display);
    const Window owner = XGetSelectionOwner(dpy, XInternAtom(dpy, "CLIPBOARD", False));
    if (owner == None)
        return "the clipboard has no owner";
    if (gdk_x11_window_lookup_for_display(display, owner))
        return "the clipboard is this process's";
    return "the clipboard belongs to another client";
}

TEST(CopyTextToClipboard, ReplacesTheClipboardTextAndRefusesEmptyText)
{
    if (!InitToolkit())
        GTEST_FAIL() << "needs an X display (run under tools/test-env)";

    EXPECT_TRUE(CopyTextToClipboard(wxString::FromUTF8("first \xE2\x82\xAC text")));
    EXPECT_EQ(ReadClipboard(), "first \xE2\x82\xAC text") << ClipboardOwner();
    EXPECT_TRUE(CopyTextToClipboard(wxS("/home/user/Videos/a.wmv")));
    EXPECT_EQ(ReadClipboard(), "/home/user/Videos/a.wmv") << ClipboardOwner();

    EXPECT_FALSE(CopyTextToClipboard(wxString()));
    EXPECT_EQ(ReadClipboard(), "/home/user/Videos/a.wmv") << ClipboardOwner();
}

// A clipboard manager on a connection of its own: it owns CLIPBOARD_MANAGER
// and answers every request to save the clipboard (target SAVE_TARGETS) with a
// refusal, counting them.
class FakeClipboardManager {
public:
    FakeClipboardManager() : m_dpy(XOpenDisplay(nullptr))
    {
        if (!m_dpy)
            return;
        m_window = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 1, 1, 0, 0, 0);
        m_selection = XInternAtom(m_dpy, "CLIPBOARD_MANAGER", False);
        m_saveTargets = XInternAtom(m_dpy, "SAVE_TARGETS", False);
        XSetSelectionOwner(m_dpy, m_selection, m_window, CurrentTime);
        XSync(m_dpy, False);
    }
    ~FakeClipboardManager()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    FakeClipboardManager(const FakeClipboardManager&) = delete;
    FakeClipboardManager& operator=(const FakeClipboardManager&) = delete;

    bool IsRunning() const { return m_dpy && XGetSelectionOwner(m_dpy, m_selection) == m_window; }

    // Answers the requests that have reached the server by now.
    void Serve()
    {
        XSync(m_dpy, False);
        while (XPending(m_dpy)) {
            XEvent event;
            XNextEvent(m_dpy, &event);
            if (event.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            if (request.selection == m_selection && request.target == m_saveTargets)
                ++saveRequests;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.property = None;
            reply.xselection.time = request.time;
            XSendEvent(m_dpy, request.requestor, False, NoEventMask, &reply);
        }
        XFlush(m_dpy);
    }

    int saveRequests = 0;

private:
    Display* m_dpy;
    Window m_window = 0;
    Atom m_selection = 0;
    Atom m_saveTargets = 0;
};

TEST(CopyTextToClipboard, LeavesTheTextToAClipboardManagerAtExitWithoutWaitingOnIt)
{
    if (!InitToolkit())
        GTEST_FAIL() << "needs an X display (run under tools/test-env)";
    FakeClipboardManager manager;
    ASSERT_TRUE(manager.IsRunning());

    EXPECT_TRUE(CopyTextToClipboard(wxS("kept after exit")));
    // Every request of the copy has reached the server now: a save asked for
    // during the copy would be waiting at the manager.
    XSync(gdk_x11_display_get_xdisplay(gdk_display_get_default()), False);
    manager.Serve();
    EXPECT_EQ(manager.saveRequests, 0);
    EXPECT_EQ(ReadClipboard(), "kept after exit") << ClipboardOwner();

    // What the toolkit does when the program's main loop ends: the text is
    // marked as storable, so it is offered to the manager.
    const guint pump = g_timeout_add(
        10,
        [](gpointer data) -> gboolean {
            static_cast<FakeClipboardManager*>(data)->Serve();
            return G_SOURCE_CONTINUE;
        },
        &manager);
    gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    g_source_remove(pump);
    EXPECT_EQ(manager.saveRequests, 1);
}

}  // namespace
