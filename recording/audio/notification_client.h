#pragma once
// Tells one window when sound devices come and go or the default device
// changes, by posting the audio messages (audio_messages.h). The sound
// server's subscription runs on its own thread, which only posts.
//
// Created and deleted by its owner on the owner's thread (the owner deletes
// it directly before the window goes away). Counts are atomic.

#include <atomic>

#include "platform/core/types.h"
#include "platform/sound/sound_events.h"

class CWndWASAPINotificationClient {
public:
    // Subscribes when the window exists and the sound server answers;
    // otherwise the object exists but reports nothing.
    explicit CWndWASAPINotificationClient(HWND window);
    virtual ~CWndWASAPINotificationClient();
    CWndWASAPINotificationClient(const CWndWASAPINotificationClient&) = delete;
    CWndWASAPINotificationClient& operator=(const CWndWASAPINotificationClient&) = delete;

    ULONG AddRef();
    ULONG Release();

    BOOL IsRegistered() const { return m_registered; }

    // Each posts its message to the window while it is still a window.
    HRESULT OnDeviceStateChanged(DWORD newState);
    HRESULT OnDeviceAdded();
    HRESULT OnDeviceRemoved();
    HRESULT OnDefaultDeviceChanged();
    HRESULT OnPropertyValueChanged();

private:
    std::atomic<ULONG> m_refCount{1};
    HWND m_window;
    BOOL m_registered = FALSE;
    sound::CSoundEventWatcher m_watcher;
};
