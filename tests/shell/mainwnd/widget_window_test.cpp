// The record widget as real windows on the test display, driven through
// XTest: the button strips, the status display (its digits read back from
// the screen, its areas and clicks), the frame's caption buttons, the state
// switching with the blinking digits, dragging, and sliding away to a
// screen edge and back. Pictures of each state go to the build folder.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "foundation/desktop/monitors.h"
#include "foundation/ui/kit_images.h"
#include "foundation/ui/visual_manager.h"
#include "platform/metrics/system_metrics.h"
#include "platform/messages/messages.h"
#include "platform/x11/monitors.h"
#include "settings/model/app_prop.h"
#include "settings/model/leaf_props.h"
#include "settings/model/props_provider.h"
#include "settings/model/settings_messages.h"
#include "shell/app/command_ids.h"
#include "shell/mainwnd/widget_commands.h"
#include "settings/model/settings_props.h"
#include "shell/mainwnd/profile_button.h"
#include "shell/mainwnd/widget_frame.h"
#include "tests/foundation/ui/ui_test_support.h"
#include "tests/support/retry.h"

using namespace uitest;

wxPoint ServerPosition(unsigned long xid);

namespace {

// A top-level window of the message layer that records the commands it gets.
class CCommandSink : public wxFrame, public CMsgWnd {
public:
    CCommandSink()
        : wxFrame(nullptr, wxID_ANY, "sink", wxPoint(400, 300), wxSize(300, 120), wxBORDER_NONE | wxSTAY_ON_TOP)
    {
        CreateHandle();
        // A frame stretches a lone child over its client area: the
        // controls under test sit on a panel instead.
        panel = new wxPanel(this);
        OnCommandRange(1, 0xFFFF, [this](UINT id) { commands.push_back(id); });
    }
    ~CCommandSink() override { DestroyHandle(); }
    void Disable(UINT id, bool disabled)
    {
        OnUpdateCommand(id, [disabled](CCmdUI& ui) { ui.Enable(!disabled); });
    }

    std::vector<UINT> commands;
    wxPanel* panel = nullptr;
};

// The click settings of the status display.
class CClickSettings : public CPropsProvider {
public:
    CClickSettings()
    {
        // In a group, as the real trees declare them: the provider holds one
        // reference to each setting it maps, which a group keeps alive.
        auto* group = new CAppPropGroup(this, "Widget", SettingId{1}, wxString());
        AddProp(new CBoolProp(this, "Record the sound", SettingId::kRecordSound, FALSE, wxString()), group);
        AddProp(new CBoolProp(this, "Auto-Pan", SettingId::kAutoPan, FALSE, wxString()), group);
        auto* area = new CAppProp(this, "Recording Area", SettingId::kRecordingArea, CPropValue::Text("Full Screen"), wxString());
        area->AddOption("Full Screen");
        area->AddOption("Rectangular Area");
        AddProp(area, group);
        AddProp(group);
    }
};

// The main window as the record widget's frame sees it: it takes the
// frame's commands.
class CTestWidget : public CWidgetFrame {
public:
    CTestWidget() { OnCommandRange(1, 0xFFFF, [this](UINT id) { commands.push_back(id); }); }
    void FloatAt(int x, int y)
    {
        const wxSize size = GetSize();
        m_rcFloat = RECT{x, y, x + size.x, y + size.y};
        Float(FALSE);
    }
    std::vector<UINT> commands;
};

// Reads the seven-segment character of cell i from a picture of the
// control: each segment is lit when the middle of its stroke is bright.
wxChar ReadDigit(const wxImage& picture, const CTimeDigitIndicator& indicator, int cell)
{
    static const int kDigits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const wxRect2DDouble box = indicator.DigitBox(cell);
    const double t = indicator.SegmentThickness(cell);
    const double cx = box.m_x + box.m_width / 2, top = box.m_y + t / 2, bottom = box.m_y + box.m_height - t / 2;
    const double mid = box.m_y + box.m_height / 2, left = box.m_x + t / 2, right = box.m_x + box.m_width - t / 2;
    const wxPoint2DDouble probes[7] = {{cx, top},          {right, (top + mid) / 2}, {right, (mid + bottom) / 2},
                                       {cx, bottom},       {left, (mid + bottom) / 2}, {left, (top + mid) / 2},
                                       {cx, mid}};
    int lit = 0;
    for (int s = 0; s < 7; ++s) {
        const int x = static_cast<int>(probes[s].m_x), y = static_cast<int>(probes[s].m_y);
        if (x >= 0 && y >= 0 && x < picture.GetWidth() && y < picture.GetHeight() && picture.GetGreen(x, y) > 110)
            lit |= 1 << s;
    }
    for (int d = 0; d < 10; ++d) {
        if (kDigits[d] == lit)
            return static_cast<wxChar>('0' + d);
    }
    return lit == 0 ? ' ' : '?';
}

// The eight time cells as read from the picture, leftmost first.
wxString ReadTime(const wxImage& picture, const CTimeDigitIndicator& indicator)
{
    wxString text;
    for (int cell = 8; cell >= 1; --cell)
        text += (cell == 3 || cell == 6) ? wxChar('.') : ReadDigit(picture, indicator, cell);
    return text;
}

class WidgetWindowTest : public CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);  // the pictures are saved as PNG
    }

    void TearDown() override
    {
        if (widget)
            widget->DestroyBar();
        if (sink)
            sink->Destroy();
        widget = nullptr;
        sink = nullptr;
        EXPECT_TRUE(WaitPostsHandled());
        CUiTest::TearDown();
    }

    // The widget floating at (x, y), shown without taking the focus (an
    // active widget counts as hovered and never slides away).
    CTestWidget* MakeWidget(int x, int y, BOOL autoHide)
    {
        widget = new CTestWidget;
        EXPECT_TRUE(widget->CreateBar("Widget", RECT{x, y, x + 250, y + 250}, nullptr));
        widget->LoadBarState();
        widget->SetAutoHide(autoHide);
        widget->ShowBar(TRUE, TRUE);
        EXPECT_TRUE(WaitViewable(widget));
        widget->FloatAt(x, y);
        // The toolkit takes the move at once but makes it on the server in
        // its next layout pass: points are aimed from the server's place.
        EXPECT_TRUE(PumpUntil([&] {
            return widget->GetScreenPosition() == wxPoint(x, y) && ServerRectOf(widget).GetPosition() == wxPoint(x, y) &&
                   IsPlaced(widget->Widget().GetIndicator());
        })) << widget->GetScreenPosition().x << "," << widget->GetScreenPosition().y << " on the server "
            << ServerRectOf(widget).x << "," << ServerRectOf(widget).y;
        return widget;
    }

    // Rests the pointer on the point until the condition holds. The toolkit
    // hands the program no motion for the move that brings the pointer into
    // a window (only the entry), nor for the first move after a button's
    // release, so the pointer comes in a pixel beside the point and then
    // moves onto it, as a hand on a mouse does. Each attempt waits until
    // this thread has handled the moves: a second attempt is made only when
    // they came and the condition still failed, never for a slow machine.
    bool HoverUntil(wxPoint point, const std::function<bool()>& condition)
    {
        return testretry::RepeatUntil(
            "rest the pointer at " + std::to_string(point.x) + "," + std::to_string(point.y), 5,
            [&](int attempt) {
                input.MoveTo(point + wxPoint(attempt % 2 == 0 ? 1 : -1, 0));
                input.WaitHandled();
                input.MoveTo(point);
            },
            [&] { return input.WaitHandled() && PumpUntil(condition, 500); });
    }

    CTestWidget* widget = nullptr;
    CCommandSink* sink = nullptr;
    CXInput input;
};

