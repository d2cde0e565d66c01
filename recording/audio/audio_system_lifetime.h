#pragma once
// The audio system's start and stop. Called only by CAudioLibraryStartup
// (audio_library_startup.h), on the UI thread.

// From now on GetAudioDeviceEnumerator may bring the audio system up.
void OpenAudioSystem();
// GetAudioDeviceEnumerator gives NULL from now on; an enumerator that is
// still held has its audio system (PortAudio's initialisation) ended.
void CloseAudioSystem();
