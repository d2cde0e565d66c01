// The recorder's sound keeps to its clock: a pause and a stop mix what the
// devices took up to them, a device whose clock differs is brought into
// step, frames lost to a stalled mixer come back as silence of their length,
// and a device that goes away and comes back is opened again, with silence
// only for the time it was gone. Against the test sound server.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/common/program_log.h"
#include "foundation/common/temp_folder.h"
#include "platform/core/sync.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "recording/audio/audio_messages.h"
#include "recording/audio/audio_recorder.h"
#include "tests/recording/audio/audio_test_util.h"
#include "tests/recording/audio/marked_tone.h"
#include "tests/recording/audio/tone_analysis.h"
#include "tests/support/busy_loops.h"

namespace {

using audiotest::ScopedNullSink;
using audiotest::TonePlayer;
using audiotest::WaitFor;

constexpr double kRate = 44100;

// Every block the recorder delivered (16-bit stereo), with when its first
// frame was taken and when it arrived, both on the recorder's clock.
struct Timeline {
    struct Block {
        LONGLONG takenUs;
        LONGLONG arrivedUs;
        size_t firstFrame;
        size_t frames;
    };
    CAudioRecorder* recorder = nullptr;
    IAudioClock* clock = nullptr;
    std::atomic<int> stallOnceMs{0};  // the next block's callback sleeps this long
    std::mutex mutex;
    std::vector<Block> blocks;
    std::vector<float> samples;  // interleaved stereo

    static BOOL Callback(const void* data, DWORD bytes, void* user)
    {
        auto* self = static_cast<Timeline*>(user);
        const LONGLONG arrived = self->clock->NowUs();
        const size_t frames = bytes / 4;
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            self->blocks.push_back(Block{self->recorder->GetBlockTimeUs(), arrived, self->samples.size() / 2, frames});
            const auto* s = static_cast<const int16_t*>(data);
            for (size_t i = 0; i < frames * 2; ++i)
                self->samples.push_back(s[i] / 32768.0f);
        }
        if (int stall = self->stallOnceMs.exchange(0))
            SleepMs(stall);
        return TRUE;
    }
    size_t Frames()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return samples.size() / 2;
    }
    std::vector<Block> Blocks()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return blocks;
    }
    // Frames [first, first + count) as interleaved samples.
    std::vector<float> Part(size_t first, size_t count)
    {
        std::lock_guard<std::mutex> lock(mutex);
        first = std::min(first, samples.size() / 2);
        count = std::min(count, samples.size() / 2 - first);
        return std::vector<float>(samples.begin() + 2 * first, samples.begin() + 2 * (first + count));
    }
    double Amplitude(size_t first, size_t count, double frequency)
    {
        return audiotest::ToneAmplitude(Part(first, count), 2, 0, kRate, frequency);
    }
    // Where the frame lies on the recorder's clock.
    LONGLONG TakenUs(size_t frame)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto b = blocks.rbegin(); b != blocks.rend(); ++b)
            if (b->firstFrame <= frame)
                return b->takenUs + LONGLONG(std::llround((frame - b->firstFrame) * 1e6 / kRate));
        return 0;
    }
    // Within a run, every block begins where the one before it ended.
    void ExpectWhole(const char* what)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (size_t i = 1; i < blocks.size(); ++i) {
            const LONGLONG expected = blocks[i - 1].takenUs + LONGLONG(std::llround(blocks[i - 1].frames * 1e6 / kRate));
            ASSERT_LE(std::llabs(blocks[i].takenUs - expected), 1) << what << ": block " << i << " leaves a hole";
        }
    }
};

struct RecorderSetup {
    explicit RecorderSetup(IAudioClock* clock = nullptr) : recorder(kRate)
    {
        recorder.m_outputSampleFormat = kSampleInt16;
        recorder.m_channels = 2;
        recorder.SetClock(clock ? clock : &systemClock);
        timeline.recorder = &recorder;
        timeline.clock = clock ? clock : &systemClock;
    }
    CSystemAudioClock systemClock;
    CPersistentAudioRecorder recorder;
    Timeline timeline;
};

