/*
 * Builds and runs the notification popup. The constructor wraps the text to a fixed width and
 * sizes the popup. ShowPopup picks a place clear of the recorded area, and three timers then keep
 * the popup raised, slide it up from its bottom edge and close it. The mouse handlers sort presses
 * into drags of the whole popup, clicks on the close cross and clicks on the link; a drag that
 * moved it stores the drop place with the UI host for the next popup. The current popup is held
 * through a weak reference, and g_recordedArea, set by KeepNotificationsOutOf, is what both
 * placement and early closing test against.
 */
#include "foundation/ui/notification.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "foundation/common/do_not_show.h"
#include "foundation/desktop/monitors.h"
#include "foundation/ui/kit_images.h"
#include "foundation/ui/kit_startup.h"
#include "foundation/ui/ui_host.h"
#include "foundation/ui/visual_manager.h"
#include "foundation/ui/work_area.h"
#include "platform/gtk/window_bridge.h"
#include "platform/messages/messages.h"
#include "platform/metrics/system_metrics.h"

namespace {

// The popup's sizes at 96 DPI; they grow with the desktop's fonts.
constexpr int kWidthAt96 = 320;
constexpr int kCaptionHeightAt96 = 18;
constexpr int kPaddingAt96 = 10;
constexpr int kIconSizeAt96 = 32;
constexpr int kLinkGapAt96 = 8;
// The raise timer repeats every kRaiseMs (Start without the one-shot flag), so the popup is put
// back on top of windows that open after it.
constexpr int kRaiseMs = 100;
// How soon a close that was held back is tried again.
constexpr int kCloseRetryMs = 500;
// Step 1 is shown at once and nine 20 ms ticks follow, so the slide-in takes about 180 ms, growing
// by a tenth of the height per step.
constexpr int kSlideSteps = 10;
constexpr int kSlideStepMs = 20;
// Opacity out of 255, applied when the popup is shown.
constexpr unsigned char kAlpha = 200;
const char* const kLinkText = "Don't show this message again";

// Weak, so a popup destroyed after ScheduleForDestruction reads as null even when nothing cleared
// it.
wxWeakRef<CNotificationPopup> g_pCurrentNotification;
// What a running recording takes of the screen; empty when none runs.
RECT g_recordedArea{};

int Width() { return ScaleToSystemDpi(kWidthAt96); }
int CaptionHeight() { return ScaleToSystemDpi(kCaptionHeightAt96); }
int Padding() { return ScaleToSystemDpi(kPaddingAt96); }
int IconSize() { return ScaleToSystemDpi(kIconSizeAt96); }
int LinkGap() { return ScaleToSystemDpi(kLinkGapAt96); }

wxFont TextFont() { return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT); }

wxFont LinkFont(bool underlined)
{
    wxFont font = TextFont();
    font.SetUnderlined(underlined);
    return font;
}

bool IsRecorded(const wxRect& place)
{
    RECT common;
    // IntersectRect returns FALSE for an empty intersection, so while g_recordedArea is empty no
    // place counts as recorded; the wxRect is turned into right and bottom edges that lie outside
    // it.
    return IntersectRect(&common, g_recordedArea, RECT{place.x, place.y, place.x + place.width, place.y + place.height});
}

wxPoint BottomRightCorner(const wxRect& work, const wxSize& size)
{
    // GetRight and GetBottom are inclusive, hence the +1: for a work area from x 0 to 1919 and a
    // 320-wide popup, x = 1919 + 1 - 320 = 1600.
    return wxPoint(work.GetRight() + 1 - size.x, work.GetBottom() + 1 - size.y);
}

