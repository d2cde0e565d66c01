// The capture-area selection as a real window over the session's desktop,
// driven with XTest: drawing and applying, the RecentRect setting, Escape
// from another window, the bar, the context menu, Reset, and the frozen,
// dimmed picture.

#include <unistd.h>

#include <filesystem>
#include <memory>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/time.h>

#include "shell/app/process_globals.h"
#include "shell/app/shell_messages.h"
#include "shell/selection/desktop_snapshot.h"
#include "shell/selection/getting_area_wnd.h"
#include "settings/model/rec_settings_props.h"
#include "tests/foundation/ui/ui_test_support.h"
#include "tests/shell/selection/selection_test_support.h"

using namespace uitest;

namespace {

namespace fs = std::filesystem;

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

wxColour PixelAt(wxPoint screen)
{
    const wxImage image = GrabScreen(wxRect(screen, wxSize(1, 1)));
    return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
}

bool Near(const wxColour& a, const wxColour& b, int tolerance = 3)
{
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

// A plain frame filled with one colour, for pictures under the selection
// and for taking the keyboard away from it.
wxFrame* ColouredFrame(const wxColour& colour, const wxRect& place)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "under the selection", place.GetPosition(), place.GetSize(),
                              wxBORDER_NONE);
    frame->SetBackgroundColour(colour);
    frame->Show();
    return frame;
}

class AreaSelectionTest : public CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        owner = std::make_unique<COwnerLog>(std::vector<UINT>{UWM_AREA_SELECTED, UWM_AREA_CANCELED});
        char name[] = "/tmp/vantyra-selection-XXXXXX";
        folder = ::mkdtemp(name);
        // The pointer away from where the tests draw, so that the magnifier
        // and the bar open elsewhere.
        input.MoveTo(wxPoint(1700, 950));
    }
    void TearDown() override
    {
        EndAreaSelection();
        PumpUntil([] { return CGettingAreaWnd::GetOpen() == nullptr; }, 2000);
        EXPECT_TRUE(WaitPostsHandled());
        if (config)
            config->SaveFinal();
        config.reset();
        fs::remove_all(folder);
        CUiTest::TearDown();
    }

    CRecSettingsProps* Config()
    {
        if (!config) {
            config = std::make_unique<CRecSettingsProps>();
            config->SetFolders(wxString::FromUTF8(folder), wxString::FromUTF8(folder));
            EXPECT_TRUE(config->Open(wxString::FromUTF8(folder + "/Config.xml"), "Korvel Vantyra", "3.4.0"));
        }
        return config.get();
    }

    // Opens the selection and waits until it is shown and has the keyboard.
    CGettingAreaWnd* Open(const RECT* initial, CPropsProvider* settings = nullptr)
    {
        EXPECT_TRUE(BeginAreaSelection(owner->GetSafeHwnd(), initial, settings));
        CGettingAreaWnd* window = CGettingAreaWnd::GetOpen();
        EXPECT_NE(window, nullptr);
        if (!window)
            return nullptr;
        EXPECT_TRUE(WaitViewable(window));
        EXPECT_TRUE(PumpUntil([window] { return wxWindow::FindFocus() == window->GetCanvas(); }, 5000));
        return window;
    }

    // Each step is handled before the next is sent: the toolkit would
    // otherwise merge the moves.
    void Drag(wxPoint from, wxPoint to)
    {
        input.MoveTo(from);
        EXPECT_TRUE(input.WaitHandled());
        input.Press();
        EXPECT_TRUE(input.WaitHandled());
        input.MoveTo((from + to) / 2);
        EXPECT_TRUE(input.WaitHandled());
        input.MoveTo(to);
        EXPECT_TRUE(input.WaitHandled());
        input.Release();
    }

    bool WaitClosed() { return PumpUntil([] { return !IsAreaSelectionOpen(); }, 5000); }

    CXInput input;
    std::unique_ptr<COwnerLog> owner;
    std::unique_ptr<CRecSettingsProps> config;
    std::string folder;
};

