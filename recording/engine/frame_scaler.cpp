#include "recording/engine/frame_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

namespace {

constexpr int kWeightBits = 14;
constexpr int kRowFractionBits = 6;  // kept after the horizontal pass

// Cubic convolution with a = -0.5: sharp, without the ringing of larger a.
double CubicWeight(double t)
{
    t = std::fabs(t);
    if (t < 1)
        return (1.5 * t - 2.5) * t * t + 1;
    if (t < 2)
        return ((-0.5 * t + 2.5) * t - 4) * t + 2;
    return 0;
}

}  // namespace

void CFrameScaler::BuildTaps(int srcSize, int dstSize, Taps* taps)
{
    taps->index.resize(size_t(dstSize) * 4);
    taps->weight.resize(size_t(dstSize) * 4);
    const double ratio = double(srcSize) / dstSize;
    for (int i = 0; i < dstSize; ++i) {
        const double centre = (i + 0.5) * ratio - 0.5;
        const int base = static_cast<int>(std::floor(centre));
        const double t = centre - base;
        int sum = 0;
        int16_t* w = &taps->weight[size_t(i) * 4];
        for (int k = 0; k < 4; ++k) {
            w[k] = static_cast<int16_t>(std::lround(CubicWeight(t - (k - 1)) * (1 << kWeightBits)));
            sum += w[k];
            taps->index[size_t(i) * 4 + k] = std::clamp(base - 1 + k, 0, srcSize - 1);
        }
        w[1] = static_cast<int16_t>(w[1] + ((1 << kWeightBits) - sum));  // exact unity gain
    }
}

void CFrameScaler::Convert(const std::uint32_t* src, int srcWidth, int srcHeight, int srcStride, BYTE* dst,
                           int dstWidth, int dstHeight, int dstStride, ScaleFilter filter)
{
    if (!src || !dst || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        Copy(src, srcWidth, srcHeight, srcStride, dst, dstStride);
        return;
    }
    if (srcWidth != m_srcWidth || srcHeight != m_srcHeight || dstWidth != m_dstWidth || dstHeight != m_dstHeight) {
        m_srcWidth = srcWidth;
        m_srcHeight = srcHeight;
        m_dstWidth = dstWidth;
        m_dstHeight = dstHeight;
        BuildTaps(srcWidth, dstWidth, &m_horizontal);
        BuildTaps(srcHeight, dstHeight, &m_vertical);
        m_nearestX.resize(dstWidth);
        for (int x = 0; x < dstWidth; ++x)
            m_nearestX[x] = static_cast<int>((2ll * x + 1) * srcWidth / (2ll * dstWidth));
    }
    if (filter == ScaleFilter::Nearest)
        Nearest(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride);
    else
        Smooth(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride);
}

namespace {

// One row of 32-bit pixels packed into 24-bit ones, plain.
void PackRow(const BYTE* s, BYTE* d, int width)
{
    for (int x = 0; x < width; ++x) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        s += 4;
        d += 3;
    }
}

#if defined(__x86_64__) || defined(__i386__)

// Sixteen pixels a step: each 16-byte load of four pixels loses its fourth
// bytes in one shuffle, and the four 12-byte results are joined into three
// 16-byte stores.
__attribute__((target("ssse3"))) void PackRowSsse3(const BYTE* s, BYTE* d, int width)
{
    const __m128i drop = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; x + 16 <= width; x += 16, s += 64, d += 48) {
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), drop);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)), drop);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32)), drop);
        const __m128i e = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48)), drop);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(e, 4)));
    }
    PackRow(s, d, width - x);
}

#endif

using PackRowFunction = void (*)(const BYTE*, BYTE*, int);

PackRowFunction ChoosePackRow()
{
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("ssse3"))
        return PackRowSsse3;
#endif
    return PackRow;
}

}  // namespace