// The preferred place when no part of it is recorded, else the first
// monitor's corner that is clear: a two-monitor recording of one monitor
// still shows its news on the other.
std::optional<wxPoint> ClearOfTheRecording(const wxPoint& preferred, const wxSize& size)
{
    if (!IsRecorded(wxRect(preferred, size)))
        return preferred;
    const CMonitors monitors;
    for (int i = 0; i < monitors.GetCount(); ++i) {
        RECT monitor;
        if (!monitors.GetMonitor(i).GetMonitorRect(&monitor))
            continue;
        // The monitor's centre selects that monitor's work area for the corner.
        const POINT centre{(monitor.left + monitor.right) / 2, (monitor.top + monitor.bottom) / 2};
        const wxPoint corner = BottomRightCorner(GetKitWorkArea(centre), size);
        if (!IsRecorded(wxRect(corner, size)))
            return corner;
    }
    // No monitor rectangle gave a clear corner, or none could be read: the caller shows nothing.
    return std::nullopt;
}

}  // namespace

CNotificationPopup* GetCurrentNotification() { return g_pCurrentNotification.get(); }

CNotificationPopup::CNotificationPopup(wxWindow* owner, const wxString& key, const wxString& text)
    : wxPopupWindow(owner, wxBORDER_NONE), m_key(key), m_text(text)
{
    // OnPaint draws every pixel, so the default erase is skipped, which wxAutoBufferedPaintDC
    // requires.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CNotificationPopup::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CNotificationPopup::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CNotificationPopup::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CNotificationPopup::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &CNotificationPopup::OnDoubleClick, this);
    Bind(wxEVT_LEAVE_WINDOW, &CNotificationPopup::OnLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CNotificationPopup::OnCaptureLost, this);
    // The timers are members bound to this popup; ClosePopup stops all three before the popup is
    // scheduled for deletion.
    m_raiseTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Raise(); });
    m_closeTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnAutoClose(); });
    m_slideTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnSlideStep(); });
    gtkwin::SetWindowTitle(this, m_text);
    // The size is fixed here, before any placement, because OnBeforeShow and the slide both work
    // from m_fullSize.
    MeasureContent();
}

void CNotificationPopup::MeasureContent()
{
    wxClientDC dc(this);
    dc.SetFont(TextFont());
    // The text gets the width minus the left padding, the icon, the gap padding and the right
    // padding: at 96 DPI, 320 - 30 - 32 = 258 pixels.
    m_wrapped = WrapText(dc, m_text, Width() - 3 * Padding() - IconSize());
    const int body = std::max(IconSize(), m_wrapped.extent.y);
    // Caption, padding, the taller of icon and text, link gap, one line for the link, and padding;
    // for example, text 45 pixels tall gives 18 + 10 + 45 + 8 + a 15-pixel line + 10 = 106.
    m_fullSize = wxSize(Width(), CaptionHeight() + Padding() + body + LinkGap() + dc.GetCharHeight() + Padding());
    SetSize(m_fullSize);
}

wxRect CNotificationPopup::GetCloseButtonRect() const
{
    // A square as tall as the caption, at the caption's right end.
    return wxRect(Width() - CaptionHeight(), 0, CaptionHeight(), CaptionHeight());
}

wxRect CNotificationPopup::GetLinkRect() const
{
    // wxClientDC needs a non-const window; the link is always measured with the underlined font,
    // whatever the hover state.
    wxClientDC dc(const_cast<CNotificationPopup*>(this));
    dc.SetFont(LinkFont(true));
    const wxSize size = dc.GetTextExtent(kLinkText);
    const int x = 2 * Padding() + IconSize();
    // The link sits one padding above the bottom of the full size, not the current, partly slid-in
    // height.
    const int y = m_fullSize.y - Padding() - size.y;
    return wxRect(wxPoint(x, y), size);
}

