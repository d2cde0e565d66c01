/*
 * Shows the recording history as a panel with a search bar above a scrolled surface of uniform
 * rows (group rows with an expander, and recording rows), all drawn from the list model m_list.
 * CRowsWindow forwards its paint, mouse, key and context-menu events to the grid, which hit-tests
 * by dividing the y coordinate by the row height. Mouse handling ties selection, a drag-start
 * threshold, deferred selection on release and the context menu together, and every path change
 * under the pointer feeds the tooltip's suppression rules through GetTipPath and OnPointerMoved.
 * Column and field-chooser settings are loaded from and saved to the workspace provider around the
 * list's own load and save of the history.
 */
#include "history/grid/history_wnd.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/vscroll.h>

#include "foundation/desktop/clipboard.h"
#include "foundation/ui/image_list.h"
#include "foundation/ui/visual_manager.h"
#include "history/grid/drag_files.h"
#include "history/grid/search_bar.h"
#include "history/model/publish.h"
#include "platform/gio/file_manager.h"
#include "platform/gtk/window_bridge.h"
#include "platform/metrics/system_metrics.h"
#include "settings/model/props_provider.h"
#include "settings/model/workspace_props.h"

namespace {

// Row pictures, two images side by side (calendar, film strip), by size class.
constexpr UINT kRowImages16 = 244;
constexpr UINT kRowImages20 = 245;
constexpr UINT kRowImages24 = 246;
// Indices of the two images within the row image list.
constexpr int kGroupImage = 0;
constexpr int kRecordingImage = 1;
// Horizontal layout of a row: kLeftMargin, then an image-wide expander slot, kTextGap, the image,
// kTextGap, then the name.
constexpr int kTextGap = 4;
constexpr int kLeftMargin = 2;

// Fails, leaving values untouched, when the setting does not exist or its object cannot be loaded.
bool LoadArray(CPropsProvider* provider, SettingId id, std::vector<DWORD>* values)
{
    CPropRef prop(provider->FindProp(id));
    CDWordArrayObject array;
    if (!prop || !prop->LoadObject(array))
        return false;
    *values = array.values;
    return true;
}

// An unchanged array is not stored again, so saving unchanged settings does not mark the provider
// modified.
void StoreArray(CPropsProvider* provider, SettingId id, const std::vector<DWORD>& values)
{
    CPropRef prop(provider->FindProp(id));
    if (!prop)
        return;
    CDWordArrayObject stored;
    if (prop->LoadObject(stored) && stored.values == values)
        return;
    CDWordArrayObject array;
    array.values = values;
    // A byte block changes without asking its provider: the provider is
    // told, so that Workspace.xml is written at its next save.
    if (prop->StoreObject(array))
        provider->SetModified(TRUE);
}

// A column order is a permutation of the columns.
bool IsColumnOrder(const std::vector<DWORD>& order, size_t columns)
{
    // Example: {1, 0, 2} for three columns sorts to {0, 1, 2} and passes; {0, 0, 2} fails at the
    // second entry, so duplicates are rejected; a wrong length fails at once.
    if (order.size() != columns)
        return false;
    std::vector<DWORD> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i] != i)
            return false;
    return true;
}

}  // namespace

// The scrolled surface the rows are drawn on; everything it sees goes to the grid.
class CBaseHistoryWnd::CRowsWindow : public wxVScrolledWindow {
public:
    // wxWANTS_CHARS lets Tab and Enter reach OnRowsKey as key events instead of being used for
    // dialog navigation.
    explicit CRowsWindow(CBaseHistoryWnd* grid)
        : wxVScrolledWindow(grid, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_NONE),
          m_grid(grid)
    {
        // The paint handler clears and draws the whole surface itself, so the default background
        // erase is turned off.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            m_grid->DrawRows(dc, wxRect(GetClientSize()), GetVisibleRowsBegin(), GetVisibleRowsEnd());
        });
        // One handler takes every mouse event type and branches on it.
        for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
                                 wxEVT_MIDDLE_DOWN, wxEVT_MOTION, wxEVT_LEAVE_WINDOW})
            Bind(type, &CBaseHistoryWnd::OnRowsMouse, m_grid);
        Bind(wxEVT_KEY_DOWN, &CBaseHistoryWnd::OnRowsKey, m_grid);
        Bind(wxEVT_CONTEXT_MENU, &CBaseHistoryWnd::OnRowsContextMenu, m_grid);
        // Hover, drag detection and the tooltip follow every motion.
        gtkwin::ReceiveEveryPointerMotion(this);
        // Focus changes repaint because the current row's frame is drawn only while the rows
        // window has focus.
        Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { e.Skip(); Refresh(); });
        Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) { e.Skip(); Refresh(); });
    }