// The rows are flipped on the way: the frame buffers store them bottom-up.
void CFrameScaler::Copy(const std::uint32_t* src, int width, int height, int srcStride, BYTE* dst, int dstStride)
{
    static const PackRowFunction packRow = ChoosePackRow();
    for (int y = 0; y < height; ++y)
        packRow(reinterpret_cast<const BYTE*>(src) + size_t(y) * srcStride, dst + size_t(height - 1 - y) * dstStride,
                width);
}

void CFrameScaler::Nearest(const std::uint32_t* src, int, int srcHeight, int srcStride, BYTE* dst, int dstWidth,
                           int dstHeight, int dstStride)
{
    int lastSourceRow = -1;
    const BYTE* lastRow = nullptr;
    for (int y = 0; y < dstHeight; ++y) {
        const int sy = static_cast<int>((2ll * y + 1) * srcHeight / (2ll * dstHeight));
        BYTE* d = dst + size_t(dstHeight - 1 - y) * dstStride;
        if (sy == lastSourceRow) {
            std::copy_n(lastRow, size_t(dstWidth) * 3, d);  // the same row again
            continue;
        }
        const BYTE* s = reinterpret_cast<const BYTE*>(src) + size_t(sy) * srcStride;
        for (int x = 0; x < dstWidth; ++x) {
            const BYTE* p = s + size_t(m_nearestX[x]) * 4;
            d[3 * x] = p[0];
            d[3 * x + 1] = p[1];
            d[3 * x + 2] = p[2];
        }
        lastSourceRow = sy;
        lastRow = d;
    }
}

namespace {

#if defined(__SSE2__)

// One output pixel of the horizontal pass: four source pixels (0x??RRGGBB)
// weighted in pairs, rounded to 6 fraction bits, as four 16-bit lanes in the
// low half. Exactly the integer sums of the plain loop below.
inline __m128i FilterAcross(const std::uint32_t* s, const int* idx, const int16_t* w, __m128i round, int shift)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i p01 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(s[idx[0]])), _mm_cvtsi32_si128(int(s[idx[1]])));
    const __m128i p23 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(s[idx[2]])), _mm_cvtsi32_si128(int(s[idx[3]])));
    const __m128i w01 = _mm_set1_epi32(int(std::uint16_t(w[0])) | int(std::uint32_t(std::uint16_t(w[1])) << 16));
    const __m128i w23 = _mm_set1_epi32(int(std::uint16_t(w[2])) | int(std::uint32_t(std::uint16_t(w[3])) << 16));
    __m128i sum = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(p01, zero), w01),
                                _mm_madd_epi16(_mm_unpacklo_epi8(p23, zero), w23));
    sum = _mm_srai_epi32(_mm_add_epi32(sum, round), shift);
    return _mm_packs_epi32(sum, sum);
}

#endif

}  // namespace

