// The recorder and mixer, the file it writes and the player, against the
// test sound server.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/common/temp_folder.h"
#include "platform/core/sync.h"
#include "platform/messages/message_layer_startup.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "recording/audio/audio_messages.h"
#include "recording/audio/audio_player.h"
#include "recording/audio/audio_recorder.h"
#include "tests/recording/audio/audio_test_util.h"


namespace {

using audiotest::ScopedNullSink;
using audiotest::TonePlayer;
using audiotest::WaitFor;

// What the recorder's data callback received.
struct Received {
    std::mutex mutex;
    std::vector<DWORD> blockBytes;
    std::vector<BYTE> data;

    static BOOL Callback(const void* data, DWORD bytes, void* user)
    {
        auto* self = static_cast<Received*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->blockBytes.push_back(bytes);
        auto b = static_cast<const BYTE*>(data);
        self->data.insert(self->data.end(), b, b + bytes);
        return TRUE;
    }
    size_t Size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return data.size();
    }
    // The last `frames` stereo frames as floats (16-bit or float data).
    std::vector<float> Last(size_t frames, int format)
    {
        std::lock_guard<std::mutex> lock(mutex);
        size_t bytes = frames * 2 * BytesPerSample(format);
        if (data.size() < bytes)
            return {};
        return ToFloat(data.size() - bytes, data.size(), format);
    }
    // Everything received from the byte offset on, as floats.
    std::vector<float> From(size_t offset, int format)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ToFloat(std::min(offset, data.size()), data.size(), format);
    }

private:
    static size_t BytesPerSample(int format) { return format == kSampleInt16 ? 2 : 4; }
    std::vector<float> ToFloat(size_t begin, size_t end, int format) const
    {
        size_t size = BytesPerSample(format);
        std::vector<float> out((end - begin) / size);
        const BYTE* p = data.data() + begin;
        for (size_t i = 0; i < out.size(); ++i) {
            if (format == kSampleInt16) {
                int16_t v;
                std::memcpy(&v, p + 2 * i, 2);
                out[i] = v / 32768.0f;
            } else {
                std::memcpy(&out[i], p + 4 * i, 4);
            }
        }
        return out;
    }
};

TEST(AudioRecorder, MixesTwoDevicesIntoBlocksOfTheMixerPeriod)
{
    REQUIRE_SOUND_SERVER();
    ScopedNullSink low("vantyra_test_mix_low", 48000, "Mix_Low");
    ScopedNullSink high("vantyra_test_mix_high", 44100, "Mix_High");
    ASSERT_TRUE(low.Loaded() && high.Loaded());
    TonePlayer toneLow("vantyra_test_mix_low", 440, 0.3);
    TonePlayer toneHigh("vantyra_test_mix_high", 1000, 0.3);

    CPersistentAudioRecorder recorder(44100);
    recorder.m_outputSampleFormat = kSampleInt16;
    recorder.m_channels = 2;
    recorder.m_framesPerBuffer = 1024;
    recorder.AddInput("vantyra_test_mix_low.monitor");
    recorder.AddInput("vantyra_test_mix_high.monitor");
    Received received;
    ASSERT_TRUE(recorder.Start(&Received::Callback, &received));
    EXPECT_TRUE(recorder.IsInputOpen("vantyra_test_mix_low.monitor"));
    EXPECT_TRUE(recorder.IsInputOpen("vantyra_test_mix_high.monitor"));

    double a440 = 0, a1000 = 0;
    float peak = 0;
    bool both = WaitFor(
        [&] {
            peak = std::max(peak, recorder.GetPeakLevel(0));
            std::vector<float> last = received.Last(22050, kSampleInt16);
            a440 = audiotest::ToneAmplitude(last, 2, 0, 44100, 440);
            a1000 = audiotest::ToneAmplitude(last, 2, 1, 44100, 1000);
            return a440 > 0.27 && a1000 > 0.27;
        },
        15000);
    EXPECT_TRUE(both) << "440 Hz: " << a440 << ", 1000 Hz: " << a1000;
    EXPECT_NEAR(a440, 0.3, 0.03);
    EXPECT_NEAR(a1000, 0.3, 0.03);
    EXPECT_NEAR(peak, 0.3, 0.05);

    // Let a few more periods pass, then look at the block sizes.
    size_t before = received.Size();
    WaitFor([&] { return received.Size() > before + 4 * 35280; }, 5000);
    recorder.Stop(AudioStop::AfterLastMix);
    std::vector<DWORD> sizes;
    {
        std::lock_guard<std::mutex> lock(received.mutex);
        sizes = received.blockBytes;
    }
    ASSERT_GE(sizes.size(), 5u);
    for (DWORD bytes : sizes) {
        EXPECT_GT(bytes, 0u);
        EXPECT_EQ(bytes % 4, 0u);                      // whole 16-bit stereo frames
        EXPECT_LE(bytes, recorder.GetBlockSize() / 2);  // at most four periods
    }
    EXPECT_FALSE(recorder.IsRunning());
}

