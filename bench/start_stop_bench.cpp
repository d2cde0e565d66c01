// How fast a recording starts and stops: from the start request to the
// first frame, and from the stop request to the closed file, for the
// recording engine (with its sound devices opened at the request, and opened
// ahead as during a countdown) beside ffmpeg's X11 grabber with PulseAudio,
// in alternating rounds of the same run, all held to the same cores. The
// screen shows the steady clock's milliseconds as sixteen black or white
// blocks, so the first frame of each file says when it was grabbed. A noise
// plays into a null sink whose monitor both record; where it begins in each
// file tells when the sound began.
//
// Run inside the test session: tools/test-env build/bench/start_stop_bench
//   --rounds N     rounds of each (default 5)
//   --cores LIST   cores to hold the recorders to (default 0,1)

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
#include "foundation/common/foundation_startup.h"
#include "foundation/desktop/desktop_startup.h"
#include "platform/messages/message_layer_startup.h"
#include "platform/messages/message_loop.h"
#include "recording/audio/audio_library_startup.h"
#include "recording/engine/engine_messages.h"
#include "recording/engine/rec_engine.h"
#include "recording/highlight/highlight_images.h"

// Last: Xlib's macros would clash with the program's names.
#include "bench/bench_window.h"

using namespace bench;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
const char kSink[] = "vantyra_bench_start";

// The steady millisecond the first frame shows, taken as the nearest one
// with those low bits to `near`; -1 when the file has no frame.
long long FirstFrameMs(const std::string& path, long long near)
{
    long long shown = -1;
    DecodeVideo(path, [&](double, const uint8_t* rgb, int width, int, int stride) {
        if (shown < 0)
            shown = ClockShown(rgb, width, stride, near);
    });
    return shown;
}

// The file time where the sound first carries the noise; -1 without it.
double FirstSound(const std::string& path)
{
    std::vector<float> samples;
    int rate = 0, channels = 0;
    double start = 0;
    if (!DecodeSound(path, &samples, &rate, &channels, &start) || channels == 0)
        return -1;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > 0.05f)
            return start + double(i / channels) / rate;
    return -1;
}

struct Round {
    double toFirstFrame = -1, toStarted = -1, toClosed = -1, soundFrom = -1;
};

Round RecordWithEngine(CRecEngine& engine, EngineOwner& owner, const std::string& path, bool prepared)
{
    Round r;
    owner.Clear();
    SetUpEngine(engine, RECT{0, 0, kWidth, kHeight}, kCaptureAreaFullScreen, path, kSink);
    if (prepared) {
        // A one-second countdown.
        engine.PrepareSound(5000);
        msgloop::RunUntil([] { return false; }, 1000);
    }
    const Clock::time_point asked = Clock::now();
    if (!engine.StartRecording()) {
        std::printf("  the start failed: %s\n", engine.GetLastErrorText().utf8_str().data());
        return r;
    }
    msgloop::RunUntil([&] { return owner.started != Clock::time_point{} || owner.ended; }, 10000);
    const Clock::time_point until = Clock::now() + std::chrono::seconds(2);
    msgloop::RunUntil([&] { return Clock::now() >= until || owner.ended; }, INFINITE);
    const Clock::time_point stop = Clock::now();
    engine.StopRecording();
    msgloop::RunUntil([&] { return owner.ended; }, 30000);
    if (owner.failed)
        return r;
    r.toStarted = Seconds(owner.started - asked);
    r.toClosed = Seconds(owner.finished - stop);
    const long long firstMs = FirstFrameMs(path, SteadyMs(asked));
    r.toFirstFrame = firstMs >= 0 ? double(firstMs - SteadyMs(asked)) / 1000 : -1;
    r.soundFrom = FirstSound(path);
    return r;
}