protected:
    // Every row has the same height, which RowAt, GetRowRect and EnsureRowVisible rely on when
    // they divide or multiply by m_rowHeight.
    wxCoord OnGetRowHeight(size_t) const override { return m_grid->GetRowHeight(); }

private:
    CBaseHistoryWnd* m_grid;
};

CBaseHistoryWnd::CBaseHistoryWnd(wxWindow* parent, wxWindowID id, const CHistoryWndContext& context)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE | wxCLIP_CHILDREN),
      m_context(context),
      m_list(CHistoryListContext{context.historyFilePath, context.productName, context.productVersion, context.clock})
{
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    SetFont(font);
    m_groupFont = font.Bold();
    // The row height: the font's height and a little room, a third more.
    m_rowHeight = (GetCharHeight() + 4) * 4 / 3;

    m_list.SetView(this);
    m_list.Create();
    // Until this line m_rowsWindow is null, and LayoutRows returns early while it is.
    m_rowsWindow = new CRowsWindow(this);

    // The tooltip of a recording.
    SIZE setting{256, 256};
    if (m_context.workspace) {
        CPropRef prop(m_context.workspace->FindProp(SettingId::kHistoryThumbSize));
        if (prop)
            setting = prop->GetSize();
    }
    m_toolTip = std::make_unique<CVntRecHstToolTipCtrl>(GetThumbnailBox(setting, GetSystemMetrics(SM_CXSMICON)));
    // The text given here does not show: the tip's text comes from GetToolText, which asks
    // GetTipPath through the first path source.
    m_toolTip->AddTool(m_rowsWindow, wxS(" "));
    // The first source applies the grid's suppression rules; the second is the bare path under the
    // pointer, used to check that the pointer is still on a recording when its information
    // arrives.
    m_toolTip->SetPathSources([this] { return GetTipPath(); },
                              [this] {
                                  wxString path;
                                  GetItemPathAt(m_rowsWindow->ScreenToClient(wxGetMousePosition()), &path);
                                  return path;
                              });

    LoadImages();
    m_menuButton = new CHstContextMenuButton(this, kContextMenuButtonId);
    m_menuButton->SetAction([this] {
        OnContextMenuButton();
        FocusRows();
    });
    m_searchEdit = new CHstSearchEdit(this, 0);
    m_clearButton = new CHstBarButton(this, wxID_ANY, CHstBarButton::Glyph::Cross, wxS("Clear search filter"));
    m_clearButton->SetAction([this] { ClearFilter(); });
    m_clearButton->Hide();
    // The clear button starts hidden and appears from LayoutFilterBar only in search mode.
    ShowSearchBar(TRUE);
    ApplyVisualManagerColors();

    Bind(wxEVT_SIZE, &CBaseHistoryWnd::OnSize, this);
    // The menu button's enabled state follows the selection on every idle pass, so changes made
    // elsewhere in the list are picked up.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        e.Skip();
        UpdateMenuButtonState();
    });
    UpdateMenuButtonState();
}

CBaseHistoryWnd::~CBaseHistoryWnd()
{
    // The tip goes before the rows' window it belongs to.
    m_toolTip.reset();
    m_list.SetView(nullptr);
    m_list.Destroy();
}

void CBaseHistoryWnd::LoadImages()
{
    // Example: a size class of 22 takes the 20 set, 24 or more the 24 set, anything below 20 the
    // 16 set.
    const int sizeClass = GetImageSizeClass(GetSystemMetrics(SM_CXSMICON));
    const UINT resource = sizeClass >= 24 ? kRowImages24 : sizeClass >= 20 ? kRowImages20 : kRowImages16;
    SIZE size{};
    // On failure m_imageSize keeps its previous value, which still sizes the expander and image
    // slots.
    if (AddBitmapToImageList(resource, m_images, &size))
        m_imageSize = size.cx;
}

wxWindow* CBaseHistoryWnd::GetRowsWindow() const { return m_rowsWindow; }
wxTextCtrl* CBaseHistoryWnd::GetSearchEdit() const { return m_searchEdit; }
wxWindow* CBaseHistoryWnd::GetMenuButton() const { return m_menuButton; }
wxWindow* CBaseHistoryWnd::GetClearButton() const { return m_clearButton; }

// --- Layout and drawing -----------------------------------------------------------

void CBaseHistoryWnd::OnSize(wxSizeEvent& event)
{
    // Skipped so that the default size handling still runs.
    event.Skip();
    LayoutFilterBar();
}

