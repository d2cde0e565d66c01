/*
 * Tests the foundation UI controls in two ways. Pure layout helpers (meter bars and segments,
 * link-button sizing, tooltip placement) are called with fixed rectangles and their results
 * compared. Live controls are built on the panel of a frame that the ControlsTest fixture has
 * shown. Those are checked by pumping events, sending synthetic input through CXInput, and reading
 * pixels from the screen or from memory bitmaps. Small subclasses override protected hooks to
 * count redraws, record freed list records or supply tooltip text late, so the tests can watch
 * behaviour that is otherwise hidden.
 */
#include <vector>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

#include "foundation/ui/adv_list_box.h"
#include "foundation/ui/audio_meter.h"
#include "foundation/ui/image_list.h"
#include "foundation/ui/link_button.h"
#include "foundation/ui/page_book.h"
#include "foundation/ui/themed_combo.h"
#include "foundation/ui/tooltip.h"
#include "foundation/ui/visual_manager.h"
#include "foundation/ui/window_messages.h"
#include "platform/messages/msg_wnd.h"
#include "tests/foundation/ui/ui_test_support.h"

using namespace uitest;

namespace {

// Returns the pixel as an {r, g, b} vector so colours compare with EXPECT_EQ and print readably on
// failure; p must lie inside the image.
std::vector<int> Rgb(const wxImage& image, wxPoint p)
{
    return {image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y)};
}
// Same triple from a colour with alpha dropped, so theme colours compare directly with pixels read
// by the overload above.
std::vector<int> Rgb(const wxColour& c) { return {c.Red(), c.Green(), c.Blue()}; }

// ---- level meter --------------------------------------------------------

TEST(MeterGeometry, BarsAndSegments)
{
    // Worked layout for 200x20 with two bars: a 4-pixel margin gives length 200 - 8 = 192, each
    // bar is 5 thick, and the second starts at 4 + 5 + 2 = 11, leaving 4 pixels below it (11 + 5 +
    // 4 = 20).
    const CMeterBars wide = ComputeMeterBars(wxSize(200, 20), 2);
    EXPECT_FALSE(wide.vertical);
    EXPECT_EQ(wide.thickness, 5);
    EXPECT_EQ(wide.bars[0], wxRect(4, 4, 192, 5));
    EXPECT_EQ(wide.bars[1], wxRect(4, 11, 192, 5));
    const CMeterBars tall = ComputeMeterBars(wxSize(20, 200), 2);
    EXPECT_TRUE(tall.vertical);
    EXPECT_EQ(tall.bars[0], wxRect(4, 4, 5, 192));
    EXPECT_EQ(tall.bars[1], wxRect(11, 4, 5, 192));

    // Expected count of lit segments for a level, and the colour index of the first and last lit
    // segment; -1 marks colours that are unused because nothing lights.
    struct Case {
        double level;
        size_t segments;
        int firstColour, lastColour;
    };
    // Segments are 3 pixels plus one dark pixel, a pitch of 4, so 192 / 4 = 48 fit. Level 50
    // lights 24, 150 is held at the full 48, and 0 or -5 lights none. At level 50 the last colour
    // is 9, not 19, so colours follow a segment's place on the whole bar rather than the lit
    // share.
    const Case cases[] = {
        {100, 48, 0, 19}, {50, 24, 0, 9}, {150, 48, 0, 19}, {-5, 0, -1, -1}, {0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const auto segments = ComputeMeterSegments(wide.bars[0], false, c.level, 0, 100);
        ASSERT_EQ(segments.size(), c.segments);
        if (!segments.empty()) {
            EXPECT_EQ(segments.front().colour, c.firstColour);
            EXPECT_EQ(segments.back().colour, c.lastColour);
            // The first segment is 3 long and the full thickness of the bar; the second starts at
            // 4 + 3 + 1 = 8.
            EXPECT_EQ(segments.front().rect, wxRect(4, 4, 3, 5));
            EXPECT_EQ(segments[1].rect.x, 8) << "one dark pixel between segments";
        }
    }
    // Vertical bars light from the bottom.
    const auto up = ComputeMeterSegments(tall.bars[0], true, 100, 0, 100);
    ASSERT_EQ(up.size(), 48u);
    // On a vertical bar segment 0 is at the bottom: y = 4 + 192 - 3 = 193.
    EXPECT_EQ(up.front().rect, wxRect(4, 4 + 192 - 3, 5, 3));

    // A bar of 193 pixels has a partial 49th segment: it keeps the last
    // colour instead of reading past the table; a 1-pixel bar does not
    // divide by zero.
    const auto odd = ComputeMeterSegments(wxRect(0, 0, 193, 5), false, 100, 0, 100);
    ASSERT_EQ(odd.size(), 49u);
    EXPECT_EQ(odd.back().colour, 19);
    const auto tiny = ComputeMeterSegments(wxRect(0, 0, 1, 5), false, 100, 0, 100);
    ASSERT_EQ(tiny.size(), 1u);
    EXPECT_EQ(tiny[0].colour, 0);
}

// Counts RedrawBar calls so a test can tell which SetLevel calls cause a repaint; it still calls
// the base so the meter paints normally.
class CCountingMeter : public CAudioMeterCtrl {
public:
    using CAudioMeterCtrl::CAudioMeterCtrl;
    int redraws = 0;

protected:
    void RedrawBar(int channel) override
    {
        ++redraws;
        CAudioMeterCtrl::RedrawBar(channel);
    }
};

class ControlsTest : public CUiTest {
protected:
    // The frame is placed at a fixed screen spot, and the test waits until it is viewable so that
    // later screen grabs and synthetic input land on mapped windows.
    void SetUp() override
    {
        CUiTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(100, 100), wxSize(500, 400));
        panel = new wxPanel(frame);
        frame->Show();
        ASSERT_TRUE(WaitViewable(frame));
    }
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
};