void CFrameScaler::Smooth(const std::uint32_t* src, int, int srcHeight, int srcStride, BYTE* dst, int dstWidth,
                          int dstHeight, int dstStride)
{
    // Four lanes a pixel (blue, green, red and the unused byte), so that the
    // filter loops work on whole pixels.
    const size_t rowLength = size_t(dstWidth) * 4;
    m_rows.resize(rowLength * srcHeight);
    m_line.resize(rowLength);
    // Across: every source row to the output width, with 6 fraction bits.
    const int shift = kWeightBits - kRowFractionBits;
    for (int y = 0; y < srcHeight; ++y) {
        const BYTE* s = reinterpret_cast<const BYTE*>(src) + size_t(y) * srcStride;
        int16_t* out = &m_rows[rowLength * y];
        int x = 0;
#if defined(__SSE2__)
        // Two pixels a step: a zoomed frame spends most of its time here.
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(s);
        const __m128i round = _mm_set1_epi32(1 << (shift - 1));
        for (; x + 2 <= dstWidth; x += 2) {
            const size_t at = size_t(x) * 4;
            const __m128i a = FilterAcross(pixels, &m_horizontal.index[at], &m_horizontal.weight[at], round, shift);
            const __m128i b =
                FilterAcross(pixels, &m_horizontal.index[at + 4], &m_horizontal.weight[at + 4], round, shift);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi64(a, b));
        }
#endif
        for (; x < dstWidth; ++x) {
            const int* idx = &m_horizontal.index[size_t(x) * 4];
            const int16_t* w = &m_horizontal.weight[size_t(x) * 4];
            const BYTE* p0 = s + idx[0] * 4;
            const BYTE* p1 = s + idx[1] * 4;
            const BYTE* p2 = s + idx[2] * 4;
            const BYTE* p3 = s + idx[3] * 4;
            for (int c = 0; c < 4; ++c) {
                int sum = w[0] * p0[c] + w[1] * p1[c] + w[2] * p2[c] + w[3] * p3[c];
                out[4 * x + c] = static_cast<int16_t>((sum + (1 << (shift - 1))) >> shift);
            }
        }
    }
    // Down: each output row from four filtered rows, then packed to 24 bits.
    const int finalShift = kWeightBits + kRowFractionBits;
    int32_t* line = m_line.data();
    for (int y = 0; y < dstHeight; ++y) {
        const int* idx = &m_vertical.index[size_t(y) * 4];
        const int16_t* w = &m_vertical.weight[size_t(y) * 4];
        const int16_t* r0 = &m_rows[rowLength * idx[0]];
        const int16_t* r1 = &m_rows[rowLength * idx[1]];
        const int16_t* r2 = &m_rows[rowLength * idx[2]];
        const int16_t* r3 = &m_rows[rowLength * idx[3]];
        const int w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
        BYTE* d = dst + size_t(dstHeight - 1 - y) * dstStride;
        int x = 0;
#if defined(__SSE2__)
        // Four pixels a step, packed straight into the 24-bit row.
        const __m128i w01 = _mm_set1_epi32(int(std::uint16_t(w0)) | int(std::uint32_t(std::uint16_t(w1)) << 16));
        const __m128i w23 = _mm_set1_epi32(int(std::uint16_t(w2)) | int(std::uint32_t(std::uint16_t(w3)) << 16));
        const __m128i round = _mm_set1_epi32(1 << (finalShift - 1));
        auto eightLanes = [&](size_t i) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + i));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r2 + i));
            const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r3 + i));
            __m128i low = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), w01),
                                        _mm_madd_epi16(_mm_unpacklo_epi16(c, e), w23));
            __m128i high = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), w01),
                                         _mm_madd_epi16(_mm_unpackhi_epi16(c, e), w23));
            low = _mm_srai_epi32(_mm_add_epi32(low, round), finalShift);
            high = _mm_srai_epi32(_mm_add_epi32(high, round), finalShift);
            return _mm_packs_epi32(low, high);
        };
        for (; x + 4 <= dstWidth; x += 4) {
            const size_t i = size_t(x) * 4;
            alignas(16) std::uint32_t p[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(eightLanes(i), eightLanes(i + 8)));
            const std::uint32_t words[3] = {(p[0] & 0xFFFFFF) | p[1] << 24, (p[1] >> 8 & 0xFFFF) | p[2] << 16,
                                            (p[2] >> 16 & 0xFF) | p[3] << 8};
            std::memcpy(d + 3 * x, words, sizeof words);
        }
#endif
        for (size_t i = size_t(x) * 4; i < rowLength; ++i) {
            int sum = w0 * r0[i] + w1 * r1[i] + w2 * r2[i] + w3 * r3[i] + (1 << (finalShift - 1));
            sum >>= finalShift;
            line[i] = sum < 0 ? 0 : sum > 255 ? 255 : sum;
        }
        for (; x < dstWidth; ++x) {
            d[3 * x] = static_cast<BYTE>(line[4 * x]);
            d[3 * x + 1] = static_cast<BYTE>(line[4 * x + 1]);
            d[3 * x + 2] = static_cast<BYTE>(line[4 * x + 2]);
        }
    }
}
