// Records 60 s of the whole 1920x1080 screen through the recording engine
// while a moving picture plays, the pointer circles and clicks, and a tone
// plays into a null sink recorded in stereo; then records the same for the
// same time with ffmpeg's X11 grabber and the same sound into ASF with wmv2
// at the same bit rate, key-frame spacing and quantiser bounds. Both are held to the same two cores. Prints
// the share of expected frames written, the gaps between frame times, CPU
// seconds per recorded second (ours beside ffmpeg's), memory, the end gap
// between sound and picture, and how long start and stop took; then the same
// figures for a shorter recording zoomed in twice with smooth scaling.
//
// Run inside the test session: tools/test-env build/bench/engine_bench
//   --seconds N    length of each recording (default 60)
//   --cores LIST   cores to hold the recorders to (default 0,1)
//   --no-ffmpeg    skip the comparison
//   --keep DIR     keep the recordings in DIR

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
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/common/foundation_startup.h"
#include "foundation/desktop/desktop_startup.h"
#include "platform/core/atoms.h"
#include "platform/messages/message_layer_startup.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "platform/messages/thread_error.h"
#include "recording/audio/audio_library_startup.h"
#include "recording/engine/engine_messages.h"
#include "recording/engine/rec_engine.h"
#include "recording/highlight/highlight_images.h"

// Last: Xlib's macros (None, Status) would clash with the program's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1920, kHeight = 1080;
const char kSink[] = "vantyra_bench";

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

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

