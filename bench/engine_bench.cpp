// Records the whole screen through the recording engine while a moving
// picture plays, the pointer circles and clicks, and a tone plays into a null
// sink recorded in stereo; and records the same with ffmpeg's X11 grabber and
// the same sound into ASF with wmv2 at the same bit rate, key-frame spacing
// and quantiser bounds. Both are held to the same two cores and take turns,
// round after round, so that a change in the machine's load reaches both.
// Prints each round's figures and ratio: the share of expected frames
// written, the gaps between frame times, CPU seconds per recorded second,
// memory, the end gap between sound and picture, how long start and stop
// took, and the CPU time of each step of the engine's frames (grab, cursor
// and effects, pack or scale, colour conversion, encode) beside ffmpeg's
// threads. Then the same zoomed in 2x with smooth scaling, beside ffmpeg
// grabbing the same area and scaling it up to the same size.
//
// Run inside the test session: tools/test-env build/bench/engine_bench
//   --seconds N      length of each recording (default 20)
//   --rounds N       engine and ffmpeg turns at full size (default 3)
//   --zoom-rounds N  turns zoomed in (default 2; 0 skips them)
//   --size WxH       the screen size: other than the session's, the bench
//                    records on an X server of its own of that size
//   --cores LIST     cores to hold the recorders to (default 0,1)
//   --no-ffmpeg      skip the comparison
//   --keep DIR       keep the recordings in DIR

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "platform/core/atoms.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "platform/messages/thread_error.h"
#include "recording/engine/rec_engine.h"

// Last: Xlib's macros (None, Status) would clash with the program's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace {

using bench::Clock;
using bench::ParseCores;
using bench::Run;
using bench::Seconds;
using bench::Spawn;
// The screen's size (the session's, or the one asked for).
int kWidth = 1920, kHeight = 1080;
const char kSink[] = "vantyra_bench";


double CpuSeconds(const rusage& u)
{
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double SelfCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return CpuSeconds(u);
}

long ResidentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// --- the moving screen, in a process of its own on other cores --------------

// A full-screen picture that changes 30 times a second (a gradient band and
// squares that move), the pointer moving in a circle 100 times a second and
// a left click every 500 ms. Runs until killed.
[[noreturn]] void Animate()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        _exit(1);
    int screen = DefaultScreen(dpy);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = 0x303030;
    Window window = XCreateWindow(dpy, RootWindow(dpy, screen), 0, 0, unsigned(kWidth), unsigned(kHeight), 0,
                                  DefaultDepth(dpy, screen),
                                  InputOutput, DefaultVisual(dpy, screen), CWOverrideRedirect | CWBackPixel, &attrs);
    XMapRaised(dpy, window);
    GC gc = XCreateGC(dpy, window, 0, nullptr);
    Pixmap frame = XCreatePixmap(dpy, window, unsigned(kWidth), unsigned(kHeight), unsigned(DefaultDepth(dpy, screen)));
    auto start = Clock::now();
    auto nextPicture = start, nextPointer = start, nextClick = start + std::chrono::milliseconds(500);
    for (long step = 0;; ++step) {
        auto now = Clock::now();
        if (now >= nextPicture) {
            const long n = long(Seconds(now - start) * 30);
            for (int band = 0; band < 16; ++band) {
                unsigned long c = ((band * 16 + n * 3) % 256) << 16 | ((band * 9 + n) % 256) << 8 | (255 - band * 12);
                XSetForeground(dpy, gc, c);
                XFillRectangle(dpy, frame, gc, 0, band * (kHeight / 16), unsigned(kWidth), unsigned(kHeight / 16));
            }
            const int side = kWidth / 10;
            for (int i = 0; i < 6; ++i) {
                XSetForeground(dpy, gc, i % 2 ? 0xFFFFFF : 0x101010);
                int x = int((n * (7 + 3 * i) + i * 300) % (kWidth - side));
                int y = int((n * (5 + 2 * i) + i * 170) % (kHeight - side));
                XFillRectangle(dpy, frame, gc, x, y, unsigned(side), unsigned(side));
            }
            XCopyArea(dpy, frame, window, gc, 0, 0, kWidth, kHeight, 0, 0);
            nextPicture += std::chrono::milliseconds(33);
        }
        if (now >= nextPointer) {
            double a = Seconds(now - start) * 2 * M_PI / 4;
            XTestFakeMotionEvent(dpy, screen, int(kWidth / 2 + 300 * std::cos(a)), int(kHeight / 2 + 300 * std::sin(a)),
                                 CurrentTime);
            nextPointer += std::chrono::milliseconds(10);
        }
        if (now >= nextClick) {
            XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
            XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
            nextClick += std::chrono::milliseconds(500);
        }
        XSync(dpy, False);
        std::this_thread::sleep_until(std::min({nextPicture, nextPointer, nextClick}));
    }
}

