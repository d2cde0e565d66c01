#pragma once
// The time source from which the audio recorder makes silence at the
// real-time rate: milliseconds of a monotonic clock. The recorder uses the
// system's clock unless its owner gives it another (tests give one they
// advance themselves). Implementations are thread-safe: the recorder reads
// the clock on its owner's thread and on its mixer thread.

#include "platform/core/sync.h"
#include "platform/core/types.h"

class IAudioClock {
public:
    virtual ~IAudioClock() = default;
    virtual ULONGLONG NowMs() = 0;
};

class CSystemAudioClock final : public IAudioClock {
public:
    ULONGLONG NowMs() override { return GetTickCount64Ms(); }
};
