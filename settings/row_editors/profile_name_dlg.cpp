/*
 * Runs the modal profile-name dialog: OnNameChange enables OK only while the trimmed text is
 * non-empty, OnOk copies the untrimmed text into m_strName and ends with IDOK, and AskProfileName
 * picks the parent window, seeds the name and hands the result back.
 */
#include "settings/row_editors/profile_name_dlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/ui_host.h"

CProfileName::CProfileName(wxWindow* parent)
    : CAppDialog(parent ? parent : GetAppMainWindow(), wxS("Profile Name"))
{
}

BOOL CProfileName::OnInitDialog()
{
    CAppDialog::OnInitDialog();
    // The margin is 7 dialog units across, converted to pixels.
    const int margin = ConvertDialogToPixels(wxSize(7, 7)).x;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, wxS("Enter a new profile name:")), 0, wxLEFT | wxRIGHT | wxTOP,
               margin);
    m_edit = new wxTextCtrl(this, kNameId, m_strName, wxDefaultPosition,
                            wxSize(ConvertDialogToPixels(wxSize(187, 14)).x, -1));
    sizer->Add(m_edit, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin * 2);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    m_ok = new wxButton(this, wxID_OK, wxS("Ok"));
    m_ok->SetDefault();
    buttons->Add(m_ok, 0, wxRIGHT, margin / 2);
    buttons->Add(new wxButton(this, wxID_CANCEL, wxS("Cancel")));
    sizer->Add(buttons, 0, wxEXPAND | wxALL, margin);
    SetSizerAndFit(sizer);

    // OK stays enabled until the first change.
    m_edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnNameChange(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    m_edit->SetFocus();
    // With the whole name selected, typing replaces the initial name at once.
    m_edit->SelectAll();
    return FALSE;
}

void CProfileName::OnNameChange()
{
    wxString trimmed = m_edit->GetValue();
    trimmed.Trim(true).Trim(false);
    m_ok->Enable(!trimmed.empty());
}

void CProfileName::OnOk()
{
    // The check covers a press that arrives while OK is disabled: the dialog then stays open and
    // m_strName keeps its value.
    if (!m_ok->IsEnabled())
        return;  // Enter on a blank name
    m_strName = m_edit->GetValue();
    EndModal(IDOK);
}

BOOL CProfileNameDialog::AskProfileName(HWND parent, const wxString& initial, wxString* name)
{
    wxWindow* window = nullptr;
    // An installed lookup takes precedence; otherwise a null handle or the main window's own
    // handle gives the main window, and any other handle the active window.
    if (m_windowOf) {
        window = m_windowOf(parent);
    } else if (!parent || parent == GetUiHost().GetMainWindowHandle()) {
        window = GetAppMainWindow();
    } else {
        window = wxGetActiveWindow();
    }
    CProfileName dialog(window);
    dialog.m_strName = initial;
    // On any result other than IDOK, `name` is left as it was.
    if (dialog.DoModal() != IDOK)
        return FALSE;
    *name = dialog.m_strName;
    return TRUE;
}
