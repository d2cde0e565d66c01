/*
 * Tests how X key symbols and key codes become Windows-style virtual keys and scan codes, then
 * tests a live X input source. The source runs a reading thread and hands each key, button and
 * motion event to a callback. EventLog collects those events under a mutex on the reader's side
 * and lets the test thread wait, up to five seconds, for one that matches. Fake key taps, clicks
 * and pointer moves on a test display drive the source. The last test checks that an exception
 * from the callback reaches the error owner once and that the source then starts again without the
 * old error.
 */
#include "platform/x11/raw_input.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/messages/message_layer_startup.h"
#include "tests/platform/x11/test_window.h"
#include "tests/support/startup_environment.h"
#include "tests/support/thread_error_owner.h"

VANTYRA_TEST_STARTUP(CMessageLayerStartup);

namespace {

TEST(KeyTranslation, KeySymsGiveWindowsVirtualKeys)
{
    // Each case gives a keysym, the virtual key expected and whether it must be flagged extended.
    // A virtual key of 0 means none, as for the dead acute key. The main-block arrows are extended
    // while the keypad arrows are not, but keypad Enter and Divide are.
    struct Case {
        unsigned long keysym;
        UINT vk;
        bool extended;
    } cases[] = {
        {XK_a, 'A', false},         {XK_Z, 'Z', false},          {XK_0, '0', false},
        {XK_9, '9', false},         {XK_F1, 0x70, false},        {XK_F24, 0x87, false},
        {XK_Left, 0x25, true},      {XK_Next, 0x22, true},       {XK_KP_Left, 0x25, false},
        {XK_KP_5, 0x65, false},     {XK_KP_Enter, 0x0D, true},   {XK_KP_Divide, 0x6F, true},
        {XK_Return, 0x0D, false},   {XK_Escape, 0x1B, false},    {XK_BackSpace, 0x08, false},
        {XK_Shift_L, 0xA0, false},  {XK_Shift_R, 0xA1, false},   {XK_Control_R, 0xA3, true},
        {XK_Alt_L, 0xA4, false},    {XK_ISO_Level3_Shift, 0xA5, true}, {XK_Super_L, 0x5B, true},
        {XK_Print, 0x2C, true},     {XK_Pause, 0x13, false},     {XK_Num_Lock, 0x90, true},
        {XK_Scroll_Lock, 0x91, false}, {XK_Caps_Lock, 0x14, false}, {XK_semicolon, 0xBA, false},
        {XK_slash, 0xBF, false},    {XK_less, 0xE2, false},      {XF86XK_AudioMute, 0xAD, true},
        {XK_dead_acute, 0, false},
    };
    for (const Case& c : cases) {
        // The flag starts as the opposite of the expected value, so the check fails unless
        // KeySymToVirtualKey writes it.
        bool extended = !c.extended;
        EXPECT_EQ(x11::KeySymToVirtualKey(c.keysym, &extended), c.vk) << std::hex << c.keysym;
        EXPECT_EQ(extended, c.extended) << std::hex << c.keysym;
    }
}

TEST(KeyTranslation, ScanCodesFollowThePcLayout)
{
    // The argument is an X key code; a code with no PC scan code, such as 3 below, gives 0.
    EXPECT_EQ(x11::KeyCodeToScanCode(38), 0x1Eu);   // A
    EXPECT_EQ(x11::KeyCodeToScanCode(9), 0x01u);    // Escape
    EXPECT_EQ(x11::KeyCodeToScanCode(105), 0x1Du);  // right Control shares left Control's code
    EXPECT_EQ(x11::KeyCodeToScanCode(113), 0x4Bu);  // Left arrow
    EXPECT_EQ(x11::KeyCodeToScanCode(3), 0u);
}

class EventLog {
public:
    // Called on the reader thread. It appends under the lock and wakes every waiter so each one
    // rechecks its predicate.
    void Add(const x11::RawInputEvent& ev)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(ev);
        m_changed.notify_all();
    }
    // Waits until an event matches; false after the deadline.
    template <typename Pred>
    bool WaitFor(Pred pred, x11::RawInputEvent* found = nullptr)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // With a predicate, wait_for checks the whole log once before sleeping and again on each
        // wakeup, so an event logged before the wait began is still found. After five seconds it
        // returns the predicate's last result.
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] {
            for (const auto& ev : m_events)
                if (pred(ev)) {
                    // The first matching event in log order is copied out.
                    if (found)
                        *found = ev;
                    return true;
                }
            return false;
        });
    }

    // Looks without waiting; used for events that must not appear at all.
    template <typename Pred>
    bool Has(Pred pred)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& ev : m_events)
            if (pred(ev))
                return true;
        return false;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<x11::RawInputEvent> m_events;
};

