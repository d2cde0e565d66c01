#pragma once
// Records several devices at once and mixes them into one interleaved PCM
// stream, handed every 200 ms to a data callback or written to an audio data
// file. The recorder is owned and deleted directly by the object that
// created it (the engine, the sound-device dialog); it owns its inputs, its
// mixer thread and its device watcher.
//
// Time: every input knows when its frames were taken, on the recorder's
// clock (audio_clock.h; the system's steady clock unless the owner gives
// another). The mix follows that clock, not the devices' frame counts:
//  - each input's first frames are mixed at the time they were taken: an
//    input that starts late, or comes back, is preceded by silence, and
//    what was taken before the mix's current time is left out; after that
//    its frames follow each other without a cut;
//  - a device whose clock runs fast or slow is resampled a little (by a
//    tenth of a percent at most), so that its sound stays where it was
//    taken, for hours; the same correction brings it back when the
//    estimate of its times moves;
//  - frames a device lost (its ring overflowed, the server dropped them)
//    are replaced by silence of the same length, and logged;
//  - with no device open, or every device gone, silence is made at the
//    clock's pace.
// Start (and RecordToFile) return once every device they opened has
// delivered its first frames, three seconds at most: a recording begins
// when its start returns, and has every device's sound from then on.
// Blocks follow each other without a gap within a run; GetBlockTimeUs tells
// the data callback when its block's first frame was taken. A pause and its
// resume start a new run: the time between them is not in the stream.
//
// A pause and a stop that keeps the sound (AudioStop::AfterLastMix) wait
// (a second at most) until the devices have delivered what they took up to
// the request (or the time the stop names), and mix it before they return; nothing captured before the
// request is dropped. A stop with AudioStop::Now drops what waits. The
// devices run on through a pause (a stream started anew would begin with a
// hole); what they take meanwhile is left out.
//
// Threads: the owner's thread (the one that created the recorder; debug
// builds check it) calls Start, Prepare, RecordToFile, Pause, Resume, Stop,
// AddInput, RemoveInput, ReopenReturnedInputs, SetClock, SetNotifyWindow and
// the destructor. GetPeakLevel, GetErrorCode, GetErrorText, GetInputNames,
// IsInputOpen, TakeLostInputs, IsRunning and IsPaused may be called from any
// thread (the engine samples the peaks from the data callback); GetBlockTimeUs
// only from inside the data callback. Each input's capture callback runs on
// the audio host's thread and only copies into its ring under the input's
// own lock; the mixer thread mixes and calls the data callback with no lock
// of the recorder held, and aborts the streams of removed devices under the
// input lock. Lock order: the recorder's input lock, then inside it one
// input's lock. The running and paused flags are atomic.
//
// Failures on the recorder's threads (the mixer, whatever the data callback
// throws included; the inputs' stream callbacks; the device watcher) are
// caught there, kept in the recorder's error report and told once to the
// report's owner window (GetErrorReport().SetOwner) as UWM_THREAD_ERROR.
// A thread that failed so ends its work: the mixer delivers no more blocks,
// a failed input is aborted.
//
// A chosen source that the sound server removes during a recording is
// silenced from the moment it went: the server would move its stream to the
// default source, and the recording would go on with another device's
// sound. The server's device watcher (its own thread) only notes the name
// and wakes the mixer, which aborts that input under the input lock, and
// posts UWM_AUDIO_DEVICE_REMOVED to the notify window. When a source of a
// chosen name appears again (or for the first time, for a device that could
// not be opened), the watcher posts UWM_AUDIO_DEVICE_ADDED there, and the
// owner's ReopenReturnedInputs opens it again; its sound is mixed from then on.

#include <array>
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
#include "recording/audio/audio_stream.h"
#include "recording/audio/recorder_input.h"

class CAppProp;

// How a recording (or one input) ends.
enum class AudioStop {
    Now,           // streams aborted (queued buffers dropped), the mixer ends at once
    AfterLastMix,  // streams stopped, everything they delivered is mixed, then the mixer ends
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
    // Opens the devices and lets them run without handing anything on: only
    // their last half second is kept, for the Start that follows (which
    // then only takes the callback). Same failures as Start.
    BOOL Prepare();
    BOOL IsPrepared() const { return m_running && !m_callback && !m_dataFile; }
    BOOL RecordToFile(const wxString& path);
    BOOL Pause();
    BOOL Resume();
    // AfterLastMix waits for the sound taken up to soundUpToUs on the
    // recorder's clock (0: up to now), which may lie a little ahead.
    BOOL Stop(AudioStop how, LONGLONG soundUpToUs = 0);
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

    // The clock of the capture times and of the silence (NULL: the
    // system's). It must outlive the recorder's run; set while stopped.
    void SetClock(IAudioClock* clock);
    // Inside the data callback: when the block's first frame was taken, in
    // microseconds of the recorder's clock.
    LONGLONG GetBlockTimeUs() const { return m_blockTimeUs; }

    // The window told when a chosen device goes away (UWM_AUDIO_DEVICE_REMOVED)
    // or comes back (UWM_AUDIO_DEVICE_ADDED); set while stopped.
    void SetNotifyWindow(HWND window) { m_notifyWindow = window; }
    // The chosen devices that went away since the last call, in order.
    std::vector<wxString> TakeLostInputs();
    // Opens the chosen devices that came back since they went (or since the
    // start could not open them). Returns how many opened.
    int ReopenReturnedInputs();

    BOOL IsRunning() const { return m_running; }
    BOOL IsPaused() const { return m_paused; }