TEST(AudioRecorder, ClampsTheSumToFullScale)
{
    REQUIRE_SOUND_SERVER();
    ScopedNullSink one("vantyra_test_clamp_1", 44100, "Clamp_1");
    ScopedNullSink two("vantyra_test_clamp_2", 44100, "Clamp_2");
    ASSERT_TRUE(one.Loaded() && two.Loaded());
    // A constant 0.8 in both: the sum would be 1.6 and must stop at 1.0.
    TonePlayer toneOne("vantyra_test_clamp_1", 0, 0.8);
    TonePlayer toneTwo("vantyra_test_clamp_2", 0, 0.8);

    CPersistentAudioRecorder recorder(44100);  // 32-bit float output
    recorder.AddInput("vantyra_test_clamp_1.monitor");
    recorder.AddInput("vantyra_test_clamp_2.monitor");
    Received received;
    ASSERT_TRUE(recorder.Start(&Received::Callback, &received));
    std::vector<float> last;
    bool clamped = WaitFor(
        [&] {
            last = received.Last(44100, kSampleFloat32);
            size_t full = std::count_if(last.begin(), last.end(), [](float v) { return std::fabs(v) == 1.0f; });
            return full > last.size() / 2;
        },
        30000);
    recorder.Stop(AudioStop::Now);
    EXPECT_TRUE(clamped);
    EXPECT_LE(audiotest::Peak(last), 1.0);
}

TEST(AudioRecorder, FailsToStartWhenNoChosenDeviceOpens)
{
    REQUIRE_SOUND_SERVER();
    wxString path = GetPrivateTempFolder() + wxString::Format("/nodevice-%d.zkdf", static_cast<int>(getpid()));
    audiotest::HeldAudioSystem audioSystem;
    CPersistentAudioRecorder recorder(44100);
    recorder.AddInput("no_such_source");
    Received received;
    EXPECT_FALSE(recorder.Start(&Received::Callback, &received));
    EXPECT_EQ(recorder.GetErrorText(), "Unable to start The Sound Recorder!");
    EXPECT_NE(recorder.GetErrorCode(), S_OK) << "the code goes with the text";
    EXPECT_FALSE(recorder.IsRunning());
    EXPECT_FALSE(recorder.RecordToFile(path));
    EXPECT_NE(access(path.utf8_str(), F_OK), 0) << "no file may claim a recording that never started";
    // The name stays chosen, so a later start tries it again.
    EXPECT_EQ(recorder.GetInputNames().size(), 1u);
    EXPECT_TRUE(recorder.RemoveInput("no_such_source"));
    EXPECT_FALSE(recorder.RemoveInput("no_such_source"));
}

