/*
 * Provides a read-only owner-drawn combo box that paints its rows with colours from
 * CModernVisualManager and can keep its rows sorted without regard to case. AddString finds the
 * insertion index with a linear scan using CompareItem. OnDrawItem paints both the open list's
 * rows and the closed control's face, which is why OnDrawBackground does nothing.
 */
#include "foundation/ui/themed_combo.h"

#include <wx/dc.h>
#include <wx/renderer.h>

#include "foundation/ui/visual_manager.h"

namespace {
constexpr int kTextInset = 3;
}  // namespace

CThemedComboBox::CThemedComboBox(wxWindow* parent, wxWindowID id, bool sorted, const wxPoint& pos, const wxSize& size)
    : wxOwnerDrawnComboBox(parent, id, wxString(), pos, size, wxArrayString(), wxCB_READONLY), m_sorted(sorted)
{
}

int CThemedComboBox::CompareItem(const wxString& a, const wxString& b) { return a.CmpNoCase(b); }

int CThemedComboBox::AddString(const wxString& text)
{
    unsigned int index = GetCount();
    if (m_sorted) {
        index = 0;
        // The scan moves past every row that compares less or equal, so a new row goes after equal
        // ones: adding "b" to "A", "B", "c" stops at index 2.
        while (index < GetCount() && CompareItem(GetString(index), text) <= 0)
            ++index;
    }
    return Insert(text, index);
}

// Each row is the font's character height plus six pixels of spacing.
wxCoord CThemedComboBox::OnMeasureItem(size_t) const { return GetCharHeight() + 6; }

void CThemedComboBox::OnDrawBackground(wxDC&, const wxRect&, int, int) const {}

void CThemedComboBox::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const
{
    const CModernVisualManager& look = CModernVisualManager::Get();
    const bool selected = (flags & wxODCB_PAINTING_SELECTED) != 0;
    // PAINTING_CONTROL marks the closed combo's face, which is always painted in the unselected
    // colours.
    const bool inControl = (flags & wxODCB_PAINTING_CONTROL) != 0;
    // The focus rectangle first, then the look's fill inside it.
    if (selected && !inControl)
        wxRendererNative::Get().DrawFocusRect(const_cast<CThemedComboBox*>(this), dc, rect);
    const wxColour fill = selected && !inControl ? look.GetColour(ColorRole::Selection) : look.GetColour(ColorRole::Window);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(fill));
    // Deflated by one pixel, so the fill leaves the focus rectangle drawn just before it visible
    // around the selected row.
    dc.DrawRectangle(selected && !inControl ? wxRect(rect).Deflate(1) : rect);
    // A negative item, as on a face with no selection, gets only the background fill.
    if (item < 0)
        return;
    dc.SetTextForeground(selected && !inControl ? look.GetColour(ColorRole::SelectionText)
                                                : look.GetColour(ColorRole::WindowText));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    wxRect text = rect;
    text.x += kTextInset;
    text.width -= 2 * kTextInset;
    dc.DrawLabel(GetString(static_cast<unsigned int>(item)), text, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}
