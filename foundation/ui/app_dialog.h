#pragma once
// CAppDialog: the base of every dialog of the program.
//
// It gives the window the application icon, the program's colours and
// dragging by its client area (a press that hits no control moves the
// window), and runs it modally with the program's bookkeeping (DoModal):
//
//   1. the loop count goes up (the first loop starts the idle pump);
//   2. a dialog whose parent is the main window, or that has none, is
//      entered in the open-modal list and the main window is told; a dialog
//      owned by another window is not;
//   3. the dialog runs modal to its owner only (owner_modal_loop.h);
//   4. the entry and the count go again, whatever happens inside.
//
// Subclasses build their controls in OnInitDialog (called once, before the
// window is first shown) and end the run with EndModal (or the toolkit's
// buttons: wxID_OK and wxID_CANCEL arrive as IDOK and IDCANCEL).
//
// Ownership: a dialog lives where its caller puts it (on the stack as a rule)
// or, created with new, until its parent goes. UI thread only.

#include <wx/dialog.h>
#include <wx/weakref.h>

#include "foundation/ui/owner_modal_loop.h"
#include "platform/core/types.h"

constexpr long kAppDialogStyle = wxDEFAULT_DIALOG_STYLE;

class CAppDialog : public wxDialog {
public:
    // Two-step: Create follows.
    CAppDialog();
    CAppDialog(wxWindow* parent, const wxString& title, long style = kAppDialogStyle,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    bool Create(wxWindow* parent, const wxString& title, long style = kAppDialogStyle,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // Runs the dialog modally; its end code, or -1 when the window was never
    // created.
    virtual int DoModal();

    // Once, before the window is first shown: builds the content. The base
    // applies the look and the icons; TRUE lets the toolkit choose the
    // control with the focus, FALSE says the subclass set it.
    virtual BOOL OnInitDialog();

    void EndModal(int retCode) override;
    bool IsModal() const override;

    // Dragging the window by a press on its own client area.
    void EnableClientAreaDrag(bool enable) { m_clientDrag = enable; }
    // A child that counts as client area for dragging: a press on its own
    // background (not on one of its controls) moves the dialog too. For
    // pages and painted panels that cover the dialog's background.
    void AddDragSurface(wxWindow* surface);

protected:
    // The modal run itself, modal to the parent's top-level window only.
    virtual int DoModalOwned();
    // Runs OnInitDialog unless it ran already; centres the dialog on its
    // parent (or the screen) when it was created without a position.
    void InitDialogOnce();

private:
    void Init();
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnCharHook(wxKeyEvent& event);

    COwnerModalLoop m_loop;
    bool m_initDone = false;
    bool m_autoCentre = true;
    bool m_clientDrag = false;
    // The surface that holds the mouse while a drag runs; null otherwise.
    wxWeakRef<wxWindow> m_dragSurface;
    wxPoint m_dragOffset;
};
