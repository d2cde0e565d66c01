#pragma once
// CPopupDlg: the base of the small borderless dialogs that drop down beside
// the control that opened them, like a menu (the hot-key editor), and
// disappear as soon as the user clicks elsewhere.
//
// A popup places itself against an anchor rectangle inside the work area,
// draws a thin flat frame, has no window menu and never runs modally
// (DoModal answers IDCANCEL and shows nothing). Popups opened from popups
// form a chain, newest last: a click inside any of them keeps the chain, a
// click on any other window of the program, or the program losing the
// activation, closes the whole chain; while a drop-down list inside a popup
// is open (g_bPopupComboDropped) nothing closes.
//
// Popups are created with new and delete themselves once destroyed (OK,
// Cancel, an outside click, or their owner going); the chain holds weak
// references. Subclasses build their controls in OnInitDialog (sizing the
// window, best with a sizer) and read them in OnOK or OnDestroyPopup.
//
// UI thread only.

#include <vector>

#include "foundation/ui/app_dialog.h"
#include "foundation/ui/dialog_ids.h"
#include "platform/core/types.h"

// TRUE while a drop-down list inside an open popup is shown; the main window
// pre-translates nothing meanwhile.
extern BOOL g_bPopupComboDropped;

// Where a popup of the given size goes for the normalised anchor: below it
// when the work area has room there, else above it when there is room above,
// else below; orientation 1 starts at the anchor's left edge (kept inside the
// work area), orientation 2 ends at its right edge (not left of the work
// area).
RECT CalcPopupPosition(const RECT& anchor, int orientation, SIZE size, const RECT& work);

class CPopupDlg : public CAppDialog {
public:
    CPopupDlg();
    ~CPopupDlg() override;

    // Opens the popup beside the anchor (screen coordinates; given right to
    // left, left > right, it lines up with the anchor's right edge). FALSE
    // when the window could not be made: the popup is then in no chain and
    // the caller deletes it.
    virtual BOOL Create(wxWindow* parent, const RECT& anchor);

    // The window rectangle the popup takes at its current size.
    RECT CalcPosition() const;

    // Asked on the newest popup when the main window's caption would change
    // its active look: TRUE keeps it as it is (a popup opening keeps its owner
    // looking active, one closing does not make it flash).
    BOOL KeepOwnerActive(BOOL bActive, wxWindow* owner) const;

    int DoModal() override { return IDCANCEL; }
    // OK: validates and takes the controls' data, then closes with IDOK.
    virtual void OnOK();
    // Cancel: closes with IDCANCEL.
    virtual void OnCancel();
    int GetResult() const { return m_result; }

    // Closes the popup and every popup opened after it.
    bool Destroy() override;

    int GetOrientation() const { return m_orientation; }
    const RECT& GetAnchor() const { return m_anchor; }

protected:
    BOOL OnInitDialog() override;
    // Called once when the popup closes, while its controls still exist.
    virtual void OnDestroyPopup() {}

private:
    void OnPaint(wxPaintEvent& event);
    void OnKey(wxKeyEvent& event);
    void NotifyDestroyOnce();

    int m_orientation = 1;
    RECT m_anchor{};
    bool m_creating = false;
    bool m_closing = false;
    bool m_destroyNotified = false;
    int m_result = IDCANCEL;
};

// The chain, newest last (popups already gone are skipped).
std::vector<CPopupDlg*> GetPopupChain();
// Closes every popup of the chain.
void ClosePopupChain();
