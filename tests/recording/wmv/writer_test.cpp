#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/media/asf_header.h"
#include "platform/media/asf_writer.h"
#include "platform/media/media_types.h"
#include "platform/media/picture_converter.h"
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
    ASSERT_TRUE(ToolAvailable("ffprobe"));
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
    ASSERT_EQ(container.PublishOutputFile(wxString::FromUTF8(path), media::OutputNameClash::Refuse), S_OK);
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

// Compressed sound: the first encoder format that matches and that the
// encoder can take the input for is taken, else the sound is stored as it
// comes. The encoder's start-up delay does not push the picture away from
// zero: the sound's priming samples (one 2048-sample block) lie just before it.
TEST(WmvWriter, CompressedAudioStartsWithThePicture)
{
    struct Row {
        WORD channels;
        DWORD rate;
        WORD bits;
        const char* codec;
        double firstAudio;
    } rows[] = {{1, 44100, 16, "wmav2", -0.046},
                {2, 44100, 16, "wmav2", -0.046},
                {2, 11025, 16, "pcm_s16le", 0.0},  // no format at that rate
                {1, 44100, 8, "pcm_u8", 0.0}};     // the encoder takes 16-bit samples only
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.channels << " ch " << r.rate << " Hz " << r.bits << " bits");
        TempDir dir;
        std::string path = dir.File("c.wmv");
        RecordingSpec spec;
        spec.frames = 40;
        spec.channels = r.channels;
        spec.rate = r.rate;
        spec.bits = r.bits;
        spec.compressAudio = TRUE;
        ASSERT_EQ(WriteRecording(path, spec), "");
        FileInfo info = Probe(path);
        ASSERT_EQ(info.streams.size(), 2u);
        EXPECT_EQ(info.streams[1].codec, r.codec);
        EXPECT_EQ(info.streams[1].sampleRate, int(r.rate));
        EXPECT_NEAR(info.firstVideoSeconds, 0.0, 1e-9);
        EXPECT_NEAR(info.firstAudioSeconds, r.firstAudio, 1e-9);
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

// A tone that starts sharply at 1.0 s is heard at 1.0 s in the written file,
// measured against the file's own timing with the picture's first frame at
// 0: stored sound to within the file's 1 ms clock, compressed sound within a
// fraction of a frame interval.
TEST(WmvWriter, SoundStaysInStepWithThePicture)
{
    struct Row {
        BOOL compress;
        WORD channels;
        const char* codec;
        double tolerance;
    } rows[] = {{FALSE, 2, "pcm_s16le", 0.0015}, {TRUE, 2, "wmav2", 0.010}, {TRUE, 1, "wmav2", 0.010}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.codec << " " << r.channels << " ch");
        TempDir dir;
        std::string path = dir.File("sync.wmv");
        RecordingSpec spec;
        spec.frames = 40;
        spec.channels = r.channels;
        spec.compressAudio = r.compress;
        spec.toneStartSeconds = 1.0;
        ASSERT_EQ(WriteRecording(path, spec), "");
        FileInfo info = Probe(path);
        ASSERT_EQ(info.streams.size(), 2u);
        ASSERT_EQ(info.streams[1].codec, r.codec);
        EXPECT_NEAR(info.firstVideoSeconds, 0.0, 1e-9);
        EXPECT_NEAR(FirstLoudSampleSeconds(path, 4000), 1.0, r.tolerance);
    }
}

