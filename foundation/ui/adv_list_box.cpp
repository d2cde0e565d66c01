/*
 * Keeps the rows as text plus an optional record in one vector and lets wxVListBox draw them
 * virtually. Inserting, deleting, a new image list, a new font or a new width each call
 * SetItemCount with the same count, so the list asks OnMeasureItem again, and then repaint.
 * OnMeasureItem and OnDrawItem both wrap the text with WrapText after a picture cell sized from
 * the image list. OnDrawItem chooses the colours and calls the three overridable drawing steps in
 * turn.
 */
#include "foundation/ui/adv_list_box.h"

#include <wx/dcmemory.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "foundation/ui/text_wrap.h"
#include "foundation/ui/visual_manager.h"

namespace {

// The first two pads are added to the image's width and height to size the picture cell; kRowPad
// is added to every row's height.
constexpr int kCellPadX = 6;
constexpr int kCellPadY = 4;
constexpr int kRowPad = 4;
constexpr int kPictureInset = 3;
// A blended picture keeps 75 % of its own colour over what lies under it.
constexpr double kBlendOpacity = 0.75;

// Each channel is flipped, so black text (0,0,0) becomes white on the highlight.
wxColour Inverse(const wxColour& c) { return wxColour(255 - c.Red(), 255 - c.Green(), 255 - c.Blue()); }

}  // namespace

CAdvListBox::CAdvListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxVListBox(parent, id, pos, size, style)
{
    m_textFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // The bold and underlined variants serve subclasses; SetTextFont replaces only m_textFont.
    m_boldFont = m_textFont.Bold();
    m_underlineFont = m_textFont.Underlined();
    m_boldUnderlineFont = m_textFont.Bold().Underlined();
    SetBackgroundColour(CModernVisualManager::Get().GetColour(ColorRole::Window));
    // Through this handler, double-clicks on greyed rows are kept from the parent.
    Bind(wxEVT_LISTBOX_DCLICK, &CAdvListBox::OnDoubleClick, this);
    Bind(wxEVT_SIZE, &CAdvListBox::OnSize, this);
}

CAdvListBox::~CAdvListBox() { DeleteAllItemData(); }

int CAdvListBox::AddString(const wxString& text) { return InsertString(GetCount(), text); }

int CAdvListBox::InsertString(int index, const wxString& text)
{
    // An index out of range, -1 included, appends: with 3 rows, index 7 inserts at 3. The new row
    // has no record yet, so it is not drawn.
    if (index < 0 || index > GetCount())
        index = GetCount();
    m_rows.insert(m_rows.begin() + index, Row{text, nullptr});
    SetItemCount(m_rows.size());
    RefreshAll();
    return index;
}

bool CAdvListBox::DeleteString(int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    // Freed before the erase, while the row still holds its record for OnDeleteItemData.
    FreeRecord(m_rows[index]);
    m_rows.erase(m_rows.begin() + index);
    SetItemCount(m_rows.size());
    RefreshAll();
    return true;
}

wxString CAdvListBox::GetText(int index) const
{
    return index >= 0 && index < GetCount() ? m_rows[index].text : wxString();
}

int CAdvListBox::SetItemInfo(int index, void* user, int picture, UINT mask)
{
    if (index < 0 || index >= GetCount())
        return -1;
    std::unique_ptr<CAdvListBoxRecord>& record = m_rows[index].record;
    // The first SetItemInfo makes the row drawable; a new record starts at picture 0, so with an
    // image list it shows image 0 unless the mask sets kInfoPicture.
    if (!record)
        record = std::make_unique<CAdvListBoxRecord>();
    // Only masked parts change: mask 0x6 sets user and picture and keeps reserved and state.
    if (mask & kInfoResetReserved)
        record->reserved = 0;
    if (mask & kInfoUserPointer)
        record->user = user;
    if (mask & kInfoPicture)
        record->picture = picture;
    if (mask & kInfoClearState)
        record->state = 0;
    RefreshRow(static_cast<size_t>(index));
    return 0;
}

