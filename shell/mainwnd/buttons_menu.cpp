/*
 * Implements a horizontal strip of equal-width image buttons that post WM_COMMAND to the top-level
 * message window, or to a handle held in m_target. Free functions give the colour scheme, the cell
 * under an x position and the item index for a navigation key, and the control uses them for
 * painting, mouse and keys. m_hot is the lit item and m_pressed the held one, -1 for none. A press
 * captures the mouse, and the command fires on release only when the pointer is still over the
 * pressed item. Enabled and checked states are refreshed on each WM_IDLEUPDATECMDUI by asking the
 * owning window.
 */
#include "shell/mainwnd/buttons_menu.h"

#include <cmath>
#include <memory>

#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include "foundation/ui/tooltip.h"
#include "foundation/ui/visual_manager.h"
#include "platform/messages/messages.h"
#include "shell/mainwnd/widget_commands.h"

namespace {

constexpr double kDisabledOpacity = 0.4;

wxColour Role(ColorRole role) { return CModernVisualManager::Get().GetColour(role); }

const wxColour kSilver(192, 192, 192);
const wxColour kOrange(255, 165, 0);
const wxColour kDarkOrange(255, 140, 0);

// Scales every pixel's alpha, so an opaque 255 becomes 102 at 0.4. Images without alpha get a
// channel first so there is one to scale.
wxBitmap FadedCopy(const wxBitmap& bitmap, double opacity)
{
    if (!bitmap.IsOk())
        return wxBitmap();
    wxImage image = bitmap.ConvertToImage();
    if (!image.HasAlpha())
        image.InitAlpha();
    unsigned char* alpha = image.GetAlpha();
    const size_t count = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
    for (size_t i = 0; i < count; ++i)
        alpha[i] = static_cast<unsigned char>(std::lround(alpha[i] * opacity));
    return wxBitmap(image);
}

}  // namespace

bool GetButtonsMenuColors(int scheme, CButtonsMenuColors* colors)
{
    // Only schemes 0 to 5 are valid; any other leaves *colors untouched and returns false. Hot and
    // pressed always come from the visual manager, and without full colour every scheme uses the
    // role colours. Scheme 5 takes the default branch, which matches 3.
    if (scheme < 0 || scheme > 5)
        return false;
    CButtonsMenuColors c;
    c.hot = Role(ColorRole::Highlighted);
    c.pressed = Role(ColorRole::Pressed);
    if (!CModernVisualManager::Get().IsFullColour()) {
        c.background = c.backgroundEnd = Role(ColorRole::Face);
        c.border = Role(ColorRole::Border);
        *colors = c;
        return true;
    }
    switch (scheme) {
    case 0:
        c.background = c.backgroundEnd = Role(ColorRole::Face);
        c.border = Role(ColorRole::Border);
        break;
    case 1: c.background = c.border = wxColour(176, 196, 222); c.backgroundEnd = *wxWHITE; break;
    case 2: c.background = c.border = wxColour(143, 188, 143); c.backgroundEnd = *wxWHITE; break;
    case 3: c.background = c.border = kSilver; c.backgroundEnd = *wxWHITE; break;
    case 4: c.background = c.border = wxColour(47, 79, 79); c.backgroundEnd = *wxWHITE; break;
    default: c.background = c.border = kSilver; c.backgroundEnd = *wxWHITE; break;
    }
    *colors = c;
    return true;
}

// Both ends of a cell count, and the lower index is tried first, so a boundary belongs to the left
// cell: width 100 and count 4 give x 25 to item 0, x 25.5 to item 1 and x 100 to item 3.
int HitTestButtonsRow(double x, double width, int count)
{
    if (count <= 0 || x < 0 || x > width)
        return -1;
    const double cell = width / count;
    for (int i = 0; i < count; ++i) {
        if (x >= i * cell && x <= (i + 1) * cell)
            return i;
    }
    return -1;
}

