// Device listing and one capture stream against the test sound server.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/sync.h"
#include "platform/messages/message_loop.h"
#include "recording/audio/audio_device.h"
#include "recording/audio/audio_stream.h"
#include "tests/recording/audio/audio_test_util.h"

namespace {

using audiotest::ScopedNullSink;
using audiotest::TonePlayer;

// Collects what a capture stream hands its user.
class CollectingStream : public CAudioInStream {
public:
    using CAudioInStream::CAudioInStream;
    ~CollectingStream() override { Close(); }
    std::vector<float> TakeLast(size_t samples)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (data_.size() < samples)
            return {};
        return std::vector<float>(data_.end() - samples, data_.end());
    }
    std::vector<float> TakeAll()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return data_;
    }
    std::vector<int16_t> TakeLast16(size_t samples)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (data16_.size() < samples)
            return {};
        return std::vector<int16_t>(data16_.end() - samples, data16_.end());
    }

protected:
    int OnInputData(const void* samples, int frames) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = static_cast<size_t>(frames) * GetChannels();
        if (GetUserSampleFormat() == kSampleInt16) {
            auto s = static_cast<const int16_t*>(samples);
            data16_.insert(data16_.end(), s, s + n);
        } else {
            auto s = static_cast<const float*>(samples);
            data_.insert(data_.end(), s, s + n);
        }
        return kAudioContinue;
    }

private:
    std::mutex mutex_;
    std::vector<float> data_;
    std::vector<int16_t> data16_;
};

// Plays a sine of a given length in 16-bit stereo and then completes.
class ToneStream : public CAudioOutStream {
public:
    ToneStream(double rate, double frequency, double amplitude, long frames)
        : CAudioOutStream(kSampleInt16, 2, rate, 1024), frequency_(frequency), amplitude_(amplitude), total_(frames)
    {
    }
    ~ToneStream() override { Close(); }
    std::atomic<bool> finished{false};

protected:
    int OnOutputData(void* buffer, int frames) override
    {
        auto* out = static_cast<int16_t*>(buffer);
        int n = static_cast<int>(std::min<long>(frames, total_ - given_));
        for (int i = 0; i < n; ++i, ++given_) {
            // The last quarter at half the level marks where the end should be.
            double level = given_ < total_ * 3 / 4 ? amplitude_ : amplitude_ / 2;
            double v = level * std::sin(2 * M_PI * frequency_ * given_ / GetSampleRate());
            out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(std::lrint(v * 32767));
        }
        return n < frames ? kAudioComplete : kAudioContinue;
    }
    void OnFinished() override { finished = true; }

private:
    double frequency_, amplitude_;
    long total_, given_ = 0;
};

