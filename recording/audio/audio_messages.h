#pragma once
// The audio library's registered messages. CAudioLibraryStartup
// (audio_library_startup.h) registers them at start-up, before any window
// uses them, and unregisters them at shutdown; in between the ids are only
// read (any thread).

#include "platform/messages/registered_message.h"

extern CRegisteredMessage UWM_AUDIO_DEFAULT_DEVICE_CHANGED;   // wParam 0, lParam 0
extern CRegisteredMessage UWM_AUDIO_DEVICE_ADDED;             // wParam 0, lParam 0
extern CRegisteredMessage UWM_AUDIO_DEVICE_REMOVED;           // wParam 0, lParam 0
extern CRegisteredMessage UWM_AUDIO_DEVICE_STATE_CHANGED;     // wParam 0, lParam the new state
extern CRegisteredMessage UWM_AUDIO_DEVICE_PROPERTY_CHANGED;  // wParam 0, lParam 0
extern CRegisteredMessage UWM_AUDIO_PLAYBACK_STARTED;         // wParam 0, lParam 0
extern CRegisteredMessage UWM_AUDIO_PLAYBACK_FINISHED;        // wParam 0, lParam 0

// Every one of the above, for the startup object.
void RegisterAudioMessages();
void UnregisterAudioMessages();
