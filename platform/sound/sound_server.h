#pragma once
// The sound server's side of the audio library: the list of capture sources
// (microphones and the monitors that record what an output plays) and the
// server's default source and sink, read from PulseAudio.
//
// Thread-safe: each query runs on its own short-lived connection with a main
// loop of its own, driven on the calling thread, so any thread may call it.
// Without a reachable server the query fails quickly (no auto-spawn) and
// callers fall back to ALSA.

#include <string>
#include <vector>

namespace sound {

// One capture source as the server describes it.
struct SoundSource {
    std::string name;           // the server's source name, e.g. "alsa_input.pci-0000_00_1f.3.analog-stereo"
    std::string description;    // "device.description" (shown as the first line)
    std::string product;        // the hardware it belongs to (shown as the second line); may be empty
    std::string formFactor;     // "device.form_factor" ("microphone", "headset", ...); may be empty
    std::string monitorOfSink;  // for the monitor of an output: that sink's name; empty otherwise
    unsigned rate = 0;          // the source's own sample rate in Hz
    unsigned channels = 0;
};

struct SoundServerState {
    std::vector<SoundSource> sources;  // in the server's index order
    std::string defaultSource;
    std::string defaultSink;
};

// Connects, reads every source and the server's defaults, disconnects.
// FALSE (and an empty state) when no server answers within the time-out.
bool QuerySoundServer(SoundServerState* state, unsigned timeoutMs = 3000);

}  // namespace sound
