/*
 * Builds a modeless progress window in its constructor, disables the parent's top-level window and
 * registers the dialog as an open modal window. Pumping is left to the owner: SetProgress handles
 * waiting events and updates the bar and label. Cancel and closing only set a request that
 * TakeCancelRequest hands out. CloseProgress and the destructor both go through
 * ReleaseParentAndEntry, which releases the parent and the registration once.
 */
#include "foundation/ui/progress_dialog.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "foundation/ui/ui_host.h"
#include "foundation/ui/ui_pump.h"

const wxString kProgressMessage = "The process may take a couple of seconds to complete...";

int ProgressPercent(int pos, int minimum, int maximum)
{
    if (pos <= minimum || maximum <= minimum)
        return 0;
    // Computed in long long so (pos - minimum) * 100 cannot overflow int. In 0..100, 25 gives 25,
    // 100 gives 100, and 150 gives 150, shown as 50.
    const int percent = static_cast<int>(static_cast<long long>(pos - minimum) * 100 / (maximum - minimum));
    return percent == 100 ? 100 : percent % 100;
}

CAppProgressDlg::CAppProgressDlg(wxWindow* parent, const wxString& caption)
    : CAppDialog(parent, caption, wxCAPTION | wxSYSTEM_MENU)
{
    // Without a window no controls are made; SetPos then only stores the position.
    if (!GetHandle())
        return;
    InitDialogOnce();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, kProgressMessage), 0, wxALL, 12);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_gauge = new wxGauge(this, wxID_ANY, m_maximum - m_minimum, wxDefaultPosition, wxSize(280, -1));
    row->Add(m_gauge, 1, wxALIGN_CENTER_VERTICAL);
    m_percent = new wxStaticText(this, wxID_ANY, "0 %", wxDefaultPosition, wxSize(50, -1), wxALIGN_RIGHT);
    row->Add(m_percent, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 8);
    sizer->Add(row, 0, wxLEFT | wxRIGHT | wxEXPAND, 12);
    m_cancel = new wxButton(this, wxID_ANY, "Cancel");
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_cancelRequested = true; });
    sizer->Add(m_cancel, 0, wxALL | wxALIGN_RIGHT, 12);
    SetSizerAndFit(sizer);
    Centre();
    // Closing the window asks for the cancel; the transfer ends it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // A close that can be vetoed becomes a cancel request; one that cannot be vetoed goes on.
        if (event.CanVeto()) {
            m_cancelRequested = true;
            event.Veto();
        } else {
            event.Skip();
        }
    });

    wxWindow* main = GetAppMainWindow();
    // Registered when the parent lies in the main window's top-level window, or when there is
    // neither a parent nor a main window.
    const bool registered = parent ? (main && wxGetTopLevelParent(parent) == wxGetTopLevelParent(main)) : !main;
    m_registration = std::make_unique<CModalRegistration>(this, registered);
    if (parent) {
        wxWindow* owner = wxGetTopLevelParent(parent);
        // Only an owner that was enabled is disabled and remembered, so only that owner is enabled
        // again.
        if (owner && owner->IsEnabled()) {
            owner->Disable();
            m_disabledParent = owner;
        }
    }
    Show();
    Raise();
}

CAppProgressDlg::~CAppProgressDlg() { ReleaseParentAndEntry(); }

void CAppProgressDlg::ReleaseParentAndEntry()
{
    if (m_disabledParent) {
        m_disabledParent->Enable();
        m_disabledParent = nullptr;
    }
    m_registration.reset();
}

bool CAppProgressDlg::SetProgress(const wxWeakRef<CAppProgressDlg>& dialog, int pos)
{
    // Pumping may run handlers that close or delete the dialog, so the weak reference and m_closed
    // are checked afterwards.
    PumpPendingEvents();
    if (!dialog || dialog->m_closed)
        return false;
    dialog->m_gauge->SetValue(std::clamp(pos, dialog->m_minimum, dialog->m_maximum) - dialog->m_minimum);
    dialog->SetPos(pos);
    return true;
}

void CAppProgressDlg::SetPos(int pos)
{
    m_pos = pos;
    if (!m_percent || !m_gauge)
        return;
    const wxString text = wxString::Format("%d %%", ProgressPercent(pos, m_minimum, m_maximum));
    if (m_percent->GetLabel() != text)
        m_percent->SetLabel(text);
}

bool CAppProgressDlg::TakeCancelRequest() { return std::exchange(m_cancelRequested, false); }

wxString CAppProgressDlg::GetPercentText() const { return m_percent ? m_percent->GetLabel() : wxString(); }

void CAppProgressDlg::CloseProgress()
{
    if (m_closed)
        return;
    m_closed = true;
    ReleaseParentAndEntry();
    Hide();
    Destroy();
}
