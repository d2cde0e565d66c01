/*
 * Converts interleaved audio into a float buffer owned by the base class. Init sizes that buffer
 * once, and for the rate converter it also creates a libsamplerate state. Convert then writes into
 * the buffer and hands back a pointer to it with a frame count. The rate converter feeds
 * libsamplerate in a loop and keeps the filter's history across calls. The format converter picks
 * one per-sample routine in Init and copies nothing when the two formats match.
 */
#include "recording/audio/audio_convert.h"

#include <samplerate.h>

#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

int AudioBytesPerSample(int format)
{
    switch (format) {
    case kSampleFloat32:
    case kSampleInt32:
        return 4;
    case kSampleInt24:
        return 3;
    case kSampleInt16:
        return 2;
    // Unknown codes count as one byte, the same as 8-bit samples.
    default:
        return 1;
    }
}

CAudioConvertor::CAudioConvertor(int maxFrames, int channels, size_t outputElements)
    : m_maxFrames(maxFrames), m_channels(channels), m_outputElements(outputElements)
{
}

CAudioConvertor::~CAudioConvertor() = default;

BOOL CAudioConvertor::Init()
{
    m_initialized = FALSE;
    if (m_outputElements == 0)
        return FALSE;
    try {
        m_output.assign(m_outputElements, 0.0f);
    } catch (const std::exception&) {  // bad_alloc, or length_error beyond any size
        return FALSE;
    }
    m_initialized = TRUE;
    return TRUE;
}

// --- rate ---------------------------------------------------------------

CSampleRateConvertor::CSampleRateConvertor(int maxFrames, int channels, double sourceRate, double targetRate,
                                           size_t outputElements)
    : CAudioConvertor(maxFrames, channels, outputElements),
      m_ratio(sourceRate > 0 ? targetRate / sourceRate : 0), m_converterType(SRC_SINC_MEDIUM_QUALITY)
{
}

// NaN fails both comparisons and is refused, and so is the ratio 0 that the constructor gives for
// a non-positive source rate.
bool CSampleRateConvertor::IsRatioSupported(double ratio) { return ratio >= 1.0 / 256 && ratio <= 256; }

CSampleRateConvertor::~CSampleRateConvertor() = default;

void CSampleRateConvertor::StateDeleter::operator()(SRC_STATE_tag* state) const { src_delete(state); }

BOOL CSampleRateConvertor::Init()
{
    m_initialized = FALSE;
    // Before the output buffer: a ratio out of range may also have sized it absurdly.
    if (!IsRatioSupported(m_ratio))
        return FALSE;
    if (!CAudioConvertor::Init())
        return FALSE;
    // The base Init has set the flag, so it is cleared again here; a failed src_new then leaves
    // the converter unusable.
    m_initialized = FALSE;
    int error = 0;
    m_state.reset(src_new(m_converterType, m_channels, &error));
    if (!m_state)
        return FALSE;
    m_initialized = TRUE;
    return TRUE;
}

int CSampleRateConvertor::Convert(const void* input, int frames, const void** out, BOOL endOfInput)
{
    *out = m_output.data();
    static const float kNoInput = 0.0f;
    // An end of input with no data feeds zero frames from a dummy sample, so libsamplerate still
    // flushes what its filter holds.
    if (endOfInput && (!input || frames < 0))
        input = &kNoInput, frames = 0;
    if (!m_initialized || !input || (frames <= 0 && !endOfInput))
        return 0;
    if (frames > m_maxFrames)
        frames = m_maxFrames;
    std::memset(m_output.data(), 0, m_output.size() * sizeof(float));
    const double ratio = m_ratio * m_adjustment;
    // Room is the expected output plus one frame, capped by the buffer. For example, 480 frames at
    // 44100 to 48000 Hz (a ratio of about 1.0884) give rint(522.4) + 1 = 523 frames.
    long room = static_cast<long>(std::rint(frames * ratio)) + 1;
    long capacity = static_cast<long>(m_output.size() / m_channels);
    if (room > capacity)
        room = capacity;
    SRC_DATA data{};
    data.data_in = static_cast<const float*>(input);
    data.input_frames = frames;
    data.data_out = m_output.data();
    data.output_frames = room;
    data.src_ratio = ratio;
    data.end_of_input = endOfInput ? 1 : 0;
    // src_process may stop before it has used all the input or filled all the room. The pointers
    // are then moved past what it used and made, and it is called again until it makes nothing or
    // one side runs out. A libsamplerate error makes the whole call return 0.
    int total = 0;
    for (;;) {
        if (src_process(m_state.get(), &data) != 0)
            return 0;
        if (data.output_frames_gen == 0)
            break;
        total += static_cast<int>(data.output_frames_gen);
        data.data_in += data.input_frames_used * m_channels;
        data.input_frames -= data.input_frames_used;
        data.data_out += data.output_frames_gen * m_channels;
        data.output_frames -= data.output_frames_gen;
        if (data.input_frames <= 0 || data.output_frames <= 0)
            break;
    }
    return total;
}

void CSampleRateConvertor::SetAdjustment(double factor)
{
    // A factor that is not positive, or one that would take the adjusted ratio out of range, is
    // ignored, and the previous factor stays.
    if (factor > 0 && IsRatioSupported(m_ratio * factor))
        m_adjustment = factor;
}

void CSampleRateConvertor::Reset()
{
    // Before Init there is no state, so there is nothing to reset.
    if (m_state)
        src_reset(m_state.get());
}

// --- format -------------------------------------------------------------

