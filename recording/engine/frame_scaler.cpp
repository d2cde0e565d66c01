#include "recording/engine/frame_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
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

namespace {

// The cubic's weights at the two phases of an exact 2x enlargement, in
// 1/128: an even output pixel lies a quarter pixel left of its source
// pixel, an odd one a quarter right. Scaled to 14 bits they are exactly the
// general filter's for this ratio, so the sums below are the same.
constexpr int kEvenTaps[4] = {-3, 29, 111, -9};  // source pixels k-2 .. k+1
constexpr int kOddTaps[4] = {-9, 111, 29, -3};   // source pixels k-1 .. k+2

// The general pass's rounding: the sum in 1/128 to 6 fraction bits.
int16_t RoundedTap(int sum) { return static_cast<int16_t>((sum + 1) >> 1); }

void WidenPixelTwice(const BYTE* s, int width, int k, int16_t* out)
{
    auto at = [&](int i) { return s + size_t(std::clamp(i, 0, width - 1)) * 4; };
    for (int c = 0; c < 4; ++c) {
        int even = 0, odd = 0;
        for (int t = 0; t < 4; ++t) {
            even += kEvenTaps[t] * at(k - 2 + t)[c];
            odd += kOddTaps[t] * at(k - 1 + t)[c];
        }
        out[8 * k + c] = RoundedTap(even);
        out[8 * k + 4 + c] = RoundedTap(odd);
    }
}

// One source row made twice as wide (4 lanes a pixel, 6 fraction bits).
void WidenRowTwice(const BYTE* s, int width, int16_t* out)
{
    int k = 0;
#if defined(__SSE2__)
    for (; k < std::min(2, width); ++k)
        WidenPixelTwice(s, width, k, out);
    // Two source pixels a step, all four neighbours inside the row. The sums
    // fit 16 bits once offset by 3072 (they lie between -3060 and 35700), so
    // they are made with wrapping 16-bit arithmetic.
    const __m128i zero = _mm_setzero_si128();
    const __m128i offset = _mm_set1_epi16(3072 + 1), unoffset = _mm_set1_epi16(1536);
    auto pair = [&](int j) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + size_t(j) * 4)), zero);
    };
    auto weighted = [](__m128i a, __m128i b, __m128i c, __m128i d, const int* w, __m128i start) {
        __m128i sum = _mm_add_epi16(start, _mm_mullo_epi16(a, _mm_set1_epi16(int16_t(w[0]))));
        sum = _mm_add_epi16(sum, _mm_mullo_epi16(b, _mm_set1_epi16(int16_t(w[1]))));
        sum = _mm_add_epi16(sum, _mm_mullo_epi16(c, _mm_set1_epi16(int16_t(w[2]))));
        return _mm_add_epi16(sum, _mm_mullo_epi16(d, _mm_set1_epi16(int16_t(w[3]))));
    };
    for (; k + 3 < width; k += 2) {
        const __m128i p0 = pair(k - 2), p1 = pair(k - 1), p2 = pair(k), p3 = pair(k + 1), p4 = pair(k + 2);
        const __m128i even = _mm_sub_epi16(_mm_srli_epi16(weighted(p0, p1, p2, p3, kEvenTaps, offset), 1), unoffset);
        const __m128i odd = _mm_sub_epi16(_mm_srli_epi16(weighted(p1, p2, p3, p4, kOddTaps, offset), 1), unoffset);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * k), _mm_unpacklo_epi64(even, odd));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * k + 8), _mm_unpackhi_epi64(even, odd));
    }
#endif
    for (; k < width; ++k)
        WidenPixelTwice(s, width, k, out);
}

}  // namespace

// Across: one source row to the output width, 4 lanes a pixel with 6
// fraction bits.
void CFrameScaler::FilterRowAcross(const BYTE* s, int srcWidth, int dstWidth, int16_t* out) const
{
    // A zoom by one step makes every picture exactly twice as wide.
    if (dstWidth == 2 * srcWidth) {
        WidenRowTwice(s, srcWidth, out);
        return;
    }
    const int shift = kWeightBits - kRowFractionBits;
    int x = 0;
#if defined(__SSE2__)
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(s);
    const __m128i round = _mm_set1_epi32(1 << (shift - 1));
    for (; x + 2 <= dstWidth; x += 2) {
        const size_t at = size_t(x) * 4;
        const __m128i a = FilterAcross(pixels, &m_horizontal.index[at], &m_horizontal.weight[at], round, shift);
        const __m128i b = FilterAcross(pixels, &m_horizontal.index[at + 4], &m_horizontal.weight[at + 4], round, shift);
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

namespace {

#if defined(__x86_64__) || defined(__i386__)

// Sixteen lanes (four pixels) of an output row from the four rows' lanes i..
__attribute__((target("avx2"))) inline __m256i FilterSixteenLanesDown(const int16_t* const rows[4], size_t i,
                                                                      __m256i w01, __m256i w23, __m256i round,
                                                                      int finalShift)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[0] + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[1] + i));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2] + i));
    const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[3] + i));
    __m256i low = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w01),
                                   _mm256_madd_epi16(_mm256_unpacklo_epi16(c, e), w23));
    __m256i high = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w01),
                                    _mm256_madd_epi16(_mm256_unpackhi_epi16(c, e), w23));
    low = _mm256_srai_epi32(_mm256_add_epi32(low, round), finalShift);
    high = _mm256_srai_epi32(_mm256_add_epi32(high, round), finalShift);
    return _mm256_packs_epi32(low, high);  // the lanes back in their order, within each half
}

