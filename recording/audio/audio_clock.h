#pragma once
// The recorder's time source: microseconds of a monotonic clock. Every
// capture time the recorder hands out, and the pace of the silence it makes
// when no device delivers, are on this clock. The recorder uses the system's
// steady clock, the one the recording engine times its frames by, unless its
// owner gives it another (tests give one that stands still, jumps or runs
// fast). Implementations are thread-safe: the recorder reads the clock on its
// owner's thread, on its mixer thread and on the capture callbacks' threads.

#include <chrono>
#include <cmath>

#include "platform/core/types.h"

class IAudioClock {
public:
    virtual ~IAudioClock() = default;
    virtual LONGLONG NowUs() = 0;
};

class CSystemAudioClock final : public IAudioClock {
public:
    LONGLONG NowUs() override
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

// How long `frames` frames at `rate` last, in microseconds.
inline LONGLONG AudioDurationUs(double frames, double rate)
{
    return static_cast<LONGLONG>(std::llround(frames * 1e6 / rate));
}
