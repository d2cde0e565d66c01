#pragma once
// CAppBarWnd: the top-level window under the record widget. It is a managed,
// undecorated frame that stays above other windows; its border, caption,
// caption buttons and system-menu access are the bar's own: drawn, hit-tested
// and handled here, so the window looks and behaves the same under any window
// manager. It adds the floating-widget behaviour: hover tracking, sliding
// away to the nearest screen edge leaving a coloured lip, sliding back,
// dragging by the caption or the client area (app_bar_floating.cpp).
//
// The bar is also a window of the message layer (CMsgWnd): its timers are
// the layer's timers on its handle, its caption buttons and menus post
// WM_COMMAND and WM_SYSCOMMAND to that handle, and the main window, which
// derives from it, fills the message map with its commands. The bar's frame
// (what Windows calls the non-client area) lies inside the toolkit window:
// GetBarClientRect gives the widget's area in the window's coordinates.
//
// Behaviour flags choose what the bar may do (kBar* below); the record
// widget uses kBarMayFloat | kBarMayAutoHide | kBarAlwaysOnTopForced |
// kBarFloatingWidget. Docking at a screen edge as a desktop toolbar and the
// translucent look are never turned on by this program and are not built.
//
// Bars of related programs find one another through an X property: a bar
// slid away publishes its edge and rectangle, and a bar about to slide to
// the same edge steps along it until it overlaps none of them.
//
// Lifetime: made with new by its owner, created by CreateBar; DestroyBar
// ends the message-layer handle (WM_DESTROY) and destroys the window. UI
// thread only.

#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/frame.h>

#include "platform/messages/msg_wnd.h"
#include "shell/mainwnd/bar_geometry.h"
#include "shell/mainwnd/caption_button.h"

class CBarSlide;
class wxGraphicsContext;

// Behaviour flags.
constexpr DWORD kBarMayFloat = 0x4;
constexpr DWORD kBarMayAutoHide = 0x10;
constexpr DWORD kBarAlwaysOnTopForced = 0x20;
constexpr DWORD kBarFloatingWidget = 0x200;
constexpr DWORD kDefaultBarFlags = 0x17;

// The bar's own caption buttons.
constexpr UINT kCaptionButtonClose = 19;
constexpr UINT kCaptionButtonMaximize = 26;
constexpr UINT kCaptionButtonMinimize = 27;

// The bar's timers (message-layer timers on its handle; the main window's
// own timers use other ids).
constexpr UINT_PTR kTimerTrackHover = 4;
constexpr UINT_PTR kTimerEdgeHide = 5;
constexpr UINT_PTR kTimerKeepOnTop = 6;
constexpr UINT_PTR kTimerHideDelay = 7;
constexpr UINT_PTR kTimerSlideStep = 8;

// Timing of the floating widget.
constexpr UINT kTrackHoverMs = 100;
constexpr UINT kEdgeHideMs = 350;
constexpr UINT kKeepOnTopMs = 500;
constexpr UINT kHideDelayMs = 2000;
constexpr UINT kSlideStepMs = 5;
constexpr UINT kSlideAwayMs = 400;
constexpr UINT kSlideBackMs = 200;

// The window classes (WM_CLASS instance names) of the bars that know one
// another; the first is the main window's.
extern const char* const kSiblingBarClasses[4];
// The class of a bar that names no class of its own.
extern const char* const kAppBarClassName;

// Collects the rectangles of the related bars (other than the caller's own
// class) slid away to the edge.
std::vector<RECT> CollectSiblingBars(const wxString& ownClassName, int edge);

class CAppBarWnd : public wxFrame, public CMsgWnd {
public:
    explicit CAppBarWnd(DWORD barFlags = kDefaultBarFlags);
    ~CAppBarWnd() override;

    // --- Operations the main window overrides or calls -----------------

