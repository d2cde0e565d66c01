#pragma once
// The controls of the history's search bar, across the top of the grid: the
// context-menu button at its left end (command 199, tooltip "Context
// Menu"), the search edit (prompt "Search") and, while a search is active,
// the clear button (tooltip "Clear search filter").
//
// UI thread only; each control is a child of the grid and lives as long.

#include <functional>

#include <wx/textctrl.h>
#include <wx/window.h>

class CBaseHistoryWnd;

// A small flat button that draws its glyph itself.
class CHstBarButton : public wxWindow {
public:
    enum class Glyph { DownArrow, Cross };

    CHstBarButton(wxWindow* parent, wxWindowID id, Glyph glyph, const wxString& toolTip);

    // Called when the button is clicked (released over it).
    void SetAction(std::function<void()> action) { m_action = std::move(action); }
    // A mouse-only button: the keyboard reaches its command otherwise.
    bool AcceptsFocus() const override { return false; }
    bool IsPressed() const { return m_pressed; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    Glyph m_glyph;
    bool m_pressed = false;
    bool m_over = false;
    std::function<void()> m_action;
};

// The button at the left end of the bar: opens the selection's context menu
// and gives the grid the focus back. Disabled while nothing is selected.
class CHstContextMenuButton : public CHstBarButton {
public:
    CHstContextMenuButton(wxWindow* parent, wxWindowID id);
};

// The search edit: its text is the search. Escape empties it, and a second
// Escape on the empty edit returns to the list; Tab returns to the list.
class CHstSearchEdit : public wxTextCtrl {
public:
    CHstSearchEdit(CBaseHistoryWnd* grid, int column);

    int GetColumn() const { return m_column; }

private:
    void OnKeyDown(wxKeyEvent& event);

    CBaseHistoryWnd* m_grid;
    int m_column;
};