TEST(AudioDevices, ListsSinkMonitorsWithNamesAndLooksUpWithoutCase)
{
    REQUIRE_SOUND_SERVER();
    CAudioDeviceEnumerator* e = GetAudioDeviceEnumerator();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->IsSoundServerBacked());
    EXPECT_EQ(e->GetHostApiType(), kAudioHostAlsa);

    CAudioDeviceCollection* all = nullptr;
    ASSERT_EQ(e->GetDeviceCollection(2, &all), S_OK);
    std::vector<wxString> names;
    for (int i = 0; i < all->GetSize(); ++i)
        names.push_back(all->GetDevice(i)->GetName());
    for (const char* expected : {"vantyra_sink_a.monitor", "vantyra_sink_b.monitor"}) {
        ASSERT_NE(std::find(names.begin(), names.end(), wxString(expected)), names.end()) << expected;
        wxString first, second;
        ASSERT_TRUE(e->GetDeviceNameParts(expected, &first, &second));
        EXPECT_TRUE(first.Contains("Vantyra Sink")) << first;  // the server's description
        EXPECT_EQ(e->GetDeviceDirection(expected), kAudioDirectionOutput);  // an output's monitor
    }
    // The default source (sink A's monitor) and the default sink's monitor are default devices.
    EXPECT_TRUE(e->IsDefaultDevice("vantyra_sink_a.monitor"));
    EXPECT_FALSE(e->IsDefaultDevice("vantyra_sink_b.monitor"));
    // Input-only filter: monitors are outputs, so they are not in it.
    CAudioDeviceCollection* inputs = nullptr;
    ASSERT_EQ(e->GetDeviceCollection(1, &inputs), S_OK);
    for (int i = 0; i < inputs->GetSize(); ++i)
        EXPECT_FALSE(inputs->GetDevice(i)->GetName().EndsWith(".monitor"));
    inputs->Release();
    EXPECT_EQ(e->AppendDevice("", all), E_INVALIDARG);
    all->Release();  // no device is alive now

    // Other letter case finds the same live object, which keeps its first spelling.
    CAudioDevice* upper = nullptr;
    ASSERT_EQ(e->GetDevice("VANTYRA_SINK_B.MONITOR", &upper), S_OK);
    CAudioDevice* lower = nullptr;
    ASSERT_EQ(e->GetDevice("vantyra_sink_b.monitor", &lower), S_OK);
    EXPECT_EQ(upper, lower);
    EXPECT_EQ(lower->GetName(), "VANTYRA_SINK_B.MONITOR");
    int index = -2;
    EXPECT_TRUE(e->FindDeviceIndex("Vantyra_Sink_B.Monitor", &index));
    EXPECT_GE(index, 0);

    struct Error {
        const char* name;
        HRESULT hr;
    } errors[] = {{"no_such_source", E_AUDIO_NOT_FOUND}, {"", E_POINTER}};
    for (const Error& err : errors) {
        CAudioDevice* d = nullptr;
        EXPECT_EQ(e->GetDevice(err.name, &d), err.hr) << err.name;
        EXPECT_EQ(d, nullptr);
    }
    CAudioDeviceCollection* bad = nullptr;
    EXPECT_EQ(e->GetDeviceCollection(3, &bad), E_INVALIDARG);
    EXPECT_EQ(e->FindDeviceIndex("no_such_source", &index), FALSE);
    EXPECT_EQ(index, -1);

    upper->Release();
    lower->Release();
    e->Release();
}

TEST(AudioDevices, RestartedSystemSeesASinkLoadedAfterTheFirstStart)
{
    REQUIRE_SOUND_SERVER();
    CAudioDeviceEnumerator* first = GetAudioDeviceEnumerator();
    ASSERT_NE(first, nullptr);
    ScopedNullSink sink("vantyra_test_late", 48000, "Late_Sink");
    ASSERT_TRUE(sink.Loaded());
    // While a reference is held the device set stays as it was.
    CAudioDeviceEnumerator* same = GetAudioDeviceEnumerator();
    EXPECT_EQ(same, first);
    EXPECT_FALSE(same->FindDeviceIndex("vantyra_test_late.monitor", nullptr));
    same->Release();
    first->Release();

    CAudioDeviceEnumerator* second = GetAudioDeviceEnumerator();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->FindDeviceIndex("VANTYRA_TEST_LATE.monitor", nullptr));
    wxString firstPart, secondPart;
    EXPECT_TRUE(second->GetDeviceNameParts("vantyra_test_late.monitor", &firstPart, &secondPart));
    EXPECT_TRUE(firstPart.Contains("Late_Sink")) << firstPart;
    second->Release();
}