// Frames come when the work thread gets to them, not on a grid. With a
// clean point only on the first frame, the writer still keeps every gap
// between key frames within the configured spacing (3 s).
TEST(WmvWriter, KeyFramesNeverFurtherApartThanTheSpacing)
{
    TempDir dir;
    std::string path = dir.File("long.wmv");
    RecordingSpec spec;
    spec.width = 160;
    spec.height = 120;
    // About 8.5 s: gaps of 30 to 130 ms in a fixed uneven pattern, one stall of 400 ms.
    const int gapsMs[] = {50, 70, 30, 130, 50, 90, 40, 60, 110, 35};
    ULONGLONG t = 0;
    for (int i = 0; t < 85000000; ++i) {
        spec.frameTimes.push_back(t);
        t += ULONGLONG(i == 100 ? 400 : gapsMs[i % 10]) * 10000;
    }
    spec.cleanPoints = {0};
    ASSERT_EQ(WriteRecording(path, spec), "");
    FileInfo info = Probe(path);
    ASSERT_EQ(info.videoPackets, int(spec.frameTimes.size()));
    ASSERT_FALSE(info.keyFrameTimes.empty());
    EXPECT_EQ(info.keyFrameTimes.front(), 0.0);
    double previous = 0;
    for (double k : info.keyFrameTimes) {
        EXPECT_LE(k - previous, 3.0) << "key frames at " << previous << " and " << k;
        previous = k;
    }
    EXPECT_LE(double(spec.frameTimes.back()) / 1e7 - previous, 3.0) << "no key frame after " << previous;
    EXPECT_GE(info.keyFrameTimes.size(), 3u);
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

// The header is completed in the file that was written, through the
// writer's own descriptor: a file moved or deleted before the end still
// ends well, and a file put under its name meanwhile is left as it was.
TEST(WmvWriter, HeaderIsCompletedInTheWrittenFileWhereverItIs)
{
    enum class Change { Moved, Deleted, Replaced };
    for (Change change : {Change::Moved, Change::Deleted, Change::Replaced}) {
        SCOPED_TRACE(testing::Message() << "change " << int(change));
        TempDir dir;
        const std::string path = dir.File("rec.wmv"), moved = dir.File("moved.wmv"), other = dir.File("other.wmv");
        RecordingSpec otherSpec;
        otherSpec.width = 640;
        otherSpec.height = 480;
        otherSpec.frames = 4;
        ASSERT_EQ(WriteRecording(other, otherSpec), "");
        const std::vector<char> otherBytes = ReadAll(other);

        RecordingSpec spec;
        spec.channels = 1;
        spec.beforeClose = [&] {
            if (change == Change::Moved) {
                std::filesystem::rename(path, moved);
            } else if (change == Change::Deleted) {
                std::filesystem::remove(path);
            } else {
                std::filesystem::copy_file(other, moved);
                std::filesystem::rename(moved, path);
            }
        };
        HRESULT hr = -1;
        EXPECT_EQ(WriteRecording(path, spec, &hr), "");
        EXPECT_EQ(hr, S_OK);
        if (change == Change::Moved) {
            EXPECT_FALSE(FileExists(path));
            auto desc = ReadDescriptors(moved);
            int type = 0;
            EXPECT_EQ(DescriptorDword(desc, u"WM/VideoWidth", &type), 320u);
            EXPECT_EQ(type, 3);
            EXPECT_EQ(desc.count(u"Vantyra/HeaderReserve"), 0u);
            EXPECT_EQ(ReadStreamNames(moved)[1], u"Video Stream");
            EXPECT_EQ(Probe(moved).videoPackets, 20);
        } else if (change == Change::Deleted) {
            EXPECT_FALSE(FileExists(path));
        } else {
            EXPECT_TRUE(ReadAll(path) == otherBytes) << "another file under the recording's name was changed";
        }
    }
}

// The file is written under another name and takes its own only when
// published, and then over nothing unless asked: a writer ended before
// that leaves nothing behind and nothing changed.
TEST(WmvWriter, TheFileTakesItsNameOnlyWhenPublishedAndReplacesOnlyWhenAsked)
{
    enum class Held { Free, ByFile, ByLink };
    struct Row {
        const char* what;
        Held held;
        bool publish;
        media::OutputNameClash clash;
        HRESULT result;
        bool recordingHasTheName;
    } rows[] = {
        {"a free name", Held::Free, true, media::OutputNameClash::Refuse, S_OK, true},
        {"a name held by a file", Held::ByFile, true, media::OutputNameClash::Refuse, media::E_FILE_EXISTS, false},
        {"a name held by a link", Held::ByLink, true, media::OutputNameClash::Refuse, media::E_FILE_EXISTS, false},
        {"a file the user agreed to replace", Held::ByFile, true, media::OutputNameClash::Replace, S_OK, true},
        {"never published, a file at the name", Held::ByFile, false, media::OutputNameClash::Refuse, S_OK, false},
        {"never published, a free name", Held::Free, false, media::OutputNameClash::Refuse, S_OK, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TempDir dir;
        const std::string path = dir.File("rec.wmv"), target = dir.File("target.txt");
        std::vector<std::string> expected;
        if (r.held == Held::ByFile) {
            std::ofstream(path) << "an earlier recording";
        } else if (r.held == Held::ByLink) {
            std::ofstream(target) << "not a recording";
            std::filesystem::create_symlink(target, path);
            expected.push_back("target.txt");
        }
        if (r.held != Held::Free || r.recordingHasTheName)
            expected.push_back("rec.wmv");
        RecordingSpec spec;
        spec.publish = false;
        HRESULT published = S_OK;
        spec.afterStart = [&](CWmvContainer& container) {
            if (r.publish)
                published = container.PublishOutputFile(wxString::FromUTF8(path), r.clash);
        };
        const std::string text = WriteRecording(path, spec);
        EXPECT_EQ(published, r.result);
        if (r.recordingHasTheName) {
            EXPECT_EQ(text, "");
            EXPECT_EQ(Probe(path).videoPackets, 20);
        } else if (r.held == Held::ByFile) {
            EXPECT_EQ(ReadAll(path), (std::vector<char>{'a', 'n', ' ', 'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'r', 'e', 'c',
                                                       'o', 'r', 'd', 'i', 'n', 'g'}));
        } else if (r.held == Held::ByLink) {
            EXPECT_TRUE(std::filesystem::is_symlink(path));
            EXPECT_EQ(ReadAll(target).size(), 15u);
        }
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << "a file was left behind or removed";
    }
}

// A file whose writer is killed (or whose machine stops) is a whole file
// that tells its length to within the two seconds between the refreshes
// of its header, however long it was written.
TEST(WmvWriter, AFileStillBeingWrittenTellsItsLength)
{
    TempDir dir;
    const std::string path = dir.File("live.wmv");
    struct Moment {
        int frames;  // written when the writer stops
        std::string copy;
    };
    const std::vector<Moment> moments{{3, dir.File("at-0.1s.wmv")}, {61, dir.File("at-3s.wmv")},
                                      {201, dir.File("at-10s.wmv")}};
    RecordingSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.channels = 2;
    spec.frames = 201;
    // What is on disk at these moments is what a writer killed then leaves.
    int written = 0;
    spec.afterFrame = [&] {
        ++written;
        for (const Moment& m : moments)
            if (m.frames == written)
                std::filesystem::copy_file(path, m.copy);
    };
    ASSERT_EQ(WriteRecording(path, spec), "");
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.copy);
        const double length = (m.frames - 1) * 0.05;
        const HeaderCounts counts = ReadHeaderCounts(m.copy);
        ASSERT_TRUE(counts.ok);
        EXPECT_NEAR(counts.Seconds(), length, 2.0 + 0.1) << "the header's length";
        // The counts agree with each other and with what is on disk.
        EXPECT_EQ(counts.fileSize, counts.headerSize + 50 + counts.packets * counts.packetSize);
        EXPECT_LE(counts.fileSize, ReadAll(m.copy).size());
        EXPECT_EQ(counts.dataObjectPackets, counts.packets);
        int type = 0;
        EXPECT_EQ(DescriptorDword(ReadDescriptors(m.copy), u"WM/VideoWidth", &type), 320u);
        EXPECT_EQ(type, 3);
        const FileInfo info = Probe(m.copy);
        EXPECT_TRUE(info.opened);
        // Past the first refresh the pictures are on disk too.
        if (length > 2) {
            const std::vector<double> times = VideoPacketTimes(m.copy);
            ASSERT_FALSE(times.empty());
            EXPECT_NEAR(times.back(), length, 2.0 + 0.1) << "the pictures that can be read";
        }
    }
}

