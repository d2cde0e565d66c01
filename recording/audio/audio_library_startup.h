#pragma once
// CAudioLibraryStartup: starts the audio library. It registers the library's
// messages (audio_messages.h) and opens the audio system, so that
// GetAudioDeviceEnumerator may bring PortAudio up from then on; the
// destructor closes the audio system (ending PortAudio's initialisation if
// an enumerator is still held) and unregisters the messages.
//
// The application creates it after the message layer's and the foundation's
// startup objects and destroys it before them, once every recorder, stream,
// player and notification client is gone; each audio test program creates
// CMessageLayerStartup and then this. Nothing of the audio library starts in
// a static initialiser, and no thread of it is joined during static
// destruction. One at a time; UI thread only.

class CAudioLibraryStartup {
public:
    CAudioLibraryStartup();
    ~CAudioLibraryStartup();
    CAudioLibraryStartup(const CAudioLibraryStartup&) = delete;
    CAudioLibraryStartup& operator=(const CAudioLibraryStartup&) = delete;
};