    // Set by the owner before Start.
    int m_outputSampleFormat = kSampleFloat32;
    int m_channels = 2;
    double m_sampleRate;
    int m_framesPerBuffer = 1024;
    // Each input's ring: room for what a device delivers while the mixer (or
    // whatever it hands the sound to) is held up, and for a backlog that a
    // starved capture thread reads at once, as much as the sound server
    // keeps for a stream (4 MB: 12 s of float stereo at 44.1 kHz).
    double m_inputRingSeconds = 12;

    // Bytes of four mixer periods of 32-bit float frames.
    DWORD GetBlockSize() const;
    // Device names in the order they were added; a NULL input is not open.
    std::vector<wxString> GetInputNames();
    // TRUE while the name's device is open and has not vanished.
    BOOL IsInputOpen(const wxString& name);

private:
    using InputTable = std::vector<std::pair<wxString, std::unique_ptr<CAudioRecorderInput>>>;

    // How a mixing pass takes what the inputs hold.
    enum class MixPass { Regular, Drain };

    BOOL StartRunning(AudioDataCallback callback, void* user);
    BOOL OpenInput(const wxString& name);
    BOOL CloseInput(const wxString& name, AudioStop how);
    void StartDeviceWatcher();
    void OnDeviceEvent(sound::SoundEvent event, const sound::SoundEventDevice& device);
    size_t GetRemovedSourceCount();
    BOOL WasRemovedSince(const wxString& name, size_t since, LONGLONG* atUs);
    void SilenceInput(const wxString& name, CAudioRecorderInput* input, LONGLONG sinceUs);
    void SilenceRemovedSources();
    // Owner's thread: waits (a second at most) until every device that
    // delivers has delivered what it took up to the time.
    void WaitForSoundUpTo(LONGLONG requestUs);
    // Owner's thread: waits (as long as a device may take to deliver before
    // it counts as stalled) until every open device has delivered, so that
    // a recording, which begins when its start returns, has every device's
    // sound from its first moment: a stream can take a second and more to
    // deliver its first frames (seen: the monitor of an output whose streams
    // ask for no short latency).
    void WaitForFirstSound();
    // Owner's thread: has the mixer mix all the devices delivered.
    void DrainMixer();
    // Owner's thread: once the devices have delivered the sound taken up to
    // the time, stops every input's stream, then has the mixer mix all they
    // delivered.
    void StopStreamsAndDrain(LONGLONG soundUpToUs);
    void SetError(HRESULT code, const char* text);
    void MixerThreadProc();
    void RunMixer();
    // One pass; FALSE when nothing was left to mix.
    bool MixInputs(MixPass pass);
    void DrainInputs();
    void KeepOnlyRecentFrames(LONGLONG nowUs);
    void DiscardFramesBefore(LONGLONG startUs);
    void Deliver(const float* mix, DWORD frames);
    LONGLONG CursorUs() const;
    InputTable::iterator FindInput(const wxString& name);

    COwnerThreadCheck m_ownerThread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_paused{false};
    std::unique_ptr<CAudioDataFile> m_dataFile;
    std::atomic<AudioDataCallback> m_callback{nullptr};
    std::atomic<void*> m_user{nullptr};
    CCriticalSection m_inputLock;
    InputTable m_inputs;  // names compared exactly; no input while a device is not open
    DWORD m_blockSize = 0;
    std::vector<float> m_workBuffer;
    std::vector<float> m_mixBuffer;
    int m_bytesPerFloatFrame = 0;
    int m_bytesPerOutputFrame = 0;
    CSystemAudioClock m_systemClock;
    IAudioClock* m_clock = &m_systemClock;
    std::unique_ptr<CSampleFormatConvertor> m_outputConverter;
    std::thread m_mixerThread;
    CEvent m_stopAfterMix{true, false};
    CEvent m_stopNow{true, false};
    CEvent m_drainRequest{false, false};
    CEvent m_drainDone{false, false};
    CEvent m_mixerEnded{true, false};
    std::mutex m_errorLock;  // the error is written on the mixer thread too
    HRESULT m_errorCode = S_OK;
    wxString m_messageText;
    CThreadErrorReport m_threadErrors;
    std::atomic<bool> m_stopping{false};

    // The mix's time (mixer thread): frames mixed since the run's origin.
    bool m_cursorKnown = false;
    LONGLONG m_cursorOriginUs = 0;
    ULONGLONG m_cursorFrames = 0;
    LONGLONG m_blockTimeUs = 0;
    // Where a run's silence may begin: the start, or the last resume (owner
    // writes, mixer reads). A pause ends the run (m_newRun).
    std::atomic<LONGLONG> m_runStartUs{0};
    std::atomic<bool> m_newRun{false};
    // Where a pause that was asked for ends the run (0: none).
    std::atomic<LONGLONG> m_pauseAtUs{0};

    // Sources the sound server removed during this run, in order, with when
    // they went: appended on the watcher's thread, read by the mixer (which
    // handles each once) and by OpenInput (for a removal that came while it
    // was opening).
    struct Removal {
        wxString name;
        LONGLONG atUs;
    };
    std::mutex m_removedLock;
    std::vector<Removal> m_removedSources;
    size_t m_removedHandled = 0;          // mixer thread only
    std::vector<wxString> m_lostInputs;   // not yet taken by the owner
    std::vector<wxString> m_returnedInputs;
    CEvent m_sourceRemoved{false, false};  // auto-reset: wakes the mixer
    bool m_watcherTried = false;          // owner's thread
    std::atomic<HWND> m_notifyWindow{nullptr};
    // Last: stopped before the members its handler uses go away.
    sound::CSoundEventWatcher m_deviceWatcher;
};

// The recorder the engine and the sound-device dialog create.
class CPersistentAudioRecorder : public CAudioRecorder {
public:
    using CAudioRecorder::CAudioRecorder;
    ~CPersistentAudioRecorder() override = default;
};
