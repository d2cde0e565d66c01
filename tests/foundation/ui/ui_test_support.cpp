#include "tests/foundation/ui/ui_test_support.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/evtloop.h>
#include <wx/popupwin.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "foundation/common/foundation_startup.h"
#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/modal_registry.h"
#include "foundation/ui/kit_startup.h"
#include "platform/core/sync.h"
#include "platform/messages/message_layer_startup.h"
#include "platform/messages/wx_pump.h"
#include "tests/support/post_marker.h"
#include "tests/support/retry.h"

namespace uitest {

void CTestHost::Reset()
{
    applicationName = "Vantyra Test";
    mainWindow = nullptr;
    mainWindowHandle = nullptr;
    modalLog.clear();
    mainAlwaysOnTop = FALSE;
    docked = FALSE;
    dockedRect = RECT{};
    areaSelectionActive = FALSE;
    showNotifications = TRUE;
    notificationPosition = RECT{};
}

void CTestHost::OnModalStateChanged(BOOL opened) { modalLog.emplace_back(opened, g_OpenModalWindows.GetCount()); }

BOOL CTestHost::GetDockedToolbarRect(RECT* rect)
{
    if (!docked)
        return FALSE;
    *rect = dockedRect;
    return TRUE;
}

CTestHost& TestHost()
{
    static CTestHost host;
    return host;
}

CTestLists& TestLists()
{
    static CTestLists lists;
    return lists;
}

namespace {

void PumpOnce()
{
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL);
}

Display* GdkXDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

GtkWidget* VisibleFileChooser()
{
    GList* toplevels = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* it = toplevels; it; it = it->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data)))
            found = GTK_WIDGET(it->data);
    g_list_free(toplevels);
    return found;
}

}  // namespace

bool PumpUntil(const std::function<bool()>& condition, unsigned timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64Ms() + timeoutMs;
    for (;;) {
        PumpOnce();
        if (condition())
            return true;
        if (GetTickCount64Ms() >= deadline)
            return false;
        SleepMs(2);
    }
}

void PumpFor(unsigned ms)
{
    const ULONGLONG until = GetTickCount64Ms() + ms;
    while (GetTickCount64Ms() < until) {
        PumpOnce();
        SleepMs(2);
    }
}

unsigned long XWindowOf(wxWindow* window)
{
    GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    if (!widget)
        return 0;
    // Only top-level windows are asked for their X window: asking a child's
    // would make the toolkit give it a native window of its own.
    widget = gtk_widget_get_toplevel(widget);
    GdkWindow* gdkWindow = gtk_widget_get_window(widget);
    return gdkWindow && GDK_IS_X11_WINDOW(gdkWindow) ? GDK_WINDOW_XID(gdkWindow) : 0;
}

namespace {

// Where the X window stands on the screen, as the server has it now.
wxRect ServerRectOfXWindow(unsigned long xid)
{
    if (!xid)
        return wxRect();
    Display* display = GdkXDisplay();
    XSync(display, False);
    XWindowAttributes attributes;
    Window child = 0;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(display, xid, &attributes) ||
        !XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return wxRect();
    return wxRect(x, y, attributes.width, attributes.height);
}

}  // namespace

wxRect ServerRectOf(wxWindow* window) { return ServerRectOfXWindow(XWindowOf(window)); }

wxRect ServerFrameRectOf(wxWindow* window)
{
    const wxRect client = ServerRectOf(window);
    if (client.IsEmpty())
        return wxRect();
    Display* display = GdkXDisplay();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, XWindowOf(window), XInternAtom(display, "_NET_FRAME_EXTENTS", False),
                                         0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                                         &data) == Success &&
                      type == XA_CARDINAL && format == 32 && count == 4;
    wxRect outer;
    if (read) {
        // Left, right, top, bottom; 32-bit items arrive as longs.
        const long* extents = reinterpret_cast<const long*>(data);
        outer = wxRect(client.x - extents[0], client.y - extents[2], client.width + extents[0] + extents[1],
                       client.height + extents[2] + extents[3]);
    }
    if (data)
        XFree(data);
    return outer;
}

bool IsWindowViewable(wxWindow* window)
{
    GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    if (!widget || !gtk_widget_get_mapped(widget))
        return false;
    const unsigned long xid = XWindowOf(window);
    if (!xid)
        return false;
    XWindowAttributes attributes;
    Display* display = GdkXDisplay();
    XSync(display, False);
    return XGetWindowAttributes(display, xid, &attributes) && attributes.map_state == IsViewable;
}

bool WaitViewable(wxWindow* window, unsigned timeoutMs)
{
    return PumpUntil([&] { return IsWindowViewable(window); }, timeoutMs);
}

