#include <cstdlib>
#include <string>

#include <wx/frame.h>
#include <wx/weakref.h>

#include "foundation/desktop/window_routines.h"
#include "foundation/ui/kit_startup.h"
#include "foundation/ui/notification.h"
#include "foundation/ui/work_area.h"
#include "platform/core/sync.h"
#include "platform/metrics/system_metrics.h"
#include "platform/messages/msg_wnd.h"
#include "tests/foundation/ui/ui_test_support.h"

// X headers last: their macros clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace uitest;

namespace {

// The main window's message side: records UWM_TRAY_NOTIFY.
class CTrayTarget : public CMsgWnd {
public:
    CTrayTarget()
    {
        CreateHandle();
        OnMessage(UWM_TRAY_NOTIFY, [this](WPARAM w, LPARAM l) {
            received.emplace_back(w, l);
            return 0;
        });
    }
    ~CTrayTarget() override { DestroyHandle(); }
    std::vector<std::pair<WPARAM, LPARAM>> received;
};

class NotificationTest : public CUiTestWithMainWindow {
protected:
    void SetUp() override
    {
        CUiTestWithMainWindow::SetUp();
        TestHost().mainWindowHandle = tray.GetSafeHwnd();
    }
    void TearDown() override
    {
        CloseNotification();
        EXPECT_TRUE(WaitPostsHandled());
        CUiTest::TearDown();
    }
    CNotificationPopup* ShowAndWait(const wxString& text)
    {
        EXPECT_EQ(ShowNotificationText(text, text), 1);
        CNotificationPopup* popup = GetCurrentNotification();
        EXPECT_NE(popup, nullptr);
        if (popup) {
            EXPECT_TRUE(WaitViewable(popup));
        }
        EXPECT_TRUE(popup && WaitSlidIn(popup)) << "the popup never came to rest";
        return popup;
    }
    // The slide-in is over once the popup keeps its place and size while a
    // timer longer than a slide step runs (the step's timer comes first),
    // and the server has it there too: input and pictures are aimed there.
    static bool WaitSlidIn(CNotificationPopup* popup)
    {
        for (int round = 0; round < 100; ++round) {
            const wxRect before = popup->GetScreenRect();
            if (!LetTimePass(100))
                return false;
            if (popup->GetScreenRect() == before && ServerRectOf(popup) == InServerPixels(before))
                return true;
        }
        return false;
    }
    // A rectangle in the windows' units as the X server counts it (the
    // toolkit may scale its windows).
    static wxRect InServerPixels(const wxRect& r)
    {
        const int scale = GetSystemContentScale();
        return wxRect(r.x * scale, r.y * scale, r.width * scale, r.height * scale);
    }
    CTrayTarget tray;
};

wxPoint BodyPoint(CNotificationPopup* popup) { return popup->ClientToScreen(wxPoint(60, 30)); }

// The colour of a pixel of the screen as a program other than this one
// reads it, over a connection of its own (the recording engine grabs so).
wxColour PixelSeenElsewhere(wxPoint at)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return wxColour();
    wxColour colour;
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), at.x, at.y, 1, 1, AllPlanes, ZPixmap)) {
        const unsigned long p = XGetPixel(image, 0, 0);
        colour = wxColour((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return colour;
}

// The notifications' caption strip (the Blue accent).
const wxColour kCaption(43, 87, 154);

// Two monitors side by side (the test session's tool), one again afterwards.
class NotificationOnTwoMonitorsTest : public NotificationTest {
protected:
    void SetUp() override
    {
        NotificationTest::SetUp();
        ASSERT_EQ(SplitScreen(2), 0);
        m_split = true;
    }
    void TearDown() override
    {
        KeepNotificationsOutOf(RECT{});
        NotificationTest::TearDown();
        if (m_split)
            SplitScreen(1);
    }
    static int SplitScreen(int monitors)
    {
        const std::string command =
            std::string(VANTYRA_SOURCE_DIR) + "/tools/test-env-monitors " + std::to_string(monitors) + " >/dev/null 2>&1";
        return std::system(command.c_str());
    }
    bool m_split = false;
};

}  // namespace

TEST_F(NotificationTest, NothingIsShownWhenSwitchedOff)
{
    struct Case {
        const char* what;
        std::function<void()> set;
        wxString text;
        int expected;
    };
    const Case cases[] = {
        {"setting off", [] { TestHost().showNotifications = FALSE; }, "Started", 1},
        {"quiet", [] { g_bQuietNotifications = TRUE; }, "Started", 1},
        {"area selection open", [] { TestHost().areaSelectionActive = TRUE; }, "Started", 1},
        {"empty text", [] {}, "", 0},
        {"format switched off", [] { TestLists().notify.insert("Started"); }, "Started", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestHost().Reset();
        TestLists().Reset();
        g_bQuietNotifications = FALSE;
        c.set();
        EXPECT_EQ(ShowNotificationText("Started", c.text), c.expected);
        EXPECT_EQ(GetCurrentNotification(), nullptr);
    }
}

// Placed at the bottom-right corner of the work area, drawn opaque without a
// compositor, and the active window keeps the focus.
TEST_F(NotificationTest, AppearsBottomRightWithoutTakingTheFocus)
{
    main->Raise();
    ASSERT_TRUE(PumpUntil([&] { return main->IsActive(); }));
    CNotificationPopup* popup = ShowAndWait("The recording has been started");
    ASSERT_NE(popup, nullptr);
    // Where the X server has it, against the work area it names: the
    // corner must be on the screen whatever the toolkit's scale.
    RECT work{};
    GetWorkAreaNearPoint(&work, POINT{-1, -1});
    const wxRect r = ServerRectOf(popup);
    const int scale = GetSystemContentScale();
    EXPECT_NEAR(r.GetRight() + 1, work.right, scale - 1) << "its right edge at " << r.GetRight() + 1;
    EXPECT_NEAR(r.GetBottom() + 1, work.bottom, scale - 1) << "its bottom edge at " << r.GetBottom() + 1;
    // Whatever the window manager made of the popup's showing has arrived.
    CXInput input;
    ASSERT_TRUE(input.WaitHandled());
    EXPECT_TRUE(main->IsActive());
    // The caption strip in the accent colour (Blue until installed otherwise).
    wxImage shot = GrabScreen(wxRect(r.x + 5, r.y + 5, 1, 1));
    EXPECT_EQ(wxColour(shot.GetRed(0, 0), shot.GetGreen(0, 0), shot.GetBlue(0, 0)), wxColour(43, 87, 154));
}

TEST_F(NotificationTest, ClosesItselfAfterThreeSeconds)
{
    CXInput input;
    input.MoveTo(wxPoint(0, 0));  // far from its corner: nothing holds it open
    const ULONGLONG start = GetTickCount64Ms();
    ASSERT_EQ(ShowNotificationText("k", "Closing soon"), 1);
    wxWeakRef<CNotificationPopup> popup(GetCurrentNotification());
    ULONGLONG closedAfter = 0;
    // Not before three seconds: the first moment it is seen closed is late
    // enough, however late that moment comes.
    ASSERT_TRUE(PumpUntil(
        [&] {
            closedAfter = GetTickCount64Ms() - start;
            return GetCurrentNotification() == nullptr;
        },
        8000));
    EXPECT_GE(closedAfter, 2990u);
    // Soon after: closed by the time a timer started with it for half a
    // second more has fired (a clock would blame a slow machine instead).
    ASSERT_EQ(ShowNotificationText("k", "Closing again"), 1);
    ASSERT_TRUE(LetTimePass(3500));
    EXPECT_EQ(GetCurrentNotification(), nullptr) << "still open half a second after its three seconds";
    EXPECT_TRUE(PumpUntil([&] { return !popup; }, 2000)) << "deleted once closed";
}

TEST_F(NotificationTest, SecondReplacesTheFirstAtOnce)
{
    wxWeakRef<CNotificationPopup> first(ShowAndWait("First"));
    ASSERT_TRUE(first);
    ASSERT_EQ(ShowNotificationText("Second", "Second"), 1);
    CNotificationPopup* second = GetCurrentNotification();
    EXPECT_NE(second, first.get());
    EXPECT_TRUE(!first || !first->IsShown()) << "the first is hidden before the second shows";
    EXPECT_TRUE(PumpUntil([&] { return !first; }, 2000));
    EXPECT_EQ(GetCurrentNotification(), second);
}

// A pointer resting on the popup keeps it open past its time (the user
// reaches for its link or close button); once the pointer leaves, it closes.
TEST_F(NotificationTest, StaysOpenWhileThePointerRestsOnIt)
{
    CXInput input;
    ASSERT_EQ(ShowNotificationText("k", "Hold me"), 1);
    CNotificationPopup* popup = GetCurrentNotification();
    ASSERT_NE(popup, nullptr);
    // Before any event is handled: the pointer is there before the time can run out.
    input.MoveTo(popup->GetFinalRect().GetPosition() + wxPoint(60, 30));
    ASSERT_TRUE(PumpUntil([&] { return popup->GetHeldCloseCount() > 0; }, 8000)) << "its time ran out";
    EXPECT_EQ(GetCurrentNotification(), popup);
    EXPECT_TRUE(popup->IsShown());
    input.MoveTo(wxPoint(0, 0));
    EXPECT_TRUE(PumpUntil([] { return GetCurrentNotification() == nullptr; }, 5000));
}

// The pointer waits on the link from the moment the popup is shown, which
// holds it open however long the machine takes to slide it in; the click
// is aimed once the X server has it at its full size.
TEST_F(NotificationTest, LinkSwitchesOffThatFormatOnly)
{
    CXInput input;
    ASSERT_EQ(ShowNotification("Saved %s", "a.wmv"), 1);
    CNotificationPopup* popup = GetCurrentNotification();
    ASSERT_NE(popup, nullptr);
    const wxPoint link = popup->GetFinalRect().GetPosition() + popup->GetLinkRect().GetPosition() + wxPoint(10, 3);
    input.MoveTo(link);
    ASSERT_TRUE(PumpUntil([&] { return ServerRectOf(popup) == popup->GetFinalRect(); }));
    input.Click(link);
    ASSERT_TRUE(PumpUntil([] { return GetCurrentNotification() == nullptr; }));
    EXPECT_EQ(TestLists().notify.count("Saved %s"), 1u);

    EXPECT_EQ(ShowNotification("Saved %s", "b.wmv"), 1);
    EXPECT_EQ(GetCurrentNotification(), nullptr);
    EXPECT_EQ(ShowNotification("Stopped after %d s", 5), 1);
    EXPECT_NE(GetCurrentNotification(), nullptr);
}

// Dragged to the screen's top-left corner it stops at the work area's
// corner, and the next one opens there; dragged past the right edge it stays
// inside.
TEST_F(NotificationTest, DroppedPlaceIsRememberedAndKeptInside)
{
    CXInput input;
    CNotificationPopup* popup = ShowAndWait("Drag me");
    ASSERT_NE(popup, nullptr);
    const wxRect work = GetKitWorkArea(POINT{-1, -1});
    input.MoveTo(BodyPoint(popup));
    input.Press();
    ASSERT_TRUE(PumpUntil([&] { return popup->HasCapture(); }));
    input.MoveTo(wxPoint(work.x + 200, work.y + 200));
    ASSERT_TRUE(input.WaitHandled());
    input.MoveTo(wxPoint(0, 0));
    ASSERT_TRUE(PumpUntil([&] { return popup->GetPosition() == work.GetTopLeft(); }))
        << popup->GetPosition().x << "," << popup->GetPosition().y;
    input.Release();
    ASSERT_TRUE(PumpUntil([&] { return TestHost().notificationPosition.left == work.x; }));
    EXPECT_EQ(TestHost().notificationPosition.top, work.y);
    CloseNotification();

    CNotificationPopup* next = ShowAndWait("Here again");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetPosition(), work.GetTopLeft());

    input.MoveTo(BodyPoint(next));
    input.Press();
    ASSERT_TRUE(PumpUntil([&] { return next->HasCapture(); }));
    input.MoveTo(wxPoint(work.GetRight() + 400, work.y + 300));
    ASSERT_TRUE(PumpUntil([&] { return next->GetScreenRect().GetRight() == work.GetRight(); }));
    input.Release();
    ASSERT_TRUE(input.WaitHandled());
    EXPECT_LE(next->GetScreenRect().GetRight(), work.GetRight());
}

// While a recording takes part of the screen, a notification goes where no
// part of it is recorded: its own place when that is clear, else the corner
// of the first monitor whose corner is, else nowhere. The pointer rests on
// the left monitor, whose corner is a notification's own place.
TEST_F(NotificationOnTwoMonitorsTest, GoesWhereNothingIsRecorded)
{
    CXInput input;
    input.MoveTo(wxPoint(300, 200));
    ASSERT_TRUE(input.WaitHandled());
    enum class Where { LeftCorner, RightCorner, Dropped, Nowhere };
    struct Case {
        const char* what;
        RECT recorded;
        RECT dropped;  // the place the user dropped one (none: 0,0,0,0)
        Where where;
    };
    const Case cases[] = {
        {"nothing recorded", {}, {}, Where::LeftCorner},
        {"a rectangle away from the corner", {100, 100, 800, 600}, {}, Where::LeftCorner},
        {"the left monitor", {0, 0, 960, 1080}, {}, Where::RightCorner},
        {"the dropped place recorded", {0, 0, 600, 600}, {100, 100, 0, 0}, Where::LeftCorner},
        {"the dropped place clear", {0, 0, 960, 1080}, {1100, 100, 0, 0}, Where::Dropped},
        {"both monitors", {0, 0, 1920, 1080}, {}, Where::Nowhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeepNotificationsOutOf(c.recorded);
        TestHost().notificationPosition = c.dropped;
        ASSERT_EQ(ShowNotificationText("k", "The recording has been started"),
                  c.where == Where::Nowhere ? kNotificationRecordedOver : 1);
        CNotificationPopup* popup = GetCurrentNotification();
        if (c.where == Where::Nowhere) {
            EXPECT_EQ(popup, nullptr);
            continue;
        }
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(WaitSlidIn(popup));
        const wxSize size = popup->GetSize();
        const wxRect work = GetKitWorkArea(c.where == Where::RightCorner ? POINT{1440, 540} : POINT{480, 540});
        const wxPoint expected = c.where == Where::Dropped
                                     ? wxPoint(c.dropped.left, c.dropped.top)
                                     : wxPoint(work.GetRight() + 1 - size.x, work.GetBottom() + 1 - size.y);
        EXPECT_EQ(ServerRectOf(popup), wxRect(expected, size));
        CloseNotification();
        ASSERT_TRUE(WaitPostsHandled());
    }
}

// A notification open where a recording's area comes (a zoom, a pan, the
// frame dragged over it) is off the screen before a frame of that area can
// be grabbed: as soon as the engine has said so. One clear of the area stays.
TEST_F(NotificationTest, AnOpenOneLeavesTheScreenWhenTheRecordedAreaComesOverIt)
{
    CNotificationPopup* popup = ShowAndWait("The recording has been resumed");
    ASSERT_NE(popup, nullptr);
    const wxPoint caption = popup->GetScreenRect().GetPosition() + wxPoint(5, 5);
    ASSERT_EQ(PixelSeenElsewhere(caption), kCaption);

    KeepNotificationsOutOf(RECT{0, 0, 200, 200});
    EXPECT_EQ(GetCurrentNotification(), popup) << "closed though clear of the area";

    const wxRect place = popup->GetScreenRect();
    KeepNotificationsOutOf(RECT{place.x + 10, place.y + 10, place.x + 100, place.y + 60});
    // Read at once, without a pass of the toolkit's loop in between.
    EXPECT_NE(PixelSeenElsewhere(caption), kCaption) << "still on the screen";
    EXPECT_EQ(GetCurrentNotification(), nullptr);
    KeepNotificationsOutOf(RECT{});
}

TEST_F(NotificationTest, DoubleClickShowsTheWidget)
{
    CXInput input;
    CNotificationPopup* popup = ShowAndWait("Double-click me");
    ASSERT_NE(popup, nullptr);
    input.DoubleClick(BodyPoint(popup));
    ASSERT_TRUE(PumpUntil([&] { return !tray.received.empty(); }));
    EXPECT_EQ(tray.received[0], std::make_pair(WPARAM{0}, LPARAM{513}));
    // A click without moving pins nothing.
    EXPECT_EQ(TestHost().notificationPosition, RECT{});
}