cpu_set_t ParseCores(const std::string& list)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::stringstream s(list);
    std::string item;
    while (std::getline(s, item, ','))
        CPU_SET(std::atoi(item.c_str()), &set);
    return set;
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
    Window window = XCreateWindow(dpy, RootWindow(dpy, screen), 0, 0, kWidth, kHeight, 0, DefaultDepth(dpy, screen),
                                  InputOutput, DefaultVisual(dpy, screen), CWOverrideRedirect | CWBackPixel, &attrs);
    XMapRaised(dpy, window);
    GC gc = XCreateGC(dpy, window, 0, nullptr);
    Pixmap frame = XCreatePixmap(dpy, window, kWidth, kHeight, unsigned(DefaultDepth(dpy, screen)));
    auto start = Clock::now();
    auto nextPicture = start, nextPointer = start, nextClick = start + std::chrono::milliseconds(500);
    for (long step = 0;; ++step) {
        auto now = Clock::now();
        if (now >= nextPicture) {
            const long n = long(Seconds(now - start) * 30);
            for (int band = 0; band < 16; ++band) {
                unsigned long c = ((band * 16 + n * 3) % 256) << 16 | ((band * 9 + n) % 256) << 8 | (255 - band * 12);
                XSetForeground(dpy, gc, c);
                XFillRectangle(dpy, frame, gc, 0, band * (kHeight / 16), kWidth, kHeight / 16);
            }
            for (int i = 0; i < 6; ++i) {
                XSetForeground(dpy, gc, i % 2 ? 0xFFFFFF : 0x101010);
                int x = int((n * (7 + 3 * i) + i * 300) % (kWidth - 200));
                int y = int((n * (5 + 2 * i) + i * 170) % (kHeight - 200));
                XFillRectangle(dpy, frame, gc, x, y, 200, 200);
            }
            XCopyArea(dpy, frame, window, gc, 0, 0, kWidth, kHeight, 0, 0);
            nextPicture += std::chrono::milliseconds(33);
        }
        if (now >= nextPointer) {
            double a = Seconds(now - start) * 2 * M_PI / 4;
            XTestFakeMotionEvent(dpy, screen, int(960 + 300 * std::cos(a)), int(540 + 300 * std::sin(a)), CurrentTime);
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

pid_t Spawn(const std::vector<std::string>& args, const cpu_set_t* cores)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (cores)
            sched_setaffinity(0, sizeof *cores, cores);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

std::string Run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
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

// CPU seconds of each thread of this process so far, by thread name.
std::vector<std::pair<std::string, double>> ThreadCpu()
{
    std::vector<std::pair<std::string, double>> threads;
    const double tick = double(sysconf(_SC_CLK_TCK));
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::string name = line.substr(open + 1, close - open - 1);
        std::stringstream rest(line.substr(close + 2));
        std::string field;
        std::vector<std::string> fields;
        while (rest >> field)
            fields.push_back(field);
        if (fields.size() > 12)
            threads.emplace_back(name + " " + entry.path().filename().string(),
                                 (std::stod(fields[11]) + std::stod(fields[12])) / tick);
    }
    return threads;
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(std::ceil(p * double(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

void PrintFrameFigures(const FileFigures& f, double seconds)
{
    std::vector<double> gaps;
    for (size_t i = 1; i < f.videoTimes.size(); ++i)
        gaps.push_back((f.videoTimes[i] - f.videoTimes[i - 1]) * 1000);
    const double expected = std::floor(seconds * 20) + 1;
    std::printf("  frames written          %zu of %.0f expected (%.2f %%)\n", f.videoTimes.size(), expected,
                100.0 * double(f.videoTimes.size()) / expected);
    std::printf("  gap between frame times p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", Percentile(gaps, 0.5),
                Percentile(gaps, 0.99), gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()));
}

// --- one recording through the engine ----------------------------------------

class Owner : public CMessageTarget {
public:
    Owner() : m_hwnd(CreateWindowHandle(this)) {}
    ~Owner() override { DestroyWindowHandle(m_hwnd); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == UWM_REC_STARTED)
            started = Clock::now();
        if (message == UWM_REC_FINISHED) {
            finished = Clock::now();
            GlobalDeleteAtom(ATOM(wParam));
            ended = true;
        }
        if (message == UWM_REC_ERROR || message == UWM_REC_CANCELED)
            failed = ended = true;
        if (message == UWM_THREAD_ERROR)
            failed = true;
        return 0;
    }
    HWND m_hwnd;
    Clock::time_point started{}, finished{};
    bool ended = false, failed = false;
};

struct EngineFigures {
    bool ok = false;
    double cpuPerSecond = 0;
    long rssAt5 = 0, rssEnd = 0, peakRss = 0;
    double startSeconds = 0, stopSeconds = 0;
    size_t skipped = 0, queueHighWater = 0;
    size_t framesWritten = 0;
    double recordedSeconds = 0;
};

EngineFigures RecordWithEngine(const std::string& path, int seconds, bool zoomed)
{
    EngineFigures figures;
    Owner owner;
    CRecEngine engine;
    if (!engine.Create(owner.m_hwnd)) {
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
    if (std::getenv("ENGINE_BENCH_THREADS"))
        for (const auto& [name, cpu] : ThreadCpu())
            if (cpu > 0.05)
                std::printf("    thread %-24s %.2f s\n", name.c_str(), cpu);
    const Clock::time_point stopCalled = Clock::now();
    engine.StopRecording();
    msgloop::RunUntil([&] { return owner.ended; }, 30000);
    figures.stopSeconds = Seconds(owner.finished - stopCalled);
    const double recorded = Seconds(stopCalled - owner.started);
    figures.cpuPerSecond = (SelfCpu() - cpuBefore) / recorded;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    figures.peakRss = u.ru_maxrss;
    figures.skipped = engine.GetSkippedFrames();
    figures.queueHighWater = engine.GetFrameQueueHighWater();
    figures.ok = !owner.failed;
    figures.recordedSeconds = recorded;
    figures.framesWritten = ReadFile(path).videoTimes.size();
    if (owner.failed)
        std::printf("  the recording failed: %s\n", engine.GetLastErrorText().utf8_str().data());
    return figures;
}

void Report(const char* title, const std::string& path, int seconds, const EngineFigures& e)
{
    std::printf("%s\n", title);
    FileFigures f = ReadFile(path);
    if (!e.ok || !f.ok) {
        std::printf("  no usable recording\n");
        return;
    }
    const double length = f.videoTimes.back();
    PrintFrameFigures(f, length);
    std::printf("  CPU per recorded second  %.3f s\n", e.cpuPerSecond);
    std::printf("  resident memory          %ld KiB after 5 s, %ld KiB after %d s (peak %ld KiB)\n", e.rssAt5,
                e.rssEnd, seconds, e.peakRss);
    if (f.audioEnd >= 0)
        std::printf("  sound ends               %+.0f ms from the picture's end\n", (f.audioEnd - length) * 1000);
    std::printf("  start (command to STARTED) %.0f ms, stop (command to FINISHED) %.0f ms\n", e.startSeconds * 1000,
                e.stopSeconds * 1000);
    std::printf("  frames skipped (writer busy) %zu, most frames waiting %zu\n", e.skipped, e.queueHighWater);
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 60;
    std::string cores = "0,1", keep;
    bool ffmpeg = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            seconds = std::max(5, std::atoi(argv[++i]));
        else if (a == "--cores" && i + 1 < argc)
            cores = argv[++i];
        else if (a == "--no-ffmpeg")
            ffmpeg = false;
        else if (a == "--keep" && i + 1 < argc)
            keep = argv[++i];
    }
    // The moving screen first, before this process has threads; it runs on
    // the cores the recorders do not use, and its CPU is not counted.
    const cpu_set_t recorderCores = ParseCores(cores);
    cpu_set_t otherCores;
    CPU_ZERO(&otherCores);
    for (int c = 0; c < CPU_SETSIZE && c < int(std::thread::hardware_concurrency()); ++c)
        if (!CPU_ISSET(c, &recorderCores))
            CPU_SET(c, &otherCores);
    pid_t animator = fork();
    if (animator == 0) {
        if (CPU_COUNT(&otherCores))
            sched_setaffinity(0, sizeof otherCores, &otherCores);
        Animate();
    }
    sched_setaffinity(0, sizeof recorderCores, &recorderCores);

    const std::string dir = keep.empty() ? std::filesystem::temp_directory_path().string() : keep;
    const std::string ours = dir + "/engine_bench.wmv", zoomedPath = dir + "/engine_bench_zoomed.wmv",
                      theirs = dir + "/engine_bench_ffmpeg.asf";
    // The sound: a tone into a null sink of the bench's own, warmed up first
    // (a sound server takes a moment to wake a new sink).
    std::string module = Run(std::string("pactl load-module module-null-sink sink_name=") + kSink);
    pid_t tone = Spawn({"sh", "-c", std::string("exec pacat --playback --device=") + kSink +
                                        " --rate=48000 --channels=2 --format=s16le --latency-msec=30 < /dev/urandom"},
                       &otherCores);
    std::this_thread::sleep_for(std::chrono::seconds(3));

    std::printf("Recording %d s of %dx%d with cursor highlight, clicks and stereo sound, held to cores %s\n\n",
                seconds, kWidth, kHeight, cores.c_str());
    EngineFigures engineFigures;
    {
        CMessageLayerStartup layer;
        CFoundationStartup foundation;
        CDesktopStartup desktop;
        CAudioLibraryStartup audio;
        CRecordingEngineStartup messages;
        g_HighlightImages.Init();
        engineFigures = RecordWithEngine(ours, seconds, false);
        Report("Engine", ours, seconds, engineFigures);
        EngineFigures zoomedFigures = RecordWithEngine(zoomedPath, std::max(10, seconds / 3), true);
        Report("\nEngine, zoomed in 2x with smooth scaling", zoomedPath, std::max(10, seconds / 3), zoomedFigures);
        g_HighlightImages.Free();
    }

    if (ffmpeg) {
        // The same recording as the engine's: the picture at the same bit
        // rate, key-frame spacing and quantiser bounds (the engine's default
        // quality allows 2 to 8), and the same sound source kept as 16-bit
        // stereo PCM at 44.1 kHz, as the engine stores it by default.
        const long bitRate = 24L * kWidth * kHeight / 25 * 20 + 1024;
        const char* display = std::getenv("DISPLAY");
        rusage before{};
        getrusage(RUSAGE_CHILDREN, &before);
        const std::string progress = dir + "/engine_bench_ffmpeg.progress";
        pid_t pid = Spawn({"ffmpeg", "-nostdin", "-loglevel", "error", "-progress", progress, "-y", "-f", "x11grab",
                           "-framerate", "20", "-video_size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
                           "-draw_mouse", "1", "-i", std::string(display ? display : ":0") + "+0,0", "-f", "pulse",
                           "-i", std::string(kSink) + ".monitor", "-t", std::to_string(seconds), "-c:v", "wmv2",
                           "-b:v", std::to_string(bitRate), "-g", "60", "-qmin", "2", "-qmax", "8", "-c:a",
                           "pcm_s16le", "-ar", "44100", "-ac", "2", "-f", "asf", theirs},
                          &recorderCores);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        std::printf("\nffmpeg -f x11grab and -f pulse, wmv2 and PCM into ASF\n");
        FileFigures f = ReadFile(theirs);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && f.ok) {
            // ffmpeg keeps a steady rate by repeating and dropping grabs
            // (its frame times are its own count): its last progress report
            // says how many.
            long duplicated = 0, dropped = 0;
            std::ifstream report(progress);
            for (std::string line; std::getline(report, line);) {
                if (line.rfind("dup_frames=", 0) == 0)
                    duplicated = std::atol(line.c_str() + 11);
                else if (line.rfind("drop_frames=", 0) == 0)
                    dropped = std::atol(line.c_str() + 12);
            }
            std::remove(progress.c_str());
            const size_t frames = f.videoTimes.size();
            std::printf("  frames written           %zu, of them %ld repeats of the grab before; %ld grabs dropped\n",
                        frames, duplicated, dropped);
            const double ffmpegCpu = CpuSeconds(usage) / seconds;
            std::printf("  CPU per recorded second  %.3f s\n", ffmpegCpu);
            std::printf("\nCPU per recorded second, engine / ffmpeg: %.3f / %.3f = %.2f\n", engineFigures.cpuPerSecond,
                        ffmpegCpu, engineFigures.cpuPerSecond / ffmpegCpu);
            const double ourFrames = double(engineFigures.framesWritten), theirFrames = double(frames) - duplicated;
            if (ourFrames > 0 && theirFrames > 0)
                std::printf("CPU per grabbed frame, engine / ffmpeg: %.1f ms / %.1f ms = %.2f\n",
                            engineFigures.cpuPerSecond * engineFigures.recordedSeconds / ourFrames * 1000,
                            CpuSeconds(usage) / theirFrames * 1000,
                            (engineFigures.cpuPerSecond * engineFigures.recordedSeconds / ourFrames) /
                                (CpuSeconds(usage) / theirFrames));
        } else {
            std::printf("  ffmpeg failed (status %d)\n", status);
        }
    }

    kill(animator, SIGTERM);
    waitpid(animator, nullptr, 0);
    kill(tone, SIGTERM);
    waitpid(tone, nullptr, 0);
    if (!module.empty())
        Run("pactl unload-module " + module);
    if (keep.empty()) {
        std::remove(ours.c_str());
        std::remove(zoomedPath.c_str());
        std::remove(theirs.c_str());
    }
    return 0;
}