// The sound server moves the recording streams of a source that goes away to
// the default source. The default source carries a tone of its own here, so
// a recording that followed the move would be heard: a vanished device must
// contribute silence instead, and the recording must go on.
TEST(AudioRecorder, GoesOnWithSilenceWhenItsDeviceVanishes)
{
    REQUIRE_SOUND_SERVER();
    auto gone = std::make_unique<ScopedNullSink>("vantyra_test_gone", 44100, "Gone");
    ASSERT_TRUE(gone->Loaded());
    TonePlayer defaultTone("vantyra_sink_a", 440, 0.4);  // the default source is its monitor
    auto goneTone = std::make_unique<TonePlayer>("vantyra_test_gone", 1000, 0.4);

    CPersistentAudioRecorder recorder(44100);
    recorder.m_outputSampleFormat = kSampleInt16;
    recorder.AddInput("vantyra_test_gone.monitor");
    Received received;
    ASSERT_TRUE(recorder.Start(&Received::Callback, &received));
    auto amplitude = [](const std::vector<float>& s, double frequency) {
        return audiotest::ToneAmplitude(s, 2, 0, 44100, frequency);
    };
    ASSERT_TRUE(WaitFor([&] { return amplitude(received.Last(22050, kSampleInt16), 1000) > 0.35; }, 15000));
    ASSERT_LT(amplitude(received.Last(22050, kSampleInt16), 440), 0.01) << "the default source leaks in";

    // Silence the device first, so that whatever is heard after the removal
    // can only have come from somewhere else.
    goneTone.reset();
    ASSERT_TRUE(WaitFor([&] { return audiotest::Peak(received.Last(11025, kSampleInt16)) == 0.0; }, 10000));
    size_t mark = received.Size();
    gone->Unload();

    EXPECT_TRUE(WaitFor([&] { return !recorder.IsInputOpen("vantyra_test_gone.monitor"); }, 10000))
        << "the removal of the device was not noticed";
    ASSERT_TRUE(WaitFor([&] { return received.Size() >= mark + 3 * 44100 * 4; }, 20000))
        << "the recording stopped delivering after its device vanished";
    EXPECT_TRUE(recorder.IsRunning());
    recorder.Stop(AudioStop::Now);

    std::vector<float> after = received.From(mark, kSampleInt16);
    const size_t window = 2 * 44100 / 4;  // 0.25 s of stereo samples
    for (size_t start = 0; start + window <= after.size(); start += window) {
        std::vector<float> part(after.begin() + start, after.begin() + start + window);
        EXPECT_LT(amplitude(part, 440), 0.02) << "the default source was recorded at " << start / 2 / 44100.0
                                              << " s after the removal";
        EXPECT_LT(amplitude(part, 1000), 0.02) << "at " << start / 2 / 44100.0 << " s after the removal";
    }
    std::vector<float> lastSecond(after.end() - 2 * 44100, after.end());
    EXPECT_EQ(audiotest::Peak(lastSecond), 0.0);
}

// What is played while the recording is paused is not recorded; after the
// resume the device is heard again. A second recorder on the same device
// tells when the pause has lasted long enough to have caught the new tone.
TEST(AudioRecorder, RecordsNothingWhilePausedAndGoesOnAfterTheResume)
{
    REQUIRE_SOUND_SERVER();
    ScopedNullSink sink("vantyra_test_pause", 44100, "Pause");
    ASSERT_TRUE(sink.Loaded());
    auto before = std::make_unique<TonePlayer>("vantyra_test_pause", 440, 0.4);

    CPersistentAudioRecorder recorder(44100);
    recorder.m_outputSampleFormat = kSampleInt16;
    recorder.AddInput("vantyra_test_pause.monitor");
    Received received;
    ASSERT_TRUE(recorder.Start(&Received::Callback, &received));
    auto amplitude = [](const std::vector<float>& s, double frequency) {
        return audiotest::ToneAmplitude(s, 2, 0, 44100, frequency);
    };
    ASSERT_TRUE(WaitFor([&] { return amplitude(received.Last(22050, kSampleInt16), 440) > 0.35; }, 15000));

    EXPECT_TRUE(recorder.Pause());
    EXPECT_TRUE(recorder.IsPaused());
    before.reset();
    TonePlayer during("vantyra_test_pause", 1000, 0.4);
    CPersistentAudioRecorder witness(44100);
    witness.m_outputSampleFormat = kSampleInt16;
    witness.AddInput("vantyra_test_pause.monitor");
    Received witnessed;
    ASSERT_TRUE(witness.Start(&Received::Callback, &witnessed));
    ASSERT_TRUE(WaitFor([&] { return amplitude(witnessed.Last(22050, kSampleInt16), 1000) > 0.35; }, 15000))
        << "the tone played during the pause never reached the device";
    witness.Stop(AudioStop::Now);

    size_t resumedAt = received.Size();
    EXPECT_LT(amplitude(received.From(0, kSampleInt16), 1000), 0.01) << "recorded while paused";
    EXPECT_TRUE(recorder.Resume());
    EXPECT_FALSE(recorder.IsPaused());
    EXPECT_TRUE(WaitFor([&] { return amplitude(received.Last(22050, kSampleInt16), 1000) > 0.35; }, 15000))
        << "the device was not heard again after the resume";
    EXPECT_GT(received.Size(), resumedAt);
    recorder.Stop(AudioStop::Now);
}

