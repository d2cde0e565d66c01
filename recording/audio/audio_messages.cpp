/*
 * Defines the audio library's registered messages, each built from its own fixed id string, and
 * registers or unregisters them as one set through a single table, so both functions always cover
 * the same messages.
 */
#include "recording/audio/audio_messages.h"

CRegisteredMessage UWM_AUDIO_DEFAULT_DEVICE_CHANGED("D8040314-2019-4E2C-A3D1-2FB05BD62824");
CRegisteredMessage UWM_AUDIO_DEVICE_ADDED("C49FCBCD-6915-45D4-8184-32C217C0E882");
CRegisteredMessage UWM_AUDIO_DEVICE_REMOVED("5C0D11FD-A1BE-4365-A488-1EE721F3EF54");
CRegisteredMessage UWM_AUDIO_DEVICE_STATE_CHANGED("5C455A9A-49E7-48D9-8A1A-E2D8D6555D97");
CRegisteredMessage UWM_AUDIO_DEVICE_PROPERTY_CHANGED("9D02B26C-47CF-440D-B101-FC45AA485840");
CRegisteredMessage UWM_AUDIO_PLAYBACK_STARTED("B2B29548-73A7-4079-9FD1-3187964A10F5");
CRegisteredMessage UWM_AUDIO_PLAYBACK_FINISHED("C6335C00-CC18-4442-9E2D-99CCA734959B");

namespace {
// A message added above must also be listed here, or the startup object never registers or
// unregisters it.
CRegisteredMessage* const kAudioMessages[] = {
    &UWM_AUDIO_DEFAULT_DEVICE_CHANGED, &UWM_AUDIO_DEVICE_ADDED,     &UWM_AUDIO_DEVICE_REMOVED,
    &UWM_AUDIO_DEVICE_STATE_CHANGED,   &UWM_AUDIO_DEVICE_PROPERTY_CHANGED, &UWM_AUDIO_PLAYBACK_STARTED,
    &UWM_AUDIO_PLAYBACK_FINISHED,
};
}  // namespace

void RegisterAudioMessages()
{
    for (CRegisteredMessage* message : kAudioMessages)
        message->Register();
}

void UnregisterAudioMessages()
{
    for (CRegisteredMessage* message : kAudioMessages)
        message->Unregister();
}