bool IsPlaced(wxWindow* control)
{
    GtkWidget* widget = control ? static_cast<GtkWidget*>(control->GetHandle()) : nullptr;
    if (!widget || !gtk_widget_get_mapped(widget) || !IsWindowViewable(control))
        return false;
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    return wxRect(a.x, a.y, a.width, a.height) == wxRect(control->GetPosition(), control->GetSize());
}

CXInput::CXInput() : m_display(XOpenDisplay(nullptr)) {}

CXInput::~CXInput()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void CXInput::MoveTo(wxPoint screen)
{
    XTestFakeMotionEvent(m_display, -1, screen.x, screen.y, CurrentTime);
    XSync(m_display, False);
}

void CXInput::Press(int button)
{
    XTestFakeButtonEvent(m_display, button, True, CurrentTime);
    XSync(m_display, False);
}

void CXInput::Release(int button)
{
    XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    XSync(m_display, False);
}

void CXInput::Click(wxPoint screen, int button)
{
    MoveTo(screen);
    Press(button);
    Release(button);
}

void CXInput::DoubleClick(wxPoint screen)
{
    MoveTo(screen);
    // The four button events go to the server in one batch: the server stamps
    // each with the time it handles it, and a test process descheduled
    // between two round trips on a busy machine would otherwise stretch the
    // pair beyond the double-click time.
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    }
    XSync(m_display, False);
}

void CXInput::ClickWindow(wxWindow* window, int button)
{
    wxRect r = window->GetScreenRect();
    Click(wxPoint(r.x + r.width / 2, r.y + r.height / 2), button);
}

void CXInput::ClickClient(wxWindow* window, wxPoint client, int button)
{
    Click(window->ClientToScreen(client), button);
}

void CXInput::Key(const char* keysym, std::initializer_list<const char*> modifiers)
{
    std::vector<KeyCode> held;
    for (const char* m : modifiers) {
        const char* name = std::string(m) == "ctrl" ? "Control_L" : std::string(m) == "alt" ? "Alt_L" : "Shift_L";
        KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(name));
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        held.push_back(code);
    }
    KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keysym));
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
    XSync(m_display, False);
}

void CXInput::Type(const std::string& ascii)
{
    for (char c : ascii) {
        std::string name;
        bool shift = false;
        switch (c) {
        case '/': name = "slash"; break;
        case '.': name = "period"; break;
        case '-': name = "minus"; break;
        case '_': name = "underscore"; shift = true; break;
        case ' ': name = "space"; break;
        case '~': name = "asciitilde"; shift = true; break;
        default:
            name = std::string(1, c);
            shift = c >= 'A' && c <= 'Z';
        }
        if (shift)
            Key(name.c_str(), {"shift"});
        else
            Key(name.c_str());
    }
}

bool ClickUntil(CXInput& input, const std::string& step, const std::function<wxPoint()>& where,
                const std::function<bool()>& done, int attempts, unsigned waitMs)
{
    // The click is handled (also where the window manager held it) before
    // the effect is waited for, so only a click that came and did nothing
    // is made again, never one that a busy machine was slow to deliver.
    // The toolkit drops a press that follows the pointer's entry into a
    // window before it has handled that entry, as no user's hand could: the
    // pointer arrives, is handled, and then the button goes down.
    return testretry::RepeatUntil(
        step, attempts,
        [&](int) {
            input.WaitHandled();
            input.MoveTo(where());
            input.WaitHandled();
            input.Press(1);
            input.Release(1);
        },
        [&] { return input.WaitHandled() && PumpUntil(done, waitMs); });
}

namespace {

// A toplevel window of this process that is never shown: the window manager
// and the test's own input connection change properties on it, and the
// change notices reach this thread in order with the input.
class CInputMarker {
public:
    static constexpr const char* kMarkAtom = "_VANTYRA_TEST_INPUT_MARK";

    CInputMarker()
    {
        m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_widget_add_events(m_window, GDK_PROPERTY_CHANGE_MASK);
        gtk_widget_realize(m_window);
        g_signal_connect(m_window, "property-notify-event", G_CALLBACK(&CInputMarker::OnProperty), this);
        // The window must exist on the server before another connection
        // names it.
        gdk_display_sync(gdk_display_get_default());
    }
    unsigned long XWindow() const { return GDK_WINDOW_XID(gtk_widget_get_window(m_window)); }

