/*
 * Forwards sound-server device events to one window as posted messages. The constructor starts the
 * watcher only for a live window. It hands the watcher m_errors for failures and a handler that
 * maps each of the four event kinds to its On* method. Whether the start succeeded becomes
 * m_registered. The destructor checks that it runs on the owner thread and stops the watcher only
 * if it was started.
 */
#include "recording/audio/notification_client.h"

#include "platform/messages/messages.h"
#include "recording/audio/audio_messages.h"

CWndWASAPINotificationClient::CWndWASAPINotificationClient(HWND window) : m_window(window), m_errors(window)
{
    if (!IsWindow(window))
        return;
    // The watcher's thread calls this handler; it only posts.
    m_registered = m_watcher.Start(
                       [this](sound::SoundEvent event, const sound::SoundEventDevice&) {
                           switch (event) {
                           case sound::SoundEvent::DeviceAdded: OnDeviceAdded(); break;
                           case sound::SoundEvent::DeviceRemoved: OnDeviceRemoved(); break;
                           case sound::SoundEvent::DeviceChanged: OnPropertyValueChanged(); break;
                           case sound::SoundEvent::DefaultChanged: OnDefaultDeviceChanged(); break;
                           }
                       },
                       m_errors)
                       ? TRUE
                       : FALSE;
}

CWndWASAPINotificationClient::~CWndWASAPINotificationClient()
{
    m_ownerThread.Check(__func__);
    if (m_registered)
        m_watcher.Stop();
}

namespace {
// Posts rather than sends, so the caller never waits on the window's thread, and answers S_OK
// whether or not the window still existed.
HRESULT PostTo(HWND window, UINT message, LPARAM lParam)
{
    if (IsWindow(window))
        PostMessage(window, message, 0, lParam);
    return S_OK;
}
}  // namespace

HRESULT CWndWASAPINotificationClient::OnDeviceStateChanged(DWORD newState)
{
    // The new state travels in lParam; wParam is always zero.
    return PostTo(m_window, UWM_AUDIO_DEVICE_STATE_CHANGED, static_cast<LPARAM>(newState));
}
HRESULT CWndWASAPINotificationClient::OnDeviceAdded() { return PostTo(m_window, UWM_AUDIO_DEVICE_ADDED, 0); }
HRESULT CWndWASAPINotificationClient::OnDeviceRemoved() { return PostTo(m_window, UWM_AUDIO_DEVICE_REMOVED, 0); }
HRESULT CWndWASAPINotificationClient::OnDefaultDeviceChanged()
{
    return PostTo(m_window, UWM_AUDIO_DEFAULT_DEVICE_CHANGED, 0);
}
HRESULT CWndWASAPINotificationClient::OnPropertyValueChanged()
{
    return PostTo(m_window, UWM_AUDIO_DEVICE_PROPERTY_CHANGED, 0);
}
