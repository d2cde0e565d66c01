#pragma once
// CSelectFolderDlg: picks the recording folder from its recent folders or
// by browsing. A choice in the list ends the dialog at once with that
// folder; Browse opens the desktop's folder chooser and, when a folder was
// picked, enters it into the setting's history (keeping the pinned flag the
// folder had there) and ends the dialog; a cancelled chooser leaves the
// dialog open. Its caption is the setting's display name.
//
// CRecFolderRowEditor runs it from the recording folder's row and stores the
// chosen folder.
//
// Ownership: the setting belongs to the caller, which holds it for the
// dialog's run. UI thread only.

#include "settings/editors/prop_edit_dialog.h"
#include "settings/editors/row_editor.h"
#include "settings/model/path_props.h"

class wxButton;
class CRecentFoldersListBox;

class CSelectFolderDlg : public CPropEditDialog {
public:
    static constexpr int kBrowseId = 1301;
    static constexpr int kListId = 1300;

    // `setting` may be null: Browse then only returns the picked folder.
    CSelectFolderDlg(wxWindow* list, CRecFolderProp* setting);

    BOOL OnInitDialog() override;
    // The folder chosen by the list or by Browse (after IDOK).
    const wxString& GetChosenFolder() const { return m_chosen; }

    CRecentFoldersListBox* GetList() const { return m_list; }
    wxButton* GetBrowseButton() const { return m_browse; }

private:
    void OnBrowse();
    void OnFolderChosen(wxCommandEvent& event);

    CRecFolderProp* m_setting;
    wxString m_chosen;
    CRecentFoldersListBox* m_list = nullptr;
    wxButton* m_browse = nullptr;
};

class CRecFolderRowEditor : public IRowEditor {
public:
    // Runs the dialog modally; TRUE when the setting took another folder.
    BOOL Edit(wxWindow* list, const wxRect& valueRect, CAppProp& prop) override;
};
