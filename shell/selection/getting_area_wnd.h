#pragma once
// The capture-area selection's window (the calls that open and close it are
// in area_selection.h). It owns itself: it deletes itself once its window is
// gone. UI thread only.

#include <memory>

#include <wx/frame.h>
#include <wx/timer.h>

#include "platform/messages/msg_wnd.h"
#include "shell/selection/area_selection.h"
#include "shell/selection/desktop_snapshot.h"
#include "shell/selection/grab_tracker.h"
#include "shell/selection/sel_floaty.h"
#include "shell/selection/sel_magnifier.h"
#include "shell/selection/selection_tip.h"
#include "shell/selection/tracking_menu.h"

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
    // Moves the rectangle, or the dragged handle, with the pointer at p.
    void DragTo(POINT p);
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
