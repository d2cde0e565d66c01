// The countdown window on the session's desktop: centred, above the other
// windows yet transparent to the pointer, done after its seconds, cancelled
// by Escape wherever the keyboard is, replaced silently by a second start.

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/graphics.h>

#include "foundation/desktop/hooks.h"
#include "shell/app/shell_messages.h"
#include "shell/selection/countdown_wnd.h"
#include "tests/foundation/ui/ui_test_support.h"
#include "tests/shell/selection/selection_test_support.h"

using namespace uitest;

namespace {

const RECT kMonitor{0, 0, 1920, 1080};
const wxString kCommandList = "\nPause - F10\nStop - Ctrl+F10\nCancel - Ctrl+Shift+F10";

class CountdownTest : public CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        owner = std::make_unique<COwnerLog>(std::vector<UINT>{UWM_COUNTDOWN_DONE, UWM_TEST_REC_CANCELED});
        input.MoveTo(wxPoint(50, 1000));
    }
    void TearDown() override
    {
        EndCountdown(TRUE);
        PumpUntil([] { return CCountdownWnd::GetOpen() == nullptr; }, 2000);
        EXPECT_TRUE(WaitPostsHandled());
        CUiTest::TearDown();
    }
    CCountdownWnd* Start(int seconds)
    {
        CountdownSetup setup;
        setup.canceledMessage = UWM_TEST_REC_CANCELED;
        setup.commandList = kCommandList;
        EXPECT_TRUE(StartCountdown(seconds, kMonitor, owner->GetSafeHwnd(), setup));
        CCountdownWnd* window = CCountdownWnd::GetOpen();
        EXPECT_NE(window, nullptr);
        if (window) {
            EXPECT_TRUE(WaitViewable(window));
        }
        return window;
    }

    CXInput input;
    std::unique_ptr<COwnerLog> owner;
};

// One second: "1" shown centred on the monitor, then the done message once.
TEST_F(CountdownTest, OneSecondShowsOneCentredThenReportsDone)
{
    CCountdownWnd* window = Start(1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetSecondsRemaining(), 1);
    const wxRect place = ScreenRectOf(window);
    const CountdownLayout& layout = window->GetLayout();
    EXPECT_EQ(place, wxRect((1920 - layout.width) / 2, (1080 - layout.height) / 2, layout.width, layout.height));
    EXPECT_TRUE(IsCountdownOpen());
    KeepPicture(GrabScreen(place), "countdown");

    ASSERT_TRUE(PumpUntil([&] { return owner->Count(UWM_COUNTDOWN_DONE) == 1; }, 5000));
    EXPECT_FALSE(IsCountdownOpen());
    ASSERT_TRUE(WaitPostsHandled());
    EXPECT_EQ(owner->entries.size(), 1u);
    EXPECT_EQ(owner->entries[0].wParam, 0u);
    EXPECT_EQ(owner->entries[0].lParam, 0);
}

// The number area of the window as it draws the number at its largest.
wxImage RenderedNumber(const CCountdownWnd& window, int seconds)
{
    const CountdownLayout& layout = window.GetLayout();
    wxBitmap bitmap(layout.width, layout.height, 24);
    {
        wxMemoryDC dc(bitmap);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        window.Render(*gc, seconds, kCountdownNumberSizes - 1);
    }
    const CountdownAreaF& n = layout.number;
    return bitmap.ConvertToImage().GetSubImage(
        wxRect(int(n.left), int(n.top), int(n.Width()), int(n.Height())));
}

// Mean difference of two pictures of the same size, per channel (0-255).
double Difference(const wxImage& a, const wxImage& b)
{
    if (a.GetSize() != b.GetSize())
        return 255;
    const unsigned char* p = a.GetData();
    const unsigned char* q = b.GetData();
    const size_t count = size_t(a.GetWidth()) * a.GetHeight() * 3;
    double sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += std::abs(int(p[i]) - int(q[i]));
    return sum / double(count);
}

// Three seconds, read back from the screen every 100 ms: 3, 2 and 1 each
// stand at their full size in their own second, none is skipped and none
// stays; the owner is told when the count has run out.
TEST_F(CountdownTest, ThreeTwoOneAtOneSecondStepsOnTheScreen)
{
    using Clock = std::chrono::steady_clock;
    CCountdownWnd* window = Start(3);
    ASSERT_NE(window, nullptr);
    const Clock::time_point shown = Clock::now();
    const wxRect place = ScreenRectOf(window);
    const CountdownAreaF& n = window->GetLayout().number;
    const wxRect numberArea(place.x + int(n.left), place.y + int(n.top), int(n.Width()), int(n.Height()));
    const wxImage references[] = {RenderedNumber(*window, 1), RenderedNumber(*window, 2), RenderedNumber(*window, 3)};

    // When each number was first and last seen at its full size.
    std::map<int, std::pair<double, double>> seen;
    std::vector<int> order;
    double doneAt = -1;
    while (doneAt < 0) {
        const double at = std::chrono::duration<double>(Clock::now() - shown).count();
        ASSERT_LT(at, 10.0) << "the countdown never ended";
        if (IsCountdownOpen()) {
            const wxImage grab = GrabScreen(numberArea);
            for (int digit = 1; digit <= 3; ++digit) {
                if (Difference(grab, references[digit - 1]) < 2.0) {
                    if (!seen.count(digit)) {
                        seen[digit] = {at, at};
                        order.push_back(digit);
                    }
                    seen[digit].second = at;
                }
            }
        }
        if (owner->Count(UWM_COUNTDOWN_DONE) > 0)
            doneAt = at;
        PumpFor(100);
    }
    KeepPicture(references[2], "countdown-three");
    ASSERT_EQ(order, (std::vector<int>{3, 2, 1})) << "each number in its turn, none skipped";
    // A number is at full size from half a second into its second to its end.
    for (int digit = 3; digit >= 1; --digit) {
        const double secondStart = 3 - digit;
        EXPECT_GT(seen[digit].first, secondStart + 0.3) << digit << " at full size too early";
        EXPECT_LT(seen[digit].first, secondStart + 1.2) << digit << " late";
        EXPECT_LT(seen[digit].second, secondStart + 1.4) << digit << " stayed";
    }
    EXPECT_GT(doneAt, 2.8);
    EXPECT_LT(doneAt, 4.0);
    EXPECT_EQ(owner->Count(UWM_COUNTDOWN_DONE), 1);
}

