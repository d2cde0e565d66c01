#pragma once
// Tells one window when sound devices come and go or the default device
// changes, by posting the audio messages (audio_messages.h). The sound
// server's subscription runs on its own thread, which only posts; a failure
// there reaches the same window once as UWM_THREAD_ERROR.
//
// Owned and deleted directly by the object that created it, on that object's
// thread only (debug builds check it); the owner deletes it before the
// window goes away.

#include "platform/core/types.h"
#include "platform/messages/thread_error.h"
#include "platform/core/thread_check.h"
#include "platform/sound/sound_events.h"

class CWndWASAPINotificationClient {
public:
    // Subscribes when the window exists and the sound server answers;
    // otherwise the object exists but reports nothing.
    explicit CWndWASAPINotificationClient(HWND window);
    virtual ~CWndWASAPINotificationClient();
    CWndWASAPINotificationClient(const CWndWASAPINotificationClient&) = delete;
    CWndWASAPINotificationClient& operator=(const CWndWASAPINotificationClient&) = delete;

    BOOL IsRegistered() const { return m_registered; }

    // Each posts its message to the window while it is still a window.
    HRESULT OnDeviceStateChanged(DWORD newState);
    HRESULT OnDeviceAdded();
    HRESULT OnDeviceRemoved();
    HRESULT OnDefaultDeviceChanged();
    HRESULT OnPropertyValueChanged();

private:
    COwnerThreadCheck m_ownerThread;
    HWND m_window;
    BOOL m_registered = FALSE;
    CThreadErrorReport m_errors;
    // Last: stopped before the members its handler uses go away.
    sound::CSoundEventWatcher m_watcher;
};
