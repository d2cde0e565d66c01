/*
 * Builds and drives the record widget's child controls: one status display and three button
 * strips, one per WidgetState, all children of the given parent, with the strips stacked in the
 * same rectangle. ComputeWidgetLayout derives the rectangles from font and scroll-bar metrics,
 * Layout applies them, and UpdateState shows only the strip whose slot equals the state. m_menus
 * is indexed by the WidgetState value, so the item tables, the table in Create and
 * GetMenuStripResource keep that order. A timer toggles the digits while paused; the other methods
 * forward values to the display and do nothing without one.
 */
#include "shell/mainwnd/record_widget.h"

#include <algorithm>
#include <iterator>

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "foundation/ui/kit_images.h"
#include "platform/metrics/system_metrics.h"
#include "shell/app/command_ids.h"

namespace {

struct MenuItemSpec {
    UINT command;
    int image;
};

// Image indexes are positions in each strip's picture, so they follow the item order of that
// strip.
const MenuItemSpec kIdleItems[] = {{ID_RECORD_START, 0}, {ID_SHOW_OPTIONS, 1}, {ID_SHOW_HISTORY, 2}};
const MenuItemSpec kRecordingItems[] = {
    {ID_RECORD_PAUSE, 0}, {ID_RECORD_STOP, 1}, {ID_RECORD_RESTART, 2}, {ID_RECORD_CANCEL, 3}};
const MenuItemSpec kPausedItems[] = {
    {ID_RECORD_RESUME, 0}, {ID_RECORD_STOP, 1}, {ID_RECORD_RESTART, 2}, {ID_RECORD_CANCEL, 3}};

constexpr int kWidgetColorScheme = 5;

int Index(WidgetState state) { return static_cast<int>(state); }

}  // namespace

CWidgetLayout ComputeWidgetLayout(int textHeight, int cxVScroll, int cyHScroll, int displayFontHeight)
{
    // Example with textHeight 13 and both scroll sizes 17: half of 17 is 8, so line = 13 + 2 + 16
    // = 31, displayH0 = 93 / 2 = 46 and displayW = 24 + 184 = 208.
    const int line = textHeight + (cyHScroll / 2) / 4 + 2 * (cyHScroll / 2);
    const int displayH0 = (3 * line) / 2;
    const int displayW = 3 * (cxVScroll / 2) + 4 * displayH0;
    CWidgetLayout layout;
    layout.display = wxRect(cxVScroll, 0, displayW, displayH0 + displayFontHeight);
    // The strips start one pixel below the display at its width; with the numbers above and a font
    // height of 20: display (17, 0, 208, 66), menus (17, 67, 208, 31), client 242 by 105.
    layout.menus = wxRect(cxVScroll, layout.display.height + 1, displayW, line);
    layout.client = wxSize(displayW + 2 * cxVScroll, layout.display.height + line + cyHScroll / 2);
    return layout;
}

UINT GetMenuStripResource(WidgetState menu, int sizeClass)
{
    // Size 24 and up takes row 2, 20..23 row 1, smaller row 0; each state owns three consecutive
    // ids, so Paused at size 20 gives 322 + 6 + 1 = 329.
    const UINT row = sizeClass >= 24 ? 2 : sizeClass >= 20 ? 1 : 0;
    return 322 + 3 * static_cast<UINT>(Index(menu)) + row;
}

CRecordWidget::CRecordWidget() { m_blinkTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ToggleDigits(); }); }

// Stopped so no tick reaches ToggleDigits, which the bound handler calls through this, after the
// widget is gone.
CRecordWidget::~CRecordWidget() { m_blinkTimer.Stop(); }

