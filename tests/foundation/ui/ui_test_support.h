#pragma once
// Support for the UI kit's tests: a real wx application on the session's X
// display, a host that records what the kit tells the application, simple
// do-not-show lists, input injected through XTest, screen grabs, and
// scripts that act inside modal loops.
//
// Each test program links ui_test_main.cpp, which starts wx and the
// program's startup objects (by default the message layer, the foundation
// and the kit), installs TestHost() and TestLists() and runs the tests on
// the UI thread. Tests derive their fixture from CUiTest, which resets the
// host and the lists and closes leftover windows.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>
#include <wx/debug.h>
#include <wx/timer.h>

#include "foundation/common/do_not_show.h"
#include "foundation/ui/ui_host.h"

class wxWindow;
class wxFrame;
typedef struct _XDisplay Display;

namespace uitest {

class CTestHost : public IUiHost {
public:
    void Reset();

    wxString GetApplicationName() override { return applicationName; }
    wxWindow* GetMainWindow() override { return mainWindow; }
    HWND GetMainWindowHandle() override { return mainWindowHandle; }
    void OnModalStateChanged(BOOL opened) override;
    BOOL IsMainWindowAlwaysOnTop() override { return mainAlwaysOnTop; }
    BOOL GetDockedToolbarRect(RECT* rect) override;
    BOOL IsAreaSelectionActive() override { return areaSelectionActive; }
    BOOL GetShowNotifications() override { return showNotifications; }
    RECT GetNotificationPosition() override { return notificationPosition; }
    void SetNotificationPosition(const RECT& rect) override { notificationPosition = rect; }

    wxString applicationName;
    wxWindow* mainWindow = nullptr;
    HWND mainWindowHandle = nullptr;
    // (opened, the list's count at the call) per OnModalStateChanged.
    std::vector<std::pair<BOOL, int>> modalLog;
    BOOL mainAlwaysOnTop = FALSE;
    BOOL docked = FALSE;
    RECT dockedRect{};
    BOOL areaSelectionActive = FALSE;
    BOOL showNotifications = TRUE;
    RECT notificationPosition{};
};

class CTestLists : public IDoNotShowLists {
public:
    void Reset() { ask.clear(); notify.clear(); }
    BOOL IsAskEnabled(const wxString& format) override { return ask.count(format) == 0; }
    void DisableAsk(const wxString& format) override { ask.insert(format); }
    BOOL IsNotifyEnabled(const wxString& format) override { return notify.count(format) == 0; }
    void DisableNotify(const wxString& format) override { notify.insert(format); }

    std::set<wxString> ask;
    std::set<wxString> notify;
};

CTestHost& TestHost();
CTestLists& TestLists();

// Handles events until the condition holds; FALSE when it still fails after
// timeoutMs.
bool PumpUntil(const std::function<bool()>& condition, unsigned timeoutMs = 10000);
// Handles the events that arrive within the time (for "nothing happens"
// checks only: the time is a bound, not a wait for a state).
void PumpFor(unsigned ms);

// Whether the window is mapped and its native top-level window is viewable
// on the X server.
bool IsWindowViewable(wxWindow* window);
bool WaitViewable(wxWindow* window, unsigned timeoutMs = 10000);
// Whether a control shown or moved lately is where its window puts it: the
// toolkit has mapped it and given it its place and size (for a control whose
// parent is a window of the program, such as a dialog's button). Clicks are
// aimed from that place.
bool IsPlaced(wxWindow* control);
// The X id of the native window of the window's top-level window.
unsigned long XWindowOf(wxWindow* window);
// Where the X server has the window's top-level window now, in screen
// coordinates: a place or size the program asked for shows here only once
// the server has carried it out. Empty when it has no native window.
wxRect ServerRectOf(wxWindow* window);
// The same with the window manager's frame around it (its _NET_FRAME_EXTENTS):
// the outer rectangle a top-level window's GetRect reports once the toolkit
// has learnt the frame's size. Empty while the window manager has not named
// the extents.
wxRect ServerFrameRectOf(wxWindow* window);

// Input through XTest on a connection of its own; each call is flushed to
// the server at once.
class CXInput {
public:
    CXInput();
    ~CXInput();
    CXInput(const CXInput&) = delete;
    CXInput& operator=(const CXInput&) = delete;

    void MoveTo(wxPoint screen);
    void Press(int button = 1);
    void Release(int button = 1);
    void Click(wxPoint screen, int button = 1);
    void DoubleClick(wxPoint screen);
    // The centre of the window, or a point in its client area.
    void ClickWindow(wxWindow* window, int button = 1);
    void ClickClient(wxWindow* window, wxPoint client, int button = 1);
    // One key with modifiers held (keysym names as X spells them: "Escape",
    // "Return", "c", "Tab", "space"; modifiers "ctrl", "alt", "shift").
    void Key(const char* keysym, std::initializer_list<const char*> modifiers = {});
    void Type(const std::string& ascii);

