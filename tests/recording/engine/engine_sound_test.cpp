// Recordings with sound from the test sound server: picture and sound in
// step (a tone lands with the picture change that marks it, both streams end
// together), level reports, sound devices that cannot be opened, and a
// recording of sound alone.

#include <gtest/gtest.h>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "tests/recording/audio/audio_test_util.h"
#include "tests/recording/engine/engine_fixture.h"

VANTYRA_TEST_STARTUP(ENGINE_TEST_STARTUPS);

namespace {

using namespace enginetest;

constexpr int kToneRate = 48000;

// Plays into a sink without pause: silence, then from a chosen moment a
// 1 kHz tone. The moment the tone's first sample reaches the sink is known
// from the stream's latency, so the test can change the picture exactly
// then. Writes happen on a thread of its own, 5 ms at a time.
class MarkedTone {
public:
    explicit MarkedTone(const std::string& sink)
    {
        pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kToneRate, 2};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(kToneRate * 2 * 4 * 20 / 1000);  // 20 ms ahead
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        int error = 0;
        m_stream = pa_simple_new(nullptr, "vantyra-engine-test", PA_STREAM_PLAYBACK, sink.c_str(), "marked tone",
                                 &spec, nullptr, &attr, &error);
        if (!m_stream) {
            ADD_FAILURE() << "cannot play into " << sink << ": " << pa_strerror(error);
            return;
        }
        m_thread = std::thread([this] { Run(); });
    }
    ~MarkedTone()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_stream)
            pa_simple_free(m_stream);
    }
    bool Ok() const { return m_stream != nullptr; }
    // Starts the tone with the next write; returns when the sink will play
    // its first sample.
    Clock::time_point StartTone()
    {
        m_toneWanted = true;
        while (!m_toneDueKnown)
            std::this_thread::yield();
        std::lock_guard<std::mutex> lock(m_lock);
        return m_toneDue;
    }

private:
    void Run()
    {
        const int frames = kToneRate / 200;  // 5 ms
        std::vector<float> block(size_t(frames) * 2);
        long long phase = 0;
        while (!m_stop) {
            bool tone = m_toneWanted;
            if (tone && !m_toneDueKnown) {
                int error = 0;
                pa_usec_t latency = pa_simple_get_latency(m_stream, &error);
                std::lock_guard<std::mutex> lock(m_lock);
                m_toneDue = Clock::now() + std::chrono::microseconds(latency);
            }
            for (int i = 0; i < frames; ++i) {
                float v = tone ? 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * double(phase++) / kToneRate)) : 0;
                block[2 * i] = block[2 * i + 1] = v;
            }
            int error = 0;
            if (pa_simple_write(m_stream, block.data(), block.size() * sizeof(float), &error) < 0)
                break;
            if (tone)
                m_toneDueKnown = true;
        }
    }

    pa_simple* m_stream = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_toneWanted{false};
    std::atomic<bool> m_toneDueKnown{false};
    std::mutex m_lock;
    Clock::time_point m_toneDue;
};

class EngineSound : public EngineFixture {
protected:
    void SetUp() override
    {
        REQUIRE_SOUND_SERVER();
        EngineFixture::SetUp();
    }
    BOOL StartWithSound(const RECT& rect, const std::string& path, bool video, std::vector<wxString> devices)
    {
        m_engine.SetCaptureRect(rect, kCaptureAreaRectangle);
        m_engine.SetMonitor(CMonitor());
        m_engine.SetOutputFile(wxString::FromUTF8(path));
        m_engine.m_bVideo = video ? TRUE : FALSE;
        m_engine.m_nChannels = 2;
        m_engine.SetRecordingDevices(devices);
        BOOL started = m_engine.StartRecording();
        m_startReturned = Clock::now();
        return started;
    }
};