// Example: row height 25 and edit best height 28 give a bar 28 high and a button 36 wide; with a
// client width of 300 in search mode, the clear button stands at 272, the edit is 236 wide and
// shown, as 236 ≥ 50. With the bar hidden its height is 0 and the rows fill the client.
void CBaseHistoryWnd::LayoutFilterBar()
{
    const wxSize client = GetClientSize();
    // Nothing to place before the frame has given the grid its size.
    if (client.x <= 0 || client.y <= 0)
        return;
    int barHeight = 0;
    if (m_searchBarShown) {
        // A row high, less a pixel, or as high as the desktop's edit needs.
        barHeight = std::max(m_rowHeight - 1, m_searchEdit->GetBestSize().y);
        const int buttonWidth = static_cast<int>(barHeight * 1.3);
        m_menuButton->SetSize(0, 0, buttonWidth, barHeight);
        int right = client.x;
        // The clear button shows only in search mode and only when at least a row height is left
        // beside the menu button.
        const bool clearShown = m_list.IsSearchMode() && client.x - buttonWidth >= m_rowHeight;
        if (clearShown) {
            m_clearButton->SetSize(client.x - barHeight, 0, barHeight, barHeight);
            right -= barHeight;
        }
        m_clearButton->Show(clearShown);
        const int editWidth = right - buttonWidth;
        m_searchEdit->SetSize(buttonWidth, 0, std::max(editWidth, 0), barHeight);
        // The edit keeps its size but is hidden when narrower than two row heights.
        m_searchEdit->Show(editWidth >= 2 * m_rowHeight);
        m_menuButton->Show();
    }
    m_rowsWindow->SetSize(0, barHeight, client.x, std::max(client.y - barHeight, 0));
}

void CBaseHistoryWnd::LayoutRows()
{
    if (!m_rowsWindow)
        return;
    const size_t count = m_list.GetShownRows().size();
    // Row indices may have shifted, so the old hover index no longer names the same row.
    m_hoverIndex = -1;
    m_rowsWindow->SetRowCount(count);
    m_rowsWindow->Refresh();
    // Search mode may have changed with the rows, which decides whether the clear button shows.
    LayoutFilterBar();
    UpdateMenuButtonState();
    KeepTipOnItsRow();
}

// Example: with a 100-pixel client and 25-pixel rows, four rows fit; with row 10 at the top, row
// 15 scrolls to a top of 15 + 1 − 4 = 12, putting it at the bottom. The min with index + 1 keeps
// the subtraction from going below zero near the top.
void CBaseHistoryWnd::EnsureRowVisible(CHistoryRow* row)
{
    const long index = IndexOf(row);
    if (index < 0)
        return;
    const size_t first = m_rowsWindow->GetVisibleRowsBegin();
    const size_t end = m_rowsWindow->GetVisibleRowsEnd();
    // A row cut off at the bottom counts as out of sight.
    const size_t fully = first + static_cast<size_t>(std::max(m_rowsWindow->GetClientSize().y / m_rowHeight, 1));
    if (static_cast<size_t>(index) < first)
        m_rowsWindow->ScrollToRow(static_cast<size_t>(index));
    else if (static_cast<size_t>(index) >= std::min(end, fully))
        m_rowsWindow->ScrollToRow(static_cast<size_t>(index) + 1 - std::min<size_t>(fully - first, index + 1));
    // Scrolling moves rows under a still pointer, so the tip may no longer match its row.
    KeepTipOnItsRow();
}

void CBaseHistoryWnd::FileChanged(const wxString& path)
{
    if (m_toolTip)
        m_toolTip->ForgetFile(path);
}

// A linear search over the shown rows; −1 for a row that is not among them.
long CBaseHistoryWnd::IndexOf(const CHistoryRow* row) const
{
    const std::vector<CHistoryRow*>& shown = m_list.GetShownRows();
    const auto at = std::find(shown.begin(), shown.end(), row);
    return at == shown.end() ? -1 : static_cast<long>(at - shown.begin());
}

// Example: with row 10 at the top and 25-pixel rows, y = 60 gives index 12; points above, left of,
// right of or below the rows give null.
CHistoryRow* CBaseHistoryWnd::RowAt(wxPoint rowsPoint) const
{
    if (rowsPoint.y < 0 || rowsPoint.x < 0 || rowsPoint.x >= m_rowsWindow->GetClientSize().x)
        return nullptr;
    const std::vector<CHistoryRow*>& shown = m_list.GetShownRows();
    const size_t index = m_rowsWindow->GetVisibleRowsBegin() + static_cast<size_t>(rowsPoint.y / m_rowHeight);
    return index < shown.size() ? shown[index] : nullptr;
}

// An empty rectangle for a row outside the visible range, which callers take as "not on screen".
wxRect CBaseHistoryWnd::GetRowRect(const CHistoryRow* row) const
{
    const long index = IndexOf(row);
    const size_t first = m_rowsWindow->GetVisibleRowsBegin();
    if (index < 0 || static_cast<size_t>(index) < first || static_cast<size_t>(index) >= m_rowsWindow->GetVisibleRowsEnd())
        return wxRect();
    return wxRect(0, static_cast<int>(static_cast<size_t>(index) - first) * m_rowHeight, m_rowsWindow->GetClientSize().x,
                  m_rowHeight);
}

