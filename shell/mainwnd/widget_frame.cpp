/*
 * Runs the widget's app-bar frame: creates it around the record widget, sizes the frame from the
 * widget's layout, and persists auto-hide, visibility, taskbar presence and the floating
 * rectangle. Sizes flow from m_widget.Layout plus the frame's decoration, through CalcWidgetSize,
 * into m_widgetSize and m_rcFloat. ApplyWidgetSize keeps these inside the work area and places the
 * bar. Boolean settings go to the config provider only when changed, and the floating position
 * goes to the workspace provider. Caption button and menu choices are posted to the bar's own
 * handle as WM_COMMAND or WM_SYSCOMMAND, so they are handled after the click returns.
 */
#include "shell/mainwnd/widget_frame.h"

#include <wx/menu.h>
#include <wx/utils.h>

#include "foundation/desktop/monitors.h"
#include "foundation/ui/modal_registry.h"
#include "foundation/ui/work_area.h"
#include "settings/model/settings_props.h"
#include "shell/app/command_ids.h"
#include "shell/mainwnd/popup_menus.h"
#include "shell/mainwnd/widget_commands.h"

RECT MakeDefaultWidgetRect(const RECT& workArea, SIZE widgetSize)
{
    // The widget is centred vertically in the work area and keeps widgetSize exactly.
    const LONG top = workArea.top + (workArea.Height() - widgetSize.cy) / 2;
    const LONG left = top - 1;
    return RECT{left, top, left + widgetSize.cx, top + widgetSize.cy};
}

// Auto-hide is on until LoadBarState reads the stored setting.
CWidgetFrame::CWidgetFrame() : CAppBarWnd(kWidgetBarFlags) { m_bAutoHide = TRUE; }

CWidgetFrame::~CWidgetFrame() = default;

void CWidgetFrame::SetSettingsProviders(CSettingsProps* config, CPropsProvider* workspace)
{
    m_config = config;
    m_workspace = workspace;
    if (CTimeDigitIndicatorCtrl* indicator = m_widget.GetIndicator())
        indicator->SetConfigProvider(config);
}

BOOL CWidgetFrame::ReadConfigBool(SettingId id, BOOL defaultValue) const
{
    // Without a provider the default is returned.
    return m_config ? m_config->GetBool(id, defaultValue) : defaultValue;
}

void CWidgetFrame::WriteConfigBool(SettingId id, BOOL value)
{
    // Reading with !value as the default makes a missing entry count as different, so it gets
    // written. An equal stored value skips the write.
    if (m_config && m_config->GetBool(id, !value) != value)
        m_config->SetBool(id, value);
}

BOOL CWidgetFrame::CreateBar(const wxString& title, const RECT& rc, wxWindow* parent)
{
    // The taskbar setting is read before the base class creates the window.
    m_bRemoveFromTaskbar = ReadConfigBool(SettingId::kRemoveFromTaskbar, FALSE);
    if (!CAppBarWnd::CreateBar(title, rc, parent))
        return FALSE;
    // If the widget fails to be created, the bar is destroyed so no half-built frame remains.
    if (!m_widget.Create(this, m_config)) {
        DestroyBar();
        return FALSE;
    }
    // Images and state are set before the size is measured, so the layout reflects the final
    // content. The widget is then laid out again at the client origin of the resized frame.
    m_widget.UpdateImages();
    m_widget.UpdateState(WidgetState::Idle, TRUE);
    OnCreateCaptionButtons(TRUE);
    m_widgetSize = CalcWidgetSize();
    SetSize(m_widgetSize);
    m_widget.Layout(GetBarClientRect().GetPosition());
    return TRUE;
}

wxSize CWidgetFrame::CalcWidgetSize()
{
    const wxRect client = GetBarClientRect();
    const wxSize window = GetSize();
    const wxSize widget = m_widget.Layout(client.GetPosition());
    // The frame's decoration (window minus client) is added to the widget size. For example,
    // widget 300x80 with window 310x110 and client 300x84 gives 310x106.
    return wxSize(widget.x + window.x - client.width, widget.y + window.y - client.height);
}