// --- the button strip ------------------------------------------------------

TEST_F(WidgetWindowTest, StripFiresOnlyWhenReleasedOverThePressedItem)
{
    sink = new CCommandSink;
    auto* strip = new CButtonsMenuCtrl;
    strip->AddItem(ID_RECORD_START, 0);
    strip->AddItem(ID_SHOW_OPTIONS, 1);
    strip->AddItem(ID_SHOW_HISTORY, 2);
    ASSERT_TRUE(strip->Create(sink->panel, 110, wxRect(10, 10, 90, 30), true));
    sink->Show();
    ASSERT_TRUE(WaitViewable(sink));
    ASSERT_TRUE(PumpUntil([&] { return IsPlaced(strip); }));
    const wxPoint origin = strip->GetScreenPosition();
    auto at = [&](int x) { return wxPoint(origin.x + x, origin.y + 15); };

    ASSERT_TRUE(HoverUntil(at(15), [&] { return strip->GetHotItem() == 0; }));
    input.Click(at(15));
    ASSERT_TRUE(PumpUntil([&] { return sink->commands.size() == 1; }));
    EXPECT_EQ(sink->commands[0], ID_RECORD_START);

    // Pressed on the first item, released on the second: nothing.
    input.MoveTo(at(15));
    input.Press();
    ASSERT_TRUE(PumpUntil([&] { return strip->GetPressedItem() == 0; }));
    ASSERT_TRUE(HoverUntil(at(45), [&] { return strip->GetHotItem() == -1; }));  // only the pressed item lights
    input.Release();
    ASSERT_TRUE(PumpUntil([&] { return strip->GetPressedItem() == -1; }));
    ASSERT_TRUE(input.WaitHandled());
    EXPECT_EQ(sink->commands.size(), 1u);

    // Moving back onto it before the release fires it.
    input.MoveTo(at(75));
    input.Press();
    ASSERT_TRUE(PumpUntil([&] { return strip->GetPressedItem() == 2; }));
    ASSERT_TRUE(HoverUntil(at(15), [&] { return strip->GetHotItem() == -1; }));
    ASSERT_TRUE(HoverUntil(at(76), [&] { return strip->GetHotItem() == 2; }));
    input.Release();
    ASSERT_TRUE(PumpUntil([&] { return sink->commands.size() == 2; }));
    EXPECT_EQ(sink->commands[1], ID_SHOW_HISTORY);

    // Navigation keys pick items by position; one past the last is not handled.
    EXPECT_TRUE(strip->HandleKey(WXK_LEFT));
    ASSERT_TRUE(PumpUntil([&] { return sink->commands.size() == 3; }));
    EXPECT_EQ(sink->commands[2], ID_SHOW_HISTORY);
    EXPECT_FALSE(strip->HandleKey(WXK_PAGEUP));

    // Right and middle presses do nothing.
    input.Click(at(15), 3);
    ASSERT_TRUE(input.WaitHandled());
    input.Click(at(15), 2);
    ASSERT_TRUE(input.WaitHandled());
    EXPECT_EQ(sink->commands.size(), 3u);
}

