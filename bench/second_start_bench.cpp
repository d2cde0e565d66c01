// How quickly a second start reaches the running program: from the launch of
// `vantyra <switch>` to its end once the running program took the line,
// beside the launch and end of `true`, a process that does nothing. And how
// quickly `vantyra -stop` ends a recording: from its launch to the moment
// the recording's file is closed, beside ffmpeg's stop (Ctrl+C to its end,
// its file closed) on the same screen and sound.
//
// Run inside the test session: tools/test-env build/bench/second_start_bench
//   --rounds N   hand-overs of each kind (default 30); stops are N / 5
//   --busy N     N processes that keep a core busy meanwhile (default 0)
//   --program P  another build of the program (default: this build's)

#include <signal.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"

using namespace bench;
namespace fs = std::filesystem;

namespace {

const char kSink[] = "vantyra_bench_second_start";
std::string g_program = VANTYRA_PROGRAM;

// Launch to end of a process; -1 when it failed.
double LaunchToEnd(const std::vector<std::string>& args)
{
    const Clock::time_point launched = Clock::now();
    const pid_t pid = Spawn(args, nullptr);
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Seconds(Clock::now() - launched) : -1;
}

struct Figures {
    std::vector<double> values;
    void Add(double v)
    {
        if (v >= 0)
            values.push_back(v);
    }
    void Print(const char* what) const
    {
        std::vector<double> v = values;
        if (v.empty()) {
            std::printf("  %-44s no figure\n", what);
            return;
        }
        std::sort(v.begin(), v.end());
        std::printf("  %-44s median %6.1f ms, fastest %6.1f ms, slowest %6.1f ms (%zu)\n", what,
                    v[v.size() / 2] * 1000, v.front() * 1000, v.back() * 1000, v.size());
    }
};

// The program's recordings folder in the private home.
std::string RecordingsFolder(const std::string& home) { return home + "/Videos/Vantyra Videos"; }

bool Recording(const std::string& folder)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".wmv" && entry.file_size(error) > 64 * 1024)
            return true;
    return false;
}

// `vantyra -stop` during a recording: launch to the closed file (inotify's
// IN_CLOSE_WRITE on the recording), and launch to the start's end.
void StopOnce(const std::string& home, Figures* toClosed, Figures* toHandedOver)
{
    const std::string folder = RecordingsFolder(home);
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder);
    LaunchToEnd({g_program, "-screen"});
    const Clock::time_point until = Clock::now() + std::chrono::seconds(30);
    while (!Recording(folder) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE);

    const Clock::time_point launched = Clock::now();
    const pid_t stop = Spawn({g_program, "-stop"}, nullptr);
    // The start ends before the file is closed: both are looked for at once.
    Clock::time_point ended{}, closedAt{};
    const Clock::time_point giveUp = launched + std::chrono::seconds(30);
    alignas(inotify_event) char buffer[4096];
    while ((ended == Clock::time_point{} || closedAt == Clock::time_point{}) && Clock::now() < giveUp) {
        if (ended == Clock::time_point{} && waitpid(stop, nullptr, WNOHANG) == stop)
            ended = Clock::now();
        pollfd entry{closedAt == Clock::time_point{} ? watch : -1, POLLIN, 0};
        if (poll(&entry, 1, 1) <= 0)
            continue;
        const ssize_t n = read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len && fs::path(event->name).extension() == ".wmv")
                closedAt = Clock::now();
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    if (ended != Clock::time_point{})
        toHandedOver->Add(Seconds(ended - launched));
    if (closedAt != Clock::time_point{})
        toClosed->Add(Seconds(closedAt - launched));
}

void FfmpegStopOnce(Figures* toClosed)
{
    const std::string path = fs::temp_directory_path().string() + "/second_start_bench.asf";
    const char* display = std::getenv("DISPLAY");
    const pid_t pid = Spawn({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "x11grab", "-framerate", "20",
                             "-i", std::string(display ? display : ":0") + "+0,0", "-f", "pulse", "-i",
                             std::string(kSink) + ".monitor", "-c:v", "wmv2", "-c:a", "pcm_s16le", "-f", "asf", path},
                            nullptr);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const Clock::time_point asked = Clock::now();
    const int status = InterruptAndWait(pid);  // ffmpeg ends its file and exits
    if (WIFEXITED(status))
        toClosed->Add(Seconds(Clock::now() - asked));
    std::remove(path.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 30, busy = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--busy" && i + 1 < argc)
            busy = std::max(0, std::atoi(argv[++i]));
        else if (a == "--program" && i + 1 < argc)
            g_program = argv[++i];
    }
    // A private home for the program: its own settings, recordings and key.
    char pattern[] = "/tmp/vantyra-bench-XXXXXX";
    const std::string home = mkdtemp(pattern);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        unsetenv(name);
    setenv("HOME", home.c_str(), 1);

    std::vector<pid_t> spinners;
    for (int i = 0; i < busy; ++i) {
        const pid_t pid = fork();
        if (pid == 0)
            for (;;) {
            }
        spinners.push_back(pid);
    }
    const NullSink sink(kSink);
    const NoisePlayer noise(kSink, nullptr);

    std::printf("Second starts of %s, %d rounds, %d busy processes beside\n\n", g_program.c_str(), rounds, busy);
    const pid_t program = Spawn({g_program, "-quiet", "yes", "-initdelay", "0", "-preview", "no", "-nosplash",
                                 "-showmsg", "no"},
                                nullptr);
    // The program has the key once it has written its first settings; a
    // start before that could be the first instance itself.
    const std::string config = home + "/.config/Korvel/Vantyra/Config.xml";
    for (int i = 0; i < 3000 && !fs::exists(config); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    LaunchToEnd({g_program, "-showmsg", "no"});

    Figures nothing, handOver, stopHandedOver, toClosed, ffmpeg;
    for (int i = 0; i < rounds; ++i) {
        nothing.Add(LaunchToEnd({"true"}));
        handOver.Add(LaunchToEnd({g_program, "-showmsg", "no"}));
    }
    for (int i = 0; i < std::max(1, rounds / 5); ++i) {
        StopOnce(home, &toClosed, &stopHandedOver);
        FfmpegStopOnce(&ffmpeg);
    }
    std::printf("Launch to end:\n");
    nothing.Print("true");
    handOver.Print("vantyra -showmsg no (handed over)");
    std::printf("Stop request to closed file:\n");
    stopHandedOver.Print("vantyra -stop (launch to its end)");
    toClosed.Print("vantyra -stop (launch to closed file)");
    ffmpeg.Print("ffmpeg (Ctrl+C to its end)");

    LaunchToEnd({g_program, "-exit"});
    int status = 0;
    waitpid(program, &status, 0);
    for (pid_t pid : spinners) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::error_code error;
    fs::remove_all(home, error);
    return 0;
}