TEST_F(ControlsTest, AMeterWithoutPixelsDrawsNothing)
{
    // Laid out at no size yet, and drawn into a picture of that size, which
    // is no picture at all.
    auto* meter = new CAudioMeterCtrl(panel, wxID_ANY, wxPoint(20, 20), wxSize(0, 0));
    // The indicators must exist before SetLevel or Draw are used.
    ASSERT_TRUE(meter->CreateIndicators());
    meter->SetLevel(0, 100);
    // A memory DC over a default-constructed bitmap is not OK; the test expects Draw to return on
    // it without failing.
    wxBitmap noPicture;
    wxMemoryDC nowhere(noPicture);
    ASSERT_FALSE(nowhere.IsOk());
    meter->Draw(nowhere);

    // On a real picture, a meter of no size leaves every pixel as it was.
    wxBitmap bitmap(8, 8);
    {
        // A white background makes any pixel the meter touched stand out in the loop below.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        meter->Draw(dc);
    }
    const wxImage image = bitmap.ConvertToImage();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(Rgb(image, wxPoint(x, y)), (std::vector<int>{255, 255, 255})) << x << "," << y;
}

TEST_F(ControlsTest, MeterRedrawsOnWholeHundredthsAndPaintsItsColours)
{
    auto* meter = new CCountingMeter(panel, wxID_ANY, wxPoint(20, 20), wxSize(200, 20));
    ASSERT_TRUE(meter->CreateIndicators());
    // 40.001 and 40.004 fall in the same whole hundredth (40.00), so the second call must not
    // redraw; 40.011 reaches 40.01 and redraws once.
    meter->SetLevel(0, 40.001);
    const int before = meter->redraws;
    meter->SetLevel(0, 40.004);
    EXPECT_EQ(meter->redraws, before);
    meter->SetLevel(0, 40.011);
    EXPECT_EQ(meter->redraws, before + 1);
    // The meter has bars 0 and 1 only, so channels 2 and -1 change nothing and trigger no redraw.
    meter->SetLevel(2, 50);
    meter->SetLevel(-1, 50);
    EXPECT_EQ(meter->redraws, before + 1) << "other channels are ignored";
    // A level above the range top reads back as 100.
    meter->SetLevel(1, 150);
    EXPECT_EQ(meter->GetLevel(1), 100);

    meter->SetLevel(0, 100);
    meter->SetLevel(1, 0);
    meter->Refresh();
    ASSERT_TRUE(WaitViewable(frame));
    // The picture once the meter has painted its first segment.
    wxImage shot;
    // Painting is asynchronous, so the test polls the screen. Pixel (5,6) lies inside segment 0 of
    // the upper bar, which spans x 4..6 and y 4..8.
    EXPECT_TRUE(PumpUntil([&] {
        shot = GrabScreen(ScreenRectOf(meter));
        return Rgb(shot, wxPoint(5, 6)) == std::vector<int>{55, 152, 70};
    })) << "segment 0 of the upper bar";
    // Segment 47 starts at x = 4 + 4 * 47 = 192; adding 1 samples inside it.
    EXPECT_EQ(Rgb(shot, wxPoint(4 + 4 * 47 + 1, 6)), (std::vector<int>{245, 70, 70})) << "segment 47";
    // y = 13 lies in the lower bar (y 11..15), which has no lit segments at level 0.
    EXPECT_NE(Rgb(shot, wxPoint(5, 13)), (std::vector<int>{55, 152, 70})) << "the lower bar is dark at level 0";
}