// Readers trust the header's length only while its file size lies within
// a twentieth of the file's real size (libavformat's rule; past it they
// guess the length from the bit rate, far too short). So a writer killed at
// any moment leaves a header whose sizes describe the bytes on disk, and a
// length that readers take and that lies within the two seconds between
// refreshes of the last picture they can read. Every packet on disk is
// sent at a time within what has been written, in order, also the first
// one of compressed sound, whose priming samples come before the picture.
TEST(WmvWriter, AFileKilledAtAnyMomentHasAHeaderReadersTrust)
{
    for (const BOOL compressAudio : {FALSE, TRUE}) {
        SCOPED_TRACE(compressAudio ? "compressed sound" : "stored sound");
        TempDir dir;
        const std::string path = dir.File("live.wmv");
        RecordingSpec spec;
        spec.width = 320;
        spec.height = 240;
        spec.channels = 2;
        spec.compressAudio = compressAudio;
        spec.frames = 241;
        int written = 0, read = 0;
        std::vector<std::string> faults;
        // Between two samples the file is what a writer killed then leaves:
        // after every frame its sizes and its packets' send times, after
        // every half second what readers take.
        spec.afterFrame = [&] {
            ++written;
            // Frames at 50 ms apart, the sound written up to the next one.
            const double writtenSeconds = written * 0.05;
            const double onDisk = double(std::filesystem::file_size(path));
            const HeaderCounts counts = ReadHeaderCounts(path);
            const std::vector<uint32_t> sent = PacketSendTimes(path);
            std::ostringstream moment;
            moment << "after " << written << " frames: " << onDisk << " bytes on disk, the header says "
                   << counts.fileSize << " (data object " << counts.dataObjectSize << "), a length of "
                   << counts.Seconds() << " s, packets sent at";
            for (uint32_t ms : sent)
                moment << " " << ms;
            if (!counts.ok ||
                std::abs(onDisk - double(counts.fileSize)) >= std::min(onDisk, double(counts.fileSize)) / 20 ||
                counts.dataObjectSize != counts.fileSize - counts.headerSize || counts.Seconds() < 0 ||
                counts.Seconds() > writtenSeconds + 0.1 || sent.size() != counts.packets ||
                !std::is_sorted(sent.begin(), sent.end()) ||
                (!sent.empty() && sent.back() > writtenSeconds * 1000 + 100)) {
                faults.push_back(moment.str());
                return;
            }
            if (written % 10 != 0)
                return;
            ++read;
            const std::vector<double> times = VideoPacketTimes(path);
            const double length = Probe(path).durationSeconds;
            if (times.empty() || std::abs(length - times.back()) > 2.1) {
                moment << ", length " << length << " s, last picture at " << (times.empty() ? -1 : times.back())
                       << " s";
                faults.push_back(moment.str());
            }
        };
        ASSERT_EQ(WriteRecording(path, spec), "");
        EXPECT_EQ(read, 24);
        EXPECT_TRUE(faults.empty()) << faults.size() << " moments, the first: " << faults.front();
        // The finished file too.
        const std::vector<uint32_t> sent = PacketSendTimes(path);
        ASSERT_FALSE(sent.empty());
        EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end()));
        EXPECT_LE(sent.back(), 12100u);
    }
}

