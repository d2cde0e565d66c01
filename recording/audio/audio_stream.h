#pragma once
// One PortAudio callback stream on one device, in one direction.
//
// The device is always opened in its own form (32-bit float at its default
// rate); converters give the user the format, rate and channel count asked
// for. Owned and deleted directly by one owner (a class whose objects are
// shared adds reference counting itself). The stream holds one reference on
// the shared enumerator and one on its device.
//
// Threads: the owner's thread (the thread that created the stream; debug
// builds check it) calls every operation, except that Abort, IsActive,
// IsStopped and GetPeakLevel may also be called from another thread while
// the owner is kept out (the recorder's mixer does so under the recorder's
// input lock). OnStarted, Process, OnInputData, OnOutputData and OnFinished
// run on the audio host's callback thread. What they throw is caught there:
// the callback aborts the stream, and the failure is kept in the stream's
// error report (or the one given to ReportErrorsTo), whose owner window is
// told once. The peaks are guarded by the peaks lock; the running flag is
// atomic.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "platform/core/sync.h"
#include "platform/messages/thread_error.h"
#include "platform/core/thread_check.h"
#include "recording/audio/audio_convert.h"
#include "recording/audio/audio_device.h"

constexpr int kStreamDirectionInput = 1;
constexpr int kStreamDirectionOutput = 0;
constexpr int kStreamDirectionUnset = 3;

// PortAudio callback results.
constexpr int kAudioContinue = 0;
constexpr int kAudioComplete = 1;
constexpr int kAudioAbort = 2;

class CAudioStream {
public:
    CAudioStream(int userSampleFormat, int channels, double sampleRate, int framesPerBuffer);
    virtual ~CAudioStream();
    CAudioStream(const CAudioStream&) = delete;
    CAudioStream& operator=(const CAudioStream&) = delete;

    BOOL SelectDevice(const wxString& name);
    BOOL SetDevice(CAudioDevice* device);
    CAudioDevice* GetDevice() const { return m_device; }

    BOOL CheckFormat();
    BOOL Open();
    BOOL Close();
    virtual BOOL Start();
    virtual BOOL Stop();
    virtual BOOL Abort();
    BOOL IsOpen() const { return m_stream != nullptr; }
    BOOL IsActive() const;
    // TRUE when PortAudio reports the open stream stopped (or on any error).
    BOOL IsStopped() const;
    // Waits at most the time-out for IsStopped; TRUE once it is.
    BOOL WaitUntilStopped(DWORD timeoutMs) const;
    // How long a stop or abort is waited for at most.
    static constexpr DWORD kStopWaitMs = 2000;

    // The peak of the channel since the last call (then reset); 0 while not running.
    float GetPeakLevel(int channel);

    int GetLastError() const { return m_lastError; }
    wxString GetLastErrorText() const { return m_lastErrorText; }

    // Where failures on the callback thread go: the stream's own report (its
    // owner window set with GetErrorReport().SetOwner), or the owner's, which
    // must outlive the stream. Owner's thread, while the stream is closed.
    void ReportErrorsTo(CThreadErrorReport& report);
    CThreadErrorReport& GetErrorReport() { return *m_errors; }

    // What the user sets before opening.
    void SetUserSampleFormat(int format) { m_userSampleFormat = format; }
    void SetChannels(int channels) { m_channels = channels; }
    void SetSampleRate(double rate) { m_sampleRate = rate; }
    void SetFramesPerBuffer(int frames) { m_framesPerBuffer = frames; }
    int GetUserSampleFormat() const { return m_userSampleFormat; }
    int GetChannels() const { return m_channels; }
    double GetSampleRate() const { return m_sampleRate; }
    int GetFramesPerBuffer() const { return m_framesPerBuffer; }
    double GetDeviceRate() const { return m_deviceRate; }
    BOOL HasRateConverter() const { return m_rateConverter != nullptr; }
    BOOL HasFormatConverter() const { return m_formatConverter != nullptr; }

protected:
    // What the host said about the buffer of the callback running now
    // (callback thread only, valid during Process).
    struct CallbackTiming {
        // Capture: how long ago the buffer's first frame was taken; unknown
        // when the host gives no times.
        bool known = false;
        double firstFrameAgeSeconds = 0;
        // The host dropped input before this buffer.
        bool overflow = false;
        // Playback: how long until the buffer's first frame is heard.
        bool outputDelayKnown = false;
        double outputDelaySeconds = 0;
    };
    const CallbackTiming& GetCallbackTiming() const { return m_timing; }
    // Whether the stream converts rates: by default only when the device's
    // rate is not the user's. A capture whose frames must follow another
    // clock converts always (SetRateAdjustment). Asked when opening.
    virtual bool WantsRateConverter() const { return m_deviceRate != m_sampleRate; }
    // Capture with a rate converter: makes it give `factor` times the frames
    // its rates say, from the next buffer on (callback thread).
    void SetRateAdjustment(double factor);
    // User frames per device frame of the next buffer (1 without a converter).
    double GetConversionRatio() const;