// A tone played into a 48 kHz sink, captured from its monitor at the
// device's own rate and converted to 44100 Hz 16-bit by the stream.
TEST(AudioStreams, CapturesAToneAndConvertsRateAndFormat)
{
    REQUIRE_SOUND_SERVER();
    ScopedNullSink sink("vantyra_test_tone", 48000, "Tone_Sink");
    ASSERT_TRUE(sink.Loaded());
    TonePlayer tone("vantyra_test_tone", 1000, 0.5);
    ASSERT_TRUE(tone.Running());

    auto* stream = new CollectingStream(kSampleInt16, 2, 44100, 1024);
    ASSERT_TRUE(stream->SelectDevice("vantyra_test_tone.monitor"));
    ASSERT_TRUE(stream->CheckFormat());
    ASSERT_TRUE(stream->Open());
    EXPECT_EQ(stream->GetDeviceRate(), 48000.0);
    EXPECT_TRUE(stream->HasRateConverter());
    EXPECT_TRUE(stream->HasFormatConverter());
    EXPECT_EQ(stream->GetPeakLevel(0), 0.0f);  // not started yet
    ASSERT_TRUE(stream->Start());

    // Wait (with a deadline) until the last half second holds the whole tone:
    // on a loaded machine the server may drop a period of the playing tone,
    // which lowers the level of a window that holds the gap.
    double amplitude = 0, other = 0;
    float peak = 0;
    ULONGLONG deadline = GetTickCount64Ms() + 10000;
    while (GetTickCount64Ms() < deadline) {
        SleepMs(100);
        peak = std::max(peak, stream->GetPeakLevel(0));
        std::vector<int16_t> last = stream->TakeLast16(44100);  // 0.5 s of stereo
        if (last.empty())
            continue;
        std::vector<float> f(last.begin(), last.end());
        for (float& v : f)
            v /= 32768.0f;
        amplitude = audiotest::ToneAmplitude(f, 2, 0, 44100, 1000);
        other = audiotest::ToneAmplitude(f, 2, 1, 44100, 1500);
        if (std::fabs(amplitude - 0.5) < 0.03)
            break;
    }
    EXPECT_NEAR(amplitude, 0.5, 0.03) << "1 kHz at half scale expected at 44100 Hz";
    EXPECT_LT(other, 0.01);
    EXPECT_NEAR(peak, 0.5, 0.05);  // peaks are of the captured float data
    EXPECT_TRUE(stream->IsActive());
    EXPECT_TRUE(stream->Stop());
    EXPECT_EQ(stream->GetPeakLevel(0), 0.0f);  // finished
    EXPECT_TRUE(stream->Close());
    delete stream;
}

TEST(AudioStreams, RefusesWhatCannotBeOpened)
{
    REQUIRE_SOUND_SERVER();
    audiotest::HeldAudioSystem audioSystem;
    ASSERT_TRUE(audioSystem.Held());
    auto* stream = new CollectingStream(kSampleFloat32, 2, 44100, 1024);
    EXPECT_FALSE(stream->SelectDevice("no_such_source"));
    EXPECT_FALSE(stream->Open());  // no device
    EXPECT_FALSE(stream->Start());
    EXPECT_FALSE(stream->Stop());
    EXPECT_TRUE(stream->Close());
    delete stream;

    // A user rate so far from the device's that no converter can bridge it
    // is refused before anything is sized by it (such sizes overflowed, or
    // asked for gigabytes, before the converter said no).
    struct Rate {
        bool capture;
        double rate;
        int channels;
    } rates[] = {
        {false, 1e-300, 2}, {false, 1e-10, 32}, {false, 4.0, 32}, {true, 1e-300, 2}, {true, 1e-10, 32},
    };
    for (const Rate& r : rates) {
        std::unique_ptr<CAudioStream> s;
        if (r.capture)
            s = std::make_unique<CollectingStream>(kSampleInt16, r.channels, r.rate, 1024);
        else
            s = std::make_unique<ToneStream>(r.rate, 440, 0.1, 1024);
        s->SetChannels(r.channels);
        ASSERT_TRUE(s->SelectDevice("vantyra_sink_b.monitor"));
        EXPECT_FALSE(s->Open()) << (r.capture ? "capture" : "playback") << " at " << r.rate << " Hz, " << r.channels
                                << " channels";
        EXPECT_FALSE(s->IsOpen());
    }
}

// A capture stream whose user throws on the callback thread, and one that
// throws in its finished notification.
class ThrowingCapture : public CAudioInStream {
public:
    enum class Where { Started, InputData, Finished };
    ThrowingCapture(Where where) : CAudioInStream(kSampleFloat32, 2, 44100, 1024), where_(where) {}
    ~ThrowingCapture() override { Close(); }
    std::atomic<bool> delivered{false};

protected:
    void OnStarted() override
    {
        if (where_ == Where::Started)
            throw std::runtime_error("OnStarted failed");
    }
    int OnInputData(const void*, int) override
    {
        delivered = true;
        if (where_ == Where::InputData)
            throw std::runtime_error("OnInputData failed");
        return kAudioContinue;
    }
    void OnFinished() override
    {
        if (where_ == Where::Finished)
            throw std::runtime_error("OnFinished failed");
    }

private:
    Where where_;
};