// After a failed finish the sizes are rebuilt from the packets on disk. The
// bytes after the last packet are no packets even when they fill whole
// packet slots, as the index of a long recording does.
TEST(WmvWriter, RecountAfterAFailedFinishStopsAtTheLastPacket)
{
    TempDir dir;
    std::string path = dir.File("r.wmv");
    RecordingSpec spec;
    spec.channels = 1;
    ASSERT_EQ(WriteRecording(path, spec), "");
    const FileInfo before = Probe(path);
    std::vector<char> bytes = ReadAll(path);
    auto le = [&](size_t at, int n) {
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + size_t(i)]);
        return v;
    };
    const size_t headerSize = le(16, 8), dataSize = le(headerSize + 16, 8);
    const uint64_t packets = le(headerSize + 40, 8);
    ASSERT_GT(packets, 10u);
    // The data, then a simple index of 1200 entries (about 7 KB, over two packets).
    bytes.resize(headerSize + dataSize);
    const unsigned char indexId[16] = {0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11,
                                       0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB};
    const uint32_t entries = 1200;
    std::vector<unsigned char> index(indexId, indexId + 16);
    auto put = [&](uint64_t v, int n) {
        for (int i = 0; i < n; ++i, v >>= 8)
            index.push_back(static_cast<unsigned char>(v));
    };
    put(56 + 6 * entries, 8);
    index.insert(index.end(), 16, 0);  // file id
    put(10000000, 8);                  // one entry a second
    put(3, 4);
    put(entries, 4);
    for (uint32_t i = 0; i < entries; ++i) {
        put(i * 3, 4);
        put(1 + i % 3, 2);
    }
    bytes.insert(bytes.end(), index.begin(), index.end());
    WriteAll(path, bytes);

    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    media::asf::HeaderFix fix;
    fix.recount = true;
    EXPECT_EQ(media::asf::CompleteHeader(fd, fix), S_OK);
    ::close(fd);
    bytes = ReadAll(path);
    EXPECT_EQ(bytes.size(), headerSize + dataSize);
    EXPECT_EQ(le(headerSize + 40, 8), packets);
    const FileInfo after = Probe(path);
    EXPECT_EQ(after.videoPackets, before.videoPackets);
    EXPECT_NEAR(after.durationSeconds, before.durationSeconds, 0.06);
}