// Only group rows have an expander; it covers everything left of the image slot, e.g. x < 22 for
// 16-pixel images.
bool CBaseHistoryWnd::IsOnExpander(const CHistoryRow* row, wxPoint rowsPoint) const
{
    return row && row->IsGroup() && rowsPoint.x < kLeftMargin + m_imageSize + kTextGap;
}

void CBaseHistoryWnd::ApplyVisualManagerColors()
{
    const CModernVisualManager& look = CModernVisualManager::Get();
    m_clrHighlighted = look.GetColour(ColorRole::Highlighted);
    m_clrPressed = look.GetColour(ColorRole::Pressed);
    SetBackgroundColour(look.GetColour(ColorRole::Face));
    Refresh();
}

void CBaseHistoryWnd::DrawRows(wxDC& dc, const wxRect& clientRect, size_t firstRow, size_t endRow)
{
    const CModernVisualManager& look = CModernVisualManager::Get();
    // The look may have changed since the last paint without a word to the
    // grid: its two colours are taken anew.
    m_clrHighlighted = look.GetColour(ColorRole::Highlighted);
    m_clrPressed = look.GetColour(ColorRole::Pressed);
    dc.SetBackground(wxBrush(look.GetColour(ColorRole::Window)));
    dc.Clear();
    const std::vector<CHistoryRow*>& shown = m_list.GetShownRows();
    for (size_t i = firstRow; i < std::min(endRow, shown.size()); ++i) {
        const wxRect rect(0, static_cast<int>(i - firstRow) * m_rowHeight, clientRect.width, m_rowHeight);
        DrawRow(dc, shown[i], rect);
        // The hover outline is skipped on selected rows, whose fill is already the same highlight
        // colour.
        if (static_cast<long>(i) == m_hoverIndex && !shown[i]->IsSelected()) {
            dc.SetPen(wxPen(m_clrHighlighted));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(rect);
        }
    }
}

void CBaseHistoryWnd::DrawRow(wxDC& dc, const CHistoryRow* row, const wxRect& rect)
{
    const CModernVisualManager& look = CModernVisualManager::Get();
    wxColour text = look.GetColour(ColorRole::WindowText);
    if (row->IsSelected()) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(m_clrHighlighted));
        dc.DrawRectangle(rect);
        text = look.GetTextColourOn(m_clrHighlighted);
    }
    // The current row's frame is drawn over any selection fill, and only while the rows window has
    // focus.
    if (row == m_list.GetCurrentRow() && m_rowsWindow->HasFocus()) {
        dc.SetPen(wxPen(m_clrPressed));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(rect);
    }
    if (row->IsGroup()) {
        dc.SetPen(wxPen(look.GetColour(ColorRole::LightBorder)));
        dc.DrawLine(rect.x, rect.GetBottom(), rect.GetRight() + 1, rect.GetBottom());
    }
    // With the column hidden, a row shows only its fill, frame and group line.
    if (!m_columnVisible)
        return;
    int x = rect.x + kLeftMargin;
    const int imageTop = rect.y + (rect.height - m_imageSize) / 2;
    if (row->IsGroup()) {
        // The expander: a triangle pointing right when collapsed, down when expanded.
        const auto* group = static_cast<const CHistoryGroupRow*>(row);
        // Example: 16-pixel images give half = 4, so an expanded group's triangle spans 8 pixels
        // wide and about 5 high around the slot's centre.
        const int half = std::max(3, m_imageSize / 4);
        const wxPoint c(x + m_imageSize / 2, rect.y + rect.height / 2);
        dc.SetPen(wxPen(text));
        dc.SetBrush(wxBrush(text));
        if (group->IsExpanded()) {
            const wxPoint down[] = {{c.x - half, c.y - half / 2}, {c.x + half, c.y - half / 2}, {c.x, c.y + half / 2 + 1}};
            dc.DrawPolygon(3, down);
        } else {
            const wxPoint right[] = {{c.x - half / 2, c.y - half}, {c.x - half / 2, c.y + half}, {c.x + half / 2 + 1, c.y}};
            dc.DrawPolygon(3, right);
        }
    }
    x += m_imageSize + kTextGap;
    // Both images must be present; otherwise the image slot stays blank while the text keeps its
    // place.
    if (m_images.GetImageCount() > 1)
        m_images.Draw(row->IsGroup() ? kGroupImage : kRecordingImage, dc, x, imageTop, wxIMAGELIST_DRAW_TRANSPARENT);
    x += m_imageSize + kTextGap;
    dc.SetFont(row->IsGroup() ? m_groupFont : GetFont());
    dc.SetTextForeground(text);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxString name = row->GetName();
    // The clip keeps long names inside the row; its width never goes below zero.
    dc.SetClippingRegion(wxRect(x, rect.y, std::max(rect.GetRight() - x, 0), rect.height));
    dc.DrawText(name, x, rect.y + (rect.height - dc.GetCharHeight()) / 2);
    dc.DestroyClippingRegion();
}

