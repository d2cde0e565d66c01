// Sample conversion, the byte ring and the audio data file: no sound server needed.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/common/temp_folder.h"
#include "recording/audio/audio_convert.h"
#include "recording/audio/audio_data_file.h"
#include "recording/audio/audio_recorder.h"
#include "recording/audio/audio_ring_buffer.h"

namespace {

// Each case builds its own mono converter from 32-bit float to the case's target format, so no
// case can inherit state from the one before. The 24-bit result is read back from its three bytes.
TEST(AudioFormatConvert, FloatToIntegerTable)
{
    struct Case {
        float in;
        int target;
        long expected;
    } cases[] = {
        {1.0f, kSampleInt16, 32767},     {-1.0f, kSampleInt16, -32767},   {0.5f, kSampleInt16, 16384},
        {1.0f, kSampleInt8, 127},        {-1.0f, kSampleInt8, -127},      {1.0f, kSampleInt24, 8388607},
        {-1.0f, kSampleInt24, -8388608}, {0.0f, kSampleInt24, 0},
        // Half-way values round to even: 0.5 * 127 = 63.5 -> 64, 0.5 * 32767 = 16383.5 -> 16384.
        {0.5f, kSampleInt8, 64},         {-0.5f, kSampleInt8, -64},       {-0.5f, kSampleInt16, -16384},
        // Beyond full scale is limited, never wrapped to the other sign.
        {1.5f, kSampleInt16, 32767},     {-1.5f, kSampleInt8, -128},
    };
    for (const Case& c : cases) {
        // The first argument is the most frames one call converts (see the pass-through test,
        // where 4 frames asked give 2), the second the channel count; only one frame is converted
        // here.
        CSampleFormatConvertor conv(4, 1, kSampleFloat32, c.target);
        ASSERT_TRUE(conv.Init());
        const void* out = nullptr;
        // Convert returns the frames it converted and sets out to the buffer holding them.
        ASSERT_EQ(conv.Convert(&c.in, 1, &out), 1);
        long got = 0;
        if (c.target == kSampleInt16)
            got = *static_cast<const int16_t*>(out);
        else if (c.target == kSampleInt8)
            got = *static_cast<const int8_t*>(out);
        else {
            auto b = static_cast<const uint8_t*>(out);
            // The three bytes are little-endian. Placing them in the top 24 bits of a 32-bit word
            // and shifting the signed value right by 8 carries the sign down. For example, bytes
            // 00 00 80 give 0x80000000, and the shift gives -8388608.
            got = static_cast<int32_t>((uint32_t(b[0]) << 8) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 24)) >> 8;
        }
        EXPECT_EQ(got, c.expected) << "input " << c.in << " format " << c.target;
    }
}

TEST(AudioFormatConvert, IntegerToFloatTable)
{
    int16_t s16[] = {32767, -32768, 0};
    int8_t s8[] = {127, -128};
    uint8_t s24[] = {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80};  // 8388607, -8388608
    const void* out = nullptr;

    CSampleFormatConvertor c16(3, 1, kSampleInt16, kSampleFloat32);
    ASSERT_TRUE(c16.Init());
    ASSERT_EQ(c16.Convert(s16, 3, &out), 3);
    const float* f = static_cast<const float*>(out);
    // Integers are divided by 2^15 here, so 32767 gives 32767/32768, which a float holds exactly,
    // and -32768 gives exactly -1.
    EXPECT_EQ(f[0], 0.999969482421875f);
    EXPECT_EQ(f[1], -1.0f);
    EXPECT_EQ(f[2], 0.0f);

    CSampleFormatConvertor c8(2, 1, kSampleInt8, kSampleFloat32);
    ASSERT_TRUE(c8.Init());
    c8.Convert(s8, 2, &out);
    f = static_cast<const float*>(out);
    // The 8-bit divisor is 128, so the most negative value maps to exactly -1.
    EXPECT_EQ(f[0], 127.0f / 128);
    EXPECT_EQ(f[1], -1.0f);

    CSampleFormatConvertor c24(2, 1, kSampleInt24, kSampleFloat32);
    ASSERT_TRUE(c24.Init());
    c24.Convert(s24, 2, &out);
    f = static_cast<const float*>(out);
    // The 24-bit divisor is 2^23; the top value lands just below 1.
    EXPECT_FLOAT_EQ(f[0], 8388607.0f / 8388608);
    EXPECT_EQ(f[1], -1.0f);
}