    // Notices of the test's own marks and of the window manager's answers.
    unsigned long marks = 0;
    unsigned long frameExtents = 0;

private:
    static gboolean OnProperty(GtkWidget*, GdkEventProperty* event, gpointer data)
    {
        auto* self = static_cast<CInputMarker*>(data);
        if (event->state != GDK_PROPERTY_NEW_VALUE)
            return TRUE;
        if (event->atom == gdk_atom_intern_static_string(kMarkAtom))
            ++self->marks;
        else if (event->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"))
            ++self->frameExtents;
        return TRUE;
    }

    GtkWidget* m_window;
};

CInputMarker& InputMarker()
{
    static CInputMarker* marker = new CInputMarker;
    return *marker;
}


}  // namespace

bool CXInput::WaitHandled(unsigned timeoutMs)
{
    CInputMarker& marker = InputMarker();
    const unsigned long marks = marker.marks + 1;
    const unsigned long answers = marker.frameExtents + 1;
    const Window window = marker.XWindow();
    // The test's own mark comes after the input that reached this process
    // directly. A click on a window the window manager manages waits at the
    // window manager until it lets it pass; it answers the request for frame
    // extents only after that, so its answer comes after such a click.
    const long mark = static_cast<long>(marks);
    XChangeProperty(m_display, window, XInternAtom(m_display, CInputMarker::kMarkAtom, False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&mark), 1);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = XInternAtom(m_display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &request);
    XSync(m_display, False);
    if (!PumpUntil([&] { return marker.marks >= marks && marker.frameExtents >= answers; }, timeoutMs))
        return false;
    return WaitPostsHandled(timeoutMs);
}

bool WaitPostsHandled(unsigned timeoutMs)
{
    // Twice: what the handlers of the first round posted is handled in the
    // second.
    testmarker::CPostMarker marker;
    for (int round = 0; round < 2; ++round) {
        // Shared: a call that comes after a time-out must find it alive.
        auto called = std::make_shared<bool>(false);
        wxTheApp->CallAfter([called] { *called = true; });
        const unsigned long mark = marker.Post();
        if (!PumpUntil([&] { return *called && marker.Handled(mark); }, timeoutMs))
            return false;
    }
    return true;
}

bool LetTimePass(unsigned ms, unsigned timeoutMs)
{
    testmarker::CPostMarker marker;
    if (!marker.StartTimer(ms))
        return false;
    bool toolkitTimer = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&toolkitTimer](wxTimerEvent&) { toolkitTimer = true; });
    timer.StartOnce(static_cast<int>(ms));
    if (!PumpUntil([&] { return toolkitTimer && marker.Ticked(); }, timeoutMs))
        return false;
    return WaitPostsHandled(timeoutMs);
}

CUiScript::CUiScript() { m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); }); }

CUiScript::~CUiScript() { m_timer.Stop(); }

CUiScript& CUiScript::Then(const char* what, std::function<bool()> ready, std::function<void()> action)
{
    m_steps.push_back(Step{what, std::move(ready), std::move(action)});
    return *this;
}

CUiScript& CUiScript::Then(const char* what, std::function<void()> action)
{
    return Then(what, [] { return true; }, std::move(action));
}

void CUiScript::Start(unsigned timeoutMs)
{
    m_timeoutMs = timeoutMs;
    m_deadline = GetTickCount64Ms() + timeoutMs;
    m_timer.Start(10);
}

void CUiScript::Tick()
{
    if (!m_failure.empty()) {
        m_timer.Stop();
        return;
    }
    if (Done()) {
        // A dialog the last step should have ended must not hang the test.
        if (GetTickCount64Ms() > m_deadline) {
            m_timer.Stop();
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
                    m_failure = "a dialog stayed open after the last step";
            if (VisibleFileChooser())
                m_failure = "a file chooser stayed open after the last step";
            CloseAllWindows();
        }
        return;
    }
    Step& step = m_steps[m_next];
    if (step.ready()) {
        ++m_next;
        m_deadline = GetTickCount64Ms() + m_timeoutMs;
        step.action();
        return;
    }
    if (GetTickCount64Ms() > m_deadline) {
        m_failure = step.what;
        m_timer.Stop();
        CloseAllWindows();
    }
}

namespace {

// Each mapped popup window of the program with whether it holds a menu.
std::vector<std::pair<GtkWidget*, bool>> MappedPopups()
{
    std::vector<std::pair<GtkWidget*, bool>> popups;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* it = toplevels; it; it = it->next) {
        GtkWidget* window = GTK_WIDGET(it->data);
        if (gtk_window_get_window_type(GTK_WINDOW(window)) != GTK_WINDOW_POPUP || !gtk_widget_get_mapped(window))
            continue;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
        popups.emplace_back(window, child && GTK_IS_MENU(child));
    }
    g_list_free(toplevels);
    return popups;
}

}  // namespace

std::vector<wxRect> MappedTipRects()
{
    std::vector<wxRect> tips;
    for (const auto& [window, isMenu] : MappedPopups()) {
        if (!isMenu)
            tips.push_back(ServerRectOfXWindow(GDK_WINDOW_XID(gtk_widget_get_window(window))));
    }
    return tips;
}

bool IsPopupMenuMapped()
{
    for (const auto& [window, isMenu] : MappedPopups()) {
        if (isMenu)
            return true;
    }
    return false;
}