TEST(RawInputSource, ReportsKeysButtonsAndMotion)
{
    Display* dpy = testx11::OpenTestDisplay();
    if (!dpy)
        GTEST_FAIL() << "needs an X display";
    EventLog log;
    x11::CRawInputSource source;
    // Start takes the device flags to read and the callback that runs for each event on the reader
    // thread.
    ASSERT_TRUE(source.Start(x11::CRawInputSource::Keyboard | x11::CRawInputSource::Mouse,
                             [&](const x11::RawInputEvent& ev) { log.Add(ev); }));

    // The source must report a press and then a release of right Control, with the virtual key,
    // extended flag and scan code the translation tests give for that key.
    testx11::TapKey(dpy, XK_Control_R);
    using E = x11::RawInputEvent;
    E ev;
    EXPECT_TRUE(log.WaitFor([](const E& e) { return e.kind == E::Key && e.pressed && e.virtualKey == 0xA3; }, &ev));
    EXPECT_TRUE(ev.extended);
    EXPECT_EQ(ev.scanCode, 0x1Du);
    EXPECT_TRUE(log.WaitFor([](const E& e) { return e.kind == E::Key && !e.pressed && e.virtualKey == 0xA3; }));

    {
        // Clicked on a window of ours, so the window manager does not open a menu.
        testx11::SolidWindow target(dpy, 280, 380, 60, 60, 0x808080);
        // A right-button click at (300, 400), inside the window just created.
        testx11::ClickAt(dpy, 300, 400, 3);
    }
    EXPECT_TRUE(log.WaitFor([](const E& e) { return e.kind == E::Button && e.pressed && e.button == 3; }, &ev));
    EXPECT_EQ(ev.position, (POINT{300, 400}));
    EXPECT_TRUE(log.WaitFor([](const E& e) { return e.kind == E::Button && !e.pressed && e.button == 3; }));

    // Moves the pointer 7 right and 5 down from the click point, hence the expected motion to
    // (307, 405).
    XTestFakeRelativeMotionEvent(dpy, 7, 5, CurrentTime);
    XSync(dpy, False);
    EXPECT_TRUE(log.WaitFor([](const E& e) { return e.kind == E::Motion && e.position == POINT{307, 405}; }));

    // Stop ends the reader thread; IsRunning then reports false.
    source.Stop();
    EXPECT_FALSE(source.IsRunning());
    XCloseDisplay(dpy);
}

TEST(RawInputSource, KeyboardOnlySourceIgnoresThePointer)
{
    Display* dpy = testx11::OpenTestDisplay();
    if (!dpy)
        GTEST_FAIL() << "needs an X display";
    EventLog log;
    x11::CRawInputSource source;
    // Only the Keyboard flag is given, so the click below must not be reported.
    ASSERT_TRUE(source.Start(x11::CRawInputSource::Keyboard, [&](const x11::RawInputEvent& ev) { log.Add(ev); }));
    {
        testx11::SolidWindow target(dpy, 0, 0, 30, 30, 0x808080);
        testx11::ClickAt(dpy, 10, 10, 1);
    }
    testx11::TapKey(dpy, XK_a);
    using E = x11::RawInputEvent;
    E ev;
    // The key comes after the click, so once it is in the log the click would be too.
    ASSERT_TRUE(log.WaitFor([](const E& e) { return e.kind == E::Key && !e.pressed && e.virtualKey == 'A'; }, &ev));
    EXPECT_EQ(ev.scanCode, 0x1Eu);
    // No button or motion event was logged, even though a click came before the key.
    EXPECT_FALSE(log.Has([](const E& e) { return e.kind != E::Key; }));
    XCloseDisplay(dpy);
}

// A callback that throws ends the reading thread; the error owner hears of
// it once, with a code and a text, and the source can be started again.
TEST(RawInputSource, AnExceptionOnTheReaderReachesTheErrorOwner)
{
    Display* dpy = testx11::OpenTestDisplay();
    if (!dpy)
        GTEST_FAIL() << "needs an X display";
    // CErrorOwner supplies a window handle that receives thread errors and records each one in
    // errors.
    testthread::CErrorOwner owner;
    x11::CRawInputSource source;
    source.SetErrorOwner(owner.hwnd);
    ASSERT_TRUE(source.Start(x11::CRawInputSource::Keyboard,
                             [](const x11::RawInputEvent&) { throw std::runtime_error("observer failed"); }));
    testx11::TapKey(dpy, XK_a);
    ASSERT_TRUE(owner.WaitForError());
    EXPECT_EQ(owner.errors[0].code, E_THREAD_EXCEPTION);
    // The text is the exception's message after the prefix "raw input reader: ".
    EXPECT_EQ(owner.errors[0].text, wxS("raw input reader: observer failed"));
    // The source keeps the same error, readable through GetThreadError.
    EXPECT_EQ(source.GetThreadError().GetCode(), E_THREAD_EXCEPTION);

    // Stopping a source whose thread already ended leaves it not running, ready for Start.
    source.Stop();
    EXPECT_FALSE(source.IsRunning());
    EventLog log;
    ASSERT_TRUE(source.Start(x11::CRawInputSource::Keyboard, [&](const x11::RawInputEvent& ev) { log.Add(ev); }));
    EXPECT_FALSE(source.GetThreadError().HasError()) << "a new run starts without the old error";
    testx11::TapKey(dpy, XK_a);
    using E = x11::RawInputEvent;
    EXPECT_TRUE(log.WaitFor([](const E& e) { return e.kind == E::Key && !e.pressed && e.virtualKey == 'A'; }));
    source.Stop();
    // Dispatches pending messages, so any second error notice would arrive before the count is
    // checked.
    msgloop::DispatchPending();
    EXPECT_EQ(owner.errors.size(), 1u);
    XCloseDisplay(dpy);
}

}  // namespace