TEST_F(WidgetWindowTest, DisabledItemNeitherLightsNorFiresAndIsFaded)
{
    sink = new CCommandSink;
    auto* strip = new CButtonsMenuCtrl;
    strip->AddItem(ID_RECORD_PAUSE, 0);
    strip->AddItem(ID_RECORD_STOP, 1);
    ASSERT_TRUE(strip->Create(sink->panel, 111, wxRect(10, 10, 96, 40), true));
    strip->SetImages(LoadResourceBitmap(GetMenuStripResource(WidgetState::Recording, 24)), 24);
    sink->Disable(ID_RECORD_STOP, true);
    SendMessage(strip->GetSafeHwnd(), WM_IDLEUPDATECMDUI, TRUE, 0);
    sink->Show();
    ASSERT_TRUE(WaitViewable(sink));
    ASSERT_TRUE(PumpUntil([&] { return IsPlaced(strip); }));
    EXPECT_TRUE(strip->GetItems()[1].disabled);
    EXPECT_FALSE(strip->GetItems()[0].disabled);

    const wxPoint origin = strip->GetScreenPosition();
    input.MoveTo(wxPoint(origin.x + 72, origin.y + 20));
    ASSERT_TRUE(input.WaitHandled());
    EXPECT_EQ(strip->GetHotItem(), -1);
    input.Click(wxPoint(origin.x + 72, origin.y + 20));
    ASSERT_TRUE(input.WaitHandled());
    EXPECT_TRUE(sink->commands.empty());

    // The disabled picture is paler: less contrast against the ground than
    // the enabled one.
    input.MoveTo(wxPoint(origin.x + 200, origin.y + 200));
    strip->Refresh();
    ASSERT_TRUE(input.WaitHandled());
    auto contrast = [&](int cellLeft) {
        const wxImage cell = GrabScreen(wxRect(origin.x + cellLeft + 6, origin.y + 6, 36, 28));
        int darkest = 255;
        for (int y = 0; y < cell.GetHeight(); ++y)
            for (int x = 0; x < cell.GetWidth(); ++x)
                darkest = std::min(darkest, (cell.GetRed(x, y) + cell.GetGreen(x, y) + cell.GetBlue(x, y)) / 3);
        return 255 - darkest;
    };
    const int disabledContrast = contrast(48);

    // Enabled again: drawn in full at once, and it fires.
    sink->Disable(ID_RECORD_STOP, false);
    strip->UpdateCommandStates();
    EXPECT_FALSE(strip->GetItems()[1].disabled);
    EXPECT_LT(disabledContrast, contrast(48) * 0.75);
    ASSERT_TRUE(HoverUntil(wxPoint(origin.x + 72, origin.y + 20), [&] { return strip->GetHotItem() == 1; }));
    input.Click(wxPoint(origin.x + 72, origin.y + 20));
    ASSERT_TRUE(PumpUntil([&] { return sink->commands.size() == 1; }));
    EXPECT_EQ(sink->commands[0], ID_RECORD_STOP);
}

// --- tips --------------------------------------------------------------------

// The pointer comes to rest on the point; the place of the one tip that
// then stands on the screen, or an empty rectangle when none comes.
wxRect RestForTip(CXInput& input, wxPoint point)
{
    input.MoveTo(wxPoint(1000, 900));
    EXPECT_TRUE(PumpUntil([] { return MappedTipRects().empty(); }));
    input.MoveTo(point - wxPoint(2, 0));
    input.WaitHandled();
    input.MoveTo(point);
    input.WaitHandled();
    wxRect tip;
    PumpUntil([&] {
        const std::vector<wxRect> tips = MappedTipRects();
        if (tips.size() == 1)
            tip = tips[0];
        return tips.size() == 1;
    });
    return tip;
}

TEST_F(WidgetWindowTest, EachItemsTipStandsByItsOwnButton)
{
    CTestWidget* w = MakeWidget(600, 300, FALSE);
    CRecordWidget& rw = w->Widget();
    rw.SetMenuLabels([](UINT id) -> wxString {
        return id == ID_RECORD_START ? "Record (F10)" : id == ID_SHOW_OPTIONS ? "Show Options" : "Show Record History";
    });
    CButtonsMenuCtrl* strip = rw.GetMenu(WidgetState::Idle);
    const int cell = strip->GetClientSize().x / 3;
    const auto itemPoint = [&](int i) {
        return strip->GetScreenPosition() + wxPoint(cell * i + cell / 2, strip->GetClientSize().y / 2);
    };
    // The tip of each item in turn, the pointer going straight from one to
    // the next along the strip.
    ASSERT_FALSE(RestForTip(input, itemPoint(0)).IsEmpty()) << "no tip came";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(strip->GetItems()[i].toolTip.utf8_string());
        const wxPoint at = itemPoint(i);
        input.MoveTo(at - wxPoint(2, 0));
        input.MoveTo(at);
        ASSERT_TRUE(input.WaitHandled());
        // Below the pointer, starting on the item it rests on.
        const int left = strip->GetScreenPosition().x + cell * i;
        std::vector<wxRect> tips;
        EXPECT_TRUE(PumpUntil(
            [&] {
                tips = MappedTipRects();
                return tips.size() == 1 && left <= tips[0].x && tips[0].x < left + cell && tips[0].y > at.y;
            },
            3000))
            << "pointer at " << at.x << "," << at.y << "; "
            << (tips.empty() ? std::string("no tip")
                             : wxString::Format("a tip at %d,%d %dx%d", tips[0].x, tips[0].y, tips[0].width, tips[0].height)
                                   .utf8_string());
    }
    input.MoveTo(wxPoint(1000, 900));
}