// With no device chosen, and after the only device is removed while
// running, the recorder delivers silence, never more than the time that has
// passed. With no device the time comes from a clock the test advances, so
// the amount is exact; the removed device's recording runs on the real clock
// (the lower side is a matter of speed and is left to benchmarks).
TEST(AudioRecorder, AnEmptyDeviceTableGivesSilenceAtTheRealTimeRate)
{
    REQUIRE_SOUND_SERVER();
    const size_t bytesPerFrame = 4;  // 16-bit stereo
    auto atMostRealTime = [&](Received& received, ULONGLONG startedAt, size_t allowance) {
        size_t frames = received.Size() / bytesPerFrame;
        ULONGLONG due = (GetTickCount64Ms() - startedAt) * 44100 / 1000;
        EXPECT_LE(frames, due + allowance) << "more silence than time has passed";
    };

    {
        audiotest::ManualClock clock;
        CPersistentAudioRecorder recorder(44100);
        recorder.m_outputSampleFormat = kSampleInt16;
        recorder.SetClock(&clock);
        Received received;
        ASSERT_TRUE(recorder.Start(&Received::Callback, &received));
        // The mixer's first read is its start time.
        ASSERT_TRUE(WaitFor([&] { return clock.Reads() >= 1; }, 5000));
        // Two more mixing passes at the same time: exactly the time due, then nothing more.
        auto deliveredAfterTwoPasses = [&] {
            int reads = clock.Reads();
            EXPECT_TRUE(WaitFor([&] { return clock.Reads() >= reads + 2; }, 5000));
            return received.Size();
        };
        EXPECT_EQ(deliveredAfterTwoPasses(), 0u) << "silence before any time had passed";
        clock.Advance(1000);
        EXPECT_TRUE(WaitFor([&] { return received.Size() >= 44100 * bytesPerFrame; }, 15000))
            << "an empty device table delivered no silence";
        EXPECT_EQ(deliveredAfterTwoPasses(), 44100 * bytesPerFrame) << "more silence than time has passed";
        clock.Advance(250);
        EXPECT_TRUE(WaitFor([&] { return received.Size() >= 55125 * bytesPerFrame; }, 15000));
        EXPECT_EQ(deliveredAfterTwoPasses(), 55125 * bytesPerFrame);
        recorder.Stop(AudioStop::Now);
        EXPECT_EQ(audiotest::Peak(received.From(0, kSampleInt16)), 0.0);
        std::lock_guard<std::mutex> lock(received.mutex);
        for (DWORD bytes : received.blockBytes)
            EXPECT_EQ(bytes % bytesPerFrame, 0u);
    }

    ScopedNullSink sink("vantyra_test_only", 44100, "Only");
    ASSERT_TRUE(sink.Loaded());
    TonePlayer tone("vantyra_test_only", 440, 0.4);
    CPersistentAudioRecorder recorder(44100);
    recorder.m_outputSampleFormat = kSampleInt16;
    recorder.AddInput("vantyra_test_only.monitor");
    Received received;
    ULONGLONG startedAt = GetTickCount64Ms();
    ASSERT_TRUE(recorder.Start(&Received::Callback, &received));
    ASSERT_TRUE(WaitFor(
        [&] { return audiotest::ToneAmplitude(received.Last(22050, kSampleInt16), 2, 0, 44100, 440) > 0.35; },
        15000));
    EXPECT_TRUE(recorder.RemoveInput("vantyra_test_only.monitor"));
    EXPECT_TRUE(recorder.GetInputNames().empty());
    size_t mark = received.Size();
    EXPECT_TRUE(WaitFor([&] { return received.Size() >= mark + 44100 * bytesPerFrame; }, 15000))
        << "the recording stopped delivering when its only device was removed";
    // A sink's monitor may run ahead of the clock by its latency, and the
    // silence only makes up what the device fell behind.
    atMostRealTime(received, startedAt, 44100 / 4);
    EXPECT_TRUE(recorder.IsRunning());
    recorder.Stop(AudioStop::Now);
    // A block in flight at the removal may still hold the tone; the last
    // half second cannot.
    EXPECT_EQ(audiotest::Peak(received.Last(22050, kSampleInt16)), 0.0);
}

