/*
 * Tests the X screen capture against windows of known colour on a test display. It covers pixel
 * placement and the 32-bit pixel layout, zero fill beyond the screen, following a shrink of the
 * root window, argument checks, and the cursor image and position, both alone and taken together
 * with a grab. Grabbed pairs a requested area with its pixels, stored row by row with no padding,
 * and Grab fills that buffer through CScreenCapture::Grab. The fixture opens its own display for
 * making windows and moving the pointer, apart from the capture object.
 */
#include "platform/x11/screen_capture.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/x11/monitors.h"
#include "tests/platform/x11/test_window.h"

namespace {

struct Grabbed {
    RECT area;
    std::vector<std::uint32_t> pixels;
    // Maps screen coordinates into the row-major buffer. For example, with area {90, 140, 180,
    // 210} the width is 90, so At(100, 150) reads index 10 * 90 + 10 = 910.
    std::uint32_t At(LONG x, LONG y) const
    {
        return pixels[static_cast<size_t>(y - area.top) * area.Width() + static_cast<size_t>(x - area.left)];
    }
};

Grabbed Grab(x11::CScreenCapture& capture, RECT area)
{
    // The buffer is pre-filled with a pattern that is neither zero nor a window colour, so pixels
    // a grab leaves unwritten stand out.
    Grabbed g{area, std::vector<std::uint32_t>(static_cast<size_t>(area.Width()) * area.Height(), 0xDEADBEEFu)};
    // The stride is given in bytes: 4 per pixel, with no gap between rows.
    EXPECT_TRUE(capture.Grab(area, g.pixels.data(), area.Width() * 4));
    return g;
}

class ScreenCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dpy = testx11::OpenTestDisplay();
        if (!m_dpy)
            GTEST_FAIL() << "needs an X display";
        // Every test uses m_capture, so Open must succeed first.
        ASSERT_TRUE(m_capture.Open());
    }
    void TearDown() override
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    Display* m_dpy = nullptr;
    x11::CScreenCapture m_capture;
};

TEST_F(ScreenCaptureTest, ReadsAKnownWindowThroughSharedMemory)
{
    testx11::SolidWindow window(m_dpy, 100, 150, 64, 48, 0x3366CC);
    Grabbed g = Grab(m_capture, RECT{90, 140, 180, 210});
    EXPECT_TRUE(m_capture.UsesSharedMemory());
    // Blue, green, red, then a zero fourth byte.
    EXPECT_EQ(g.At(100, 150), 0x003366CCu);
    // The window covers x 100 to 163 and y 150 to 197. These checks probe its last column and row,
    // and x 99, x 164 and y 198 fall just outside.
    EXPECT_EQ(g.At(163, 197), 0x003366CCu);
    EXPECT_EQ(g.At(130, 170), 0x003366CCu);
    EXPECT_NE(g.At(99, 150), 0x003366CCu);
    EXPECT_NE(g.At(164, 197), 0x003366CCu);
    EXPECT_NE(g.At(100, 198), 0x003366CCu);

    // A second, smaller grab reuses the segment and still sees the right place.
    Grabbed small = Grab(m_capture, RECT{160, 190, 170, 200});
    // The small area starts at (160, 190), so At subtracts that origin to reach the same screen
    // pixel.
    EXPECT_EQ(small.At(163, 197), 0x003366CCu);
    EXPECT_NE(small.At(164, 197), 0x003366CCu);
}

TEST_F(ScreenCaptureTest, AreaBeyondTheScreenReadsZero)
{
    RECT root = x11::GetRootRect();
    ASSERT_FALSE(root.IsEmpty());
    testx11::SolidWindow window(m_dpy, root.right - 20, 0, 20, 10, 0xFF8000);
    // The area straddles both the right edge and the top: x runs from right - 10 to right + 10 and
    // y from -5 to 5.
    Grabbed g = Grab(m_capture, RECT{root.right - 10, -5, root.right + 10, 5});
    EXPECT_EQ(g.At(root.right - 1, 0), 0x00FF8000u);
    EXPECT_EQ(g.At(root.right - 10, 4), 0x00FF8000u);
    // Pixels at x = right or y = -1 lie off screen and must read 0 rather than keep the fill.
    EXPECT_EQ(g.At(root.right, 0), 0u);
    EXPECT_EQ(g.At(root.right - 1, -1), 0u);

    // An area wholly off screen reads zero in every pixel.
    Grabbed outside = Grab(m_capture, RECT{root.right + 5, 0, root.right + 9, 4});
    for (std::uint32_t p : outside.pixels)
        EXPECT_EQ(p, 0u);
}

