#pragma once
// The notification popup: short news ("The recording has been started")
// that slides in at the bottom-right corner of the work area (or where the
// user last dropped one), stays above every window without taking the
// keyboard focus, closes itself after three seconds and offers a "Don't
// show this message again" link. One at a time: a new one replaces the old
// one at once. It does not close by itself while the pointer rests on it
// or the user drags it.
//
// Nothing is shown in quiet mode (g_bQuietNotifications), while the
// capture-area selection is open, when the "Show Notification Messages"
// setting is off, or when the user switched the message's format off with
// the link. While a recording runs, notifications keep out of the area it
// records (KeepNotificationsOutOf). A double-click posts UWM_TRAY_NOTIFY to
// the main window (which shows the record widget); the popup can be
// dragged, and where it is dropped the next one appears.
//
// The popup deletes itself when it closes; GetCurrentNotification forgets
// it then. Without a compositor it is opaque. UI thread only.

#include <optional>

#include <wx/popupwin.h>
#include <wx/timer.h>

#include "foundation/ui/checked_format.h"
#include "foundation/ui/text_wrap.h"
#include "platform/core/types.h"

class CNotificationPopup : public wxPopupWindow {
public:
    // key: the message's format string; text: the whole text shown.
    CNotificationPopup(wxWindow* owner, const wxString& key, const wxString& text);

    // Places the popup (OnBeforeShow) and shows it, sliding in unless the
    // animation was switched off. False, and nothing shown, when every place
    // it may take lies in the recorded area.
    bool ShowPopup();
    void SetAnimation(bool animate) { m_animate = animate; }
    const wxString& GetKey() const { return m_key; }
    // Closes the popup: hidden at once, deleted later.
    void ClosePopup();

    // Where the parts are, in client coordinates once the popup has slid in.
    wxRect GetCloseButtonRect() const;
    wxRect GetLinkRect() const;
    // Where the popup stands once it has slid in, in screen coordinates.
    wxRect GetFinalRect() const { return wxRect(m_finalPosition, m_fullSize); }
    // Where it stands now, or will once it has slid in (screen coordinates).
    wxRect GetPlace() const;
    // How often its time ran out while the pointer held it open.
    int GetHeldCloseCount() const { return m_closeHeld; }

    static constexpr int kAutoCloseMs = 3000;
    static constexpr int kLinkCommand = 100;

protected:
    // The position just before showing: the remembered drop place, else the
    // bottom-right corner of the work area under the pointer; when that lies
    // in the recorded area, the bottom-right corner of the first monitor's
    // work area that does not. None when every one does.
    virtual std::optional<wxPoint> OnBeforeShow();
    // A link's command: 100 switches the message off and closes the popup.
    virtual void ProcessCommand(int id);

private:
    void MeasureContent();
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnSlideStep();
    void OnAutoClose();

    wxString m_key;
    wxString m_text;
    CWrappedText m_wrapped;
    wxSize m_fullSize;
    wxPoint m_finalPosition;
    bool m_animate = true;
    int m_slideStep = 0;
    bool m_moving = false;
    bool m_moved = false;
    bool m_pressed = false;
    wxPoint m_lastMouse;
    bool m_linkHover = false;
    bool m_closing = false;
    int m_closeHeld = 0;
    wxTimer m_raiseTimer;
    wxTimer m_closeTimer;
    wxTimer m_slideTimer;
};

// The notification being shown, or null.
CNotificationPopup* GetCurrentNotification();

// ShowNotificationText's answer when every place the popup may take lies in
// the area a recording takes: nothing was shown, and the caller may want to
// tell its news once the recording has ended.
constexpr int kNotificationRecordedOver = 2;

// Shows the text (the application's name, an empty line, the text) under
// the key. 1 when shown or not to be shown, 0 for an empty text or when the
// window could not be made, kNotificationRecordedOver when it was left out
// because it would have been recorded. The popup's window is named with its
// text, for the desktop's tools and screen readers.
int ShowNotificationText(const wxString& key, const wxString& text);

// Formats the message (checked_format.h) and shows it under its format.
template <class... Args>
int ShowNotification(CCheckedFormat<std::type_identity_t<Args>...> format, const Args&... args)
{
    return ShowNotificationText(format.Key(), FormatChecked(format, args...));
}
// A ready-made text, shown as it stands and kept under itself.
template <PlainText T>
int ShowNotification(const T& text)
{
    return ShowNotificationText(ToPlainText(text), ToPlainText(text));
}

// Hides the notification being shown, if any, without activating anything,
// and closes it.
void CloseNotification();

// The area a recording takes now (empty: none). The screen copy takes
// whatever lies on the screen, so notifications keep out of it: one shown
// later goes where no part of it is recorded, or is not shown; one open
// over the new area is off the screen when this returns, before a frame of
// the area is taken.
void KeepNotificationsOutOf(const RECT& area);
