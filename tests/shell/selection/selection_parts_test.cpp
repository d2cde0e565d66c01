// The selection's drawn parts without their window: the tracker's handles,
// hit test and clamping, the bar's sizes, buttons, fading and place, the
// magnifier's place, the countdown's layout and the even capture rectangle.

#include <vector>

#include <gtest/gtest.h>

#include "shell/selection/area_commands.h"
#include "shell/selection/countdown_layout.h"
#include "shell/selection/grab_tracker.h"
#include "shell/selection/sel_floaty.h"
#include "shell/selection/sel_magnifier.h"

namespace {

// A desktop of 1000 x 800 that records what the parts ask of their window.
class CFakeCanvas : public ISelectionCanvas {
public:
    bool HasWindow() const override { return window; }
    RECT GetDesktopRect() const override { return RECT{0, 0, 1000, 800}; }
    void InvalidateArea(const RECT& area) override { invalidated.push_back(area); }
    void RedrawArea(const RECT& area) override { invalidated.push_back(area); }
    void PostCommand(UINT id) override { commands.push_back(id); }
    void SetCursorShape(wxStockCursor) override {}

    bool window = true;
    std::vector<RECT> invalidated;
    std::vector<UINT> commands;
};

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

#define EXPECT_RECT(actual, l, t, r, b) \
    EXPECT_TRUE(SameRect((actual), RECT{l, t, r, b})) \
        << (actual).left << "," << (actual).top << "," << (actual).right << "," << (actual).bottom

TEST(GrabTracker, HandlesHitTestAndCursors)
{
    CFakeCanvas canvas;
    CGrabTrackerObj tracker(&canvas, 16);
    ASSERT_EQ(tracker.GetHandleHalfSize(), 3);
    // Stored inverted, as while a rectangle is drawn up and to the left.
    tracker.StoreRect(RECT{300, 240, 100, 40});
    struct Case {
        POINT point;
        int handle;
        wxStockCursor cursor;
    } cases[] = {
        {{100, 40}, 1, wxCURSOR_SIZENWSE},  {{200, 38}, 2, wxCURSOR_SIZENS},   {{302, 40}, 3, wxCURSOR_SIZENESW},
        {{300, 140}, 4, wxCURSOR_SIZEWE},   {{297, 237}, 5, wxCURSOR_SIZENWSE}, {{110, 242}, 6, wxCURSOR_SIZENS},
        {{100, 240}, 7, wxCURSOR_SIZENESW}, {{98, 60}, 8, wxCURSOR_SIZEWE},    {{200, 140}, 0, wxCURSOR_SIZENWSE},
        {{90, 140}, 0, wxCURSOR_SIZENWSE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tracker.HitTest(c.point), c.handle) << c.point.x << "," << c.point.y;
        if (c.handle) {
            EXPECT_EQ(tracker.GetHandleCursor(c.handle), c.cursor) << c.handle;
        }
    }
    // The hit test normalised the stored rectangle.
    EXPECT_RECT(tracker.GetRect(), 100, 40, 300, 240);
    EXPECT_EQ(TrackerHandleHalfSize(20), 4);
    EXPECT_EQ(TrackerHandleHalfSize(24), 5);
    EXPECT_EQ(TrackerHandleHalfSize(32), 5);
}

TEST(GrabTracker, EdgesClampOneByOneAndChangesInvalidateBothAreas)
{
    CFakeCanvas canvas;
    CGrabTrackerObj tracker(&canvas, 16);
    tracker.SetRect(RECT{100, 100, 300, 200});
    canvas.invalidated.clear();
    // Pushed against the right border the rectangle narrows; moved back it
    // keeps the narrower size.
    tracker.SetRect(RECT{900, 100, 1100, 200});
    EXPECT_RECT(tracker.GetRect(), 900, 100, 1000, 200);
    ASSERT_EQ(canvas.invalidated.size(), 1u);
    EXPECT_RECT(canvas.invalidated[0], 90, 90, 1010, 210);
    tracker.SetRect(RECT{500, 100, 600, 200});
    EXPECT_RECT(tracker.GetRect(), 500, 100, 600, 200);
    // The same rectangle again changes nothing.
    canvas.invalidated.clear();
    tracker.SetRect(RECT{500, 100, 600, 200});
    EXPECT_TRUE(canvas.invalidated.empty());
    // Dragging the top-left handle past the opposite corner inverts it.
    tracker.MoveHandleTo(1, POINT{700, 300});
    EXPECT_RECT(tracker.GetRect(), 700, 300, 600, 200);
    tracker.MoveHandleTo(6, POINT{0, -50});
    EXPECT_RECT(tracker.GetRect(), 700, 300, 600, 0);
    // Without a window the rectangle stays as it was.
    canvas.window = false;
    tracker.SetRect(RECT{1, 1, 2, 2});
    EXPECT_RECT(tracker.GetRect(), 700, 300, 600, 0);
}

TEST(SelectionBar, SizesFollowTheSmallIconWidth)
{
    struct Case {
        int smallIcon;
        int handle;
        LONG width, height;
    } cases[] = {{16, 3, 88, 32}, {20, 4, 110, 40}, {32, 5, 132, 48}, {12, 5, 88, 32}};
    for (const Case& c : cases) {
        CFakeCanvas canvas;
        CSelFloaty bar(&canvas, c.smallIcon, 20);
        EXPECT_EQ(bar.GetBarSize().cx, c.width) << c.smallIcon;
        EXPECT_EQ(bar.GetBarSize().cy, c.height) << c.smallIcon;
        EXPECT_EQ(TrackerHandleHalfSize(c.smallIcon), c.handle) << c.smallIcon;
    }
}

TEST(SelectionBar, PressesClicksAndTips)
{
    CFakeCanvas canvas;
    CSelFloaty bar(&canvas, 16, 20);  // icons 16, gap 4, buttons 24
    bar.SetRect(RECT{100, 100, 188, 132});
    // Button i spans 104 + 28 i .. +24 (both ends), rows 104..128.
    struct Case {
        POINT point;
        int button;
    } cases[] = {{{104, 104}, 0}, {{128, 128}, 0}, {{140, 110}, 1}, {{160, 110}, 2}, {{184, 128}, 2},
                 {{130, 110}, -1}, {{102, 110}, -1}, {{150, 102}, -1}, {{150, 131}, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(bar.ButtonAt(c.point), c.button) << c.point.x << "," << c.point.y;

    EXPECT_FALSE(bar.PressButtonAt(POINT{130, 110}));  // the padding starts a rectangle instead
    EXPECT_FALSE(bar.PressButtonAt(POINT{50, 50}));
    EXPECT_TRUE(bar.PressButtonAt(POINT{110, 110}));
    EXPECT_EQ(bar.GetPressedButton(), CSelFloaty::kApply);

    // The button under the release counts; the padding posts nothing.
    EXPECT_TRUE(bar.ClickAt(POINT{165, 110}));
    EXPECT_TRUE(bar.ClickAt(POINT{140, 110}));
    EXPECT_TRUE(bar.ClickAt(POINT{130, 110}));
    EXPECT_FALSE(bar.ClickAt(POINT{300, 110}));
    EXPECT_EQ(canvas.commands, (std::vector<UINT>{ID_AREA_CANCEL, ID_AREA_RESET}));

    wxString text, description;
    EXPECT_TRUE(bar.GetToolTipText(POINT{110, 110}, &text, &description));
    EXPECT_EQ(text, "Apply (Enter)");
    EXPECT_EQ(description, "Apply the selected area");
    EXPECT_TRUE(bar.GetToolTipText(POINT{140, 110}, &text, &description));
    EXPECT_EQ(text, "Reset (F5)");
    EXPECT_EQ(description, "Reset the selected area");
    EXPECT_TRUE(bar.GetToolTipText(POINT{170, 110}, &text, &description));
    EXPECT_EQ(text, "Cancel (Esc)");
    EXPECT_EQ(description, "Cancel the area selection");
    EXPECT_FALSE(bar.GetToolTipText(POINT{130, 110}, &text, &description));
}

TEST(SelectionBar, FadesWithDistanceInCursorHeights)
{
    const int c = 20;
    struct Case {
        int distance;
        double opacity;
    } cases[] = {{0, 0.75}, {19, 0.75}, {20, 0.5},  {39, 0.5},  {40, 0.35}, {60, 0.25},
                 {80, 0.2}, {119, 0.2}, {120, 0.1}, {239, 0.1}, {240, 0.0}, {5000, 0.0}};
    for (const Case& k : cases)
        EXPECT_DOUBLE_EQ(BarOpacityAtDistance(k.distance, c), k.opacity) << k.distance;

    CFakeCanvas canvas;
    CSelFloaty bar(&canvas, 16, c);
    bar.SetRect(RECT{100, 100, 188, 132});
    bar.UpdateHover(POINT{110, 110});
    EXPECT_DOUBLE_EQ(bar.GetOpacity(), 1.0);
    EXPECT_EQ(bar.GetHoveredButton(), CSelFloaty::kApply);
    bar.UpdateHover(POINT{130, 110});  // over a gap the hovered button stays
    EXPECT_EQ(bar.GetHoveredButton(), CSelFloaty::kApply);
    bar.UpdateHover(POINT{188 + 2 * c, 110});
    EXPECT_EQ(bar.GetHoveredButton(), CSelFloaty::kNone);
    EXPECT_DOUBLE_EQ(bar.GetOpacity(), 0.35);
    bar.UpdateHover(POINT{100, 132 + 12 * c});
    EXPECT_DOUBLE_EQ(bar.GetOpacity(), 0.0);
}

TEST(SelectionBar, PlacedAbovePointerInsideTheDesktop)
{
    const RECT desktop{0, 0, 1000, 800};
    const SIZE bar{88, 32};
    struct Case {
        POINT pointer;
        RECT expected;
    } cases[] = {
        {{500, 400}, {456, 348, 544, 380}},  // centred, its bottom a cursor height above
        {{10, 400}, {0, 348, 88, 380}},      // moved right onto the desktop
        {{995, 400}, {912, 348, 1000, 380}}, // moved left
        {{500, 40}, {456, 60, 544, 92}},     // no room above: below the pointer
    };
    for (const Case& c : cases) {
        const RECT placed = PlaceBarRect(c.pointer, bar, 20, desktop);
        EXPECT_RECT(placed, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
    }
}

TEST(SelectionMagnifier, PlacementAvoidsEdgesAndTheSizedRectangle)
{
    const RECT desktop{0, 0, 1000, 800};
    const SIZE box{100, 120};
    const SIZE half{10, 10};
    const RECT belowRight{510, 410, 610, 530};
    const RECT aboveLeft{390, 270, 490, 390};
    const RECT sizedBelowRight{520, 420, 700, 600};  // top-left handle dragged up and left
    const RECT sizedAllAround{0, 0, 1000, 800};
    struct Case {
        const char* what;
        POINT pointer;
        const RECT* sized;
        RECT expected;
        bool textAbove;
    } cases[] = {
        {"free", {500, 400}, nullptr, belowRight, false},
        {"sizing towards below-right", {500, 400}, &sizedBelowRight, aboveLeft, true},
        {"nothing clear", {500, 400}, &sizedAllAround, belowRight, false},
        {"right edge", {950, 400}, nullptr, {840, 410, 940, 530}, false},
        {"bottom edge", {500, 750}, nullptr, {510, 620, 610, 740}, true},
        {"bottom-right corner", {950, 750}, nullptr, {840, 620, 940, 740}, true},
        {"left edge", {20, 400}, nullptr, {30, 410, 130, 530}, false},
        {"top edge", {500, 20}, nullptr, {510, 30, 610, 150}, false},
    };
    for (const Case& c : cases) {
        const MagnifierPlacement placed = ChooseMagnifierPlacement(c.pointer, box, half, desktop, c.sized);
        EXPECT_RECT(placed.box, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom) << c.what;
        EXPECT_EQ(placed.textAbove, c.textAbove) << c.what;
    }
}

TEST(CountdownLayout, SizesFollowTheMeasuredTexts)
{
    CountdownMeasures m;
    m.titleWidth = 120;
    m.titleHeight = 16;
    m.digitsHeight = 77;
    m.listWidth = 150;
    m.listHeight = 48;
    CountdownLayout layout = LayoutCountdown(m);
    // H = 8 + 93 + 48; W = max(3H/2, 1.5 Tw).
    EXPECT_EQ(layout.height, 149);
    EXPECT_EQ(layout.width, 223);
    EXPECT_EQ(layout.title, (CountdownAreaF{0, 0, 223, 16}));
    EXPECT_EQ(layout.number, (CountdownAreaF{0, 16, 223, 93}));
    EXPECT_EQ(layout.list, (CountdownAreaF{36.5, 93, 186.5, 141}));
    EXPECT_EQ(layout.numberStep, 7);
    EXPECT_EQ(CountdownNumberHeight(16, layout.numberStep, 9), 79);

    // No hot keys: the title, the number and half a title line; a long
    // title sets the width.
    m.listWidth = 0;
    m.listHeight = 0;
    m.titleWidth = 300;
    layout = LayoutCountdown(m);
    EXPECT_EQ(layout.height, 101);
    EXPECT_EQ(layout.width, 450);

    // The pulse: ten growing sizes over half a second, then the largest.
    std::vector<int> sizes;
    for (int pulse = 0, tick = 0; tick < 22; ++tick, pulse = NextCountdownPulse(pulse))
        sizes.push_back(CountdownNumberIndex(pulse));
    EXPECT_EQ(sizes, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0, 1}));

    // What is due is read from the clock: the number of the whole seconds
    // left and the pulse of the current second.
    struct Moment {
        unsigned long long ms;
        int seconds, pulse;
        bool done;
    } const moments[] = {{0, 3, 0, false},    {49, 3, 0, false},   {50, 3, 1, false},   {499, 3, 9, false},
                         {999, 3, 19, false}, {1000, 2, 0, false}, {2999, 1, 19, false}, {3000, 0, 0, true},
                         {9000, 0, 0, true}};
    for (const Moment& m : moments) {
        const CountdownMoment at = CountdownAt(3, m.ms);
        EXPECT_EQ(at.secondsRemaining, m.seconds) << m.ms;
        EXPECT_EQ(at.pulse, m.pulse) << m.ms;
        EXPECT_EQ(at.done, m.done) << m.ms;
    }
    EXPECT_TRUE(CountdownAt(0, 0).done);

    const CountdownAreaF picture = FitPicture(CountdownAreaF{0, 16, 223, 93}, 236, 213);
    EXPECT_NEAR(picture.Height(), 77, 1e-9);
    EXPECT_NEAR(picture.left + picture.Width() / 2, 111.5, 1e-9);
}

}  // namespace