BOOL CRecordWidget::Create(wxWindow* parent, CPropsProvider* configProvider)
{
    m_parent = parent;
    // Placeholder geometry; Layout sets the real rectangles.
    const wxRect provisional(0, 0, 50, 50);
    // The controls are child windows, so the parent destroys them; the widget keeps only pointers.
    m_indicator = new CTimeDigitIndicatorCtrl;
    if (!m_indicator->Create(parent, kWidgetIndicatorId, provisional))
        return FALSE;
    m_indicator->SetConfigProvider(configProvider);
    m_indicator->Indicator().value = 0;
    m_indicator->EnableToolTips();

    const struct {
        const MenuItemSpec* items;
        size_t count;
        int id;
    } menus[3] = {{kIdleItems, std::size(kIdleItems), kWidgetIdleMenuId},
                  {kRecordingItems, std::size(kRecordingItems), kWidgetRecordingMenuId},
                  {kPausedItems, std::size(kPausedItems), kWidgetPausedMenuId}};
    // Scheme and items are set before Create; a failure returns at once and leaves later slots
    // null, which every other method checks.
    for (int i = 0; i < 3; ++i) {
        auto* menu = new CButtonsMenuCtrl;
        m_menus[i] = menu;
        menu->SetColorScheme(kWidgetColorScheme);
        for (size_t k = 0; k < menus[i].count; ++k)
            menu->AddItem(menus[i].items[k].command, menus[i].items[k].image);
        if (!menu->Create(parent, menus[i].id, provisional))
            return FALSE;
        menu->EnableToolTips();
    }
    return TRUE;
}

wxSize CRecordWidget::Layout(wxPoint clientOrigin)
{
    // Fallback height when there is no parent to measure with.
    int textHeight = 13;
    if (m_parent) {
        wxClientDC dc(m_parent);
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        textHeight = dc.GetCharHeight();
    }
    const int fontHeight = m_indicator ? m_indicator->Indicator().GetFontHeight() : textHeight;
    const CWidgetLayout layout =
        ComputeWidgetLayout(textHeight, GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL), fontHeight);
    wxRect display = layout.display;
    display.Offset(clientOrigin);
    wxRect menus = layout.menus;
    menus.Offset(clientOrigin);
    if (m_indicator)
        m_indicator->SetSize(display);
    // All three strips share one rectangle; UpdateState keeps only one of them shown.
    for (CButtonsMenuCtrl* menu : m_menus) {
        if (menu)
            menu->SetSize(menus);
    }
    return layout.client;
}

void CRecordWidget::UpdateImages()
{
    // The size class serves both as each image's width within the strip and as the resource row.
    const int sizeClass = GetImageSizeClass(GetSystemMetrics(SM_CXSMICON));
    for (int i = 0; i < 3; ++i) {
        if (!m_menus[i])
            continue;
        m_menus[i]->SetColorScheme(kWidgetColorScheme);
        const wxBitmap strip = LoadResourceBitmap(GetMenuStripResource(static_cast<WidgetState>(i), sizeClass));
        m_menus[i]->SetImages(strip, sizeClass);
    }
}

void CRecordWidget::SetMenuLabels(const std::function<wxString(UINT)>& label)
{
    for (CButtonsMenuCtrl* menu : m_menus) {
        if (!menu)
            continue;
        for (const CButtonsMenuItem& item : menu->GetItems())
            menu->SetItemToolTip(item.command, label(item.command));
    }
}

BOOL CRecordWidget::UpdateState(WidgetState state, BOOL force)
{
    if (state == m_state && !force)
        return FALSE;
    m_state = state;
    // A forced update while paused restarts the blink timer; leaving Paused stops it and makes the
    // digits visible again.
    SetBlinking(state == WidgetState::Paused);
    const bool parentHidden = m_parent && !m_parent->IsShown();
    for (int i = 0; i < 3; ++i) {
        CButtonsMenuCtrl* menu = m_menus[i];
        if (!menu)
            continue;
        const bool show = i == Index(state);
        // While the parent is hidden every strip gets Show again, even when its own flag already
        // matches.
        if (menu->IsShown() != show || parentHidden)
            menu->Show(show);
    }
    return TRUE;
}

