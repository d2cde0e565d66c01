/*
 * Shows a borderless, click-through countdown window centred on a given rectangle, then posts a
 * done message to its owner, or a canceled message when Escape ends it. StartCountdown cancels any
 * count that is running and creates a window that owns itself. Open measures the texts, builds the
 * fonts and layout, creates and shows the window, and then starts a 50 ms tick timer and a 100 ms
 * raise timer. OnTick works out the second and pulse from the clock and repaints only when the
 * number or its size changes. End stops the timers and destroys the handle, and PostNcDestroy
 * hides and destroys the frame; g_pCountdown tracks the single live instance.
 */
#include "shell/selection/countdown_wnd.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/tokenzr.h>

#include "foundation/desktop/hooks.h"
#include "foundation/ui/kit_images.h"
#include "foundation/ui/ui_host.h"
#include "platform/core/sync.h"
#include "platform/gtk/overlay_window.h"
#include "platform/gtk/window_bridge.h"
#include "settings/model/key_names.h"
#include "shell/app/shell_messages.h"

namespace {

constexpr UINT IDB_CLAPPERBOARD = 274;
constexpr int kRaiseIntervalMs = 100;
// "99" at this many times the base height sets the number's room.
constexpr int kDigitsScale = 5;
constexpr double kPictureOpacity = 0.5;

// Set in Open; cleared when creation fails, in PostNcDestroy and in the destructor.
CCountdownWnd* g_pCountdown = nullptr;

wxFont BaseFont() { return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT); }

int PixelHeightOf(const wxFont& font)
{
    const int height = font.GetPixelSize().GetHeight();
    // A font that reports no pixel height counts as 12 pixels, so scaling by heights always has a
    // nonzero divisor.
    return height > 0 ? height : 12;
}

// The font at `height` where it measures `fontHeight`: its size scaled by
// the heights' ratio. Asking the toolkit for a pixel height instead makes it
// try size after size, and every size tried loads a font of its own (on
// this toolkit two short-lived threads each): some hundred threads and a
// seventh of a second before the first countdown could show.
wxFont ScaledToHeight(wxFont font, int fontHeight, int height)
{
    // E.g. a 9 pt font that is 12 px high, asked for 60 px, becomes 45 pt.
    font.SetFractionalPointSize(font.GetFractionalPointSize() * height / fontHeight);
    return font;
}

std::vector<wxString> Lines(const wxString& text)
{
    std::vector<wxString> lines;
    if (text.empty())
        return lines;
    // wxTOKEN_RET_EMPTY_ALL keeps empty lines, so blank lines in the list still take up height.
    wxStringTokenizer tokens(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (tokens.HasMoreTokens())
        lines.push_back(tokens.GetNextToken());
    return lines;
}

// Width of the widest line and height of all lines together.
void MeasureLines(wxGraphicsContext& gc, const std::vector<wxString>& lines, double* width, double* height)
{
    *width = 0;
    *height = 0;
    for (const wxString& line : lines) {
        double w = 0, h = 0;
        // An empty line is measured as a space, so it adds a line's height but no width.
        gc.GetTextExtent(line.empty() ? wxString(" ") : line, &w, &h);
        *width = std::max(*width, line.empty() ? 0.0 : w);
        *height += h;
    }
}

void DrawCentred(wxGraphicsContext& gc, const wxString& text, const CountdownAreaF& area)
{
    double width = 0, height = 0;
    gc.GetTextExtent(text, &width, &height);
    gc.DrawText(text, area.left + (area.Width() - width) / 2, area.top + (area.Height() - height) / 2);
}

}  // namespace