    // Rebuilds the caption buttons (empty here); called whenever they must
    // change. With bRedraw the caption is laid out again and redrawn.
    virtual void OnCreateCaptionButtons(BOOL bRedraw);
    // The bar's own buttons: 19 posts SC_CLOSE, 26 SC_MAXIMIZE or SC_RESTORE,
    // 27 SC_MINIMIZE or SC_RESTORE (as WM_SYSCOMMAND to the bar's handle);
    // TRUE for these, FALSE for any other id.
    virtual BOOL OnCaptionButton(UINT nHit);
    // Opens the system menu at the point (screen); empty here.
    virtual void ShowSystemMenu(POINT ptScreen);
    // Creates the window hidden, with the title (GetBarTitle when empty) at
    // the rectangle; a non-empty rectangle also gives the docked extents.
    // FALSE when the window cannot be made.
    virtual BOOL CreateBar(const wxString& title, const RECT& rc, wxWindow* parent);
    // Only kEdgeFloating is possible (docking is not built): Float(FALSE).
    virtual BOOL DockToEdge(int nEdge);
    // Places the window at the floating rectangle (a slid-away widget comes
    // back at once) and, with bShow, shows a hidden window. FALSE without
    // kBarMayFloat.
    virtual BOOL Float(BOOL bShow);
    virtual BOOL CanHideNow() { return TRUE; }
    virtual BOOL SetAlwaysOnTop(BOOL bOnTop);
    virtual BOOL SetAutoHide(BOOL bOn);
    virtual BOOL SetRemoveFromTaskbar(BOOL bRemove);
    virtual BOOL ShowBar(BOOL bShow, BOOL bNoActivate);
    // The window is shown, not minimised and has the keyboard focus.
    virtual BOOL IsBarActive();
    virtual BOOL LoadBarState() { return TRUE; }
    virtual BOOL SaveBarState() { return TRUE; }
    // The text of the caption (and the tray tip's first line); empty here.
    virtual wxString GetBarTitle() const { return wxString(); }
    virtual wxString GetSystemMenuTip() const;
    virtual void GetDockArea(RECT* prc, int nEdge);
    // Told when the hover state changed: re-arms the hide timing.
    virtual void OnActivationChanged();
    // The window class of the bar (its WM_CLASS instance name).
    virtual wxString GetBarClassName() const;
    // Whether the capture-area selection is open: the slid-away widget is
    // then not kept above everything. FALSE here.
    virtual BOOL IsAreaSelectionOpen() { return FALSE; }
    // Timers of the bar's handle; the main window handles its own ids and
    // passes the rest on.
    virtual void OnTimer(UINT_PTR nIDEvent);
    // WM_SYSCOMMAND: the keyboard and mouse system menu open the bar's menu;
    // close, move, minimise, maximise and restore act on the window.
    virtual void OnSysCommand(UINT nID);
    // Paints the widget's area (the face colour here).
    virtual void OnPaintClient(wxDC& dc, const wxRect& client);

    // Docked auto-hide bars only, which this program never has: nothing.
    void ShowDocked(UINT nElapse) { (void)nElapse; }
    void HideDocked() {}

    // Ends the message-layer handle (the map's WM_DESTROY runs on the whole
    // object), stops the timers and destroys the window.
    void DestroyBar();
    bool Destroy() override;

    // --- Frame layout ---------------------------------------------------

    void UpdateSysMetrics();
    // Widths of the border on each side.
    RECT GetFrameBorders() const;
    int GetCaptionHeight() const;
    // The caption band, window coordinates.
    RECT GetCaptionRect() const;
    // The widget's area in the toolkit window's coordinates.
    wxRect GetBarClientRect() const;
    // The window's rectangle on the screen.
    RECT GetWindowRectScreen() const;
    // The frame element under the point (screen), bar_geometry.h's codes.
    UINT HitTestBar(POINT ptScreen, BOOL bCaption);
    BOOL IsFloating() const { return !m_bRegistered; }
    // The caption tip for the point (window coordinates): the hot caption
    // button's text, or the system-menu tip over the system icon; FALSE and
    // an empty text elsewhere.
    BOOL GetCaptionTipText(POINT ptWindow, wxString* text, int* element);

    // --- Floating widget (app_bar_floating.cpp) -------------------------