BOOL CWidgetFrame::LoadBarState()
{
    m_bAutoHide = ReadConfigBool(SettingId::kAutoHideWidget, TRUE);
    m_bAlwaysOnTop = TRUE;
    m_bShowWidget = ReadConfigBool(SettingId::kShowWidget, TRUE);
    m_bRemoveFromTaskbar = ReadConfigBool(SettingId::kRemoveFromTaskbar, FALSE);
    m_nEdge = kEdgeFloating;
    m_rcFloat = m_workspace ? m_workspace->GetRect(SettingId::kWidgetWndPos, RECT{}) : RECT{};
    // With no stored position, the default rectangle is built in the work area the kit chooses.
    // GetRight and GetBottom are inclusive, hence the +1.
    if (m_rcFloat.IsEmpty()) {
        // The work area under the pointer, in the window's own units.
        const wxSize size = CalcWidgetSize();
        const wxRect work = GetKitWorkArea(POINT{-1, -1});
        m_rcFloat = MakeDefaultWidgetRect(RECT{work.x, work.y, work.GetRight() + 1, work.GetBottom() + 1},
                                          SIZE{size.x, size.y});
    }
    // The stored flags are applied to the window only if it exists; otherwise they just wait in
    // the members.
    if (GetSafeHwnd()) {
        SetAutoHide(m_bAutoHide);
        Float(FALSE);
        if (IsShown())
            SetAlwaysOnTop(TRUE);
    }
    OnWidgetHeightChanged(FALSE, GetSize().y);
    return TRUE;
}

BOOL CWidgetFrame::SaveBarState()
{
    // The workspace is written only when the rectangle differs from the stored one.
    if (m_workspace && m_workspace->GetRect(SettingId::kWidgetWndPos, RECT{}) != m_rcFloat)
        m_workspace->SetRect(SettingId::kWidgetWndPos, m_rcFloat);
    return TRUE;
}

void CWidgetFrame::GetDockArea(RECT* prc, int nEdge)
{
    CMonitors monitors;
    // With more than one monitor, the dock area uses the work area of the monitor under the
    // window's top-right corner for the right edge, and under the top-left corner otherwise.
    if (monitors.GetCount() <= 1) {
        CAppBarWnd::GetDockArea(prc, nEdge);
        return;
    }
    RECT virtualScreen;
    GetVirtualDesktopRect(&virtualScreen);
    const RECT window = GetWindowRectScreen();
    RECT cornerWork = virtualScreen;
    const POINT corner = nEdge == kEdgeRight ? POINT{window.right, window.top} : POINT{window.left, window.top};
    CMonitor(corner).GetWorkAreaRect(&cornerWork);
    *prc = MakeDockArea(virtualScreen, nEdge, cornerWork);
}

BOOL CWidgetFrame::Float(BOOL bShow)
{
    const BOOL result = CAppBarWnd::Float(bShow);
    // The size is checked again after the base class floats the bar.
    ApplyWidgetSize();
    return result;
}

void CWidgetFrame::ApplyWidgetSize()
{
    bool changed = false;
    const wxSize size = GetSize();
    // The size is recomputed when the window differs from the cached size or the cache is empty.
    // If the result differs, the float rectangle is rebuilt at the current top-left corner.
    if (size != m_widgetSize || m_widgetSize == wxSize()) {
        m_widgetSize = CalcWidgetSize();
        if (m_widgetSize != size) {
            const RECT window = GetWindowRectScreen();
            m_rcFloat = RECT{window.left, window.top, window.left + m_widgetSize.x, window.top + m_widgetSize.y};
            changed = true;
        }
    }
    const RECT before = m_rcFloat;
    KeepKitRectInWorkArea(&m_rcFloat);
    changed = changed || before != m_rcFloat;
    // The bar is placed only on a change, and not while it is hidden at a screen edge.
    if (changed && !IsScreenEdge(GetHiddenEdge()))
        PlaceBar(m_rcFloat);
    m_widget.Layout(GetBarClientRect().GetPosition());
}

BOOL CWidgetFrame::SetAutoHide(BOOL bOn)
{
    CAppBarWnd::SetAutoHide(bOn);
    // The setting is persisted after the base class applies it.
    WriteConfigBool(SettingId::kAutoHideWidget, bOn);
    return TRUE;
}

BOOL CWidgetFrame::SetRemoveFromTaskbar(BOOL bRemove)
{
    // The base class is called only on an actual change. The setting write and the button rebuild
    // happen on every call.
    if (bRemove != m_bRemoveFromTaskbar) {
        CAppBarWnd::SetRemoveFromTaskbar(bRemove);
        OnTaskbarPresenceChanged();
    }
    WriteConfigBool(SettingId::kRemoveFromTaskbar, bRemove);
    OnCreateCaptionButtons(TRUE);
    return TRUE;
}

BOOL CWidgetFrame::CanHideNow()
{
    // Hiding is refused while a popup menu, a modal window or a modal loop is open.
    if (IsPopupMenuOpen() || g_OpenModalWindows.GetCount() > 0 || g_nModalLoops > 0)
        return FALSE;
    return TRUE;
}