TEST_F(EngineSound, ToneLandsWithThePictureChangeAndTheStreamsEndTogether)
{
    audiotest::ScopedNullSink sink("vantyra_engine_av", kToneRate, "Engine_AV");
    ASSERT_TRUE(sink.Loaded());
    MarkedTone tone("vantyra_engine_av");
    ASSERT_TRUE(tone.Ok());
    const std::string path = Output("av.wmv");
    ASSERT_TRUE(StartWithSound(RECT{0, 0, 640, 480}, path, true, {"vantyra_engine_av.monitor"}))
        << m_engine.GetLastErrorText();
    RecordFor(1500);
    // The tone and the picture change together.
    const Clock::time_point due = tone.StartTone();
    const int marked = 200;
    PumpUntil([&] { return Clock::now() >= due; }, 1000);
    m_picture.Show(marked);
    PumpFor(1500);
    StopAndWait();
    ASSERT_TRUE(m_owner.Has(UWM_REC_FINISHED)) << m_engine.GetLastErrorText();
    EXPECT_FALSE(m_owner.Has(UWM_REC_SOUND_DEVICES_FAILED));

    // Levels: stereo, at most one every 200 ms of recording, loud once the tone plays.
    size_t levels = 0;
    bool loud = false;
    for (const Report& r : m_owner.Reports())
        if (r.message == UWM_REC_LEVELS) {
            ++levels;
            EXPECT_EQ(r.wParam, 2u);
            loud = loud || ((r.lParam & 0xFFFF) >= 40 && (r.lParam >> 16) >= 40);
        }
    // At most one each 200 ms of recording; none before the device delivers.
    EXPECT_GE(levels, 3u);
    EXPECT_LE(levels, size_t(RecordedWall().longest * 5) + 1);
    EXPECT_TRUE(loud);

    Recording file = ReadRecording(path);
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.audioRate, 44100);
    EXPECT_EQ(file.audioChannels, 2);
    EXPECT_NEAR(file.audioEnd, file.VideoEnd(), 0.2) << "sound ends at " << file.audioEnd << " s, picture at "
                                                     << file.VideoEnd() << " s";
    // The change lies between the last frame without it and the first with it.
    double before = -1, after = -1;
    DecodeFrames(path, [&](double t, const std::vector<BYTE>& rgb, int w, int h) {
        int number = ReadPictureNumber(rgb, w, h, 0, 0);
        if (number == marked) {
            after = t;
            return false;
        }
        before = t;
        return true;
    });
    ASSERT_GT(after, 0);
    const double toneAt = wmvtest::FirstLoudSampleSeconds(path, 8000);
    ASSERT_GT(toneAt, 0);
    EXPECT_GE(toneAt, before - kSoundToPicture) << "the tone at " << toneAt << " s, the picture changed after " << before << " s";
    EXPECT_LE(toneAt, after + kSoundToPicture) << "the tone at " << toneAt << " s, the picture changed by " << after << " s";
    RecordProperty("tone_after_change_ms", int(std::lround((toneAt - (before + after) / 2) * 1000)));
}

// No chosen device can be opened: the recording still runs, with silence
// for sound, and the owner hears of it once, after STARTED, by name.
TEST_F(EngineSound, NoDeviceOpensAndTheSoundIsSilence)
{
    const std::string path = Output("silent.wmv");
    ASSERT_TRUE(StartWithSound(RECT{0, 0, 320, 240}, path, true, {"vantyra_no_such_source"}))
        << m_engine.GetLastErrorText();
    RecordFor(1500);
    StopAndWait();
    ASSERT_TRUE(m_owner.Has(UWM_REC_FINISHED)) << m_engine.GetLastErrorText();
    ASSERT_EQ(m_owner.Count(UWM_REC_SOUND_DEVICES_FAILED), 1u);
    const Report* failed = m_owner.First(UWM_REC_SOUND_DEVICES_FAILED);
    EXPECT_EQ(failed->atomText, "vantyra_no_such_source");
    EXPECT_EQ(failed->lParam, 1);
    ASSERT_GE(m_owner.Reports().size(), 3u);
    EXPECT_EQ(m_owner.Reports()[0].message, UWM_REC_STARTED);
    EXPECT_EQ(m_owner.Reports()[1].message, UWM_REC_ZOOM_CHANGED);
    EXPECT_EQ(m_owner.Reports()[2].message, UWM_REC_SOUND_DEVICES_FAILED);

    Recording file = ReadRecording(path);
    EXPECT_EQ(file.audioChannels, 2);
    EXPECT_NEAR(file.audioEnd, file.VideoEnd(), 0.2);
    std::vector<int16_t> samples;
    int rate = 0, channels = 0;
    ASSERT_TRUE(wmvtest::DecodeAudio(path, &samples, &rate, &channels));
    EXPECT_NEAR(double(samples.size()) / (2 * rate), file.VideoEnd(), 0.2);
    EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 0);
    EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), 0);
}

