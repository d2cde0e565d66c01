#include "foundation/desktop/hooks.h"

#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/common/foundation_startup.h"
#include "foundation/desktop/desktop_startup.h"
#include "platform/messages/message_layer_startup.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "tests/platform/x11/test_window.h"
#include "tests/support/startup_environment.h"

VANTYRA_TEST_STARTUP(CMessageLayerStartup, CFoundationStartup, CDesktopStartup);

namespace {

struct Msg {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    friend bool operator==(const Msg&, const Msg&) = default;
};

std::ostream& operator<<(std::ostream& os, const Msg& m)
{
    return os << std::hex << "{" << m.message << ", " << m.wParam << ", " << m.lParam << "}";
}

// An observer window that records what it receives.
class Observer : public CMessageTarget {
public:
    Observer() : m_hWnd(CreateWindowHandle(this)) {}
    ~Observer() override { DestroyWindowHandle(m_hWnd); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        received.push_back({message, wParam, lParam});
        return 0;
    }
    bool Has(const Msg& m) const
    {
        for (const Msg& r : received)
            if (r == m)
                return true;
        return false;
    }
    size_t Count(const Msg& m) const
    {
        size_t n = 0;
        for (const Msg& r : received)
            n += r == m;
        return n;
    }
    HWND m_hWnd;
    std::vector<Msg> received;
};

bool WaitUntil(const std::function<bool()>& done) { return msgloop::RunUntil(done, 5000); }

LPARAM KeyParam(UINT scan, UINT flags) { return static_cast<LPARAM>((scan << 16) | flags); }

class HookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        msgloop::BindCurrentThreadAsUiThread();
        m_dpy = testx11::OpenTestDisplay();
        if (!m_dpy)
            GTEST_FAIL() << "needs an X display";
    }
    void TearDown() override
    {
        RemoveAllHookObservers();
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    Msg Key(UINT vk, UINT scan, UINT flags) const { return {UWM_HOOK_KEY, vk, KeyParam(scan, flags)}; }
    Display* m_dpy = nullptr;
};

TEST_F(HookTest, MessagesAreRegisteredFromTheirTexts)
{
    EXPECT_EQ(UWM_HOOK_KEY, RegisterWindowMessage(wxT("54a59572-4a90-4070-8447-666d38021cdf")));
    EXPECT_EQ(UWM_HOOK_MOUSE, RegisterWindowMessage(wxT("B21593B3-5C50-4FA2-98A8-FADAF7049583")));
    EXPECT_NE(UWM_HOOK_KEY, UWM_HOOK_MOUSE);
}

TEST_F(HookTest, KeysReachEveryObserverWithCodesAndFlags)
{
    Observer a, b;
    AddKeyboardHookObserver(a.m_hWnd);
    AddKeyboardHookObserver(a.m_hWnd);
    AddKeyboardHookObserver(b.m_hWnd);
    ASSERT_TRUE(IsKeyboardHookInstalled());

    testx11::TapKey(m_dpy, XK_a);
    testx11::TapKey(m_dpy, XK_Control_R);
    KeyCode alt = XKeysymToKeycode(m_dpy, XK_Alt_L);
    XTestFakeKeyEvent(m_dpy, alt, True, CurrentTime);
    testx11::TapKey(m_dpy, XK_F5);
    XTestFakeKeyEvent(m_dpy, alt, False, CurrentTime);
    XSync(m_dpy, False);

    std::vector<Msg> expected = {
        Key('A', 0x1E, 0),
        Key('A', 0x1E, LLKHF_UP),
        Key(0xA3, 0x1D, LLKHF_EXTENDED),
        Key(0xA3, 0x1D, LLKHF_EXTENDED | LLKHF_UP),
        Key(0xA4, 0x38, LLKHF_ALTDOWN),
        Key(0x74, 0x3F, LLKHF_ALTDOWN),
        Key(0x74, 0x3F, LLKHF_ALTDOWN | LLKHF_UP),
        Key(0xA4, 0x38, LLKHF_UP),
    };
    ASSERT_TRUE(WaitUntil([&] { return b.received.size() >= expected.size(); }));
    EXPECT_EQ(b.received, expected);
    // Added twice: every event twice.
    ASSERT_TRUE(WaitUntil([&] { return a.received.size() >= 2 * expected.size(); }));
    for (const Msg& m : expected)
        EXPECT_EQ(a.Count(m), 2u) << m;

    // Removed once: one entry and the source stay.
    RemoveKeyboardHookObserver(a.m_hWnd);
    EXPECT_TRUE(IsKeyboardHookInstalled());
    a.received.clear();
    b.received.clear();
    testx11::TapKey(m_dpy, XK_b);
    ASSERT_TRUE(WaitUntil([&] { return b.Has(Key('B', 0x30, LLKHF_UP)); }));
    ASSERT_TRUE(WaitUntil([&] { return a.Has(Key('B', 0x30, LLKHF_UP)); }));
    EXPECT_EQ(a.Count(Key('B', 0x30, 0)), 1u);
}

