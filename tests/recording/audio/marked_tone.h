#pragma once
// Plays into a sink without pause: silence, and tone bursts (1 kHz at 0.5)
// when the test asks. When a burst's first sample reaches the sink is known
// from the playback stream's latency, so a test can mark that moment on the
// screen too, or find the burst in a recording and see where it was placed.
// Writes happen on a thread of its own, 5 ms at a time. The benchmarks use
// it too.

#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audiotest {

class MarkedTone {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kRate = 48000;
    static constexpr double kFrequency = 1000;

    explicit MarkedTone(const std::string& sink)
    {
        pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 2};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(kRate * 2 * 4 * 20 / 1000);  // 20 ms ahead
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        int error = 0;
        m_stream = pa_simple_new(nullptr, "vantyra-test", PA_STREAM_PLAYBACK, sink.c_str(), "marked tone", &spec,
                                 nullptr, &attr, &error);
        if (!m_stream) {
            m_error = std::string("cannot play into ") + sink + ": " + pa_strerror(error);
            return;
        }
        m_thread = std::thread([this] { Run(); });
    }
    ~MarkedTone()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_stream)
            pa_simple_free(m_stream);
    }
    MarkedTone(const MarkedTone&) = delete;
    MarkedTone& operator=(const MarkedTone&) = delete;

    bool Ok() const { return m_stream != nullptr; }
    const std::string& Error() const { return m_error; }

    // Plays a burst of `ms` milliseconds (0: until the next burst or the
    // end) from the next write; returns when the sink plays its first sample.
    Clock::time_point Burst(unsigned ms)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_dueKnown = false;
            m_burstFrames = ms == 0 ? -1 : (long long)(ms) * kRate / 1000;
            m_burstWanted = true;
        }
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_lock);
                if (m_dueKnown)
                    return m_due;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    Clock::time_point StartTone() { return Burst(0); }
    // The longest time between two writes while a burst played, in ms, for a
    // failure's message: a player held up for longer than the stream's lead
    // lets the sink run dry, which plays silence in the middle of the burst.
    double LongestBurstWriteGapMs() const { return m_longestBurstGapUs.load() / 1000.0; }

private:
    void Run()
    {
        const int frames = kRate / 200;  // 5 ms
        std::vector<float> block(size_t(frames) * 2);
        long long phase = 0;
        long long left = 0;  // frames of the burst still to play; -1 without end
        Clock::time_point lastWrite = Clock::now();
        while (!m_stop) {
            bool starting = false;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                if (m_burstWanted) {
                    m_burstWanted = false;
                    left = m_burstFrames;
                    phase = 0;
                    starting = true;
                    int error = 0;
                    pa_usec_t latency = pa_simple_get_latency(m_stream, &error);
                    m_due = Clock::now() + std::chrono::microseconds(latency);
                }
            }
            const bool inBurst = left != 0;
            for (int i = 0; i < frames; ++i) {
                float v = 0;
                if (left != 0) {
                    v = 0.5f * static_cast<float>(std::sin(2 * M_PI * kFrequency * double(phase++) / kRate));
                    if (left > 0)
                        --left;
                }
                block[2 * i] = block[2 * i + 1] = v;
            }
            int error = 0;
            if (pa_simple_write(m_stream, block.data(), block.size() * sizeof(float), &error) < 0)
                break;
            const Clock::time_point written = Clock::now();
            const long long gapUs = std::chrono::duration_cast<std::chrono::microseconds>(written - lastWrite).count();
            if (inBurst && gapUs > m_longestBurstGapUs.load())
                m_longestBurstGapUs = gapUs;
            lastWrite = written;
            if (starting) {
                std::lock_guard<std::mutex> lock(m_lock);
                m_dueKnown = true;
            }
        }
    }

    pa_simple* m_stream = nullptr;
    std::string m_error;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_longestBurstGapUs{0};
    std::mutex m_lock;
    bool m_burstWanted = false;
    long long m_burstFrames = 0;
    bool m_dueKnown = false;
    Clock::time_point m_due;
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