BOOL StartCountdown(int seconds, const RECT& centreOn, HWND owner, const CountdownSetup& setup)
{
    // Only one countdown runs at a time: the running one is ended as canceled, so its owner gets
    // no done message from it.
    if (CCountdownWnd* running = CCountdownWnd::GetOpen())
        running->End(TRUE);
    // A count below 1 would never reach its end.
    if (seconds < 1)
        return FALSE;
    // The window owns itself: Open deletes it when creation fails, and otherwise it goes through
    // End and PostNcDestroy.
    auto* countdown = new CCountdownWnd();
    return countdown->Open(seconds, centreOn, owner, setup);
}

void EndCountdown(BOOL cancel)
{
    if (g_pCountdown)
        g_pCountdown->End(cancel);
}

BOOL IsCountdownOpen() { return g_pCountdown && g_pCountdown->IsOpen() ? TRUE : FALSE; }

CCountdownWnd* CCountdownWnd::GetOpen() { return IsCountdownOpen() ? g_pCountdown : nullptr; }

CCountdownWnd::CCountdownWnd()
{
    m_picture = LoadResourceImage(IDB_CLAPPERBOARD);
    m_tickTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTick(); });
    m_raiseTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnRaiseTimer(); });
    // Escape anywhere on the desktop arrives through the keyboard hook and cancels the count.
    OnMessage(UWM_HOOK_KEY, [this](WPARAM key, LPARAM) -> LRESULT {
        if (key == VK_ESCAPE)
            OnEscape();
        return 0;
    });
    OnMessage(UWM_COUNTDOWN_QUERY, [](WPARAM, LPARAM) -> LRESULT { return 0; });
    OnMessage(WM_DESTROY, [this](WPARAM, LPARAM) -> LRESULT {
        RemoveKeyboardHookObserver(GetSafeHwnd());
        return 0;
    });
}

CCountdownWnd::~CCountdownWnd()
{
    m_tickTimer.Stop();
    m_raiseTimer.Stop();
    if (GetSafeHwnd())
        RemoveKeyboardHookObserver(GetSafeHwnd());
    if (g_pCountdown == this)
        g_pCountdown = nullptr;
}

BOOL CCountdownWnd::Open(int seconds, const RECT& centreOn, HWND owner, const CountdownSetup& setup)
{
    // Set before creation so that the failure path below can clear it again.
    g_pCountdown = this;
    m_seconds = seconds;
    m_secondsRemaining = seconds;
    m_doneMessage = UWM_COUNTDOWN_DONE;
    m_canceledMessage = setup.canceledMessage;
    m_owner = owner;
    m_listText = setup.commandList;
    if (!CreateCountdownWindow(centreOn)) {
        g_pCountdown = nullptr;
        // Cleanup depends on how far creation got: a native handle goes through DestroyHandle, a
        // wx frame alone through Destroy, and nothing at all through delete.
        if (GetSafeHwnd())
            DestroyHandle();
        else if (GetHandle())
            Destroy();
        else
            delete this;
        return FALSE;
    }
    m_open = true;
    m_pulse = 0;
    Show();
    // Mapping the window gave it its full input shape back.
    gtkwin::MakeClickThrough(this);
    // Raises the window at once instead of waiting 100 ms for the raise timer.
    OnRaiseTimer();
    // Paints the first number synchronously before the clock is read.
    RedrawNow();
    // The first second counts from the moment its number is on the screen.
    m_startedAt = GetTickCount64Ms();
    // The timer only wakes the window at pulse intervals; CountdownAt decides what is due, so
    // missed ticks cost nothing.
    m_tickTimer.Start(kCountdownPulseMs);
    m_raiseTimer.Start(kRaiseIntervalMs);
    return TRUE;
}

