#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/media/media_types.h"
#include "recording/wmv/capture_buffer.h"
#include "recording/wmv/wmv_container.h"
#include "wmv_test_support.h"

using namespace wmvtest;

namespace {

DWORD DescriptorDword(const std::map<std::u16string, Descriptor>& d, const std::u16string& name, int* type)
{
    auto it = d.find(name);
    if (it == d.end()) {
        *type = -1;
        return 0;
    }
    *type = it->second.type;
    DWORD v = 0;
    for (size_t i = 0; i < it->second.value.size() && i < 4; ++i)
        v |= DWORD(it->second.value[i]) << (8 * i);
    return v;
}

bool FileExists(const std::string& p) { return std::filesystem::exists(p); }

}  // namespace

// Recordings written through the container and read back: streams, sizes,
// header attributes, duration, picture fidelity, key frames and sound start.
TEST(WmvWriter, RoundTrip)
{
    struct Row {
        int width, height, frames;
        WORD channels;
    } rows[] = {{320, 240, 30, 2}, {1366, 768, 12, 1}, {1002, 602, 20, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.width << "x" << r.height << " channels " << r.channels);
        TempDir dir;
        std::string path = dir.File("rec.wmv");
        RecordingSpec spec;
        spec.width = r.width;
        spec.height = r.height;
        spec.frames = r.frames;
        spec.channels = r.channels;
        spec.cleanPoints = {0, 7};
        HRESULT hr = -1;
        ASSERT_EQ(WriteRecording(path, spec, &hr), "");
        EXPECT_EQ(hr, S_OK);

        FileInfo info = Probe(path);
        ASSERT_TRUE(info.opened);
        ASSERT_EQ(info.streams.size(), r.channels ? 2u : 1u);
        EXPECT_EQ(info.streams[0].type, "video");
        EXPECT_EQ(info.streams[0].codec, "wmv2");
        EXPECT_EQ(info.streams[0].width, r.width);
        EXPECT_EQ(info.streams[0].height, r.height);
        if (r.channels) {
            EXPECT_EQ(info.streams[1].type, "audio");
            EXPECT_EQ(info.streams[1].codec, "pcm_s16le");
            EXPECT_EQ(info.streams[1].sampleRate, 44100);
            EXPECT_EQ(info.streams[1].channels, r.channels);
            EXPECT_NEAR(info.firstAudioSeconds, 0.0, 1e-9);
        }
        EXPECT_NEAR(info.firstVideoSeconds, 0.0, 1e-9);
        EXPECT_EQ(info.videoPackets, r.frames);
        // Last frame at (frames - 1) x 50 ms and shown for one interval.
        EXPECT_NEAR(info.durationSeconds, r.frames * 0.05, 0.05);
        ASSERT_GE(info.keyFrameTimes.size(), 2u);
        EXPECT_NEAR(info.keyFrameTimes[0], 0.0, 1e-6);
        EXPECT_NE(std::find_if(info.keyFrameTimes.begin(), info.keyFrameTimes.end(),
                               [](double t) { return std::fabs(t - 0.35) < 1e-6; }),
                  info.keyFrameTimes.end());

        auto desc = ReadDescriptors(path);
        int type = 0;
        EXPECT_EQ(DescriptorDword(desc, u"WM/VideoWidth", &type), DWORD(r.width));
        EXPECT_EQ(type, 3);  // DWORD
        EXPECT_EQ(DescriptorDword(desc, u"WM/VideoHeight", &type), DWORD(r.height));
        EXPECT_EQ(type, 3);
        EXPECT_EQ(desc.count(u"Vantyra/HeaderReserve"), 0u);
        auto names = ReadStreamNames(path);
        EXPECT_EQ(names[1], u"Video Stream");

        std::vector<BYTE> rgb;
        int w = 0, h = 0;
        ASSERT_TRUE(DecodeFrameAt(path, 0.25, &rgb, &w, &h));
        ASSERT_EQ(w, r.width);
        EXPECT_GT(Psnr(rgb, ExpectedRgb(r.width, r.height, 5)), 30.0);

        int status = -1;
        std::string probe = RunCommand("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '" + path + "'", &status);
        EXPECT_EQ(status, 0) << probe;
        EXPECT_NE(probe.find("wmv2," + std::to_string(r.width) + "," + std::to_string(r.height)), std::string::npos) << probe;
    }
}

