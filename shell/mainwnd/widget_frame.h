#pragma once
// CWidgetFrame: the floating desktop bar whose client area is the record
// widget. It adds to CAppBarWnd where the bar's state comes from and goes to
// (the Config settings Show Widget, Auto-Hide and Remove from Taskbar; the
// widget's WndPos in Workspace.xml), the widget's caption buttons (Close, the auto-hide
// pin 150 "Auto Hide Off" / 149 "Auto Hide On", Info 154), its system menu,
// the profile menu, and the window size, which always follows the widget's
// computed size. The bar flags are fixed: float only, may auto-hide, always
// on top, floating-widget mode.
//
// The main window derives from it. What it must do:
//   - SetSettingsProviders(config, workspace) before CreateBar;
//   - CreateBar, then LoadBarState once, then show the window as the Show
//     Widget value (GetShowWidget) says;
//   - answer the commands the frame posts as WM_COMMAND to its handle:
//     ID_TOGGLE_AUTO_HIDE (caption pin, system menu), ID_TOGGLE_REMOVE_FROM_TASKBAR
//     (system menu), ID_SHOW_INFO (caption Info button), ID_PROFILE_MENU
//     (status display click; call ShowProfileMenu at the cursor), and the
//     widget strips' record commands (shell/app/command_ids.h); WM_SYSCOMMAND
//     SC_CLOSE comes from the caption's close button and the system menu's
//     "&Close" and closes the window (the main window hides it to the tray);
//   - give update handlers (OnUpdateCommand) for the strips' commands and
//     the two toggles: the strips disable what they say, the system menu
//     takes its check marks from them (else from the bar's own state);
//   - drive the widget through Widget() (record_widget.h);
//   - call SaveBarState when it saves the Workspace file.
//
// Lifetime as CAppBarWnd. UI thread only.

#include "shell/mainwnd/app_bar_wnd.h"
#include "settings/model/setting_ids.h"
#include "shell/mainwnd/record_widget.h"

class CPropsProvider;
class CSettingsProps;

// The bar flags of the widget.
constexpr DWORD kWidgetBarFlags = kBarMayFloat | kBarMayAutoHide | kBarAlwaysOnTopForced | kBarFloatingWidget;

// The default place of the widget: its size, vertically centred in the work
// area, with its left edge at that top edge minus one pixel (then kept in the
// work area when the window is placed).
RECT MakeDefaultWidgetRect(const RECT& workArea, SIZE widgetSize);

class wxMenu;

// The widget's system menu: "&Auto-Hide" and "&Hide from Taskbar" (check
// items posting their commands), "&Move" and "&Close" (system commands),
// with separators before Move and Close. The toolkit's menus take ids below
// 0x7FFF only, so Move and Close carry ids of their own that
// SystemCommandOfMenuItem turns into SC_MOVE and SC_CLOSE (0 for others).
constexpr int kSystemMenuMoveItem = 0x7F01;
constexpr int kSystemMenuCloseItem = 0x7F02;
void FillWidgetSystemMenu(wxMenu& menu, bool autoHide, bool removedFromTaskbar);
UINT SystemCommandOfMenuItem(int itemId);

class CWidgetFrame : public CAppBarWnd {
public:
    CWidgetFrame();
    ~CWidgetFrame() override;

    // The Config provider (Show Widget, Auto-Hide, Remove from Taskbar, the
    // profiles and the display's click settings) and the Workspace provider
    // (the widget's place). Not
    // owned; either may be null (defaults are used, nothing is stored).
    void SetSettingsProviders(CSettingsProps* config, CPropsProvider* workspace);

    CRecordWidget& Widget() { return m_widget; }
    BOOL GetShowWidget() const { return m_bShowWidget; }

    BOOL CreateBar(const wxString& title, const RECT& rc, wxWindow* parent) override;
    BOOL LoadBarState() override;
    BOOL SaveBarState() override;
    void GetDockArea(RECT* prc, int nEdge) override;
    BOOL Float(BOOL bShow) override;
    BOOL SetAutoHide(BOOL bOn) override;
    BOOL SetRemoveFromTaskbar(BOOL bRemove) override;
    // FALSE while one of the program's popup menus or modal windows is open.
    BOOL CanHideNow() override;
    void OnCreateCaptionButtons(BOOL bRedraw) override;
    BOOL OnCaptionButton(UINT nHit) override;
    void ShowSystemMenu(POINT ptScreen) override;

    // The profile list as a menu at the point; a chosen profile command is
    // carried out by the Config provider with this window as parent.
    void ShowProfileMenu(POINT ptScreen);
    // Keeps the window at the widget's size and its floating rectangle
    // within reach (centred in the primary work area when it lies off it).
    void ApplyWidgetSize();
    // After a theme or system-colour change: pictures, size, redraw.
    void RecalcWidgetLayout();
    // The window size the widget needs (client size plus the frame).
    wxSize CalcWidgetSize();

protected:
    // Hooks for the main window.
    // Appends the main window's own caption buttons (Info here).
    virtual void AddCaptionButtons();
    virtual void OnWidgetHeightChanged(BOOL fullView, int height) { (void)fullView; (void)height; }
    // Called when the taskbar presence changed (the main window restores
    // what it shows on the task bar).
    virtual void OnTaskbarPresenceChanged() {}

    CSettingsProps* m_config = nullptr;
    CPropsProvider* m_workspace = nullptr;
    BOOL m_bShowWidget = TRUE;

private:
    BOOL ReadConfigBool(SettingId id, BOOL defaultValue) const;
    void WriteConfigBool(SettingId id, BOOL value);
    // The check mark a command's update handler gives, else `fallback`.
    bool CommandChecked(UINT id, bool fallback);

    CRecordWidget m_widget;
    wxSize m_widgetSize;
};