// --- reading a recording back -------------------------------------------------

struct FileFigures {
    bool ok = false;
    std::vector<double> videoTimes;
    double audioEnd = -1;
};

FileFigures ReadFile(const std::string& path)
{
    FileFigures f;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return f;
    avformat_find_stream_info(fmt, nullptr);
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(fmt, pkt) >= 0) {
        AVStream* st = fmt->streams[pkt->stream_index];
        double tb = av_q2d(st->time_base);
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            f.videoTimes.push_back(pkt->pts * tb);
        else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            f.audioEnd = std::max(f.audioEnd, (pkt->pts + pkt->duration) * tb);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    std::sort(f.videoTimes.begin(), f.videoTimes.end());
    f.ok = !f.videoTimes.empty();
    return f;
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(std::ceil(p * double(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// --- one recording through the engine ----------------------------------------

// CPU ms per frame of each step of the engine's frames.
struct Steps {
    double frames = 0, grab = 0, overlay = 0, pack = 0, convert = 0, encode = 0;
};

struct Figures {
    bool ok = false;
    double cpuPerSecond = 0;
    double recordedSeconds = 0;
    long rssAt5 = 0, rssEnd = 0, peakRss = 0;
    double startSeconds = 0, stopSeconds = 0;
    size_t skipped = 0, queueHighWater = 0;
    FileFigures file;
    Steps steps;
    std::vector<std::pair<std::string, double>> threads;  // CPU s per recorded s, busiest first
};

// The busiest threads of a process (this one when pid is 0), CPU seconds
// used so far by name.
std::vector<std::pair<std::string, double>> ThreadCpu(pid_t pid)
{
    std::map<std::string, double> byName;
    const double tick = double(sysconf(_SC_CLK_TCK));
    const std::string tasks = pid ? "/proc/" + std::to_string(pid) + "/task" : "/proc/self/task";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(tasks, ignored)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::stringstream rest(line.substr(close + 2));
        std::vector<std::string> fields;
        for (std::string field; rest >> field;)
            fields.push_back(field);
        if (fields.size() > 12)
            byName[line.substr(open + 1, close - open - 1)] += (std::stod(fields[11]) + std::stod(fields[12])) / tick;
    }
    std::vector<std::pair<std::string, double>> threads(byName.begin(), byName.end());
    std::sort(threads.begin(), threads.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return threads;
}

Figures RecordWithEngine(const std::string& path, int seconds, bool zoomed)
{
    Figures figures;
    bench::EngineOwner owner;
    CRecEngine engine;
    if (!engine.Create(owner.Hwnd())) {
        std::printf("  the engine window could not be made\n");
        return figures;
    }
    engine.SetCaptureRect(RECT{0, 0, kWidth, kHeight}, kCaptureAreaFullScreen);
    engine.SetMonitor(CMonitor());
    engine.SetOutputFile(wxString::FromUTF8(path));
    engine.m_bVideo = TRUE;
    engine.m_nChannels = 2;
    engine.SetRecordingDevices({wxString(kSink) + ".monitor"});
    CHighlightSetting highlight = DefaultHighlightSetting(SettingId::kHighlightCursor);
    highlight.shape = 2;
    engine.SetHighlightSetting(SettingId::kHighlightCursor, highlight);
    engine.EnableCursorHighlight(TRUE);
    engine.EnableLeftClickHighlight(TRUE);
    engine.EnableRightClickHighlight(TRUE);

    const auto threadsBefore = ThreadCpu(0);
    const double cpuBefore = SelfCpu();
    const Clock::time_point startCalled = Clock::now();
    if (!engine.StartRecording()) {
        std::printf("  the start failed: %s\n", engine.GetLastErrorText().utf8_str().data());
        return figures;
    }
    msgloop::RunUntil([&] { return owner.started != Clock::time_point{}; }, 10000);
    figures.startSeconds = Seconds(owner.started - startCalled);
    if (zoomed) {
        PostMessage(engine.GetSafeHwnd(), UWM_ENGINE_ZOOM_IN, 0, 0);
        msgloop::RunUntil([&] { return engine.GetCaptureRect().Width() == kWidth / 2; }, 5000);
    }
    const Clock::time_point end = owner.started + std::chrono::seconds(seconds);
    const Clock::time_point at5 = owner.started + std::chrono::seconds(5);
    msgloop::RunUntil([&] { return Clock::now() >= at5; }, INFINITE);
    figures.rssAt5 = ResidentKiB();
    msgloop::RunUntil([&] { return Clock::now() >= end || owner.ended; }, INFINITE);
    figures.rssEnd = ResidentKiB();
    // The recording's threads end with it: their shares are taken now.
    const auto threadsAtEnd = ThreadCpu(0);
    const Clock::time_point stopCalled = Clock::now();
    engine.StopRecording();
    msgloop::RunUntil([&] { return owner.ended; }, 30000);
    figures.stopSeconds = Seconds(owner.finished - stopCalled);
    const double recorded = Seconds(stopCalled - owner.started);
    figures.cpuPerSecond = (SelfCpu() - cpuBefore) / recorded;
    std::map<std::string, double> before(threadsBefore.begin(), threadsBefore.end());
    for (const auto& [name, cpu] : threadsAtEnd)
        if (cpu - before[name] > 0.005 * recorded)
            figures.threads.emplace_back(name, (cpu - before[name]) / recorded);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    figures.peakRss = u.ru_maxrss;
    figures.skipped = engine.GetSkippedFrames();
    figures.queueHighWater = engine.GetFrameQueueHighWater();
    const CRecEngine::FrameStepTimes& t = engine.GetFrameStepTimes();
    const double frames = double(std::max<std::uint64_t>(1, t.frames.load()));
    const double pictures = double(std::max<std::uint64_t>(1, t.writer.pictures.load()));
    figures.steps = Steps{double(t.frames.load()),       t.grabNs / frames / 1e6,
                          t.overlayNs / frames / 1e6,     t.packNs / frames / 1e6,
                          t.writer.convertNs / pictures / 1e6, t.writer.encodeNs / pictures / 1e6};
    figures.ok = !owner.failed;
    figures.recordedSeconds = recorded;
    figures.file = ReadFile(path);
    if (owner.failed)
        std::printf("  the recording failed: %s\n", engine.GetLastErrorText().utf8_str().data());
    return figures;
}

// --- the same through ffmpeg ---------------------------------------------------

// area: the part of the screen grabbed; scaled up to the screen's size when
// smaller.
Figures RecordWithFfmpeg(const std::string& path, int seconds, const RECT& area, const cpu_set_t& cores,
                         const std::string& progress)
{
    Figures figures;
    // The engine's picture: the same bit rate, key-frame spacing and quantiser
    // bounds (its default quality allows 2 to 8), and the same sound source
    // kept as 16-bit stereo PCM at 44.1 kHz, as the engine stores it by default.
    const long bitRate = 24L * kWidth * kHeight / 25 * 20 + 1024;
    const char* display = std::getenv("DISPLAY");
    std::vector<std::string> args{"ffmpeg", "-nostdin", "-loglevel", "error", "-progress", progress, "-y", "-f",
                                  "x11grab", "-framerate", "20", "-video_size",
                                  std::to_string(area.Width()) + "x" + std::to_string(area.Height()), "-draw_mouse",
                                  "1", "-i",
                                  std::string(display ? display : ":0") + "+" + std::to_string(area.left) + "," +
                                      std::to_string(area.top),
                                  "-f", "pulse", "-i", std::string(kSink) + ".monitor", "-t", std::to_string(seconds)};
    if (area.Width() != kWidth || area.Height() != kHeight)
        args.insert(args.end(), {"-vf", "scale=" + std::to_string(kWidth) + ":" + std::to_string(kHeight)});
    args.insert(args.end(), {"-c:v", "wmv2", "-b:v", std::to_string(bitRate), "-g", "60", "-qmin", "2", "-qmax", "8",
                             "-c:a", "pcm_s16le", "-ar", "44100", "-ac", "2", "-f", "asf", path});
    pid_t pid = Spawn(args, &cores);
    // Its threads' shares, as they stand just before it ends.
    std::atomic<bool> done{false};
    std::mutex lock;
    std::vector<std::pair<std::string, double>> lastThreads;
    std::thread sampler([&] {
        while (!done) {
            auto threads = ThreadCpu(pid);
            if (!threads.empty()) {
                std::lock_guard<std::mutex> guard(lock);
                lastThreads = std::move(threads);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    });
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    done = true;
    sampler.join();
    figures.file = ReadFile(path);
    figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && figures.file.ok;
    if (!figures.ok) {
        std::printf("  ffmpeg failed (status %d)\n", status);
        return figures;
    }
    figures.recordedSeconds = seconds;
    figures.cpuPerSecond = CpuSeconds(usage) / seconds;
    figures.peakRss = usage.ru_maxrss;
    for (auto& [name, cpu] : lastThreads)
        figures.threads.emplace_back(name, cpu / seconds);
    // ffmpeg keeps a steady rate by repeating and dropping grabs (its frame
    // times are its own count): its last progress report says how many.
    std::ifstream report(progress);
    for (std::string line; std::getline(report, line);) {
        if (line.rfind("dup_frames=", 0) == 0)
            figures.skipped = size_t(std::atol(line.c_str() + 11));
    }
    std::remove(progress.c_str());
    return figures;
}

// --- reporting -------------------------------------------------------------------

void PrintRecording(const char* who, const Figures& f)
{
    if (!f.ok) {
        std::printf("  %-7s no usable recording\n", who);
        return;
    }
    std::vector<double> gaps;
    for (size_t i = 1; i < f.file.videoTimes.size(); ++i)
        gaps.push_back((f.file.videoTimes[i] - f.file.videoTimes[i - 1]) * 1000);
    const double length = f.file.videoTimes.back();
    const double expected = std::floor(length * 20) + 1;
    std::printf("  %-7s CPU %.3f s per recorded s; frames %zu of %.0f (%.2f %%), gaps p50 %.0f ms p99 %.0f ms max "
                "%.0f ms",
                who, f.cpuPerSecond, f.file.videoTimes.size(), expected,
                100.0 * double(f.file.videoTimes.size()) / expected, Percentile(gaps, 0.5), Percentile(gaps, 0.99),
                gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()));
    if (f.rssAt5)
        std::printf("; memory %ld KiB at 5 s, %ld KiB at the end", f.rssAt5, f.rssEnd);
    else if (f.skipped)
        std::printf("; %zu of them repeats", f.skipped);
    std::printf("\n");
}

void PrintDetails(const Figures& engine, const Figures& ffmpeg)
{
    if (engine.ok) {
        const Steps& s = engine.steps;
        std::printf("  engine steps, CPU ms per frame: grab %.2f, cursor and effects %.2f, pack or scale %.2f, "
                    "colour conversion %.2f, encode and write %.2f\n",
                    s.grab, s.overlay, s.pack, s.convert, s.encode);
        std::printf("  engine start %.0f ms, stop %.0f ms; frames skipped (writer busy) %zu, most waiting %zu",
                    engine.startSeconds * 1000, engine.stopSeconds * 1000, engine.skipped, engine.queueHighWater);
        if (engine.file.audioEnd >= 0)
            std::printf("; sound ends %+.0f ms from the picture's end",
                        (engine.file.audioEnd - engine.file.videoTimes.back()) * 1000);
        std::printf("\n  engine threads, CPU s per recorded s:");
        for (const auto& [name, cpu] : engine.threads)
            std::printf(" %s %.3f", name.c_str(), cpu);
        std::printf("\n");
    }
    if (ffmpeg.ok) {
        std::printf("  ffmpeg threads, CPU s per recorded s:");
        for (const auto& [name, cpu] : ffmpeg.threads)
            std::printf(" %s %.3f", name.c_str(), cpu);
        std::printf("\n");
    }
}

// Turns of the engine and of ffmpeg; the median ratio.
double RunRounds(const char* title, int rounds, int seconds, bool zoomed, bool withFfmpeg, const std::string& dir,
                 const cpu_set_t& cores)
{
    std::printf("%s\n", title);
    const RECT area = zoomed ? RECT{kWidth / 4, kHeight / 4, kWidth / 4 + kWidth / 2, kHeight / 4 + kHeight / 2}
                             : RECT{0, 0, kWidth, kHeight};
    std::vector<double> ratios;
    for (int round = 1; round <= rounds; ++round) {
        const std::string ours = dir + "/engine_bench.wmv", theirs = dir + "/engine_bench_ffmpeg.asf";
        std::printf(" round %d\n", round);
        const Figures engine = RecordWithEngine(ours, seconds, zoomed);
        PrintRecording("engine", engine);
        Figures ffmpeg;
        if (withFfmpeg) {
            ffmpeg = RecordWithFfmpeg(theirs, seconds, area, cores, dir + "/engine_bench_ffmpeg.progress");
            PrintRecording("ffmpeg", ffmpeg);
        }
        PrintDetails(engine, ffmpeg);
        if (engine.ok && ffmpeg.ok) {
            ratios.push_back(engine.cpuPerSecond / ffmpeg.cpuPerSecond);
            std::printf("  CPU per recorded second, engine / ffmpeg: %.3f / %.3f = %.2f\n", engine.cpuPerSecond,
                        ffmpeg.cpuPerSecond, ratios.back());
        }
    }
    if (ratios.empty())
        return 0;
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    std::printf(" engine / ffmpeg by round:");
    for (double r : ratios)
        std::printf(" %.2f", r);
    std::printf("; median %.2f\n\n", median);
    return median;
}

// An X server of the bench's own at the size asked for; its display replaces
// $DISPLAY for the rest of the run. Returns its process id, or -1.
pid_t StartOwnXServer(int width, int height)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 3);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0", screen.c_str(),
               "+extension", "RANDR", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        return -1;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return pid;
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 20, rounds = 3, zoomRounds = 2;
    std::string cores = "0,1", keep;
    bool ffmpeg = true;
    int width = 0, height = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            seconds = std::max(6, std::atoi(argv[++i]));
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--zoom-rounds" && i + 1 < argc)
            zoomRounds = std::max(0, std::atoi(argv[++i]));
        else if (a == "--size" && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &width, &height);
        else if (a == "--cores" && i + 1 < argc)
            cores = argv[++i];
        else if (a == "--no-ffmpeg")
            ffmpeg = false;
        else if (a == "--keep" && i + 1 < argc)
            keep = argv[++i];
    }
    pid_t ownServer = -1;
    if (width > 0 && height > 0 && (width != kWidth || height != kHeight)) {
        ownServer = StartOwnXServer(width, height);
        if (ownServer < 0) {
            std::printf("no X server of %dx%d could be started\n", width, height);
            return 1;
        }
        kWidth = width;
        kHeight = height;
    }
    // The moving screen first, before this process has threads; it runs on
    // the cores the recorders do not use, and its CPU is not counted.
    const cpu_set_t recorderCores = ParseCores(cores);
    const cpu_set_t otherCores = bench::OtherCores(recorderCores);
    pid_t animator = fork();
    if (animator == 0) {
        if (CPU_COUNT(&otherCores))
            sched_setaffinity(0, sizeof otherCores, &otherCores);
        Animate();
    }
    sched_setaffinity(0, sizeof recorderCores, &recorderCores);

    const std::string dir = keep.empty() ? std::filesystem::temp_directory_path().string() : keep;
    // The sound: noise into a null sink of the bench's own.
    std::optional<bench::NullSink> sink(kSink);
    std::optional<bench::NoisePlayer> noise(std::in_place, kSink, &otherCores);

    std::printf("Recording %d s of %dx%d with cursor highlight, clicks and stereo sound, held to cores %s\n\n",
                seconds, kWidth, kHeight, cores.c_str());
    {
        const bench::EngineProcess process;
        RunRounds("Whole screen", rounds, seconds, false, ffmpeg, dir, recorderCores);
        if (zoomRounds > 0)
            RunRounds("Zoomed in 2x with smooth scaling (ffmpeg: the same area scaled up, bicubic)", zoomRounds,
                      seconds, true, ffmpeg, dir, recorderCores);
    }

    kill(animator, SIGTERM);
    waitpid(animator, nullptr, 0);
    noise.reset();
    sink.reset();
    if (ownServer > 0) {
        kill(ownServer, SIGTERM);
        waitpid(ownServer, nullptr, 0);
    }
    if (keep.empty()) {
        std::remove((dir + "/engine_bench.wmv").c_str());
        std::remove((dir + "/engine_bench_ffmpeg.asf").c_str());
    }
    return 0;
}