std::optional<wxPoint> CNotificationPopup::OnBeforeShow()
{
    const RECT stored = GetUiHost().GetNotificationPosition();
    // Any non-zero side counts as a remembered drop place; all zeros means none was stored.
    const bool dropped = stored.left != 0 || stored.top != 0 || stored.right != 0 || stored.bottom != 0;
    const wxPoint preferred =
        dropped ? wxPoint(stored.left, stored.top) : BottomRightCorner(GetKitWorkArea(POINT{-1, -1}), m_fullSize);
    const std::optional<wxPoint> place = ClearOfTheRecording(preferred, m_fullSize);
    // The popup becomes current only when a place was found, so a popup that is left out is never
    // returned by GetCurrentNotification.
    if (place)
        g_pCurrentNotification = this;
    return place;
}

bool CNotificationPopup::ShowPopup()
{
    const std::optional<wxPoint> place = OnBeforeShow();
    if (!place)
        return false;
    m_finalPosition = *place;
    gtkwin::SetWindowOpacity(this, kAlpha);
    if (m_animate) {
        m_slideStep = 1;
        // First step: a tenth of the height, with its bottom on the final bottom edge; a full
        // height of 106 gives h = 10 at y = final y + 96.
        const int h = m_fullSize.y * m_slideStep / kSlideSteps;
        SetSize(m_finalPosition.x, m_finalPosition.y + m_fullSize.y - h, m_fullSize.x, h);
        m_slideTimer.Start(kSlideStepMs);
    } else {
        SetSize(wxRect(m_finalPosition, m_fullSize));
    }
    Show();
    Raise();
    m_raiseTimer.Start(kRaiseMs);
    // One-shot; OnAutoClose restarts it with a shorter delay while the popup is held.
    m_closeTimer.StartOnce(kAutoCloseMs);
    return true;
}

wxRect CNotificationPopup::GetPlace() const
{
    // While it slides, the screen rectangle covers only part of the popup, so the hover and
    // recording tests use the final one.
    return m_slideTimer.IsRunning() ? GetFinalRect() : GetScreenRect();
}

void CNotificationPopup::OnSlideStep()
{
    // At the last step the timer stops and the whole rectangle is set.
    if (++m_slideStep >= kSlideSteps) {
        m_slideTimer.Stop();
        SetSize(wxRect(m_finalPosition, m_fullSize));
        return;
    }
    const int h = m_fullSize.y * m_slideStep / kSlideSteps;
    SetSize(m_finalPosition.x, m_finalPosition.y + m_fullSize.y - h, m_fullSize.x, h);
}

void CNotificationPopup::OnAutoClose()
{
    // Not while the user holds it or reaches for it (a click on its link or
    // close button would land on whatever lies below); soon after the
    // pointer has left it. The pointer is asked where it is now: the popup
    // may have appeared under a pointer that has not moved since.
    if (m_moving || GetPlace().Contains(wxGetMousePosition())) {
        m_closeTimer.StartOnce(kCloseRetryMs);
        // Counted for GetHeldCloseCount.
        ++m_closeHeld;
        return;
    }
    ClosePopup();
}

void CNotificationPopup::ClosePopup()
{
    // Later calls, from a click, a timer, CloseNotification or KeepNotificationsOutOf, return at
    // once, so destruction is scheduled only once.
    if (m_closing)
        return;
    m_closing = true;
    // A popup that never became current, such as one left out by ShowPopup, leaves the current one
    // in place.
    if (g_pCurrentNotification.get() == this)
        g_pCurrentNotification = nullptr;
    m_raiseTimer.Stop();
    m_closeTimer.Stop();
    m_slideTimer.Stop();
    // A close during a drag gives the mouse back before the window hides.
    if (HasCapture())
        ReleaseMouse();
    Hide();
    // Not deleted here: this may run inside one of the popup's own handlers.
    if (wxTheApp)
        wxTheApp->ScheduleForDestruction(this);
}

void CNotificationPopup::ProcessCommand(int id)
{
    if (id == kLinkCommand) {
        // With no lists the message is not switched off, but the popup still closes.
        if (IDoNotShowLists* lists = GetDoNotShowLists())
            lists->DisableNotify(m_key);
        ClosePopup();
    }
}