// ---- list box -----------------------------------------------------------

class CRecordingListBox : public CAdvListBox {
public:
    using CAdvListBox::CAdvListBox;
    // Frees the records here, while the object is still a CRecordingListBox, so the
    // OnDeleteItemData override runs; from a base destructor the call would reach the base
    // version.
    ~CRecordingListBox() override { DeleteAllItemData(); }
    // Optional log of freed records; when null, frees are not recorded.
    std::vector<std::pair<void*, CAdvListBoxRecord*>>* deleted = nullptr;

protected:
    void OnDeleteItemData(CAdvListBoxRecord* record) override
    {
        if (deleted)
            deleted->emplace_back(record->user, record);
    }
};

TEST_F(ControlsTest, ListRowHeightsFollowTheWrappedText)
{
    // SetItemInfo returns 0 for an existing row and -1 for an index outside 0..count-1 (here 5 and
    // -1 with two rows).
    auto* list = new CAdvListBox(panel, wxID_ANY, wxPoint(10, 10), wxSize(300, 300));
    list->AddString("short");
    list->AddString(wxString("a long text that wraps over several lines of the list ") + "and goes on and on");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(list->SetItemInfo(i, nullptr, 0, kInfoClearState), 0);
    EXPECT_EQ(list->SetItemInfo(5, nullptr, 0, kInfoPicture), -1) << "no such row";
    EXPECT_EQ(list->SetItemInfo(-1, nullptr, 0, kInfoPicture), -1);

    wxMemoryDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // Rows are measured with the default GUI font: a one-line row is its character height plus 4,
    // and a wrapped row is whole lines plus the same 4.
    const int line = dc.GetCharHeight();
    EXPECT_EQ(list->MeasureRow(0), line + 4);
    const wxCoord wrapped = list->MeasureRow(1);
    EXPECT_GE(wrapped, 2 * line + 4);
    EXPECT_EQ((wrapped - 4) % line, 0);

    // With pictures of 48 pixels, a one-line row is as high as its picture.
    wxImageList images(48, 48, true, 1);
    images.Add(wxBitmap(48, 48));
    list->SetImageList(&images);
    EXPECT_EQ(list->MeasureRow(0), 48 + 4);
    list->SetImageList(nullptr);
}

