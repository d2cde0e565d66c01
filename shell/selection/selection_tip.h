#pragma once
// CSelectionTip: the tooltip of the selection bar's buttons, drawn by the
// selection window into its own picture (a separate tip window would be
// buried by the window's raising itself to the top): a bold text and a
// description under it, near the pointer, inside the desktop.
//
// Owned by the selection window; UI thread only.

#include <wx/font.h>
#include <wx/string.h>

#include "platform/core/types.h"

class wxGraphicsContext;

class CSelectionTip {
public:
    // Time the pointer rests over a button before its tip shows.
    static constexpr int kShowDelayMs = 400;

    explicit CSelectionTip(const wxFont& font);

    // The texts the tip is for; TRUE when they differ from the ones it had
    // (the tip must then be withdrawn and shown again later).
    bool SetTexts(const wxString& text, const wxString& description);
    const wxString& GetText() const { return m_text; }
    bool HasText() const { return !m_text.empty(); }

    // Shows the tip for the pointer (below it, moved inside the desktop);
    // returns its rectangle.
    RECT ShowAt(POINT pointer, int cursorHeight, const RECT& desktop);
    // Hides it; returns the rectangle it covered (empty when it was hidden).
    RECT Hide();
    bool IsShown() const { return m_shown; }
    const RECT& GetRect() const { return m_rect; }

    void Paint(wxGraphicsContext& gc) const;

private:
    wxSize Measure() const;

    wxFont m_font;
    wxFont m_boldFont;
    wxString m_text;
    wxString m_description;
    bool m_shown = false;
    RECT m_rect{};
};