// The room kept in the header for completing it grows with what is added:
// streams with long names end with their names and DWORD attributes too.
TEST(AsfWriter, HeaderRoomFitsLongStreamNames)
{
    for (size_t length : {size_t(0), size_t(12), size_t(3000)}) {
        SCOPED_TRACE(testing::Message() << "name of " << length);
        TempDir dir;
        std::string path = dir.File("n.wmv");
        CCaptureBuffer* frame = nullptr;
        ASSERT_EQ(CCaptureBuffer::Create(160, 120, &frame), S_OK);
        CMediaInput input;
        ASSERT_EQ(BuildVideoMediaType(&input, frame->GetHeader(), 50), S_OK);

        media::CWMCodecInfo codecs;
        media::CWMStreamConfig video;
        ASSERT_EQ(codecs.GetCodecFormat(media::WMMEDIATYPE_Video, 0, 0, &video), S_OK);
        const media::WM_MEDIA_TYPE* offered = nullptr;
        video.GetMediaType(&offered);
        media::WM_MEDIA_TYPE type = *offered;
        media::VIDEOINFOHEADER vih;
        std::memcpy(&vih, offered->pbFormat, sizeof vih);
        vih.rcSource = vih.rcTarget = RECT{0, 0, 160, 120};
        vih.bmiHeader.biWidth = 160;
        vih.bmiHeader.biHeight = 120;
        type.pbFormat = reinterpret_cast<BYTE*>(&vih);
        ASSERT_EQ(video.SetMediaType(&type), S_OK);
        video.SetStreamNumber(1);
        video.SetStreamName(wxString(length, 'n'));
        video.SetConnectionName("Vantyra1");
        media::CWMProfile profile;
        ASSERT_EQ(profile.AddStream(video), S_OK);

        media::CAsfWriter writer;
        ASSERT_EQ(writer.SetProfile(profile), S_OK);
        ASSERT_EQ(writer.SetInputProps(0, &input.mediaType), S_OK);
        ASSERT_EQ(writer.SetOutputFilename(wxString::FromUTF8(path)), S_OK);
        writer.SetAttributeDWORD(0, "WM/VideoWidth", 160);
        writer.SetAttributeDWORD(0, "WM/VideoHeight", 120);
        ASSERT_EQ(writer.BeginWriting(), S_OK);
        ASSERT_EQ(writer.PublishOutput(wxString::FromUTF8(path), media::OutputNameClash::Refuse), S_OK);
        BYTE* bits = nullptr;
        frame->GetBuffer(&bits);
        PaintFrame(bits, 160, 120, frame->GetStride(), 0);
        EXPECT_EQ(writer.WriteSample(0, 0, media::WM_SF_CLEANPOINT, frame), S_OK);
        EXPECT_EQ(writer.EndWriting(), S_OK);
        frame->Release();

        auto desc = ReadDescriptors(path);
        int type3 = 0;
        EXPECT_EQ(DescriptorDword(desc, u"WM/VideoHeight", &type3), 120u);
        EXPECT_EQ(type3, 3);
        EXPECT_EQ(desc.count(u"Vantyra/HeaderReserve"), 0u);
        auto names = ReadStreamNames(path);
        if (length)
            EXPECT_TRUE(names[1] == std::u16string(length, u'n')) << "a name of " << names[1].size() << " characters";
        else
            EXPECT_EQ(names.count(1), 0u);
        EXPECT_EQ(Probe(path).videoPackets, 1);
    }
}