// The sound server is held still so that opening the devices takes several
// mixer periods, while the recorder's clock has moved on by seconds. Devices
// that are still being opened have not vanished: the mixer must not fill
// that time with silence, which would put the sound behind the picture for
// the whole recording.
TEST(AudioRecorder, NoSilenceIsMadeUpWhileTheDevicesAreStillOpening)
{
    REQUIRE_SOUND_SERVER();
    pid_t server = audiotest::SoundServerPid();
    ASSERT_GT(server, 0) << "the sound server's process is not known (PULSE_SERVER must name its unix socket)";
    ScopedNullSink sink("vantyra_test_slow_open", 44100, "Slow_Open");
    ASSERT_TRUE(sink.Loaded());
    TonePlayer tone("vantyra_test_slow_open", 440, 0.3);
    // The device list is read before the server is held.
    CAudioDeviceEnumerator* enumerator = GetAudioDeviceEnumerator();
    ASSERT_NE(enumerator, nullptr);

    audiotest::PacedClock clock;
    CPersistentAudioRecorder recorder(44100);
    recorder.m_outputSampleFormat = kSampleInt16;
    recorder.SetClock(&clock);
    recorder.AddInput("vantyra_test_slow_open.monitor");
    Received received;
    audiotest::ScopedServerHold hold(server, 10);
    ASSERT_TRUE(hold.Held());
    // The start itself waits for the server. Another thread moves the clock
    // on by 5 s once the mixer has taken its start time, and lets the start
    // go on after two more mixing passes.
    std::atomic<bool> passedWhileOpening{false};
    std::thread release([&] {
        WaitFor([&] { return clock.Reads() >= 1; }, 8000);
        clock.Jump(5000);
        int reads = clock.Reads();
        passedWhileOpening = WaitFor([&] { return clock.Reads() >= reads + 2; }, 8000);
        hold.Release();
    });
    BOOL started = recorder.Start(&Received::Callback, &received);
    // The one device opens last thing in the start, so by now it can have
    // delivered a few milliseconds at most.
    size_t deliveredDuringStart = received.Size();
    release.join();
    enumerator->Release();
    EXPECT_TRUE(started);
    EXPECT_TRUE(passedWhileOpening) << "the mixer made no passes while the device was opening";
    EXPECT_LT(deliveredDuringStart, 44100u * 4 / 10)
        << "the mixer delivered sound for time in which no device was open yet";
    // Once open, the device's sound is recorded.
    EXPECT_TRUE(WaitFor(
        [&] { return audiotest::ToneAmplitude(received.Last(22050, kSampleInt16), 2, 0, 44100, 440) > 0.27; },
        10000));
    recorder.Stop(AudioStop::Now);
}

// What the mixer thread throws (here the data callback's failure) ends the
// mixer and reaches the owner window once, with a code and a text that the
// recorder reports too; the recorder stops and starts again as before.
TEST(AudioRecorder, AFailureOnTheMixerThreadReachesTheOwnerWindow)
{
    struct Failing {
        static BOOL Callback(const void*, DWORD, void* user)
        {
            ++*static_cast<std::atomic<int>*>(user);
            throw std::runtime_error("the data callback failed");
        }
    };
    audiotest::ThreadErrorWindow owner;
    CPersistentAudioRecorder recorder(44100);
    recorder.GetErrorReport().SetOwner(owner.hwnd);
    std::atomic<int> calls{0};
    ASSERT_TRUE(recorder.Start(&Failing::Callback, &calls));  // no device: silence from the first period
    EXPECT_TRUE(msgloop::RunUntil([&] { return !owner.errors.empty(); }, 10000));
    ASSERT_EQ(owner.errors.size(), 1u);
    EXPECT_EQ(owner.errors[0].code, E_THREAD_EXCEPTION);
    EXPECT_EQ(owner.errors[0].text, "Audio mixer: the data callback failed");
    EXPECT_EQ(recorder.GetErrorCode(), E_THREAD_EXCEPTION);
    EXPECT_EQ(recorder.GetErrorText(), owner.errors[0].text);
    EXPECT_EQ(calls.load(), 1) << "the mixer went on after its failure";
    EXPECT_TRUE(recorder.Stop(AudioStop::AfterLastMix));
    EXPECT_EQ(calls.load(), 1);

    Received received;
    ASSERT_TRUE(recorder.Start(&Received::Callback, &received));
    EXPECT_EQ(recorder.GetErrorCode(), S_OK);
    EXPECT_TRUE(recorder.GetErrorText().empty());
    EXPECT_TRUE(WaitFor([&] { return received.Size() > 0; }, 10000));
    recorder.Stop(AudioStop::Now);
    msgloop::DispatchPending();
    EXPECT_EQ(owner.errors.size(), 1u);
}