TEST_F(HookTest, DestroyedObserverIsSkippedAndNothingArrivesAfterTheLastLeft)
{
    Observer a;
    auto b = std::make_unique<Observer>();
    HWND staleB = b->m_hWnd;
    AddKeyboardHookObserver(staleB);
    AddKeyboardHookObserver(a.m_hWnd);
    b.reset();  // destroyed without being removed

    testx11::TapKey(m_dpy, XK_c);
    ASSERT_TRUE(WaitUntil([&] { return a.Has(Key('C', 0x2E, LLKHF_UP)); }));

    RemoveKeyboardHookObserver(staleB);
    EXPECT_TRUE(IsKeyboardHookInstalled());
    RemoveKeyboardHookObserver(a.m_hWnd);
    EXPECT_FALSE(IsKeyboardHookInstalled());
    RemoveKeyboardHookObserver(a.m_hWnd);  // not in the list: no change

    // A new observer starts the source again; the observers that left get
    // none of its events.
    a.received.clear();
    Observer later;
    AddKeyboardHookObserver(later.m_hWnd);
    EXPECT_TRUE(IsKeyboardHookInstalled());
    testx11::TapKey(m_dpy, XK_e);
    ASSERT_TRUE(WaitUntil([&] { return later.Has(Key('E', 0x12, LLKHF_UP)); }));
    EXPECT_TRUE(later.Has(Key('E', 0x12, 0)));
    EXPECT_TRUE(a.received.empty());

    RemoveAllKeyboardHookObservers();
    EXPECT_FALSE(IsKeyboardHookInstalled());
}

TEST_F(HookTest, MouseButtonsWheelAndMotionWithScreenPosition)
{
    Observer m;
    AddMouseHookObserver(m.m_hWnd);
    ASSERT_TRUE(IsMouseHookInstalled());
    EXPECT_FALSE(IsKeyboardHookInstalled());
    auto at = [](int x, int y) { return static_cast<LPARAM>((y << 16) | x); };

    // Clicked on a window of ours so the window manager stays out of it.
    testx11::SolidWindow target(m_dpy, 480, 250, 80, 80, 0x404040);
    testx11::ClickAt(m_dpy, 500, 300, 1);
    ASSERT_TRUE(WaitUntil([&] { return m.Has({UWM_HOOK_MOUSE, WM_LBUTTONUP, at(500, 300)}); }));
    EXPECT_TRUE(m.Has({UWM_HOOK_MOUSE, WM_LBUTTONDOWN, at(500, 300)}));
    EXPECT_TRUE(m.Has({UWM_HOOK_MOUSE, WM_MOUSEMOVE, at(500, 300)}));

    // Raw events carry no position: it is read when the event is handled, so
    // each step waits for its messages before the pointer moves on.
    m.received.clear();
    struct Step {
        unsigned int button;
        std::vector<UINT> messages;
    } steps[] = {
        {3, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
        {2, {WM_MBUTTONDOWN, WM_MBUTTONUP}},
        {5, {WM_MOUSEWHEEL}},  // one wheel step: one message
        {4, {WM_MOUSEWHEEL}},
    };
    auto buttonMessages = [&] {
        std::vector<Msg> buttons;
        for (const Msg& msg : m.received)
            if (msg.wParam != WM_MOUSEMOVE)
                buttons.push_back(msg);
        return buttons;
    };
    std::vector<Msg> expected;
    for (const Step& step : steps) {
        for (UINT message : step.messages)
            expected.push_back({UWM_HOOK_MOUSE, message, at(510, 320)});
        testx11::ClickAt(m_dpy, 510, 320, step.button);
        ASSERT_TRUE(WaitUntil([&] { return buttonMessages().size() >= expected.size(); }));
    }
    std::vector<Msg> buttons = buttonMessages();
    EXPECT_EQ(buttons, expected);

    XTestFakeRelativeMotionEvent(m_dpy, 7, -5, CurrentTime);
    XSync(m_dpy, False);
    ASSERT_TRUE(WaitUntil([&] { return m.Has({UWM_HOOK_MOUSE, WM_MOUSEMOVE, at(517, 315)}); }));

    RemoveMouseHookObserver(m.m_hWnd);
    EXPECT_FALSE(IsMouseHookInstalled());
}

TEST_F(HookTest, WithoutADisplayNothingIsAddedAndALaterAddRetries)
{
    std::string display = std::getenv("DISPLAY");
    setenv("DISPLAY", ":4999", 1);
    Observer a;
    AddKeyboardHookObserver(a.m_hWnd);
    AddMouseHookObserver(a.m_hWnd);
    EXPECT_FALSE(IsKeyboardHookInstalled());
    EXPECT_FALSE(IsMouseHookInstalled());
    setenv("DISPLAY", display.c_str(), 1);

    AddKeyboardHookObserver(a.m_hWnd);
    EXPECT_TRUE(IsKeyboardHookInstalled());
    testx11::TapKey(m_dpy, XK_z);
    ASSERT_TRUE(WaitUntil([&] { return a.Has(Key('Z', 0x2C, LLKHF_UP)); }));
    EXPECT_EQ(a.Count(Key('Z', 0x2C, 0)), 1u);  // the failed add left no entry behind
}

}  // namespace