void CWidgetFrame::OnCreateCaptionButtons(BOOL bRedraw)
{
    OnWidgetHeightChanged(FALSE, GetSize().y);
    RemoveAllCaptionButtons();
    AddCaptionButton(CAppCaptionBtn(kCaptionButtonClose, wxS("Close"), CaptionGlyph::Close));
    // A single auto-hide button shows the action opposite to the current state.
    if (m_bAutoHide)
        AddCaptionButton(CAppCaptionBtn(kCaptionAutoHideOff, wxS("Auto Hide Off"), CaptionGlyph::PinOut));
    else
        AddCaptionButton(CAppCaptionBtn(kCaptionAutoHideOn, wxS("Auto Hide On"), CaptionGlyph::PinIn));
    AddCaptionButtons();
    CAppBarWnd::OnCreateCaptionButtons(bRedraw);
}

void CWidgetFrame::AddCaptionButtons() { AddCaptionButton(CAppCaptionBtn(kCaptionInfo, wxS("Info"), CaptionGlyph::Info)); }

BOOL CWidgetFrame::OnCaptionButton(UINT nHit)
{
    // The base class gets the first try. The posted commands still return FALSE.
    if (CAppBarWnd::OnCaptionButton(nHit))
        return TRUE;
    if (nHit == kCaptionAutoHideOn || nHit == kCaptionAutoHideOff)
        PostMessage(m_hWnd, WM_COMMAND, ID_TOGGLE_AUTO_HIDE, 0);
    else if (nHit == kCaptionInfo)
        PostMessage(m_hWnd, WM_COMMAND, ID_SHOW_INFO, 0);
    return FALSE;
}

bool CWidgetFrame::CommandChecked(UINT id, bool fallback)
{
    const CCmdUI state = QueryCommandState(id);
    // The command's own state is used when a handler answers; otherwise the fallback is.
    return state.m_handled ? state.m_check != 0 : fallback;
}

UINT SystemCommandOfMenuItem(int itemId)
{
    switch (itemId) {
    case kSystemMenuMoveItem: return static_cast<UINT>(SC_MOVE);
    case kSystemMenuCloseItem: return static_cast<UINT>(SC_CLOSE);
    default: return 0;
    }
}

void FillWidgetSystemMenu(wxMenu& menu, bool autoHide, bool removedFromTaskbar)
{
    menu.AppendCheckItem(ID_TOGGLE_AUTO_HIDE, wxS("&Auto-Hide"));
    menu.Check(ID_TOGGLE_AUTO_HIDE, autoHide);
    menu.AppendCheckItem(ID_TOGGLE_REMOVE_FROM_TASKBAR, wxS("&Hide from Taskbar"));
    menu.Check(ID_TOGGLE_REMOVE_FROM_TASKBAR, removedFromTaskbar);
    menu.AppendSeparator();
    menu.Append(kSystemMenuMoveItem, wxS("&Move"));
    menu.AppendSeparator();
    menu.Append(kSystemMenuCloseItem, wxS("&Close"));
}

void CWidgetFrame::ShowSystemMenu(POINT ptScreen)
{
    wxMenu menu;
    FillWidgetSystemMenu(menu, CommandChecked(ID_TOGGLE_AUTO_HIDE, m_bAutoHide != FALSE),
                         CommandChecked(ID_TOGGLE_REMOVE_FROM_TASKBAR, m_bRemoveFromTaskbar != FALSE));
    const UINT chosen = TrackPopupMenuReturnCmd(this, menu, ptScreen);
    // Move and Close become system commands, other nonzero ids become commands, and 0 (menu
    // dismissed) does nothing.
    if (const UINT sysCommand = SystemCommandOfMenuItem(static_cast<int>(chosen)))
        PostMessage(m_hWnd, WM_SYSCOMMAND, sysCommand, 0);
    else if (chosen != 0)
        PostMessage(m_hWnd, WM_COMMAND, chosen, 0);
}

void CWidgetFrame::ShowProfileMenu(POINT ptScreen)
{
    if (!m_config)
        return;
    wxMenu menu;
    CProfileMenuBuilder builder(menu);
    // If the config adds no profile menu, nothing is shown.
    if (!m_config->AppendProfileMenu(&builder, TRUE))  // the short form, with "Manage profiles..."
        return;
    const UINT chosen = TrackPopupMenuReturnCmd(this, menu, ptScreen);
    // The frame is repainted after tracking, before the chosen command runs.
    Refresh();
    if (chosen != 0)
        m_config->OnProfileCommand(chosen, m_hWnd);
}

void CWidgetFrame::RecalcWidgetLayout()
{
    m_widget.UpdateImages();
    // Clearing the cached size forces ApplyWidgetSize to recompute and place the frame.
    m_widgetSize = wxSize();
    ApplyWidgetSize();
    m_widget.UpdateState(m_widget.GetShownState(), TRUE);
    Refresh();
    Update();
}