// Odd sizes never reach the writer from the engine, which rounds its capture
// rectangle up to even sizes first; given one anyway the start fails cleanly.
TEST(WmvWriter, OddFrameSizeIsRefusedCleanly)
{
    TempDir dir;
    RecordingSpec spec;
    spec.width = 1001;
    spec.height = 601;
    HRESULT hr = 0;
    EXPECT_EQ(WriteRecording(dir.File("odd.wmv"), spec, &hr), "BeginWriting failed: Invalid Output Format!");
    EXPECT_EQ(hr, media::NS_E_INVALID_OUTPUT_FORMAT);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(WmvWriter, VideoBitRateAndConnectionNames)
{
    TempDir dir;
    std::string path = dir.File("hd.wmv");
    CWmvContainer container;
    CCaptureBuffer* frame = nullptr;
    ASSERT_EQ(CCaptureBuffer::Create(1920, 1080, &frame), S_OK);
    BYTE* bits = nullptr;
    frame->GetBuffer(&bits);
    PaintFrame(bits, 1920, 1080, frame->GetStride(), 0);
    media::WAVEFORMATEX pcm = BuildPcmFormat(16, 44100, 2);
    ASSERT_TRUE(container.InitWriter(frame->GetHeader(), wxString::FromUTF8(path), 50, 25, 50, 3, &pcm, FALSE))
        << container.GetErrorText();
    EXPECT_EQ(*container.GetVideoConnectionName(), "Vantyra1");
    EXPECT_EQ(*container.GetAudioConnectionName(), "Vantyra2");
    EXPECT_EQ(container.GetVideoInputNumber(), 0u);
    EXPECT_EQ(container.GetAudioInputNumber(), 1u);
    EXPECT_TRUE(container.WriteVideoSample(0, media::WM_SF_CLEANPOINT, frame));
    container.Close();
    frame->Release();
    std::map<int, DWORD> rates;
    ReadStreamNames(path, &rates);
    EXPECT_EQ(rates[1], 39814144u);  // 24 x 1080 x 1920 / 25 x 20 + 1024
}

// Compressed sound: the first matching encoder format is taken, and the
// encoder's start-up delay does not push the picture away from zero.
TEST(WmvWriter, CompressedAudioStartsWithThePicture)
{
    struct Row {
        WORD channels;
        DWORD rate;
        const char* codec;
    } rows[] = {{1, 44100, "wmav2"}, {2, 44100, "wmav2"}, {2, 11025, "pcm_s16le"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.channels << " ch " << r.rate);
        TempDir dir;
        std::string path = dir.File("c.wmv");
        RecordingSpec spec;
        spec.frames = 40;
        spec.channels = r.channels;
        spec.rate = r.rate;
        spec.compressAudio = TRUE;
        ASSERT_EQ(WriteRecording(path, spec), "");
        FileInfo info = Probe(path);
        ASSERT_EQ(info.streams.size(), 2u);
        EXPECT_EQ(info.streams[1].codec, r.codec);
        EXPECT_EQ(info.streams[1].sampleRate, int(r.rate));
        EXPECT_NEAR(info.firstVideoSeconds, 0.0, 1e-9);
        EXPECT_NEAR(info.firstAudioSeconds, 0.0, 1e-9);
        EXPECT_NEAR(info.durationSeconds, 2.0, 0.1);
        auto names = ReadStreamNames(path);
        if (std::string(r.codec) == "wmav2") {
            EXPECT_EQ(names[2], u"Audio Stream");
        }
        std::vector<int16_t> samples;
        int rate = 0, channels = 0;
        ASSERT_TRUE(DecodeAudio(path, &samples, &rate, &channels));
        EXPECT_NEAR(double(samples.size()) / channels / rate, 2.0, 0.1);
    }
}

TEST(WmvWriter, SoundOnlyRecording)
{
    TempDir dir;
    std::string path = dir.File("s.wmv");
    RecordingSpec spec;
    spec.frames = 0;
    spec.channels = 1;
    ASSERT_EQ(WriteRecording(path, spec), "");
    FileInfo info = Probe(path);
    ASSERT_EQ(info.streams.size(), 1u);
    EXPECT_EQ(info.streams[0].codec, "pcm_s16le");
    EXPECT_EQ(ReadDescriptors(path).count(u"WM/VideoWidth"), 0u);
}

TEST(WmvWriter, BadPathFailsWithoutCreatingAnything)
{
    TempDir dir;
    struct Row {
        std::string path;
        HRESULT hr;
        const char* text;
    } rows[] = {
        {dir.File("missing/rec.wmv"), media::NS_E_FILE_OPEN_FAILED, "Failed to set output filename!"},
        {dir.path(), media::NS_E_FILE_OPEN_FAILED, "Failed to set output filename!"},
        {"", E_INVALIDARG, "Failed to convert output file name to wide character string!"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        HRESULT hr = 0;
        EXPECT_EQ(WriteRecording(r.path, RecordingSpec{}, &hr), r.text);
        EXPECT_EQ(hr, r.hr);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A small file system that fills up: at the start the output is refused and
// nothing is left or replaced; during a recording the failure is reported
// with the writer's text and the part already written stays readable.
class FullDiskTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (::mount("tmpfs", m_dir.path().c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_FAIL() << "cannot mount a 1 MiB tmpfs on " << m_dir.path() << " (needs root): " << std::strerror(errno);
        m_mounted = true;
    }
    void TearDown() override
    {
        if (m_mounted)
            ::umount2(m_dir.path().c_str(), MNT_DETACH);
    }
    void FillUp(size_t leave)
    {
        std::ofstream f(m_dir.File("filler"), std::ios::binary);
        std::vector<char> block(4096, 'x');
        for (;;) {
            std::error_code ec;
            auto space = std::filesystem::space(m_dir.path(), ec);
            if (ec || space.available <= leave)
                break;
            f.write(block.data(), std::streamsize(block.size()));
            f.flush();
            if (!f)
                break;
        }
    }
    TempDir m_dir;
    bool m_mounted = false;
};

TEST_F(FullDiskTest, StartOnAFullDiskLeavesNoFileAndKeepsTheOldOne)
{
    std::string old = m_dir.File("keep.wmv");
    std::ofstream(old) << "an earlier recording";
    FillUp(0);
    HRESULT hr = 0;
    std::string text = WriteRecording(old, RecordingSpec{}, &hr);
    EXPECT_EQ(text, "BeginWriting failed: An unexpected internal error was detected!");
    EXPECT_EQ(hr, media::NS_E_FILE_WRITE);
    std::ifstream in(old);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "an earlier recording");
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(m_dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "keep.wmv"}));
}

TEST_F(FullDiskTest, DiskFillingUpDuringARecording)
{
    FillUp(400 * 1024);
    std::string path = m_dir.File("rec.wmv");
    RecordingSpec spec;
    spec.width = 640;
    spec.height = 480;
    spec.frames = 3000;
    spec.channels = 2;
    HRESULT hr = 0;
    EXPECT_EQ(WriteRecording(path, spec, &hr), "WMRiter: Error writing to a file!");
    EXPECT_EQ(hr, media::NS_E_FILE_WRITE);
    ASSERT_TRUE(FileExists(path));
    FileInfo info = Probe(path);
    ASSERT_TRUE(info.opened);
    EXPECT_GT(info.videoPackets, 3);
    EXPECT_LT(info.videoPackets, 3000);
    EXPECT_GT(info.durationSeconds, 0.1);
    std::vector<BYTE> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(DecodeFrameAt(path, 0.1, &rgb, &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_GT(Psnr(rgb, ExpectedRgb(640, 480, 2)), 30.0);
    int status = -1;
    RunCommand("ffprobe -v error -show_format '" + path + "' >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0);
}