class ThrowingPlayback : public CAudioOutStream {
public:
    ThrowingPlayback() : CAudioOutStream(kSampleInt16, 2, 44100, 1024) {}
    ~ThrowingPlayback() override { Close(); }

protected:
    int OnOutputData(void*, int) override { throw std::runtime_error("OnOutputData failed"); }
};

// Whatever a stream's user throws on the audio host's threads is caught
// there: the owner window is told once with a code and a text, a failure in
// the buffer work ends the stream, and the program goes on.
TEST(AudioStreams, FailuresOnTheCallbackThreadReachTheOwnerWindow)
{
    REQUIRE_SOUND_SERVER();
    audiotest::HeldAudioSystem audioSystem;
    ASSERT_TRUE(audioSystem.Held());
    using Where = ThrowingCapture::Where;
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CAudioStream>()> make;
        bool endsByItself;
    } cases[] = {
        {"OnStarted failed", [] { return std::make_unique<ThrowingCapture>(Where::Started); }, true},
        {"OnInputData failed", [] { return std::make_unique<ThrowingCapture>(Where::InputData); }, true},
        {"OnFinished failed", [] { return std::make_unique<ThrowingCapture>(Where::Finished); }, false},
        {"OnOutputData failed", [] { return std::make_unique<ThrowingPlayback>(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        audiotest::ThreadErrorWindow owner;
        std::unique_ptr<CAudioStream> stream = c.make();
        stream->GetErrorReport().SetOwner(owner.hwnd);
        ASSERT_TRUE(stream->SelectDevice("vantyra_sink_b.monitor"));
        ASSERT_TRUE(stream->Open());
        ASSERT_TRUE(stream->Start());
        if (c.endsByItself) {
            EXPECT_TRUE(audiotest::WaitFor([&] { return !stream->IsActive(); }, 10000))
                << "the failed stream kept running";
        } else {
            auto* capture = static_cast<ThrowingCapture*>(stream.get());
            ASSERT_TRUE(audiotest::WaitFor([&] { return capture->delivered.load(); }, 10000));
            EXPECT_TRUE(stream->Stop());
        }
        EXPECT_TRUE(msgloop::RunUntil([&] { return !owner.errors.empty(); }, 10000));
        EXPECT_TRUE(stream->Close());
        stream.reset();
        msgloop::DispatchPending();
        ASSERT_EQ(owner.errors.size(), 1u);
        EXPECT_EQ(owner.errors[0].code, E_THREAD_EXCEPTION);
        EXPECT_EQ(owner.errors[0].text, wxString("Audio stream: ") + c.what);
    }
}

}  // namespace

// The user's 44100 Hz frames reach a 48000 Hz device whole and in order,
// and the stream finishes only after the last frame. On a busy machine the
// server may underrun and play silence in between: such gaps are allowed,
// so what is checked is the number of frames that carry the tone, not the
// time from its first to its last frame.
TEST(AudioStreams, PlaysAtAnotherRateWithoutGapsAndFinishesAfterTheLastFrame)
{
    REQUIRE_SOUND_SERVER();
    ScopedNullSink sink("vantyra_test_play", 48000, "Play_Sink");
    ASSERT_TRUE(sink.Loaded());
    auto* listener = new CollectingStream(kSampleFloat32, 2, 48000, 1024);
    ASSERT_TRUE(listener->SelectDevice("vantyra_test_play.monitor"));
    ASSERT_TRUE(listener->Open());
    EXPECT_FALSE(listener->HasRateConverter());
    ASSERT_TRUE(listener->Start());
    ASSERT_TRUE(audiotest::WaitFor([&] { return !listener->TakeLast(2 * 48000 / 4).empty(); }, 10000))
        << "the monitor delivers nothing";

    const long toneFrames = 2 * 44100;  // 2 s
    auto* player = new ToneStream(44100, 750, 0.4, toneFrames);
    ASSERT_TRUE(player->SelectDevice("vantyra_test_play.monitor"));
    ASSERT_TRUE(player->Open());
    EXPECT_EQ(player->GetDeviceRate(), 48000.0);
    EXPECT_TRUE(player->HasRateConverter());
    ASSERT_TRUE(player->Start());
    EXPECT_TRUE(audiotest::WaitFor([&] { return player->finished.load(); }, 15000))
        << "the stream did not finish after its last frame";
    // The monitor trails the sink: wait until it has been silent for 0.25 s.
    audiotest::WaitFor([&] { return audiotest::Peak(listener->TakeLast(2 * 48000 / 4)) < 0.001; }, 5000);
    EXPECT_TRUE(listener->Stop());
    std::vector<float> all = listener->TakeAll();
    delete player;
    delete listener;

    std::vector<float> heard(all.size() / 2);  // the left channel
    for (size_t i = 0; i < heard.size(); ++i)
        heard[i] = all[2 * i];
    size_t first = heard.size(), last = 0;
    for (size_t i = 0; i < heard.size(); ++i)
        if (std::fabs(heard[i]) > 0.02) {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first, last) << "nothing was heard";
    // A gap is two or more frames of exact silence in a row: nothing else
    // plays into the sink, and a sine of this level sampled at 48 kHz never
    // has two.
    std::vector<char> inGap(heard.size(), 0);
    std::vector<size_t> gapStarts;
    for (size_t i = first; i <= last;) {
        size_t j = i;
        while (j <= last && heard[j] == 0.0f)
            ++j;
        if (j - i >= 2) {
            gapStarts.push_back(i);
            std::fill(inGap.begin() + i, inGap.begin() + j, 1);
        }
        i = j > i ? j : i + 1;
    }
    auto toneFramesIn = [&](size_t from, size_t to) {  // [from, to)
        return static_cast<long>(std::count(inGap.begin() + from, inGap.begin() + to, 0));
    };
    auto gapsIn = [&](size_t from, size_t to) {
        return static_cast<long>(
            std::count_if(gapStarts.begin(), gapStarts.end(), [&](size_t g) { return g >= from && g < to; }));
    };
    // Blocks of 64 frames hold one period of 750 Hz at 48 kHz: their peak
    // tells the full level (0.4) from the last quarter's half level.
    size_t lastLoud = 0, firstQuiet = heard.size();
    for (size_t b = first; b + 64 <= last; b += 64) {
        if (toneFramesIn(b, b + 64) < 64)
            continue;  // holds a gap or its edge
        float peak = 0;
        for (size_t i = b; i < b + 64; ++i)
            peak = std::max(peak, std::fabs(heard[i]));
        if (peak > 0.3)
            lastLoud = b + 64;
        else if (peak > 0.15 && peak < 0.25)
            firstQuiet = std::min(firstQuiet, b);
    }
    ASSERT_GT(lastLoud, first) << "the full level was never heard";
    EXPECT_GE(firstQuiet, lastLoud) << "the half-level part began before the full-level part ended";

    // 72000 frames at the full level at 48 kHz, then 24000 at half. The
    // server swallows a little of a stream's start; an underrun may drop
    // frames too, so each gap allows for 50 ms more. The end must be there
    // whole, but for the blocks at the edges of the last quarter: the host
    // drops what the device has not played when a stream completes, and a
    // stream that completed with its last frames still queued would lose
    // them (5 to 12 ms of them with the sound server's buffers).
    const long perGap = 2400;
    long loud = toneFramesIn(first, lastLoud);
    long quiet = toneFramesIn(lastLoud, last + 1);
    EXPECT_GE(loud, 72000 - 2400 - perGap * gapsIn(first, lastLoud)) << "frames of the full-level part were lost";
    EXPECT_LE(loud, 72000 + 128) << "frames of the full-level part were played twice";
    EXPECT_GE(quiet, 24000 - 128 - perGap * gapsIn(lastLoud, last + 1))
        << "the end of the tone was lost: the last quarter heard holds " << quiet << " frames";
    EXPECT_LE(quiet, 24000 + 128) << "the last quarter heard holds " << quiet << " frames";
    // A stream that came up short in its buffers would leave a gap in every
    // one of them, hundreds in 2 s; an underrun of the server leaves a few.
    EXPECT_LE(gapStarts.size(), 25u) << "the tone was broken up into pieces";
}