    virtual void SetError(int code);
    virtual BOOL OnOpened() { return TRUE; }
    virtual void OnClosed() {}
    virtual BOOL OnStarting() { return TRUE; }
    virtual void OnStarted() {}
    virtual void OnStopped() {}
    virtual void OnAborted() {}
    virtual void OnFinished() {}
    virtual int Process(const void* input, void* output, unsigned long frames);
    virtual int OnInputData(const void* samples, int frames);
    virtual int OnOutputData(void* buffer, int frames);

    int m_direction = kStreamDirectionUnset;
    COwnerThreadCheck m_ownerThread;

private:
    struct Parameters;
    std::unique_ptr<Parameters> BuildStreamParameters();
    BOOL PrepareBuffers(bool capture, double ratio);
    void FreeOpenState();
    void UpdatePeaks(const float* samples, unsigned long frames);
    int ProcessOutput(float* output, unsigned long frames);
    int RefillOutput();

    int OnCallback(const void* input, void* output, unsigned long frames, const CallbackTiming& timing);
    void OnFinishedCallback();
    // PortAudio's callbacks (implementation file) call the two above.
    friend struct CAudioStreamCallbacks;

    CAudioDeviceEnumerator* m_enumerator = nullptr;
    int m_userSampleFormat;
    int m_channels;
    double m_sampleRate;
    int m_framesPerBuffer;
    int m_streamFlags = 0;
    CAudioDevice* m_device = nullptr;
    double m_deviceRate = 0;
    int m_deviceSampleFormat = kSampleFloat32;
    std::unique_ptr<Parameters> m_inputParameters;
    std::unique_ptr<Parameters> m_outputParameters;
    std::unique_ptr<CSampleRateConvertor> m_rateConverter;
    std::unique_ptr<CSampleFormatConvertor> m_formatConverter;
    void* m_stream = nullptr;  // PortAudio's stream handle
    CallbackTiming m_timing;   // callback thread
    std::vector<BYTE> m_silence;   // capture: one buffer of device-format silence
    std::vector<BYTE> m_staging;   // playback: the user's frames in the user's format
    // Playback: converted device frames not yet played. The device's buffers
    // need not match the user's (the rates differ, the host picks its own
    // size), so what one callback does not take waits for the next.
    const float* m_pending = nullptr;
    int m_pendingFrames = 0;
    bool m_userEnded = false;     // the user returned complete: flush, then finish
    bool m_flushed = false;       // the rate converter has given out all it held
    // Playback: device frames handed to the host in this run, and where the
    // user's last frame lies among them once it has been handed over.
    double m_framesHanded = 0;
    double m_lastFrameEnd = -1;
    double m_outputLatencyFrames = 0;  // the host's own account, for when it gives no times
    int m_lastError = 0;
    wxString m_lastErrorText;
    std::atomic<bool> m_running{false};
    // Peaks per channel; kept allocated while open, valid from the first
    // callback after a start until the stream finishes.
    std::vector<float> m_peaks;
    // Atomic besides the lock: the audio library reports an aborted stream's
    // end from the cancelled capture thread's clean-up, where the thread
    // checker does not see the lock taken.
    std::atomic<bool> m_peaksValid{false};
    CCriticalSection m_peaksLock;
    CThreadErrorReport m_ownErrors;
    CThreadErrorReport* m_errors = &m_ownErrors;
};

// Capture: the concrete class records from its device.
class CAudioInStream : public CAudioStream {
public:
    CAudioInStream(int userSampleFormat, int channels, double sampleRate, int framesPerBuffer)
        : CAudioStream(userSampleFormat, channels, sampleRate, framesPerBuffer)
    {
        m_direction = kStreamDirectionInput;
    }
};

// Playback: the concrete class fills the device's buffers. After the user
// returns complete, the stream finishes (OnFinished) once the device has
// played the last frame.
class CAudioOutStream : public CAudioStream {
public:
    CAudioOutStream(int userSampleFormat, int channels, double sampleRate, int framesPerBuffer)
        : CAudioStream(userSampleFormat, channels, sampleRate, framesPerBuffer)
    {
        m_direction = kStreamDirectionOutput;
    }
};