// A tip shown when a menu opens goes, and one due then never comes over it;
// after the menu the tips come back.
TEST_F(WidgetWindowTest, NoTipStandsOverAnOpenMenu)
{
    CTestWidget* w = MakeWidget(600, 300, FALSE);
    CRecordWidget& rw = w->Widget();
    rw.SetMenuLabels([](UINT id) { return wxString::Format("Command %u", id); });
    // The right-click menu of a widget without a tray.
    w->Bind(wxEVT_CONTEXT_MENU, [w](wxContextMenuEvent&) {
        wxMenu menu;
        menu.Append(ID_RECORD_START, "Record");
        menu.Append(ID_SHOW_OPTIONS, "Show Options");
        const wxPoint at = wxGetMousePosition();
        TrackPopupMenuReturnCmd(w, menu, POINT{at.x, at.y});
    });
    CTimeDigitIndicatorCtrl* display = rw.GetIndicator();
    const wxRect2DDouble area = display->Indicator().AreaRect(IndicatorArea::Profile);
    const wxPoint profile = display->GetScreenPosition() + wxPoint(static_cast<int>(area.m_x + area.m_width / 2),
                                                                  static_cast<int>(area.m_y + area.m_height / 2));
    const wxRect2DDouble soundArea = display->Indicator().AreaRect(IndicatorArea::Sound);
    const wxPoint sound = display->GetScreenPosition() + wxPoint(static_cast<int>(soundArea.m_x + soundArea.m_width / 2),
                                                                static_cast<int>(soundArea.m_y + soundArea.m_height / 2));
    const struct {
        const char* when;
        wxPoint restFirst;  // where a tip is waited for before the pointer goes to the profile
    } cases[] = {{"the profile's tip shown", profile}, {"the sound's tip shown", sound}, {"a tip due", wxPoint()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        if (c.restFirst != wxPoint()) {
            ASSERT_FALSE(RestForTip(input, c.restFirst).IsEmpty()) << "no tip came";
        }
        input.MoveTo(profile - wxPoint(2, 0));
        input.MoveTo(profile);
        ASSERT_TRUE(input.WaitHandled());
        // While the menu is open, over twice the tips' delay.
        std::vector<wxRect> tipsOverMenu;
        bool waited = false;
        wxTimer wait;
        wait.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { waited = true; });
        CUiScript script;
        script.Then("menu open", [] { return IsPopupMenuOpen() && IsPopupMenuReady(); },
                    [&] { wait.StartOnce(1200); })
            .Then("the tips' delay passed", [&] { return waited; },
                  [&] {
                      tipsOverMenu = MappedTipRects();
                      if (!tipsOverMenu.empty())
                          GrabScreen(wxRect(400, 200, 700, 500))
                              .SaveFile(VANTYRA_BINARY_DIR "/widget-tip-over-menu.png", wxBITMAP_TYPE_PNG);
                      input.Key("Escape");
                  });
        script.Start();
        input.Click(profile, 3);
        ASSERT_TRUE(PumpUntil([&] { return script.Done() && !IsPopupMenuOpen(); })) << script.Failure();
        EXPECT_TRUE(tipsOverMenu.empty()) << tipsOverMenu.size() << " tip(s) over the menu, the first at "
                                          << tipsOverMenu[0].x << "," << tipsOverMenu[0].y;
    }
    // The menu gone, resting on an area shows its tip again.
    EXPECT_FALSE(RestForTip(input, profile).IsEmpty());
    input.MoveTo(wxPoint(1000, 900));
}

// --- the status display ------------------------------------------------------

TEST_F(WidgetWindowTest, DisplayShowsTheTimeInSevenSegments)
{
    CTestWidget* w = MakeWidget(600, 300, FALSE);
    CTimeDigitIndicatorCtrl* display = w->Widget().GetIndicator();
    const struct {
        WPARAM seconds;
        const char* shown;
    } cases[] = {{0, "00.00.00"}, {3725, "01.02.05"}, {100 * 3600 + 59, "00.00.59"}};
    for (const auto& c : cases) {
        w->Widget().OnElapsed(c.seconds);
        wxString onScreen;
        EXPECT_TRUE(PumpUntil([&] {
            const wxImage picture = GrabScreen(wxRect(display->GetScreenPosition(), display->GetClientSize()));
            onScreen = ReadTime(picture, display->Indicator());
            return onScreen == c.shown;
        })) << c.seconds << " s on the screen: " << onScreen;
        EXPECT_EQ(ReadTime(display->RenderToImage(), display->Indicator()), c.shown) << c.seconds << " s off-screen";
    }
    // A thumbnail keeps the aspect within the bounds.
    const wxSize max(100, 100);
    const wxImage thumb = display->RenderToImage(&max);
    EXPECT_EQ(thumb.GetWidth(), 100);
    EXPECT_LT(thumb.GetHeight(), 100);
}