TEST_F(ControlsTest, GreyedRowIsGreyWithoutSelectionOrFocusAndSwallowsDoubleClicks)
{
    CXInput input;
    auto* list = new CAdvListBox(panel, wxID_ANY, wxPoint(10, 10), wxSize(300, 200));
    int parentDoubleClicks = 0;
    panel->Bind(wxEVT_LISTBOX_DCLICK, [&](wxCommandEvent&) { ++parentDoubleClicks; });
    list->AddString("greyed row");
    list->AddString("normal row");
    list->SetItemInfo(0, nullptr, 0, kInfoClearState);
    list->SetItemInfo(1, nullptr, 0, kInfoClearState);
    // Row 0 is greyed and then given both focus and selection, to show that greying overrides
    // both.
    list->SetRowGreyed(0, true);
    list->SetFocus();
    list->SetSelection(0);

    // Drawn into a bitmap: no highlight, grey text, no focus dots.
    const CModernVisualManager& look = CModernVisualManager::Get();
    const wxRect row(0, 0, 280, list->MeasureRow(0));
    wxBitmap bitmap(row.width, row.height);
    {
        wxMemoryDC dc(bitmap);
        // A red background exposes any pixel DrawRow leaves unpainted; the corner pixel must come
        // out as the window colour.
        dc.SetBackground(*wxRED_BRUSH);
        dc.Clear();
        list->DrawRow(dc, row, 0);
    }
    const wxImage picture = bitmap.ConvertToImage();
    const std::vector<int> window = Rgb(look.GetColour(ColorRole::Window));
    const std::vector<int> grey = Rgb(look.GetColour(ColorRole::GrayText));
    bool sawGrey = false;
    for (int y = 0; y < row.height; ++y)
        for (int x = 0; x < row.width; ++x) {
            const std::vector<int> p = Rgb(picture, wxPoint(x, y));
            EXPECT_NE(p, Rgb(look.GetColour(ColorRole::ActiveFrame))) << "no selection colour at " << x << "," << y;
            sawGrey |= p == grey;
        }
    EXPECT_TRUE(sawGrey);
    EXPECT_EQ(Rgb(picture, wxPoint(row.width - 1, 0)), window) << "no focus rectangle in the corner";

    ASSERT_TRUE(PumpUntil([&] { return IsPlaced(list); }));
    const int rowHeight = list->MeasureRow(0);
    // WaitHandled makes sure the double-click was processed before the count is read, so a count
    // of zero is meaningful. Row 1 is targeted at 1.5 row heights, which assumes both one-line
    // rows are the same height.
    input.DoubleClick(list->ClientToScreen(wxPoint(20, rowHeight / 2)));
    ASSERT_TRUE(input.WaitHandled());
    EXPECT_EQ(parentDoubleClicks, 0) << "a greyed row keeps its double-click";
    input.DoubleClick(list->ClientToScreen(wxPoint(20, rowHeight + rowHeight / 2)));
    EXPECT_TRUE(PumpUntil([&] { return parentDoubleClicks == 1; }));
}

TEST_F(ControlsTest, DestroyedListFreesEveryRecordLastRowFirst)
{
    std::vector<std::pair<void*, CAdvListBoxRecord*>> deleted;
    // The array only provides three distinct addresses for matching frees to rows.
    int users[3];
    auto* list = new CRecordingListBox(panel);
    list->deleted = &deleted;
    for (int i = 0; i < 3; ++i) {
        list->AddString(wxString::Format("row %d", i));
        list->SetItemInfo(i, &users[i], 0, kInfoUserPointer);
    }
    // This row has no record, so exactly three frees are expected.
    list->AddString("row without a record");
    // The test expects every free to have happened by the time Destroy returns.
    list->Destroy();
    ASSERT_EQ(deleted.size(), 3u);
    EXPECT_EQ(deleted[0].first, &users[2]);
    EXPECT_EQ(deleted[1].first, &users[1]);
    EXPECT_EQ(deleted[2].first, &users[0]);
}

// ---- link button and combo box -------------------------------------------

