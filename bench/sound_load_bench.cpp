// Sound under load: the recording engine and ffmpeg's PulseAudio input
// record the same steady tone side by side, with busy loops beside them
// and both held still (SIGSTOP) for a while in the middle, as a loaded or
// stalled desktop does. The tone is made inside the sound server
// (module-sine), so it never breaks: whatever silence or change of pitch
// a file holds, its recorder made. For each it prints the seconds of
// silence, the 100 ms windows whose pitch is more than 5 cents off the
// tone's median, the worst window, and the A/V offset (a flash of the
// screen and a burst of a higher tone played at the same moment, found in
// the file).
//
// With --two-devices it records instead the two sinks of the test session,
// a tone made in the server on each (1 kHz on vantyra_sink_a, 1.5 kHz on
// vantyra_sink_b), with no stall: the engine records both monitors into
// one file, and ffmpeg captures each monitor into a file of its own. For
// each tone it prints when it is first heard and how often it breaks (its
// phase jumps, or it drops away) from then on.
//
// Run inside the test session: tools/test-env build/bench/sound_load_bench
//   --two-devices  the case of two devices (see above)
//   --busy N       busy loops beside the recorders (default: twice the cores)
//   --seconds N    length of the recordings (default 40)
//   --stall-at N   when both recorders are held still (default 15 s)
//   --stall MS     for how long (default 1000 ms; 0: not at all)
//   --overloaded R R runs with ten busy loops per core (instead of --busy),
//                  and each recorder's silence over all of them

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "platform/messages/message_loop.h"
#include "recording/engine/rec_engine.h"
#include "tests/recording/audio/tone_analysis.h"
#include "tests/recording/audio/tone_player_process.h"

// Last: Xlib's macros would clash with the program's names.
#include "bench/bench_window.h"

using namespace bench;