TEST_F(ScreenCaptureTest, FollowsTheScreenWhenItIsResized)
{
    RECT before = x11::GetRootRect();
    // The test shrinks the screen to 1600x900, so it needs this known starting size.
    ASSERT_EQ(before, (RECT{0, 0, 1920, 1080})) << "the test screen must be 1920x1080";
    std::uint32_t pixel = 0;
    // This grab happens before the resize, so the capture has already worked at the old size.
    ASSERT_TRUE(m_capture.Grab(RECT{0, 0, 1, 1}, &pixel, 4));  // opened and used at the old size

    // SmallerScreen shrinks the screen for as long as it lives; Ok reports whether that worked.
    testx11::SmallerScreen smaller(m_dpy, 1600, 900);
    ASSERT_TRUE(smaller.Ok());
    EXPECT_EQ(x11::GetRootRect(), (RECT{0, 0, 1600, 900}));
    std::vector<x11::MonitorInfo> monitors = x11::EnumerateMonitors();
    ASSERT_EQ(monitors.size(), 1u);  // the output is off: the whole screen stands in
    EXPECT_EQ(monitors[0].rect, (RECT{0, 0, 1600, 900}));

    // An area across the new right edge: the part beyond it reads zero.
    testx11::SolidWindow window(m_dpy, 1590, 100, 10, 10, 0x20C040);
    // The window ends at the new right edge, so x 1600 and beyond must read 0.
    Grabbed g = Grab(m_capture, RECT{1580, 100, 1620, 110});
    EXPECT_EQ(g.At(1599, 105), 0x0020C040u);
    EXPECT_EQ(g.At(1600, 105), 0u);
    EXPECT_EQ(g.At(1619, 109), 0u);
}

TEST_F(ScreenCaptureTest, RefusesBadArguments)
{
    std::uint32_t pixels[4];
    // A zero-width area is refused.
    EXPECT_FALSE(m_capture.Grab(RECT{0, 0, 0, 2}, pixels, 8));
    // Two pixels of 4 bytes need a stride of at least 8.
    EXPECT_FALSE(m_capture.Grab(RECT{0, 0, 2, 2}, pixels, 4));  // stride shorter than a row
    EXPECT_FALSE(m_capture.Grab(RECT{0, 0, 2, 2}, nullptr, 8));
    x11::CScreenCapture closed;
    // A capture that was never opened refuses every grab.
    EXPECT_FALSE(closed.Grab(RECT{0, 0, 2, 2}, pixels, 8));
}

TEST_F(ScreenCaptureTest, CursorPictureAndPosition)
{
    // The sync makes the server process the move before the position is queried.
    XTestFakeMotionEvent(m_dpy, DefaultScreen(m_dpy), 321, 123, CurrentTime);
    XSync(m_dpy, False);
    POINT pos;
    ASSERT_TRUE(m_capture.GetCursorPos(&pos));
    EXPECT_EQ(pos, (POINT{321, 123}));
    POINT shared;
    // The shared pointer query agrees with the capture's own query.
    ASSERT_TRUE(x11::GetPointerPosition(&shared));
    EXPECT_EQ(shared, (POINT{321, 123}));

    x11::CursorImage cursor;
    ASSERT_TRUE(m_capture.GetCursorImage(&cursor));
    EXPECT_GT(cursor.width, 0);
    EXPECT_GT(cursor.height, 0);
    // The image holds one pixel per cell of width times height.
    EXPECT_EQ(cursor.pixels.size(), static_cast<size_t>(cursor.width) * cursor.height);
    EXPECT_EQ(cursor.position, (POINT{321, 123}));

    // Asked for together with a grab: the same picture and place, and the
    // grab's pixels as a grab alone gives them.
    testx11::SolidWindow window(m_dpy, 100, 150, 64, 48, 0x3366CC);
    int stride = 0;
    x11::CursorImage together;
    bool haveCursor = false;
    // GrabInPlace returns the pixels of the area together with the row stride in bytes, and fills
    // the cursor image when one is asked for.
    const std::uint32_t* pixels = m_capture.GrabInPlace(RECT{90, 140, 180, 210}, &stride, &together, &haveCursor);
    ASSERT_NE(pixels, nullptr);
    ASSERT_TRUE(haveCursor);
    // Dividing the stride by 4 turns bytes into pixels. Cell (10, 10) of the area is screen (100,
    // 150), the window's corner; the fourth byte is masked off.
    EXPECT_EQ(pixels[size_t(10) * (stride / 4) + 10] & 0xFFFFFF, 0x3366CCu);
    EXPECT_EQ(together.position, cursor.position);
    // The same serial, hot spot and pixels show it is the same cursor picture as the one taken
    // alone.
    EXPECT_EQ(together.serial, cursor.serial);
    EXPECT_EQ(together.xHot, cursor.xHot);
    EXPECT_TRUE(together.pixels == cursor.pixels);
}

}  // namespace