TEST_F(ControlsTest, APageIsLaidOutTheMomentItIsShown)
{
    auto* book = new CPageBook(panel, wxID_ANY);
    book->SetSize(10, 10, 300, 200);
    std::vector<wxButton*> rows;
    for (int i = 0; i < 3; ++i) {
        auto* page = new wxPanel(book);
        rows.push_back(new wxButton(page, wxID_ANY, "row", wxPoint(20, 30), wxSize(100, 30)));
        book->AddPage(page, wxString::Format("page %d", i));
    }
    book->ChangeSelection(0);
    // The first page must be placed before the rapid switching, so that later checks test the
    // switches rather than initial layout.
    ASSERT_TRUE(PumpUntil([&] { return IsPlaced(rows[0]); }));

    // A quick run of switches with no layout pass of the toolkit between
    // them: the page reached has its place and size, and so have its
    // controls, before any event is handled.
    book->ChangeSelection(1);
    book->ChangeSelection(2);
    // Checked before any event is pumped, so the placement must come from ChangeSelection itself.
    EXPECT_TRUE(IsPlaced(book->GetPage(2)));
    EXPECT_TRUE(IsPlaced(rows[2]));
    EXPECT_FALSE(book->GetPage(1)->IsShown());
    EXPECT_FALSE(book->GetPage(0)->IsShown());
    // And it stays so once the toolkit has made its own layout.
    ASSERT_TRUE(WaitPostsHandled());
    EXPECT_TRUE(IsPlaced(rows[2]));
}

TEST(LinkButtonSize, CentredSizeToContent)
{
    // The content 100x14 plus 6 padding gives 106x20. When centred, the left is 10 + (200 - 106) /
    // 2 = 57 and the top is 10 + (30 - 20) / 2 = 15. The two single-flag cases show the first flag
    // centres vertically and the second horizontally.
    EXPECT_EQ(ComputeSizeToContent(wxRect(10, 10, 200, 30), wxSize(100, 14), true, true), wxRect(57, 15, 106, 20));
    EXPECT_EQ(ComputeSizeToContent(wxRect(10, 10, 200, 30), wxSize(100, 14), false, false), wxRect(10, 10, 106, 20));
    EXPECT_EQ(ComputeSizeToContent(wxRect(10, 10, 200, 30), wxSize(100, 14), false, true), wxRect(57, 10, 106, 20));
}

TEST_F(ControlsTest, LinkButtonSizesToItsTextAndAnswersKeys)
{
    CXInput input;
    auto* link = new CLinkStyleButton(panel, wxID_ANY, "Show the recording", wxPoint(20, 20), wxSize(200, 30));
    int clicks = 0;
    link->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++clicks; });
    // The expected size comes from measuring the text in the underlined default GUI font, plus 6
    // pixels in each dimension; the position is left unchanged.
    wxClientDC dc(link);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Underlined());
    const wxSize text = dc.GetTextExtent("Show the recording");
    EXPECT_EQ(link->SizeToContent(false, false), text + wxSize(6, 6));
    EXPECT_EQ(link->GetPosition(), wxPoint(20, 20));

    ASSERT_TRUE(PumpUntil([&] { return IsPlaced(link); }));
    // The pointer is moved away first so the hover check starts from a known, non-hovered state.
    input.MoveTo(frame->ClientToScreen(wxPoint(400, 300)));
    ASSERT_TRUE(PumpUntil([&] { return !link->IsHovered(); }));
    EXPECT_FALSE(link->GetTextFont().GetUnderlined());
    input.MoveTo(link->ClientToScreen(wxPoint(5, 5)));
    EXPECT_TRUE(PumpUntil([&] { return link->IsHovered(); }));
    EXPECT_TRUE(link->GetTextFont().GetUnderlined()) << "underlined while the pointer is over it";
    input.MoveTo(frame->ClientToScreen(wxPoint(400, 300)));
    EXPECT_TRUE(PumpUntil([&] { return !link->IsHovered(); }));

    link->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return link->HasFocus(); }));
    // Both Return and space must each produce exactly one button event.
    input.Key("Return");
    EXPECT_TRUE(PumpUntil([&] { return clicks == 1; }));
    input.Key("space");
    EXPECT_TRUE(PumpUntil([&] { return clicks == 2; }));
}