// The last frame the recording holds, on its clock.
LONGLONG EndUs(Timeline& t)
{
    std::vector<Timeline::Block> b = t.Blocks();
    return b.empty() ? 0 : b.back().takenUs + LONGLONG(std::llround(b.back().frames * 1e6 / kRate));
}

// A tone that plays right up to a pause, and up to a stop, is in the
// recording up to then: the pause and the stop come well into a mixing
// period, when most of a period's sound waits to be mixed.
TEST(AudioTimeline, APauseAndAStopKeepTheSoundTakenUpToThem)
{
    REQUIRE_SOUND_SERVER();
    ScopedNullSink sink("vantyra_test_drain", 48000, "Drain");
    ASSERT_TRUE(sink.Loaded());
    TonePlayer tone("vantyra_test_drain", 440, 0.4);
    RecorderSetup s;
    s.recorder.AddInput("vantyra_test_drain.monitor");
    ASSERT_TRUE(s.recorder.Start(&Timeline::Callback, &s.timeline));
    ASSERT_TRUE(WaitFor([&] { return s.timeline.Amplitude(s.timeline.Frames() - 11025, 11025, 440) > 0.35; }, 15000));

    // Well into the period that follows a block: 150 ms after it arrived.
    auto intoThePeriod = [&] {
        size_t blocks = s.timeline.Blocks().size();
        EXPECT_TRUE(WaitFor([&] { return s.timeline.Blocks().size() > blocks; }, 5000));
        const LONGLONG arrived = s.timeline.Blocks().back().arrivedUs;
        while (s.systemClock.NowUs() < arrived + 150000)
            SleepMs(2);
        return s.systemClock.NowUs();
    };
    const LONGLONG pauseAt = intoThePeriod();
    ASSERT_TRUE(s.recorder.Pause());
    const LONGLONG pausedEnd = EndUs(s.timeline);
    EXPECT_GE(pausedEnd, pauseAt - 50000) << "the sound before the pause ends " << (pauseAt - pausedEnd) / 1000
                                          << " ms before it";
    // Loud up to its last 20 ms.
    const size_t pausedFrames = s.timeline.Frames();
    EXPECT_GT(s.timeline.Amplitude(pausedFrames - 2205 - 882, 2205, 440), 0.35);
    s.timeline.ExpectWhole("before the pause");

    ASSERT_TRUE(s.recorder.Resume());
    ASSERT_TRUE(WaitFor([&] { return s.timeline.Frames() > pausedFrames + 22050; }, 10000));
    const LONGLONG stopAt = intoThePeriod();
    ASSERT_TRUE(s.recorder.Stop(AudioStop::AfterLastMix));
    const LONGLONG stoppedEnd = EndUs(s.timeline);
    EXPECT_GE(stoppedEnd, stopAt - 50000) << "the sound before the stop ends " << (stopAt - stoppedEnd) / 1000
                                          << " ms before it";
    EXPECT_GT(s.timeline.Amplitude(s.timeline.Frames() - 2205 - 882, 2205, 440), 0.35);
    // After the resume the sound goes on where it was taken: the pause is
    // not in it (the resume came a moment after the pause; each side's
    // time is known to a few milliseconds).
    std::vector<Timeline::Block> blocks = s.timeline.Blocks();
    for (const Timeline::Block& b : blocks) {
        if (b.firstFrame == pausedFrames) {
            EXPECT_GT(b.takenUs, pausedEnd - 10000) << "the first sound after the resume was taken before the pause";
        }
    }
}

