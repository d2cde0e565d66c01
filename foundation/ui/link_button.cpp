/*
 * Draws and drives a push button that looks like a hyperlink. The constructor binds mouse, key and
 * focus events to handlers that set the hover and pressed flags and call Refresh. OnPaint reads
 * those flags, focus and the setters' options to draw the picture, the text and the focus
 * rectangle. The best size is measured in the underlined link font, and SizeToContent reuses it
 * through ComputeSizeToContent. A completed left click, Space or Enter goes through Click, which
 * sends wxEVT_BUTTON with the control's id.
 */
#include "foundation/ui/link_button.h"

#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "foundation/ui/text_wrap.h"
#include "foundation/ui/visual_manager.h"

namespace {
// Blank pixels around the content on every side; the best size adds it and the paint deflates by
// it, so the two agree.
constexpr int kTextMargin = 3;
constexpr int kPictureGap = 4;
}  // namespace

// Example: current rectangle at x 10, 100 wide, text 40 wide gives width 46, and with horizontal
// centring x becomes 10 + (100 - 46) / 2 = 37; a larger text makes the shift negative.
wxRect ComputeSizeToContent(const wxRect& current, const wxSize& text, bool centreVertically, bool centreHorizontally)
{
    const wxSize size(text.x + 2 * kTextMargin, text.y + 2 * kTextMargin);
    wxPoint position = current.GetPosition();
    if (centreHorizontally)
        position.x += (current.width - size.x) / 2;
    if (centreVertically)
        position.y += (current.height - size.y) / 2;
    return wxRect(position, size);
}

CLinkStyleButton::CLinkStyleButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                                   const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS)
{
    SetLabel(label);
    // The paint handler clears the whole background itself, as wxAutoBufferedPaintDC expects.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetCursor(wxCursor(wxCURSOR_HAND));
    // The button takes its best size only when no size was passed.
    if (size == wxDefaultSize)
        SetInitialSize();
    Bind(wxEVT_PAINT, &CLinkStyleButton::OnPaint, this);
    Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent&) {
        m_hover = true;
        Refresh();
    });
    // Leaving also drops a press, so releasing after coming back does not click.
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) {
        m_hover = false;
        m_pressed = false;
        Refresh();
    });
    // A press only arms the click and takes the focus, so the focus rectangle and the keys follow
    // it.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) {
        m_pressed = true;
        SetFocus();
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
        // A click needs a press on this button and a release inside its client area; a release
        // outside only disarms it.
        const bool click = m_pressed && GetClientRect().Contains(event.GetPosition());
        m_pressed = false;
        if (click)
            Click();
    });
    Bind(wxEVT_KEY_DOWN, &CLinkStyleButton::OnKey, this);
    // Focus changes repaint to add or remove the focus rectangle; Skip keeps the default handling.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        Refresh();
        event.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        Refresh();
        event.Skip();
    });
}

void CLinkStyleButton::SetAlwaysUnderline(bool always)
{
    m_alwaysUnderline = always;
    Refresh();
}

void CLinkStyleButton::SetAlignment(LinkAlign align)
{
    m_align = align;
    Refresh();
}

void CLinkStyleButton::SetMultiLine(bool multiLine)
{
    m_multiLine = multiLine;
    Refresh();
}

// Only the picture changes the best size, so only this setter invalidates it.
void CLinkStyleButton::SetBitmap(const wxBitmap& bitmap)
{
    m_bitmap = bitmap;
    InvalidateBestSize();
    Refresh();
}

wxFont CLinkStyleButton::LinkFont() const
{
    return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Underlined();
}

wxFont CLinkStyleButton::GetTextFont() const { return m_hover || m_alwaysUnderline ? LinkFont() : GetFont(); }

// Measured in the underlined font whatever the hover state. Example: text 60 x 15 with a 16 x 16
// picture gives 60 + 16 + 4 = 80 by max(15, 16) = 16, so the result is 86 x 22.
wxSize CLinkStyleButton::DoGetBestClientSize() const
{
    wxClientDC dc(const_cast<CLinkStyleButton*>(this));
    dc.SetFont(LinkFont());
    wxSize text = dc.GetTextExtent(GetLabelText());
    if (m_bitmap.IsOk()) {
        text.x += m_bitmap.GetWidth() + kPictureGap;
        text.y = std::max(text.y, m_bitmap.GetHeight());
    }
    return wxSize(text.x + 2 * kTextMargin, text.y + 2 * kTextMargin);
}

wxSize CLinkStyleButton::SizeToContent(bool centreVertically, bool centreHorizontally)
{
    const wxSize best = DoGetBestClientSize();
    // The margins are taken off because ComputeSizeToContent adds them back.
    const wxRect r = ComputeSizeToContent(GetRect(), wxSize(best.x - 2 * kTextMargin, best.y - 2 * kTextMargin),
                                          centreVertically, centreHorizontally);
    SetSize(r);
    return r.GetSize();
}

void CLinkStyleButton::Click()
{
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

void CLinkStyleButton::OnKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Only unmodified Space, Return and keypad Enter click; other keys are skipped so navigation
    // still works.
    if (event.GetModifiers() == wxMOD_NONE && (key == WXK_SPACE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
        Click();
        return;
    }
    event.Skip();
}

void CLinkStyleButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const CModernVisualManager& look = CModernVisualManager::Get();
    // The parent's background colour lets the button blend in; the look's face colour is used only
    // without a parent.
    wxColour background = GetParent() ? GetParent()->GetBackgroundColour() : look.GetColour(ColorRole::Face);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    wxRect area = GetClientRect();
    if (m_bitmap.IsOk()) {
        // The picture sits at the left margin, centred vertically; the text area then starts after
        // it and the gap.
        dc.DrawBitmap(m_bitmap, area.x + kTextMargin, area.y + (area.height - m_bitmap.GetHeight()) / 2, true);
        area.x += m_bitmap.GetWidth() + kPictureGap;
        area.width -= m_bitmap.GetWidth() + kPictureGap;
    }
    dc.SetFont(GetTextFont());
    dc.SetTextForeground(IsEnabled() ? look.GetColour(ColorRole::Link) : look.GetColour(ColorRole::GrayText));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxRect textArea = wxRect(area).Deflate(kTextMargin);
    // Wrapped at the text area's width; Centre is drawn left-aligned in this branch.
    if (m_multiLine) {
        DrawWrappedText(dc, WrapText(dc, GetLabelText(), textArea.width), textArea,
                        m_align == LinkAlign::Right ? TextAlign::Right : TextAlign::Left);
    } else {
        const int align = (m_align == LinkAlign::Right    ? wxALIGN_RIGHT
                           : m_align == LinkAlign::Centre ? wxALIGN_CENTER_HORIZONTAL
                                                          : wxALIGN_LEFT) |
                          wxALIGN_CENTER_VERTICAL;
        dc.DrawLabel(GetLabelText(), textArea, align);
    }
    // The focus rectangle on the button's own rectangle.
    if (HasFocus())
        wxRendererNative::Get().DrawFocusRect(this, dc, GetClientRect());
}