// Drawing from the bottom-right up to the top-left and pressing Return
// applies the drawn rectangle in screen coordinates, remembers it as
// RecentRect, and the next selection without a preset offers it.
TEST_F(AreaSelectionTest, DrawnRectangleIsAppliedAndRememberedAsRecentRect)
{
    CGettingAreaWnd* window = Open(nullptr, Config());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTracker() ? window->GetTracker()->GetNormalizedRect().IsEmpty() : true, true);

    Drag(wxPoint(301, 201), wxPoint(200, 150));
    const RECT drawn{200, 150, 301, 201};
    ASSERT_TRUE(PumpUntil([&] {
        return window->GetTracker() && SameRect(window->GetTracker()->GetNormalizedRect(), drawn) &&
               window->GetDragMode() == CGettingAreaWnd::kNoDrag;
    })) << (window->GetTracker() ? Text(window->GetTracker()->GetRect()) : "no tracker");
    EXPECT_EQ(owner->entries.size(), 0u);

    input.Key("Return");
    ASSERT_TRUE(PumpUntil([&] { return owner->Count(UWM_AREA_SELECTED) == 1; }));
    EXPECT_TRUE(WaitClosed());
    const RECT& area = ShellGlobals().selectedArea;
    EXPECT_EQ(owner->entries[0].lParam, reinterpret_cast<LPARAM>(&area));
    EXPECT_TRUE(SameRect(area, drawn)) << Text(area);
    EXPECT_TRUE(SameRect(Config()->GetRect(SettingId::kRecentRect, RECT{}), drawn));

    window = Open(nullptr, Config());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetTracker(), nullptr);
    EXPECT_TRUE(SameRect(window->GetTracker()->GetNormalizedRect(), drawn));
    // A second opening while one is open changes nothing.
    const RECT other{10, 10, 20, 20};
    EXPECT_TRUE(BeginAreaSelection(owner->GetSafeHwnd(), &other, nullptr));
    EXPECT_EQ(CGettingAreaWnd::GetOpen(), window);
    EXPECT_TRUE(SameRect(window->GetTracker()->GetNormalizedRect(), drawn));
}

// Escape reaches the selection through the input hooks while another window
// has the keyboard; Return there does not.
TEST_F(AreaSelectionTest, EscapeCancelsEvenWithTheKeyboardElsewhere)
{
    const RECT initial{100, 100, 400, 300};
    CGettingAreaWnd* window = Open(&initial);
    ASSERT_NE(window, nullptr);
    wxFrame* other = ColouredFrame(*wxWHITE, wxRect(1400, 100, 200, 100));
    ASSERT_TRUE(WaitViewable(other));
    ASSERT_TRUE(GiveFocusTo(other));
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() != window->GetCanvas(); }));

    input.Key("Return");
    ASSERT_TRUE(input.WaitHandled());
    EXPECT_TRUE(IsAreaSelectionOpen());
    input.Key("Escape");
    EXPECT_TRUE(PumpUntil([&] { return owner->Count(UWM_AREA_CANCELED) >= 1; }));
    EXPECT_TRUE(WaitClosed());
    EXPECT_EQ(owner->Count(UWM_AREA_SELECTED), 0);
    EXPECT_EQ(owner->entries[0].lParam, reinterpret_cast<LPARAM>(&ShellGlobals().selectedArea));
    other->Destroy();
}

// A double click inside the rectangle applies it; the preset rectangle
// handed in is taken as it is.
TEST_F(AreaSelectionTest, DoubleClickInsideAppliesThePreset)
{
    const RECT preset{300, 300, 500, 450};
    CGettingAreaWnd* window = Open(&preset);
    ASSERT_NE(window, nullptr);
    input.DoubleClick(wxPoint(400, 375));
    ASSERT_TRUE(PumpUntil([&] { return owner->Count(UWM_AREA_SELECTED) == 1; }));
    EXPECT_TRUE(SameRect(ShellGlobals().selectedArea, preset)) << Text(ShellGlobals().selectedArea);
    EXPECT_TRUE(WaitClosed());
}