// --- State -------------------------------------------------------------------------

BOOL CBaseHistoryWnd::LoadState()
{
    if (CPropsProvider* workspace = m_context.workspace) {
        std::vector<DWORD> visible, widths, order;
        // Saved widths and visibility are taken only when both arrays have exactly kColumnCount
        // entries, and only the first column's values are used.
        if (LoadArray(workspace, SettingId::kHistoryColumns, &visible) &&
            LoadArray(workspace, SettingId::kHistoryColumnWidths, &widths) && visible.size() == kColumnCount &&
            widths.size() == kColumnCount) {
            m_columnVisible = visible[0] != 0;
            m_columnWidth = static_cast<int>(widths[0]);
        }
        // An order that is not a permutation leaves the current order in place.
        if (LoadArray(workspace, SettingId::kHistoryColumnOrder, &order) && IsColumnOrder(order, kColumnCount))
            m_columnOrder = order;
        m_fieldChooserRect = workspace->GetRect(SettingId::kHistoryFieldChooserPos, RECT{});
        m_fieldChooserVisible = workspace->GetBool(SettingId::kHistoryFieldChooserVisible, FALSE);
    }
    m_list.LoadHistory();
    // The history always opens with every group collapsed and the first item selected, after the
    // rows are laid out.
    m_list.CollapseAll();
    LayoutRows();
    m_list.SelectFirstItem();
    return TRUE;
}

BOOL CBaseHistoryWnd::SaveState()
{
    if (CPropsProvider* workspace = m_context.workspace) {
        // The one column fills the window: its width is the window's.
        const int width = m_rowsWindow->GetClientSize().x > 0 ? m_rowsWindow->GetClientSize().x : m_columnWidth;
        StoreArray(workspace, SettingId::kHistoryColumns, {m_columnVisible ? 1u : 0u});
        StoreArray(workspace, SettingId::kHistoryColumnWidths, {static_cast<DWORD>(width)});
        StoreArray(workspace, SettingId::kHistoryColumnOrder, m_columnOrder);
        workspace->SetRect(SettingId::kHistoryFieldChooserPos, m_fieldChooserRect);
        workspace->SetBool(SettingId::kHistoryFieldChooserVisible, m_fieldChooserVisible);
    }
    m_list.SaveHistory();
    return TRUE;
}

BOOL CBaseHistoryWnd::ReloadHistory()
{
    wxBusyCursor wait;
    return m_list.ReloadHistory();
}

// --- Commands ------------------------------------------------------------------------

BOOL CBaseHistoryWnd::OpenFiles(const wxString& path)
{
    std::vector<wxString> paths;
    if (!path.empty()) {
        paths.push_back(path);
    } else {
        for (CHistoryRow* row : m_list.GetSelectedRows()) {
            if (row->IsGroup())
                ToggleGroup(static_cast<CHistoryGroupRow*>(row));
            else
                paths.push_back(static_cast<CHistoryItemRow*>(row)->GetFullPath());
        }
    }
    if (paths.empty())
        return FALSE;
    CShellContextMenu host;
    host.SetFiles(paths);
    return host.InvokeDefaultCommand(this);
}

BOOL CBaseHistoryWnd::OpenFileLocation(const wxString& path)
{
    if (path.empty())
        return FALSE;
    return gio::ShowItemsInFileManager({path});
}

BOOL CBaseHistoryWnd::PublishFile(const wxString& path)
{
    if (path.empty())
        return FALSE;
    return PublishRecording(path);
}

BOOL CBaseHistoryWnd::CopyPathToClipboard(const wxString& text)
{
    if (text.empty())
        return FALSE;
    return CopyTextToClipboard(text);
}

// The menu acts on the selection, so the button is enabled only when there is one.
void CBaseHistoryWnd::UpdateMenuButtonState()
{
    if (m_menuButton)
        m_menuButton->Enable(m_list.HasSelection());
}

void CBaseHistoryWnd::AddMenuItems(CShellContextMenu&, CMenuEntries&) {}

void CBaseHistoryWnd::OnMenuCommand(const std::vector<wxString>&, int) {}