// The recorder's clock runs 0.3 % slow against the device, far more than a
// device's clock is ever off: the sound follows the clock all the same (a
// device taken for 30 s fills 29.91 s of it), but its rate is changed by
// no more than 0.1 %, which nobody hears (a steady tone keeps its pitch
// within 2 cents); the rest is made up where it builds up. It is the
// device that runs fast: the capture clock moves its estimate of where the
// frames lie earlier at once, but later by no more than 0.2 % of the time
// (a busy machine delays every callback, which says nothing about the
// frames), so with a device 0.3 % slow the estimate itself, and the sound
// placed by it, would fall behind.
TEST(AudioTimeline, ASoundFollowsTheClockWithoutAnAudibleChangeOfPitch)
{
    REQUIRE_SOUND_SERVER();
    ScopedNullSink sink("vantyra_test_drift", 44100, "Drift");
    ASSERT_TRUE(sink.Loaded());
    audiotest::ServerSine sine("vantyra_test_drift", 1000);
    ASSERT_TRUE(sine.Loaded());
    audiotest::PacedClock slow(0.997);
    RecorderSetup s(&slow);
    s.recorder.AddInput("vantyra_test_drift.monitor");
    ASSERT_TRUE(s.recorder.Start(&Timeline::Callback, &s.timeline));
    ASSERT_TRUE(WaitFor([&] { return s.timeline.Frames() > 2 * kRate; }, 15000));
    const size_t fromFrame = s.timeline.Frames();
    const LONGLONG from = s.timeline.Blocks().back().arrivedUs;
    ASSERT_TRUE(WaitFor([&] { return s.timeline.Blocks().back().arrivedUs > from + 30000000; }, 45000));
    s.recorder.Stop(AudioStop::Now);
    s.timeline.ExpectWhole("a slow device");

    // How far behind the clock each block's end arrived, counting the sound
    // by its frames. The least of a few seconds is the sound's own latency
    // (a busy machine only adds to it): it stays the same from the first
    // seconds to the last when the sound keeps to the clock, and shrinks by
    // 3 ms a second when it keeps to the device.
    const std::vector<Timeline::Block> blocks = s.timeline.Blocks();
    const LONGLONG originUs = blocks.front().takenUs;
    auto leastBehind = [&](LONGLONG fromUs, LONGLONG toUs) {
        LONGLONG least = LLONG_MAX;
        for (const Timeline::Block& b : blocks)
            if (b.arrivedUs >= fromUs && b.arrivedUs < toUs)
                least = std::min(least, b.arrivedUs - originUs - LONGLONG((b.firstFrame + b.frames) * 1e6 / kRate));
        return least;
    };
    const LONGLONG early = leastBehind(from, from + 5000000);
    const LONGLONG late = leastBehind(from + 25000000, from + 30000000);
    EXPECT_NEAR(double(late - early) / 1e3, 0, 40) << "over 25 s the sound moved so many ms against the clock";
    // The tone's pitch in the recording: the server's 1 kHz, changed by the
    // resampling alone (windows with a splice in them are off by more).
    const std::vector<float> sound = s.timeline.Part(fromFrame, s.timeline.Frames() - fromFrame);
    const audiotest::PitchSpread pitch = audiotest::SpreadOf(audiotest::PitchPerWindow(sound, 2, kRate, 1000), 5);
    EXPECT_LT(std::fabs(1200 * std::log2(pitch.medianHz / 1000)), 2.0)
        << "the tone is at " << pitch.medianHz << " Hz: its rate was changed by so much";
}

