#pragma once
// The audio library's registered messages. Each id is registered from its
// fixed GUID text when the library is loaded, before any window can use it,
// and then only read (any thread).

#include "platform/core/types.h"

extern const UINT UWM_AUDIO_DEFAULT_DEVICE_CHANGED;   // wParam 0, lParam 0
extern const UINT UWM_AUDIO_DEVICE_ADDED;             // wParam 0, lParam 0
extern const UINT UWM_AUDIO_DEVICE_REMOVED;           // wParam 0, lParam 0
extern const UINT UWM_AUDIO_DEVICE_STATE_CHANGED;     // wParam 0, lParam the new state
extern const UINT UWM_AUDIO_DEVICE_PROPERTY_CHANGED;  // wParam 0, lParam 0
extern const UINT UWM_AUDIO_PLAYBACK_STARTED;         // wParam 0, lParam 0
extern const UINT UWM_AUDIO_PLAYBACK_FINISHED;        // wParam 0, lParam 0
