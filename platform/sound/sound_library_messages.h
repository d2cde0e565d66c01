#pragma once
// The sound libraries under PortAudio (ALSA and JACK) print what they find
// while PortAudio probes them, dozens of lines at every start, to the
// terminal. This routes those messages to a handler instead. UI thread,
// before the audio system starts; the handler may then be called from any
// thread (ALSA also reports from the audio host's threads) and must be
// thread-safe.

namespace sound {

using LibraryMessageHandler = void (*)(const char* text);

// nullptr gives ALSA's messages back to its own printing; JACK's are dropped.
void RouteSoundLibraryMessages(LibraryMessageHandler handler);

}  // namespace sound