// Tone bursts in the recording: runs of loud frames with at least 50 ms of
// quiet before them, from frame `from` on; a run ends where 50 ms of quiet
// begin (or at the end of the recording). Nothing was played before `from`,
// so a burst that begins soon after it counts too: the frames mixed by the
// moment the first burst is played can end only a few milliseconds before
// that burst arrives.
struct RecordedBurst {
    size_t first = 0, end = 0;  // frames [first, end)
};
std::vector<RecordedBurst> RecordedBursts(Timeline& t, size_t from)
{
    std::vector<float> all = t.Part(0, t.Frames());
    std::vector<RecordedBurst> bursts;
    size_t quiet = size_t(kRate / 20);
    bool inBurst = false;
    for (size_t f = from; f < all.size() / 2; ++f) {
        if (std::fabs(all[2 * f]) >= 0.25f) {
            if (quiet >= size_t(kRate / 20)) {
                bursts.push_back(RecordedBurst{f, f + 1});
                inBurst = true;
            } else if (inBurst) {
                bursts.back().end = f + 1;
            }
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return bursts;
}

// The mixer (or what it hands its blocks to) is held up: for as long as a
// device's ring holds (two seconds of a four-second ring, nine of the
// recorder's own), nothing is lost; for seven of a four-second ring, what
// found no room is lost and silence of its length stands in its place.
// Either way the tone bursts played after it are still where they were
// played.
TEST(AudioTimeline, AStalledMixerLosesOnlyWhatItsRingCouldNotHold)
{
    REQUIRE_SOUND_SERVER();
    ScopedNullSink sink("vantyra_test_lost", 44100, "Lost");
    ASSERT_TRUE(sink.Loaded());
    audiotest::MarkedTone tone("vantyra_test_lost");
    ASSERT_TRUE(tone.Ok()) << tone.Error();
    const struct {
        int stallMs;
        double ringSeconds;  // 0: the recorder's own
        double lostSeconds;  // at least (none: 0)
    } cases[] = {{7000, 4, 1.0}, {2000, 4, 0}, {9000, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("a stall of " + std::to_string(c.stallMs) + " ms, ring of " + std::to_string(c.ringSeconds) +
                     " s");
        const wxString logPath = GetPrivateTempFolder() + wxString::Format("/lost-%d.log", int(getpid()));
        std::remove(logPath.utf8_str());
        ASSERT_TRUE(OpenProgramLog(logPath));
        RecorderSetup s;
        if (c.ringSeconds > 0)
            s.recorder.m_inputRingSeconds = c.ringSeconds;
        s.recorder.AddInput("vantyra_test_lost.monitor");
        ASSERT_TRUE(s.recorder.Start(&Timeline::Callback, &s.timeline));
        ASSERT_TRUE(WaitFor([&] { return s.timeline.Frames() > 2 * kRate; }, 15000));
        // A burst every 300 ms, before, during and after the stall.
        std::vector<LONGLONG> played;
        const size_t before = s.timeline.Frames();
        const int bursts = 7 + c.stallMs / 300;
        for (int i = 0; i < bursts; ++i) {
            if (i == 3)
                s.timeline.stallOnceMs = c.stallMs;
            const auto due = tone.Burst(100);
            played.push_back(std::chrono::duration_cast<std::chrono::microseconds>(due.time_since_epoch()).count());
            SleepMs(300);
        }
        ASSERT_TRUE(WaitFor([&] { return EndUs(s.timeline) > played.back() + 300000; }, 15000));
        s.recorder.Stop(AudioStop::Now);
        s.timeline.ExpectWhole("after the stall");

        // The longest run of silence: the quiet between bursts is not
        // silence (the player's own is a stream of zeros, but the
        // recorder's lost frames are longer than the quiet between two).
        const std::vector<RecordedBurst> recorded = RecordedBursts(s.timeline, before);
        ASSERT_FALSE(recorded.empty());
        size_t silentFrames = 0, longest = 0;
        const size_t window = 441;  // 10 ms
        for (size_t f = before; f + window < recorded.back().end; f += window) {
            silentFrames = audiotest::Peak(s.timeline.Part(f, window)) == 0.0 ? silentFrames + window : 0;
            longest = std::max(longest, silentFrames);
        }
        // The log tells how much was lost, near what the silence says; with
        // nothing lost it tells nothing. (The quiet between the bursts is no
        // measure of that: a test thread held up on a busy machine plays
        // them further apart.)
        CloseProgramLog();
        std::ifstream in(logPath.ToStdString());
        // A loss that goes on while the mixer catches up is told in parts.
        std::string line, lost;
        double loggedSeconds = 0;
        while (std::getline(in, line))
            if (line.find("Sound lost on vantyra_test_lost.monitor: ") != std::string::npos) {
                lost += line + "; ";
                loggedSeconds += std::atof(line.substr(line.find("monitor: ") + 9).c_str());
            }
        if (c.lostSeconds > 0) {
            EXPECT_GT(longest / kRate, c.lostSeconds) << "no silence stands in for the lost frames";
            ASSERT_FALSE(lost.empty()) << "the loss was not logged";
            EXPECT_NEAR(loggedSeconds, double(longest) / kRate, 0.25) << lost;
        } else {
            EXPECT_TRUE(lost.empty()) << "sound was lost though the ring held it: " << lost;
        }
        // Every burst recorded lies where it was played: none moved up into
        // the time that was lost. The mixer can come back in the middle of a
        // burst; then only its end was kept, and the end is what must lie
        // where it was played.
        constexpr LONGLONG kBurstUs = 100000;
        const auto msOff = [&](size_t frame, LONGLONG playedOffsetUs) {
            const LONGLONG taken = s.timeline.TakenUs(frame);
            LONGLONG nearest = played[0] + playedOffsetUs;
            for (LONGLONG p : played)
                if (std::llabs(p + playedOffsetUs - taken) < std::llabs(nearest - taken))
                    nearest = p + playedOffsetUs;
            return double(taken - nearest) / 1e3;
        };
        int found = 0;
        for (const RecordedBurst& burst : recorded) {
            const double onsetOff = msOff(burst.first, 0);
            const double endOff = msOff(burst.end, kBurstUs);
            const bool headCut = double(burst.end - burst.first) / kRate * 1e6 < kBurstUs * 0.9 &&
                                 std::fabs(onsetOff) > audiotest::kPlacementToleranceMs;
            EXPECT_NEAR(headCut ? endOff : onsetOff, 0, audiotest::kPlacementToleranceMs)
                << "a burst does not lie where it was played (ms off; onset " << onsetOff << " ms, end " << endOff
                << " ms; the player's longest wait between writes " << tone.LongestBurstWriteGapMs() << " ms)";
            ++found;
        }
        // Every burst, when nothing was lost.
        EXPECT_GE(found, c.lostSeconds > 0 ? bursts / 2 : bursts) << "too few bursts were recorded";
        CloseProgramLog();
        std::remove(logPath.utf8_str());
    }
}

// The capture path (the devices' callbacks and the mixer) is held up for
// half a second and for two seconds, as a stopped or descheduled program
// is: the sound server and the device's buffer keep what came meanwhile,
// and it is all in the recording afterwards, in its place. A tone made
// inside the server never breaks, so the recording of it has no silence
// and keeps its pitch in every 100 ms window.
TEST(AudioTimeline, ARecorderHeldUpForSecondsLosesNoSoundAndKeepsThePitch)
{
    REQUIRE_SOUND_SERVER();
    ScopedNullSink sink("vantyra_test_held", 44100, "Held");
    ASSERT_TRUE(sink.Loaded());
    audiotest::ServerSine sine("vantyra_test_held", 1000);
    ASSERT_TRUE(sine.Loaded());
    audiotest::FreezingClock clock;
    RecorderSetup s(&clock);
    s.recorder.AddInput("vantyra_test_held.monitor");
    ASSERT_TRUE(s.recorder.Start(&Timeline::Callback, &s.timeline));
    ASSERT_TRUE(WaitFor([&] { return s.timeline.Amplitude(s.timeline.Frames() - 4410, 4410, 1000) > 0.05; }, 15000));
    const size_t from = s.timeline.Frames();
    for (unsigned stallMs : {500u, 2000u}) {
        const size_t before = s.timeline.Frames();
        clock.Freeze(stallMs);
        ASSERT_TRUE(WaitFor([&] { return s.timeline.Frames() > before + size_t(3 * kRate); }, 20000));
    }
    const LONGLONG stopAt = s.systemClock.NowUs();
    ASSERT_TRUE(s.recorder.Stop(AudioStop::AfterLastMix));
    s.timeline.ExpectWhole("a held-up recorder");

    const std::vector<float> sound = s.timeline.Part(from, s.timeline.Frames() - from);
    const auto silence = audiotest::SilenceStretches(sound, 2, kRate);
    std::string where;
    for (const auto& stretch : silence)
        where += std::to_string(stretch.seconds) + " s at " + std::to_string(stretch.startSeconds) + " s; ";
    EXPECT_TRUE(silence.empty()) << "silence in the recording: " << where;
    const audiotest::PitchSpread pitch = audiotest::SpreadOf(audiotest::PitchPerWindow(sound, 2, kRate, 1000), 5);
    EXPECT_EQ(pitch.off, 0) << "windows more than 5 cents off the tone's " << pitch.medianHz << " Hz: " << pitch.offText;
    // The tail up to the stop is there too.
    EXPECT_GE(EndUs(s.timeline), stopAt - 30000) << "the sound ends " << (stopAt - EndUs(s.timeline)) / 1000
                                                 << " ms before the stop";
}

// Two devices recorded together, a steady tone made inside the sound server
// on each (1 kHz and 1.5 kHz), on a quiet machine and beside two busy loops
// per core: both tones are in the recording from its first moments on (a
// recording begins when the recorder's Start returns), and neither breaks.
// The session's two sinks differ as a microphone and a desktop's output
// can: the first has a low-latency stream and delivers at once, the second
// only a second or so after its stream starts, and the estimates of where
// their frames lie move each on its own; nothing was lost, so nothing may
// cut or pad either one's sound.
TEST(AudioTimeline, TwoDevicesAreRecordedWholeFromTheStart)
{
    REQUIRE_SOUND_SERVER();
    const struct {
        const char* sink;
        int frequency;
    } devices[] = {{"vantyra_sink_a", 1000}, {"vantyra_sink_b", 1500}};
    std::vector<std::unique_ptr<audiotest::ServerSine>> sines;
    for (const auto& d : devices) {
        sines.push_back(std::make_unique<audiotest::ServerSine>(d.sink, d.frequency));
        ASSERT_TRUE(sines.back()->Loaded());
    }
    constexpr double kFirstSeconds = 0.3;  // the tones must be there from then on
    constexpr double kSeconds = 12;
    std::vector<int> busyLoops{0};
    // A sanitizer's build is too slow to keep up beside busy loops (those
    // builds check correctness, not timing).
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
    busyLoops.push_back(2 * int(std::thread::hardware_concurrency()));
#endif
    for (int loops : busyLoops) {
        SCOPED_TRACE(std::to_string(loops) + " busy loops");
        const testsupport::BusyLoops busy(loops);
        RecorderSetup s;
        for (const auto& d : devices)
            s.recorder.AddInput(wxString(d.sink) + ".monitor");
        ASSERT_TRUE(s.recorder.Start(&Timeline::Callback, &s.timeline));
        const LONGLONG startedUs = s.systemClock.NowUs();
        const bool recorded =
            WaitFor([&] { return EndUs(s.timeline) > startedUs + LONGLONG(kSeconds * 1e6); }, 90000);
        s.recorder.Stop(AudioStop::Now);
        ASSERT_TRUE(recorded) << "the recording did not reach " << kSeconds << " s";
        s.timeline.ExpectWhole("two devices");

        const LONGLONG beginsUs = s.timeline.Blocks().front().takenUs;
        EXPECT_LE(beginsUs, startedUs) << "the sound begins " << (beginsUs - startedUs) / 1000
                                       << " ms after the start";
        const size_t from = startedUs > beginsUs ? size_t(double(startedUs - beginsUs) * kRate / 1e6) : 0;
        const size_t skip = size_t(kFirstSeconds * kRate);
        const std::vector<float> sound = s.timeline.Part(from + skip, size_t(kSeconds * kRate) - skip);
        for (const auto& d : devices) {
            SCOPED_TRACE(std::to_string(d.frequency) + " Hz");
            const auto breaks = audiotest::ToneBreaks(sound, 2, 0, kRate, d.frequency);
            std::string where;
            for (const auto& b : breaks)
                where += std::to_string(b.radians) + " rad at " + std::to_string(b.atSeconds + kFirstSeconds) + " s; ";
            EXPECT_LE(breaks.size(), 1u) << "the tone breaks (from the start): " << where;
            EXPECT_GT(audiotest::ToneAmplitude(std::vector<float>(sound.begin(), sound.begin() + 2 * 4410), 2, 0, kRate,
                                               d.frequency),
                      0.05)
                << "the tone is missing " << kFirstSeconds << " s after the start";
        }
    }
}

// A window that counts the recorder's device messages.
class DeviceWindow : public CMessageTarget {
public:
    DeviceWindow() : hwnd(CreateWindowHandle(this)) {}
    ~DeviceWindow() override { DestroyWindowHandle(hwnd); }
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override
    {
        if (message == UWM_AUDIO_DEVICE_REMOVED)
            ++removed;
        if (message == UWM_AUDIO_DEVICE_ADDED) {
            ++added;
            if (recorder)
                reopened += recorder->ReopenReturnedInputs();
        }
        return 0;
    }
    HWND hwnd;
    CAudioRecorder* recorder = nullptr;
    int removed = 0, added = 0, reopened = 0;
};

// A device that goes away is silence from then on, and the owner is told;
// when a device of the same name comes back, the owner opens it again and
// its sound goes on: a tone burst played after the return lies where it
// was played, so the silence stands only for the time without the device.
TEST(AudioTimeline, ADeviceThatComesBackIsRecordedAgainAfterSilenceForItsAbsence)
{
    REQUIRE_SOUND_SERVER();
    auto sink = std::make_unique<ScopedNullSink>("vantyra_test_back", 44100, "Back");
    ASSERT_TRUE(sink->Loaded());
    auto tone = std::make_unique<TonePlayer>("vantyra_test_back", 1000, 0.4);
    RecorderSetup s;
    DeviceWindow window;
    window.recorder = &s.recorder;
    s.recorder.SetNotifyWindow(window.hwnd);
    s.recorder.AddInput("vantyra_test_back.monitor");
    ASSERT_TRUE(s.recorder.Start(&Timeline::Callback, &s.timeline));
    ASSERT_TRUE(msgloop::RunUntil([&] { return s.timeline.Amplitude(s.timeline.Frames() - 11025, 11025, 1000) > 0.35; },
                                  15000));

    tone.reset();
    sink->Unload();
    const LONGLONG goneAt = s.systemClock.NowUs();
    ASSERT_TRUE(msgloop::RunUntil([&] { return window.removed > 0; }, 10000)) << "the owner was not told";
    EXPECT_EQ(s.recorder.TakeLostInputs(), std::vector<wxString>{"vantyra_test_back.monitor"});
    EXPECT_FALSE(s.recorder.IsInputOpen("vantyra_test_back.monitor"));
    msgloop::RunUntil([] { return false; }, 1500);

    sink = std::make_unique<ScopedNullSink>("vantyra_test_back", 44100, "Back");
    ASSERT_TRUE(sink->Loaded());
    audiotest::MarkedTone marked("vantyra_test_back");
    ASSERT_TRUE(marked.Ok()) << marked.Error();
    ASSERT_TRUE(msgloop::RunUntil([&] { return window.reopened > 0; }, 10000)) << "the device was not opened again";
    EXPECT_TRUE(s.recorder.IsInputOpen("vantyra_test_back.monitor"));
    // Once the device delivers again (a short burst is heard), a burst at a
    // known moment.
    const size_t before = s.timeline.Frames();
    ASSERT_TRUE(msgloop::RunUntil(
        [&] {
            marked.Burst(30);
            msgloop::RunUntil([] { return false; }, 300);
            return audiotest::Peak(s.timeline.Part(before, s.timeline.Frames())) > 0.2;
        },
        20000))
        << "the device came back silent";
    msgloop::RunUntil([] { return false; }, 500);
    const size_t primed = s.timeline.Frames();
    const auto due = marked.Burst(300);
    const LONGLONG dueUs =
        std::chrono::duration_cast<std::chrono::microseconds>(due.time_since_epoch()).count();
    const size_t mark = s.timeline.Frames();
    ASSERT_TRUE(msgloop::RunUntil([&] { return s.timeline.Frames() > mark + size_t(kRate); }, 15000));
    s.recorder.Stop(AudioStop::Now);
    s.timeline.ExpectWhole("a device away and back");

    const long long onset = audiotest::FirstLoudFrame(s.timeline.Part(0, s.timeline.Frames()), 2, primed, 0.25f);
    ASSERT_GE(onset, 0) << "the burst after the return was not recorded";
    EXPECT_NEAR(double(s.timeline.TakenUs(size_t(onset)) - dueUs) / 1e3, 0, audiotest::kPlacementToleranceMs)
        << "the sound after the return does not lie where it was played (ms off)";
    // Nothing was heard while the device was away.
    for (size_t f = 0; f + 441 < before; f += 441) {
        if (s.timeline.TakenUs(f) > goneAt + 100000) {
            ASSERT_LT(audiotest::Peak(s.timeline.Part(f, 441)), 0.01) << "sound while the device was away";
        }
    }
}

}  // namespace