// The busy cursor covers only the file checks. Example: three selected paths, one of which no
// longer reads, leave the list and the paths are taken anew, giving two.
void CBaseHistoryWnd::OnContextMenu(POINT screenPoint)
{
    std::vector<wxString> paths;
    {
        wxBusyCursor wait;
        paths = m_list.GetSelectedPaths(false);
        // Recordings whose files went while nobody watched leave the list first.
        bool removed = false;
        for (const wxString& path : paths) {
            CRecordingFile file;
            if (!ReadRecordingFile(path, &file))
                removed = m_list.RemoveFile(path, TRUE) || removed;
        }
        if (removed)
            paths = m_list.GetSelectedPaths(false);
    }
    CShellContextMenu host;
    // No menu when nothing is left or the host accepts none of the paths.
    if (paths.empty() || !host.SetFiles(paths) || host.GetAcceptedPaths().empty())
        return;
    // (−1, −1) asks for a keyboard menu: it opens at the centre of the current row, or at the
    // pointer when that row is not on screen.
    if (screenPoint.x == -1 && screenPoint.y == -1) {
        const wxRect rect = GetRowRect(m_list.GetCurrentRow());
        const wxPoint at = rect.IsEmpty() ? wxGetMousePosition()
                                          : m_rowsWindow->ClientToScreen(wxPoint(rect.x + rect.width / 2,
                                                                                 rect.y + rect.height / 2));
        screenPoint = POINT{at.x, at.y};
    }
    // The tip goes so that it does not stand over the menu.
    m_toolTip->HideTip();
    host.ShowContextMenu(this, screenPoint);
}

void CBaseHistoryWnd::OnContextMenuButton()
{
    const wxRect rect = m_menuButton->GetScreenRect();
    OnContextMenu(POINT{rect.x + rect.width / 2, rect.y + rect.height / 2});
}

BOOL CBaseHistoryWnd::OnBeginDrag()
{
    const std::vector<wxString> paths = m_list.GetSelectedPaths(false);
    if (paths.empty())
        return FALSE;
    m_toolTip->HideTip();
    // DragFilesOut blocks until the drop or cancel; while m_dragging is set, GetTipPath answers
    // empty so no tip comes up during the drag.
    m_dragging = true;
    DragFilesOut(m_rowsWindow, paths, m_rightButtonDrag ? TRUE : FALSE);
    m_dragging = false;
    // Ending the tracking keeps m_tracking from staying set once the drag is over.
    StopDragTracking();
    return TRUE;
}

// --- Search ----------------------------------------------------------------------------

void CBaseHistoryWnd::ShowSearchBar(BOOL show)
{
    m_searchBarShown = show;
    m_menuButton->Show(show != FALSE);
    m_searchEdit->Show(show != FALSE);
    if (!show) {
        m_clearButton->Hide();
        // A hidden bar leaves no search behind that nobody can see.
        if (!m_searchEdit->GetValue().empty())
            m_searchEdit->Clear();
    }
    LayoutFilterBar();
}

// Non-empty text turns search mode on before the filter is applied; empty text turns it off after.
// The layout then follows the mode for the clear button.
BOOL CBaseHistoryWnd::SetColumnFilter(int column, const wxString& text)
{
    if (column < 0 || column >= kColumnCount)
        return FALSE;
    if (!text.empty() && !m_list.IsSearchMode())
        SetSearchMode(TRUE);
    const BOOL changed = m_list.SetColumnFilter(text);
    if (text.empty() && m_list.IsSearchMode())
        SetSearchMode(FALSE);
    LayoutFilterBar();
    return changed;
}

void CBaseHistoryWnd::SetSearchMode(BOOL on)
{
    // Both sides are reduced to true or false, so any non-zero BOOL counts as on.
    if ((on != FALSE) == (m_list.IsSearchMode() != FALSE))
        return;
    wxBusyCursor wait;
    m_list.SetSearchMode(on);
}

void CBaseHistoryWnd::ClearFilter()
{
    if (!m_searchEdit->GetValue().empty())
        m_searchEdit->Clear();
    // An empty filter also ends search mode, through SetColumnFilter.
    SetColumnFilter(0, wxString());
    FocusRows();
}

void CBaseHistoryWnd::FocusRows() { m_rowsWindow->SetFocus(); }

void CBaseHistoryWnd::AddFileNow(const wxString& path)
{
    // The file is posted and the pending files are added at once, so the new row exists before the
    // selection is redrawn.
    m_list.PostAddFile(path);
    m_list.AddPendingFiles();
    SelectionChanged();
}

// --- Mouse and keys ------------------------------------------------------------------------

void CBaseHistoryWnd::ToggleGroup(CHistoryGroupRow* group) { m_list.SetExpanded(group, !group->IsExpanded()); }

void CBaseHistoryWnd::SelectionChanged()
{
    m_rowsWindow->Refresh();
    UpdateMenuButtonState();
}

