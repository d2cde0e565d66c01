/*
 * Keeps the texts, the two fonts and the rectangle of the buttons' tooltip, and measures and draws
 * it as a bold line with an optional plain description under it. The owner calls SetTexts, then
 * ShowAt, which returns the rectangle to repaint, and Hide, which returns the rectangle to clear.
 * Paint draws only while the tip is shown.
 */
#include "shell/selection/selection_tip.h"

#include <algorithm>
#include <memory>

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>
#include <wx/settings.h>

namespace {

constexpr int kPadding = 5;
constexpr int kLineGap = 3;

}  // namespace

CSelectionTip::CSelectionTip(const wxFont& font) : m_font(font), m_boldFont(font.Bold()) {}

bool CSelectionTip::SetTexts(const wxString& text, const wxString& description)
{
    if (text == m_text && description == m_description)
        return false;
    m_text = text;
    m_description = description;
    return true;
}

wxSize CSelectionTip::Measure() const
{
    // A measuring context needs no window. For example, a bold text 80 by 14 and a description 120
    // by 13 give a tip 120 + 10 = 130 wide and 14 + 3 + 13 + 10 = 40 high.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsRenderer::GetDefaultRenderer()->CreateMeasuringContext());
    double textWidth = 0, textHeight = 0, descriptionWidth = 0, descriptionHeight = 0;
    gc->SetFont(m_boldFont, *wxBLACK);
    gc->GetTextExtent(m_text, &textWidth, &textHeight);
    if (!m_description.empty()) {
        gc->SetFont(m_font, *wxBLACK);
        gc->GetTextExtent(m_description, &descriptionWidth, &descriptionHeight);
    }
    const double width = std::max(textWidth, descriptionWidth) + 2 * kPadding;
    const double height = textHeight + (m_description.empty() ? 0 : kLineGap + descriptionHeight) + 2 * kPadding;
    return wxSize(static_cast<int>(width + 0.5), static_cast<int>(height + 0.5));
}

RECT CSelectionTip::ShowAt(POINT pointer, int cursorHeight, const RECT& desktop)
{
    const wxSize size = Measure();
    // The right edge is tested first and the left and top clamps come last, so on a desktop
    // smaller than the tip the top-left corner stays on the desktop.
    LONG left = std::min<LONG>(pointer.x, desktop.right - size.x);
    LONG top = pointer.y + cursorHeight * 2 / 3;
    // With a cursor height of 32, the tip starts 21 px below the pointer, or ends 10 px above it
    // when it would cross the bottom.
    if (top + size.y > desktop.bottom)
        top = pointer.y - size.y - cursorHeight / 3;
    left = std::max(left, desktop.left);
    top = std::max(top, desktop.top);
    m_rect = RECT{left, top, left + size.x, top + size.y};
    m_shown = true;
    return m_rect;
}

RECT CSelectionTip::Hide()
{
    // Hiding an already hidden tip returns an empty rectangle, so the caller has nothing to
    // repaint.
    if (!m_shown)
        return RECT{};
    m_shown = false;
    return m_rect;
}

void CSelectionTip::Paint(wxGraphicsContext& gc) const
{
    if (!m_shown)
        return;
    gc.PushState();
    gc.SetAntialiasMode(wxANTIALIAS_NONE);
    gc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW), 1));
    gc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK)));
    gc.DrawRectangle(m_rect.left + 0.5, m_rect.top + 0.5, m_rect.Width() - 1, m_rect.Height() - 1);
    const wxColour ink = wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT);
    double width = 0, height = 0;
    gc.SetFont(m_boldFont, ink);
    // The bold line's measured height places the description, the same layout Measure uses.
    gc.GetTextExtent(m_text, &width, &height);
    gc.DrawText(m_text, m_rect.left + kPadding, m_rect.top + kPadding);
    if (!m_description.empty()) {
        gc.SetFont(m_font, ink);
        gc.DrawText(m_description, m_rect.left + kPadding, m_rect.top + kPadding + height + kLineGap);
    }
    gc.PopState();
}
