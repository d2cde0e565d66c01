// The desktop library runs only while its startup object lives, and its stop
// leaves no observer and no raw-input thread behind. This program creates
// the startup objects itself.

#include "foundation/desktop/desktop_startup.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/common/foundation_startup.h"
#include "foundation/desktop/hooks.h"
#include "platform/messages/message_layer_startup.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "tests/platform/x11/test_window.h"
#include "tests/support/process_threads.h"

namespace {

using testthread::ProcessThreadCount;

class Observer : public CMessageTarget {
public:
    Observer() : hwnd(CreateWindowHandle(this)) {}
    ~Observer() override { DestroyWindowHandle(hwnd); }
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override
    {
        if (message == UWM_HOOK_KEY)
            ++keys;
        return 0;
    }
    HWND hwnd;
    int keys = 0;
};

TEST(DesktopStartup, StopRemovesEveryObserverAndJoinsTheRawInputThreads)
{
    Display* dpy = testx11::OpenTestDisplay();
    if (!dpy)
        GTEST_FAIL() << "needs an X display";
    CMessageLayerStartup messageLayer;
    CFoundationStartup foundation;
    Observer observer;

    AddKeyboardHookObserver(observer.hwnd);
    EXPECT_FALSE(IsKeyboardHookInstalled()) << "an observer was added before the library started";

    testthread::StartRuntimeHelperThreads();
    const int threadsBefore = ProcessThreadCount();
    {
        CDesktopStartup desktop;
        EXPECT_THROW(CDesktopStartup second, std::logic_error);
        EXPECT_TRUE(UWM_HOOK_KEY.IsRegistered());
        EXPECT_TRUE(UWM_HOOK_MOUSE.IsRegistered());
        AddKeyboardHookObserver(observer.hwnd);
        AddMouseHookObserver(observer.hwnd);
        ASSERT_TRUE(IsKeyboardHookInstalled());
        ASSERT_TRUE(IsMouseHookInstalled());
        EXPECT_EQ(ProcessThreadCount(), threadsBefore + 2) << "one reading thread per source";
        testx11::TapKey(dpy, XK_k);
        ASSERT_TRUE(msgloop::RunUntil([&] { return observer.keys >= 2; }, 5000));
    }
    EXPECT_TRUE(testthread::WaitForThreadCount(threadsBefore)) << "the stop left a raw-input thread running";
    EXPECT_FALSE(IsKeyboardHookInstalled());
    EXPECT_FALSE(IsMouseHookInstalled());
    EXPECT_FALSE(UWM_HOOK_KEY.IsRegistered());

    // Started again, the lists begin empty: the old observer is not listed.
    CDesktopStartup again;
    EXPECT_FALSE(IsKeyboardHookInstalled());
    EXPECT_FALSE(IsMouseHookInstalled());
    RemoveKeyboardHookObserver(observer.hwnd);
    EXPECT_FALSE(IsKeyboardHookInstalled());
    XCloseDisplay(dpy);
}

}  // namespace