    // Handles events until this thread has handled all the input sent so
    // far, and what its handlers posted (WaitPostsHandled): the marker a
    // "nothing happened" check waits for, so that it cannot pass before the
    // input has even arrived. The marker goes through the window manager,
    // which holds a click on a window it manages until it has seen it.
    // FALSE when the marker did not come back within the time.
    bool WaitHandled(unsigned timeoutMs = 10000);

private:
    Display* m_display;
};

// Handles events until everything posted so far to this thread (messages of
// the message layer, the toolkit's queued calls), and what those posted in
// turn, has been handled. FALSE when that took longer than the time.
bool WaitPostsHandled(unsigned timeoutMs = 10000);

// Handles events until a timer of the toolkit and one of the message layer,
// both started now for ms, have fired, then what was posted by then: the
// marker for "a timer-driven thing did not happen within that time". Unlike
// watching the clock, it cannot end before the timers that were due have
// been handled, however late this thread got to run. FALSE when the timers
// had not fired after the time-out.
bool LetTimePass(unsigned ms, unsigned timeoutMs = 30000);

// Clicks at the point (taken anew for each click) and handles events until
// the click's effect shows, clicking again as often as attempts allow: a
// click that lands while the window manager is still busy with a window just
// shown is lost now and then. The effect must be one a lost click does not
// have. Each retry is logged under the step's name (tests/support/retry.h).
// FALSE when no attempt took effect.
bool ClickUntil(CXInput& input, const std::string& step, const std::function<wxPoint()>& where,
                const std::function<bool()>& done, int attempts = 3, unsigned waitMs = 3000);

// A script that acts inside modal loops: each step runs once its condition
// holds, in order, polled by a timer on the UI thread. When a step does not
// become ready within the time-out, or a modal dialog is still open that long
// after the last step, the script records it and ends every running modal
// dialog, so the test fails instead of hanging.
class CUiScript {
public:
    CUiScript();
    ~CUiScript();
    CUiScript& Then(const char* what, std::function<bool()> ready, std::function<void()> action);
    CUiScript& Then(const char* what, std::function<void()> action);
    void Start(unsigned timeoutMs = 20000);
    bool Done() const { return m_next == m_steps.size(); }
    // The step that timed out, or empty.
    std::string Failure() const { return m_failure; }

private:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> action;
    };
    void Tick();

    std::vector<Step> m_steps;
    size_t m_next = 0;
    std::string m_failure;
    unsigned long long m_deadline = 0;
    unsigned m_timeoutMs = 20000;
    wxTimer m_timer;
};

// Ends every running modal dialog with IDCANCEL, the desktop's file
// choosers among them.
void CloseAllWindows();

// Whether one of this program's popup menus (a menu, or the list a choice
// drops) is mapped on the screen.
bool IsPopupMenuMapped();
// Whether a popup menu is mapped and holds the keyboard, so that the keys
// typed next reach it.
bool IsPopupMenuReady();
// Where this program's mapped popup windows that hold no menu stand on the
// screen (the X server's pixels): the toolkit's tooltips and the program's
// own tips.
std::vector<wxRect> MappedTipRects();

// Whether the desktop's file chooser (which wx keeps out of its list of
// top-level windows) is shown and has the keyboard.
bool IsFileChooserReady();
bool IsFileChooserShown();

// A copy of the screen's rectangle (the X server's pixels), cut to the
// screen.
wxImage GrabScreen(const wxRect& rect);
// The window's rectangle on the screen (for top-levels: its client area).
wxRect ScreenRectOf(wxWindow* window);
// The clipboard's text as a paste would get it (UTF-8; empty when none).
// Tests that use it hold the x_clipboard lock.
std::string ReadClipboardText();

class CUiTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A test with the program's main window: a plain frame, shown, that the
// host gives as the main window.
class CUiTestWithMainWindow : public CUiTest {
protected:
    void SetUp() override;
    wxFrame* main = nullptr;
};

// A toolkit assertion as a test failure (never a blocking dialog): the
// handler test programs give CToolkitSession or wxSetAssertHandler.
void FailOnToolkitAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg);

// The libraries' startup objects a UI test program creates once the
// toolkit runs, in the start-up order stated in
// platform/messages/message_layer_startup.h, and destroys in reverse after
// its last test. A program names its own with VANTYRA_UI_TEST_STARTUP (the
// first of them starts the message layer); without one it starts the
// message layer, the foundation and the UI kit.
using StartupObjects = std::vector<std::shared_ptr<void>>;
using StartupFactory = StartupObjects (*)();

template <class... Startups>
StartupObjects MakeStartupObjects()
{
    StartupObjects started;
    // A comma fold runs left to right: the stated order.
    (started.push_back(std::make_shared<Startups>()), ...);
    return started;
}

// Replaces the default list; called through VANTYRA_UI_TEST_STARTUP.
bool SetProgramStartups(StartupFactory factory);

// The toolkit for a test program or the gallery: wx on the session's
// display, the program's startup objects (see StartupObjects), the
// toolkit's log to the terminal, and the test host and lists installed;
// everything undone in reverse.
class CToolkitSession {
public:
    CToolkitSession(int argc, char** argv, wxAssertHandler_t onAssert);
    ~CToolkitSession();
    CToolkitSession(const CToolkitSession&) = delete;
    CToolkitSession& operator=(const CToolkitSession&) = delete;
    bool IsStarted() const { return m_started; }

private:
    struct Parts;
    bool m_started = false;
    Parts* m_parts = nullptr;
};

}  // namespace uitest

// The startup objects of a UI test program that needs more than the message
// layer and the UI kit, at namespace scope in one of its files:
//
//   VANTYRA_UI_TEST_STARTUP(CProcessGlobals, CFoundationStartup, CUiKitStartup);
#define VANTYRA_UI_TEST_STARTUP(...)                                         \
    [[maybe_unused]] static const bool vantyra_ui_test_startup_registered = \
        ::uitest::SetProgramStartups(&::uitest::MakeStartupObjects<__VA_ARGS__>)
