/*
 * Tests popup dialogs in two ways. CalcPopupPosition is a pure function and is checked against a
 * table of anchors. The other tests drive real windows: each fixture shows an owner frame with an
 * anchor button, and Open creates a CTestPopup at that button and waits until the window manager
 * has finished with it. The tests then send synthetic input and check the key count, the destroy
 * flag and GetPopupChain.
 */
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include "foundation/ui/popup_dialog.h"
#include "tests/foundation/ui/ui_test_support.h"

using namespace uitest;

namespace {

TEST(PopupPosition, BelowAboveOrFallbackAndAlignment)
{
    const RECT work{0, 0, 1000, 800};
    const SIZE size{200, 100};
    struct Case {
        const char* what;
        RECT anchor;
        int orientation;
        RECT expected;
    };
    // Each case uses a 200×100 popup in a 1000×800 work area. For example, an anchor with bottom
    // 770 would put the popup's bottom at 870, past 800, so the popup goes above at top 650. With
    // anchor 60–740, below would end at 840 and above would start at −40, so it stays below.
    // Orientation 2 lines up the right edges: an anchor right of 120 would give a left of −80,
    // which is clamped to 0.
    const Case cases[] = {
        {"room below", {100, 100, 300, 120}, 1, {100, 120, 300, 220}},
        {"bottom of the work area: above", {100, 750, 300, 770}, 1, {100, 650, 300, 750}},
        {"room neither below nor above: below", {100, 60, 300, 740}, 1, {100, 740, 300, 840}},
        {"exactly room below", {100, 680, 300, 700}, 1, {100, 700, 300, 800}},
        {"left of the work area", {-50, 100, 100, 120}, 1, {0, 120, 200, 220}},
        {"beyond the right edge", {900, 100, 950, 120}, 1, {800, 120, 1000, 220}},
        {"right to left: right edges line up", {300, 100, 500, 120}, 2, {300, 120, 500, 220}},
        {"right to left, not left of the work area", {20, 100, 120, 120}, 2, {0, 120, 200, 220}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CalcPopupPosition(c.anchor, c.orientation, size, work), c.expected);
    }
}

// A popup with a label, a choice and a key counter.
class CTestPopup : public CPopupDlg {
public:
    wxChoice* choice = nullptr;
    int keys = 0;
    // This is null unless a test points it at a flag. The flag outlives the popup, so a test can
    // still read it after the window has been destroyed.
    bool* destroyed = nullptr;

protected:
    BOOL OnInitDialog() override
    {
        CPopupDlg::OnInitDialog();
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(this, wxID_ANY, "Press a key"), 0, wxALL, 10);
        choice = new wxChoice(this, wxID_ANY);
        choice->Append({"one", "two", "three"});
        choice->SetSelection(0);
        sizer->Add(choice, 0, wxALL | wxEXPAND, 10);
        SetSizerAndFit(sizer);
        // The hook counts the 'A' key code that a press of "a" produces. Skip lets normal key
        // handling go on.
        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
            if (e.GetKeyCode() == 'A')
                ++keys;
            e.Skip();
        });
        return TRUE;
    }
    void OnDestroyPopup() override
    {
        if (destroyed)
            *destroyed = true;
    }
};

class PopupTest : public CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(100, 100), wxSize(500, 400));
        auto* panel = new wxPanel(owner);
        button = new wxButton(panel, wxID_ANY, "Anchor", wxPoint(20, 20), wxSize(120, 30));
        owner->Show();
        ASSERT_TRUE(WaitViewable(owner));
    }
    RECT AnchorRect() const
    {
        wxRect r = button->GetScreenRect();
        return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
    }
    // The popup must be viewable and active, and pending input must be handled, before Open
    // returns. Otherwise the tests' clicks and keys could reach the window before the window
    // manager has finished showing it.
    CTestPopup* Open(wxWindow* parent, RECT anchor)
    {
        auto* popup = new CTestPopup;
        EXPECT_TRUE(popup->Create(parent, anchor));
        EXPECT_TRUE(WaitViewable(popup));
        EXPECT_TRUE(PumpUntil([&] { return popup->IsActive(); }));
        // Whatever the window manager made of the showing has arrived.
        CXInput input;
        EXPECT_TRUE(input.WaitHandled());
        return popup;
    }
    wxFrame* owner = nullptr;
    wxButton* button = nullptr;
};

}  // namespace