int ButtonsMenuKeyIndex(int keyCode)
{
    // Each navigation key and its two keypad forms map to one fixed index, 0 to 8; a strip with
    // fewer items ignores the higher ones.
    switch (keyCode) {
    case WXK_UP: case WXK_NUMPAD8: case WXK_NUMPAD_UP: return 0;
    case WXK_HOME: case WXK_NUMPAD7: case WXK_NUMPAD_HOME: return 1;
    case WXK_LEFT: case WXK_NUMPAD4: case WXK_NUMPAD_LEFT: return 2;
    case WXK_PAGEUP: case WXK_NUMPAD9: case WXK_NUMPAD_PAGEUP: return 3;
    case WXK_DOWN: case WXK_NUMPAD2: case WXK_NUMPAD_DOWN: return 4;
    case WXK_PAGEDOWN: case WXK_NUMPAD3: case WXK_NUMPAD_PAGEDOWN: return 5;
    case WXK_RIGHT: case WXK_NUMPAD6: case WXK_NUMPAD_RIGHT: return 6;
    case WXK_END: case WXK_NUMPAD1: case WXK_NUMPAD_END: return 7;
    case WXK_CLEAR: case WXK_NUMPAD5: case WXK_NUMPAD_BEGIN: return 8;
    default: return -1;
    }
}

CButtonsMenuCtrl::CButtonsMenuCtrl()
{
    // Starts with the default scheme's colours; the idle handler keeps the enabled and checked
    // marks current from then on.
    GetButtonsMenuColors(m_scheme, &m_colors);
    OnMessage(WM_IDLEUPDATECMDUI, [this](WPARAM, LPARAM) {
        UpdateCommandStates();
        return LRESULT{0};
    });
}

CButtonsMenuCtrl::~CButtonsMenuCtrl()
{
    // The tips go before the window they are bound to.
    m_toolTips.reset();
    // Ends the message-layer handle, which CreateHandle opened in Create.
    DestroyHandle();
}

BOOL CButtonsMenuCtrl::Create(wxWindow* parent, int id, const wxRect& rect, bool shown)
{
    if (!shown)
        Hide();  // before creation: the window is made unmapped
    if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE))
        return FALSE;
    // When this fails, the toolkit window already exists; only the return value reports the
    // failure.
    if (!CreateHandle())
        return FALSE;
    // The paint style stops the toolkit from erasing the background; OnPaint clears the background
    // itself, and the buffered DC avoids flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CButtonsMenuCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CButtonsMenuCtrl::OnLeftDown, this);
    // A double click counts as a second press, so fast repeated clicks each fire.
    Bind(wxEVT_LEFT_DCLICK, &CButtonsMenuCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CButtonsMenuCtrl::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CButtonsMenuCtrl::OnMotion, this);
    Bind(wxEVT_ENTER_WINDOW, &CButtonsMenuCtrl::OnMotion, this);  // the pointer may arrive without moving on
    Bind(wxEVT_LEAVE_WINDOW, &CButtonsMenuCtrl::OnLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CButtonsMenuCtrl::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &CButtonsMenuCtrl::OnKeyDown, this);
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        // A strip put away while lit comes back unlit.
        if (!event.IsShown())
            CancelPress();
        event.Skip();
    });
    return TRUE;
}

void CButtonsMenuCtrl::SetColorScheme(int scheme)
{
    // An invalid scheme keeps the current colours and scheme.
    if (!GetButtonsMenuColors(scheme, &m_colors))
        return;
    m_scheme = scheme;
    Refresh();
}

void CButtonsMenuCtrl::AddItem(UINT command, int imageIndex)
{
    CButtonsMenuItem item;
    item.command = command;
    item.imageIndex = imageIndex;
    m_items.push_back(item);
    Refresh();
}

BOOL CButtonsMenuCtrl::HasItem(UINT command) const
{
    for (const CButtonsMenuItem& item : m_items) {
        if (item.command == command)
            return TRUE;
    }
    return FALSE;
}

// Every item with the command gets the text, including duplicates.
void CButtonsMenuCtrl::SetItemToolTip(UINT command, const wxString& text)
{
    for (CButtonsMenuItem& item : m_items) {
        if (item.command == command)
            item.toolTip = text;
    }
}

void CButtonsMenuCtrl::EnableToolTips()
{
    // Only one tip control is made, however often this is called.
    if (m_toolTips)
        return;
    m_toolTips = std::make_unique<CAppToolTipCtrl>();
    m_toolTips->AddTool(this, [this](wxPoint point) { return GetToolTipAt(point); });
}

wxString CButtonsMenuCtrl::GetToolTipAt(wxPoint point) const
{
    const int hit = HitTest(point);
    // Outside the items the text is empty.
    return hit < 0 ? wxString() : m_items[hit].toolTip;
}

void CButtonsMenuCtrl::SetProfileItemDescription(const wxString& text)
{
    for (CButtonsMenuItem& item : m_items) {
        if (item.command == ID_PROFILE_MENU)
            item.description = text;
    }
}

