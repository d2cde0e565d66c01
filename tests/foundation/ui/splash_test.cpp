/*
 * Tests the splash screen on a live display. ShowSplashScreen opens a window that GetSplashWindow
 * returns, and the tests check several things: its place against the kit's work area, its pixels
 * on the screen against the resource picture, that it closes itself after about three seconds,
 * that a second call replaces the first, that bad input shows nothing, and the shadow window under
 * a compositor. Waits pump the event loop through PumpUntil instead of sleeping.
 */
#include <vector>

#include <wx/weakref.h>

#include "foundation/ui/kit_images.h"
#include "foundation/ui/splash.h"
#include "foundation/ui/work_area.h"
#include "platform/core/sync.h"
#include "platform/gtk/window_bridge.h"
#include "platform/resources/resources.h"
#include "tests/foundation/ui/ui_test_support.h"

using namespace uitest;

namespace {

class SplashTest : public CUiTest {
protected:
    void TearDown() override
    {
        // A splash left open by a failing test is closed before the shared teardown destroys the
        // remaining windows and checks the modal counters.
        CloseSplashScreen();
        CUiTest::TearDown();
    }
};

}  // namespace

// Centred on the work area, showing the picture, gone 3 s later.
TEST_F(SplashTest, CentredPictureThatClosesItself)
{
    const ULONGLONG start = GetTickCount64Ms();
    ASSERT_TRUE(ShowSplashScreen(IDR_SPLASH));
    // The weak reference turns null when the window is destroyed, which is how the later waits see
    // the splash close by itself.
    wxWeakRef<CSplashWnd> splash(GetSplashWindow());
    ASSERT_TRUE(splash);
    ASSERT_TRUE(WaitViewable(splash.get()));

    const wxRect work = GetKitWorkArea(POINT{0, 0});
    // Where the X server has it: the toolkit's own idea of a top-level
    // window's place can lag behind the window manager's.
    const wxRect r = ScreenRectOf(splash.get());
    const wxImage picture = LoadResourceImage(IDR_SPLASH);
    EXPECT_EQ(r.GetSize(), picture.GetSize());
    // One pixel of slack for integer halving: a 401-wide picture on a 1920-wide area starting at 0
    // sits at 759 or 760, so its centre is 959 or 960 against 960.
    EXPECT_LE(std::abs((r.x + r.width / 2) - (work.x + work.width / 2)), 1);
    EXPECT_LE(std::abs((r.y + r.height / 2) - (work.y + work.height / 2)), 1);
    // The window shows the picture once it has painted.
    const auto at = [](const wxImage& i, wxPoint p) { return std::vector<int>{i.GetRed(p.x, p.y), i.GetGreen(p.x, p.y), i.GetBlue(p.x, p.y)}; };
    const wxPoint middle(r.width / 2, r.height / 2);
    // An early grab can come before the first paint, so the middle pixel is polled for up to 3000
    // ms. A splash that has already gone never counts as painted.
    ASSERT_TRUE(PumpUntil([&] { return splash && at(GrabScreen(r), middle) == at(picture, middle); }, 3000));
    const wxImage shot = GrabScreen(r);
    // Two more points, one near the bottom-left corner, show that the whole picture is there and
    // not only its middle.
    for (wxPoint p : {wxPoint(120, 135), wxPoint(10, r.height - 3)})
        EXPECT_EQ(at(shot, p), at(picture, p)) << p.x << "," << p.y;
    if (!gtkwin::IsCompositing()) {
        EXPECT_EQ(splash->GetShadow(), nullptr) << "no shadow without a compositor";
    }

    // Gone means the weak reference is null. The generous 8000 ms bound only keeps a stuck splash
    // from hanging the test.
    ASSERT_TRUE(PumpUntil([&] { return !splash; }, 8000));
    const ULONGLONG elapsed = GetTickCount64Ms() - start;
    // Time is counted from before ShowSplashScreen, so the window's whole life must fall between
    // 2990 and 3500 ms.
    EXPECT_GE(elapsed, 2990u);
    EXPECT_LE(elapsed, 3500u);
    EXPECT_EQ(GetSplashWindow(), nullptr);
}

TEST_F(SplashTest, OneAtATimeAndNoneForABadPicture)
{
    ASSERT_TRUE(ShowSplashScreen(IDR_SPLASH));
    wxWeakRef<CSplashWnd> first(GetSplashWindow());
    // A second show replaces the first. The first window is destroyed later, so the next line
    // polls for its weak reference to clear.
    ASSERT_TRUE(ShowSplashScreen(IDR_SPLASH));
    EXPECT_NE(GetSplashWindow(), first.get());
    EXPECT_TRUE(PumpUntil([&] { return !first; }));

    std::span<const BYTE> png = FindResource(IDR_SPLASH, kResourceTypePng);
    ASSERT_GT(png.size(), 100u);
    // The first half of the PNG bytes: a 2000-byte resource gives 1000 bytes with the rest of the
    // image cut off.
    std::vector<BYTE> damaged(png.begin(), png.begin() + png.size() / 2);
    EXPECT_FALSE(ShowSplashPicture(damaged));
    // A picture that fails to load still takes the current splash away.
    EXPECT_EQ(GetSplashWindow(), nullptr) << "the old splash went, no new one came";
    EXPECT_FALSE(ShowSplashScreen(0));
    EXPECT_FALSE(ShowSplashScreen(9999));
    EXPECT_EQ(GetSplashWindow(), nullptr);
    CloseSplashScreen();  // nothing to close: nothing happens
}

// With a compositing manager (TEST_ENV_COMPOSITOR=1) the shadow lies under
// the splash, offset by its depth.
TEST_F(SplashTest, ShadowUnderTheSplashWithACompositor)
{
    if (!gtkwin::IsCompositing())
        GTEST_SKIP() << "no compositing manager in this session";
    ASSERT_TRUE(ShowSplashScreen(IDR_SPLASH));
    CSplashWnd* splash = GetSplashWindow();
    ASSERT_NE(splash->GetShadow(), nullptr);
    ASSERT_TRUE(WaitViewable(splash->GetShadow()));
    const int depth = splash->GetShadowDepth();
    EXPECT_GT(depth, 0);
    wxRect expected = splash->GetScreenRect();
    // The shadow is the splash's rectangle moved right and down by the depth: a splash at (100,
    // 50) of 400 by 300 with depth 8 gives (108, 58) of 400 by 300.
    expected.Offset(depth, depth);
    EXPECT_EQ(splash->GetShadow()->GetScreenRect(), expected);
}
