/*
 * Owner-drawn list of recent folders. Each row's text holds the display name and the path joined
 * by a newline, while m_items keeps the matching history items at the same indexes. Rows are drawn
 * with a folder icon, the name in bold and the path below it, each cut with an ellipsis to fit. A
 * click released on the row it was pressed on, or Enter on the selection, queues
 * wxEVT_RECENT_FOLDER_CHOSEN with the path to the parent.
 */
#include "settings/row_editors/recent_folders_list.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/dcclient.h>

#include "foundation/ui/visual_manager.h"

wxDEFINE_EVENT(wxEVT_RECENT_FOLDER_CHOSEN, wxCommandEvent);

namespace {

constexpr int kIconInset = 3;
constexpr int kTextInset = 10;

// The text cut with an ellipsis to fit the width.
wxString FitText(wxDC& dc, const wxString& text, int width)
{
    if (dc.GetTextExtent(text).x <= width)
        return text;
    const wxString ellipsis = wxS("...");
    wxString cut = text;
    // Characters are dropped from the end one at a time; if even the ellipsis alone is too wide,
    // "..." is returned anyway.
    while (!cut.empty() && dc.GetTextExtent(cut + ellipsis).x > width)
        cut.RemoveLast();
    return cut + ellipsis;
}

}  // namespace

CRecentFoldersListBox::CRecentFoldersListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : CAdvListBox(parent, id, pos, size, wxBORDER_SIMPLE | wxWANTS_CHARS)
{
    const int iconSize = FromDIP(kIconSize);
    m_folderIcon = wxArtProvider::GetBitmap(wxART_FOLDER, wxART_OTHER, wxSize(iconSize, iconSize));
    wxClientDC dc(this);
    dc.SetFont(m_textFont);
    // Example: a character height of 14 gives 35, which beats a 16-pixel icon plus 4; the row is
    // always at least 4 pixels taller than the icon.
    m_rowHeight = std::max(dc.GetCharHeight() * 5 / 2, iconSize + 4);
    Bind(wxEVT_LEFT_DOWN, &CRecentFoldersListBox::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CRecentFoldersListBox::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CRecentFoldersListBox::OnMotion, this);
    Bind(wxEVT_KEY_DOWN, &CRecentFoldersListBox::OnKeyDown, this);
}

void CRecentFoldersListBox::Clear()
{
    // Rows are deleted from the end until the list is empty.
    while (GetCount() > 0)
        DeleteString(GetCount() - 1);
    m_items.clear();
    // A press in progress is dropped so that a later release cannot choose a row that no longer
    // exists.
    m_pressedRow = wxNOT_FOUND;
    SetSelection(wxNOT_FOUND);
}

void CRecentFoldersListBox::FillList(const CRecFolderProp* setting, const wxString& select)
{
    Clear();
    if (setting) {
        // A copy: the setting's history may change while the list is shown.
        const std::vector<CRecFolderHistoryItem> history = setting->GetHistory();
        for (const CRecFolderHistoryItem& item : history)
            AddFolderItem(item);
    }
    int row = wxNOT_FOUND;
    // An empty or unknown path leaves nothing selected.
    if (!select.empty())
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].GetPath() == select) {
                row = static_cast<int>(i);
                break;
            }
    SetSelection(row);
    if (row != wxNOT_FOUND)
        ScrollToRow(static_cast<size_t>(row));
}

int CRecentFoldersListBox::AddFolderItem(const CRecFolderHistoryItem& item)
{
    const wxString text = item.GetDisplayText() + wxS("\n") + item.GetPath();
    // Exact comparison: folders whose names differ only in letter case are
    // different folders here.
    for (int i = 0; i < GetCount(); ++i)
        if (GetText(i) == text)
            return -1;
    // A duplicate returned -1 above without adding anything; the item goes into m_items at the row
    // AddString returned, keeping both in step.
    const int row = AddString(text);
    m_items.insert(m_items.begin() + row, item);
    return row;
}

const CRecFolderHistoryItem* CRecentFoldersListBox::GetItem(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < m_items.size() ? &m_items[static_cast<size_t>(row)] : nullptr;
}

