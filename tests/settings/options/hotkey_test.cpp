// Hot keys in the test session, driven with XTest: the key watch and the
// desktop's own hot keys as the fallback.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/messages/message_layer_startup.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "settings/model/key_names.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/settings_messages.h"
#include "settings/options/hotkey_service.h"
#include "settings/options/monitor_list.h"

// Xlib last: its macros (Bool, None) clash with the names above.
#include "tests/platform/x11/test_window.h"
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;

// The window the hot keys are registered for: counts WM_HOTKEY per id.
class HotKeyWindow : public CMessageTarget {
public:
    // Registration needs an HWND, so the window handle routes WM_HOTKEY back to this object's
    // WindowProc.
    HotKeyWindow() : hwnd(CreateWindowHandle(this)) {}
    ~HotKeyWindow() override { DestroyWindowHandle(hwnd); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The id arrives in wParam; both it and lParam are recorded so tests can check the exact
        // sequence of firings.
        if (message == WM_HOTKEY) {
            ids.push_back(static_cast<int>(wParam));
            lParams.push_back(lParam);
        }
        return 0;
    }
    HWND hwnd;
    std::vector<int> ids;
    std::vector<LPARAM> lParams;
};

// A focused X window that counts the key presses it receives.
class FocusedWindow {
public:
    explicit FocusedWindow(Display* dpy) : m_dpy(dpy)
    {
        XSetWindowAttributes attrs{};
        // override_redirect keeps the window manager from placing or decorating the window, so it
        // maps at once and can take the focus.
        attrs.override_redirect = True;
        attrs.event_mask = KeyPressMask | ExposureMask;
        m_window = XCreateWindow(dpy, DefaultRootWindow(dpy), 10, 10, 100, 100, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWEventMask, &attrs);
        XMapRaised(dpy, m_window);
        // The window must be mapped before XSetInputFocus, or the focus request fails; the sync
        // makes the map reach the server first.
        XSync(dpy, False);
        XSetInputFocus(dpy, m_window, RevertToPointerRoot, CurrentTime);
        XSync(dpy, False);
    }
    ~FocusedWindow()
    {
        XDestroyWindow(m_dpy, m_window);
        XSync(m_dpy, False);
    }
    // Queued KeyPress events are drained into m_keycodes, which accumulates across calls, and then
    // the presses are counted by the keycode the keysym maps to.
    int PressesOf(KeySym sym)
    {
        XSync(m_dpy, False);
        XEvent ev;
        while (XCheckTypedWindowEvent(m_dpy, m_window, KeyPress, &ev))
            m_keycodes.push_back(ev.xkey.keycode);
        const unsigned code = XKeysymToKeycode(m_dpy, sym);
        return static_cast<int>(std::count(m_keycodes.begin(), m_keycodes.end(), code));
    }

private:
    Display* m_dpy;
    Window m_window;
    std::vector<unsigned> m_keycodes;
};

class HotKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dpy = testx11::OpenTestDisplay();
        ASSERT_NE(dpy, nullptr);
        // mkdtemp replaces the Xs in place, so the array must be writable; XDG_CONFIG_HOME is then
        // pointed below this directory so settings files land in it.
        char pattern[] = "/tmp/vantyra-hotkeys-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    }
    void TearDown() override
    {
        // The service in each test is a local of the test body and is already destroyed here, so
        // the global pointer is cleared before the next test.
        SetHotKeyService(nullptr);
        if (dpy)
            XCloseDisplay(dpy);
        fs::remove_all(dir);
    }
    void Key(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), down ? True : False, CurrentTime);
        XSync(dpy, False);
    }
    // Keys are released in the reverse order of their presses, so the modifiers are still held
    // when the last key goes up.
    void Chord(std::initializer_list<KeySym> keys)
    {
        for (KeySym k : keys)
            Key(k, true);
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
            Key(*it, false);
    }
    bool WaitForHotKeys(HotKeyWindow& window, size_t count)
    {
        // Messages are pumped until the window has at least count firings, giving up after the
        // 10000 limit.
        return msgloop::RunUntil([&] { return window.ids.size() >= count; }, 10000);
    }

    CMessageLayerStartup layer;
    CSettingsStartup startup;
    Display* dpy = nullptr;
    fs::path dir;
};