BOOL CCountdownWnd::CreateCountdownWindow(const RECT& centreOn)
{
    wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetDefaultRenderer();
    if (!renderer)
        return FALSE;
    // A measuring context gives text sizes before any window exists, which the layout and the
    // window size need.
    std::unique_ptr<wxGraphicsContext> gc(renderer->CreateMeasuringContext());
    if (!gc)
        return FALSE;

    const wxFont base = BaseFont();
    const int baseHeight = PixelHeightOf(base);
    m_titleFont = base;
    m_listFont = base;

    CountdownMeasures measures;
    gc->SetFont(m_titleFont, *wxWHITE);
    gc->GetTextExtent(GetUiHost().GetApplicationName(), &measures.titleWidth, &measures.titleHeight);
    double digitsWidth = 0;
    // The digits are measured at five times the base height, which sets the number area's height.
    gc->SetFont(ScaledToHeight(base, baseHeight, kDigitsScale * baseHeight), *wxWHITE);
    gc->GetTextExtent("99", &digitsWidth, &measures.digitsHeight);
    gc->SetFont(m_listFont, *wxWHITE);
    MeasureLines(*gc, Lines(m_listText), &measures.listWidth, &measures.listHeight);
    m_layout = LayoutCountdown(measures);
    // Ten bold fonts from the base height upward in numberStep steps: with a base of 12 and a step
    // of 5, index 9 is 57 px.
    for (int i = 0; i < kCountdownNumberSizes; ++i)
        m_numberFonts[i] =
            ScaledToHeight(base, baseHeight, CountdownNumberHeight(baseHeight, m_layout.numberStep, i)).Bold();

    if (m_picture.IsOk()) {
        // The picture's alpha is halved with rounding (255 becomes 128, 0 stays 0); an image
        // without alpha is given one first.
        wxImage faint = m_picture.Copy();
        if (!faint.HasAlpha())
            faint.InitAlpha();
        unsigned char* alpha = faint.GetAlpha();
        for (int i = 0, n = faint.GetWidth() * faint.GetHeight(); i < n; ++i)
            alpha[i] = static_cast<unsigned char>(alpha[i] * kPictureOpacity + 0.5);
        m_pictureBitmap = renderer->CreateBitmapFromImage(faint);
    }

    // The window is centred on centreOn; the result can be negative on a desktop that extends left
    // of or above the origin.
    const wxPoint position(centreOn.left + (centreOn.Width() - m_layout.width) / 2,
                           centreOn.top + (centreOn.Height() - m_layout.height) / 2);
    if (!wxFrame::Create(nullptr, wxID_ANY, wxString(), position, wxSize(m_layout.width, m_layout.height),
                         wxBORDER_NONE | wxFRAME_NO_TASKBAR))
        return FALSE;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CCountdownWnd::OnPaint, this);
    // Override-redirect, click-through and the native handle are all required; any one failing
    // makes Open fail and clean up.
    if (!gtkwin::MakeOverrideRedirect(this) || !gtkwin::MakeClickThrough(this) || !CreateHandle())
        return FALSE;
    // With 8-bit colour, or when the window cannot be made translucent, the window paints a
    // snapshot of the desktop it covers instead.
    if (wxDisplayDepth() <= 8 || !gtkwin::SetWindowOpacity(this, kAlpha)) {
        // Taken before the window is mapped, so it holds what lies below.
        RECT below{position.x, position.y, position.x + m_layout.width, position.y + m_layout.height};
        m_below = CaptureDesktopSnapshot(&below);
    }
    // Registers for the keyboard hook so that Escape arrives as UWM_HOOK_KEY; WM_DESTROY and the
    // destructor remove it again.
    AddKeyboardHookObserver(GetSafeHwnd());
    return TRUE;
}

void CCountdownWnd::End(BOOL cancel)
{
    // A second End, or End after Escape, does nothing.
    if (!m_open)
        return;
    m_open = false;
    m_tickTimer.Stop();
    m_raiseTimer.Stop();
    // The done message goes out only for a count that has run out, and only to an owner window
    // that still exists.
    if (!cancel && IsWindow(m_owner) && m_doneMessage)
        PostMessage(m_owner, m_doneMessage, 0, 0);
    DestroyHandle();
    // After a completed count the main window is repainted synchronously.
    if (!cancel) {
        if (wxWindow* main = GetAppMainWindow()) {
            main->Refresh();
            main->Update();
        }
    }
}

