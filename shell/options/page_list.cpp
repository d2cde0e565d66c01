/*
 * Draws the Options page list: one row per caption, each with a picture cut from a strip chosen by
 * the small-icon width. The constructor slices the strip into square images in page order. AddPage
 * adds a caption and sets the item count, and the list box then asks OnMeasureItem,
 * OnDrawBackground and OnDrawItem for each row.
 */
#include "shell/options/page_list.h"

#include <wx/dc.h>
#include <wx/image.h>

#include "foundation/ui/kit_images.h"
#include "foundation/ui/visual_manager.h"

PageStripChoice ChoosePageStrip(int smallIconWidth)
{
    // With 16-pixel small icons, the last case applies: strip 508, 32-pixel pictures and a
    // 150-pixel list.
    if (smallIconWidth >= 24)
        return {510, 48, 230};
    if (smallIconWidth >= 20)
        return {509, 40, 190};
    return {508, 32, 150};
}

COptionsPageList::COptionsPageList(wxWindow* parent, const PageStripChoice& strip)
    : wxVListBox(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxCLIP_SIBLINGS | wxWANTS_CHARS),
      m_imageSize(strip.imageSize)
{
    wxImage image = LoadResourceImage(strip.resourceId, kResourceTypeBitmap);
    if (image.IsOk() && !image.HasAlpha())
        image.SetMaskColour(255, 0, 255);
    if (image.IsOk()) {
        // Squares are cut left to right, and a narrower piece left at the right end is dropped. A
        // strip shorter than a square gives pictures of the strip's height.
        for (int x = 0; x + m_imageSize <= image.GetWidth(); x += m_imageSize)
            m_images.emplace_back(image.GetSubImage(wxRect(x, 0, m_imageSize, std::min(m_imageSize, image.GetHeight()))));
    }
    SetBackgroundColour(CModernVisualManager::Get().GetColour(ColorRole::Window));
}

void COptionsPageList::AddPage(const wxString& caption)
{
    m_captions.push_back(caption);
    SetItemCount(m_captions.size());
    Refresh();
}

int COptionsPageList::GetRowHeight() const
{
    // With 32-pixel pictures and 15-pixel text, natural is 40 and the row is 50.
    const int natural = std::max(m_imageSize, GetCharHeight()) + 8;
    return natural + natural / 4;
}

wxCoord COptionsPageList::OnMeasureItem(size_t) const { return GetRowHeight(); }

void COptionsPageList::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const
{
    const CModernVisualManager& look = CModernVisualManager::Get();
    const bool selected = IsSelected(n);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(look.GetColour(selected ? ColorRole::Selection : ColorRole::Window)));
    dc.DrawRectangle(rect);
    if (selected) {
        // The accent bar marks the current page.
        dc.SetBrush(wxBrush(look.GetColour(ColorRole::ActiveFrame)));
        dc.DrawRectangle(rect.x, rect.y, 3, rect.height);
    }
}

void COptionsPageList::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    const CModernVisualManager& look = CModernVisualManager::Get();
    int x = rect.x + 8;
    // A row without a picture keeps the picture's space, so every caption starts at the same x.
    if (n < m_images.size() && m_images[n].IsOk())
        dc.DrawBitmap(m_images[n], x, rect.y + (rect.height - m_imageSize) / 2, true);
    x += m_imageSize + 8;
    dc.SetFont(GetFont());
    dc.SetTextForeground(look.GetColour(IsSelected(n) ? ColorRole::SelectionText : ColorRole::WindowText));
    const wxSize extent = dc.GetTextExtent(m_captions[n]);
    dc.DrawText(m_captions[n], x, rect.y + (rect.height - extent.y) / 2);
}