// The Auto-Pan mark and the zoom factor keep to the leftmost cell, however
// wide the desktop's bold font draws them: with the digits blinked off, the
// cell beside it stays dark.
TEST_F(WidgetWindowTest, AutoPanMarkAndZoomKeepToTheirCell)
{
    CTestWidget* w = MakeWidget(600, 300, FALSE);
    CTimeDigitIndicatorCtrl* display = w->Widget().GetIndicator();
    CTimeDigitIndicator& indicator = display->Indicator();
    indicator.recording = TRUE;
    indicator.autoPan = TRUE;
    indicator.digitsVisible = FALSE;
    for (double zoom : {0.7, 12.5}) {
        SCOPED_TRACE(zoom);
        indicator.zoom = zoom;
        const wxImage picture = display->RenderToImage();
        const wxRect2DDouble neighbour = indicator.CellRect(CTimeDigitIndicator::kCells - 2);
        const wxRect2DDouble own = indicator.CellRect(CTimeDigitIndicator::kCells - 1);
        int lit = 0, litOwn = 0;
        for (int y = static_cast<int>(own.m_y); y < static_cast<int>(own.m_y + own.m_height); ++y) {
            for (int x = static_cast<int>(neighbour.m_x) + 1; x < static_cast<int>(neighbour.m_x + neighbour.m_width); ++x)
                lit += picture.GetGreen(x, y) > 110;
            for (int x = static_cast<int>(own.m_x); x < static_cast<int>(own.m_x + own.m_width); ++x)
                litOwn += picture.GetGreen(x, y) > 110;
        }
        EXPECT_EQ(lit, 0) << "the mark spills into the next cell";
        EXPECT_GT(litOwn, 20) << "the mark and the zoom are drawn";
    }
}

TEST_F(WidgetWindowTest, DisplayAreasGiveTipsAndClicksChangeSettings)
{
    CClickSettings settings;
    sink = new CCommandSink;
    TestHost().mainWindowHandle = sink->GetSafeHwnd();
    CTestWidget* w = MakeWidget(600, 300, FALSE);
    CTimeDigitIndicatorCtrl* display = w->Widget().GetIndicator();
    display->SetConfigProvider(&settings);
    // The settings and the sink's handle end with this test; the widget
    // lives until the fixture's tear-down.
    struct Detach {
        CTimeDigitIndicatorCtrl* display;
        ~Detach()
        {
            display->SetConfigProvider(nullptr);
            TestHost().mainWindowHandle = nullptr;
        }
    } detach{display};
    CTimeDigitIndicator& ind = display->Indicator();
    auto centreOf = [&](IndicatorArea area) {
        const wxRect2DDouble r = ind.AreaRect(area);
        return wxPoint(static_cast<int>(r.m_x + r.m_width / 2), static_cast<int>(r.m_y + r.m_height / 2));
    };
    auto tipAt = [&](IndicatorArea area) {
        const wxPoint p = centreOf(area);
        return ind.GetToolTip(wxPoint2DDouble(p.x, p.y));
    };
    EXPECT_EQ(tipAt(IndicatorArea::Profile), "Current Profile");
    EXPECT_EQ(tipAt(IndicatorArea::Sound), "No Record Sound");
    EXPECT_EQ(tipAt(IndicatorArea::AutoPan), "Auto-Pan is Off");
    EXPECT_EQ(tipAt(IndicatorArea::Mode), "Record Full Screen");
    EXPECT_EQ(ind.GetToolTip(wxPoint2DDouble(ind.CellRect(4).m_x + 3, ind.CellRect(4).m_y + 3)), "");

    // Each click looks its setting up; none may keep the reference it took.
    const auto references = [&] {
        std::vector<LONG> counts;
        for (SettingId id : {SettingId::kRecordSound, SettingId::kRecordingArea, SettingId::kAutoPan})
            counts.push_back(CPropRef(settings.FindProp(id))->GetRefCount());
        return counts;
    };
    const std::vector<LONG> referencesBefore = references();

    // Idle: sound and mode clicks change their settings.
    // The pointer rests on the area until the control has seen it there
    // (its tip), then clicks.
    auto clickArea = [&](IndicatorArea area) {
        const wxPoint at = display->GetScreenPosition() + centreOf(area);
        EXPECT_TRUE(HoverUntil(at, [&] { return display->GetToolTips()->GetTextAtPointer() == ind.AreaText(area); }));
        input.Click(at);
    };
    clickArea(IndicatorArea::Sound);
    ASSERT_TRUE(PumpUntil([&] { return settings.GetBool(SettingId::kRecordSound, FALSE) == TRUE; }));
    clickArea(IndicatorArea::Mode);
    ASSERT_TRUE(PumpUntil([&] { return settings.GetText(SettingId::kRecordingArea) == "Rectangular Area"; }));
    clickArea(IndicatorArea::AutoPan);
    ASSERT_TRUE(PumpUntil([&] { return settings.GetBool(SettingId::kAutoPan, FALSE) == TRUE; }));
    // Elsewhere: the profile menu is asked of the main window.
    const wxPoint elsewhere = display->GetScreenPosition() + wxPoint(static_cast<int>(ind.CellRect(4).m_x) + 4, 6);
    ASSERT_TRUE(HoverUntil(elsewhere, [&] { return display->GetToolTips()->GetTextAtPointer().empty(); }));
    input.Click(elsewhere);
    ASSERT_TRUE(PumpUntil([&] { return !sink->commands.empty(); }));
    EXPECT_EQ(sink->commands.back(), ID_PROFILE_MENU);

    // Recording: only auto-pan still answers.
    w->Widget().BeginRecording(0);
    w->Widget().SetSoundChannels(2);
    EXPECT_EQ(tipAt(IndicatorArea::Sound), "Sound Level Meter");
    clickArea(IndicatorArea::AutoPan);
    ASSERT_TRUE(PumpUntil([&] { return settings.GetBool(SettingId::kAutoPan, TRUE) == FALSE; }));
    for (IndicatorArea area : {IndicatorArea::Sound, IndicatorArea::Mode})
        clickArea(area);
    input.Click(elsewhere);
    ASSERT_TRUE(input.WaitHandled());
    EXPECT_EQ(settings.GetBool(SettingId::kRecordSound, FALSE), TRUE);
    EXPECT_EQ(settings.GetText(SettingId::kRecordingArea), "Rectangular Area");
    EXPECT_EQ(sink->commands.size(), 1u);
    EXPECT_EQ(references(), referencesBefore);

    // Zoom: 1.0 keeps the mode icon; another factor shows the zoom.
    w->Widget().OnZoomChanged(MAKELONG(1920, 1920));
    EXPECT_EQ(tipAt(IndicatorArea::Mode), "Record Full Screen");
    w->Widget().OnZoomChanged(MAKELONG(1920, 960));
    EXPECT_DOUBLE_EQ(ind.zoom, 2.0);
    EXPECT_EQ(tipAt(IndicatorArea::Mode), "Current Zoom Level");
}