void CCountdownWnd::PostNcDestroy()
{
    if (g_pCountdown == this)
        g_pCountdown = nullptr;
    // Hidden before the frame is destroyed.
    Hide();
    // Off the screen now: the owner may keep the program busy next (the
    // recording's start).
    gtkwin::FlushDisplay();
    Destroy();
}

void CCountdownWnd::OnTick()
{
    if (!m_open)
        return;
    // The time comes from the clock, measured from the moment the first number was painted.
    const CountdownMoment now = CountdownAt(m_seconds, GetTickCount64Ms() - m_startedAt);
    if (now.done) {
        End(FALSE);
        return;
    }
    // Pulses 9 to 19 all map to index 9, so within each second repaints stop after the tenth pulse
    // until the number changes.
    const bool changed = now.secondsRemaining != m_secondsRemaining ||
                         CountdownNumberIndex(now.pulse) != CountdownNumberIndex(m_pulse);
    m_secondsRemaining = now.secondsRemaining;
    m_pulse = now.pulse;
    if (changed)
        RedrawNow();
}

void CCountdownWnd::OnRaiseTimer()
{
    if (m_open)
        gtkwin::RaiseUnderOwnPopups(this);
}

void CCountdownWnd::OnEscape()
{
    if (!m_open)
        return;
    // The canceled message is posted first, then End runs with cancel set, so no done message
    // follows it.
    if (IsWindow(m_owner) && m_canceledMessage)
        PostMessage(m_owner, m_canceledMessage, 0, 0);
    End(TRUE);
}

void CCountdownWnd::RedrawNow()
{
    Refresh(false);
    // A hidden window is only invalidated; Update forces the paint at once when the window is
    // visible.
    if (IsShown())
        Update();
}

void CCountdownWnd::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (gc)
        Render(*gc);
}

void CCountdownWnd::Render(wxGraphicsContext& gc, int secondsRemaining, int pulse) const
{
    gc.SetPen(*wxTRANSPARENT_PEN);
    // Without a compositor the desktop snapshot is drawn first, then black at kAlpha over it;
    // otherwise a plain black brush is used.
    if (m_below) {
        gc.DrawBitmap(m_below->brightBitmap, 0, 0, m_below->GetWidth(), m_below->GetHeight());
        gc.SetBrush(wxBrush(wxColour(0, 0, 0, kAlpha)));
    } else {
        gc.SetBrush(*wxBLACK_BRUSH);
    }
    gc.DrawRectangle(0, 0, m_layout.width, m_layout.height);
    if (!m_pictureBitmap.IsNull()) {
        // The picture is fitted into the number's area and drawn under the number.
        const CountdownAreaF picture = FitPicture(m_layout.number, m_picture.GetWidth(), m_picture.GetHeight());
        gc.DrawBitmap(m_pictureBitmap, picture.left, picture.top, picture.Width(), picture.Height());
    }
    gc.SetFont(m_numberFonts[CountdownNumberIndex(pulse)], *wxWHITE);
    DrawCentred(gc, wxString::Format("%d", secondsRemaining), m_layout.number);
    gc.SetFont(m_titleFont, *wxWHITE);
    DrawCentred(gc, GetUiHost().GetApplicationName(), m_layout.title);
    gc.SetFont(m_listFont, *wxWHITE);
    // Lines are drawn top-down and left-aligned at the list's left edge, and empty lines advance
    // by a space's height, matching MeasureLines.
    double top = m_layout.list.top;
    for (const wxString& line : Lines(m_listText)) {
        double width = 0, height = 0;
        gc.GetTextExtent(line.empty() ? wxString(" ") : line, &width, &height);
        if (!line.empty())
            gc.DrawText(line, m_layout.list.left, top);
        top += height;
    }
}