// The start point and the button are kept for the drag threshold test in OnRowsMouse and for
// DragFilesOut.
void CBaseHistoryWnd::StartDragTracking(wxPoint rowsPoint, bool rightButton)
{
    m_rightButtonDrag = rightButton;
    m_tracking = true;
    m_trackStart = rowsPoint;
}

void CBaseHistoryWnd::StopDragTracking()
{
    m_tracking = false;
    m_rightButtonDrag = false;
}

BOOL CBaseHistoryWnd::IsPointOnContent(wxPoint rowsPoint) const { return RowAt(rowsPoint) ? TRUE : FALSE; }

// Group rows and empty space give an empty path and FALSE.
BOOL CBaseHistoryWnd::GetItemPathAt(wxPoint rowsPoint, wxString* path) const
{
    path->clear();
    const CHistoryRow* row = RowAt(rowsPoint);
    if (row && !row->IsGroup())
        *path = static_cast<const CHistoryItemRow*>(row)->GetFullPath();
    return path->empty() ? FALSE : TRUE;
}

// Example: after A's tip, the pointer moves to B, which sets m_tipPathChanged; back on A before
// B's tip came, no tip shows. Once a path is answered, the flag clears and the path becomes
// m_lastTipPath. ShellMenuOpen and dragging suppress every tip.
wxString CBaseHistoryWnd::GetTipPath()
{
    if (ShellMenuOpen || m_dragging)
        return wxString();
    wxString path;
    if (!GetItemPathAt(m_rowsWindow->ScreenToClient(wxGetMousePosition()), &path))
        return wxString();
    // Back on the recording whose tip was last given, before another's came:
    // no tip until the pointer moves on.
    if (m_tipPathChanged && path == m_lastTipPath)
        return wxString();
    m_tipPathChanged = false;
    m_lastTipPath = path;
    return path;
}

void CBaseHistoryWnd::OnPointerMoved(wxPoint rowsPoint)
{
    wxString path;
    GetItemPathAt(rowsPoint, &path);
    // A tip is hidden as soon as the pointer's path differs from the last tip's; the flag is
    // raised only when the pointer is on a recording.
    if (path != m_lastTipPath) {
        m_toolTip->HideTip();
        if (!path.empty())
            m_tipPathChanged = true;
    }
    // The tip's delay restarts only over recordings, so group rows and empty space never start
    // one.
    if (!path.empty())
        m_toolTip->Relay(m_rowsWindow);
}

// Scrolling or relayout can put another row under a still pointer; the tip is hidden when its row
// is no longer the one there.
void CBaseHistoryWnd::KeepTipOnItsRow()
{
    if (!m_toolTip || !m_toolTip->GetTipWindow())
        return;
    wxString path;
    GetItemPathAt(m_rowsWindow->ScreenToClient(wxGetMousePosition()), &path);
    if (path != m_lastTipPath)
        m_toolTip->HideTip();
}

void CBaseHistoryWnd::OnRowsMouse(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    CHistoryRow* row = RowAt(point);
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOTION) {
        const long hover = row ? IndexOf(row) : -1;
        if (hover != m_hoverIndex) {
            m_hoverIndex = hover;
            m_rowsWindow->Refresh();
        }
        OnPointerMoved(point);
        // Motion counts toward a drag only while tracking and while a button is held; the move
        // must exceed the system's drag threshold on either axis.
        if (m_tracking && (event.LeftIsDown() || event.RightIsDown())) {
            const int dx = std::abs(point.x - m_trackStart.x), dy = std::abs(point.y - m_trackStart.y);
            if (dx > wxSystemSettings::GetMetric(wxSYS_DRAG_X) || dy > wxSystemSettings::GetMetric(wxSYS_DRAG_Y)) {
                // The deferred selection is dropped so that the whole multi-selection is dragged
                // and not narrowed to one row on release.
                m_selectOnRelease = nullptr;
                OnBeginDrag();
            }
        }
        return;
    }
    if (type == wxEVT_LEAVE_WINDOW) {
        // Skipped so that the toolkit's own leave handling still runs.
        event.Skip();
        if (m_hoverIndex != -1) {
            m_hoverIndex = -1;
            m_rowsWindow->Refresh();
        }
        return;
    }
    // Every press, release and double click hides the tip.
    m_toolTip->HideTip();
    if (type == wxEVT_LEFT_DOWN) {
        FocusRows();
        // A press below the rows keeps the selection.
        if (!row)
            return;
        // A press on a group's expander only toggles it: it neither changes the selection nor
        // starts drag tracking.
        if (IsOnExpander(row, point)) {
            ToggleGroup(static_cast<CHistoryGroupRow*>(row));
            return;
        }
        if (event.ShiftDown())
            m_list.SelectRangeTo(row);
        else if (event.ControlDown())
            m_list.ToggleSelected(row);
        else if (row->IsSelected() && m_list.GetSelectedRows().size() > 1)
            m_selectOnRelease = row;  // the selection may be dragged as it is
        else
            m_list.SelectOnly(row);
        StartDragTracking(point, false);
        SelectionChanged();
    } else if (type == wxEVT_LEFT_UP) {
        // The deferred row is selected only if it is still among the shown rows.
        if (m_selectOnRelease && IndexOf(m_selectOnRelease) >= 0)
            m_list.SelectOnly(m_selectOnRelease);
        m_selectOnRelease = nullptr;
        StopDragTracking();
        SelectionChanged();
    } else if (type == wxEVT_LEFT_DCLICK) {
        // A double click on the expander is ignored, since its first press already toggled the
        // group.
        if (!row || IsOnExpander(row, point))
            return;
        if (row->IsGroup())
            ToggleGroup(static_cast<CHistoryGroupRow*>(row));
        else
            OpenFiles(static_cast<CHistoryItemRow*>(row)->GetFullPath());
    } else if (type == wxEVT_RIGHT_DOWN) {
        FocusRows();
        if (!row)
            return;
        // Pressing on a selected row keeps the whole selection for the menu or a drag.
        if (!row->IsSelected())
            m_list.SelectOnly(row);
        StartDragTracking(point, true);
        SelectionChanged();
    } else if (type == wxEVT_RIGHT_UP) {
        StopDragTracking();
        // The menu comes on the right button's release, at the release point in screen
        // coordinates.
        OnContextMenu(POINT{m_rowsWindow->ClientToScreen(point).x, m_rowsWindow->ClientToScreen(point).y});
    } else if (type == wxEVT_MIDDLE_DOWN) {
        FocusRows();
    }
}

