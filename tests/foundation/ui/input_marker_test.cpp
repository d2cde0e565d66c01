// The marker that the "nothing happened" checks of the UI tests wait for:
// it must come back only after the input sent before it has been handled,
// also for clicks that the window manager holds until it has seen them.

#include <wx/frame.h>
#include <wx/panel.h>

#include "tests/foundation/ui/ui_test_support.h"

using namespace uitest;

namespace {

class InputMarkerTest : public CUiTestWithMainWindow {};

TEST_F(InputMarkerTest, ComesBackOnlyAfterTheInputBeforeItWasHandled)
{
    CXInput input;
    int presses = 0, keys = 0;
    auto* panel = new wxPanel(main);
    panel->SetSize(main->GetClientSize());
    // A second click soon after the first is a double click to the toolkit.
    const auto pressed = [&](wxMouseEvent& event) {
        ++presses;
        event.Skip();
    };
    panel->Bind(wxEVT_LEFT_DOWN, pressed);
    panel->Bind(wxEVT_LEFT_DCLICK, pressed);
    panel->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
        ++keys;
        event.Skip();
    });
    ASSERT_TRUE(PumpUntil([&] { return IsPlaced(panel); }));
    panel->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == panel; }));

    // Clicks on the frame, which the window manager manages, and keys.
    for (int round = 1; round <= 20; ++round) {
        input.ClickClient(panel, wxPoint(20 + round, 20));
        input.Key("a");
        ASSERT_TRUE(input.WaitHandled());
        ASSERT_EQ(presses, round);
        ASSERT_EQ(keys, round);
    }
}

}  // namespace