void CButtonsMenuCtrl::SetImages(const wxBitmap& strip, int imageWidth)
{
    m_strip = strip;
    m_disabledStrip = FadedCopy(strip, kDisabledOpacity);
    // The faded strip is built once here rather than per paint; a width of zero or less falls back
    // to 16.
    m_imageWidth = imageWidth > 0 ? imageWidth : 16;
    GetButtonsMenuColors(m_scheme, &m_colors);  // the look may have changed since
    Refresh();
}

HWND CButtonsMenuCtrl::CommandTarget() const
{
    if (m_target)
        return m_target;
    // Without an explicit target, only a top-level window that is also a message-layer window can
    // receive the commands.
    if (auto* top = dynamic_cast<CMsgWnd*>(wxGetTopLevelParent(const_cast<CButtonsMenuCtrl*>(this))))
        return top->GetSafeHwnd();
    return nullptr;
}

CMsgWnd* CButtonsMenuCtrl::CommandTargetWnd() const
{
    // Without a window object, UpdateCommandStates has nothing to query and leaves the states as
    // they are.
    if (m_target)
        return nullptr;  // a foreign handle: only posts reach it
    return dynamic_cast<CMsgWnd*>(wxGetTopLevelParent(const_cast<CButtonsMenuCtrl*>(this)));
}

void CButtonsMenuCtrl::UpdateCommandStates()
{
    CMsgWnd* target = CommandTargetWnd();
    if (!target)
        return;
    bool changed = false;
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        CButtonsMenuItem& item = m_items[i];
        // System commands and the reserved range are not the owner's.
        if (item.command == 0 || (item.command >= 0xF000 && item.command <= 0xF1EF) || item.command >= 0xFF00)
            continue;
        const CCmdUI state = target->QueryCommandState(item.command);
        const bool disabled = !state.m_enabled;
        if (disabled != item.disabled) {
            item.disabled = disabled;
            changed = true;
            // A lit item that becomes disabled stops being lit.
            if (disabled && m_hot == i)
                m_hot = -1;
        }
        if (state.m_check != item.check) {
            item.check = state.m_check;
            changed = true;
        }
    }
    if (changed) {
        Refresh();
        // Update paints at once rather than waiting for the next paint event.
        Update();
    }
}

int CButtonsMenuCtrl::HitTest(wxPoint point) const
{
    const wxSize size = GetClientSize();
    // The y test counts size.y as inside, matching HitTestButtonsRow's inclusive right end.
    if (point.y < 0 || point.y > size.y)
        return -1;
    return HitTestButtonsRow(point.x, size.x, static_cast<int>(m_items.size()));
}

BOOL CButtonsMenuCtrl::FireCommand()
{
    // Pressed equal to hot means the button went up over the item it went down on. The message is
    // posted, so the command runs after the current handler returns.
    if (m_pressed < 0 || m_pressed != m_hot || m_pressed >= static_cast<int>(m_items.size()))
        return FALSE;
    const HWND target = CommandTarget();
    if (!target)
        return FALSE;
    return PostMessage(target, WM_COMMAND, m_items[m_pressed].command, 0);
}

BOOL CButtonsMenuCtrl::HandleKey(int keyCode)
{
    const int index = ButtonsMenuKeyIndex(keyCode);
    // A key beyond the items returns FALSE so the event is skipped on; a disabled item returns
    // TRUE and fires nothing.
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return FALSE;
    if (m_items[index].disabled || !IsEnabled())
        return TRUE;
    // Setting both indexes lets FireCommand's pressed-equals-hot test pass; both are cleared after
    // the post.
    m_pressed = m_hot = index;
    Refresh();
    FireCommand();
    m_pressed = m_hot = -1;
    Refresh();
    return TRUE;
}

// --- mouse --------------------------------------------------------------

void CButtonsMenuCtrl::SetHot(int hot)
{
    // Disabled items and a disabled control never light.
    if (hot >= 0 && (m_items[hot].disabled || !IsEnabled()))
        hot = -1;
    if (m_pressed >= 0 && hot != m_pressed)
        hot = -1;  // only the pressed item lights while the button is held
    if (hot == m_hot)
        return;
    m_hot = hot;
    Refresh();
}

void CButtonsMenuCtrl::OnLeftDown(wxMouseEvent& event)
{
    const int hit = HitTest(event.GetPosition());
    if (hit < 0 || m_items[hit].disabled || !IsEnabled())
        return;  // not skipped: the press takes no focus either way
    m_pressed = hit;
    m_hot = hit;
    // The capture keeps the release arriving here even when the pointer is let go outside the
    // strip.
    if (!HasCapture())
        CaptureMouse();
    Refresh();
}

