/*
 * The dialog is parented to the top-level window that holds the list. Once initialised, it shows
 * the setting's name as its caption.
 */
#include "settings/editors/prop_edit_dialog.h"

#include <wx/toplevel.h>

#include "settings/model/app_prop.h"

CPropEditDialog::CPropEditDialog(wxWindow* list, CAppProp* prop, const wxString& title, long style)
    : CAppDialog(list ? wxGetTopLevelParent(list) : nullptr, title, style), m_prop(prop)
{
}

BOOL CPropEditDialog::OnInitDialog()
{
    CAppDialog::OnInitDialog();
    if (m_prop)
        SetTitle(m_prop->GetName());
    return TRUE;
}