TEST_F(HotKeyTest, AChordFiresOncePerPressAndTheFocusedWindowStillGetsTheKey)
{
    CHotKeyService service;
    SetHotKeyService(&service);
    HotKeyWindow window;
    FocusedWindow focused(dpy);
    CHotKeyProp restart(nullptr, wxS("Restart Record"), SettingId::kHotKeyRestart, CAppHotKey(13, VK_F10), wxString());
    ASSERT_TRUE(restart.Register(window.hwnd));
    ASSERT_TRUE(restart.Register(window.hwnd)) << "registering again keeps one entry";
    EXPECT_EQ(service.GetWatchedCount(), 1u);
    EXPECT_EQ(restart.GetState(), CHotKeyProp::Watched);

    Key(XK_Control_L, true);
    Key(XK_Shift_L, true);
    Key(XK_F10, true);
    Key(XK_F10, true);  // held: the key repeats
    Key(XK_F10, true);
    ASSERT_TRUE(WaitForHotKeys(window, 1));
    Key(XK_F10, false);
    Key(XK_F10, true);  // pressed again after a release
    Key(XK_F10, false);
    Key(XK_Shift_L, false);
    Key(XK_Control_L, false);
    ASSERT_TRUE(WaitForHotKeys(window, 2));

    // With an extra modifier nothing fires; the Windows key does not count.
    Chord({XK_Control_L, XK_Shift_L, XK_Alt_L, XK_F10});
    Chord({XK_Control_L, XK_F10});
    // The Super key is ignored, so this chord fires. Its arrival as the third firing shows the two
    // chords before it were processed and produced nothing.
    Chord({XK_Super_L, XK_Control_L, XK_Shift_L, XK_F10});  // the marker
    ASSERT_TRUE(WaitForHotKeys(window, 3));
    // Late WM_HOTKEY messages are flushed, so the exact comparison below would catch any extra
    // firing.
    msgloop::DispatchPending();
    EXPECT_EQ(window.ids, (std::vector<int>(3, int(SettingNumber(SettingId::kHotKeyRestart)))));
    EXPECT_EQ(window.lParams, (std::vector<LPARAM>{0, 0, 0}));
    // Five separate presses (the server may pass the repeats on or not).
    EXPECT_GE(focused.PressesOf(XK_F10), 5) << "observed, never taken away";

    EXPECT_TRUE(restart.Unregister());
    EXPECT_FALSE(service.IsWatching()) << "the watch stops with the last entry";
}