// F5 and a click without a drag leave nothing to apply: Return then keeps
// the window open, and nothing is posted.
TEST_F(AreaSelectionTest, ResetAndEmptyClickLeaveNothingToApply)
{
    const RECT initial{100, 100, 400, 300};
    CGettingAreaWnd* window = Open(&initial);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->GetBar()->IsVisible());

    input.Key("F5");
    ASSERT_TRUE(PumpUntil([&] { return window->GetTracker() == nullptr; }));
    input.Key("Return");
    ASSERT_TRUE(input.WaitHandled());
    EXPECT_TRUE(IsAreaSelectionOpen());

    input.Click(wxPoint(900, 600));
    ASSERT_TRUE(PumpUntil([&] { return window->GetTracker() && window->GetDragMode() == CGettingAreaWnd::kNoDrag; }));
    EXPECT_TRUE(window->GetTracker()->GetNormalizedRect().IsEmpty());
    input.Key("Return");
    ASSERT_TRUE(input.WaitHandled());
    EXPECT_TRUE(IsAreaSelectionOpen());
    EXPECT_TRUE(owner->entries.empty());
}

// The bar's command is the one under the release: Apply pressed and released
// over Cancel cancels; released on the padding between buttons, nothing.
TEST_F(AreaSelectionTest, BarActsOnTheButtonUnderTheRelease)
{
    struct Case {
        const char* what;
        int releaseButton;  // -1: the gap right of Apply
        UINT expected;      // 0: nothing, the window stays open
    } cases[] = {{"padding", -1, 0}, {"cancel", CSelFloaty::kCancel, UWM_AREA_CANCELED}};
    for (const Case& c : cases) {
        const RECT initial{100, 100, 400, 300};
        CGettingAreaWnd* window = Open(&initial);
        ASSERT_NE(window, nullptr) << c.what;
        CSelFloaty* bar = window->GetBar();
        const RECT apply = bar->GetButtonRect(CSelFloaty::kApply);
        const RECT release = c.releaseButton >= 0 ? bar->GetButtonRect(c.releaseButton)
                                                  : RECT{apply.right + 1, apply.top, apply.right + 2, apply.bottom};
        input.MoveTo(wxPoint((apply.left + apply.right) / 2, (apply.top + apply.bottom) / 2));
        ASSERT_TRUE(input.WaitHandled());
        input.Press();
        ASSERT_TRUE(PumpUntil([&] { return bar->GetPressedButton() == CSelFloaty::kApply; })) << c.what;
        input.MoveTo(wxPoint((release.left + release.right) / 2, (release.top + release.bottom) / 2));
        ASSERT_TRUE(input.WaitHandled());
        input.Release();
        if (c.expected) {
            EXPECT_TRUE(PumpUntil([&] { return owner->Count(c.expected) == 1; })) << c.what;
            EXPECT_TRUE(WaitClosed()) << c.what;
        } else {
            ASSERT_TRUE(PumpUntil([&] { return bar->GetPressedButton() == CSelFloaty::kNone; })) << c.what;
            ASSERT_TRUE(input.WaitHandled());
            EXPECT_TRUE(IsAreaSelectionOpen()) << c.what;
            EXPECT_TRUE(owner->entries.empty()) << c.what;
            // The rectangle is still the one there was.
            EXPECT_TRUE(SameRect(window->GetTracker()->GetNormalizedRect(), initial)) << c.what;
            EndAreaSelection();
            EXPECT_TRUE(WaitClosed());
        }
    }
    EXPECT_EQ(owner->Count(UWM_AREA_SELECTED), 0);
}