TEST_F(ControlsTest, ComboBoxSortsWithoutRegardToCase)
{
    auto* combo = new CThemedComboBox(panel, wxID_ANY, true, wxPoint(20, 20), wxSize(200, -1));
    for (const char* text : {"b", "A", "c", "B2", "a1"})
        combo->AddString(text);
    std::vector<wxString> order;
    for (unsigned i = 0; i < combo->GetCount(); ++i)
        order.push_back(combo->GetString(i));
    // Case is ignored for ordering, and shorter prefixes come first: "A" before "a1", and "b"
    // before "B2".
    EXPECT_EQ(order, (std::vector<wxString>{"A", "a1", "b", "B2", "c"}));
    EXPECT_LT(CThemedComboBox::CompareItem("apple", "Banana"), 0);
    EXPECT_EQ(CThemedComboBox::CompareItem("ABC", "abc"), 0);
}

// ---- tooltip ------------------------------------------------------------

TEST(ToolTipPlacement, OutsideTheMainWindowStartsAtTheCursor)
{
    // Only the horizontal span 500..800 and the vertical span 100..160 matter in the cases below.
    const wxRect main(500, 100, 300, 60);  // right edge at 800
    wxPoint moved;
    // No move is made when the tip lies within the main window or when no main window is given.
    EXPECT_FALSE(PlaceToolTip(wxRect(520, 120, 100, 20), &main, 530, &moved)) << "inside: left alone";
    EXPECT_FALSE(PlaceToolTip(wxRect(20, 120, 100, 20), nullptr, 30, &moved)) << "no main window yet";
    // Outside the main window the tip moves to the cursor x and keeps its own y.
    ASSERT_TRUE(PlaceToolTip(wxRect(100, 400, 120, 20), &main, 130, &moved));
    EXPECT_EQ(moved, wxPoint(130, 400)) << "cursor x, same height";
    // Began left of the main window, would pass its right edge: 4 inside it.
    ASSERT_TRUE(PlaceToolTip(wxRect(400, 170, 200, 20), &main, 750, &moved));
    EXPECT_EQ(moved, wxPoint(800 - 200 - 4, 170));
    // Began right of its left edge: only moved to the cursor.
    ASSERT_TRUE(PlaceToolTip(wxRect(600, 170, 200, 20), &main, 750, &moved));
    EXPECT_EQ(moved, wxPoint(750, 170));
}

TEST_F(ControlsTest, ToolTipShowsOnHoverAndHidesOnLeave)
{
    CXInput input;
    auto* button = new wxButton(panel, wxID_ANY, "Record", wxPoint(50, 50), wxSize(120, 34));
    CAppToolTipCtrl tips;
    tips.SetDelay(200);
    tips.AddTool(button, "Start a recording");
    ASSERT_TRUE(PumpUntil([&] { return IsPlaced(button); }));
    // The pointer is moved away first so that moving onto the button is a fresh enter.
    input.MoveTo(frame->ClientToScreen(wxPoint(400, 300)));
    ASSERT_TRUE(input.WaitHandled());
    input.MoveTo(button->ClientToScreen(wxPoint(10, 10)));
    ASSERT_TRUE(PumpUntil([&] { return tips.GetTipWindow() && IsWindowViewable(tips.GetTipWindow()); }));
    EXPECT_EQ(tips.GetShownText(), "Start a recording");
    const wxRect tip = tips.GetTipWindow()->GetScreenRect();
    EXPECT_GT(tip.y, button->ClientToScreen(wxPoint(10, 10)).y) << "below the pointer";
    input.MoveTo(frame->ClientToScreen(wxPoint(400, 300)));
    // Leaving the button destroys the tip window, so the pointer becomes null.
    EXPECT_TRUE(PumpUntil([&] { return tips.GetTipWindow() == nullptr; }));
}