// A small file system that fills up: at the start the output is refused and
// nothing is left or replaced; during a recording the failure is reported
// with the writer's text, the system's reason and the file, and the part
// already written stays readable.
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
    ASSERT_TRUE(ToolAvailable("ffprobe"));
    FillUp(400 * 1024);
    std::string path = m_dir.File("rec.wmv");
    RecordingSpec spec;
    spec.width = 640;
    spec.height = 480;
    spec.frames = 3000;
    spec.channels = 2;
    HRESULT hr = 0;
    // Under the writer's text: why, from the system, and which file.
    EXPECT_EQ(WriteRecording(path, spec, &hr), "WMRiter: Error writing to a file!\nNo space left on device: \"" + path + "\"");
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

// The 24-bit frames become the encoder's YUV 4:2:0 with exact colours: each
// chroma sample the average of its 2x2 block, also where rows or columns
// of one pixel alternate in colour (thin coloured lines, text), for rows
// stored either way up.
TEST(PictureConverter, ChromaIsTheExactAverageOfEachBlock)
{
    constexpr int kWidth = 64, kHeight = 32;
    const DWORD stride = media::DibStride(kWidth, 24);
    struct Pattern {
        const char* name;
        std::function<uint32_t(int x, int y)> colour;  // 0xRRGGBB of picture row y, top down
    } patterns[] = {
        {"rows of red and blue", [](int, int y) { return y % 2 ? 0x2030E0u : 0xE02010u; }},
        {"columns of green and magenta", [](int x, int) { return x % 2 ? 0xD020D0u : 0x20C040u; }},
        {"a gradient", [](int x, int y) { return uint32_t(x * 4) << 16 | uint32_t(y * 8) << 8 | uint32_t(255 - x * 2); }},
    };
    auto studio = [](double r, double g, double b, int plane) {
        if (plane == 0)
            return 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0;
        if (plane == 1)
            return 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0;
        return 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0;
    };
    for (const Pattern& p : patterns) {
        for (bool bottomUp : {true, false}) {
            SCOPED_TRACE(testing::Message() << p.name << (bottomUp ? ", bottom-up" : ", top-down"));
            std::vector<BYTE> bgr(size_t(stride) * kHeight);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    BYTE* px = &bgr[size_t(bottomUp ? kHeight - 1 - y : y) * stride + size_t(x) * 3];
                    const uint32_t c = p.colour(x, y);
                    px[0] = BYTE(c), px[1] = BYTE(c >> 8), px[2] = BYTE(c >> 16);
                }
            media::CBgr24ToYuv420 converter;
            ASSERT_TRUE(converter.Open(kWidth, kHeight, bottomUp));
            std::vector<uint8_t> y(kWidth * kHeight), u(kWidth * kHeight / 4), v(kWidth * kHeight / 4);
            uint8_t* const planes[3] = {y.data(), u.data(), v.data()};
            const int strides[3] = {kWidth, kWidth / 2, kWidth / 2};
            converter.Convert(bgr.data(), planes, strides);
            double worstLuma = 0, worstChroma = 0;
            for (int row = 0; row < kHeight; ++row)
                for (int x = 0; x < kWidth; ++x) {
                    const uint32_t c = p.colour(x, row);
                    worstLuma = std::max(worstLuma, std::fabs(y[size_t(row) * kWidth + size_t(x)] -
                                                              studio(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF, 0)));
                }
            for (int row = 0; row < kHeight / 2; ++row)
                for (int x = 0; x < kWidth / 2; ++x)
                    for (int plane : {1, 2}) {
                        double exact = 0;
                        for (int d = 0; d < 4; ++d) {
                            const uint32_t c = p.colour(2 * x + d % 2, 2 * row + d / 2);
                            exact += studio(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF, plane) / 4;
                        }
                        const uint8_t got = (plane == 1 ? u : v)[size_t(row) * (kWidth / 2) + size_t(x)];
                        worstChroma = std::max(worstChroma, std::fabs(got - exact));
                    }
            EXPECT_LE(worstLuma, 1.0);
            EXPECT_LE(worstChroma, 1.0);
        }
    }
}