void CRecordWidget::SetBlinking(bool paused)
{
    m_blinkTimer.Stop();
    if (paused)
        m_blinkTimer.Start(kBlinkPeriodMs);
    else if (m_indicator)
        m_indicator->SetDigitsVisible(TRUE);
}

void CRecordWidget::ToggleDigits()
{
    // Flips the current visibility, so successive ticks alternate shown and hidden.
    if (m_indicator)
        m_indicator->SetDigitsVisible(!m_indicator->Indicator().digitsVisible);
}

void CRecordWidget::OnElapsed(WPARAM seconds)
{
    if (m_indicator)
        m_indicator->SetElapsed(static_cast<double>(seconds));
}

void CRecordWidget::OnLevels(WPARAM channels, LPARAM levels)
{
    if (!m_indicator)
        return;
    // Two 16-bit values, low word first, each divided by 100; levels 0x00C81388 gives 50.0 and
    // 2.0.
    const double values[2] = {(levels & 0xFFFF) / 100.0, ((levels >> 16) & 0xFFFF) / 100.0};
    // Only two values are unpacked, so the channel count is capped at 2.
    m_indicator->SetSoundLevels(std::min<int>(static_cast<int>(channels), 2), values);
}

void CRecordWidget::OnZoomChanged(LPARAM widths)
{
    if (m_indicator)
        m_indicator->SetZoom(ZoomFromWidths(static_cast<int>(widths & 0xFFFF), static_cast<int>((widths >> 16) & 0xFFFF)));
}

void CRecordWidget::BeginRecording(int captureMode)
{
    if (!m_indicator)
        return;
    CTimeDigitIndicator& indicator = m_indicator->Indicator();
    indicator.recording = TRUE;
    indicator.captureMode = captureMode;
    // A new recording starts unzoomed, with empty level meters and zero elapsed time; EndRecording
    // makes the same reset with the flag cleared.
    indicator.zoom = 1.0;
    m_indicator->ClearSoundLevels();
    m_indicator->SetElapsed(0);
}

void CRecordWidget::EndRecording(int captureMode)
{
    if (!m_indicator)
        return;
    CTimeDigitIndicator& indicator = m_indicator->Indicator();
    indicator.recording = FALSE;
    indicator.captureMode = captureMode;
    indicator.zoom = 1.0;
    m_indicator->ClearSoundLevels();
    m_indicator->SetElapsed(0);
}

void CRecordWidget::SetSoundChannels(int channels)
{
    if (m_indicator) {
        // The field is written on the display's model directly, so an explicit Refresh redraws it.
        m_indicator->Indicator().soundChannels = channels;
        m_indicator->Refresh();
    }
}

void CRecordWidget::SetAutoPan(BOOL on)
{
    if (m_indicator) {
        m_indicator->Indicator().autoPan = on;
        m_indicator->Refresh();
    }
}

void CRecordWidget::SetCaptureMode(int mode)
{
    if (m_indicator) {
        m_indicator->Indicator().captureMode = mode;
        m_indicator->Refresh();
    }
}

void CRecordWidget::SetProfileName(const wxString& name)
{
    if (m_indicator) {
        m_indicator->SetProfileName(name);
        m_indicator->Refresh();
    }
}

// No range check: the state must be one of the three enum values.
CButtonsMenuCtrl* CRecordWidget::GetMenu(WidgetState state) { return m_menus[Index(state)]; }

CButtonsMenuCtrl* CRecordWidget::FindButtonsMenu(UINT command)
{
    // Searched in slot order, so a command in two strips (Stop, Restart, Cancel) finds the
    // recording strip.
    for (CButtonsMenuCtrl* menu : m_menus) {
        if (menu && menu->HasItem(command))
            return menu;
    }
    return nullptr;
}

// An empty rectangle when there is no display.
wxRect CRecordWidget::GetDisplayRect() const { return m_indicator ? m_indicator->GetRect() : wxRect(); }

wxImage CRecordWidget::RenderThumbnail(const wxSize* maxSize) const
{
    return m_indicator ? m_indicator->RenderToImage(maxSize) : wxImage();
}