// A tip whose text is read later (as a recording's is) shows when the text
// comes only while it is still due: a press in between cancels it, so that
// it cannot come up late where the user clicks next.
class CLateTextTips : public CAppToolTipCtrl {
public:
    using CAppToolTipCtrl::IsTipDue;
    // Shows the tip only if hovering has already made it due; otherwise the text just waits for
    // the next hover.
    void TextArrived()
    {
        m_ready = true;
        if (IsTipDue())
            ShowTip();
    }
    void TextGone() { m_ready = false; }

protected:
    // Text comes only from here: AddTool receives an empty string, and this returns empty until
    // TextArrived is called.
    wxString GetToolText(wxWindow*) override { return m_ready ? wxString("Take 1") : wxString(); }

private:
    bool m_ready = false;
};

TEST_F(ControlsTest, ALateTipShowsOnlyWhenNoPressCameBeforeItsText)
{
    CXInput input;
    auto* button = new wxButton(panel, wxID_ANY, "Record", wxPoint(50, 50), wxSize(120, 34));
    CLateTextTips tips;
    tips.SetDelay(100);
    tips.AddTool(button, wxString());
    ASSERT_TRUE(PumpUntil([&] { return IsPlaced(button); }));
    const wxPoint away = frame->ClientToScreen(wxPoint(400, 300)), on = button->ClientToScreen(wxPoint(10, 10));

    input.MoveTo(away);
    ASSERT_TRUE(input.WaitHandled());
    input.MoveTo(on);
    // The tip is due, but no window opens because there is no text yet.
    ASSERT_TRUE(PumpUntil([&] { return tips.IsTipDue(); }));
    EXPECT_EQ(tips.GetTipWindow(), nullptr);
    tips.TextArrived();
    ASSERT_NE(tips.GetTipWindow(), nullptr);
    // Showing the tip clears its due state.
    EXPECT_FALSE(tips.IsTipDue());

    // The text is removed before leaving, so the next hover again has a due tip with no text.
    tips.TextGone();
    input.MoveTo(away);
    ASSERT_TRUE(PumpUntil([&] { return tips.GetTipWindow() == nullptr; }));
    input.MoveTo(on);
    ASSERT_TRUE(PumpUntil([&] { return tips.IsTipDue(); }));
    // A click while the tip is due cancels it, so text arriving afterwards shows nothing.
    input.Click(on);
    ASSERT_TRUE(input.WaitHandled());
    EXPECT_FALSE(tips.IsTipDue());
    tips.TextArrived();
    EXPECT_EQ(tips.GetTipWindow(), nullptr);
}

// Installing a scheme colours the property list and the grid of every open
// window; own panels take the scheme's face.
TEST_F(ControlsTest, InstallColoursPropertyListsAndGrids)
{
    auto* properties = new wxPropertyGrid(panel, wxID_ANY, wxPoint(10, 10), wxSize(200, 150));
    properties->Append(new wxStringProperty("Recording Folder", wxPG_LABEL, "/home/u/Videos"));
    auto* grid = new wxGrid(panel, wxID_ANY, wxPoint(220, 10), wxSize(250, 150));
    grid->CreateGrid(3, 2);
    // The arguments are passed through as given; the pixel values expected below belong to this
    // scheme.
    CModernVisualManager::Install(2, 3);
    CModernVisualManager& look = CModernVisualManager::Get();
    EXPECT_EQ(Rgb(properties->GetCellTextColour()), (std::vector<int>{64, 64, 64}));
    EXPECT_EQ(Rgb(properties->GetCaptionBackgroundColour()), (std::vector<int>{244, 244, 244}));
    EXPECT_EQ(Rgb(properties->GetSelectionBackgroundColour()), Rgb(look.GetColour(ColorRole::Selection)));
    EXPECT_EQ(grid->GetSelectionBackground().Blue(), 129) << "the Lime tint";
    EXPECT_EQ(Rgb(grid->GetSelectionForeground()), Rgb(*wxBLACK)) << "dark text on the pale tint";
    EXPECT_EQ(Rgb(panel->GetBackgroundColour()), Rgb(look.GetColour(ColorRole::Face)));
    // The panel must follow a second install too. Its colour is read after this call, so it is
    // compared with the Face colour of the newly installed scheme.
    CModernVisualManager::Install(0, 0);
    EXPECT_EQ(Rgb(panel->GetBackgroundColour()), Rgb(look.GetColour(ColorRole::Face)));
}

