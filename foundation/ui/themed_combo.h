#pragma once
// CThemedComboBox: a drop-down list whose rows are filled and coloured by
// the look (visual_manager.h), so lists match the colour scheme. With
// sorted TRUE, rows are kept in order without regard to letter case.
//
// UI thread only.

#include <wx/odcombo.h>

class CThemedComboBox : public wxOwnerDrawnComboBox {
public:
    CThemedComboBox(wxWindow* parent, wxWindowID id = wxID_ANY, bool sorted = false,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // Adds a row, in its place among the others when the list is sorted;
    // returns its index.
    int AddString(const wxString& text);

    // The order of two rows: their texts compared without regard to case.
    static int CompareItem(const wxString& a, const wxString& b);

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    wxCoord OnMeasureItem(size_t item) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int flags) const override;

private:
    bool m_sorted;
};
