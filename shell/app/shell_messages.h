#pragma once
// The registered messages that the application shell declares: those its own
// windows send and handle. Each is taken from the message layer by
// CShellStartup. The messages of the other libraries are declared and
// registered by those libraries' startup objects: the recording engine's
// requests and reports (UWM_ENGINE_*, UWM_REC_*) and the audio notifications
// (UWM_AUDIO_*) by the recording core; UWM_FOLDER_CHANGED, UWM_HOOK_MOUSE,
// UWM_HOOK_KEY and UWM_HOOK_THIRD by the foundation; UWM_CONFIG_FILE_CHANGED,
// UWM_SETTINGS_APPLY, UWM_PROFILE_CHANGED, UWM_RECENT_FOLDER_CHOSEN and
// UWM_OPTIONS_LIST_NOTIFY by the settings.
//
// Unless a line says otherwise a message is posted with wParam and lParam 0.

#include "platform/messages/registered_message.h"

// The desktop's note to the app bar about a change of its state; the app bar
// keeps the id for the state the other messages read.
extern CRegisteredMessage UWM_APPBAR_NOTIFY;
// Sent by an app bar to the other bars of the program: lParam points to a
// rectangle the receiver fills; answers -1 (not a floating-widget bar), -2
// (floating, rectangle not filled) or the docked edge + 1.
extern CRegisteredMessage UWM_APPBAR_QUERY;
// The tray icon's callback, and the notification popup's click: to the main
// window, wParam = the icon id (0 from the popup), lParam = the mouse message.
extern CRegisteredMessage UWM_TRAY_NOTIFY;
// The countdown has ended, or none was wanted: to the main window.
extern CRegisteredMessage UWM_COUNTDOWN_DONE;
// The capture-area selection applied or cancelled: to the main window,
// lParam = pointer to the process-wide selected rectangle.
extern CRegisteredMessage UWM_AREA_SELECTED;
extern CRegisteredMessage UWM_AREA_CANCELED;
// Asked of the countdown window, which answers 0; nothing sends it.
extern CRegisteredMessage UWM_COUNTDOWN_QUERY;
// A command line for the main window: wParam = a global atom holding it (the
// receiver deletes the atom), or 0 when the line was parsed already at
// start-up. Posted by start-up, by the hand-over receiver for a second start.
extern CRegisteredMessage UWM_COMMAND_LINE;

// Registers the shell's messages on construction and forgets them on
// destruction, in reverse. The application creates it after the message
// layer's startup object; a test program that uses these messages does the
// same. UI thread only; one at a time.
class CShellStartup {
public:
    CShellStartup();
    ~CShellStartup();
    CShellStartup(const CShellStartup&) = delete;
    CShellStartup& operator=(const CShellStartup&) = delete;
};
