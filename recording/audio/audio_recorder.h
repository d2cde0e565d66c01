#pragma once
// Records several devices at once and mixes them into one interleaved PCM
// stream, handed every 200 ms to a data callback or written to an audio data
// file. The recorder is owned and deleted directly by the object that
// created it (the engine, the sound-device dialog); it owns its inputs, its
// mixer thread and its device watcher.
//
// Threads: the owner's thread (the one that created the recorder; debug
// builds check it) calls Start, RecordToFile, Pause, Resume, Stop, AddInput,
// RemoveInput, SetClock and the destructor. GetPeakLevel, GetErrorCode,
// GetErrorText, GetInputNames, IsInputOpen, IsRunning and IsPaused may be
// called from any thread (the engine samples the peaks from the data
// callback). Each input's capture callback runs on the audio host's thread
// and only copies into its ring under the input's own lock; the mixer thread
// mixes and calls the data callback with no lock of the recorder held, and
// aborts the streams of removed devices under the input lock.
// Lock order: the recorder's input lock, then inside it one input's lock.
// The running and paused flags are atomic.
//
// Failures on the recorder's threads (the mixer, whatever the data callback
// throws included; the inputs' stream callbacks; the device watcher) are
// caught there, kept in the recorder's error report and told once to the
// report's owner window (GetErrorReport().SetOwner) as UWM_THREAD_ERROR.
// A thread that failed so ends its work: the mixer delivers no more blocks,
// a failed input is aborted.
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

#include "platform/core/sync.h"
#include "platform/messages/thread_error.h"
#include "platform/core/thread_check.h"
#include "platform/sound/sound_events.h"
#include "recording/audio/audio_clock.h"
#include "recording/audio/audio_data_file.h"
#include "recording/audio/audio_ring_buffer.h"
#include "recording/audio/audio_stream.h"

class CAppProp;

// How a recording (or one input) ends.
enum class AudioStop {
    Now,           // streams aborted (queued buffers dropped), the mixer ends at once
    AfterLastMix,  // streams stopped (queued buffers play out), the mixer mixes once more
};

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
    // Under the input lock: empties the ring when the stream finished since.
    void TakePendingFlush();

    std::unique_ptr<CAudioRingBuffer> m_ring;  // absent when it could not be allocated
    // Set by the stream's thread when it finishes; the ring is emptied by the
    // next reader or writer, so that the finishing thread never touches it.
    std::atomic<bool> m_flushPending{false};
    std::atomic<DWORD> m_bytesPerFrame{0};
    std::atomic<bool> m_vanished{false};
    CCriticalSection m_inputLock;
};

class CAudioRecorder {
public:
    // Receives every mixed block on the mixer thread: a whole number of frames.
    using AudioDataCallback = BOOL (*)(const void* data, DWORD bytes, void* user);

    static constexpr DWORD kMixerPeriodMs = 200;

    explicit CAudioRecorder(double sampleRate);
    // Stops at once.
    virtual ~CAudioRecorder();
    CAudioRecorder(const CAudioRecorder&) = delete;
    CAudioRecorder& operator=(const CAudioRecorder&) = delete;

    BOOL Start(AudioDataCallback callback, void* user);
    BOOL RecordToFile(const wxString& path);
    BOOL Pause();
    BOOL Resume();
    BOOL Stop(AudioStop how);
    BOOL AddInput(const wxString& name);
    // One input per device of the recording-devices setting, in its order;
    // FALSE when the property is not that setting (capture_device_list.cpp).
    BOOL AddInputs(CAppProp* property);
    BOOL RemoveInput(const wxString& name);
    float GetPeakLevel(int channel);
    // The last failure: a start without any device, a failed file write, or
    // the first failure on one of the recorder's threads. 0 and an empty
    // text after a Start until something fails.
    HRESULT GetErrorCode();
    wxString GetErrorText();
    // Where the recorder's threads report; the owner names its window here.
    CThreadErrorReport& GetErrorReport() { return m_threadErrors; }

    // The clock from which silence is made at the real-time rate (NULL: the
    // system's). It must outlive the recorder's run; set while stopped. The
    // mixer thread reads it once when it starts (the start time) and once
    // at the beginning of every mixing pass.
    void SetClock(IAudioClock* clock);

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
    using InputTable = std::vector<std::pair<wxString, std::unique_ptr<CAudioRecorderInput>>>;

    BOOL OpenInput(const wxString& name);
    BOOL CloseInput(const wxString& name, AudioStop how);
    void StartDeviceWatcher();
    size_t GetRemovedSourceCount();
    BOOL WasRemovedSince(const wxString& name, size_t since);
    void SilenceInput(CAudioRecorderInput* input);
    void SilenceRemovedSources();
    void SetError(HRESULT code, const char* text);
    void MixerThreadProc();
    void RunMixer();
    void MixInputs();
    InputTable::iterator FindInput(const wxString& name);

    COwnerThreadCheck m_ownerThread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_paused{false};
    std::unique_ptr<CAudioDataFile> m_dataFile;
    AudioDataCallback m_callback = nullptr;
    void* m_user = nullptr;
    CCriticalSection m_inputLock;
    InputTable m_inputs;  // names compared exactly; no input while a device is not open
    DWORD m_blockSize = 0;
    std::vector<float> m_workBuffer;
    std::vector<float> m_mixBuffer;
    int m_bytesPerFloatFrame = 0;
    int m_bytesPerOutputFrame = 0;
    CSystemAudioClock m_systemClock;
    IAudioClock* m_clock = &m_systemClock;
    ULONGLONG m_startTime = 0;   // mixer thread
    ULONGLONG m_mixedTotal = 0;  // mixer thread
    std::unique_ptr<CSampleFormatConvertor> m_outputConverter;
    std::thread m_mixerThread;
    CEvent m_stopAfterMix{true, false};
    CEvent m_stopNow{true, false};
    std::mutex m_errorLock;  // the error is written on the mixer thread too
    HRESULT m_errorCode = S_OK;
    wxString m_messageText;
    CThreadErrorReport m_threadErrors;
    // Time spent paused, so the silence that stands in for vanished devices
    // does not cover the pause (owner's thread writes, mixer reads).
    std::atomic<ULONGLONG> m_pausedMs{0};
    std::atomic<ULONGLONG> m_pauseStart{0};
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
