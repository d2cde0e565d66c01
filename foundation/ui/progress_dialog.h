#pragma once
// CAppProgressDlg: the dialog shown while a network transfer runs: a fixed
// message, a bar from 0 to 100, a percentage label ("25 %") and Cancel.
//
// It is modeless: its parent (the parent's top-level window) is disabled
// while it is open, and when its parent is the main window, or there is
// neither a parent nor a main window, it counts as an open modal window
// (the main window refuses commands meanwhile). It runs no loop of its own
// and does not start the idle pump: its owner pumps events through
// SetProgress.
//
// Lifetime: made with new; Close() gives back the parent and the modal
// entry and destroys the window. When the parent goes first, the dialog goes
// with it: hold it through a wxWeakRef. UI thread only.

#include <memory>

#include <wx/weakref.h>

#include "foundation/ui/app_dialog.h"
#include "foundation/ui/modal_registry.h"

class wxGauge;
class wxStaticText;
class wxButton;

// "The process may take a couple of seconds to complete..."
extern const wxString kProgressMessage;

// The percentage the label shows for a position in the range: 0 at or below
// the minimum; otherwise the share of the range, taken modulo 100 unless it
// is exactly 100.
int ProgressPercent(int pos, int minimum, int maximum);

class CAppProgressDlg : public CAppDialog {
public:
    CAppProgressDlg(wxWindow* parent, const wxString& caption);
    ~CAppProgressDlg() override;

    // Whether the window was made (the constructor makes it at once).
    bool IsCreated() const { return GetHandle() != nullptr; }

    // The public position setter: handles the events that wait (so the
    // dialog repaints and Cancel works), then, unless the dialog has gone
    // meanwhile, moves the bar and calls SetPos. FALSE when the dialog went.
    static bool SetProgress(const wxWeakRef<CAppProgressDlg>& dialog, int pos);
    // Stores the position and updates the percentage label.
    virtual void SetPos(int pos);
    int GetPos() const { return m_pos; }

    // Whether Cancel was pressed since the last call; clears the request.
    bool TakeCancelRequest();

    // Gives the parent back, leaves the open-modal list and destroys the
    // window.
    void CloseProgress();

    wxString GetPercentText() const;
    wxButton* GetCancelButton() const { return m_cancel; }

private:
    void ReleaseParentAndEntry();

    int m_pos = 0;
    int m_minimum = 0;
    int m_maximum = 100;
    bool m_cancelRequested = false;
    bool m_closed = false;
    wxGauge* m_gauge = nullptr;
    wxStaticText* m_percent = nullptr;
    wxButton* m_cancel = nullptr;
    wxWeakRef<wxWindow> m_disabledParent;
    std::unique_ptr<CModalRegistration> m_registration;
};
