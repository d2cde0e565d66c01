#pragma once
// The capture-area selection: a window over the whole virtual desktop that
// shows a frozen, dimmed picture of it. The user draws a rectangle (which
// shows the picture undimmed), moves it or drags one of its eight handles,
// helped by a floating bar (Apply, Reset, Cancel), a magnifier at the pointer
// and a right-click menu. Applying (Enter, a double click inside the
// rectangle, the bar or the menu) stores the rectangle, in screen
// coordinates, in the process-wide selected area (ShellGlobals().selectedArea)
// and in the RecentRect setting (10014), and posts UWM_AREA_SELECTED to the
// owner; cancelling (Escape, also while another window has the keyboard, the
// bar or the menu) posts UWM_AREA_CANCELED. Both carry the selected area's
// address in lParam. Either way the window closes.
//
// The window is an override-redirect window: the window manager leaves it
// alone, it takes the keyboard focus itself (no grab) and raises itself every
// 100 ms, keeping the program's own menus above it. Escape is also watched
// through the raw-input hooks (foundation/desktop/hooks.h), which needs
// CDesktopStartup; the messages need CShellStartup and the process globals.
//
// At most one selection exists. It owns itself: it deletes itself once its
// window is gone. UI thread only.

#include <memory>

#include <wx/frame.h>
#include <wx/timer.h>

#include "platform/messages/msg_wnd.h"
#include "shell/selection/desktop_snapshot.h"
#include "shell/selection/grab_tracker.h"
#include "shell/selection/sel_floaty.h"
#include "shell/selection/sel_magnifier.h"
#include "shell/selection/selection_tip.h"
#include "shell/selection/tracking_menu.h"

class CPropsProvider;

// The RecentRect setting of the Config provider: the last applied rectangle.
constexpr UINT kRecentRectSettingId = 10014;

// Opens the selection for the owner (the main window's handle). `initial`, in
// screen coordinates, is the rectangle to start from; without one, the
// RecentRect setting of `config` (null: none) within the desktop. TRUE when
// the selection is open, also when one was open already (nothing changes
// then); FALSE when its window or the desktop's picture cannot be made, and
// nothing is posted then: the caller takes that as a cancelled selection.
BOOL BeginAreaSelection(HWND owner, const RECT* initial, CPropsProvider* config);
// Closes the open selection without posting anything; nothing when none is open.
void EndAreaSelection();
BOOL IsAreaSelectionOpen();

class CGettingAreaWnd : public wxFrame,
                        public CMsgWnd,
                        private ISelectionCanvas,
                        private ITrackingMenuOwner {
public:
    enum DragMode { kNoDrag = 0, kMoving = 2, kSizing = 3 };

    // The open selection's window, or null.
    static CGettingAreaWnd* GetOpen();

    CGettingAreaWnd();
    ~CGettingAreaWnd() override;

    // Creates the window and the desktop's picture, then shows the selection.
    BOOL Open(HWND owner, const RECT* initial, CPropsProvider* config);
    // EndAreaSelection for this window.
    void End();
    bool IsOpen() const { return m_open; }

    // The tracker takes the rectangle (client coordinates) normalised and
    // unclamped; it is created when there is none.
    BOOL SetSelectionRect(const RECT& rect);
    void PlaceMagnifier(POINT point);
    void PlaceToolbar(POINT point);
    void ApplySelection();
    void CancelSelection();
    void ResetSelection();
    BOOL GetToolTipText(POINT point, wxString* text, wxString* description) const;

    // Draws the whole picture as the window shows it.
    void Render(wxGraphicsContext& gc) const;

    // For the tests and the window's owner.
    wxWindow* GetCanvas() const { return m_canvas; }
    CGrabTrackerObj* GetTracker() const { return m_tracker.get(); }
    CSelFloaty* GetBar() const { return m_bar.get(); }
    CSelMagnifier* GetMagnifier() const { return m_magnifier.get(); }
    const CSelectionTip& GetTip() const { return m_tip; }
    int GetDragMode() const { return m_dragMode; }
    bool IsMenuOpen() const { return m_menu != nullptr; }
    CTrackingHelperPopup* GetMenu() const { return m_menu; }
    // The desktop in screen coordinates.
    const RECT& GetDesktop() const { return m_desktop; }

protected:
    void PostNcDestroy() override;

private:
    BOOL CreateSelectionWindow();
    void OnRaiseTimer();
    void OnTipTimer();
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnCharHook(wxKeyEvent& event);

    // The bar takes presses and shows tips only while it is drawn.
    bool IsBarDrawn() const;
    void UpdateTip(POINT point);
    void WithdrawTip();
    POINT PointerInClient() const;
    RECT ClientToScreenRect(const RECT& rect) const;

    ISelectionCanvas* Canvas() { return this; }

    // ISelectionCanvas
    bool HasWindow() const override;
    RECT GetDesktopRect() const override;
    void InvalidateArea(const RECT& area) override;
    void RedrawArea(const RECT& area) override;
    void PostCommand(UINT id) override;
    void SetCursorShape(wxStockCursor cursor) override;

    // ITrackingMenuOwner
    wxWindow* GetMenuWindow() override { return m_canvas; }
    void OnTrackingMenuOpened(CTrackingHelperPopup* menu) override;
    void OnTrackingMenuClosed(CTrackingHelperPopup* menu) override;
    void OnTrackingMenuCommand(UINT command) override { PostCommand(command); }

    wxWindow* m_canvas = nullptr;
    bool m_open = false;
    HWND m_owner = nullptr;
    std::unique_ptr<CSelMagnifier> m_magnifier;
    std::unique_ptr<CSelFloaty> m_bar;
    UINT m_selectedMessage = 0;
    UINT m_canceledMessage = 0;
    int m_zoom = 4;
    std::unique_ptr<CDesktopSnapshot> m_snapshot;
    std::unique_ptr<CGrabTrackerObj> m_tracker;
    CGrabTrackerObj* m_dragged = nullptr;
    int m_dragMode = kNoDrag;
    int m_handle = 0;
    POINT m_lastMouse;
    CTrackingHelperPopup* m_menu = nullptr;
    // The window went while its menu was shown: it is deleted once the
    // menu's call has returned.
    bool m_destroyAfterMenu = false;
    CSelectionTip m_tip;
    wxTimer m_raiseTimer;
    wxTimer m_tipTimer;
    CPropsProvider* m_config = nullptr;
    RECT m_desktop{};
    int m_smallIconWidth;
    int m_cursorHeight;
};