    void TrackHover();
    void ArmHideDelay();
    void UpdateEdgeHide();
    int FindNearestEdge();
    void SlideToEdge(int nEdge);
    void SlideBack();
    void StartSlide(int nEdge, const RECT& rcTo, const RECT& rcFrom, UINT nDurationMs);
    BOOL IsSliding() const { return m_slide != nullptr; }

    // State that tests and the main window read.
    DWORD GetBarFlags() const { return m_dwBarFlags; }
    int GetHiddenEdge() const { return m_nHiddenEdge; }
    const RECT& GetFloatRect() const { return m_rcFloat; }
    BOOL IsAutoHide() const { return m_bAutoHide; }
    BOOL IsHover() const { return m_bHover; }
    BOOL IsDragging() const { return m_bDragging; }
    const std::vector<CAppCaptionBtn>& GetCaptionButtons() const { return m_captionButtons; }
    UINT GetHotCaptionButton() const { return m_nHotButton; }

protected:
    // The caption buttons, laid out right to left from the caption's right end.
    void RemoveAllCaptionButtons();
    void AddCaptionButton(const CAppCaptionBtn& button);
    void RecalcCaptionLayout();
    const CAppCaptionBtn* FindCaptionButton(UINT hit) const;

    // Moves the window's top-left corner; keeps the size.
    void MoveBarTo(POINT topLeft);
    void PlaceBar(const RECT& rect);
    // Publishes the answer related bars read (edge + 1, -2, or -1).
    void PublishBarState();
    LRESULT AnswerBarQuery(RECT* rect);
    void StopSlide();

    // Members the main window reads and writes.
    BOOL m_bAutoHide = FALSE;
    BOOL m_bAlwaysOnTop = FALSE;
    BOOL m_bRemoveFromTaskbar = FALSE;
    int m_nEdge = kEdgeFloating;
    int m_anDockExtent[4] = {80, 60, 80, 60};
    RECT m_rcFloat;
    RECT m_rcFullView;
    RECT m_rcCompactView;
    int m_nHiddenEdge = kEdgeFloating;
    BOOL m_bHover = FALSE;
    BYTE m_nInactiveAlpha = 196;
    BOOL m_bHideDelayPassed = FALSE;
    BOOL m_bRepositioning = FALSE;
    int m_nCyCaption = 0;
    int m_nCxFrame = 0;
    int m_nCyFrame = 0;
    DWORD m_dwBarFlags;
    // Docking is not built: a bar never registers and never shows docked.
    BOOL m_bRegistered = FALSE;
    BOOL m_bDocked = FALSE;
    BOOL m_bDragging = FALSE;
    POINT m_ptDragScreen;
    POINT m_ptDragClient;
    RECT m_rcDragStart;
    int m_nDragStartEdge = kEdgeFloating;
    BOOL m_bSysMenuClick = FALSE;
    wxString m_strTip;
    int m_nTipHit = 0;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnShowEvent(wxShowEvent& event);
    void OnActivateEvent(wxActivateEvent& event);
    void OnMoveEvent(wxMoveEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnSizeEvent(wxSizeEvent& event);

    POINT ScreenPointOf(const wxMouseEvent& event) const;
    void SetHotCaptionButton(UINT hit);
    void UpdateCaptionTip(POINT ptWindow);
    void PaintFrame(wxGraphicsContext& gc);
    void PaintLip(wxGraphicsContext& gc);
    void PaintCaption(wxGraphicsContext& gc);
    void StartDrag(POINT ptScreen);
    void DragTo(POINT ptScreen);
    void EndDrag();
    void CancelDrag();
    void SlideStep();
    void EndSlide(const CBarSlide& slide);

    std::vector<CAppCaptionBtn> m_captionButtons;
    UINT m_nHotButton = 0;
    UINT m_nPressedButton = 0;
    std::unique_ptr<CBarSlide> m_slide;
    // The strip a slid-away widget shrinks to (screen coordinates).
    RECT m_rcLip;
    // The system icon at the size it was last drawn.
    wxBitmap m_systemIcon;
    // The window manager's own move (the system menu's Move) is running:
    // the window's new places become the floating rectangle.
    BOOL m_bSystemMove = FALSE;
};