void CNotificationPopup::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const CModernVisualManager& look = CModernVisualManager::Get();
    const wxColour frame = look.GetColour(ColorRole::ActiveFrame);
    const wxSize size = GetClientSize();

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(look.GetColour(ColorRole::Face)));
    dc.DrawRectangle(wxPoint(0, 0), size);
    dc.SetBrush(wxBrush(frame));
    // The caption band across the top, in the frame colour.
    dc.DrawRectangle(0, 0, size.x, CaptionHeight());

    // The close button: a cross in the caption's text colour.
    const wxRect close = GetCloseButtonRect().Deflate(5);
    dc.SetPen(wxPen(look.GetTextColourOn(frame), 2));
    // DrawLine leaves out its end point, so the one-pixel offsets make both strokes reach the
    // inclusive corners.
    dc.DrawLine(close.GetTopLeft(), close.GetBottomRight() + wxPoint(1, 1));
    dc.DrawLine(close.GetTopRight() + wxPoint(1, 0), close.GetBottomLeft() + wxPoint(0, 1));

    const wxBitmap icon = PictureAtSystemDpi(LoadResourceBitmap(IDR_NOTIFICATION_ICON, kResourceTypeIcon));
    // Without the icon the text keeps its place beside where the icon would be.
    if (icon.IsOk())
        dc.DrawBitmap(icon, Padding(), CaptionHeight() + Padding(), true);

    dc.SetFont(TextFont());
    dc.SetTextForeground(look.GetColour(ColorRole::Text));
    // The text goes right of the icon, in a rectangle the size of the wrapped extent.
    DrawWrappedText(dc, m_wrapped,
                    wxRect(2 * Padding() + IconSize(), CaptionHeight() + Padding(), m_wrapped.extent.x, m_wrapped.extent.y));

    // Underlined only while the pointer is over the link.
    dc.SetFont(LinkFont(m_linkHover));
    dc.SetTextForeground(look.GetColour(ColorRole::Link));
    dc.DrawText(kLinkText, GetLinkRect().GetPosition());

    // The border is drawn last, over the face and the caption.
    dc.SetPen(wxPen(frame));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxPoint(0, 0), size);
}

void CNotificationPopup::OnLeftDown(wxMouseEvent& event)
{
    const wxPoint at = event.GetPosition();
    // Set for every press, so a release counts as a click only when the press also began in the
    // popup.
    m_pressed = true;
    // A press on the close cross or the link starts no drag; OnLeftUp handles it.
    if (GetCloseButtonRect().Contains(at) || GetLinkRect().Contains(at))
        return;
    m_moving = true;
    m_moved = false;
    // Kept in screen coordinates because the popup moves under the pointer, which would shift
    // client coordinates.
    m_lastMouse = ClientToScreen(at);
    CaptureMouse();
}

