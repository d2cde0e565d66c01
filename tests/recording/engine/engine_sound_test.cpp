// Recordings with sound from the test sound server: picture and sound in
// step (tone bursts land with the picture changes that mark them, also when
// the mixer was held up at its first block; both streams end together),
// the sound up to a pause and up to the stop, a device that goes away and
// comes back, level reports, sound devices that cannot be opened, devices
// opened ahead of the start, and a recording of sound alone.

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "tests/recording/audio/audio_test_util.h"
#include "tests/recording/audio/marked_tone.h"
#include "tests/recording/audio/tone_analysis.h"
#include "tests/recording/engine/engine_fixture.h"

VANTYRA_TEST_STARTUP(ENGINE_TEST_STARTUPS);

namespace {

using namespace enginetest;
using audiotest::MarkedTone;

// The test session's first sink has a stream playing into it all the time,
// so its monitor delivers from the moment it is opened.
const char kLiveSink[] = "vantyra_sink_a";
const char kLiveMonitor[] = "vantyra_sink_a.monitor";

// Holds a thread of this process, found by its name, for a while: a signal
// whose handler sleeps.
void SleepingHandler(int)
{
    timespec t{0, 600 * 1000 * 1000};
    nanosleep(&t, nullptr);
}

bool HoldThreadNamed(const std::string& name)
{
    struct sigaction action{};
    action.sa_handler = SleepingHandler;
    sigaction(SIGUSR2, &action, nullptr);
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return false;
    bool held = false;
    while (dirent* entry = readdir(tasks)) {
        std::string comm;
        std::ifstream(std::string("/proc/self/task/") + entry->d_name + "/comm") >> comm;
        if (comm == name)
            held = syscall(SYS_tgkill, getpid(), atoi(entry->d_name), SIGUSR2) == 0 || held;
    }
    closedir(tasks);
    return held;
}

// A recording's sound, decoded: where tone bursts begin.
struct DecodedSound {
    std::vector<int16_t> samples;  // interleaved
    int rate = 0, channels = 0;
    bool Decode(const std::string& path) { return wmvtest::DecodeAudio(path, &samples, &rate, &channels); }
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
    bool Loud(size_t frame) const { return std::abs(samples[frame * channels]) >= 8000; }
    // File times of the loud frames that follow at least 50 ms of quiet (or
    // the file's start).
    std::vector<double> Onsets() const
    {
        std::vector<double> onsets;
        size_t quiet = size_t(rate);
        for (size_t f = 0; f < Frames(); ++f) {
            if (Loud(f)) {
                if (quiet >= size_t(rate / 20))
                    onsets.push_back(double(f) / rate);
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        return onsets;
    }
    // The loud stretches as "[from, to]" in seconds, for a failure's message.
    std::string LoudStretches() const
    {
        std::ostringstream out;
        const size_t gap = size_t(rate / 200);  // 5 ms: longer than the tone's quiet half-waves
        size_t first = 0, last = 0;
        bool inStretch = false;
        const auto put = [&] { out << " [" << double(first) / rate << ", " << double(last + 1) / rate << "]"; };
        for (size_t f = 0; f < Frames(); ++f) {
            if (!Loud(f))
                continue;
            if (inStretch && f - last > gap) {
                put();
                inStretch = false;
            }
            if (!inStretch)
                first = f, inStretch = true;
            last = f;
        }
        if (inStretch)
            put();
        return out.str();
    }
    // Where the first run of `quietSeconds` without the tone begins, from
    // `seconds` on; -1 without one.
    double FirstQuietFrom(double seconds, double quietSeconds) const
    {
        size_t quiet = 0;
        for (size_t f = size_t(seconds * rate); f < Frames(); ++f) {
            quiet = Loud(f) ? 0 : quiet + 1;
            if (quiet >= size_t(quietSeconds * rate))
                return double(f + 1 - quiet) / rate;
        }
        return -1;
    }
    // The last loud frame's time before `seconds`; -1 without one.
    double LastLoudBefore(double seconds) const
    {
        for (size_t f = std::min(Frames(), size_t(seconds * rate)); f-- > 0;)
            if (Loud(f))
                return double(f) / rate;
        return -1;
    }
};

// How a track of a steady tone ends on the decoder's time line, in 5 ms
// windows of the first channel: where the tone last sounds at half its
// level or more, where the sound last is not silent (1 % of full scale), and
// where it ends.
struct TrackTail {
    double toneEnd = 0, audibleEnd = 0, soundEnd = 0;
};

TrackTail TailOf(const DecodedSound& sound, double startSeconds)
{
    const size_t window = size_t(sound.rate / 200);
    std::vector<std::pair<int, size_t>> peaks;  // peak and the window's end, in frames
    for (size_t f = 0; f < sound.Frames(); f += window) {
        const size_t end = std::min(f + window, sound.Frames());
        int peak = 0;
        for (size_t i = f; i < end; ++i)
            peak = std::max(peak, std::abs(int(sound.samples[i * sound.channels])));
        peaks.push_back({peak, end});
    }
    int tone = 0;
    for (const auto& p : peaks)
        tone = std::max(tone, p.first);
    auto endOfLast = [&](int level) {
        for (size_t i = peaks.size(); i-- > 0;)
            if (peaks[i].first >= level)
                return startSeconds + double(peaks[i].second) / sound.rate;
        return startSeconds;
    };
    TrackTail tail;
    tail.soundEnd = startSeconds + double(sound.Frames()) / sound.rate;
    tail.toneEnd = endOfLast(tone / 2);
    tail.audibleEnd = endOfLast(328);
    return tail;
}

// A picture change marked by a tone burst played at the same moment; the
// picture's number is below 256.
struct Marker {
    int number;
    double lateSeconds;  // how long after the burst's moment the change was drawn
};

// Between which frame times each marked picture first showed: the last
// frame without it and the first with it.
std::map<int, std::pair<double, double>> MarkerFrames(const std::string& path, const std::vector<Marker>& markers)
{
    std::map<int, std::pair<double, double>> result;
    double previous = -1;
    DecodeFrames(path, [&](double t, const std::vector<BYTE>& rgb, int w, int h) {
        const int number = ReadPictureNumber(rgb, w, h, 0, 0);
        for (const Marker& m : markers)
            if (number == m.number && !result.count(m.number))
                result[m.number] = {previous, t};
        previous = t;
        return true;
    });
    return result;
}

class EngineSound : public EngineFixture {
protected:
    void SetUp() override
    {
        REQUIRE_SOUND_SERVER();
        EngineFixture::SetUp();
    }
    void SetSound(const RECT& rect, const std::string& path, bool video, std::vector<wxString> devices)
    {
        m_engine.SetCaptureRect(rect, kCaptureAreaRectangle);
        m_engine.SetMonitor(CMonitor());
        m_engine.SetOutputFile(wxString::FromUTF8(path));
        m_engine.m_bVideo = video ? TRUE : FALSE;
        m_engine.m_nChannels = 2;
        m_engine.SetRecordingDevices(devices);
    }
    BOOL StartWithSound(const RECT& rect, const std::string& path, bool video, std::vector<wxString> devices)
    {
        SetSound(rect, path, video, devices);
        return m_engine.StartRecording();
    }
    // A tone burst and, at the moment it is heard, a picture change.
    Marker Mark(MarkedTone& tone, int number)
    {
        const Clock::time_point due = tone.Burst(150);
        PumpUntil([&] { return Clock::now() >= due; }, 1000);
        m_picture.Show(number);
        return Marker{number, Seconds(Clock::now() - due)};
    }
    // Each burst begins between the frames that bracket its picture change.
    void ExpectInStep(const std::string& path, const std::vector<Marker>& markers, MarkedTone& tone)
    {
        SCOPED_TRACE("the player's longest wait between two writes during a burst: " +
                     std::to_string(tone.LongestBurstWriteGapMs()) + " ms");
        DecodedSound sound;
        ASSERT_TRUE(sound.Decode(path));
        const std::vector<double> onsets = sound.Onsets();
        const auto frames = MarkerFrames(path, markers);
        ASSERT_EQ(onsets.size(), markers.size()) << "bursts found in the sound; loud in seconds:" << sound.LoudStretches();
        for (size_t i = 0; i < markers.size(); ++i) {
            auto it = frames.find(markers[i].number);
            ASSERT_NE(it, frames.end()) << "the picture of marker " << i << " was not recorded";
            const double before = it->second.first, after = it->second.second, toneAt = onsets[i];
            EXPECT_GE(toneAt, before - kSoundToPicture - markers[i].lateSeconds)
                << "marker " << i << ": the burst at " << toneAt << " s, the picture changed after " << before << " s";
            EXPECT_LE(toneAt, after + kSoundToPicture)
                << "marker " << i << ": the burst at " << toneAt << " s, the picture changed by " << after << " s";
            RecordProperty("burst_" + std::to_string(i) + "_after_change_ms",
                           int(std::lround((toneAt - (before + after) / 2) * 1000)));
        }
    }
    // Until the level reports say the recorded tone is heard.
    bool WaitUntilHeard()
    {
        return PumpUntil([&] {
            for (const Report& r : m_owner.Reports())
                if (r.message == UWM_REC_LEVELS && (r.lParam & 0xFFFF) >= 40)
                    return true;
            return false;
        }, 10000);
    }
    // Waits until a block of sound has just been handed on (the level
    // report follows it), then well into the next mixing period.
    void WaitIntoAMixingPeriod()
    {
        const size_t levels = m_owner.Count(UWM_REC_LEVELS);
        ASSERT_TRUE(PumpUntil([&] { return m_owner.Count(UWM_REC_LEVELS) > levels; }, 5000));
        PumpFor(150);
    }
};

// Tone bursts played into the recorded sink at the moments the picture
// changes: each lies in the file where its picture change does. The mixer
// is held up at its first block, which must not move the sound.
TEST_F(EngineSound, EveryToneBurstLandsWithItsPictureChangeAndTheStreamsEndTogether)
{
    audiotest::ScopedNullSink sink("vantyra_engine_av", MarkedTone::kRate, "Engine_AV");
    ASSERT_TRUE(sink.Loaded());
    MarkedTone tone("vantyra_engine_av");
    ASSERT_TRUE(tone.Ok()) << tone.Error();
    PumpFor(1000);  // the burst's moment is known once its stream runs
    const std::string path = Output("av.wmv");
    ASSERT_TRUE(StartWithSound(RECT{0, 0, 640, 480}, path, true, {"vantyra_engine_av.monitor"}))
        << m_engine.GetLastErrorText();
    EXPECT_TRUE(HoldThreadNamed("vantyra-mixer")) << "no mixer thread to hold";
    RecordFor(1500);
    std::vector<Marker> markers;
    for (int i = 0; i < 5; ++i) {
        markers.push_back(Mark(tone, 200 + 10 * i));
        PumpFor(400 + 37 * i);  // each at another point of the frame interval
    }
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
    EXPECT_GE(levels, 3u);
    EXPECT_LE(levels, size_t(RecordedWall().longest * 5) + 1);
    EXPECT_TRUE(loud);

    Recording file = ReadRecording(path);
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.audioRate, 44100);
    EXPECT_EQ(file.audioChannels, 2);
    EXPECT_NEAR(file.audioEnd, file.VideoEnd(), 0.2) << "sound ends at " << file.audioEnd << " s, picture at "
                                                     << file.VideoEnd() << " s";
    ExpectInStep(path, markers, tone);
}

// A tone that plays right up to a pause, and right up to the stop, is in
// the file up to them: the pause and the stop come well into a mixing
// period, when most of a period's sound has not been handed on yet.
TEST_F(EngineSound, TheSoundGoesOnUpToAPauseAndUpToTheStop)
{
    auto tone = std::make_unique<audiotest::TonePlayer>(kLiveSink, 440, 0.5);
    ASSERT_TRUE(tone->Running());
    const std::string path = Output("up_to_the_end.wmv");
    ASSERT_TRUE(StartWithSound(RECT{0, 0, 320, 240}, path, true, {kLiveMonitor})) << m_engine.GetLastErrorText();
    ASSERT_TRUE(WaitUntilHeard());
    RecordFor(500);
    WaitIntoAMixingPeriod();
    const Clock::time_point pauseAsked = Clock::now();
    m_engine.PauseRecording();
    ASSERT_TRUE(PumpUntil([&] { return m_owner.Has(UWM_REC_PAUSED); }));
    // The tone stops during the pause and starts again after it, so the
    // pause leaves a quiet moment however quickly the device resumes.
    tone.reset();
    PumpFor(500);
    m_engine.ResumeRecording();
    ASSERT_TRUE(PumpUntil([&] { return m_owner.Has(UWM_REC_RESUMED); }));
    PumpFor(100);
    tone = std::make_unique<audiotest::TonePlayer>(kLiveSink, 440, 0.5);
    RecordFor(1000);
    WaitIntoAMixingPeriod();
    StopAndWait();
    ASSERT_TRUE(m_owner.Has(UWM_REC_FINISHED)) << m_engine.GetLastErrorText();

    DecodedSound sound;
    ASSERT_TRUE(sound.Decode(path));
    // The pause: the tone lasts up to it (no more than the device's latency
    // short of it), where it was lost up to a mixing period before.
    const double pauseAt = EarliestFileTime(pauseAsked);
    const double toneFrom = sound.Onsets().empty() ? 0 : sound.Onsets().front();
    const double gap = sound.FirstQuietFrom(toneFrom + 0.1, 0.02);
    ASSERT_GT(gap, 0) << "the pause left no trace in the sound";
    EXPECT_GT(gap, pauseAt - 0.03 - kRequestDelay) << "the tone ends " << pauseAt - gap << " s before the pause";
    // The stop, in the file's time (the pause is not in it).
    const double stopAt = StopFileTime();
    const double lastLoud = sound.LastLoudBefore(double(sound.Frames()) / sound.rate);
    EXPECT_GT(lastLoud, stopAt - 0.03 - kRequestDelay) << "the tone ends " << stopAt - lastLoud << " s before the stop";
}

// A tone made inside the sound server plays without a break through a
// pause and up to the stop: the file holds it whole, with no hole where
// the pause was taken out and nothing missing before the stop (the sound
// server still held the last of it when the stop came).
TEST_F(EngineSound, AServerToneIsWholeAcrossAPauseAndUpToTheStop)
{
    audiotest::ScopedNullSink sink("vantyra_engine_whole", 44100, "Engine_Whole");
    ASSERT_TRUE(sink.Loaded());
    audiotest::ServerSine sine("vantyra_engine_whole", 1000);
    ASSERT_TRUE(sine.Loaded());
    const std::string path = Output("whole_tone.wmv");
    ASSERT_TRUE(StartWithSound(RECT{0, 0, 320, 240}, path, true, {"vantyra_engine_whole.monitor"}))
        << m_engine.GetLastErrorText();
    ASSERT_TRUE(WaitUntilHeard());
    RecordFor(700);
    WaitIntoAMixingPeriod();
    m_engine.PauseRecording();
    ASSERT_TRUE(PumpUntil([&] { return m_owner.Has(UWM_REC_PAUSED); }));
    PumpFor(500);
    m_engine.ResumeRecording();
    ASSERT_TRUE(PumpUntil([&] { return m_owner.Has(UWM_REC_RESUMED); }));
    RecordFor(700);
    WaitIntoAMixingPeriod();
    StopAndWait();
    ASSERT_TRUE(m_owner.Has(UWM_REC_FINISHED)) << m_engine.GetLastErrorText();

    DecodedSound sound;
    ASSERT_TRUE(sound.Decode(path));
    std::vector<float> samples(sound.samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = sound.samples[i] / 32768.0f;
    const std::vector<double> onsets = sound.Onsets();
    ASSERT_FALSE(onsets.empty()) << "the tone was not recorded";
    // From the tone's first moment up to the stop (in the file's time: the
    // pause is not in it), less what the stop request itself may take.
    const double stopAt = StopFileTime() - kRequestDelay;
    std::string holes;
    for (const auto& s : audiotest::SilenceStretches(samples, sound.channels, sound.rate))
        if (s.startSeconds > onsets.front() && s.startSeconds < stopAt - 0.01)
            holes += std::to_string(int(std::lround(s.seconds * 1000))) + " ms at " + std::to_string(s.startSeconds) +
                     " s; ";
    EXPECT_TRUE(holes.empty()) << "holes in the tone (the stop came at " << stopAt << " s): " << holes;
    const double lastLoud = sound.LastLoudBefore(double(sound.Frames()) / sound.rate);
    EXPECT_GT(lastLoud, stopAt - 0.01) << "the tone ends " << stopAt - lastLoud << " s before the stop";
}

// A steady tone plays right up to the stop while the screen shows the
// steady clock: on the time line players use, the tone lasts to the file's
// end and the sound ends in no silence worth the name (none stands in for
// sound that was still on its way), and the last frame shows the screen at
// its own time, not when the stop was done. Stopped in a plain recording,
// and in one that was paused and resumed first, with compressed sound.
TEST_F(EngineSound, PictureAndSoundEndTogetherAtTheStopWithTheToneUpToTheEnd)
{
    audiotest::ScopedNullSink sink("vantyra_engine_tail", 44100, "Engine_Tail");
    ASSERT_TRUE(sink.Loaded());
    audiotest::ServerSine sine("vantyra_engine_tail", 1000);
    ASSERT_TRUE(sine.Loaded());
    struct Case {
        const char* name;
        bool pause;
        bool compress;
    };
    for (const Case& c : {Case{"plain", false, false}, Case{"after a pause", true, true}}) {
        SCOPED_TRACE(c.name);
        m_owner.Clear();
        const std::string path = Output(std::string("tail_") + (c.pause ? "paused" : "plain") + ".wmv");
        SetSound(RECT{0, 0, 640, 480}, path, true, {"vantyra_engine_tail.monitor"});
        m_engine.m_bCompressAudio = c.compress ? TRUE : FALSE;
        ASSERT_TRUE(m_engine.StartRecording()) << m_engine.GetLastErrorText();
        ASSERT_TRUE(WaitUntilHeard());
        // The clock in 4 ms steps, drawn by a thread of its own until the end.
        std::atomic<bool> drawing{true};
        std::thread clock([&] {
            while (drawing) {
                m_picture.Show(int(GetTickCount64Ms() / 4) & 255);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        PumpFor(700);
        if (c.pause) {
            m_engine.PauseRecording();
            ASSERT_TRUE(PumpUntil([&] { return m_owner.Has(UWM_REC_PAUSED); }));
            PumpFor(500);
            m_engine.ResumeRecording();
            ASSERT_TRUE(PumpUntil([&] { return m_owner.Has(UWM_REC_RESUMED); }));
            PumpFor(700);
        }
        StopAndWait();
        drawing = false;
        clock.join();
        ASSERT_TRUE(m_owner.Has(UWM_REC_FINISHED)) << m_engine.GetLastErrorText();

        const Recording file = ReadRecording(path);
        ASSERT_TRUE(file.opened);
        ASSERT_FALSE(file.videoTimes.empty());
        const double end = file.FileEnd();
        DecodedSound sound;
        double soundStart = 0;
        ASSERT_TRUE(wmvtest::DecodeAudio(path, &sound.samples, &sound.rate, &sound.channels, &soundStart));
        const TrackTail tail = TailOf(sound, soundStart);
        EXPECT_GE(tail.toneEnd, end - 0.04) << "the tone ends " << (end - tail.toneEnd) * 1000
                                            << " ms before the file's end at " << end << " s";
        EXPECT_LE(tail.soundEnd - tail.audibleEnd, 0.04)
            << "the sound ends in " << (tail.soundEnd - tail.audibleEnd) * 1000 << " ms of silence";

        // The last frame's clock against its time stamp, on the engine's clock.
        const double stampMs = file.VideoEnd() * 1000;
        const long long dueMs = (long long)(m_engine.GetClockStartMs() + m_engine.GetPausedMs()) + std::llround(stampMs);
        int shown = -1;
        DecodeFrames(path, [&](double, const std::vector<BYTE>& rgb, int w, int h) {
            shown = ReadPictureNumber(rgb, w, h, 0, 0);
            return true;
        });
        ASSERT_GE(shown, 0) << "the last frame shows no clock";
        long long lateMs = (shown * 4 - dueMs) % 1024;
        lateMs = lateMs < -512 ? lateMs + 1024 : lateMs >= 512 ? lateMs - 1024 : lateMs;
        EXPECT_LE(lateMs, long(m_engine.GetFrameInterval()))
            << "the last frame, stamped " << stampMs << " ms, shows the screen " << lateMs << " ms later";
    }
}

// A recorded device goes away: the owner is told its name and from when in
// the recording it has no sound, and the sound goes on as silence. It comes
// back: it is opened again, the owner is told from when it is recorded
// again, and a burst played then lies in the file where its picture change
// does.
TEST_F(EngineSound, ADeviceThatComesBackIsRecordedAgainInStepWithThePicture)
{
    auto sink = std::make_unique<audiotest::ScopedNullSink>("vantyra_engine_back", 44100, "Engine_Back");
    ASSERT_TRUE(sink->Loaded());
    const std::string path = Output("back.wmv");
    ASSERT_TRUE(StartWithSound(RECT{0, 0, 640, 480}, path, true, {"vantyra_engine_back.monitor"}))
        << m_engine.GetLastErrorText();
    // The recording's time now (no pause): the reports' times lie between
    // the moments around the change, less a pass of the work thread.
    const auto recordingMs = [&] { return LONGLONG(GetTickCount64Ms() - m_engine.GetClockStartMs()); };
    const LONGLONG passMs = LONGLONG(m_engine.GetFrameInterval());
    RecordFor(1000);
    const LONGLONG beforeLoss = recordingMs();
    sink->Unload();
    ASSERT_TRUE(PumpUntil([&] { return m_owner.Has(UWM_REC_SOUND_DEVICES_FAILED); }, 10000))
        << "the owner was not told of the device that went";
    const LONGLONG afterLoss = recordingMs();
    const Report* failed = m_owner.First(UWM_REC_SOUND_DEVICES_FAILED);
    EXPECT_EQ(failed->atomText, "vantyra_engine_back.monitor");
    EXPECT_EQ(SoundDevicesReason(failed->lParam), 1) << "went away during the recording";
    EXPECT_GE(LONGLONG(SoundDevicesTimeMs(failed->lParam)), beforeLoss - passMs);
    EXPECT_LE(LONGLONG(SoundDevicesTimeMs(failed->lParam)), afterLoss);
    EXPECT_FALSE(m_owner.Has(UWM_REC_SOUND_DEVICES_BACK));
    RecordFor(1000);

    const LONGLONG beforeReturn = recordingMs();
    sink = std::make_unique<audiotest::ScopedNullSink>("vantyra_engine_back", 44100, "Engine_Back");
    ASSERT_TRUE(sink->Loaded());
    ASSERT_TRUE(PumpUntil([&] { return m_owner.Has(UWM_REC_SOUND_DEVICES_BACK); }, 10000))
        << "the owner was not told of the device that came back";
    const LONGLONG afterReturn = recordingMs();
    const Report* back = m_owner.First(UWM_REC_SOUND_DEVICES_BACK);
    EXPECT_EQ(back->atomText, "vantyra_engine_back.monitor");
    EXPECT_GE(LONGLONG(SoundDevicesTimeMs(back->lParam)), beforeReturn - passMs);
    EXPECT_LE(LONGLONG(SoundDevicesTimeMs(back->lParam)), afterReturn);
    MarkedTone tone("vantyra_engine_back");
    ASSERT_TRUE(tone.Ok()) << tone.Error();
    RecordFor(2000);  // the device is open again and delivers
    std::vector<Marker> markers{Mark(tone, 250)};
    PumpFor(800);
    StopAndWait();
    ASSERT_TRUE(m_owner.Has(UWM_REC_FINISHED)) << m_engine.GetLastErrorText();
    EXPECT_EQ(m_owner.Count(UWM_REC_SOUND_DEVICES_FAILED), 1u);
    Recording file = ReadRecording(path);
    EXPECT_NEAR(file.audioEnd, file.VideoEnd(), 0.2) << "the sound's timeline is not whole";
    ExpectInStep(path, markers, tone);
}

// Devices opened while a countdown runs are the ones the start records
// with, already delivering; a start with other sound options lets them go.
TEST_F(EngineSound, DevicesOpenedAheadAreTheOnesTheStartRecords)
{
    MarkedTone tone(kLiveSink);
    ASSERT_TRUE(tone.Ok()) << tone.Error();
    const std::string path = Output("prepared.wmv");
    SetSound(RECT{0, 0, 640, 480}, path, true, {kLiveMonitor});
    ASSERT_TRUE(m_engine.PrepareSound(10000));
    PumpFor(1000);  // the countdown
    ASSERT_TRUE(m_engine.StartRecording()) << m_engine.GetLastErrorText();
    std::vector<Marker> markers{Mark(tone, 180)};  // at once: the devices run already
    PumpFor(500);
    StopAndWait();
    ASSERT_TRUE(m_owner.Has(UWM_REC_FINISHED)) << m_engine.GetLastErrorText();
    EXPECT_FALSE(m_owner.Has(UWM_REC_SOUND_DEVICES_FAILED));
    ExpectInStep(path, markers, tone);

    // Prepared for no device that exists: nothing is held, and a later start
    // with other devices is not disturbed.
    m_owner.Clear();
    SetSound(RECT{0, 0, 320, 240}, Output("unprepared.wmv"), true, {"vantyra_no_such_source"});
    EXPECT_FALSE(m_engine.PrepareSound(10000));
    SetSound(RECT{0, 0, 320, 240}, Output("unprepared.wmv"), true, {kLiveMonitor});
    ASSERT_TRUE(m_engine.StartRecording()) << m_engine.GetLastErrorText();
    RecordFor(500);
    StopAndWait();
    EXPECT_TRUE(m_owner.Has(UWM_REC_FINISHED));
    EXPECT_FALSE(m_owner.Has(UWM_REC_SOUND_DEVICES_FAILED));
}

// Every thread of a recording with picture and sound has a name of its own:
// none is left with the name of the program it runs in.
TEST_F(EngineSound, EveryThreadOfARecordingIsNamed)
{
    audiotest::TonePlayer tone(kLiveSink, 440, 0.5);
    ASSERT_TRUE(tone.Running());
    ASSERT_TRUE(StartWithSound(RECT{0, 0, 320, 240}, Output("named.wmv"), true, {kLiveMonitor}))
        << m_engine.GetLastErrorText();
    ASSERT_TRUE(WaitUntilHeard());
    std::string program;
    std::ifstream("/proc/self/comm") >> program;
    std::vector<std::string> names;
    DIR* tasks = opendir("/proc/self/task");
    ASSERT_NE(tasks, nullptr);
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.' || atoi(entry->d_name) == getpid())
            continue;
        std::string name;
        std::getline(std::ifstream(std::string("/proc/self/task/") + entry->d_name + "/comm"), name);
        names.push_back(name);
    }
    closedir(tasks);
    StopAndWait();
    for (const char* expected : {"vantyra-work", "vantyra-frames", "vantyra-mixer", "vantyra-capture"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
#if defined(__SANITIZE_THREAD__)
    // The sanitizer's own background thread keeps the program's name.
    const size_t sanitizerThreads = 1;
#else
    const size_t sanitizerThreads = 0;
#endif
    EXPECT_EQ(size_t(std::count(names.begin(), names.end(), program)), sanitizerThreads)
        << "threads without a name of their own among " << ::testing::PrintToString(names);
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
    EXPECT_EQ(failed->lParam, SoundDevicesParam(0, 0)) << "not opened at the start, so silent from its start";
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

TEST_F(EngineSound, OneDeviceOfTwoFailingIsToldTheSameWay)
{
    audiotest::TonePlayer tone(kLiveSink, 440, 0.5);
    ASSERT_TRUE(tone.Running());
    const std::string path = Output("one_of_two.wmv");
    ASSERT_TRUE(StartWithSound(RECT{0, 0, 320, 240}, path, true, {kLiveMonitor, "vantyra_no_such_source"}))
        << m_engine.GetLastErrorText();
    // Until the working device's tone is heard.
    EXPECT_TRUE(WaitUntilHeard());
    RecordFor(500);
    StopAndWait();
    ASSERT_TRUE(m_owner.Has(UWM_REC_FINISHED)) << m_engine.GetLastErrorText();
    ASSERT_EQ(m_owner.Count(UWM_REC_SOUND_DEVICES_FAILED), 1u);
    EXPECT_EQ(m_owner.First(UWM_REC_SOUND_DEVICES_FAILED)->atomText, "vantyra_no_such_source")
        << "only the device that failed";
    EXPECT_EQ(m_owner.First(UWM_REC_SOUND_DEVICES_FAILED)->lParam, 0);
    EXPECT_GE(wmvtest::FirstLoudSampleSeconds(path, 8000), 0);  // the working device is heard
}

// A recording stopped in the same moment it started keeps its first
// picture and its sound, and tells its short length in its header; no
// packet is sent before the file's start, also the compressed sound's first,
// whose priming samples come before the picture.
TEST_F(EngineSound, ARecordingStoppedAtOnceKeepsItsFirstPictureAndTellsItsLength)
{
    const std::string path = Output("at_once.wmv");
    SetSound(RECT{0, 0, 320, 240}, path, true, {kLiveMonitor});
    m_engine.m_bCompressAudio = TRUE;
    ASSERT_TRUE(m_engine.StartRecording()) << m_engine.GetLastErrorText();
    StopAndWait();
    ASSERT_TRUE(m_owner.Has(UWM_REC_FINISHED)) << m_engine.GetLastErrorText();
    Recording file = ReadRecording(path);
    ASSERT_TRUE(file.opened);
    ASSERT_FALSE(file.videoTimes.empty()) << "no picture";
    EXPECT_EQ(file.width, 320);
    EXPECT_EQ(file.audioChannels, 2);
    EXPECT_EQ(wmvtest::Probe(path).streams.at(1).codec, "wmav2");
    ExpectRecordedLength(file.VideoEnd());
    const wmvtest::HeaderCounts counts = wmvtest::ReadHeaderCounts(path);
    ASSERT_TRUE(counts.ok);
    EXPECT_GE(counts.Seconds(), file.VideoEnd());
    EXPECT_LE(counts.Seconds(), RecordedWall().longest + 0.1 + kRequestDelay);
    const std::vector<uint32_t> sent = wmvtest::PacketSendTimes(path);
    ASSERT_FALSE(sent.empty());
    EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end())) << "the first packet sent at " << sent.front() << " ms";
    EXPECT_LE(sent.back(), uint32_t(counts.Seconds() * 1000) + 100) << "the last packet sent at " << sent.back() << " ms";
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