bool IsPopupMenuReady()
{
    GtkWidget* grab = gtk_grab_get_current();
    if (!grab || !GTK_IS_MENU(grab) || !gtk_widget_get_mapped(grab))
        return false;
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
    return keyboard && gdk_display_device_is_grabbed(display, keyboard);
}

bool IsFileChooserShown() { return VisibleFileChooser() != nullptr; }

bool IsFileChooserReady()
{
    GtkWidget* chooser = VisibleFileChooser();
    if (!chooser || !gtk_window_is_active(GTK_WINDOW(chooser)))
        return false;
    GdkWindow* window = gtk_widget_get_window(chooser);
    XWindowAttributes attributes;
    Display* display = GdkXDisplay();
    XSync(display, False);
    return window && XGetWindowAttributes(display, GDK_WINDOW_XID(window), &attributes) &&
           attributes.map_state == IsViewable;
}

void CloseAllWindows()
{
    if (GtkWidget* chooser = VisibleFileChooser())
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    std::vector<wxWindow*> windows(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    for (wxWindow* window : windows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
            dialog->EndModal(IDCANCEL);
}

std::string ReadClipboardText()
{
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

wxImage GrabScreen(const wxRect& wanted)
{
    Display* display = GdkXDisplay();
    XSync(display, False);
    // Only what is on the screen can be read.
    XWindowAttributes root;
    XGetWindowAttributes(display, DefaultRootWindow(display), &root);
    const wxRect rect = wanted.Intersect(wxRect(0, 0, root.width, root.height));
    if (rect.IsEmpty())
        return wxImage();
    XImage* ximage = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, rect.width, rect.height,
                               AllPlanes, ZPixmap);
    wxImage image(rect.width, rect.height);
    if (!ximage)
        return image;
    for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x) {
            unsigned long p = XGetPixel(ximage, x, y);
            image.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
    XDestroyImage(ximage);
    return image;
}

wxRect ScreenRectOf(wxWindow* window)
{
    wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    return wxRect(origin, window->GetClientSize());
}

void CUiTest::SetUp()
{
    TestHost().Reset();
    TestLists().Reset();
    g_bQuietMode = FALSE;
    g_bQuietNotifications = FALSE;
}

void CUiTest::TearDown()
{
    CloseAllWindows();
    std::vector<wxWindow*> windows(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    for (wxWindow* window : windows)
        window->Destroy();
    PumpUntil([] { return wxTopLevelWindows.empty(); }, 5000);
    EXPECT_EQ(g_OpenModalWindows.GetCount(), 0);
    EXPECT_EQ(g_nModalLoops, 0);
}

void CUiTestWithMainWindow::SetUp()
{
    CUiTest::SetUp();
    main = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(100, 100), wxSize(300, 200));
    main->Show();
    TestHost().mainWindow = main;
    ASSERT_TRUE(WaitViewable(main));
}

namespace {

// A constant, so it is set before any file's VANTYRA_UI_TEST_STARTUP runs.
StartupFactory g_programStartups = &MakeStartupObjects<CMessageLayerStartup, CFoundationStartup, CUiKitStartup>;

// The program's startup objects, destroyed last first.
class CStarted {
public:
    CStarted() : m_objects(g_programStartups()) {}
    ~CStarted()
    {
        while (!m_objects.empty())
            m_objects.pop_back();
    }
    CStarted(const CStarted&) = delete;
    CStarted& operator=(const CStarted&) = delete;

private:
    StartupObjects m_objects;
};

}  // namespace

bool SetProgramStartups(StartupFactory factory)
{
    g_programStartups = factory;
    return true;
}

// Members end in reverse: the loop is left before the libraries stop.
struct CToolkitSession::Parts {
    CStarted started;
    wxGUIEventLoop loop;
    wxEventLoopActivator activate{&loop};
};

void FailOnToolkitAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg)
{
    ADD_FAILURE() << "toolkit assertion at " << file << ":" << line << " in " << func << ": " << cond << " " << msg;
}

CToolkitSession::CToolkitSession(int argc, char** argv, wxAssertHandler_t onAssert)
{
    (void)argc;
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv))
        return;
    m_started = true;
    wxSetAssertHandler(onAssert);
    wxTheApp->CallOnInit();
    // The toolkit's own error reports go to the terminal, never into a box.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxInitAllImageHandlers();
    m_parts = new Parts;
    InstallWxMessagePump();
    SetUiHost(&TestHost());
    SetDoNotShowLists(&TestLists());
    TestHost().Reset();
}

CToolkitSession::~CToolkitSession()
{
    if (!m_started)
        return;
    SetDoNotShowLists(nullptr);
    SetUiHost(nullptr);
    RemoveWxMessagePump();
    delete m_parts;
    wxTheApp->OnExit();
    wxEntryCleanup();
}

}  // namespace uitest