// ---- window tree and image lists ----------------------------------------

// A panel that is a message target and notes its name when the message
// arrives.
class CListeningPanel : public wxPanel, public CMsgWnd {
public:
    CListeningPanel(wxWindow* parent, std::string name, std::vector<std::string>& log) : wxPanel(parent)
    {
        // The handle is created before the handler is registered, and the destructor releases it.
        CreateHandle();
        OnMessage(kTestMessage, [this, name = std::move(name), &log](WPARAM, LPARAM) {
            log.push_back(name);
            return LRESULT{0};
        });
    }
    ~CListeningPanel() override { DestroyHandle(); }
    // A private message id in the user range, so no toolkit message is confused with it.
    static constexpr UINT kTestMessage = WM_USER + 77;
};

// Children are created bottom to top, so the last one is on top. Hidden B
// and everything in it hear nothing; a child that is no message target is
// still walked into.
TEST_F(ControlsTest, MessageGoesToShownChildrenTopFirstAndDepthFirst)
{
    std::vector<std::string> log;
    auto* a = new CListeningPanel(panel, "A", log);
    new CListeningPanel(a, "A1", log);
    new CListeningPanel(a, "A2", log);
    (new CListeningPanel(a, "A3", log))->Hide();
    auto* b = new CListeningPanel(panel, "B", log);
    new CListeningPanel(b, "B1", log);
    b->Hide();
    auto* plain = new wxPanel(panel);
    new CListeningPanel(plain, "P1", log);
    new CListeningPanel(panel, "C", log);

    // Without recursion only direct, shown children hear it, the topmost first: C, then A. B is
    // hidden, and the plain panel is no target, so its child P1 is not reached.
    SendMessageToVisibleChildren(panel, CListeningPanel::kTestMessage, 0, 0, FALSE);
    EXPECT_EQ(log, (std::vector<std::string>{"C", "A"}));
    log.clear();
    SendMessageToVisibleChildren(panel, CListeningPanel::kTestMessage, 0, 0, TRUE);
    // With recursion each shown child is handled before its own children, top first: A before A2
    // and A1, while hidden A3 is skipped. P1 is reached through the plain panel.
    EXPECT_EQ(log, (std::vector<std::string>{"C", "P1", "A", "A2", "A1"}));
}

TEST(ImageListFromResource, SquareImagesCutFromTheStrip)
{
    struct Case {
        UINT id;
        BOOL ok;
        int count;
        int side;
    };
    const Case cases[] = {
        {233, TRUE, 8, 16},   // a BITMAP strip of eight
        {297, TRUE, 25, 16},  // a PNG strip of 25
        {128, FALSE, 0, 0},   // an icon is neither picture kind
        {9999, FALSE, 0, 0},  // missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The list starts with one 4x4 image. The expected counts equal the strip length alone, so
        // a successful load leaves only the cut squares.
        wxImageList list(4, 4);
        list.Add(wxBitmap(4, 4));
        // Starts at -1 so the check can see that the size is written even on failure, where it is
        // 0.
        SIZE size{-1, -1};
        const BOOL ok = AddBitmapToImageList(c.id, list, &size);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(size.cx, c.side);
        EXPECT_EQ(size.cy, c.side);
        if (ok) {
            EXPECT_EQ(list.GetImageCount(), c.count);
        }
    }
}

}  // namespace