Round RecordWithFfmpeg(const std::string& path, const cpu_set_t& cores)
{
    Round r;
    const char* display = std::getenv("DISPLAY");
    const long bitRate = 24L * kWidth * kHeight / 25 * 20 + 1024;
    const Clock::time_point asked = Clock::now();
    pid_t pid = Spawn({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "x11grab", "-framerate", "20",
                       "-video_size", std::to_string(kWidth) + "x" + std::to_string(kHeight), "-draw_mouse", "1", "-i",
                       std::string(display ? display : ":0") + "+0,0", "-f", "pulse", "-i",
                       std::string(kSink) + ".monitor", "-c:v", "wmv2", "-b:v", std::to_string(bitRate), "-g", "60",
                       "-qmin", "2", "-qmax", "8", "-c:a", "pcm_s16le", "-ar", "44100", "-ac", "2", "-f", "asf", path},
                      &cores);
    std::this_thread::sleep_until(asked + std::chrono::seconds(3));
    const Clock::time_point stop = Clock::now();
    const int status = InterruptAndWait(pid);  // ffmpeg ends its file and exits
    const Clock::time_point closed = Clock::now();
    if (!WIFEXITED(status))
        return r;
    r.toClosed = Seconds(closed - stop);
    const long long firstMs = FirstFrameMs(path, SteadyMs(asked));
    r.toFirstFrame = firstMs >= 0 ? double(firstMs - SteadyMs(asked)) / 1000 : -1;
    r.soundFrom = FirstSound(path);
    return r;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Print(const char* title, const std::vector<Round>& rounds, bool engine)
{
    std::vector<double> first, started, closed, sound;
    std::printf("%s\n", title);
    for (const Round& r : rounds) {
        std::printf("  start to first frame %4.0f ms", r.toFirstFrame * 1000);
        if (engine)
            std::printf(", to STARTED (file time 0) %4.0f ms", r.toStarted * 1000);
        std::printf(", sound from file time %4.0f ms, stop to closed file %4.0f ms\n", r.soundFrom * 1000,
                    r.toClosed * 1000);
        first.push_back(r.toFirstFrame);
        started.push_back(r.toStarted);
        closed.push_back(r.toClosed);
        sound.push_back(r.soundFrom);
    }
    std::printf("  median: start to first frame %.0f ms", Median(first) * 1000);
    if (engine)
        std::printf(", to STARTED %.0f ms", Median(started) * 1000);
    std::printf(", sound from %.0f ms, stop to closed file %.0f ms\n\n", Median(sound) * 1000, Median(closed) * 1000);
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    std::string coreList = "0,1";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--cores" && i + 1 < argc)
            coreList = argv[++i];
    }
    const cpu_set_t cores = ParseCores(coreList);
    const cpu_set_t others = OtherCores(cores);
    // The screen's clock first, before this process has threads.
    pid_t clock = fork();
    if (clock == 0) {
        if (CPU_COUNT(&others))
            sched_setaffinity(0, sizeof others, &others);
        ShowClock(kWidth, kHeight);
    }
    sched_setaffinity(0, sizeof cores, &cores);
    const NullSink sink(kSink);
    const NoisePlayer noise(kSink, &others);
    const std::string dir = std::filesystem::temp_directory_path().string();
    const std::string ours = dir + "/start_stop_bench.wmv", theirs = dir + "/start_stop_bench.asf";

    std::printf("Start and stop of a 1920x1080 recording with stereo sound, %d rounds each, held to cores %s\n\n",
                rounds, coreList.c_str());
    std::vector<Round> fresh, prepared, ffmpeg;
    {
        const EngineProcess process;
        EngineOwner owner;
        CRecEngine engine;
        engine.Create(owner.Hwnd());
        // The program starts its audio system with its settings; so here.
        if (CAudioDeviceEnumerator* e = GetAudioDeviceEnumerator())
            e->Release();
        for (int i = 0; i < rounds; ++i) {
            fresh.push_back(RecordWithEngine(engine, owner, ours, false));
            prepared.push_back(RecordWithEngine(engine, owner, ours, true));
            ffmpeg.push_back(RecordWithFfmpeg(theirs, cores));
        }
    }
    Print("Engine, sound devices opened at the start request", fresh, true);
    Print("Engine, sound devices opened during a 1 s countdown", prepared, true);
    Print("ffmpeg -f x11grab and -f pulse, wmv2 and PCM into ASF", ffmpeg, false);

    kill(clock, SIGTERM);
    waitpid(clock, nullptr, 0);
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
    return 0;
}
