#pragma once
// CRecordWidget: the controls of the record widget inside the main window's
// client area: the status display (child id 1) on top and below it one of
// three button strips, the idle (110: Record, Show Options, Show Record
// History), recording (111: Pause, Stop, Restart, Cancel) or paused (112:
// Resume, Stop, Restart, Cancel) strip, whichever fits the recording state.
// The strips post their commands as WM_COMMAND to the main window's handle.
//
// Owner: CWidgetFrame (widget_frame.h) holds one as a member and creates it
// with the window; the main window reaches it through CWidgetFrame::Widget()
// and calls:
//   UpdateState(state, force)       at every engine state message, forced after
//                                   layout and settings changes; blinks the
//                                   digits while paused (a 500 ms timer of
//                                   its own); the tray icon and tip for the
//                                   state stay the main window's;
//   OnElapsed / OnLevels / OnZoomChanged   with UWM_REC_ELAPSED, UWM_REC_LEVELS
//                                   and UWM_REC_ZOOM_CHANGED's wParam/lParam;
//   BeginRecording / EndRecording   at a recording's start and end;
//   SetSoundChannels / SetAutoPan / SetCaptureMode   from the settings;
//   SetProfileName                  when the profile changes;
//   SetMenuLabels                   with the commands' labels (tooltips).
// UI thread only.

#include <functional>

#include <wx/timer.h>

#include "shell/mainwnd/buttons_menu.h"
#include "shell/mainwnd/time_indicator.h"

class CPropsProvider;

enum class WidgetState { Idle = 0, Recording = 1, Paused = 2 };

// Child ids.
constexpr int kWidgetIndicatorId = 1;
constexpr int kWidgetIdleMenuId = 110;
constexpr int kWidgetRecordingMenuId = 111;
constexpr int kWidgetPausedMenuId = 112;

constexpr UINT kBlinkPeriodMs = 500;

// The widget's measures, from the UI font's text height, the scroll-bar
// sizes and the status display's font height.
struct CWidgetLayout {
    wxRect display;  // client coordinates
    wxRect menus;    // client coordinates
    wxSize client;   // the client area the controls need
};
CWidgetLayout ComputeWidgetLayout(int textHeight, int cxVScroll, int cyHScroll, int displayFontHeight);

// Resource ids of the strips' pictures for an image size class (16, 20, 24).
UINT GetMenuStripResource(WidgetState menu, int sizeClass);

class CRecordWidget {
public:
    CRecordWidget();
    ~CRecordWidget();

    // Creates the controls as children of the window (the display shown,
    // the strips hidden). The provider is the Config provider that clicks on
    // the display change (may be null). FALSE when a control cannot be made.
    BOOL Create(wxWindow* parent, CPropsProvider* configProvider);

    // Places the controls with the client area's origin at `clientOrigin`
    // (parent coordinates) and returns the client size the widget needs.
    wxSize Layout(wxPoint clientOrigin);
    // Chooses the strips' pictures by the small-icon size; redraws them.
    void UpdateImages();
    // Tooltip of every strip item: the label function's text for its command.
    void SetMenuLabels(const std::function<wxString(UINT)>& label);

    // Shows the strip of the state; FALSE when nothing changed (same state,
    // not forced).
    BOOL UpdateState(WidgetState state, BOOL force);
    WidgetState GetShownState() const { return m_state; }

    void OnElapsed(WPARAM seconds);
    void OnLevels(WPARAM channels, LPARAM levels);
    void OnZoomChanged(LPARAM widths);
    void BeginRecording(int captureMode);
    void EndRecording(int captureMode);
    void SetSoundChannels(int channels);
    void SetAutoPan(BOOL on);
    void SetCaptureMode(int mode);
    void SetProfileName(const wxString& name);

    // The strip that holds the command (idle, recording, paused in that
    // order), or null.
    CButtonsMenuCtrl* FindButtonsMenu(UINT command);
    CButtonsMenuCtrl* GetMenu(WidgetState state);
    CTimeDigitIndicatorCtrl* GetIndicator() { return m_indicator; }
    // The display's rectangle (parent coordinates): the main window's own
    // painting leaves it alone.
    wxRect GetDisplayRect() const;
    // The display drawn off-screen for a thumbnail.
    wxImage RenderThumbnail(const wxSize* maxSize) const;
    // The digits' blink step (what the blink timer does).
    void ToggleDigits();

private:
    void SetBlinking(bool paused);

    wxWindow* m_parent = nullptr;
    CTimeDigitIndicatorCtrl* m_indicator = nullptr;
    CButtonsMenuCtrl* m_menus[3] = {nullptr, nullptr, nullptr};
    WidgetState m_state = WidgetState::Idle;
    wxTimer m_blinkTimer;
};