TEST_F(PopupTest, OpensBelowItsAnchorAndTakesKeys)
{
    CXInput input;
    CTestPopup* popup = Open(owner, AnchorRect());
    const RECT anchor = AnchorRect();
    EXPECT_EQ(popup->GetPosition(), wxPoint(anchor.left, anchor.bottom));
    // DoModal is expected to return IDCANCEL at once without closing the popup: the key sent
    // afterwards is still counted.
    EXPECT_EQ(popup->DoModal(), IDCANCEL);
    input.Key("a");
    EXPECT_TRUE(PumpUntil([&] { return popup->keys == 1; }));
    EXPECT_EQ(GetPopupChain().size(), 1u);
}

// A click inside keeps the chain; a click on another window closes both
// nested popups.
TEST_F(PopupTest, ClickOutsideClosesTheWholeChain)
{
    CXInput input;
    bool firstDestroyed = false, secondDestroyed = false;
    wxWeakRef<CTestPopup> first(Open(owner, AnchorRect()));
    first->destroyed = &firstDestroyed;
    const wxRect r = first->GetScreenRect();
    // The second popup is parented on the first and anchored to a 10-pixel square at its right
    // edge, so the two form a chain of two.
    wxWeakRef<CTestPopup> second(Open(first.get(), RECT{r.GetRight(), r.y, r.GetRight() + 10, r.y + 10}));
    second->destroyed = &secondDestroyed;
    ASSERT_EQ(GetPopupChain().size(), 2u);

    input.ClickClient(first.get(), wxPoint(5, 5));
    ASSERT_TRUE(input.WaitHandled());
    EXPECT_TRUE(first && second) << "a click inside the chain keeps it";
    EXPECT_EQ(GetPopupChain().size(), 2u);

    // This point lies inside the owner frame and outside both popups.
    input.ClickClient(owner, wxPoint(300, 300));
    EXPECT_TRUE(PumpUntil([&] { return !first && !second; }));
    EXPECT_TRUE(firstDestroyed);
    EXPECT_TRUE(secondDestroyed);
    EXPECT_TRUE(GetPopupChain().empty());
}

// Choosing from a dropped-down list inside the popup closes nothing.
TEST_F(PopupTest, DroppedDownChoiceClosesNothing)
{
    CXInput input;
    wxWeakRef<CTestPopup> popup(Open(owner, AnchorRect()));
    input.ClickWindow(popup->choice);
    ASSERT_TRUE(PumpUntil([] { return g_bPopupComboDropped == TRUE; }));
    ASSERT_TRUE(PumpUntil([] { return IsPopupMenuMapped(); })) << "the list never showed";
    // The list opens with the chosen row over the control: the next row is
    // one row lower.
    const wxRect c = popup->choice->GetScreenRect();
    // The control's height stands in for a row's height. Shifting the click down by that height
    // from the control's centre hits the second row, "two".
    input.Click(wxPoint(c.x + c.width / 2, c.y + c.height / 2 + c.height));
    ASSERT_TRUE(PumpUntil([&] { return popup && popup->choice->GetSelection() == 1; }));
    EXPECT_TRUE(PumpUntil([] { return g_bPopupComboDropped == FALSE; }));
    ASSERT_TRUE(input.WaitHandled());
    EXPECT_TRUE(popup) << "the popup stays open";
}

TEST_F(PopupTest, EscapeCancelsAndOwnerClosingTakesThePopup)
{
    CXInput input;
    wxWeakRef<CTestPopup> popup(Open(owner, AnchorRect()));
    input.Key("Escape");
    EXPECT_TRUE(PumpUntil([&] { return !popup; }));

    bool destroyed = false;
    wxWeakRef<CTestPopup> again(Open(owner, AnchorRect()));
    again->destroyed = &destroyed;
    // Destroying the owner must take the popup it owns with it. That runs OnDestroyPopup and
    // empties the chain.
    owner->Destroy();
    owner = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return !again; }));
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(GetPopupChain().empty());
}
