// The recorder and mixer, the file it writes and the player, against the
// test sound server.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/common/temp_folder.h"
#include "platform/core/sync.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "recording/audio/audio_messages.h"
#include "recording/audio/audio_player.h"
#include "recording/audio/audio_recorder.h"
#include "tests/recording/audio/audio_test_util.h"

namespace {

using audiotest::ScopedNullSink;
using audiotest::TonePlayer;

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
        size_t bytes = frames * 2 * (format == kSampleInt16 ? 2 : 4);
        if (data.size() < bytes)
            return {};
        std::vector<float> out(frames * 2);
        const BYTE* p = data.data() + data.size() - bytes;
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

// Waits with a deadline until the condition holds.
template <class F>
bool WaitFor(F condition, DWORD timeoutMs)
{
    ULONGLONG deadline = GetTickCount64Ms() + timeoutMs;
    while (GetTickCount64Ms() < deadline) {
        if (condition())
            return true;
        SleepMs(50);
    }
    return condition();
}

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
    recorder.Stop(FALSE);
    std::vector<DWORD> sizes;
    {
        std::lock_guard<std::mutex> lock(received.mutex);
        sizes = received.blockBytes;
    }
    ASSERT_GE(sizes.size(), 5u);
    for (DWORD bytes : sizes) {
        EXPECT_EQ(bytes % 4, 0u);                      // whole 16-bit stereo frames
        EXPECT_LE(bytes, recorder.GetBlockSize() / 2);  // at most four periods
    }
    // In steady state a block holds one 200 ms period: 8820 frames.
    std::vector<DWORD> steady(sizes.begin() + sizes.size() / 2, sizes.end());
    std::sort(steady.begin(), steady.end());
    EXPECT_NEAR(static_cast<double>(steady[steady.size() / 2]), 8820.0 * 4, 8820.0 * 4 * 0.2);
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
        15000);
    recorder.Stop(TRUE);
    EXPECT_TRUE(clamped);
    EXPECT_LE(audiotest::Peak(last), 1.0);
}

TEST(AudioRecorder, FailsToStartWhenNoChosenDeviceOpens)
{
    REQUIRE_SOUND_SERVER();
    wxString path = GetPrivateTempFolder() + wxString::Format("/nodevice-%d.zkdf", static_cast<int>(getpid()));
    CPersistentAudioRecorder recorder(44100);
    recorder.AddInput("no_such_source");
    Received received;
    EXPECT_FALSE(recorder.Start(&Received::Callback, &received));
    EXPECT_EQ(recorder.GetErrorText(), "Unable to start The Sound Recorder!");
    EXPECT_FALSE(recorder.IsRunning());
    EXPECT_FALSE(recorder.RecordToFile(path));
    EXPECT_NE(access(path.utf8_str(), F_OK), 0) << "no file may claim a recording that never started";
    // The name stays chosen, so a later start tries it again.
    EXPECT_EQ(recorder.GetInputNames().size(), 1u);
    EXPECT_TRUE(recorder.RemoveInput("no_such_source"));
    EXPECT_FALSE(recorder.RemoveInput("no_such_source"));
}

TEST(AudioRecorder, GoesOnWithSilenceWhenItsDeviceVanishes)
{
    REQUIRE_SOUND_SERVER();
    ScopedNullSink keep("vantyra_test_keep", 44100, "Keep");
    auto gone = std::make_unique<ScopedNullSink>("vantyra_test_gone", 44100, "Gone");
    ASSERT_TRUE(keep.Loaded() && gone->Loaded());
    auto goneTone = std::make_unique<TonePlayer>("vantyra_test_gone", 1000, 0.4);

    CPersistentAudioRecorder recorder(44100);
    recorder.m_outputSampleFormat = kSampleInt16;
    recorder.AddInput("vantyra_test_gone.monitor");
    Received received;
    ASSERT_TRUE(recorder.Start(&Received::Callback, &received));
    ASSERT_TRUE(WaitFor(
        [&] { return audiotest::ToneAmplitude(received.Last(22050, kSampleInt16), 2, 0, 44100, 1000) > 0.35; },
        15000));

    goneTone.reset();
    gone->Unload();
    // Blocks keep coming at about the real-time rate, holding silence.
    SleepMs(1000);
    size_t before = received.Size();
    ULONGLONG t0 = GetTickCount64Ms();
    ASSERT_TRUE(WaitFor([&] { return received.Size() >= before + 44100 * 4; }, 5000))
        << "the recording stopped delivering after its device vanished";
    double seconds = (GetTickCount64Ms() - t0) / 1000.0;
    EXPECT_LT(seconds, 2.0);
    std::vector<float> last = received.Last(22050, kSampleInt16);
    EXPECT_EQ(audiotest::Peak(last), 0.0);
    EXPECT_TRUE(recorder.IsRunning());
    recorder.Stop(TRUE);
}

