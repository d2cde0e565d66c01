// The widget's geometry as plain functions: the frame's hit test, the edge a
// floating widget slides to and where it stops, the button strip's cells and
// keys, the time text, the zoom factor and the widget's layout.

#include <gtest/gtest.h>

#include "shell/mainwnd/bar_geometry.h"
#include "shell/mainwnd/buttons_menu.h"
#include "shell/mainwnd/profile_button.h"
#include "shell/mainwnd/record_widget.h"
#include "shell/mainwnd/time_indicator.h"
#include "shell/mainwnd/widget_frame.h"

namespace {

// A 200 x 120 window at (100, 100): borders 4, caption 20 px below the top
// border, two caption buttons at its right end, the corner zones 16 px.
CBarHitLayout SampleLayout()
{
    CBarHitLayout layout;
    layout.window = RECT{100, 100, 300, 220};
    layout.client = RECT{104, 124, 296, 216};
    layout.caption = RECT{4, 4, 196, 24};
    layout.buttons = {{19, RECT{176, 4, 196, 24}}, {150, RECT{156, 4, 176, 24}}};
    layout.borders = RECT{4, 4, 4, 4};
    layout.smallIconWidth = 16;
    layout.cornerZone = SIZE{16, 16};
    return layout;
}

TEST(BarHitTest, EveryFrameElement)
{
    const struct {
        POINT point;
        BOOL captionIsCaption;
        UINT expected;
    } cases[] = {
        {{50, 50}, TRUE, HTNOWHERE},       // outside
        {{200, 150}, TRUE, HTCLIENT},      // the widget
        {{290, 110}, TRUE, 19},            // close button
        {{260, 110}, TRUE, 150},           // pin
        {{110, 110}, TRUE, HTSYSMENU},     // the icon's 18 px
        {{121, 110}, TRUE, HTSYSMENU},     // last pixel of the icon zone
        {{122, 110}, TRUE, HTCAPTION},     // first pixel after it
        {{122, 110}, FALSE, HTCLIENT},     // caption that is not a caption
        {{101, 101}, TRUE, HTTOPLEFT},
        {{101, 115}, TRUE, HTTOPLEFT},     // left border within the corner zone
        {{200, 101}, TRUE, HTTOP},
        {{298, 101}, TRUE, HTTOPRIGHT},
        {{298, 160}, TRUE, HTRIGHT},
        {{298, 218}, TRUE, HTBOTTOMRIGHT},
        {{200, 218}, TRUE, HTBOTTOM},
        {{101, 218}, TRUE, HTBOTTOMLEFT},
        {{101, 160}, TRUE, HTLEFT},
    };
    const CBarHitLayout layout = SampleLayout();
    for (const auto& c : cases)
        EXPECT_EQ(HitTestBarLayout(layout, c.point, c.captionIsCaption), c.expected)
            << "at " << c.point.x << "," << c.point.y;
}

TEST(BarSlide, NearestEdgeSkipsThePanelEdge)
{
    const RECT screen{0, 0, 1920, 1080};
    const RECT monitor = screen;
    // A panel along the bottom: the work area ends 40 px above the screen.
    EXPECT_EQ(FindPanelEdge(monitor, RECT{0, 0, 1920, 1040}, true), kEdgeBottom);
    EXPECT_EQ(FindPanelEdge(monitor, RECT{0, 30, 1920, 1080}, true), kEdgeTop);
    EXPECT_EQ(FindPanelEdge(monitor, RECT{60, 0, 1920, 1080}, true), kEdgeLeft);
    EXPECT_EQ(FindPanelEdge(monitor, RECT{0, 0, 1900, 1080}, true), kEdgeRight);
    EXPECT_EQ(FindPanelEdge(RECT{}, RECT{}, false), kEdgeBottom);

    // Nearest side wins; the panel's side only when nothing else is left;
    // equal distances keep the order left, top, right, bottom.
    EXPECT_EQ(ChooseNearestEdge(RECT{10, 500, 210, 600}, screen, kEdgeBottom), kEdgeLeft);
    EXPECT_EQ(ChooseNearestEdge(RECT{1700, 500, 1900, 600}, screen, kEdgeBottom), kEdgeRight);
    // 5 px above the panel's bottom edge: the next nearest side instead.
    EXPECT_EQ(ChooseNearestEdge(RECT{900, 1000, 1100, 1075}, screen, kEdgeBottom), kEdgeRight);
    EXPECT_EQ(ChooseNearestEdge(RECT{900, 1000, 1100, 1075}, screen, kEdgeTop), kEdgeBottom);
    EXPECT_EQ(ChooseNearestEdge(RECT{0, 0, 100, 100}, screen, kEdgeBottom), kEdgeLeft);
}

TEST(BarSlide, PlanLeavesTheFrameInsideAndStepsPastOtherBars)
{
    const RECT work{0, 0, 1920, 1040};
    const RECT window{300, 400, 500, 500};  // 200 x 100
    const struct {
        int edge;
        RECT hidden;
        RECT shown;
    } cases[] = {
        {kEdgeLeft, RECT{-196, 400, 4, 500}, RECT{0, 400, 200, 500}},
        {kEdgeTop, RECT{300, -96, 500, 4}, RECT{300, 0, 500, 100}},
        {kEdgeRight, RECT{1916, 400, 2116, 500}, RECT{1720, 400, 1920, 500}},
        {kEdgeBottom, RECT{300, 1036, 500, 1136}, RECT{300, 940, 500, 1040}},
    };
    for (const auto& c : cases) {
        const CSlidePlan plan = PlanSlideToEdge(c.edge, window, work, 4, 4, 17, {});
        EXPECT_EQ(plan.hidden, c.hidden) << "edge " << c.edge;
        EXPECT_EQ(plan.shown, c.shown) << "edge " << c.edge;
        EXPECT_EQ(plan.steps, 0);
    }

    // A window hanging off the work area is pulled along the edge first.
    EXPECT_EQ(PlanSlideToEdge(kEdgeLeft, RECT{300, 1000, 500, 1100}, work, 4, 4, 17, {}).hidden,
              (RECT{-196, 940, 4, 1040}));

    // Another bar at the left edge over the window's lower part: the window
    // steps up (away from that bar's centre) until it clears it.
    const RECT other{-196, 450, 4, 550};
    const CSlidePlan plan = PlanSlideToEdge(kEdgeLeft, window, work, 4, 4, 17, {other});
    EXPECT_GT(plan.steps, 0);
    EXPECT_LE(plan.hidden.bottom, other.top);
    EXPECT_GT(plan.hidden.bottom, other.top - 17);

    // A bar filling the whole edge: the window gives up after the passes,
    // still inside the work area along the edge.
    const CSlidePlan blocked = PlanSlideToEdge(kEdgeLeft, window, work, 4, 4, 17, {RECT{-200, 0, 10, 1040}});
    EXPECT_GE(blocked.hidden.top, work.top);
    EXPECT_LE(blocked.hidden.bottom, work.bottom);

    // Not an edge: nothing moves.
    EXPECT_EQ(PlanSlideToEdge(kEdgeFloating, window, work, 4, 4, 17, {}).hidden, window);
}

TEST(BarSlide, SlideBackKeepsTheVisibleSide)
{
    const RECT floatRect{0, 0, 200, 100};
    EXPECT_EQ(ResizeInPlaceForSlideBack(kEdgeLeft, RECT{-196, 400, 4, 450}, floatRect), (RECT{-196, 400, 4, 500}));
    EXPECT_EQ(ResizeInPlaceForSlideBack(kEdgeTop, RECT{300, -96, 400, 4}, floatRect), (RECT{300, -96, 500, 4}));
    EXPECT_EQ(ResizeInPlaceForSlideBack(kEdgeRight, RECT{1916, 400, 2000, 450}, floatRect),
              (RECT{1916, 400, 2116, 500}));
}

TEST(ButtonsRow, CellsSplitTheWidthAndSeparatorsBelongLeft)
{
    const struct {
        double x;
        int expected;
    } cases[] = {{-1, -1}, {0, 0}, {30, 0}, {31, 1}, {60, 1}, {61, 2}, {90, 2}, {91, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(HitTestButtonsRow(c.x, 90, 3), c.expected) << "x " << c.x;
    EXPECT_EQ(HitTestButtonsRow(10, 90, 0), -1);
}

TEST(ButtonsRow, NavigationKeysNameItemsByPosition)
{
    const struct {
        int key;
        int index;
    } cases[] = {{WXK_UP, 0},    {WXK_NUMPAD8, 0}, {WXK_HOME, 1},     {WXK_LEFT, 2}, {WXK_PAGEUP, 3},
                 {WXK_DOWN, 4},  {WXK_PAGEDOWN, 5}, {WXK_RIGHT, 6},   {WXK_END, 7},  {WXK_NUMPAD5, 8},
                 {WXK_CLEAR, 8}, {'A', -1},        {WXK_RETURN, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(ButtonsMenuKeyIndex(c.key), c.index) << "key " << c.key;
}

TEST(TimeIndicatorText, HoursMinutesSecondsAndZoom)
{
    EXPECT_EQ(FormatIndicatorTime(0), "00.00.00");
    EXPECT_EQ(FormatIndicatorTime(3725), "01.02.05");
    EXPECT_EQ(FormatIndicatorTime(-61), "00.01.01");
    EXPECT_EQ(FormatIndicatorTime(100 * 3600 + 1), "100.00.01");

    EXPECT_DOUBLE_EQ(ZoomFromWidths(1920, 1920), 1.0);
    EXPECT_DOUBLE_EQ(ZoomFromWidths(1920, 960), 2.0);
    EXPECT_DOUBLE_EQ(ZoomFromWidths(1920, 0), 1.0);
}

TEST(WidgetLayout, FromFontAndScrollBarSizes)
{
    // Text 13, scroll bars 17 x 17, display font 13:
    // line = 13 + 8/4 + 2*8 = 31; displayH0 = 46; displayW = 3*8 + 4*46 = 208.
    const CWidgetLayout layout = ComputeWidgetLayout(13, 17, 17, 13);
    EXPECT_EQ(layout.display, wxRect(17, 0, 208, 59));
    EXPECT_EQ(layout.menus, wxRect(17, 60, 208, 31));
    EXPECT_EQ(layout.client, wxSize(242, 59 + 31 + 8));

    EXPECT_EQ(GetMenuStripResource(WidgetState::Idle, 16), 322u);
    EXPECT_EQ(GetMenuStripResource(WidgetState::Recording, 20), 326u);
    EXPECT_EQ(GetMenuStripResource(WidgetState::Paused, 24), 330u);

    // First start: vertically centred, left edge one pixel left of the top.
    EXPECT_EQ(MakeDefaultWidgetRect(RECT{0, 0, 1920, 1040}, SIZE{250, 140}), (RECT{449, 450, 699, 590}));
}

TEST(ProfileButton, MenuAnchorFollowsTheCursorOrTheButton)
{
    const RECT button{100, 50, 201, 74};  // centre x 150
    const struct {
        POINT cursor;
        bool rightArrow;
        POINT point;
        MenuAlign align;
    } cases[] = {
        {{120, 60}, false, {120, 74}, MenuAlign::Left},   // left half: under the cursor
        {{150, 60}, false, {150, 74}, MenuAlign::Right},  // the centre counts as the right half
        {{190, 60}, true, {190, 74}, MenuAlign::Right},
        {{500, 500}, false, {100, 74}, MenuAlign::Left},  // from the keyboard: bottom-left corner
        {{500, 500}, true, {201, 50}, MenuAlign::Left},   // with the right arrow: top-right corner
    };
    for (const auto& c : cases) {
        const CProfileMenuAnchor anchor = ComputeProfileMenuAnchor(button, c.cursor, c.rightArrow);
        EXPECT_EQ(anchor.point, c.point) << c.cursor.x << "," << c.cursor.y;
        EXPECT_EQ(anchor.align, c.align) << c.cursor.x << "," << c.cursor.y;
    }
}

}  // namespace