// The countdown lies over a window yet a click at its middle reaches that
// window.
TEST_F(CountdownTest, ClicksPassThroughToTheWindowBelow)
{
    auto* under = new wxFrame(nullptr, wxID_ANY, "under the countdown", wxPoint(760, 440), wxSize(400, 200),
                              wxBORDER_NONE);
    under->SetBackgroundColour(wxColour(0, 200, 0));
    int clicks = 0;
    under->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent&) { ++clicks; });
    under->Show();
    ASSERT_TRUE(WaitViewable(under));
    auto greenAt = [](wxPoint p) { return GrabScreen(wxRect(p, wxSize(1, 1))).GetGreen(0, 0) == 200; };
    ASSERT_TRUE(PumpUntil([&] { return greenAt(wxPoint(780, 460)); }));
    // The window takes clicks where nothing lies over it (once the toolkit
    // listens to it: a click that came too early is repeated).
    ASSERT_TRUE(ClickUntil(
        input, "click the window below", [] { return wxPoint(780, 460); }, [&] { return clicks >= 1; }, 20, 500));
    const int before = clicks;

    CCountdownWnd* window = Start(30);
    ASSERT_NE(window, nullptr);
    const wxRect place = ScreenRectOf(window);
    const wxPoint middle(place.x + place.width / 2, place.y + place.height / 2);
    // What shows there is the countdown's black background, not the green window.
    ASSERT_TRUE(PumpUntil([&] {
        const wxImage pixel = GrabScreen(wxRect(place.x + 3, place.y + 3, 1, 1));
        return pixel.GetGreen(0, 0) < 100;
    }));
    // The number at its largest, for looking at.
    if (PumpUntil([&] { return window->GetPulse() >= kCountdownNumberSizes; }))
        KeepPicture(GrabScreen(place), "countdown-large");
    input.Click(middle);
    EXPECT_TRUE(PumpUntil([&] { return clicks == before + 1; }));
    EXPECT_TRUE(IsCountdownOpen());
    under->Destroy();
}

// Escape, with the keyboard at another window, cancels: the cancel report
// goes to the owner and the done message never follows.
TEST_F(CountdownTest, EscapeCancelsWithoutDone)
{
    auto* other = new wxFrame(nullptr, wxID_ANY, "keyboard here", wxPoint(100, 100), wxSize(200, 100));
    other->Show();
    ASSERT_TRUE(WaitViewable(other));
    ASSERT_TRUE(GiveFocusTo(other));

    ASSERT_NE(Start(2), nullptr);
    // The desktop's keys reach the countdown as they reach this observer,
    // listed after it: once a key has come here, the countdown has had it.
    COwnerLog keys({UWM_HOOK_KEY});
    AddKeyboardHookObserver(keys.GetSafeHwnd());
    input.Key("a");
    ASSERT_TRUE(PumpUntil([&] { return keys.Count(UWM_HOOK_KEY) >= 2; })) << "the key was never seen";
    ASSERT_TRUE(WaitPostsHandled());
    EXPECT_TRUE(IsCountdownOpen());
    input.Key("Escape");
    ASSERT_TRUE(PumpUntil([&] { return owner->Count(UWM_TEST_REC_CANCELED) == 1; }));
    EXPECT_FALSE(IsCountdownOpen());
    RemoveKeyboardHookObserver(keys.GetSafeHwnd());
    // Past the two seconds the count would have run.
    ASSERT_TRUE(LetTimePass(2500));
    EXPECT_EQ(owner->Count(UWM_COUNTDOWN_DONE), 0);
    EXPECT_EQ(owner->Count(UWM_TEST_REC_CANCELED), 1);
    other->Destroy();
}

// A second start replaces the running countdown without a word; the main
// window's own end with the cancel flag posts nothing, without it "done".
TEST_F(CountdownTest, RestartAndEndByTheOwner)
{
    CCountdownWnd* first = Start(30);
    ASSERT_NE(first, nullptr);
    CCountdownWnd* second = Start(20);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetSecondsRemaining(), 20);
    EndCountdown(TRUE);
    EXPECT_FALSE(IsCountdownOpen());
    ASSERT_TRUE(WaitPostsHandled());
    EXPECT_TRUE(owner->entries.empty());

    ASSERT_NE(Start(30), nullptr);
    EndCountdown(FALSE);
    EXPECT_TRUE(PumpUntil([&] { return owner->Count(UWM_COUNTDOWN_DONE) == 1; }));
    EXPECT_EQ(owner->entries.size(), 1u);
    // Below one second there is nothing to count.
    CountdownSetup setup;
    EXPECT_FALSE(StartCountdown(0, kMonitor, owner->GetSafeHwnd(), setup));
    EXPECT_FALSE(IsCountdownOpen());
}

}  // namespace
