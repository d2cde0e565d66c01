#pragma once
// What the recording benchmarks share: child processes held to chosen cores, a
// recording read back (its frames as pictures, its sound as samples), an
// owner window that notes when the engine's reports come, and a window over
// part of the screen for a drawing process. The tone bursts whose moments
// are known come from the tests' MarkedTone (tests/recording/audio).

#include <sched.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <functional>
#include <string>
#include <vector>

#include "foundation/common/foundation_startup.h"
#include "tests/support/busy_loops.h"
#include "foundation/desktop/desktop_startup.h"
#include "platform/messages/message_layer_startup.h"
#include "platform/messages/messages.h"
#include "recording/audio/audio_library_startup.h"
#include "recording/engine/engine_messages.h"
#include "recording/engine/rec_engine.h"

namespace bench {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d);
// Milliseconds of the steady clock (the engine's clock).
long long SteadyMs(Clock::time_point t);

cpu_set_t ParseCores(const std::string& list);
// The cores of the machine not in the set.
cpu_set_t OtherCores(const cpu_set_t& set);
// Starts a program held to the cores (none: any).
pid_t Spawn(const std::vector<std::string>& args, const cpu_set_t* cores);
// Asks a program to end as Ctrl+C does and waits until it has: a request
// it misses (ffmpeg, while it still opens its inputs) is made again every
// five seconds, and after the third it is killed. Its wait status.
int InterruptAndWait(pid_t pid);
using testsupport::BusyLoops;
// Output of a shell command; empty on failure.
std::string Run(const std::string& command);

// Every video frame in order: its time and top-down RGB24 with its stride.
bool DecodeVideo(const std::string& path,
                 const std::function<void(double seconds, const uint8_t* rgb, int width, int height, int stride)>& frame);
// The steady clock's milliseconds a picture shows (ShowClock, bench_window.h,
// at its top left), taken as the nearest such number to `near`; -1 when the
// picture is too small.
constexpr int kClockBlock = 24, kClockBits = 16;
long long ClockShown(const uint8_t* rgb, int width, int stride, long long near);
// Where players take the file to end: its first time plus its length.
double FileEndSeconds(const std::string& path);
// The sound as interleaved floats, with the file time of its first sample.
bool DecodeSound(const std::string& path, std::vector<float>* samples, int* rate, int* channels, double* startSeconds);
// File times where tone bursts begin: the first sample at or above the
// threshold after at least 50 ms below it (one channel).
std::vector<double> BurstOnsets(const std::vector<float>& samples, int rate, int channels, double startSeconds,
                                float threshold = 0.25f);

// A flash of the A/V benchmarks' window paired with the tone burst played
// at its moment: where the flash lies in the file (between the last frame
// without it and the first with it), and the burst's offset from it.
struct AvOffset {
    double at;       // file time of the flash
    double ms;       // burst minus flash (sound later: positive)
    double halfMs;   // half the frame interval around the flash
};
// Pairs each flash of the file with the burst nearest to it; `onsets` are
// the bursts' file times.
std::vector<AvOffset> PairFlashesWithBursts(const std::string& path, const std::vector<double>& onsets);

// Plays bursts and asks the flasher (bench_window.h) for a flash at each,
// every 1 to 3 s, until stopped. `burst` plays one and returns the moment
// it is heard.
class Markers {
public:
    Markers(std::function<Clock::time_point()> burst, int flasher) : m_burst(std::move(burst)), m_flasher(flasher) {}
    ~Markers() { Stop(); }
    void Start();
    void Stop();

private:
    std::function<Clock::time_point()> m_burst;
    int m_flasher;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Sets the engine up to record the rectangle with picture and stereo sound
// from the monitor of the sink.
void SetUpEngine(CRecEngine& engine, const RECT& rect, int areaKind, const std::string& path,
                 const std::string& sink);

// The process-wide objects a recording engine needs, started in the
// program's order and stopped in reverse, with the highlight pictures.
class EngineProcess {
public:
    EngineProcess();
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

private:
    CMessageLayerStartup m_layer;
    CFoundationStartup m_foundation;
    CDesktopStartup m_desktop;
    CAudioLibraryStartup m_audio;
    CRecordingEngineStartup m_messages;
};

// A null sink of the benchmark's own, unloaded when the object goes.
class NullSink {
public:
    explicit NullSink(const std::string& name);
    ~NullSink();
    NullSink(const NullSink&) = delete;
    NullSink& operator=(const NullSink&) = delete;

private:
    std::string m_module;
};

// Noise played into a sink by a player held to the cores, until the object
// goes; the sound server takes a moment to wake a new sink, so the
// constructor returns once it has played for three seconds.
class NoisePlayer {
public:
    NoisePlayer(const std::string& sink, const cpu_set_t* cores);
    ~NoisePlayer();
    NoisePlayer(const NoisePlayer&) = delete;
    NoisePlayer& operator=(const NoisePlayer&) = delete;

private:
    pid_t m_pid;
};

// Notes when the engine's reports arrive (UI thread).
class EngineOwner : public CMessageTarget {
public:
    EngineOwner();
    ~EngineOwner() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HWND Hwnd() const { return m_hwnd; }
    void Clear();

    Clock::time_point started{}, finished{};
    bool ended = false, failed = false;

private:
    HWND m_hwnd;
};

}  // namespace bench