// --- the frame ------------------------------------------------------------------

TEST_F(WidgetWindowTest, StatesSwapTheStripsAndPauseBlinksTheDigits)
{
    CTestWidget* w = MakeWidget(600, 300, FALSE);
    CRecordWidget& rw = w->Widget();
    auto shown = [&](WidgetState s) { return rw.GetMenu(s)->IsShown(); };
    EXPECT_TRUE(shown(WidgetState::Idle));
    EXPECT_FALSE(shown(WidgetState::Recording));

    EXPECT_TRUE(rw.UpdateState(WidgetState::Recording, FALSE));
    EXPECT_FALSE(rw.UpdateState(WidgetState::Recording, FALSE));
    EXPECT_TRUE(shown(WidgetState::Recording));
    EXPECT_FALSE(shown(WidgetState::Idle));

    rw.UpdateState(WidgetState::Paused, FALSE);
    EXPECT_TRUE(shown(WidgetState::Paused));
    EXPECT_FALSE(shown(WidgetState::Recording));
    const CTimeDigitIndicator& ind = rw.GetIndicator()->Indicator();
    ASSERT_TRUE(PumpUntil([&] { return !ind.digitsVisible; }, 3000));
    ASSERT_TRUE(PumpUntil([&] { return ind.digitsVisible; }, 3000));
    ASSERT_TRUE(PumpUntil([&] { return !ind.digitsVisible; }, 3000));

    // Stopping shows the digits again and ends the blinking.
    rw.UpdateState(WidgetState::Idle, FALSE);
    EXPECT_TRUE(ind.digitsVisible);
    ASSERT_TRUE(LetTimePass(700));
    EXPECT_TRUE(ind.digitsVisible);
    EXPECT_TRUE(shown(WidgetState::Idle));

    // A click on the shown strip reaches the main window.
    CButtonsMenuCtrl* idle = rw.GetMenu(WidgetState::Idle);
    const wxPoint record = idle->GetScreenPosition() + wxPoint(idle->GetClientSize().x / 6, idle->GetClientSize().y / 2);
    ASSERT_TRUE(HoverUntil(record, [&] { return idle->GetHotItem() == 0; }));
    input.Click(record);
    ASSERT_TRUE(PumpUntil([&] { return !w->commands.empty(); }));
    EXPECT_EQ(w->commands.back(), ID_RECORD_START);
}

TEST_F(WidgetWindowTest, CaptionButtonsPostTheirCommands)
{
    CTestWidget* w = MakeWidget(600, 300, FALSE);
    const auto& buttons = w->GetCaptionButtons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0].hit, kCaptionButtonClose);
    EXPECT_EQ(buttons[1].hit, kCaptionAutoHideOn);  // auto-hide off: the button turns it on
    EXPECT_EQ(buttons[1].tip, "Auto Hide On");
    EXPECT_EQ(buttons[2].hit, kCaptionInfo);
    auto clickButton = [&](size_t i) {
        const RECT& r = buttons[i].rect;
        const wxPoint at = w->GetScreenPosition() + wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        EXPECT_TRUE(HoverUntil(at, [&] { return w->GetHotCaptionButton() == buttons[i].hit; }));
        input.Click(at);
    };
    clickButton(2);
    ASSERT_TRUE(PumpUntil([&] { return !w->commands.empty(); }));
    EXPECT_EQ(w->commands.back(), ID_SHOW_INFO);
    clickButton(1);
    ASSERT_TRUE(PumpUntil([&] { return w->commands.size() == 2; }));
    EXPECT_EQ(w->commands.back(), ID_TOGGLE_AUTO_HIDE);

    w->SetAutoHide(TRUE);
    EXPECT_EQ(w->GetCaptionButtons()[1].hit, kCaptionAutoHideOff);
    EXPECT_EQ(w->GetCaptionButtons()[1].tip, "Auto Hide Off");
    w->SetAutoHide(FALSE);

    // The size follows the widget: client area as the layout asks.
    const wxRect client = w->GetBarClientRect();
    const wxRect display = w->Widget().GetDisplayRect();
    EXPECT_EQ(display.x - client.x, GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(display.y, client.y);
}