// Down, eight pixels a step with 256-bit vectors, for as many pixels as
// leave room for the step's last 16-byte store; returns how many it did.
__attribute__((target("avx2"))) int FilterRowDownAvx2(const int16_t* const rows[4], const int16_t* w, BYTE* d,
                                                      int dstWidth, int finalShift)
{
    const __m256i w01 = _mm256_set1_epi32(int(std::uint16_t(w[0])) | int(std::uint32_t(std::uint16_t(w[1])) << 16));
    const __m256i w23 = _mm256_set1_epi32(int(std::uint16_t(w[2])) | int(std::uint32_t(std::uint16_t(w[3])) << 16));
    const __m256i round = _mm256_set1_epi32(1 << (finalShift - 1));
    const __m128i drop = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    // Each step stores 16 bytes at 3x and at 3x + 12: room for 28 bytes.
    for (; 3 * (x + 8) + 4 <= 3 * dstWidth; x += 8) {
        const size_t i = size_t(x) * 4;
        // Bytes of pixels 0-1, 4-5 | 2-3, 6-7: reordered to 0-3 | 4-7.
        const __m256i bytes = _mm256_permute4x64_epi64(
            _mm256_packus_epi16(FilterSixteenLanesDown(rows, i, w01, w23, round, finalShift),
                                FilterSixteenLanesDown(rows, i + 16, w01, w23, round, finalShift)),
            0xD8);
        const __m128i first = _mm_shuffle_epi8(_mm256_castsi256_si128(bytes), drop);
        const __m128i second = _mm_shuffle_epi8(_mm256_extracti128_si256(bytes, 1), drop);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * x), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * x + 12), second);
    }
    return x;
}

#endif

using FilterRowDownFast = int (*)(const int16_t* const rows[4], const int16_t* w, BYTE* d, int dstWidth,
                                  int finalShift);

FilterRowDownFast ChooseFilterRowDown()
{
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2"))
        return FilterRowDownAvx2;
#endif
    return nullptr;
}

}  // namespace

// Down: one output row from four filtered rows, packed into 24 bits.
void CFrameScaler::FilterRowDown(const int16_t* const rows[4], const int16_t* w, BYTE* d, int dstWidth)
{
    static const FilterRowDownFast fast = ChooseFilterRowDown();
    const int16_t* r0 = rows[0];
    const int16_t* r1 = rows[1];
    const int16_t* r2 = rows[2];
    const int16_t* r3 = rows[3];
    const int w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
    const size_t rowLength = size_t(dstWidth) * 4;
    const int finalShift = kWeightBits + kRowFractionBits;
    int x = fast ? fast(rows, w, d, dstWidth, finalShift) : 0;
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
    for (; x < dstWidth; ++x) {
        for (int c = 0; c < 3; ++c) {
            const size_t i = size_t(x) * 4 + size_t(c);
            int sum = w0 * r0[i] + w1 * r1[i] + w2 * r2[i] + w3 * r3[i] + (1 << (finalShift - 1));
            sum >>= finalShift;
            d[3 * x + c] = static_cast<BYTE>(sum < 0 ? 0 : sum > 255 ? 255 : sum);
        }
    }
    (void)rowLength;
}

void CFrameScaler::Smooth(const std::uint32_t* src, int srcWidth, int srcHeight, int srcStride, BYTE* dst,
                          int dstWidth, int dstHeight, int dstStride)
{
    // The filtered source rows live in a small ring, each made when an output
    // row first needs it: the four an output row reads span at most four
    // rows, and the next output row moves that span down.
    const size_t rowLength = size_t(dstWidth) * 4;
    m_rows.resize(rowLength * kRingRows);
    m_ringRow.assign(kRingRows, -1);
    for (int y = 0; y < dstHeight; ++y) {
        const int* idx = &m_vertical.index[size_t(y) * 4];
        const int16_t* rows[4];
        for (int k = 0; k < 4; ++k) {
            const int row = idx[k];
            const size_t slot = size_t(row) % kRingRows;
            if (m_ringRow[slot] != row) {
                FilterRowAcross(reinterpret_cast<const BYTE*>(src) + size_t(row) * srcStride, srcWidth, dstWidth,
                                &m_rows[rowLength * slot]);
                m_ringRow[slot] = row;
            }
            rows[k] = &m_rows[rowLength * slot];
        }
        FilterRowDown(rows, &m_vertical.weight[size_t(y) * 4], dst + size_t(dstHeight - 1 - y) * dstStride, dstWidth);
    }
    (void)srcHeight;
}
