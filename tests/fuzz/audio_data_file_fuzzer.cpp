// Fuzz target: the program's raw audio file as playback takes it: the header
// check, then every frame read and converted to what a sound device plays
// (32-bit float at the device's rate), with the converters sized the way the
// playback stream sizes them. Only the device itself is left out.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "recording/audio/audio_convert.h"
#include "recording/audio/audio_data_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int kFramesPerBuffer = 1024;  // the player's buffer
constexpr double kDeviceRate = 48000;
// A rate converter must give out what it holds within this many calls once
// the input has ended; otherwise playback would never finish.
constexpr int kMaxFlushCalls = 10000;

void Play(CAudioDataFile& file)
{
    const AudioDataFileHeader& header = file.GetHeader();
    const int channels = static_cast<int>(header.channels);
    std::unique_ptr<CSampleFormatConvertor> format;
    if (static_cast<int>(header.sampleFormat) != kSampleFloat32) {
        format = std::make_unique<CSampleFormatConvertor>(kFramesPerBuffer, channels,
                                                          static_cast<int>(header.sampleFormat), kSampleFloat32);
        if (!format->Init())
            return;
    }
    // Checked and sized as CAudioStream::Open checks and sizes the playback
    // converter: the two must stay in step for this target to test what
    // playback does.
    std::unique_ptr<CSampleRateConvertor> rate;
    if (header.sampleRate != kDeviceRate) {
        const double ratio = kDeviceRate / header.sampleRate;
        if (!CSampleRateConvertor::IsRatioSupported(ratio))
            return;
        const size_t elements =
            static_cast<size_t>(channels) * (static_cast<size_t>(std::rint(kFramesPerBuffer * ratio)) + 2);
        rate = std::make_unique<CSampleRateConvertor>(kFramesPerBuffer, channels, header.sampleRate, kDeviceRate,
                                                      elements);
        if (!rate->Init())
            return;
    }

    std::vector<BYTE> staging(static_cast<size_t>(kFramesPerBuffer) * channels * 4);
    for (bool ended = false; !ended;) {
        const DWORD read = file.Read(staging.data(), kFramesPerBuffer);
        if (read > kFramesPerBuffer)
            fuzz::Fail("the audio file gave more frames than asked for");
        ended = read < static_cast<DWORD>(kFramesPerBuffer);
        const void* data = staging.data();
        int count = static_cast<int>(read);
        if (format && count > 0)
            count = format->Convert(data, count, &data, FALSE);
        if (rate)
            rate->Convert(data, count, &data, ended ? TRUE : FALSE);
    }
    if (!rate)
        return;
    for (int calls = 0;; ++calls) {
        if (calls == kMaxFlushCalls)
            fuzz::Fail("the rate converter never empties after the end of the input");
        const void* data = nullptr;
        if (rate->Convert(nullptr, 0, &data, TRUE) == 0)
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::CMemoryInputFile input;
    input.Fill(std::span<const BYTE>(data, size));
    CAudioDataFile file;
    if (file.Open(input.GetPath()))
        Play(file);
    return 0;
}