namespace {

constexpr int kWidth = 320, kHeight = 240;
const char kSink[] = "vantyra_bench_sound";
constexpr double kTone = 1000;       // the server's steady tone
constexpr double kMarkTone = 3000;   // the bursts that mark the flashes

// Holds this process and another still for a while, from a child that
// only sends signals and sleeps (all it may do after a fork here).
pid_t HoldStill(pid_t other, unsigned ms)
{
    const pid_t self = getpid();
    const pid_t holder = fork();
    if (holder == 0) {
        kill(other, SIGSTOP);
        kill(self, SIGSTOP);
        timespec t{time_t(ms / 1000), long(ms % 1000) * 1000000};
        nanosleep(&t, nullptr);
        kill(other, SIGCONT);
        kill(self, SIGCONT);
        _exit(0);
    }
    return holder;
}

// File times where bursts of the mark tone begin: its level over 5 ms steps
// rises past half the bursts' after at least 100 ms below it.
std::vector<double> MarkOnsets(const std::vector<float>& samples, int rate, int channels, double start)
{
    std::vector<double> onsets;
    const size_t step = size_t(rate / 200);
    const size_t frames = samples.size() / size_t(channels);
    size_t quietSteps = 0;
    for (size_t f = 0; f + step <= frames; f += step) {
        std::vector<float> part(samples.begin() + long(f * channels), samples.begin() + long((f + step) * channels));
        const bool loud = audiotest::ToneAmplitude(part, channels, 0, rate, kMarkTone) > 0.1;
        if (loud && quietSteps >= 20)
            onsets.push_back(start + double(f) / rate);
        quietSteps = loud ? 0 : quietSteps + 1;
    }
    return onsets;
}

struct Figures {
    bool read = false;
    double silenceSeconds = 0;
    int stretches = 0;
    int windows = 0, off = 0;
    double worstCents = 0;
    double avMeanMs = 0, avFirstMs = 0, avLastMs = 0;
    int marks = 0;
};

Figures Measure(const std::string& path)
{
    Figures f;
    std::vector<float> samples;
    int rate = 0, channels = 0;
    double start = 0;
    if (!DecodeSound(path, &samples, &rate, &channels, &start) || channels == 0)
        return f;
    f.read = true;
    // From the tone's first sound to its last: the ends of a recording are
    // not the recorder's to fill.
    size_t first = 0, last = samples.size() / size_t(channels);
    while (first < last && std::fabs(samples[first * size_t(channels)]) < 0.01f)
        ++first;
    while (last > first && std::fabs(samples[(last - 1) * size_t(channels)]) < 0.01f)
        --last;
    const std::vector<float> tone(samples.begin() + long(first * channels), samples.begin() + long(last * channels));
    for (const audiotest::SilenceStretch& s : audiotest::SilenceStretches(tone, channels, rate)) {
        f.silenceSeconds += s.seconds;
        ++f.stretches;
    }
    const audiotest::PitchSpread pitch = audiotest::SpreadOf(audiotest::PitchPerWindow(tone, channels, rate, kTone), 5);
    f.windows = pitch.windows;
    f.off = pitch.off;
    f.worstCents = pitch.worstCents;
    const std::vector<AvOffset> offsets = PairFlashesWithBursts(path, MarkOnsets(samples, rate, channels, start));
    f.marks = int(offsets.size());
    if (!offsets.empty()) {
        double sum = 0;
        for (const AvOffset& o : offsets)
            sum += o.ms;
        f.avMeanMs = sum / double(offsets.size());
        const size_t n = std::min<size_t>(3, offsets.size());
        for (size_t i = 0; i < n; ++i) {
            f.avFirstMs += offsets[i].ms / double(n);
            f.avLastMs += offsets[offsets.size() - 1 - i].ms / double(n);
        }
    }
    return f;
}

void Print(const char* who, const Figures& f)
{
    if (!f.read) {
        std::printf("%-8s no sound could be read from the file\n", who);
        return;
    }
    std::printf("%-8s silence %.3f s in %d stretches; %d of %d windows more than 5 cents off, worst %.1f cents; "
                "A/V %+.1f ms (first %+.1f, last %+.1f; %d marks)\n",
                who, f.silenceSeconds, f.stretches, f.off, f.windows, f.worstCents, f.avMeanMs, f.avFirstMs,
                f.avLastMs, f.marks);
}


// One run: both recorders take the tone side by side; false when the run
// could not be made.
struct Settings {
    int busy = 0, seconds = 40, stallAt = 15, stallMs = 1000;
};
bool RecordBoth(const Settings& settings, int flashPipe, Figures* ours, Figures* theirs)
{
    const int cores = int(std::thread::hardware_concurrency());
    const std::string load = Run("cat /proc/loadavg");
    const NullSink sink(kSink);
    const std::string sine = Run(std::string("pactl load-module module-sine sink=") + kSink + " frequency=1000");
    bool made = true;
    {
        audiotest::TonePlayerProcess marks(kSink, kMarkTone, 0.3, 100);
        if (!marks.Ok()) {
            std::printf("%s\n", marks.Error().c_str());
            return false;
        }
        marks.Ask("burst 1", "due ");
        std::this_thread::sleep_for(std::chrono::seconds(3));  // the sink and the player settle
        Markers markers(
            [&marks] {
                const std::string due = marks.Ask("burst 120", "due ");
                return Clock::time_point(std::chrono::nanoseconds(std::atoll(due.c_str())));
            },
            flashPipe);
        const std::string dir = std::filesystem::temp_directory_path().string();
        const std::string ourPath = dir + "/sound_load_bench.wmv", theirPath = dir + "/sound_load_bench.asf";
        std::printf("A 1 kHz tone made in the sound server, %d s, %d busy loops on %d cores, both recorders held "
                    "still for %d ms at %d s; load before: %s",
                    settings.seconds, settings.busy, cores, settings.stallMs, settings.stallAt, load.c_str());
        {
            const EngineProcess process;
            EngineOwner owner;
            CRecEngine engine;
            if (!engine.Create(owner.Hwnd()))
                return false;
            SetUpEngine(engine, RECT{0, 0, kWidth, kHeight}, kCaptureAreaRectangle, ourPath, kSink);
            auto loops = std::make_unique<BusyLoops>(settings.busy);
            if (!engine.StartRecording()) {
                std::printf("the engine's start failed: %s\n", engine.GetLastErrorText().utf8_str().data());
                return false;
            }
            const char* display = std::getenv("DISPLAY");
            const pid_t ffmpeg =
                Spawn({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "x11grab", "-framerate", "20",
                       "-video_size", std::to_string(kWidth) + "x" + std::to_string(kHeight), "-i",
                       std::string(display ? display : ":0") + "+0,0", "-f", "pulse", "-i", std::string(kSink) + ".monitor",
                       "-c:v", "wmv2", "-q:v", "4", "-c:a", "pcm_s16le", "-ar", "44100", "-ac", "2", "-f", "asf",
                       theirPath},
                      nullptr);
            markers.Start();
            const Clock::time_point began = Clock::now();
            pid_t holder = -1;
            msgloop::RunUntil(
                [&] {
                    if (holder < 0 && settings.stallMs > 0 && Clock::now() >= began + std::chrono::seconds(settings.stallAt))
                        holder = HoldStill(ffmpeg, unsigned(settings.stallMs));
                    return Clock::now() >= began + std::chrono::seconds(settings.seconds) || owner.ended;
                },
                INFINITE);
            if (holder > 0)
                waitpid(holder, nullptr, 0);
            // Both recorders stop on a machine that is no longer loaded:
            // ffmpeg, which writes its file only as it ends, has to catch up
            // with its frames first.
            loops.reset();
            markers.Stop();
            msgloop::RunUntil([] { return false; }, 500);  // the last flash ends
            engine.StopRecording();
            msgloop::RunUntil([&] { return owner.ended; }, 60000);
            InterruptAndWait(ffmpeg);
            if (owner.failed)
                std::printf("the engine's recording failed: %s\n", engine.GetLastErrorText().utf8_str().data());
        }
        std::printf("load after: %s", Run("cat /proc/loadavg").c_str());
        *ours = Measure(ourPath);
        *theirs = Measure(theirPath);
        made = ours->read && theirs->read;
        std::remove(ourPath.c_str());
        std::remove(theirPath.c_str());
    }
    if (!sine.empty())
        Run("pactl unload-module " + std::to_string(std::atoi(sine.c_str())));
    return made;
}

// A machine loaded far past its cores: ten busy loops per core, `runs`
// short runs, each recorder's silence over all of them.
bool RunOverloaded(Settings settings, int runs, int flashPipe)
{
    settings.busy = 10 * int(std::thread::hardware_concurrency());
    double ourSilence = 0, theirSilence = 0;
    int ourStretches = 0, theirStretches = 0, made = 0;
    for (int run = 1; run <= runs; ++run) {
        std::printf("Run %d of %d\n", run, runs);
        Figures ours, theirs;
        const bool recorded = RecordBoth(settings, flashPipe, &ours, &theirs);
        Print("Engine", ours);
        Print("ffmpeg", theirs);
        std::fflush(stdout);
        if (!recorded)
            continue;
        ourSilence += ours.silenceSeconds;
        theirSilence += theirs.silenceSeconds;
        ourStretches += ours.stretches;
        theirStretches += theirs.stretches;
        ++made;
    }
    std::printf("Over %d runs (both files read) with %d busy loops: Engine silence %.3f s in %d stretches; ffmpeg silence %.3f s in "
                "%d stretches\n",
                made, settings.busy, ourSilence, ourStretches, theirSilence, theirStretches);
    return made == runs;
}

// The case of two devices: breaks per tone in the engine's file (both tones
// mixed) and in ffmpeg's capture of each monitor.
struct ToneFigures {
    bool read = false;
    double fromSeconds = -1;  // the tone's first 10 ms at half its usual level
    int breaks = 0;
};

ToneFigures MeasureTone(const std::string& path, double frequency)
{
    ToneFigures t;
    std::vector<float> samples;
    int rate = 0, channels = 0;
    double start = 0;
    if (!DecodeSound(path, &samples, &rate, &channels, &start) || channels == 0)
        return t;
    t.read = true;
    const size_t window = size_t(rate / 100), frames = samples.size() / size_t(channels);
    std::vector<double> levels;
    for (size_t f = 0; f + window <= frames; f += window)
        levels.push_back(audiotest::ToneAmplitude(
            std::vector<float>(samples.begin() + long(f * channels), samples.begin() + long((f + window) * channels)),
            channels, 0, rate, frequency));
    if (levels.empty())
        return t;
    std::vector<double> sorted = levels;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    size_t first = 0;
    while (first < levels.size() && levels[first] < sorted[sorted.size() / 2] / 2)
        ++first;
    t.fromSeconds = double(first * window) / rate;
    // From its first sound to a tenth of a second before the end: the ends
    // of a capture are not the recorder's to fill.
    const size_t end = frames > size_t(rate / 10) ? frames - size_t(rate / 10) : 0;
    if (first * window < end)
        t.breaks = int(audiotest::ToneBreaks(std::vector<float>(samples.begin() + long(first * window * channels),
                                                                  samples.begin() + long(end * channels)),
                                             channels, 0, rate, frequency)
                           .size());
    return t;
}

void PrintTone(const char* who, double frequency, const ToneFigures& t)
{
    if (!t.read)
        std::printf("%-10s %4.0f Hz: no sound could be read from the file\n", who, frequency);
    else
        std::printf("%-10s %4.0f Hz: heard from %.2f s, %d breaks\n", who, frequency, t.fromSeconds, t.breaks);
}

int RunTwoDevices(int busy, int seconds)
{
    const struct {
        const char* sink;
        double frequency;
    } devices[] = {{"vantyra_sink_a", 1000}, {"vantyra_sink_b", 1500}};
    std::vector<std::string> sines;
    for (const auto& d : devices)
        sines.push_back(Run(std::string("pactl load-module module-sine sink=") + d.sink +
                            " frequency=" + std::to_string(int(d.frequency))));
    std::this_thread::sleep_for(std::chrono::seconds(3));  // the sinks settle
    const std::string dir = std::filesystem::temp_directory_path().string();
    const std::string ourPath = dir + "/sound_load_bench_two.wmv";
    std::vector<std::string> theirPaths;
    for (const auto& d : devices)
        theirPaths.push_back(dir + "/sound_load_bench_" + d.sink + ".wav");
    std::printf("Two devices, a tone made in the sound server on each, %d s, %d busy loops on %d cores; load "
                "before: %s",
                seconds, busy, int(std::thread::hardware_concurrency()), Run("cat /proc/loadavg").c_str());
    bool ok = true;
    {
        const EngineProcess process;
        EngineOwner owner;
        CRecEngine engine;
        if (!engine.Create(owner.Hwnd()))
            return 1;
        SetUpEngine(engine, RECT{0, 0, kWidth, kHeight}, kCaptureAreaRectangle, ourPath, devices[0].sink);
        engine.SetRecordingDevices({wxString(devices[0].sink) + ".monitor", wxString(devices[1].sink) + ".monitor"});
        const BusyLoops loops(busy);
        std::vector<pid_t> ffmpegs;
        for (size_t i = 0; i < std::size(devices); ++i)
            ffmpegs.push_back(Spawn({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "pulse", "-i",
                                     std::string(devices[i].sink) + ".monitor", "-c:a", "pcm_s16le", "-ar", "44100",
                                     "-ac", "2", theirPaths[i]},
                                    nullptr));
        if (!engine.StartRecording()) {
            std::printf("the engine's start failed: %s\n", engine.GetLastErrorText().utf8_str().data());
            ok = false;
        } else {
            const Clock::time_point began = Clock::now();
            msgloop::RunUntil([&] { return Clock::now() >= began + std::chrono::seconds(seconds) || owner.ended; },
                              INFINITE);
            engine.StopRecording();
            msgloop::RunUntil([&] { return owner.ended; }, 60000);
            if (owner.failed)
                std::printf("the engine's recording failed: %s\n", engine.GetLastErrorText().utf8_str().data());
        }
        for (pid_t pid : ffmpegs)
            InterruptAndWait(pid);
    }
    std::printf("load after: %s", Run("cat /proc/loadavg").c_str());
    for (size_t i = 0; i < std::size(devices); ++i) {
        const ToneFigures ours = MeasureTone(ourPath, devices[i].frequency);
        const ToneFigures theirs = MeasureTone(theirPaths[i], devices[i].frequency);
        PrintTone("Engine", devices[i].frequency, ours);
        PrintTone("ffmpeg", devices[i].frequency, theirs);
        ok = ok && ours.read && theirs.read;
        std::remove(theirPaths[i].c_str());
    }
    std::remove(ourPath.c_str());
    for (const std::string& sine : sines)
        if (!sine.empty())
            Run("pactl unload-module " + std::to_string(std::atoi(sine.c_str())));
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const int cores = int(std::thread::hardware_concurrency());
    Settings settings;
    settings.busy = 2 * cores;
    int overloadedRuns = 0;
    bool twoDevices = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--two-devices") {
            twoDevices = true;
            continue;  // takes no value
        }
        if (i + 1 >= argc)
            break;
        const int v = std::atoi(argv[++i]);
        if (a == "--busy")
            settings.busy = std::max(0, v);
        else if (a == "--seconds")
            settings.seconds = std::max(10, v);
        else if (a == "--stall-at")
            settings.stallAt = std::max(1, v);
        else if (a == "--stall")
            settings.stallMs = std::max(0, v);
        else if (a == "--overloaded")
            overloadedRuns = std::max(1, v);
    }
    if (twoDevices)
        return RunTwoDevices(settings.busy, settings.seconds);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return 1;
    // The flashing window first, before this process has threads.
    const pid_t flasher = fork();
    if (flasher == 0) {
        close(pipeEnds[1]);
        // Its flashes mark moments: the busy loops must not hold it up.
        sched_param realTime{};
        realTime.sched_priority = 10;
        sched_setscheduler(0, SCHED_FIFO, &realTime);
        Flasher(pipeEnds[0], kWidth, kHeight);
    }
    close(pipeEnds[0]);
    bool made = false;
    if (overloadedRuns > 0) {
        made = RunOverloaded(settings, overloadedRuns, pipeEnds[1]);
    } else {
        Figures ours, theirs;
        made = RecordBoth(settings, pipeEnds[1], &ours, &theirs);
        Print("Engine", ours);
        Print("ffmpeg", theirs);
    }
    close(pipeEnds[1]);
    waitpid(flasher, nullptr, 0);
    return made ? 0 : 1;
}