void CButtonsMenuCtrl::OnLeftUp(wxMouseEvent& event)
{
    if (HasCapture())
        ReleaseMouse();
    // While an item is held, SetHot leaves it lit only when the release point is on it; otherwise
    // hot becomes -1 and FireCommand posts nothing.
    SetHot(HitTest(event.GetPosition()));
    FireCommand();
    m_pressed = m_hot = -1;
    Refresh();
}

void CButtonsMenuCtrl::OnMotion(wxMouseEvent& event) { SetHot(HitTest(event.GetPosition())); }

void CButtonsMenuCtrl::OnLeave(wxMouseEvent&)
{
    // While the button is held, leaving keeps the state, because the capture still delivers the
    // release.
    if (m_pressed < 0 && m_hot >= 0) {
        m_hot = -1;
        Refresh();
    }
}

void CButtonsMenuCtrl::CancelPress()
{
    if (HasCapture())
        ReleaseMouse();
    if (m_hot >= 0 || m_pressed >= 0) {
        m_hot = m_pressed = -1;
        Refresh();
    }
}

void CButtonsMenuCtrl::OnCaptureLost(wxMouseCaptureLostEvent&) { CancelPress(); }

void CButtonsMenuCtrl::OnKeyDown(wxKeyEvent& event)
{
    if (!HandleKey(event.GetKeyCode()))
        event.Skip();
}

// --- drawing ------------------------------------------------------------

void CButtonsMenuCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // The control looks transparent: its parent's face shows at the edges.
    dc.SetBackground(wxBrush(Role(ColorRole::Face)));
    dc.Clear();
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc)
        return;
    const wxSize size = GetClientSize();
    // A one-pixel margin on each side leaves room for the outline drawn last.
    const double left = 1, top = 1, right = size.x - 1, bottom = size.y - 1;
    const double width = right - left, height = bottom - top;
    if (width <= 0 || height <= 0)
        return;

    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(gc->CreateLinearGradientBrush(0, top, 0, bottom, m_colors.background, m_colors.backgroundEnd));
    gc->DrawRectangle(left, top, width, height);
    // A light inner edge under the items.
    gc->SetPen(wxPen(m_colors.backgroundEnd, 1));
    gc->SetBrush(*wxTRANSPARENT_BRUSH);
    gc->DrawRectangle(left + 1, top + 1, width - 2, height - 2);
    const wxPen borderPen(m_colors.border, 1);

    const int count = static_cast<int>(m_items.size());
    // Cells use the same width / count split as HitTestButtonsRow, so the painted cells match the
    // hit test.
    const double cell = count > 0 ? width / count : width;
    const bool enabled = IsEnabled();
    for (int i = 0; i < count; ++i) {
        const CButtonsMenuItem& item = m_items[i];
        const double x = left + i * cell;
        if (i == m_hot) {
            gc->SetPen(*wxTRANSPARENT_PEN);
            gc->SetBrush(wxBrush(i == m_pressed ? m_colors.pressed : m_colors.hot));
            gc->DrawRectangle(x, top, cell, height);
        }
        const wxBitmap& strip = item.disabled || !enabled ? m_disabledStrip : m_strip;
        // Draws only when the whole image lies in the strip: with width 16 on a 64-pixel strip,
        // indices 0 to 3 are drawn.
        if (item.imageIndex >= 0 && strip.IsOk() && (item.imageIndex + 1) * m_imageWidth <= strip.GetWidth()) {
            const int h = strip.GetHeight();
            const wxBitmap image = strip.GetSubBitmap(wxRect(item.imageIndex * m_imageWidth, 0, m_imageWidth, h));
            const double cx = x + cell / 2, cy = top + height / 2;
            // Rounding puts the image's centre on the cell's centre at whole pixels, so it is not
            // blurred.
            gc->DrawBitmap(image, std::floor(cx - m_imageWidth / 2.0 + 0.5), std::floor(cy - h / 2.0 + 0.5),
                           m_imageWidth, h);
        }
        gc->SetPen(borderPen);
        gc->SetBrush(*wxTRANSPARENT_BRUSH);
        gc->DrawRectangle(x, top, cell, height);
    }
    // The outline around the whole strip.
    gc->SetPen(borderPen);
    // The half-pixel offset puts the one-pixel outline on pixel centres, one pixel outside the
    // filled area.
    gc->DrawRectangle(left - 1 + 0.5, top - 1 + 0.5, width + 1, height + 1);
}
