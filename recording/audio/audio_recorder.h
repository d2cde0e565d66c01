#pragma once
// Records several devices at once and mixes them into one interleaved PCM
// stream, handed every 200 ms to a data callback or written to an audio data
// file.
//
// Threads: the owner calls every operation on its own thread; each input's
// capture callback runs on the audio host's thread and only copies into its
// ring under the input's own lock; the mixer thread mixes and calls the data
// callback with no lock of the recorder held.
// Lock order: the recorder's input lock, then inside it one input's lock.
// The running and paused flags are atomic.
//
// A chosen source that the sound server removes during a recording is
// silenced: the server would move its stream to the default source, and the
// recording would go on with another device's sound. The server's device
// watcher (its own thread) only notes the name and wakes the mixer, which
// aborts that input under the input lock; the owner's thread closes it
// later, as any other. Nothing is reopened.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "foundation/common/ref_count.h"
#include "platform/core/sync.h"
#include "platform/sound/sound_events.h"
#include "recording/audio/audio_data_file.h"
#include "recording/audio/audio_ring_buffer.h"
#include "recording/audio/audio_stream.h"

class CAppProp;

// One recorded device: a capture stream that queues 32-bit float frames at
// the recorder's rate into its ring. Owned and deleted by the recorder.
class CAudioRecorderInput : public CAudioInStream {
public:
    CAudioRecorderInput(DWORD ringSize, int channels, double sampleRate, int framesPerBuffer);
    ~CAudioRecorderInput() override;

    // Copies up to `bytes` waiting bytes out of the ring (under the input lock).
    DWORD ReadData(void* destination, DWORD bytes);
    DWORD GetBytesWaiting();
    BOOL HasRing() const { return m_ring != nullptr; }
    void Flush();

    // Set once the device has been removed (under the recorder's input
    // lock): the input takes no more data and is left out of the mix.
    void MarkVanished() { m_vanished = true; }
    void ClearVanished() { m_vanished = false; }
    BOOL HasVanished() const { return m_vanished; }

protected:
    void OnStarted() override;
    int OnInputData(const void* samples, int frames) override;
    void OnFinished() override;

private:
    CAudioRingBuffer* m_ring = nullptr;
    std::atomic<DWORD> m_bytesPerFrame{0};
    std::atomic<bool> m_vanished{false};
    CCriticalSection m_inputLock;
};

class CAudioRecorder : public Common::CRefCountObj {
public:
    // Receives every mixed block on the mixer thread: a whole number of frames.
    using AudioDataCallback = BOOL (*)(const void* data, DWORD bytes, void* user);

    static constexpr DWORD kMixerPeriodMs = 200;

    explicit CAudioRecorder(double sampleRate);
    // Public: the owner deletes the recorder directly. Stops at once.
    ~CAudioRecorder() override;

    BOOL Start(AudioDataCallback callback, void* user);
    BOOL RecordToFile(const wxString& path);
    BOOL Pause();
    BOOL Resume();
    BOOL Stop(BOOL immediate);
    BOOL AddInput(const wxString& name);
    // One input per device of the recording-devices setting, in its order;
    // FALSE when the property is not that setting (capture_device_list.cpp).
    BOOL AddInputs(CAppProp* property);
    BOOL RemoveInput(const wxString& name);
    float GetPeakLevel(int channel);
    wxString GetErrorText();
    int GetErrorCode() const { return m_errorCode; }

    BOOL IsRunning() const { return m_running; }
    BOOL IsPaused() const { return m_paused; }

    // Set by the owner before Start.
    int m_outputSampleFormat = kSampleFloat32;
    int m_channels = 2;
    double m_sampleRate;
    int m_framesPerBuffer = 1024;

    // Bytes of four mixer periods of 32-bit float frames.
    DWORD GetBlockSize() const;
    // Device names in the order they were added; a NULL input is not open.
    std::vector<wxString> GetInputNames();
    // TRUE while the name's device is open and has not vanished.
    BOOL IsInputOpen(const wxString& name);

private:
    BOOL OpenInput(const wxString& name);
    BOOL CloseInput(const wxString& name, BOOL abort);
    void StartDeviceWatcher();
    size_t GetRemovedSourceCount();
    BOOL WasRemovedSince(const wxString& name, size_t since);
    void SilenceInput(CAudioRecorderInput* input);
    void SilenceRemovedSources();
    void MixerThreadProc();
    void MixInputs();
    std::vector<std::pair<wxString, CAudioRecorderInput*>>::iterator FindInput(const wxString& name);

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_paused{false};
    std::unique_ptr<CAudioDataFile> m_dataFile;
    AudioDataCallback m_callback = nullptr;
    void* m_user = nullptr;
    CCriticalSection m_inputLock;
    std::vector<std::pair<wxString, CAudioRecorderInput*>> m_inputs;  // names compared exactly
    DWORD m_blockSize = 0;
    std::vector<float> m_workBuffer;
    std::vector<float> m_mixBuffer;
    int m_bytesPerFloatFrame = 0;
    int m_bytesPerOutputFrame = 0;
    DWORD m_startTime = 0;
    ULONGLONG m_mixedTotal = 0;
    std::unique_ptr<CSampleFormatConvertor> m_outputConverter;
    std::thread m_mixerThread;
    CEvent m_stopAfterMix{true, false};
    CEvent m_stopNow{true, false};
    int m_errorCode = 0;
    std::mutex m_textLock;  // the text is written on the mixer thread
    wxString m_messageText;
    // Time spent paused, so the silence that stands in for vanished devices
    // does not cover the pause (owner's thread writes, mixer reads).
    std::atomic<ULONGLONG> m_pausedMs{0};
    std::atomic<DWORD> m_pauseStart{0};
    std::atomic<bool> m_stopping{false};
    // Sources the sound server removed during this run, in order: appended
    // on the watcher's thread, read by the mixer (which handles each once)
    // and by OpenInput (for a removal that came while it was opening).
    std::mutex m_removedLock;
    std::vector<wxString> m_removedSources;
    size_t m_removedHandled = 0;          // mixer thread only
    CEvent m_sourceRemoved{false, false};  // auto-reset: wakes the mixer
    bool m_watcherTried = false;          // owner's thread
    // Last: stopped before the members its handler uses go away.
    sound::CSoundEventWatcher m_deviceWatcher;
};

// The recorder the engine and the sound-device dialog create.
class CPersistentAudioRecorder : public CAudioRecorder {
public:
    using CAudioRecorder::CAudioRecorder;
    ~CPersistentAudioRecorder() override = default;
};
