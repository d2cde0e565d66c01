// The tail of a stopped recording: a steady tone made in the sound server
// plays up to the stop while the screen shows the steady clock, recorded by
// the engine and, in turns, by ffmpeg's X11 grabber with PulseAudio (stopped
// by SIGINT), with busy loops beside them. Half of the engine's recordings
// are paused for 3 s and resumed before the stop; ffmpeg cannot pause. For
// each file, on the decoder's time line (the time of each decoded sound
// frame, as players take it):
//   - missing: how long before the file's end the tone stops (at half its
//     level), and silent: how long the sound track ends in silence (below
//     1 % of full scale);
//   - the last frame's lateness: how much later than its time stamp it shows
//     the clock, against the frames before it (the median of theirs), and
//     how many frames a frame-by-frame reading of the clock counts as
//     dropped before it.
//
// Run inside the test session: tools/test-env build/bench/stop_tail_bench
//   --rounds N   rounds of three plain and three paused recordings (default 1)
//   --busy N     busy loops beside the recorders (default 4)

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "platform/messages/message_loop.h"
#include "recording/engine/rec_engine.h"

// Last: Xlib's macros would clash with the program's names.
#include "bench/bench_window.h"

using namespace bench;

namespace {

constexpr int kWidth = 640, kHeight = 480;
const char kSink[] = "vantyra_bench_tail";
constexpr double kIntervalMs = 50;

struct Tail {
    bool read = false;
    double missingMs = 0, silentMs = 0;
    double lastFrameLateMs = 0;
    int dropsBeforeLast = 0;
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Tail Measure(const std::string& path, long long near)
{
    Tail t;
    std::vector<float> samples;
    int rate = 0, channels = 0;
    double start = 0;
    const double fileEnd = FileEndSeconds(path);
    if (!DecodeSound(path, &samples, &rate, &channels, &start) || channels == 0 || fileEnd < 0)
        return t;
    // 5 ms windows of the first channel: the tone at half its level, and anything above 1 %.
    const size_t window = size_t(rate / 200), frames = samples.size() / size_t(channels);
    float tone = 0;
    for (size_t f = 0; f < frames; ++f)
        tone = std::max(tone, std::fabs(samples[f * size_t(channels)]));
    double toneEnd = start, audibleEnd = start;
    for (size_t f = 0; f < frames; f += window) {
        const size_t end = std::min(f + window, frames);
        float peak = 0;
        for (size_t i = f; i < end; ++i)
            peak = std::max(peak, std::fabs(samples[i * size_t(channels)]));
        if (peak >= tone / 2)
            toneEnd = start + double(end) / rate;
        if (peak >= 0.01f)
            audibleEnd = start + double(end) / rate;
    }
    t.missingMs = (fileEnd - toneEnd) * 1000;
    t.silentMs = (start + double(frames) / rate - audibleEnd) * 1000;
    // Each frame's clock less its time stamp.
    std::vector<double> times, shown;
    DecodeVideo(path, [&](double seconds, const uint8_t* rgb, int width, int, int stride) {
        times.push_back(seconds * 1000);
        shown.push_back(double(ClockShown(rgb, width, stride, near)));
    });
    if (times.size() < 12)
        return t;
    std::vector<double> offsets;
    for (size_t i = times.size() - 11; i + 1 < times.size(); ++i)
        offsets.push_back(shown[i] - times[i]);
    const size_t last = times.size() - 1;
    t.lastFrameLateMs = shown[last] - times[last] - Median(offsets);
    t.dropsBeforeLast = std::max(0, int(std::lround((shown[last] - shown[last - 1]) / kIntervalMs)) - 1);
    t.read = true;
    return t;
}

Tail RecordWithEngine(CRecEngine& engine, EngineOwner& owner, const std::string& path, bool pause)
{
    owner.Clear();
    SetUpEngine(engine, RECT{0, 0, kWidth, kHeight}, kCaptureAreaRectangle, path, kSink);
    if (!engine.StartRecording()) {
        std::printf("  the start failed: %s\n", engine.GetLastErrorText().utf8_str().data());
        return {};
    }
    auto runFor = [&](int ms) {
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
        msgloop::RunUntil([&] { return Clock::now() >= until || owner.ended; }, INFINITE);
    };
    runFor(2000);
    if (pause) {
        engine.PauseRecording();
        runFor(3000);
        engine.ResumeRecording();
        runFor(1500);
    }
    engine.StopRecording();
    msgloop::RunUntil([&] { return owner.ended; }, 30000);
    if (owner.failed)
        return {};
    return Measure(path, SteadyMs(Clock::now()));
}

Tail RecordWithFfmpeg(const std::string& path)
{
    const char* display = std::getenv("DISPLAY");
    const pid_t pid = Spawn({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "x11grab", "-framerate", "20",
                             "-video_size", std::to_string(kWidth) + "x" + std::to_string(kHeight), "-i",
                             std::string(display ? display : ":0") + "+0,0", "-f", "pulse", "-i",
                             std::string(kSink) + ".monitor", "-c:v", "wmv2", "-q:v", "4", "-c:a", "pcm_s16le", "-ar",
                             "44100", "-ac", "2", "-f", "asf", path},
                            nullptr);
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const int status = InterruptAndWait(pid);
    if (!WIFEXITED(status))
        return {};
    return Measure(path, SteadyMs(Clock::now()));
}

void Print(const char* who, const std::vector<Tail>& tails)
{
    std::printf("%s\n", who);
    std::vector<double> missing, silent, late;
    for (const Tail& t : tails) {
        if (!t.read) {
            std::printf("  (no reading)\n");
            continue;
        }
        std::printf("  missing %5.1f ms, silent %5.1f ms, last frame %+6.1f ms late, %d frames dropped before it\n",
                    t.missingMs, t.silentMs, t.lastFrameLateMs, t.dropsBeforeLast);
        missing.push_back(t.missingMs);
        silent.push_back(t.silentMs);
        late.push_back(t.lastFrameLateMs);
    }
    if (missing.empty())
        return;
    std::printf("  range: missing %.1f to %.1f ms, silent %.1f to %.1f ms, last frame %+.1f to %+.1f ms late\n\n",
                *std::min_element(missing.begin(), missing.end()), *std::max_element(missing.begin(), missing.end()),
                *std::min_element(silent.begin(), silent.end()), *std::max_element(silent.begin(), silent.end()),
                *std::min_element(late.begin(), late.end()), *std::max_element(late.begin(), late.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 1, busy = 4;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--busy")
            busy = std::max(0, std::atoi(argv[i + 1]));
    }
    // The screen's clock first, before this process has threads.
    const pid_t clock = fork();
    if (clock == 0)
        ShowClock(kWidth, kHeight);
    const NullSink sink(kSink);
    const std::string sine = Run(std::string("pactl load-module module-sine sink=") + kSink + " frequency=1000");
    const std::string dir = std::filesystem::temp_directory_path().string();
    const std::string ours = dir + "/stop_tail_bench.wmv", theirs = dir + "/stop_tail_bench.asf";
    std::printf("A 1 kHz tone made in the sound server up to the stop, %d busy loops; load before: %s", busy,
                Run("cat /proc/loadavg").c_str());
    std::vector<Tail> plain, paused, ffmpeg;
    {
        const EngineProcess process;
        EngineOwner owner;
        CRecEngine engine;
        if (!engine.Create(owner.Hwnd()))
            return 1;
        const BusyLoops loops(busy);
        std::this_thread::sleep_for(std::chrono::seconds(2));  // the sink and its tone settle
        for (int round = 0; round < rounds; ++round)
            for (int i = 0; i < 6; ++i) {
                (i < 3 ? plain : paused).push_back(RecordWithEngine(engine, owner, ours, i >= 3));
                ffmpeg.push_back(RecordWithFfmpeg(theirs));
            }
        std::printf("load after: %s\n", Run("cat /proc/loadavg").c_str());
    }
    if (!sine.empty())
        Run("pactl unload-module " + std::to_string(std::atoi(sine.c_str())));
    kill(clock, SIGTERM);
    waitpid(clock, nullptr, 0);
    Print("Engine, stopped", plain);
    Print("Engine, paused 3 s and resumed before the stop", paused);
    Print("ffmpeg -f x11grab and -f pulse, stopped by SIGINT", ffmpeg);
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
    return 0;
}
