// Recording and sound seeds: tiny recordings written by the recording writer
// (picture only, with plain and with compressed sound, sound only, and one
// cut short as a crash would leave it), and raw audio files written by the
// recorder's audio file in each sample format.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "recording/audio/audio_convert.h"
#include "recording/audio/audio_data_file.h"
#include "recording/wmv/capture_buffer.h"
#include "recording/wmv/media_input.h"
#include "recording/wmv/wmv_container.h"
#include "tests/fuzz/seeds/seeds.h"

namespace fuzzseeds {

namespace {

// The spacing of the video frames and audio steps; one step of 100 ms becomes 1,000,000 in the
// writer's 100-ns units.
constexpr DWORD kFrameIntervalMs = 100;

struct Recording {
    const char* name;
    int frames;          // 0: sound only
    WORD channels;       // 0: no sound
    DWORD rate;
    WORD bits;
    // Whether the writer compresses the sound rather than storing it as PCM.
    BOOL compressAudio;
};

// A gradient with a square that moves from frame to frame (24-bit, bottom up).
void Paint(CCaptureBuffer* buffer, int index)
{
    BYTE* bits = nullptr;
    buffer->GetBuffer(&bits);
    // The buffer is written as 3 bytes per pixel along each stride-sized row.
    const LONG width = buffer->GetWidth(), height = buffer->GetHeight();
    for (LONG y = 0; y < height; ++y) {
        BYTE* row = bits + static_cast<size_t>(y) * buffer->GetStride();
        for (LONG x = 0; x < width; ++x) {
            // With a width of 32 the square sits in one of four 8-pixel columns, moving one column
            // per frame and wrapping after four, across rows 4 to 11 of 16.
            const bool square = x / 8 == index % (width / 8) && y >= height / 4 && y < height / 4 + 8;
            row[3 * x] = square ? 255 : static_cast<BYTE>(x * 8);
            row[3 * x + 1] = square ? 255 : static_cast<BYTE>(y * 16);
            row[3 * x + 2] = square ? 255 : static_cast<BYTE>(index * 40);
        }
    }
}

// A 440 Hz tone of the recording's length in the input's PCM form.
std::vector<BYTE> Tone(const media::WAVEFORMATEX& pcm, DWORD frames, DWORD first)
{
    std::vector<BYTE> out;
    for (DWORD i = 0; i < frames; ++i) {
        // The tone's peak is 8000, and first + i keeps the phase continuous from one step to the
        // next.
        const int v = static_cast<int>(8000 * std::sin(2 * M_PI * 440.0 * (first + i) / pcm.nSamplesPerSec));
        for (WORD c = 0; c < pcm.nChannels; ++c) {
            if (pcm.wBitsPerSample == 8) {
                // 8-bit PCM is unsigned around 128, so samples stay between 97 and 159.
                out.push_back(static_cast<BYTE>(128 + v / 256));
            } else {
                // 16-bit PCM is signed little-endian: the low byte comes first.
                out.push_back(static_cast<BYTE>(v & 0xFF));
                out.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
            }
        }
    }
    return out;
}

void WriteRecording(const std::filesystem::path& path, const Recording& spec)
{
    constexpr LONG kWidth = 32, kHeight = 16;
    CWmvContainer container;
    CaptureBufferPool pool;
    // A recording without frames passes no picture header, so the writer makes it sound only.
    CCaptureBuffer* first = spec.frames ? pool.Acquire(kWidth, kHeight) : nullptr;
    if (first)
        Paint(first, 0);
    // The channel count is forced to 1 when there is no sound, so the format is still built; it is
    // passed to the writer only when channels is nonzero.
    const media::WAVEFORMATEX pcm = BuildPcmFormat(spec.bits, spec.rate, spec.channels ? spec.channels : 1);
    if (!container.InitWriter(first ? first->GetHeader() : nullptr, wxString(path.string()), kFrameIntervalMs, 25, 50,
                              3, spec.channels ? &pcm : nullptr, spec.compressAudio))
        Fail("the recording writer refused a seed: " + std::string(container.GetErrorText().utf8_str()));

    // A sound-only recording still writes five steps of sound, since there are no frames to count.
    const int steps = spec.frames ? spec.frames : 5;
    // Each step holds a tenth of a second of sound: at 11025 Hz that is 11025 * 100 / 1000 = 1102
    // frames.
    const DWORD framesPerStep = pcm.nSamplesPerSec * kFrameIntervalMs / 1000;
    for (int i = 0; i < steps; ++i) {
        const ULONGLONG time = ULONGLONG(i) * kFrameIntervalMs * 10000;
        if (spec.frames) {
            CCaptureBuffer* buffer = pool.Acquire(kWidth, kHeight);
            if (!buffer)
                Fail("no frame buffer for a seed recording");
            Paint(buffer, i);
            // Only the first frame is marked as a clean point.
            container.WriteVideoSample(time, i == 0 ? media::WM_SF_CLEANPOINT : 0, buffer);
        }
        if (spec.channels) {
            std::vector<BYTE> sound = Tone(pcm, framesPerStep, framesPerStep * i);
            container.WriteAudioSamples(time, sound.data(), static_cast<DWORD>(sound.size()));
        }
    }
    container.Close();
    // Errors during writing show up only in the result read after Close.
    if (container.GetHResult() != S_OK)
        Fail("the recording writer failed on a seed: " + std::string(container.GetErrorText().utf8_str()));
}

std::vector<BYTE> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void WriteRecordingSeeds(const CSeedFolder& reader, const CSeedFolder& header)
{
    const Recording recordings[] = {
        {"picture.wmv", 4, 0, 0, 16, FALSE},
        {"picture_pcm.wmv", 3, 1, 11025, 8, FALSE},
        {"picture_wma.wmv", 3, 2, 22050, 16, TRUE},
        {"sound_only.wmv", 0, 1, 8000, 16, FALSE},
    };
    for (const Recording& recording : recordings) {
        WriteRecording(reader.Path(recording.name), recording);
        const std::vector<BYTE> bytes = ReadAll(reader.Path(recording.name));
        // Each recording goes into both folders with the same bytes, read back from the file the
        // writer made.
        header.Write(recording.name, bytes);
    }
    // Cut inside the data, as a recording that ended early leaves it: the
    // header is whole, the last packet is not.
    const std::vector<BYTE> whole = ReadAll(reader.Path("picture_pcm.wmv"));
    // Two thirds of the file keeps the header whole and stops inside the data.
    const std::vector<BYTE> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 2 / 3));
    reader.Write("cut.wmv", cut);
    header.Write("cut.wmv", cut);
}

