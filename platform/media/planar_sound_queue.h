#pragma once
// CPlanarSoundQueue: sound waiting for an encoder that takes whole frames of
// planar float samples. 16-bit interleaved samples are appended as they
// come, kept per channel (full scale 1.0) and taken out a frame at a time.
// Plain state; the writer's caller's thread.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace media {

class CPlanarSoundQueue {
public:
    void Reset(int channels) { m_channels.assign(size_t(channels), {}); }

    void Append(const int16_t* interleaved, size_t frames)
    {
        const size_t channels = m_channels.size();
        for (size_t c = 0; c < channels; ++c) {
            auto& samples = m_channels[c];
            for (size_t i = 0; i < frames; ++i)
                samples.push_back(float(interleaved[i * channels + c]) / 32768.0f);
        }
    }

    size_t Frames() const { return m_channels.empty() ? 0 : m_channels[0].size(); }

    // Moves the oldest min(Frames(), frameSize) frames into planes (one per
    // channel, frameSize samples each) and fills the rest with silence.
    void Take(float* const* planes, size_t frameSize)
    {
        const size_t n = std::min(Frames(), frameSize);
        for (size_t c = 0; c < m_channels.size(); ++c) {
            auto& samples = m_channels[c];
            std::copy_n(samples.begin(), n, planes[c]);
            std::fill(planes[c] + n, planes[c] + frameSize, 0.0f);
            samples.erase(samples.begin(), samples.begin() + std::ptrdiff_t(n));
        }
    }

private:
    std::vector<std::vector<float>> m_channels;
};

}  // namespace media
