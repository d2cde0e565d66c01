#pragma once
// Plays into a sink without pause: silence, and tone bursts (1 kHz at 0.5)
// when the test asks. When a burst's first sample reaches the sink is known
// from the playback stream's latency, so a test can mark that moment on the
// screen too, or find the burst in a recording and see where it was placed.
// The tests' tone player writes it, 5 ms at a time, in a process of its own
// (tone_player_process.h). The benchmarks use it too.

#include "tests/recording/audio/tone_player_process.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace audiotest {

class MarkedTone {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kRate = 48000;  // the player's
    static constexpr double kFrequency = 1000;

    // A short lead, as the program's own streams have in the tests: a
    // burst's moment is known from the stream's latency either way.
    explicit MarkedTone(const std::string& sink) : m_player(sink, kFrequency, 0.5, 30) {}

    bool Ok() const { return m_player.Ok(); }
    const std::string& Error() const { return m_player.Error(); }

    // Plays a burst of `ms` milliseconds (0: until the next burst or the
    // end) from the next write; returns when the sink plays its first sample,
    // or the epoch when the player has gone (Error() says why).
    Clock::time_point Burst(unsigned ms)
    {
        const std::string due = m_player.Ask("burst " + std::to_string(ms), "due ");
        if (due.empty())
            return Clock::time_point{};
        return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(std::atoll(due.c_str()))));
    }
    Clock::time_point StartTone() { return Burst(0); }
    double LongestBurstWriteGapMs() { return m_player.LongestToneWriteGapMs(); }

private:
    TonePlayerProcess m_player;
};

// The first sample from `from` on whose level reaches `threshold`, in one
// channel of interleaved samples; -1 when none does.
inline long long FirstLoudFrame(const std::vector<float>& interleaved, int channels, size_t from, float threshold)
{
    for (size_t f = from; f < interleaved.size() / channels; ++f)
        if (std::fabs(interleaved[f * channels]) >= threshold)
            return static_cast<long long>(f);
    return -1;
}

}  // namespace audiotest