TEST_F(HotKeyTest, TheFallbackFiresForAFreeCombinationAndReports1409ForATakenOne)
{
    // In SystemOnly mode registration goes straight to the desktop's hot keys, so the state is
    // SystemHotKey rather than Watched.
    CHotKeyService service(CHotKeyService::Mode::SystemOnly);
    SetHotKeyService(&service);
    HotKeyWindow window;

    CHotKeyProp free(nullptr, wxS("Record-Pause"), SettingId::kHotKeyRecordPause, CAppHotKey(13, 0x78), wxString());  // Ctrl+Shift+F9
    ASSERT_TRUE(free.Register(window.hwnd));
    EXPECT_EQ(free.GetState(), CHotKeyProp::SystemHotKey);
    Key(XK_Control_L, true);
    Key(XK_Shift_L, true);
    Key(XK_F9, true);
    Key(XK_F9, true);  // held
    Key(XK_F9, false);
    Key(XK_F9, true);
    Key(XK_F9, false);
    Key(XK_Shift_L, false);
    Key(XK_Control_L, false);
    ASSERT_TRUE(WaitForHotKeys(window, 2));
    msgloop::DispatchPending();
    EXPECT_EQ(window.ids, (std::vector<int>(2, int(SettingNumber(SettingId::kHotKeyRecordPause)))));
    EXPECT_TRUE(free.Unregister());

    // Another client holds Ctrl+Shift+F11.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const KeyCode f11 = XKeysymToKeycode(other, XK_F11);
    // A second connection grabs Ctrl+Shift+F11 on the root window, so this process's own
    // registration of that combination must conflict.
    XGrabKey(other, f11, ControlMask | ShiftMask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    auto props = std::make_unique<CRecSettingsProps>();
    props->SetFolders(wxString::FromUTF8(dir.string()), wxString());
    const wxString file = wxString::FromUTF8((dir / "Config.xml").string());
    ASSERT_TRUE(props->Open(file, wxS("Korvel Vantyra"), wxS("3.4.0")));
    CAppProp* prop = props->FindProp(SettingId::kHotKeyRecordFullScreen);
    auto* fullscreen = dynamic_cast<CHotKeyProp*>(prop);
    ASSERT_NE(fullscreen, nullptr);
    // 0x7A with modifier 13 is the grabbed Ctrl+Shift+F11, so Register fails with
    // ERROR_HOTKEY_ALREADY_REGISTERED (1409).
    fullscreen->AssignFromEditor(CAppHotKey(13, 0x7A));
    EXPECT_FALSE(fullscreen->Register(window.hwnd));
    EXPECT_EQ(fullscreen->GetLastError(), ERROR_HOTKEY_ALREADY_REGISTERED);
    EXPECT_EQ(fullscreen->GetState(), CHotKeyProp::NotRegistered);
    fullscreen->MarkInactive();  // what the main window does with a conflict
    // Once marked inactive, Register reports success without registering, and the state stays
    // NotRegistered.
    EXPECT_TRUE(fullscreen->Register(window.hwnd)) << "an inactive key is left alone for the run";
    EXPECT_EQ(fullscreen->GetState(), CHotKeyProp::NotRegistered);
    EXPECT_EQ(fullscreen->FormatValue(), wxS("Ctrl+Shift+F11"));
    prop->Release();
    props->SaveFinal();
    std::ifstream in(dir / "Config.xml");
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The conflict does not drop the value; it is saved as vkey 122 (0x7A) with mod 13.
    EXPECT_NE(saved.find("<Hotkey name=\"Record Fullscreen\" vkey=\"122\" mod=\"13\" />"), std::string::npos);
    XCloseDisplay(other);
}

TEST_F(HotKeyTest, KeyNamesUseTheLayoutsCharacter)
{
    CHotKeyService service;
    SetHotKeyService(&service);
    // GetKeyCharacter asks the current keyboard layout, so VK_OEM_PLUS is named by its unshifted
    // character "=" below.
    EXPECT_EQ(service.GetKeyCharacter(VK_OEM_MINUS), wxS("-"));
    CHotKeyProp zoom(nullptr, wxS("Zoom In"), SettingId::kHotKeyZoomIn, CAppHotKey(13, VK_OEM_PLUS), wxString());
    EXPECT_EQ(zoom.FormatValue(), wxS("Ctrl+Shift+="));
}

TEST(DesktopMonitorListTest, TheSessionsScreenIsOnePrimaryMonitor)
{
    CDesktopMonitorList list;
    const std::vector<SettingsMonitor> monitors = list.GetMonitors();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_TRUE(monitors[0].primary);
    EXPECT_EQ(monitors[0].rect, (RECT{0, 0, 1920, 1080}));
    // The work area is the screen less 24 rows at the bottom.
    EXPECT_EQ(monitors[0].workArea, (RECT{0, 0, 1920, 1056}));
    POINT p;
    EXPECT_TRUE(list.GetCursorPos(&p));
}

}  // namespace
