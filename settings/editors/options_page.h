#pragma once
// CBaseOptionsPP: one page of the Options window: the options list of one
// Config group filling the page. The Preferences page also lists the
// Workspace tree (whose groups are all kept out of the window, so it adds
// no rows).
//
// Ownership: the page is a window of its book; its list is its child. The
// providers and the registry belong to the caller. UI thread only.

#include "foundation/ui/property_sheet.h"
#include "settings/editors/options_list.h"

class CBaseOptionsPP : public CAppPropertyPage {
public:
    CBaseOptionsPP(const COptionsListSources& sources, SettingId groupId, BOOL withWorkspace);

    BOOL OnInitDialog() override;
    // The list refills itself from the settings (after a profile switch).
    void Refill();

    SettingId GetGroupId() const { return m_groupId; }
    BOOL HasWorkspace() const { return m_withWorkspace; }
    COptionsList* GetList() const { return m_list; }

private:
    COptionsListSources m_sources;
    SettingId m_groupId;
    BOOL m_withWorkspace;
    COptionsList* m_list = nullptr;
};
