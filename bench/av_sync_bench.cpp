// How well sound and picture keep in step over a long recording: every one
// to three seconds the screen flashes white and a tone burst plays into the
// recorded sink at the moment it is heard; both are found in the file, and
// each burst's offset from its flash (sound later: positive) is reported at
// the start, minute by minute, and as a drift in milliseconds per minute,
// for the recording engine and, with --ffmpeg, for ffmpeg's X11 grabber with
// PulseAudio recording the same. A flash lies between the last frame
// without it and the first with it; the midpoint of those is taken, which
// is off by up to half a frame interval either way, evenly, so the means
// over many bursts are fair.
//
// Run inside the test session: tools/test-env build/bench/av_sync_bench
//   --seconds N    length of each recording (default 660: past ten minutes)
//   --ffmpeg       record the same with ffmpeg too
//   --list         list every burst's offset
//   --cores LIST   cores to hold the recorders to (default 0,1)

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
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
#include "tests/recording/audio/marked_tone.h"

// Last: Xlib's macros would clash with the program's names.
#include "bench/bench_window.h"

using namespace bench;

namespace {

constexpr int kWidth = 640, kHeight = 480;
const char kSink[] = "vantyra_bench_av";

using Offset = AvOffset;

std::vector<Offset> MeasureOffsets(const std::string& path)
{
    std::vector<float> samples;
    int rate = 0, channels = 0;
    double start = 0;
    if (!DecodeSound(path, &samples, &rate, &channels, &start))
        return {};
    return PairFlashesWithBursts(path, BurstOnsets(samples, rate, channels, start));
}

struct Stats {
    size_t n = 0;
    double mean = 0, sd = 0;
};

Stats Summarise(const std::vector<Offset>& offsets, double from, double to)
{
    Stats s;
    double sum = 0, squares = 0;
    for (const Offset& o : offsets)
        if (o.at >= from && o.at < to) {
            ++s.n;
            sum += o.ms;
            squares += o.ms * o.ms;
        }
    if (s.n) {
        s.mean = sum / double(s.n);
        s.sd = std::sqrt(std::max(0.0, squares / double(s.n) - s.mean * s.mean));
    }
    return s;
}

bool g_listEveryBurst = false;

bool Report(const char* title, const std::vector<Offset>& offsets)
{
    std::printf("%s\n", title);
    if (g_listEveryBurst)
        for (const Offset& o : offsets)
            std::printf("  burst at %7.2f s: %+6.1f ms (within %.0f ms)\n", o.at, o.ms, o.halfMs);
    if (offsets.size() < 10) {
        std::printf("  too few bursts were found (%zu)\n\n", offsets.size());
        return false;
    }
    const double length = offsets.back().at;
    // Least squares of the offset over time.
    double st = 0, so = 0, stt = 0, sto = 0;
    for (const Offset& o : offsets) {
        st += o.at, so += o.ms, stt += o.at * o.at, sto += o.at * o.ms;
    }
    const double n = double(offsets.size());
    const double slope = (n * sto - st * so) / (n * stt - st * st);  // ms per second
    const double intercept = (so - slope * st) / n;
    const Stats first = Summarise(offsets, 0, 60);
    const Stats last = Summarise(offsets, std::max(0.0, length - 60), length + 1);
    std::printf("  %zu bursts over %.0f s; each found to within half a frame interval (%.0f ms on average)\n",
                offsets.size(), length,
                [&] {
                    double h = 0;
                    for (const Offset& o : offsets)
                        h += o.halfMs;
                    return h / n;
                }());
    std::printf("  first minute:  %+6.1f ms (sd %.1f, %zu bursts)\n", first.mean, first.sd, first.n);
    std::printf("  last minute:   %+6.1f ms (sd %.1f, %zu bursts), ending at %.0f s\n", last.mean, last.sd, last.n,
                length);
    std::printf("  drift:         %+6.2f ms per minute (offset %+.1f ms at 0 s, %+.1f ms at 600 s by the fit)\n",
                slope * 60, intercept, intercept + slope * 600);
    std::printf("  by minute:    ");
    for (int m = 0; m * 60 < length; ++m) {
        const Stats s = Summarise(offsets, m * 60.0, (m + 1) * 60.0);
        if (s.n)
            std::printf(" %+.0f", s.mean);
    }
    const bool met = std::fabs(first.mean) <= 20 && std::fabs(last.mean) <= 20;
    std::printf("\n  goal |offset| <= 20 ms at the start and at the end: %s\n\n", met ? "met" : "NOT met");
    return met;
}

std::vector<Offset> RecordWithEngine(const std::string& path, int seconds, Markers& markers)
{
    EngineOwner owner;
    CRecEngine engine;
    if (!engine.Create(owner.Hwnd()))
        return {};
    SetUpEngine(engine, RECT{0, 0, kWidth, kHeight}, kCaptureAreaRectangle, path, kSink);
    if (!engine.StartRecording()) {
        std::printf("  the start failed: %s\n", engine.GetLastErrorText().utf8_str().data());
        return {};
    }
    markers.Start();
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    msgloop::RunUntil([&] { return Clock::now() >= end || owner.ended; }, INFINITE);
    markers.Stop();
    msgloop::RunUntil([] { return false; }, 500);  // the last flash ends
    engine.StopRecording();
    msgloop::RunUntil([&] { return owner.ended; }, 60000);
    if (owner.failed) {
        std::printf("  the recording failed: %s\n", engine.GetLastErrorText().utf8_str().data());
        return {};
    }
    return MeasureOffsets(path);
}

std::vector<Offset> RecordWithFfmpeg(const std::string& path, int seconds, Markers& markers, const cpu_set_t& cores)
{
    const char* display = std::getenv("DISPLAY");
    pid_t pid = Spawn({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "x11grab", "-framerate", "20",
                       "-video_size", std::to_string(kWidth) + "x" + std::to_string(kHeight), "-i",
                       std::string(display ? display : ":0") + "+0,0", "-f", "pulse", "-i",
                       std::string(kSink) + ".monitor", "-c:v", "wmv2", "-q:v", "4", "-c:a", "pcm_s16le", "-ar",
                       "44100", "-ac", "2", "-f", "asf", path},
                      &cores);
    markers.Start();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    markers.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    InterruptAndWait(pid);
    return MeasureOffsets(path);
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 660;
    bool ffmpeg = false;
    std::string coreList = "0,1";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            seconds = std::max(30, std::atoi(argv[++i]));
        else if (a == "--ffmpeg")
            ffmpeg = true;
        else if (a == "--list")
            g_listEveryBurst = true;
        else if (a == "--cores" && i + 1 < argc)
            coreList = argv[++i];
    }
    const cpu_set_t cores = ParseCores(coreList);
    const cpu_set_t others = OtherCores(cores);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return 1;
    // The flashing window first, before this process has threads.
    pid_t flasher = fork();
    if (flasher == 0) {
        close(pipeEnds[1]);
        if (CPU_COUNT(&others))
            sched_setaffinity(0, sizeof others, &others);
        Flasher(pipeEnds[0], kWidth, kHeight);
    }
    close(pipeEnds[0]);
    sched_setaffinity(0, sizeof cores, &cores);
    const NullSink sink(kSink);
    bool allMet = true;
    {
        audiotest::MarkedTone player(kSink);
        if (!player.Ok()) {
            std::printf("%s\n", player.Error().c_str());
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));  // the sink and the player settle
        Markers markers([&player] { return player.Burst(120); }, pipeEnds[1]);
        const std::string dir = std::filesystem::temp_directory_path().string();
        const std::string ours = dir + "/av_sync_bench.wmv", theirs = dir + "/av_sync_bench.asf";
        std::printf("Flash and tone burst every 1 to 3 s, %dx%d with stereo sound, %d s, held to cores %s\n\n",
                    kWidth, kHeight, seconds, coreList.c_str());
        {
            const EngineProcess process;
            allMet = Report("Engine", RecordWithEngine(ours, seconds, markers)) && allMet;
        }
        if (ffmpeg)
            Report("ffmpeg -f x11grab and -f pulse, wmv2 and PCM into ASF",
                   RecordWithFfmpeg(theirs, seconds, markers, cores));
        std::remove(ours.c_str());
        std::remove(theirs.c_str());
    }
    close(pipeEnds[1]);
    waitpid(flasher, nullptr, 0);
    return allMet ? 0 : 1;
}