void WriteAudioDataFileSeeds(const CSeedFolder& folder)
{
    struct Sound {
        const char* name;
        int format;
        double rate;
        int channels;
    };
    const Sound sounds[] = {
        {"float_stereo_48000.snd", kSampleFloat32, 48000, 2},
        {"int16_mono_44100.snd", kSampleInt16, 44100, 1},
        {"int24_stereo_22050.snd", kSampleInt24, 22050, 2},
        {"int8_mono_8000.snd", kSampleInt8, 8000, 1},
        {"int16_six_96000.snd", kSampleInt16, 96000, 6},
    };
    constexpr DWORD kFrames = 300;
    for (const Sound& sound : sounds) {
        const int bytes = AudioBytesPerSample(sound.format);
        std::vector<BYTE> samples;
        for (DWORD i = 0; i < kFrames * static_cast<DWORD>(sound.channels); ++i) {
            // Samples interleave channels, so i / channels is the frame index and every channel of
            // a frame gets the same value, at a quarter of full scale.
            const double v = std::sin(2 * M_PI * 440.0 * (i / sound.channels) / sound.rate) * 0.25;
            if (sound.format == kSampleFloat32) {
                const float f = static_cast<float>(v);
                // A float sample is stored as the four bytes of its in-memory form.
                const BYTE* p = reinterpret_cast<const BYTE*>(&f);
                samples.insert(samples.end(), p, p + 4);
            } else {
                // Full scale is 2^(8 * bytes - 1): a quarter of it peaks at 8192 for 16-bit and 32
                // for 8-bit; the bytes go out little-endian.
                const long long scaled = std::llround(v * static_cast<double>(1ll << (8 * bytes - 1)));
                for (int b = 0; b < bytes; ++b)
                    samples.push_back(static_cast<BYTE>(scaled >> (8 * b)));
            }
        }
        CAudioDataFile file;
        // Write takes the count of frames, not of samples, and any failing step stops the seed
        // writer.
        if (!file.Create(wxString(folder.Path(sound.name).string()), sound.format, sound.rate, sound.channels) ||
            !file.Write(samples.data(), kFrames) || !file.Close())
            Fail(std::string("cannot write the audio seed ") + sound.name);
    }
}

}  // namespace fuzzseeds