// The test session's first sink has a stream playing into it all the time,
// so its monitor delivers from the moment it is opened.
const char kLiveSink[] = "vantyra_sink_a";
const char kLiveMonitor[] = "vantyra_sink_a.monitor";

bool LoudLevels(const Report& r) { return r.message == UWM_REC_LEVELS && (r.lParam & 0xFFFF) >= 40; }

TEST_F(EngineSound, OneDeviceOfTwoFailingIsToldTheSameWay)
{
    audiotest::TonePlayer tone(kLiveSink, 440, 0.5);
    ASSERT_TRUE(tone.Running());
    const std::string path = Output("one_of_two.wmv");
    ASSERT_TRUE(StartWithSound(RECT{0, 0, 320, 240}, path, true, {kLiveMonitor, "vantyra_no_such_source"}))
        << m_engine.GetLastErrorText();
    // Until the working device's tone is heard.
    EXPECT_TRUE(PumpUntil([&] {
        for (const Report& r : m_owner.Reports())
            if (LoudLevels(r))
                return true;
        return false;
    }, 10000));
    RecordFor(500);
    StopAndWait();
    ASSERT_TRUE(m_owner.Has(UWM_REC_FINISHED)) << m_engine.GetLastErrorText();
    ASSERT_EQ(m_owner.Count(UWM_REC_SOUND_DEVICES_FAILED), 1u);
    EXPECT_EQ(m_owner.First(UWM_REC_SOUND_DEVICES_FAILED)->atomText, "vantyra_no_such_source")
        << "only the device that failed";
    EXPECT_EQ(m_owner.First(UWM_REC_SOUND_DEVICES_FAILED)->lParam, 2);
    EXPECT_GE(wmvtest::FirstLoudSampleSeconds(path, 8000), 0);  // the working device is heard
}

TEST_F(EngineSound, SoundAloneHasNoPictureAndNoFrame)
{
    audiotest::TonePlayer tone(kLiveSink, 440, 0.5);
    ASSERT_TRUE(tone.Running());
    const std::string path = Output("sound_only.wmv");
    ASSERT_TRUE(StartWithSound(RECT{0, 0, 320, 240}, path, false, {kLiveMonitor})) << m_engine.GetLastErrorText();
    EXPECT_FALSE(m_engine.IsFrameWindowShown());
    EXPECT_TRUE(PumpUntil([&] { return m_owner.Count(UWM_REC_ELAPSED) >= 2 && m_owner.Count(UWM_REC_LEVELS) >= 5; },
                          10000));
    StopAndWait();
    ASSERT_TRUE(m_owner.Has(UWM_REC_FINISHED)) << m_engine.GetLastErrorText();
    EXPECT_FALSE(m_owner.Has(UWM_REC_ZOOM_CHANGED));
    Recording file = ReadRecording(path);
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.width, 0);  // no picture stream
    EXPECT_TRUE(file.videoTimes.empty());
    EXPECT_EQ(file.audioChannels, 2);
    // The sound covers the recording (its first block placed where it was taken).
    EXPECT_GT(file.audioEnd, RecordedWall().shortest - 0.25);
    EXPECT_LT(file.audioEnd, RecordedWall().longest + 0.25);
}

}  // namespace