TEST_F(WidgetWindowTest, SystemMenuKeepsTheWidgetFromHidingWhileOpen)
{
    wxMenu menu;
    FillWidgetSystemMenu(menu, true, false);
    ASSERT_EQ(menu.GetMenuItemCount(), 6u);  // four entries, two separators
    EXPECT_TRUE(menu.IsChecked(ID_TOGGLE_AUTO_HIDE));
    EXPECT_FALSE(menu.IsChecked(ID_TOGGLE_REMOVE_FROM_TASKBAR));
    EXPECT_TRUE(menu.FindItemByPosition(2)->IsSeparator());
    EXPECT_EQ(SystemCommandOfMenuItem(menu.FindItemByPosition(3)->GetId()), static_cast<UINT>(SC_MOVE));
    EXPECT_TRUE(menu.FindItemByPosition(4)->IsSeparator());
    EXPECT_EQ(SystemCommandOfMenuItem(menu.FindItemByPosition(5)->GetId()), static_cast<UINT>(SC_CLOSE));
    EXPECT_EQ(SystemCommandOfMenuItem(ID_TOGGLE_AUTO_HIDE), 0u);

    CTestWidget* w = MakeWidget(600, 300, FALSE);
    EXPECT_TRUE(w->CanHideNow());
    // While the menu is open: note whether the widget could hide, then
    // press Escape once the menu has the keyboard.
    bool couldHide = true;
    bool sawMenu = false;
    CUiScript script;
    script.Then("menu open and holding the keyboard", [] { return IsPopupMenuOpen() && IsPopupMenuReady(); },
                [&] {
                    couldHide = w->CanHideNow() != FALSE;
                    sawMenu = true;
                    input.Key("Escape");
                });
    script.Start();
    PostMessage(w->GetSafeHwnd(), WM_SYSCOMMAND, SC_KEYMENU, 0);
    ASSERT_TRUE(PumpUntil([&] { return sawMenu && !IsPopupMenuOpen(); })) << script.Failure();
    EXPECT_FALSE(couldHide);
    EXPECT_TRUE(w->CanHideNow());
    EXPECT_TRUE(w->commands.empty());
}

TEST_F(WidgetWindowTest, DraggingByTheCaptionMovesTheFloatingRectangle)
{
    CTestWidget* w = MakeWidget(600, 300, FALSE);
    const RECT caption = w->GetCaptionRect();
    const wxPoint grab = w->GetScreenPosition() + wxPoint(caption.left + 40, (caption.top + caption.bottom) / 2);
    // The press is repeated when the window did not see it.
    ASSERT_TRUE(testretry::RepeatUntil(
        "press on the caption", 5,
        [&](int attempt) {
            if (attempt > 0)
                input.Release();
            input.MoveTo(grab);
            input.Press();
        },
        [&] { return PumpUntil([&] { return w->IsDragging(); }, 1000); }));
    input.MoveTo(grab + wxPoint(60, 20));
    input.MoveTo(grab + wxPoint(120, 40));
    ASSERT_TRUE(PumpUntil([&] { return w->GetPosition() == wxPoint(720, 340); }));
    input.Release();
    ASSERT_TRUE(PumpUntil([&] { return !w->IsDragging(); }));
    EXPECT_EQ(w->GetFloatRect().left, 720);
    EXPECT_EQ(w->GetFloatRect().top, 340);
}

TEST_F(WidgetWindowTest, AutoHideSlidesToTheNearestEdgeAndBack)
{
    input.MoveTo(wxPoint(1000, 700));
    CTestWidget* w = MakeWidget(30, 400, TRUE);
    const wxSize size = w->GetSize();
    // Away from the widget: after the hide delay it slides to the left edge,
    // leaving its frame's width on the screen.
    ASSERT_TRUE(PumpUntil([&] { return w->GetHiddenEdge() == kEdgeLeft && !w->IsSliding(); }, 15000));
    ASSERT_TRUE(PumpUntil([&] {
        return ServerPosition(XWindowOf(w)) == wxPoint(0, 400) && w->GetSize() == wxSize(GetSystemMetrics(SM_CXFRAME), size.y);
    })) << ServerPosition(XWindowOf(w)).x << " " << w->GetSize().x;
    // The strip on the screen shows the accent colour.
    const wxColour accent = GetAccentTableColour(CModernVisualManager::Get().GetAccentIndex());
    EXPECT_TRUE(PumpUntil([&] {
        const wxImage lip = GrabScreen(wxRect(GetSystemMetrics(SM_CXFRAME) / 2, 400 + size.y / 2, 1, 1));
        return lip.GetRed(0, 0) == accent.Red() && lip.GetGreen(0, 0) == accent.Green() && lip.GetBlue(0, 0) == accent.Blue();
    }));

    // The cursor on the lip brings it back to where it floated.
    input.MoveTo(wxPoint(1, w->GetScreenPosition().y + size.y / 2));
    ASSERT_TRUE(PumpUntil([&] { return w->GetHiddenEdge() == kEdgeFloating && !w->IsSliding(); }, 15000));
    ASSERT_TRUE(PumpUntil([&] { return w->GetScreenPosition().x == w->GetFloatRect().left; }));
    EXPECT_GE(w->GetFloatRect().left, 0);

    // Placed next to the bottom of the screen it never slides onto the panel's
    // edge (bottom when no panel reserves space).
    w->SetAutoHide(FALSE);
    RECT work{};
    CMonitor().GetWorkAreaRect(&work);
    RECT monitorRect{};
    CMonitor().GetMonitorRect(&monitorRect);
    const int panelEdge = FindPanelEdge(monitorRect, work, true);
    w->Move(900, work.bottom - size.y - 2);
    ASSERT_TRUE(PumpUntil([&] { return w->GetPosition().y == work.bottom - size.y - 2; }));
    input.MoveTo(wxPoint(300, 300));
    w->SetAutoHide(TRUE);
    ASSERT_TRUE(PumpUntil([&] { return IsScreenEdge(w->GetHiddenEdge()) && !w->IsSliding(); }, 15000));
    EXPECT_NE(w->GetHiddenEdge(), panelEdge);
}