TEST(AudioFormatConvert, EqualFormatsPassThroughAndFramesAreLimited)
{
    float data[8] = {};
    CSampleFormatConvertor same(2, 2, kSampleFloat32, kSampleFloat32);
    ASSERT_TRUE(same.Init());
    const void* out = nullptr;
    EXPECT_EQ(same.Convert(data, 4, &out), 2);  // at most the maximum
    EXPECT_EQ(out, data);                       // the input itself
    // A converter with room for zero frames cannot be initialised.
    CSampleFormatConvertor empty(0, 2, kSampleFloat32, kSampleInt16);
    EXPECT_FALSE(empty.Init());
    // No conversion between these: refused rather than passed on unchanged.
    CSampleFormatConvertor int32(2, 2, kSampleInt32, kSampleFloat32);
    EXPECT_FALSE(int32.Init());
    CSampleFormatConvertor int16To8(2, 2, kSampleInt16, kSampleInt8);
    EXPECT_FALSE(int16To8.Init());
}

// A ratio of exactly 256 is accepted in either direction. 256001 against 1000 is 256.001 and is
// refused, and so is its inverse.
TEST(AudioRateConvert, RatioLimits)
{
    struct Case {
        double source, target;
        bool ok;
    } cases[] = {{44100, 44100 * 256.0, true}, {44100 * 256.0, 44100, true},
                 {1000, 256001, false},        {256001, 1000, false}, {48000, 44100, true}};
    for (const Case& c : cases) {
        // The last argument is the buffer size handed to the converter, here 2*2*64*300 = 76800.
        CSampleRateConvertor conv(64, 2, c.source, c.target, 2 * 2 * 64 * 300);
        // Init returns a TRUE-style value, so it is compared with TRUE to get a bool to match
        // against ok.
        EXPECT_EQ(conv.Init() == TRUE, c.ok) << c.source << " -> " << c.target;
    }
    // A buffer sized by a ratio out of range may be beyond any allocation:
    // the converter says no instead of failing to allocate.
    CSampleRateConvertor absurd(1024, 32, 4.0, 48000.0, std::numeric_limits<size_t>::max() / 2);
    EXPECT_FALSE(absurd.Init());
}

