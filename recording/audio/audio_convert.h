#pragma once
// Sample-rate and sample-format converters for interleaved frames, and the
// conversion codes the audio library shares (PortAudio's sample formats).
//
// A converter is created and initialised by its stream (or the recorder) on
// the owner's thread and then used by one thread at a time, usually the audio
// host's callback thread: Convert never allocates.

// libsamplerate's converter state; only the implementation knows its form.
struct SRC_STATE_tag;

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/types.h"

// PortAudio's sample-format codes.
constexpr int kSampleFloat32 = 0x01;
constexpr int kSampleInt32 = 0x02;
constexpr int kSampleInt24 = 0x04;
constexpr int kSampleInt16 = 0x08;
constexpr int kSampleInt8 = 0x10;

// Bytes one sample of the format takes.
int AudioBytesPerSample(int format);

// Owns the output buffer of a converter.
class CAudioConvertor {
public:
    CAudioConvertor(int maxFrames, int channels, size_t outputElements);
    virtual ~CAudioConvertor();
    CAudioConvertor(const CAudioConvertor&) = delete;
    CAudioConvertor& operator=(const CAudioConvertor&) = delete;

    // Allocates the output buffer; FALSE when its size is 0 or memory is short.
    virtual BOOL Init();
    // Converts up to the maximum frames; *out points at the result (the
    // output buffer, or the input itself when nothing needs converting).
    // Returns the number of frames in the result. With endOfInput, input may
    // be empty: the converter then gives out what it still holds, a part per
    // call, and 0 once it is empty.
    virtual int Convert(const void* input, int frames, const void** out, BOOL endOfInput = FALSE) = 0;

    int GetMaxFrames() const { return m_maxFrames; }
    int GetChannels() const { return m_channels; }
    BOOL IsInitialized() const { return m_initialized; }

protected:
    int m_maxFrames;
    int m_channels;
    BOOL m_initialized = FALSE;
    size_t m_outputElements;             // 4-byte elements
    std::vector<float> m_output;
};

// Changes the rate of 32-bit float frames with the medium-quality sinc
// converter; the filter's history is kept between calls, so successive
// buffers convert as one continuous signal.
class CSampleRateConvertor : public CAudioConvertor {
public:
    CSampleRateConvertor(int maxFrames, int channels, double sourceRate, double targetRate, size_t outputElements);
    ~CSampleRateConvertor() override;

    BOOL Init() override;
    int Convert(const void* input, int frames, const void** out, BOOL endOfInput = FALSE) override;

    double GetRatio() const { return m_ratio; }
    // Makes the converter give `factor` times as many frames as the rates
    // say (a factor near 1, so a device can follow another clock); the
    // change is spread over the next call's frames. The output buffer must
    // have room for the frames so made.
    void SetAdjustment(double factor);
    double GetAdjustedRatio() const { return m_ratio * m_adjustment; }
    // Forgets the filter's history (a stream that starts again).
    void Reset();

    // The ratios (target rate / source rate) the converter accepts: 1/256 to
    // 256. Callers check before they size buffers by the ratio.
    static bool IsRatioSupported(double ratio);

private:
    double m_ratio;
    double m_adjustment = 1.0;
    struct StateDeleter {
        void operator()(SRC_STATE_tag* state) const;
    };

    int m_converterType;
    std::unique_ptr<SRC_STATE_tag, StateDeleter> m_state;
};

// Converts interleaved samples between 32-bit float and the integer formats.
class CSampleFormatConvertor : public CAudioConvertor {
public:
    CSampleFormatConvertor(int maxFrames, int channels, int sourceFormat, int targetFormat);

    BOOL Init() override;
    int Convert(const void* input, int frames, const void** out, BOOL endOfInput = FALSE) override;

    using ElementConversion = void (*)(const void* in, void* out, size_t samples);

private:
    int m_sourceFormat;
    int m_targetFormat;
    ElementConversion m_conversion = nullptr;
};
