#pragma once
// CAudioRecorderInput: one device that the recorder (audio_recorder.h)
// records. A capture stream whose frames are converted to the recorder's
// rate (always through the rate converter, so that the device can follow
// the recorder's clock) and queued in a ring, with where they lie on the
// recorder's clock: when the queue's last frame was taken, and silence
// marked in the queue where the device lost frames.
//
// Threads: the recorder's owner thread opens, starts, stops and closes it;
// the audio host's callback thread runs Process and OnInputData; the mixer
// thread reads its timing and frames. The queue, its silence marks and its
// timing are guarded by the input's lock, which the callback takes once per
// buffer; inside the recorder's input lock, never the other way round.

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/core/sync.h"
#include "recording/audio/audio_clock.h"
#include "recording/audio/audio_ring_buffer.h"
#include "recording/audio/audio_stream.h"
#include "recording/audio/capture_clock.h"

// One recorded device: a capture stream that queues 32-bit float frames at
// the recorder's rate into its ring, with the time they were taken. Owned
// and deleted by the recorder.
class CAudioRecorderInput : public CAudioInStream {
public:
    CAudioRecorderInput(DWORD ringSize, int channels, double sampleRate, int framesPerBuffer, IAudioClock& clock);
    ~CAudioRecorderInput() override;

    BOOL Start() override;

    // Where the waiting frames lie (under the input lock).
    struct Timing {
        DWORD frames = 0;      // waiting: in the ring, and owed as silence for lost frames
        bool known = false;    // a callback has told when its frames were taken
        LONGLONG headUs = 0;   // when the first waiting frame was taken
        LONGLONG endUs = 0;    // when the frame after the last one will be taken
        LONGLONG lastCallbackUs = 0;  // when the device last delivered
    };
    Timing GetTiming();
    // Copies up to `frames` waiting frames (the ring's, then owed silence).
    DWORD ReadFrames(float* destination, DWORD frames);
    // Leaves out up to `frames` waiting frames.
    DWORD DiscardFrames(DWORD frames);
    BOOL HasRing() const { return m_ring != nullptr; }
    void Flush();
    // Frames lost (silence stands in for them) since the last call, by
    // where the loss was found, with the figures the log tells.
    struct Losses {
        // The capture clock placed a buffer later than the frames before it
        // end: moves of its estimate, the largest, and how many of them
        // followed a gap the clock found (the rest: a new estimate).
        DWORD clockFrames = 0;
        int clockMoves = 0;
        int clockGapMoves = 0;
        LONGLONG largestMoveUs = 0;
        bool hostOverflow = false;  // the host told of lost input meanwhile
        CCaptureClock::Gap lastGap;  // the last gap the clock found
        // Frames that found no room in the ring, and what the ring holds.
        DWORD ringFrames = 0;
        DWORD ringCapacityFrames = 0;
        DWORD Total() const { return clockFrames + ringFrames; }
    };
    Losses TakeLosses();

    // How many times more frames the device should give than the rates say,
    // so that it keeps to the recorder's clock (mixer thread; taken by the
    // next callback).
    void SetWantedAdjustment(double factor) { m_wantedAdjustment.store(factor); }

    // Set once the device has been removed (under the recorder's input
    // lock): what it took from `sinceUs` on is not its own sound.
    void MarkVanished(LONGLONG sinceUs);
    BOOL HasVanished() const { return m_vanished; }
    LONGLONG GetVanishedAtUs() const { return m_vanishedAtUs; }

    // The mixer's own alignment of this input (mixer thread only): silence
    // still owed before its waiting frames, and whether its frames have been
    // placed where they were taken (after that they follow each other).
    DWORD m_leadFrames = 0;
    bool m_placed = false;

protected:
    bool WantsRateConverter() const override { return true; }
    int Process(const void* input, void* output, unsigned long frames) override;
    void OnStarted() override;
    int OnInputData(const void* samples, int frames) override;

private:
    // Under the input lock: silence of `frames` frames after what the ring
    // holds now, before what is written next.
    void AddSilence(DWORD frames);
    // Under the input lock: takes up to `frames` waiting frames, ring and
    // silence in their order, into the destination (or nowhere).
    DWORD TakeFrames(float* destination, DWORD frames);
    DWORD RingFrames() const;

    IAudioClock& m_clock;
    std::unique_ptr<CAudioRingBuffer> m_ring;  // absent when it could not be allocated
    std::atomic<DWORD> m_bytesPerFrame{0};
    std::atomic<double> m_wantedAdjustment{1.0};
    std::atomic<bool> m_vanished{false};
    std::atomic<LONGLONG> m_vanishedAtUs{0};
    CCriticalSection m_inputLock;

    // Callback thread (reset by Start while no callback runs).
    CCaptureClock m_captureClock;
    double m_deviceFrames = 0;   // device frames of this run
    double m_ratio = 1.0;        // user frames per device frame of the buffer in hand
    LONGLONG m_callbackUs = 0;   // when the buffer in hand came
    // Under the input lock: what the mixer reads.
    // Silence that stands in for lost frames, each before a frame of the
    // ring (counted from the run's start); rare, so a few places suffice
    // (more go into the last).
    struct SilenceMark {
        ULONGLONG beforeFrame;
        DWORD frames;
    };
    std::array<SilenceMark, 16> m_silence{};
    size_t m_silenceFirst = 0;
    size_t m_silenceCount = 0;
    DWORD m_silenceFrames = 0;   // in all marks
    Losses m_losses;             // not yet taken by TakeLosses
    int m_gapsSeen = 0;          // the capture clock's gaps already accounted for
    ULONGLONG m_framesWritten = 0;
    ULONGLONG m_framesRead = 0;
    double m_endPosition = 0;    // device position of the frame after the last queued one
    double m_endRatio = 1.0;
    LONGLONG m_ringEndUs = 0;    // when the frame after the last queued one is taken
    bool m_timeKnown = false;
    LONGLONG m_lastCallbackUs = 0;
};