void CBaseHistoryWnd::OnRowsContextMenu(wxContextMenuEvent& event)
{
    // The mouse's menu comes with the right button's release; this is the
    // keyboard's (the menu key, Shift+F10).
    const wxPoint at = event.GetPosition();
    if (at == wxDefaultPosition)
        OnContextMenu(POINT{-1, -1});
    else
        OnContextMenu(POINT{at.x, at.y});
}

void CBaseHistoryWnd::OnRowsKey(wxKeyEvent& event)
{
    m_toolTip->HideTip();
    const bool shift = event.ShiftDown();
    // One row less than the rows that fit fully, at least one. Example: a 100-pixel client with
    // 25-pixel rows gives 3.
    const int page = std::max(m_rowsWindow->GetClientSize().y / m_rowHeight - 1, 1);
    CHistoryRow* current = m_list.GetCurrentRow();
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // A selected group row switches here; when nothing was opened the
        // current group row switches once more.
        if (!OpenFiles() && current && current->IsGroup() && IndexOf(current) >= 0)
            ToggleGroup(static_cast<CHistoryGroupRow*>(current));
        break;
    case WXK_TAB:
        if (m_searchBarShown && m_searchEdit->IsShown())
            m_searchEdit->SetFocus();
        else
            Navigate(shift ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        break;
    case WXK_ESCAPE:
        if (!m_searchEdit->GetValue().empty())
            ClearFilter();
        break;
    case WXK_UP: m_list.MoveSelection(-1, shift); break;
    case WXK_DOWN: m_list.MoveSelection(1, shift); break;
    case WXK_PAGEUP: m_list.MoveSelection(-page, shift); break;
    case WXK_PAGEDOWN: m_list.MoveSelection(page, shift); break;
    // Home and End move by the whole row count, a step large enough to pass the first or last row
    // from any position.
    case WXK_HOME: m_list.MoveSelection(-static_cast<int>(m_list.GetShownRows().size()), shift); break;
    case WXK_END: m_list.MoveSelection(static_cast<int>(m_list.GetShownRows().size()), shift); break;
    case WXK_LEFT:
        // On a recording whose group is shown, the selection moves up to that group. Example:
        // group at 3, item at 7 gives a move of −4.
        if (current && current->IsGroup())
            m_list.SetExpanded(static_cast<CHistoryGroupRow*>(current), false);
        else if (current && IndexOf(static_cast<CHistoryItemRow*>(current)->GetGroup()) >= 0)
            m_list.MoveSelection(static_cast<int>(IndexOf(static_cast<CHistoryItemRow*>(current)->GetGroup()) -
                                                  IndexOf(current)),
                                 false);
        break;
    case WXK_RIGHT:
        if (current && current->IsGroup())
            m_list.SetExpanded(static_cast<CHistoryGroupRow*>(current), true);
        break;
    // Unhandled keys pass on and skip the redraw below.
    default: event.Skip(); return;
    }
    // Every handled key redraws and refreshes the menu button's state, whether or not the
    // selection changed.
    SelectionChanged();
}
