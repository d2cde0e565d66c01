/*
 * Lays out the recording folder dialog and wires its two ways of choosing, then lets the row
 * editor run it and store the result. OnInitDialog fills the recent list from the setting and
 * binds Browse and the list's chosen event; either path sets m_chosen and ends the dialog with
 * IDOK. Edit hands m_chosen to the setting and reports whether its formatted value changed.
 */
#include "settings/row_editors/select_folder_dlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "foundation/common/path_spec.h"
#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/file_dialog.h"
#include "settings/row_editors/recent_folders_list.h"

CSelectFolderDlg::CSelectFolderDlg(wxWindow* list, CRecFolderProp* setting)
    : CPropEditDialog(list, setting, wxS("Select folder")), m_setting(setting)
{
}

BOOL CSelectFolderDlg::OnInitDialog()
{
    CPropEditDialog::OnInitDialog();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, wxS("Recent Folders:")), 0, wxLEFT | wxRIGHT | wxTOP,
               ConvertDialogToPixels(wxSize(10, 6)).x);
    m_list = new CRecentFoldersListBox(this, kListId, wxDefaultPosition, ConvertDialogToPixels(wxSize(353, 125)));
    // The list stands indented under its label.
    auto* indented = new wxBoxSizer(wxHORIZONTAL);
    indented->AddSpacer(ConvertDialogToPixels(wxSize(24, 0)).x);
    indented->Add(m_list, 1, wxEXPAND);
    sizer->Add(indented, 1, wxEXPAND | wxRIGHT | wxTOP, ConvertDialogToPixels(wxSize(6, 4)).x);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, ConvertDialogToPixels(wxSize(7, 7)).x);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    m_browse = new wxButton(this, kBrowseId, wxS("&Browse"));
    m_browse->SetDefault();
    buttons->Add(m_browse, 0, wxRIGHT, ConvertDialogToPixels(wxSize(10, 0)).x);
    buttons->Add(new wxButton(this, wxID_CANCEL, wxS("Cancel")));
    sizer->Add(buttons, 0, wxEXPAND | wxALL, ConvertDialogToPixels(wxSize(8, 7)).x);
    SetSizerAndFit(sizer);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, kBrowseId);
    Bind(wxEVT_RECENT_FOLDER_CHOSEN, &CSelectFolderDlg::OnFolderChosen, this);

    // m_chosen starts as the current path, so the list preselects it and Browse opens the chooser
    // there; with no setting it starts empty.
    m_chosen = m_setting ? m_setting->GetPath() : wxString();
    m_list->FillList(m_setting, m_chosen);
    m_list->SetFocus();
    return FALSE;
}

void CSelectFolderDlg::OnBrowse()
{
    CDirSpec folder(m_chosen);
    if (!PickFolder(folder, this))
        return;  // cancelled: the dialog stays
    m_chosen = folder.GetPath();
    if (m_setting)
        m_setting->AddToHistory(m_chosen, m_setting->IsPinned(m_chosen));
    EndModal(IDOK);
}

void CSelectFolderDlg::OnFolderChosen(wxCommandEvent& event)
{
    // The list's event is posted, so it can arrive after the dialog has already ended, for example
    // a second choice; that event and any empty path are ignored.
    if (event.GetString().empty() || !IsModal())
        return;
    m_chosen = event.GetString();
    EndModal(IDOK);
}

BOOL CRecFolderRowEditor::Edit(wxWindow* list, const wxRect&, CAppProp& prop)
{
    auto* folder = dynamic_cast<CRecFolderProp*>(&prop);
    if (!folder)
        return FALSE;
    // The dialog keeps a raw pointer to the setting, so a reference is taken for the whole modal
    // run.
    prop.AddRef();
    CPropRef hold(&prop);
    CSelectFolderDlg dialog(list, folder);
    if (dialog.DoModal() != IDOK || dialog.GetChosenFolder().empty())
        return FALSE;
    // The formatted value from before the store tells whether anything changed: choosing the
    // folder already set gives FALSE.
    const wxString before = folder->FormatValue();
    // Stored and announced; the history already took a browsed folder.
    folder->OnBrowseResult(dialog.GetChosenFolder());
    return folder->FormatValue() != before ? TRUE : FALSE;
}