CAdvListBoxRecord* CAdvListBox::GetItemRecord(int index) const
{
    return index >= 0 && index < GetCount() ? m_rows[index].record.get() : nullptr;
}

void CAdvListBox::SetRowGreyed(int index, bool greyed)
{
    // A row without a record is left alone, so greying needs SetItemInfo first.
    if (CAdvListBoxRecord* record = GetItemRecord(index)) {
        record->state = greyed ? (record->state | kRowGreyed) : (record->state & ~kRowGreyed);
        RefreshRow(static_cast<size_t>(index));
    }
}

bool CAdvListBox::IsRowGreyed(int index) const
{
    CAdvListBoxRecord* record = GetItemRecord(index);
    return record && (record->state & kRowGreyed);
}

void CAdvListBox::FreeRecord(Row& row)
{
    if (row.record) {
        OnDeleteItemData(row.record.get());
        row.record.reset();
    }
}

void CAdvListBox::DeleteAllItemData()
{
    for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it)
        FreeRecord(*it);
}

void CAdvListBox::SetImageList(wxImageList* images)
{
    m_images = images;
    m_imageSize = wxSize();
    // The size comes from image 0. An empty image list keeps a zero size yet still shifts the text
    // by kCellPadX.
    if (m_images && m_images->GetImageCount() > 0) {
        int w = 0, h = 0;
        m_images->GetSize(0, w, h);
        m_imageSize = wxSize(w, h);
    }
    SetItemCount(m_rows.size());
    RefreshAll();
}

void CAdvListBox::SetTextFont(const wxFont& font)
{
    m_textFont = font;
    SetItemCount(m_rows.size());
    RefreshAll();
}

// With a 16-pixel image the text starts at 16 + 6 = 22, where OnDrawItem's cell.GetRight() + 1
// also lands.
int CAdvListBox::TextLeft() const { return m_images ? m_imageSize.x + kCellPadX : 0; }

wxCoord CAdvListBox::OnMeasureItem(size_t n) const
{
    if (n >= m_rows.size())
        return kRowPad;
    wxMemoryDC dc;
    dc.SetFont(m_textFont);
    // The scrollbar's width is taken off whether or not it shows: client 300, scrollbar 15, image
    // 16 gives 263. The max(1, ...) keeps the wrap width positive.
    const int width = GetClientSize().x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X) - TextLeft();
    const int textHeight = WrapText(dc, m_rows[n].text, std::max(1, width)).extent.y;
    // The taller of picture and text, plus 4: a 16-pixel picture beside 30 pixels of text gives
    // 34.
    const int height = m_images ? std::max(m_imageSize.y, textHeight) : textHeight;
    return height + kRowPad;
}

void CAdvListBox::OnDrawBackground(wxDC&, const wxRect&, size_t) const {}

void CAdvListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    // Such rows paint nothing, not even a background, since OnDrawBackground is empty.
    if (n >= m_rows.size() || !m_rows[n].record)
        return;
    const Row& row = m_rows[n];
    const CModernVisualManager& look = CModernVisualManager::Get();
    const wxColour window = look.GetColour(ColorRole::Window);
    const wxColour highlight = look.GetColour(ColorRole::ActiveFrame);
    const wxColour windowText = look.GetColour(ColorRole::WindowText);

    const bool greyed = !IsThisEnabled() || (row.record->state & kRowGreyed);
    const bool selected = IsSelected(n);
    const bool focus = HasFocus() && IsCurrent(n);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

    wxRect cell;
    // The picture cell sits at the row's top-left: a 16x16 image gives a 22x20 cell.
    if (m_images)
        cell = wxRect(rect.x, rect.y, m_imageSize.x + kCellPadX, m_imageSize.y + kCellPadY);
    const int textLeft = m_images ? cell.GetRight() + 1 : rect.x;
    const wxRect textCell(textLeft, rect.y, rect.GetRight() + 1 - textLeft, rect.height);

    // Measured with the font it is drawn with, centred in the cell.
    dc.SetFont(m_textFont);
    const CWrappedText wrapped = WrapText(dc, row.text, std::max(1, textCell.width));
    // Centred vertically: a 40-pixel row with 30 pixels of text puts the box 5 below the top; its
    // width is the text's, not the cell's.
    wxRect textBox(textCell.x, textCell.y + (textCell.height - wrapped.extent.y) / 2, wrapped.extent.x,
                   wrapped.extent.y);

    if (m_images) {
        // The picture cell takes the highlight only with the WholeRow style on a row that is not
        // greyed.
        const bool highlightCell = selected && m_focusStyle == ListFocusStyle::WholeRow && !greyed;
        DrawImageBackground(row.text, dc, rect, cell, greyed, selected, highlightCell ? highlight : window);
    }

    wxColour text, background;
    if (greyed) {
        text = look.GetColour(ColorRole::GrayText);
        background = window;
    } else if (selected) {
        text = Inverse(windowText);
        background = highlight;
    } else {
        text = windowText;
        background = window;
    }
    // Only the TextBox style limits the background to the text itself; WholeRow and TextCell both
    // fill the text cell.
    DrawItemBackground(row.text, dc, rect, m_focusStyle == ListFocusStyle::TextBox ? textBox : textCell, greyed,
                       selected, background);
    // The picture goes on after both backgrounds, so they do not paint over it.
    if (m_images)
        DrawItemImage(row.text, dc, rect, cell, row.record->picture, greyed, selected);

    dc.SetTextForeground(text);
    DrawWrappedText(dc, wrapped, textBox);

    if (focus && !greyed) {
        const wxRect area = m_focusStyle == ListFocusStyle::WholeRow ? rect
                            : m_focusStyle == ListFocusStyle::TextCell ? textCell
                                                                       : textBox;
        wxRendererNative::Get().DrawFocusRect(const_cast<CAdvListBox*>(this), dc, area);
    }
}

void CAdvListBox::DrawItemBackground(const wxString&, wxDC& dc, const wxRect&, const wxRect& area, bool, bool,
                                     const wxColour& colour) const
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(area);
}

void CAdvListBox::DrawImageBackground(const wxString&, wxDC& dc, const wxRect&, const wxRect& cell, bool, bool,
                                      const wxColour& colour) const
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(cell);
}

void CAdvListBox::DrawItemImage(const wxString&, wxDC& dc, const wxRect& row, const wxRect& cell, int picture,
                                bool greyed, bool selected) const
{
    if (!m_images || picture < 0 || picture >= m_images->GetImageCount())
        return;
    const int x = cell.x + kPictureInset;
    // Centred in the row, never above it: a 24-pixel row with a 16-pixel image puts it 4 down; a
    // taller image starts at the top.
    const int y = row.y + std::max(0, (row.height - m_imageSize.y) / 2);
    wxBitmap bitmap = m_images->GetBitmap(picture);
    if (greyed || selected) {
        // Blended with what lies under it.
        wxImage image = bitmap.ConvertToImage();
        // An image without alpha gets a channel first so it can be scaled; an opaque pixel, 255,
        // becomes 191.
        if (!image.HasAlpha())
            image.InitAlpha();
        unsigned char* alpha = image.GetAlpha();
        for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
            alpha[i] = static_cast<unsigned char>(alpha[i] * kBlendOpacity);
        bitmap = wxBitmap(image);
    }
    dc.DrawBitmap(bitmap, x, y, true);
}

void CAdvListBox::OnDoubleClick(wxCommandEvent& event)
{
    // The command event carries no position, so the pointer is read and made client-relative.
    const wxPoint at = ScreenToClient(wxGetMousePosition());
    const int row = VirtualHitTest(at.y);
    // VirtualHitTest looks at y only, so the point must also lie in the client area for the row to
    // count.
    if (GetClientRect().Contains(at) && row != wxNOT_FOUND && IsRowGreyed(row))
        return;  // swallowed: the parent does not hear of it
    event.Skip();
}

void CAdvListBox::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // Wrapped rows change height with the width.
    if (GetClientSize().x != m_lastWidth) {
        m_lastWidth = GetClientSize().x;
        SetItemCount(m_rows.size());
        RefreshAll();
    }
}