// A failed write of the recorder's file sets the error code with the text,
// and the recording goes on. The process's file-size limit makes the writes
// after the header fail.
TEST(AudioRecorder, AFailedFileWriteSetsTheErrorCodeWithTheText)
{
    wxString path = GetPrivateTempFolder() + wxString::Format("/writefail-%d.zkdf", static_cast<int>(getpid()));
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    audiotest::ManualClock clock;
    CPersistentAudioRecorder recorder(44100);
    recorder.m_outputSampleFormat = kSampleInt16;
    recorder.SetClock(&clock);
    BOOL started = recorder.RecordToFile(path);
    if (started) {
        WaitFor([&] { return clock.Reads() >= 1; }, 5000);
        clock.Advance(500);
        WaitFor([&] { return recorder.GetErrorCode() != S_OK; }, 10000);
    }
    HRESULT code = recorder.GetErrorCode();
    wxString text = recorder.GetErrorText();
    BOOL running = recorder.IsRunning();
    recorder.Stop(AudioStop::Now);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    ::unlink(path.utf8_str());

    ASSERT_TRUE(started);
    EXPECT_EQ(code, HRESULT_FROM_WIN32(EFBIG));
    EXPECT_EQ(text, "Unable to write audio data!");
    EXPECT_TRUE(running) << "a failed write ends nothing";
}

// Target window that counts the player's messages.
class CountingWindow : public CMessageTarget {
public:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override
    {
        if (message == UWM_AUDIO_PLAYBACK_STARTED)
            ++started;
        if (message == UWM_AUDIO_PLAYBACK_FINISHED)
            ++finished;
        return 0;
    }
    int started = 0;
    int finished = 0;
};

// The whole of a 16-bit stereo audio data file as floats; empty when it
// cannot be read.
std::vector<float> ReadAllInt16AsFloat(const wxString& path)
{
    CAudioDataFile f;
    if (!f.Open(path))
        return {};
    std::vector<int16_t> all(2 * 44100 * 30);
    DWORD frames = f.Read(all.data(), 44100 * 30);
    std::vector<float> samples(2 * static_cast<size_t>(frames));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = all[i] / 32768.0f;
    return samples;
}

// A stereo 44.1 kHz recording's level of the frequency, a quarter second at a
// time. Short slices keep a level through the small rate nudges with which the
// recorder keeps a device in step (over seconds they shift the tone's phase)
// and still show where the tone broke off.
std::vector<double> QuarterLevels(const std::vector<float>& samples, double frequency)
{
    const size_t quarter = 2 * 44100 / 4;
    std::vector<double> levels;
    for (size_t at = 0; at + quarter <= samples.size(); at += quarter) {
        std::vector<float> slice(samples.begin() + at, samples.begin() + at + quarter);
        levels.push_back(audiotest::ToneAmplitude(slice, 2, 0, 44100, frequency));
    }
    return levels;
}

std::string LevelsText(const std::vector<double>& levels)
{
    std::string text;
    char one[16];
    for (double level : levels) {
        std::snprintf(one, sizeof one, "%s%.2f", text.empty() ? "" : " ", level);
        text += one;
    }
    return text.empty() ? "(no full quarter second)" : text;
}

