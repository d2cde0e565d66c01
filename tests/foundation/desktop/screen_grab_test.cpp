#include "foundation/desktop/screen_grab.h"

#include <gtest/gtest.h>

#include "foundation/desktop/monitors.h"
#include "tests/platform/x11/test_window.h"

namespace {

class ScreenGrabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dpy = testx11::OpenTestDisplay();
        if (!m_dpy)
            GTEST_FAIL() << "needs an X display";
    }
    void TearDown() override
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    Display* m_dpy = nullptr;
};

TEST_F(ScreenGrabTest, CopiesTheAreaAndKeepsTheColorKeyUsable)
{
    testx11::SolidWindow window(m_dpy, 200, 120, 40, 30, 0xC01080);
    RECT rect{250, 160, 190, 110};  // crossed edges are normalised
    std::unique_ptr<Common::CBitmap32> bitmap = CaptureScreenArea(&rect);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(rect, (RECT{190, 110, 250, 160}));
    ASSERT_EQ(bitmap->GetWidth(), 60);
    ASSERT_EQ(bitmap->GetHeight(), 50);
    EXPECT_EQ(bitmap->GetPixel(10, 10), 0x00C01080u);  // screen (200,120)
    EXPECT_EQ(bitmap->GetPixel(49, 39), 0x00C01080u);  // screen (239,149)
    EXPECT_NE(bitmap->GetPixel(50, 39) & 0x00FFFFFFu, 0x00C01080u);
    EXPECT_NE(bitmap->GetPixel(9, 10) & 0x00FFFFFFu, 0x00C01080u);

    // The window's colour as key: exactly its pixels become transparent.
    Common::CGDib dib;
    ASSERT_TRUE(dib.SetFromHBITMAP(bitmap.get()));
    ASSERT_TRUE(dib.ApplyColorKey(RGB(0xC0, 0x10, 0x80)));
    EXPECT_EQ(dib.GetImage().GetPixel(10, 10) >> 24, 0u);
    EXPECT_EQ(dib.GetImage().GetPixel(9, 10) >> 24, 0xFFu);
}

TEST_F(ScreenGrabTest, ClipsToTheVirtualScreen)
{
    RECT desktop;
    GetVirtualDesktopRect(&desktop);
    ASSERT_FALSE(desktop.IsEmpty());
    testx11::SolidWindow window(m_dpy, desktop.right - 10, 0, 10, 10, 0x00FF00);

    RECT rect{desktop.right - 20, -5, desktop.right + 20, 10};
    std::unique_ptr<Common::CBitmap32> bitmap = CaptureScreenArea(&rect);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(rect, (RECT{desktop.right - 20, 0, desktop.right, 10}));
    EXPECT_EQ(bitmap->GetWidth(), 20);
    EXPECT_EQ(bitmap->GetHeight(), 10);
    EXPECT_EQ(bitmap->GetPixel(19, 0), 0x0000FF00u);

    struct Case {
        RECT in;
        const char* what;
    } empty[] = {
        {{10, 10, 10, 50}, "no width"},
        {{desktop.right + 10, 0, desktop.right + 100, 10}, "right of the screen"},
        {{0, desktop.bottom + 1, 10, desktop.bottom + 5}, "below the screen"},
    };
    for (const Case& c : empty) {
        RECT r = c.in;
        EXPECT_FALSE(CaptureScreenArea(&r)) << c.what;
        EXPECT_TRUE(r.IsEmpty()) << c.what;
    }
}

TEST_F(ScreenGrabTest, ClipsToTheScreenAsItIsNow)
{
    RECT desktop;
    GetVirtualDesktopRect(&desktop);  // the size before the change
    ASSERT_EQ(desktop, (RECT{0, 0, 1920, 1080})) << "the test screen must be 1920x1080";

    testx11::SmallerScreen smaller(m_dpy, 1600, 900);
    ASSERT_TRUE(smaller.Ok());
    GetVirtualDesktopRect(&desktop);
    EXPECT_EQ(desktop, (RECT{0, 0, 1600, 900}));
    RECT rect{1500, 800, 1700, 1000};
    std::unique_ptr<Common::CBitmap32> bitmap = CaptureScreenArea(&rect);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(rect, (RECT{1500, 800, 1600, 900}));
    EXPECT_EQ(bitmap->GetWidth(), 100);
    EXPECT_EQ(bitmap->GetHeight(), 100);
}

}  // namespace