void CRecentFoldersListBox::ChooseFolder(const wxString& path)
{
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    // The event is queued, not processed at once, so the parent handles it after the mouse or key
    // handler has returned.
    auto* event = new wxCommandEvent(wxEVT_RECENT_FOLDER_CHOSEN, GetId());
    event->SetEventObject(this);
    event->SetString(path);  // the event owns its copy
    wxQueueEvent(parent, event);
}

wxCoord CRecentFoldersListBox::OnMeasureItem(size_t) const { return m_rowHeight; }

void CRecentFoldersListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    const CModernVisualManager& look = CModernVisualManager::Get();
    const bool selected = IsSelected(n);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(look.GetColour(selected ? ColorRole::Selection : ColorRole::Window)));
    dc.DrawRectangle(rect);
    dc.SetTextForeground(look.GetColour(selected ? ColorRole::SelectionText : ColorRole::WindowText));

    wxRect text = rect;
    if (m_folderIcon.IsOk()) {
        const int size = m_folderIcon.GetHeight();
        // An icon taller than the row is drawn from the row's top.
        const int top = rect.height > size ? rect.y + (rect.height - size) / 2 : rect.y;
        dc.DrawBitmap(m_folderIcon, rect.x + kIconInset, top, true);
        const int shift = kIconInset + size + 1;
        text.x += shift;
        text.width -= shift;
    }
    text.Deflate(kTextInset, 0);

    const wxString all = GetText(static_cast<int>(n));
    const int newline = all.Find('\n');
    // A row without a newline is drawn as one line in the normal font, centred vertically.
    if (newline == wxNOT_FOUND) {
        dc.SetFont(m_textFont);
        const wxString fitted = FitText(dc, all, text.width);
        dc.DrawText(fitted, text.x, text.y + (text.height - dc.GetCharHeight()) / 2);
        return;
    }
    const wxString first = all.Left(static_cast<size_t>(newline));
    const wxString second = all.Mid(static_cast<size_t>(newline) + 1);
    dc.SetFont(m_boldFont);
    const int firstHeight = dc.GetCharHeight();
    const wxString firstFitted = FitText(dc, first, text.width);
    dc.SetFont(m_textFont);
    const int secondHeight = dc.GetCharHeight();
    // The spare height is split in thirds: above the name, between the lines and below. Example:
    // 40 pixels with bold 15 and normal 13 leaves 12, so the gap is 4, the name at 4 and the path
    // at 23.
    const int gap = std::max(0, (text.height - firstHeight - secondHeight) / 3);
    dc.SetFont(m_boldFont);
    dc.DrawText(firstFitted, text.x, text.y + gap);
    dc.SetFont(m_textFont);
    dc.DrawText(FitText(dc, second, text.width), text.x, text.y + gap + firstHeight + gap);
}

void CRecentFoldersListBox::OnLeftDown(wxMouseEvent& event)
{
    // The row under the press is kept so that the release can be checked against it.
    m_pressedRow = VirtualHitTest(event.GetPosition().y);
    event.Skip();  // the list selects the row and takes the focus
}

void CRecentFoldersListBox::OnLeftUp(wxMouseEvent& event)
{
    const int row = VirtualHitTest(event.GetPosition().y);
    const int pressed = std::exchange(m_pressedRow, wxNOT_FOUND);
    // Releasing on another row, or outside any row, chooses nothing.
    if (row != wxNOT_FOUND && row == pressed)
        if (const CRecFolderHistoryItem* item = GetItem(row))
            ChooseFolder(item->GetPath());
    event.Skip();
}

void CRecentFoldersListBox::OnMotion(wxMouseEvent& event)
{
    // While a row is pressed the selection stays on it.
    if (m_pressedRow == wxNOT_FOUND)
        event.Skip();
}

void CRecentFoldersListBox::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) {
        // GetItem returns null for wxNOT_FOUND, so no folder is chosen when nothing is selected.
        if (const CRecFolderHistoryItem* item = GetItem(GetSelection()))
            ChooseFolder(item->GetPath());
        return;  // without a selection Enter does nothing
    }
    event.Skip();
}