// Records a tone into an audio data file, then plays the file to the
// default output and hears it on that output's monitor.
TEST(AudioRecorder, RecordsToAFileThatThePlayerPlaysToTheDefaultOutput)
{
    REQUIRE_SOUND_SERVER();
    wxString folder = GetPrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    wxString path = folder + wxString::Format("/tstrec-%d.zkdf", static_cast<int>(getpid()));
    std::unique_ptr<audiotest::HeldAudioSystem> audioSystem;  // taken once the source exists

    {
        ScopedNullSink source("vantyra_test_file", 48000, "File_Source");
        ASSERT_TRUE(source.Loaded());
        audioSystem = std::make_unique<audiotest::HeldAudioSystem>();
        TonePlayer tone("vantyra_test_file", 750, 0.4);
        CPersistentAudioRecorder recorder(44100);
        recorder.m_outputSampleFormat = kSampleInt16;
        recorder.AddInput("vantyra_test_file.monitor");
        ASSERT_TRUE(recorder.RecordToFile(path));
        // Wait until the file ends with at least 2.5 s of the tone.
        ASSERT_TRUE(WaitFor(
            [&] {
                std::vector<double> levels = QuarterLevels(ReadAllInt16AsFloat(path), 750);
                return levels.size() >= 10 &&
                       std::all_of(levels.end() - 10, levels.end(), [](double level) { return level > 0.35; });
            },
            15000))
            << "the player's longest wait between writes: " << tone.LongestWriteGapMs()
            << " ms; the file's tone level per quarter second: "
            << LevelsText(QuarterLevels(ReadAllInt16AsFloat(path), 750));
        recorder.Stop(AudioStop::AfterLastMix);
    }
    CAudioDataFile check;
    ASSERT_TRUE(check.Open(path));
    EXPECT_EQ(check.GetHeader().sampleFormat, static_cast<DWORD>(kSampleInt16));
    EXPECT_EQ(check.GetHeader().channels, 2u);
    EXPECT_EQ(check.GetHeader().sampleRate, 44100.0);
    check.Close();

    // Listen on the default output's monitor while the file plays: the tone
    // must arrive whole. Gaps or dropped frames (underruns, a converter that
    // comes up short) break the sine and lower the level a quarter second
    // hears; a quarter second is short enough not to hear the recorder's
    // small rate nudges, which the file keeps, as a lower level.
    CPersistentAudioRecorder listener(44100);
    CAudioDeviceEnumerator* e = GetAudioDeviceEnumerator();
    ASSERT_NE(e, nullptr);
    wxString output;
    ASSERT_TRUE(e->GetDeviceName(e->GetDefaultOutputDevice(), &output));
    e->Release();
    listener.AddInput(output);
    Received heard;
    ASSERT_TRUE(listener.Start(&Received::Callback, &heard));
    // The listener must hear before the file plays.
    ASSERT_TRUE(WaitFor([&] { return heard.Size() > 44100 * 8 / 2; }, 10000));

    CountingWindow window;
    HWND hwnd = CreateWindowHandle(&window);
    auto* player = new CAudioDataFilePlayer;
    player->AddNotifyWindow(hwnd);
    player->AddNotifyWindow(hwnd);  // listed once
    ASSERT_TRUE(player->Play(path, 1024));
    EXPECT_EQ(player->GetDeviceName(), output);
    double amplitude = 0, best = 0;
    bool tone = false;
    EXPECT_TRUE(msgloop::RunUntil(
        [&] {
            amplitude = audiotest::ToneAmplitude(heard.Last(11025, kSampleFloat32), 2, 0, 44100, 750);
            tone = tone || amplitude > 0.1;
            best = std::max(best, amplitude);
            return window.finished > 0;
        },
        30000));
    // The end of the sound may still be on its way to the listener.
    msgloop::RunUntil(
        [&] {
            amplitude = audiotest::ToneAmplitude(heard.Last(11025, kSampleFloat32), 2, 0, 44100, 750);
            tone = tone || amplitude > 0.1;
            best = std::max(best, amplitude);
            return best > 0.3;
        },
        10000);
    msgloop::DispatchPending();
    EXPECT_EQ(window.started, 1);
    EXPECT_EQ(window.finished, 1);
    EXPECT_TRUE(tone) << "the file's tone was not heard on the default output; best amplitude " << best;
    EXPECT_GT(best, 0.3) << "the file's tone (0.4) arrived broken on the default output; the file's own level per "
                            "quarter second: "
                         << LevelsText(QuarterLevels(ReadAllInt16AsFloat(path), 750));
    EXPECT_TRUE(player->StopPlayback());
    delete player;
    listener.Stop(AudioStop::Now);
    DestroyWindowHandle(hwnd);

    // A missing file does not play, nor does one whose rate no device can
    // be converted to.
    auto* refused = new CAudioDataFilePlayer;
    EXPECT_FALSE(refused->Play(path + ".missing", 1024));
    {
        CAudioDataFile slow;
        ASSERT_TRUE(slow.Create(path, kSampleInt16, 4.0, 32));
        std::vector<int16_t> frames(32 * 100);
        ASSERT_TRUE(slow.Write(frames.data(), 100));
    }
    EXPECT_FALSE(refused->Play(path, 1024));
    EXPECT_FALSE(refused->IsOpen());
    delete refused;
    ::unlink(path.utf8_str());
}

}  // namespace