TEST(AudioRateConvert, KeepsStateAcrossBuffersAndKeepsTheTone)
{
    // 48000 -> 44100 in 1024-frame buffers, as a capture stream does.
    const int fpb = 1024, channels = 2;
    // The ratio 0.91875 turns each 1024-frame block into 940.8 frames. The size below is 2 *
    // rint(940.8) * 2 = 3764.
    const double ratio = 44100.0 / 48000;
    CSampleRateConvertor conv(fpb, channels, 48000, 44100,
                              static_cast<size_t>(channels * std::rint(ratio * fpb) * 2));
    ASSERT_TRUE(conv.Init());
    std::vector<float> in(fpb * channels), out;
    long produced = 0;
    for (int block = 0; block < 100; ++block) {
        for (int i = 0; i < fpb; ++i) {
            // Time comes from the absolute frame index, so the sine runs on unbroken from one
            // block to the next.
            double t = (block * fpb + i) / 48000.0;
            in[2 * i] = in[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000 * t));
        }
        const void* result = nullptr;
        int frames = conv.Convert(in.data(), fpb, &result);
        if (block > 0) {  // the first call also fills the filter's delay
            // 940.8 is not whole, so blocks come out a frame or so either side of it; a tolerance
            // of 2 covers that.
            EXPECT_NEAR(frames, ratio * fpb, 2.0);
        }
        const float* f = static_cast<const float*>(result);
        out.insert(out.end(), f, f + frames * channels);
        produced += frames;
    }
    // 100 blocks should give 100 * 1024 * 0.91875 = 94080 frames. The tolerance allows for frames
    // held in the filter's delay.
    EXPECT_NEAR(produced, 100 * fpb * ratio, 100);
    // The last second, taken as one signal, is a clean 1 kHz sine at 0.5:
    // a converter that restarted per buffer would spread energy elsewhere.
    std::vector<float> tail(out.end() - 44100 * channels, out.end());
    double energy = 0;
    // Only the left channel is summed, by stepping two samples at a time.
    for (size_t i = 0; i < tail.size(); i += 2)
        energy += tail[i] * tail[i];
    double rms = std::sqrt(energy / (tail.size() / 2));
    // A sine of amplitude 0.5 has an RMS of 0.5/√2 ≈ 0.354.
    EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.01);
    // This is a Goertzel filter tuned to 1000 Hz. Over 44100 samples at 44100 Hz the tone makes
    // exactly 1000 cycles, so it falls on the filter's frequency with no spreading.
    double k = 2 * std::cos(2 * M_PI * 1000 / 44100), s1 = 0, s2 = 0;
    for (size_t i = 0; i < tail.size(); i += 2) {
        double s = tail[i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // The Goertzel magnitude scaled by 2/N gives the sine's amplitude; leakage from a broken
    // signal would lower it.
    double amplitude = 2 * std::sqrt(s1 * s1 + s2 * s2 - k * s1 * s2) / 44100;
    EXPECT_NEAR(amplitude, 0.5, 0.01);
}

TEST(AudioRingBuffer, CapacityFillAndWrap)
{
    // The stereo 44100 Hz mixer block asks for 282240 bytes: 2^19 is given.
    CAudioRecorder recorder(44100);
    // The ring rounds this request up to a power of two. 2^18 = 262144 is too small for 282240, so
    // 2^19 = 524288 is used.
    EXPECT_EQ(recorder.GetBlockSize(), 282240u);
    auto ring = std::make_unique<CAudioRingBuffer>();
    ASSERT_TRUE(ring->Init(recorder.GetBlockSize()));
    EXPECT_EQ(ring->GetCapacity(), 1u << 19);

    std::vector<uint8_t> data(1u << 19), back(1u << 19);
    // The byte pattern i*7 is odd-stepped and so cycles through all 256 values, which makes a
    // shifted or repeated copy show up in the comparison.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    uint8_t byte = 0;
    EXPECT_EQ(ring->Read(&byte, 1), 0u);  // empty: nothing copied
    EXPECT_EQ(ring->Write(data.data(), data.size()), data.size());
    EXPECT_EQ(ring->GetBytesWaiting(), 1u << 19);
    EXPECT_EQ(ring->GetFreeSpace(), 0u);
    EXPECT_EQ(ring->Write(data.data(), 1), 0u);  // full
    EXPECT_EQ(ring->Read(back.data(), back.size()), back.size());
    EXPECT_EQ(back, data);
    EXPECT_EQ(ring->Read(back.data(), 1), 0u);
}

TEST(AudioRingBuffer, WrapsAcrossTheEndAndDropsWhatDoesNotFit)
{
    auto ring = std::make_unique<CAudioRingBuffer>();
    ASSERT_TRUE(ring->Init(5));  // rounds up to 8
    EXPECT_EQ(ring->GetCapacity(), 8u);
    uint8_t out[8];
    // Walk the indices round more than twice the capacity.
    uint8_t next = 0, expect = 0;
    // Each round moves 6 bytes through the 8-byte ring, so the start point moves 6 each time (0,
    // 6, 4, 2, ...). Most rounds then split across the end, and 60 bytes in all wrap the indices
    // several times.
    for (int round = 0; round < 10; ++round) {
        uint8_t in[6];
        for (uint8_t& b : in)
            b = next++;
        ASSERT_EQ(ring->Write(in, 6), 6u);
        ASSERT_EQ(ring->Read(out, 6), 6u);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(out[i], expect++);
    }
    uint8_t big[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(ring->Write(big, 12), 8u);  // the rest is dropped
    EXPECT_EQ(ring->Read(out, 12), 8u);
    // The last byte read being 8 shows that the first 8 bytes written are the ones kept.
    EXPECT_EQ(out[7], 8);
    ring->Flush();
    EXPECT_EQ(ring->GetBytesWaiting(), 0u);

    // Three-channel 8-bit frames: a full ring takes no part of a frame, so
    // what is read later starts on a frame boundary.
    auto frames = std::make_unique<CAudioRingBuffer>();
    // Sixteen bytes of storage with 3-byte frames: 15 bytes are five frames, leaving one byte
    // free.
    ASSERT_TRUE(frames->Init(16, 3));
    uint8_t fifteen[15];
    for (int i = 0; i < 15; ++i)
        fifteen[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(frames->Write(fifteen, 15), 15u);
    EXPECT_EQ(frames->Write(big, 3), 0u) << "one byte free: no room for a frame";
    // Four bytes asked are rounded down to one 3-byte frame. That frees four bytes, so the next
    // write takes only its first frame (1, 2, 3).
    EXPECT_EQ(frames->Read(out, 4), 3u) << "reads whole frames only";
    EXPECT_EQ(frames->Write(big, 12), 3u) << "four bytes free: one frame";
    uint8_t all[16];
    // The bytes read are 3..14 left from the first write, then 1, 2, 3 from the second; that is 15
    // bytes.
    EXPECT_EQ(frames->Read(all, 16), 15u);
    EXPECT_EQ(all[0], 3);
    EXPECT_EQ(all[11], 14);
    EXPECT_EQ(all[12], 1) << "the frame written last follows whole";

    auto none = std::make_unique<CAudioRingBuffer>();  // never initialised: no storage
    EXPECT_EQ(none->Write(big, 4), 0u);
    EXPECT_EQ(none->Read(out, 4), 0u);
}

// --- thread rules ----------------------------------------------------------

// Debug builds stop where an operation that belongs to one thread is called
// from another.
TEST(AudioThreadRules, OperationsOfTheOwnerOrUiThreadStopOnAnotherThread)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the thread rules are checked in debug builds";
#else
    // The threadsafe style re-executes the test binary for each death test, as needed when the
    // statement starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CPersistentAudioRecorder recorder(44100);
    // Each call runs on a fresh thread that is joined at once, so the operation is made off the
    // thread that created the recorder.
    auto elsewhere = [](auto&& call) { std::thread(call).join(); };
    // The dot in the pattern matches any character, such as an apostrophe.
    EXPECT_DEATH(elsewhere([&] { recorder.Pause(); }), "owner.s thread only");
    EXPECT_DEATH(elsewhere([&] { recorder.Stop(AudioStop::Now); }), "owner.s thread only");
    EXPECT_DEATH(elsewhere([] { GetAudioDeviceEnumerator(); }), "UI thread only");
    // What other threads may call.
    elsewhere([&] {
        EXPECT_EQ(recorder.GetPeakLevel(0), 0.0f);
        EXPECT_EQ(recorder.GetErrorCode(), S_OK);
        EXPECT_FALSE(recorder.IsRunning());
    });
#endif
}

// --- audio data file -------------------------------------------------------

class AudioDataFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wxString folder = GetPrivateTempFolder();
        ASSERT_FALSE(folder.empty());
        // The process id in the name keeps test processes that run at once from sharing a file.
        path_ = folder + wxString::Format("/datafile-%d.zkdf", static_cast<int>(getpid()));
    }
    // The result is ignored, so a test that never created the file still tears down.
    void TearDown() override { ::unlink(path_.utf8_str()); }
    std::vector<uint8_t> Bytes()
    {
        std::ifstream f(path_.ToStdString(), std::ios::binary);
        // The extra parentheses make this a vector built from two iterators rather than a function
        // declaration.
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    void WriteBytes(const std::vector<uint8_t>& bytes)
    {
        // The temporary stream truncates, writes and is closed at the end of the statement, so the
        // bytes are on disk before Open reads them.
        std::ofstream(path_.ToStdString(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    wxString path_;
};

TEST_F(AudioDataFileTest, HeaderBytesAndRoundTrip)
{
    // 1000 stereo frames. The cast wraps values past the int16 range, spreading samples over both
    // signs.
    std::vector<int16_t> frames(2 * 1000);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<int16_t>(i * 37 - 20000);
    {
        // The file is closed when this block ends, so the header and all data are in place before
        // the bytes are read.
        CAudioDataFile file;
        ASSERT_TRUE(file.Create(path_, kSampleInt16, 44100.0, 2));
        ASSERT_TRUE(file.Write(frames.data(), 600));
        // Write counts frames: 600 from the start, then 400 starting at sample 1200 (frame 600),
        // which covers all 1000.
        ASSERT_TRUE(file.Write(frames.data() + 1200, 400));
    }
    std::vector<uint8_t> bytes = Bytes();
    // The header is 32 bytes, followed by 1000 frames × 2 channels × 2 bytes.
    ASSERT_EQ(bytes.size(), 32u + 4 * 1000);
    const uint8_t expected[32] = {'Z', 'K', 'D', 'F', 1, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0,
                                  2,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x88, 0xE5, 0x40};
    EXPECT_EQ(0, std::memcmp(bytes.data(), expected, 32));

    CAudioDataFile reader;
    ASSERT_TRUE(reader.Open(path_));
    // The header stores 8 for a file created as kSampleInt16.
    EXPECT_EQ(reader.GetHeader().sampleFormat, 8u);
    EXPECT_EQ(reader.GetHeader().channels, 2u);
    EXPECT_EQ(reader.GetHeader().sampleRate, 44100.0);
    // There is room for 1100 frames, so the second read can ask past the 1000 in the file.
    std::vector<int16_t> back(2 * 1100);
    EXPECT_EQ(reader.Read(back.data(), 700), 700u);
    // 700 frames are already read, so of the 400 asked only 300 remain.
    EXPECT_EQ(reader.Read(back.data() + 1400, 400), 300u);  // only what is left
    EXPECT_EQ(reader.Read(back.data(), 1), 0u);
    // The extra 100 frames are trimmed before the whole buffer is compared with what was written.
    back.resize(2000);
    EXPECT_EQ(back, frames);
}

TEST_F(AudioDataFileTest, DamagedHeadersAreRefused)
{
    {
        CAudioDataFile file;
        ASSERT_TRUE(file.Create(path_, kSampleFloat32, 48000.0, 2));
        float frame[2] = {0.25f, -0.25f};
        ASSERT_TRUE(file.Write(frame, 1));
    }
    const std::vector<uint8_t> good = Bytes();
    // Every damaged header is a copy of the valid file with one field overwritten, so each case
    // tests one rule alone.
    auto patched = [&](size_t offset, std::vector<uint8_t> value) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[offset], value.data(), value.size());
        return b;
    };
    // The rate is copied into offset 24 as the eight bytes of a host double.
    auto withRate = [](std::vector<uint8_t> b, double r) {
        std::memcpy(&b[24], &r, 8);
        return b;
    };
    auto rate = [&](double r) { return withRate(good, r); };
    // 32 channels at offset 16 serve as a valid base for rates that are refused only together with
    // many channels.
    const std::vector<uint8_t> channels32 = patched(16, {32, 0, 0, 0});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"magic byte 0", patched(0, {'z'})},
        {"magic byte 3", patched(3, {'G'})},
        {"version 0", patched(4, {0, 0, 0, 0})},
        {"version 2", patched(4, {2, 0, 0, 0})},
        {"not interleaved", patched(12, {0, 0, 0, 0})},
        {"interleaved flag 2", patched(12, {2, 0, 0, 0})},
        {"reserved field set", patched(20, {1, 0, 0, 0})},
        {"32-bit integer samples", patched(8, {2, 0, 0, 0})},
        {"no channels", patched(16, {0, 0, 0, 0})},
        {"absurd channel count", patched(16, {0, 0, 0, 0x40})},
        {"unknown format", patched(8, {3, 0, 0, 0})},
        {"non-interleaved bit kept", patched(8, {1, 0, 0, 0x80})},
        {"zero rate", rate(0.0)},
        {"negative rate", rate(-44100.0)},
        {"NaN rate", rate(std::numeric_limits<double>::quiet_NaN())},
        {"infinite rate", rate(std::numeric_limits<double>::infinity())},
        // Rates no sound device runs at; playback would size its buffers by them.
        {"rate 1e-300", rate(1e-300)},
        {"rate 1e-10 with 32 channels", withRate(channels32, 1e-10)},
        {"4 Hz with 32 channels", withRate(channels32, 4.0)},
        {"rate below 1000 Hz", rate(999.0)},
        {"rate above 768000 Hz", rate(768001.0)},
        {"cut inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 31)},
        {"empty file", {}},
    };
    for (const Case& c : cases) {
        WriteBytes(c.bytes);
        CAudioDataFile file;
        EXPECT_FALSE(file.Open(path_)) << c.what;
        uint8_t sink[8];
        // A file whose Open failed reads nothing.
        EXPECT_EQ(file.Read(sink, 1), 0u) << c.what;
    }
    // 1000 Hz, and 768000 Hz with 32 channels, still open, so both rate limits are inclusive; 999
    // and 768001 are refused above.
    for (const std::vector<uint8_t>& edge : {rate(1000.0), withRate(channels32, 768000.0), good}) {
        WriteBytes(edge);
        CAudioDataFile file;
        EXPECT_TRUE(file.Open(path_));
    }
    CAudioDataFile missing;
    // A path that does not exist fails to open.
    EXPECT_FALSE(missing.Open(path_ + ".missing"));
}

}  // namespace