namespace {

// nearbyint rounds half to even in the default rounding mode.
// Values beyond full scale (a float device may deliver them) are limited
// instead of wrapping round to the opposite sign.
inline long RoundEven(double v, long low, long high)
{
    // Clamping before the cast to long also keeps huge products in range: 1.2 × 32767 = 39320.4
    // becomes 32767.
    long r = static_cast<long>(std::nearbyint(v < low ? low : v > high ? high : v));
    return r;
}

void FloatTo24(const void* in, void* out, size_t n)
{
    const float* s = static_cast<const float*>(in);
    BYTE* d = static_cast<BYTE*>(out);
    for (size_t i = 0; i < n; ++i) {
        // The sample is scaled to 32-bit full scale and clamped to the int32 range. Its upper
        // three bytes are then stored low byte first, and the lowest byte is dropped: 0.5 gives
        // 0x40000000 and the bytes 00 00 40.
        double v = std::nearbyint(static_cast<double>(s[i]) * 2147483648.0);
        if (v > 2147483647.0)
            v = 2147483647.0;
        if (v < -2147483648.0)
            v = -2147483648.0;
        auto w = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
        d[3 * i] = static_cast<BYTE>(w >> 8);
        d[3 * i + 1] = static_cast<BYTE>(w >> 16);
        d[3 * i + 2] = static_cast<BYTE>(w >> 24);
    }
}

void FloatTo16(const void* in, void* out, size_t n)
{
    const float* s = static_cast<const float*>(in);
    auto* d = static_cast<std::int16_t*>(out);
    for (size_t i = 0; i < n; ++i)
        d[i] = static_cast<std::int16_t>(RoundEven(s[i] * 32767.0, -32768, 32767));
}

void FloatTo8(const void* in, void* out, size_t n)
{
    const float* s = static_cast<const float*>(in);
    auto* d = static_cast<std::int8_t*>(out);
    for (size_t i = 0; i < n; ++i)
        d[i] = static_cast<std::int8_t>(RoundEven(s[i] * 127.0, -128, 127));
}

void From24(const void* in, void* out, size_t n)
{
    const BYTE* s = static_cast<const BYTE*>(in);
    float* d = static_cast<float*>(out);
    for (size_t i = 0; i < n; ++i) {
        // The three bytes fill the top of a 32-bit word, so the sign comes from the third byte,
        // and dividing by 2^31 maps the result into [-1, 1). For example, the bytes 00 00 C0 give
        // 0xC0000000, which is -0.5.
        std::uint32_t w = (std::uint32_t(s[3 * i]) << 8) | (std::uint32_t(s[3 * i + 1]) << 16) |
                          (std::uint32_t(s[3 * i + 2]) << 24);
        d[i] = static_cast<float>(static_cast<std::int32_t>(w) / 2147483648.0);
    }
}

void From16(const void* in, void* out, size_t n)
{
    const auto* s = static_cast<const std::int16_t*>(in);
    float* d = static_cast<float*>(out);
    // -32768 gives exactly -1.0, and 32767 gives just under 1.
    for (size_t i = 0; i < n; ++i)
        d[i] = s[i] / 32768.0f;
}

void From8(const void* in, void* out, size_t n)
{
    const auto* s = static_cast<const std::int8_t*>(in);
    float* d = static_cast<float*>(out);
    for (size_t i = 0; i < n; ++i)
        d[i] = s[i] / 128.0f;
}

}  // namespace

// One 4-byte element per sample is enough for every target format. A maxFrames of 0 or less sizes
// the buffer at 0, and Init then fails.
CSampleFormatConvertor::CSampleFormatConvertor(int maxFrames, int channels, int sourceFormat, int targetFormat)
    : CAudioConvertor(maxFrames, channels, static_cast<size_t>(maxFrames > 0 ? maxFrames : 0) * channels),
      m_sourceFormat(sourceFormat), m_targetFormat(targetFormat)
{
}

BOOL CSampleFormatConvertor::Init()
{
    if (!CAudioConvertor::Init())
        return FALSE;
    m_conversion = nullptr;
    // A conversion is chosen only for float to 24, 16 or 8 bits and back. A pair that involves
    // 32-bit integers, or two integer formats, gets none.
    if (m_sourceFormat == kSampleFloat32) {
        if (m_targetFormat == kSampleInt24)
            m_conversion = FloatTo24;
        else if (m_targetFormat == kSampleInt16)
            m_conversion = FloatTo16;
        else if (m_targetFormat == kSampleInt8)
            m_conversion = FloatTo8;
    } else if (m_targetFormat == kSampleFloat32) {
        if (m_sourceFormat == kSampleInt24)
            m_conversion = From24;
        else if (m_sourceFormat == kSampleInt16)
            m_conversion = From16;
        else if (m_sourceFormat == kSampleInt8)
            m_conversion = From8;
    }
    // Passing samples of one format on as another would play noise: a pair
    // without a conversion is refused, so the stream does not open.
    return m_conversion || m_sourceFormat == m_targetFormat ? TRUE : FALSE;
}

int CSampleFormatConvertor::Convert(const void* input, int frames, const void** out, BOOL)
{
    if (frames > m_maxFrames)
        frames = m_maxFrames;
    if (frames < 0)
        frames = 0;
    // With no conversion chosen, or before Init succeeds, the input itself is handed back;
    // endOfInput plays no part here.
    if (!m_conversion || !m_initialized) {
        *out = input;
        return frames;
    }
    m_conversion(input, m_output.data(), static_cast<size_t>(frames) * m_channels);
    *out = m_output.data();
    return frames;
}
