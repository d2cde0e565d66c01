#pragma once
// CRecentFoldersListBox: the recording folder's history as a list, one row
// per folder with the folder's picture, its display name in bold and its
// path below. A click released on the row it was pressed on, or Enter on the
// selected row, chooses that row's folder: the parent receives
// wxEVT_RECENT_FOLDER_CHOSEN (posted, so the list is free again when it
// arrives) whose string is the chosen path itself, a copy that no later
// choice or refill can change.
//
// Ownership: the list keeps its own copies of the history items; the
// setting is only read while filling. UI thread only.

#include <vector>

#include <wx/bitmap.h>
#include <wx/event.h>

#include "foundation/ui/adv_list_box.h"
#include "settings/model/path_props.h"

wxDECLARE_EVENT(wxEVT_RECENT_FOLDER_CHOSEN, wxCommandEvent);

class CRecentFoldersListBox : public CAdvListBox {
public:
    static constexpr int kIconSize = 32;

    CRecentFoldersListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize);

    // Rebuilds the rows from the setting's history (none when null) and
    // selects the row of `select` when it is listed.
    void FillList(const CRecFolderProp* setting, const wxString& select);
    // Appends a row for the item; -1 when a row with the same text (display
    // text and path) is there already.
    int AddFolderItem(const CRecFolderHistoryItem& item);
    // Tells the parent that the folder was chosen.
    void ChooseFolder(const wxString& path);

    const CRecFolderHistoryItem* GetItem(int row) const;
    int GetRowHeight() const { return m_rowHeight; }

protected:
    wxCoord OnMeasureItem(size_t n) const override;
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void Clear();

    std::vector<CRecFolderHistoryItem> m_items;  // one per row, pinned flag included
    wxBitmap m_folderIcon;
    int m_rowHeight = 0;
    int m_pressedRow = wxNOT_FOUND;
};