// The right-click menu hides the magnifier and the bar, stays above the
// selection, and its items reach the selection.
TEST_F(AreaSelectionTest, ContextMenuCommandsReachTheSelection)
{
    const RECT initial{100, 100, 400, 300};
    CGettingAreaWnd* window = Open(&initial);
    ASSERT_NE(window, nullptr);
    input.MoveTo(wxPoint(800, 500));
    ASSERT_TRUE(input.WaitHandled());
    CUiScript script;
    bool hiddenWhileOpen = false;
    bool stillOnTop = false;
    // The menu opens right of and below the click; there the screen shows
    // the menu, not the dimmed picture, also after several of the
    // selection's raises.
    const wxColour dimmedBlack(DimChannel(0), DimChannel(0), DimChannel(0));
    auto menuOnTop = [&] { return !Near(PixelAt(wxPoint(830, 515)), dimmedBlack, 8); };
    unsigned long long shownAt = 0;
    script.Then("menu shown", [&] { return window->IsMenuOpen() && IsPopupMenuMapped() && menuOnTop(); },
                [&] {
                    shownAt = wxGetLocalTimeMillis().GetValue();
                    hiddenWhileOpen = !window->GetMagnifier()->IsVisible() && !window->GetBar()->IsVisible();
                })
        .Then("still on top after the selection raised itself",
              [&] { return wxGetLocalTimeMillis().GetValue() - shownAt > 350; },
              [&] {
                  stillOnTop = menuOnTop();
                  KeepPicture(GrabScreen(wxRect(600, 350, 500, 350)), "selection-menu");
                  input.Key("c");
              });
    script.Start();
    input.Click(wxPoint(800, 500), 3);
    EXPECT_TRUE(PumpUntil([&] { return owner->Count(UWM_AREA_CANCELED) == 1; }));
    EXPECT_EQ(script.Failure(), "");
    EXPECT_TRUE(hiddenWhileOpen);
    EXPECT_TRUE(stillOnTop);
    EXPECT_TRUE(WaitClosed());
}

// The picture is taken once at opening: a window that changes under the
// selection still shows as it was, dimmed outside the rectangle and bright
// inside it.
TEST_F(AreaSelectionTest, ShowsTheFrozenPictureDimmedOutsideTheRectangle)
{
    wxFrame* under = ColouredFrame(wxColour(255, 0, 0), wxRect(600, 400, 300, 200));
    ASSERT_TRUE(WaitViewable(under));
    ASSERT_TRUE(PumpUntil([] { return Near(PixelAt(wxPoint(750, 500)), wxColour(255, 0, 0)); }));

    const RECT initial{600, 400, 750, 600};
    CGettingAreaWnd* window = Open(&initial);
    ASSERT_NE(window, nullptr);
    under->SetBackgroundColour(wxColour(0, 0, 255));
    under->Refresh();
    under->Update();

    const wxColour dimmedRed(DimChannel(255), DimChannel(0), DimChannel(0));
    EXPECT_TRUE(PumpUntil([&] { return Near(PixelAt(wxPoint(825, 500)), dimmedRed); }))
        << PixelAt(wxPoint(825, 500)).GetAsString().utf8_string();
    EXPECT_TRUE(Near(PixelAt(wxPoint(675, 500)), wxColour(255, 0, 0)))
        << PixelAt(wxPoint(675, 500)).GetAsString().utf8_string();

    // A picture with the pointer over Apply, the tip shown.
    const RECT apply = window->GetBar()->GetButtonRect(CSelFloaty::kApply);
    input.MoveTo(wxPoint((apply.left + apply.right) / 2, (apply.top + apply.bottom) / 2));
    EXPECT_TRUE(PumpUntil([&] { return window->GetTip().IsShown(); }));
    ASSERT_TRUE(input.WaitHandled());
    KeepPicture(GrabScreen(wxRect(0, 0, 1920, 1080)), "selection");
    KeepPicture(GrabScreen(wxRect(1560, 820, 360, 260)).Scale(720, 520), "selection-bar");
    KeepPicture(GrabScreen(wxRect(580, 380, 200, 240)).Scale(600, 720), "selection-rect");
    under->Destroy();
}

}  // namespace
