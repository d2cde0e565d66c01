#pragma once
// CFrameScaler: turns a grabbed picture (32-bit pixels 0x??RRGGBB, rows top
// down) into the writer's 24-bit rows stored bottom-up, scaling it to the
// output size on the way when the capture rectangle is smaller than the
// recording (zoomed in). Nearest takes the nearest source pixel (an integer
// zoom repeats each pixel); Smooth interpolates with a cubic filter.
//
// Threads: one scaler belongs to one thread (the engine's work thread); it
// keeps its filter tables between frames of the same sizes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/types.h"

enum class ScaleFilter { Nearest, Smooth };

class CFrameScaler {
public:
    // srcStride and dstStride in bytes.
    void Convert(const std::uint32_t* src, int srcWidth, int srcHeight, int srcStride, BYTE* dst, int dstWidth,
                 int dstHeight, int dstStride, ScaleFilter filter);

private:
    struct Taps {
        std::vector<int> index;    // four source indices per position, clamped into the picture
        std::vector<int16_t> weight;  // four weights per position, summing to 1 << 14
    };
    static void BuildTaps(int srcSize, int dstSize, Taps* taps);
    void Copy(const std::uint32_t* src, int width, int height, int srcStride, BYTE* dst, int dstStride);
    void Nearest(const std::uint32_t* src, int srcWidth, int srcHeight, int srcStride, BYTE* dst, int dstWidth,
                 int dstHeight, int dstStride);
    void Smooth(const std::uint32_t* src, int srcWidth, int srcHeight, int srcStride, BYTE* dst, int dstWidth,
                int dstHeight, int dstStride);
    void FilterRowAcross(const BYTE* s, int srcWidth, int dstWidth, int16_t* out) const;
    static void FilterRowDown(const int16_t* const rows[4], const int16_t* weights, BYTE* d, int dstWidth);

    // Filtered source rows kept at a time; the four an output row reads are
    // never more than four apart.
    static constexpr std::size_t kRingRows = 8;

    int m_srcWidth = 0, m_srcHeight = 0, m_dstWidth = 0, m_dstHeight = 0;
    Taps m_horizontal, m_vertical;
    std::vector<int> m_nearestX;
    std::vector<int16_t> m_rows;   // a ring of horizontally filtered source rows, 4 lanes a pixel, 6 fraction bits
    std::vector<int> m_ringRow;    // the source row in each slot of the ring, -1 for none
};
