/*
 * Builds one Options page. On initialisation it creates the options list for its group and lets a
 * vertical sizer stretch that list over the whole page; Refill asks the list to fill itself again.
 */
#include "settings/editors/options_page.h"

#include <wx/sizer.h>

CBaseOptionsPP::CBaseOptionsPP(const COptionsListSources& sources, SettingId groupId, BOOL withWorkspace)
    : m_sources(sources), m_groupId(groupId), m_withWorkspace(withWorkspace)
{
}

BOOL CBaseOptionsPP::OnInitDialog()
{
    SetWindowStyleFlag(GetWindowStyleFlag() | wxCLIP_CHILDREN);
    m_list = new COptionsList(this, m_sources, m_groupId, m_withWorkspace);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 1, wxEXPAND);
    SetSizer(sizer);
    return TRUE;
}

void CBaseOptionsPP::Refill()
{
    // Does nothing until OnInitDialog has created the list.
    if (m_list)
        m_list->Fill();
}