void CNotificationPopup::OnMotion(wxMouseEvent& event)
{
    const wxPoint at = event.GetPosition();
    // Hover tracking runs only when no drag is in progress.
    if (!m_moving) {
        const bool hover = GetLinkRect().Contains(at);
        if (hover != m_linkHover) {
            m_linkHover = hover;
            SetCursor(hover ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
            Refresh();
        }
        return;
    }
    const wxPoint mouse = ClientToScreen(at);
    // The popup moves by the pointer's travel since the last event.
    wxPoint position = GetPosition() + (mouse - m_lastMouse);
    m_lastMouse = mouse;
    // Kept inside the work area near the pointer.
    const wxRect work = GetKitWorkArea(POINT{mouse.x, mouse.y});
    const wxSize size = GetSize();
    // Clamped to the work area: with x from 0 to 1919 and a width of 320, a position x of 1700
    // becomes 1600.
    if (position.x < work.x)
        position.x = work.x;
    else if (position.x + size.x > work.GetRight() + 1)
        position.x = work.GetRight() + 1 - size.x;
    if (position.y < work.y)
        position.y = work.y;
    else if (position.y + size.y > work.GetBottom() + 1)
        position.y = work.GetBottom() + 1 - size.y;
    // Set only on a real move, so a press and release in place stores no drop place.
    if (position != GetPosition()) {
        m_moved = true;
        Move(position);
    }
}

void CNotificationPopup::OnLeftUp(wxMouseEvent& event)
{
    const wxPoint at = event.GetPosition();
    // Read and cleared together, whatever branch follows.
    const bool pressed = std::exchange(m_pressed, false);
    if (m_moving) {
        m_moving = false;
        if (HasCapture())
            ReleaseMouse();
        if (m_moved) {
            const wxRect r = GetRect();
            // Stored as a whole rectangle; OnBeforeShow uses only its left and top.
            GetUiHost().SetNotificationPosition(RECT{r.x, r.y, r.x + r.width, r.y + r.height});
        }
        return;
    }
    // A release whose press did not begin in this popup is ignored.
    if (!pressed)
        return;
    if (GetCloseButtonRect().Contains(at))
        ClosePopup();
    else if (GetLinkRect().Contains(at))
        ProcessCommand(kLinkCommand);
}

void CNotificationPopup::OnDoubleClick(wxMouseEvent& event)
{
    // Posted rather than sent, so the main window handles it after this handler returns, as it
    // would a left press on the tray icon.
    if (HWND main = GetUiHost().GetMainWindowHandle())
        PostMessage(main, UWM_TRAY_NOTIFY, 0, kTrayNotifyLeftButtonDown);
    event.Skip();
}

void CNotificationPopup::OnLeave(wxMouseEvent&)
{
    // During a drag the hover state is left as it is.
    if (m_linkHover && !m_moving) {
        m_linkHover = false;
        SetCursor(wxNullCursor);
        Refresh();
    }
}

// A lost capture ends the drag without storing a drop place.
void CNotificationPopup::OnCaptureLost(wxMouseCaptureLostEvent&) { m_moving = false; }

int ShowNotificationText(const wxString& key, const wxString& text)
{
    IUiHost& host = GetUiHost();
    // Answered 1 as "not to be shown", like the setting and list checks below.
    if (host.IsAreaSelectionActive() || g_bQuietNotifications)
        return 1;
    if (text.empty())
        return 0;
    IDoNotShowLists* lists = GetDoNotShowLists();
    if (!host.GetShowNotifications() || (lists && !lists->IsNotifyEnabled(key)))
        return 1;

    // Shown as the application's name, an empty line, then the text.
    const wxString shown = wxString::Format("%s\n\n%s", host.GetApplicationName(), text);
    auto* popup = new CNotificationPopup(host.GetMainWindow(), key, shown);
    // Without a native window there is nothing to show, so the popup is deleted at once.
    if (!popup->GetHandle()) {
        delete popup;
        return 0;
    }
    if (CNotificationPopup* old = GetCurrentNotification()) {
        // The old one is gone before the new one shows, neither animated.
        old->SetAnimation(false);
        popup->SetAnimation(false);
        old->ClosePopup();
    }
    // Where every place it may take is recorded, the news is left out.
    if (!popup->ShowPopup()) {
        // The popup never became current, so closing it only hides it and schedules its deletion.
        popup->ClosePopup();
        return kNotificationRecordedOver;
    }
    return 1;
}

void CloseNotification()
{
    if (CNotificationPopup* current = GetCurrentNotification())
        current->ClosePopup();
}

void KeepNotificationsOutOf(const RECT& area)
{
    // Stored first, so that later popups avoid the area even when none is open now.
    g_recordedArea = area;
    CNotificationPopup* current = GetCurrentNotification();
    // GetPlace uses the final rectangle, so a popup still sliding in is judged by where it will
    // stand.
    if (!current || !IsRecorded(current->GetPlace()))
        return;
    current->ClosePopup();
    // The frames are grabbed on another connection: the popup must be off
    // the screen before the next one is.
    gtkwin::SyncDisplay();
}
