#pragma once
// CButtonsMenuCtrl: a strip of image buttons in one row of equal cells, one
// child window of the record widget. Each item stands for a command id; a
// click (pressed and released over the same item) posts WM_COMMAND with that
// id to the command target (the message-layer handle of the control's
// top-level window unless SetCommandTarget names another). Nothing else is
// sent. The control never takes the keyboard focus.
//
// Update-UI: on WM_IDLEUPDATECMDUI (the bar sends it to its shown children)
// the control asks the target's CMsgWnd::QueryCommandState for each item and
// shows disabled items at 40 % opacity; they neither light up nor fire.
//
// The owner configures the control before or after Create: colour scheme,
// items, then (whenever the image size class changes) the image strip and
// the item tooltips. Once EnableToolTips is called, resting the pointer on
// an item shows its tip below the pointer, by that item; moving onto
// another item hides it. Press-and-hold repeat is not built: every click
// fires once.
//
// Lifetime: a child window, destroyed with its parent. UI thread only.

#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/window.h>

#include "platform/messages/msg_wnd.h"

class CAppToolTipCtrl;

// One button of the strip.
struct CButtonsMenuItem {
    UINT command = 0;
    int imageIndex = -1;  // index in the strip; -1: nothing is drawn
    wxString toolTip;
    wxString description;
    bool disabled = false;
    int check = 0;  // kept for update handlers; not drawn
};

// The colours of a strip.
struct CButtonsMenuColors {
    wxColour background;  // top of the background gradient
    wxColour backgroundEnd;  // bottom of the background gradient (== background: solid)
    wxColour border;
    wxColour hot;
    wxColour pressed;
};

// The colours of colour scheme 0..5 (5 is the widget's): 0 the look's face
// and highlights; 1 LightSteelBlue; 2 DarkSeaGreen; 3 Silver with the look's
// highlights; 4 DarkSlateGray; 5 a Silver-to-white gradient with a Silver
// border. Schemes 1..4 light and press items with the look's highlight
// colours, like 5. Without full colour (high contrast) every scheme takes
// the desktop's face, border and highlight. FALSE for another scheme.
bool GetButtonsMenuColors(int scheme, CButtonsMenuColors* colors);

// The item index of the cell under x in a strip `width` pixels wide with
// `count` cells: cells split the width evenly, borders inclusive, so a point
// on a separator belongs to the left item; -1 outside 0..width or without
// items.
int HitTestButtonsRow(double x, double width, int count);

// The item a navigation key selects (wx key codes: Up 0, Home 1, Left 2,
// PageUp 3, Down 4, PageDown 5, Right 6, End 7, numpad 5 8, and the numpad
// keys in the same positions); -1 for any other key.
int ButtonsMenuKeyIndex(int keyCode);

class CButtonsMenuCtrl : public wxWindow, public CMsgWnd {
public:
    CButtonsMenuCtrl();
    ~CButtonsMenuCtrl() override;

    // Creates the child window (hidden unless `shown`) and its message-layer
    // handle. FALSE when either cannot be made.
    BOOL Create(wxWindow* parent, int id, const wxRect& rect, bool shown = false);

    void SetColorScheme(int scheme);
    void AddItem(UINT command, int imageIndex);
    BOOL HasItem(UINT command) const;
    void SetItemToolTip(UINT command, const wxString& text);
    // Shows the items' tips (after Create).
    void EnableToolTips();
    // The tip of the item at a point in client coordinates; empty when none.
    wxString GetToolTipAt(wxPoint point) const;
    // The description of the profile-menu item (ID_PROFILE_MENU), when there is one.
    void SetProfileItemDescription(const wxString& text);
    // The strip holds the item images side by side, each imageWidth wide.
    void SetImages(const wxBitmap& strip, int imageWidth);
    void SetCommandTarget(HWND target) { m_target = target; }

    // Asks the target's update handlers for each item's state (what
    // WM_IDLEUPDATECMDUI does); redraws when one changed.
    void UpdateCommandStates();

    // Item index at a point in client coordinates; -1 when none.
    int HitTest(wxPoint point) const;
    // Selects and fires the item a navigation key names; FALSE when the key
    // names no item of this strip (a disabled item is handled without effect).
    BOOL HandleKey(int keyCode);

    const std::vector<CButtonsMenuItem>& GetItems() const { return m_items; }
    int GetHotItem() const { return m_hot; }
    int GetPressedItem() const { return m_pressed; }
    const CButtonsMenuColors& GetColors() const { return m_colors; }

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    void SetHot(int hot);
    void CancelPress();
    // Posts the pressed item's command when it is also the hot one.
    BOOL FireCommand();
    HWND CommandTarget() const;
    CMsgWnd* CommandTargetWnd() const;

    std::vector<CButtonsMenuItem> m_items;
    int m_hot = -1;
    int m_pressed = -1;
    int m_scheme = 5;
    CButtonsMenuColors m_colors;
    wxBitmap m_strip;
    wxBitmap m_disabledStrip;
    int m_imageWidth = 16;
    HWND m_target = nullptr;
    std::unique_ptr<CAppToolTipCtrl> m_toolTips;
};
