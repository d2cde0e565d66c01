/*
 * Draws and drives the parts of the search bar. CHstBarButton is a flat, owner-drawn button that
 * paints a down arrow or a cross and runs its action when a left press is released inside it.
 * CHstContextMenuButton is that button with the arrow. CHstSearchEdit hands every change of its
 * text to the grid as its column's filter and handles Escape and Tab itself. The mouse handlers
 * keep m_pressed and m_over, and OnPaint reads them.
 */
#include "history/grid/search_bar.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "foundation/ui/visual_manager.h"
#include "history/grid/history_wnd.h"

CHstBarButton::CHstBarButton(wxWindow* parent, wxWindowID id, Glyph glyph, const wxString& toolTip)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE), m_glyph(glyph)
{
    // The paint handler fills the whole client area itself, so no background erase is needed.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetToolTip(toolTip);
    Bind(wxEVT_PAINT, &CHstBarButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CHstBarButton::OnLeftDown, this);
    // A double click also presses, so the second click of a quick pair is not lost.
    Bind(wxEVT_LEFT_DCLICK, &CHstBarButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CHstBarButton::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CHstBarButton::OnMouseMove, this);
    Bind(wxEVT_ENTER_WINDOW, &CHstBarButton::OnMouseMove, this);
    Bind(wxEVT_LEAVE_WINDOW, &CHstBarButton::OnMouseMove, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CHstBarButton::OnCaptureLost, this);
}

void CHstBarButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const CModernVisualManager& look = CModernVisualManager::Get();
    const wxRect rect(GetClientSize());
    // The button looks pressed only while the pointer is still over it. Dragging off after a press
    // shows the plain face.
    const bool down = m_pressed && m_over;
    const wxColour fill = !IsEnabled() ? look.GetColour(ColorRole::Face)
                          : down       ? look.GetColour(ColorRole::Pressed)
                          : m_over     ? look.GetColour(ColorRole::Highlighted)
                                       : look.GetColour(ColorRole::Face);
    // A border shows only on hover while enabled; otherwise the pen matches the fill and no
    // outline is seen.
    dc.SetPen(wxPen(m_over && IsEnabled() ? look.GetColour(ColorRole::Border) : fill));
    dc.SetBrush(wxBrush(fill));
    dc.DrawRectangle(rect);
    // Black normally, white while pressed, light grey when disabled.
    const wxColour ink = !IsEnabled() ? wxColour(192, 192, 192) : down ? *wxWHITE : *wxBLACK;
    dc.SetPen(wxPen(ink, 1));
    dc.SetBrush(wxBrush(ink));
    const wxPoint centre(rect.width / 2, rect.height / 2);
    // For example, an 18 by 18 button gives 18 / 6 = 3, so the arrow is 6 pixels wide. Smaller
    // buttons never go below 2.
    const int half = std::max(2, std::min(rect.width, rect.height) / 6);
    if (m_glyph == Glyph::DownArrow) {
        const wxPoint arrow[] = {{centre.x - half, centre.y - half / 2},
                                 {centre.x + half, centre.y - half / 2},
                                 {centre.x, centre.y + half / 2 + 1}};
        dc.DrawPolygon(3, arrow);
    } else {
        dc.SetPen(wxPen(ink, 2));
        dc.DrawLine(centre.x - half, centre.y - half, centre.x + half, centre.y + half);
        dc.DrawLine(centre.x - half, centre.y + half, centre.x + half, centre.y - half);
    }
}

void CHstBarButton::OnLeftDown(wxMouseEvent&)
{
    if (!IsEnabled())
        return;
    m_pressed = true;
    m_over = true;
    // Capture lets the release arrive even when it happens outside the button.
    if (!HasCapture())
        CaptureMouse();
    Refresh();
}

void CHstBarButton::OnLeftUp(wxMouseEvent& event)
{
    // A click needs the press to have started here and the release to fall inside the client
    // rectangle.
    const bool clicked = m_pressed && wxRect(GetClientSize()).Contains(event.GetPosition());
    m_pressed = false;
    if (HasCapture())
        ReleaseMouse();
    Refresh();
    // The action runs after the capture is released and the state is reset, and only when one was
    // set.
    if (clicked && IsEnabled() && m_action)
        m_action();
}

void CHstBarButton::OnMouseMove(wxMouseEvent& event)
{
    event.Skip();
    // A leave event counts as off the button, whatever its position.
    const bool over = event.GetEventType() != wxEVT_LEAVE_WINDOW && wxRect(GetClientSize()).Contains(event.GetPosition());
    if (over != m_over) {
        m_over = over;
        Refresh();
    }
}

void CHstBarButton::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // A lost capture cancels the press, so no later release runs the action.
    m_pressed = false;
    Refresh();
}

CHstContextMenuButton::CHstContextMenuButton(wxWindow* parent, wxWindowID id)
    : CHstBarButton(parent, id, Glyph::DownArrow, wxS("Context Menu"))
{
}

CHstSearchEdit::CHstSearchEdit(CBaseHistoryWnd* grid, int column)
    : wxTextCtrl(grid, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER | wxBORDER_THEME),
      m_grid(grid), m_column(column)
{
    SetHint(wxS("Search"));
    SetFont(grid->GetFont());
    SetMargins(2);
    Bind(wxEVT_KEY_DOWN, &CHstSearchEdit::OnKeyDown, this);
    // This handler also fires for Clear(), so clearing the text empties the filter.
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_grid->SetColumnFilter(m_column, GetValue()); });
}

void CHstSearchEdit::OnKeyDown(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_ESCAPE:
        // The first Escape ends the search, the second returns to the list.
        if (!GetValue().empty())
            Clear();
        else
            m_grid->ClearFilter();
        // These keys return without Skip, so they go no further.
        return;
    case WXK_TAB:
        m_grid->FocusRows();
        return;
    default: event.Skip(); return;
    }
}