// --- the profile button ----------------------------------------------------------

TEST_F(WidgetWindowTest, ProfileButtonGivesTheFocusBackAfterItsMenu)
{
    CSettingsProps config;
    sink = new CCommandSink;
    auto* edit = new wxTextCtrl(sink->panel, wxID_ANY, "", wxPoint(10, 10), wxSize(120, 28));
    auto* button = new CProfileButton;
    ASSERT_TRUE(button->Create(sink->panel, 1333, "DEFAULT", &config));
    button->SetSize(150, 10, 120, 30);
    sink->Show();
    ASSERT_TRUE(WaitViewable(sink));
    ASSERT_TRUE(PumpUntil([&] { return IsPlaced(button) && IsPlaced(edit); }));
    edit->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == edit; }));

    CUiScript script;
    bool secondRequestReturned = false;
    script.Then("the menu is open", [&] { return button->IsMenuActive(); },
                [&] {
                    button->ShowMenu();  // a second request while it is open does nothing
                    secondRequestReturned = true;
                })
        .Then("dismiss the menu", [&] { input.Key("Escape"); });
    script.Start();
    input.ClickWindow(button);
    ASSERT_TRUE(PumpUntil([&] { return script.Done() && !button->IsMenuActive(); })) << script.Failure();
    EXPECT_TRUE(secondRequestReturned);
    EXPECT_EQ(button->GetMenuResult(), 0u);
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == edit; }));
}

// --- pictures ------------------------------------------------------------------

TEST_F(WidgetWindowTest, PicturesOfEachStateAndLook)
{
    CTestWidget* w = MakeWidget(600, 300, FALSE);
    CRecordWidget& rw = w->Widget();
    rw.SetProfileName("Default");
    rw.SetAutoPan(TRUE);
    rw.SetSoundChannels(2);
    const struct {
        WidgetState state;
        const char* name;
        int scheme;
        int accent;
    } shots[] = {{WidgetState::Idle, "idle-white-blue", 0, 0},
                 {WidgetState::Recording, "recording-lightgray-green", 1, 2},
                 {WidgetState::Paused, "paused-darkgray-orange", 2, 5},
                 {WidgetState::Recording, "recording-white-red", 0, 8}};
    for (const auto& shot : shots) {
        CModernVisualManager::Install(shot.scheme, shot.accent);
        if (shot.state == WidgetState::Idle) {
            rw.EndRecording(1);
        } else {
            rw.BeginRecording(0);
            rw.OnElapsed(3725);
            rw.OnLevels(2, MAKELONG(80, 35));
        }
        if (shot.state == WidgetState::Recording && shot.accent == 8)
            rw.OnZoomChanged(MAKELONG(1920, 960));
        rw.UpdateState(shot.state, TRUE);
        w->RecalcWidgetLayout();
        // The first item lit under the cursor shows the accent's highlight.
        CButtonsMenuCtrl* strip = rw.GetMenu(shot.state);
        input.MoveTo(wxPoint(1000, 900));
        ASSERT_TRUE(HoverUntil(strip->GetScreenPosition() + wxPoint(10, strip->GetClientSize().y / 2),
                               [&] { return strip->GetHotItem() == 0; })) << shot.name << " hot " << strip->GetHotItem() << " shown " << strip->IsShown();
        ASSERT_TRUE(input.WaitHandled());
        const CTimeDigitIndicator& ind = rw.GetIndicator()->Indicator();
        if (shot.state != WidgetState::Paused) {
            const wxString expected = shot.state == WidgetState::Idle ? "00.00.00" : "01.02.05";
            wxString onScreen;
            EXPECT_TRUE(PumpUntil([&] {
                const wxImage display =
                    GrabScreen(wxRect(rw.GetIndicator()->GetScreenPosition(), rw.GetIndicator()->GetClientSize()));
                onScreen = ReadTime(display, ind);
                return onScreen == expected;
            })) << shot.name << ": " << onScreen;
        }
        const wxImage picture = GrabScreen(w->GetScreenRect());
        ASSERT_TRUE(picture.IsOk());
        picture.SaveFile(wxString(VANTYRA_BINARY_DIR "/widget-") + shot.name + ".png", wxBITMAP_TYPE_PNG);
    }
    CModernVisualManager::Install(0, 0);
    input.MoveTo(wxPoint(1000, 900));
}

}  // namespace

