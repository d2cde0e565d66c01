#pragma once
// CAudioLibraryStartup: starts the audio library. It sends the sound
// libraries' own messages (ALSA's and JACK's device probing) to the
// program's log, registers the library's messages (audio_messages.h) and
// opens the audio system: the first GetAudioDeviceEnumerator from then on
// brings PortAudio up, once for the whole process, and later ones only read
// the devices anew. The destructor ends PortAudio (also under an enumerator
// that is still held) and unregisters the messages.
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