// The sound server, found through its socket, is held still for a while so
// that opening the devices takes longer than a mixer period. Devices that are
// still being opened have not vanished: the mixer must not fill the time with
// silence, which would put the sound behind the picture for the whole
// recording.
namespace {
pid_t SoundServerPid()
{
    const char* server = std::getenv("PULSE_SERVER");
    if (!server || std::strncmp(server, "unix:", 5) != 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, server + 5, sizeof address.sun_path - 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ucred peer{};
    socklen_t length = sizeof peer;
    bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok ? peer.pid : -1;
}
}  // namespace

TEST(AudioRecorder, NoSilenceIsMadeUpWhileTheDevicesAreStillOpening)
{
    REQUIRE_SOUND_SERVER();
    pid_t server = SoundServerPid();
    ASSERT_GT(server, 0) << "the sound server's process is not known (PULSE_SERVER must name its unix socket)";
    ScopedNullSink sink("vantyra_test_slow_open", 44100, "Slow_Open");
    ASSERT_TRUE(sink.Loaded());
    TonePlayer tone("vantyra_test_slow_open", 440, 0.3);
    // The device list is read before the server is held.
    CAudioDeviceEnumerator* enumerator = GetAudioDeviceEnumerator();
    ASSERT_NE(enumerator, nullptr);

    CPersistentAudioRecorder recorder(44100);
    recorder.m_outputSampleFormat = kSampleInt16;
    recorder.AddInput("vantyra_test_slow_open.monitor");
    Received received;
    ASSERT_EQ(::kill(server, SIGSTOP), 0);
    std::thread release([server] {
        SleepMs(1000);
        ::kill(server, SIGCONT);
    });
    BOOL started = recorder.Start(&Received::Callback, &received);
    // The one device opens last thing in the start, so by now it can have
    // delivered a few milliseconds at most.
    size_t deliveredDuringStart = received.Size();
    release.join();
    enumerator->Release();
    EXPECT_TRUE(started);
    EXPECT_LT(deliveredDuringStart, 44100u * 4 / 10)
        << "the mixer delivered sound for time in which no device was open yet";
    // Once open, the device's sound is recorded.
    EXPECT_TRUE(WaitFor(
        [&] { return audiotest::ToneAmplitude(received.Last(22050, kSampleInt16), 2, 0, 44100, 440) > 0.27; },
        10000));
    recorder.Stop(TRUE);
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

// Records a tone into an audio data file, then plays the file to the
// default output and hears it on that output's monitor.
TEST(AudioRecorder, RecordsToAFileThatThePlayerPlaysToTheDefaultOutput)
{
    REQUIRE_SOUND_SERVER();
    msgloop::BindCurrentThreadAsUiThread();
    wxString folder = GetPrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    wxString path = folder + wxString::Format("/tstrec-%d.zkdf", static_cast<int>(getpid()));

    {
        ScopedNullSink source("vantyra_test_file", 48000, "File_Source");
        ASSERT_TRUE(source.Loaded());
        TonePlayer tone("vantyra_test_file", 750, 0.4);
        CPersistentAudioRecorder recorder(44100);
        recorder.m_outputSampleFormat = kSampleInt16;
        recorder.AddInput("vantyra_test_file.monitor");
        ASSERT_TRUE(recorder.RecordToFile(path));
        // Wait until the file holds at least 2.5 s of the tone.
        ASSERT_TRUE(WaitFor(
            [&] {
                CAudioDataFile f;
                if (!f.Open(path))
                    return false;
                std::vector<int16_t> all(2 * 44100 * 20);
                DWORD frames = f.Read(all.data(), 44100 * 20);
                if (frames < 110250)
                    return false;
                std::vector<float> last(all.begin() + 2 * (frames - 110250), all.begin() + 2 * frames);
                for (float& v : last)
                    v /= 32768.0f;
                return audiotest::ToneAmplitude(last, 2, 0, 44100, 750) > 0.35;
            },
            15000));
        recorder.Stop(FALSE);
    }
    CAudioDataFile check;
    ASSERT_TRUE(check.Open(path));
    EXPECT_EQ(check.GetHeader().sampleFormat, static_cast<DWORD>(kSampleInt16));
    EXPECT_EQ(check.GetHeader().channels, 2u);
    EXPECT_EQ(check.GetHeader().sampleRate, 44100.0);
    check.Close();

    // Listen on the default output's monitor while the file plays: the tone
    // must arrive whole. Gaps or dropped frames (underruns, a converter that
    // comes up short) break the sine and lower the level a 0.5 s window hears.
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
            amplitude = audiotest::ToneAmplitude(heard.Last(22050, kSampleFloat32), 2, 0, 44100, 750);
            tone = tone || amplitude > 0.1;
            best = std::max(best, amplitude);
            return window.finished > 0;
        },
        30000));
    // Nothing more arrives; the end of the sound may still be on its way to the listener.
    msgloop::RunUntil(
        [&] {
            amplitude = audiotest::ToneAmplitude(heard.Last(22050, kSampleFloat32), 2, 0, 44100, 750);
            tone = tone || amplitude > 0.1;
            best = std::max(best, amplitude);
            return false;
        },
        1500);
    EXPECT_EQ(window.started, 1);
    EXPECT_EQ(window.finished, 1);
    EXPECT_TRUE(tone) << "the file's tone was not heard on the default output; best amplitude " << best;
    EXPECT_GT(best, 0.3) << "the file's tone (0.4) arrived broken on the default output";
    EXPECT_TRUE(player->StopPlayback());
    delete player;
    listener.Stop(TRUE);
    DestroyWindowHandle(hwnd);

    // A damaged file does not play.
    auto* refused = new CAudioDataFilePlayer;
    EXPECT_FALSE(refused->Play(path + ".missing", 1024));
    delete refused;
    ::unlink(path.utf8_str());
}

}  // namespace
