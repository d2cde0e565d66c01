// The tests' tone player: a program of its own, so that its sound server
// connection shares nothing with the process under test (the client
// library keeps process-wide caches that a test's connections would
// otherwise reuse). Plays into a sink without pause, 5 ms per write:
// silence, and a tone when a line on standard input asks for one.
//
// tone_player SINK FREQUENCY AMPLITUDE LEAD_MS
//   frequency 0 plays a constant level; LEAD_MS is how far ahead of the
//   sink the player keeps its stream filled (the environment's latency
//   setting for every stream does not apply to it)
//
// Standard input, one request a line:
//   burst MS   a burst of MS milliseconds from the next write (0: until the
//              next burst or the end); answered "due NS", the steady clock's
//              reading in nanoseconds at which the sink plays its first sample
//   gap        answered "gap US", the longest wait between two writes while
//              a burst played
// The first line out is "ready", or "error TEXT" when the sink cannot be
// played into. The end of standard input ends the program.

#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 48000;  // keep in step with MarkedTone::kRate

bool Say(const std::string& line)
{
    const std::string out = line + "\n";
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = write(STDOUT_FILENO, out.data() + done, out.size() - done);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

long long Microseconds(Clock::duration d)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

// Reads what standard input holds without waiting; false at its end.
bool ReadRequests(std::string& pending)
{
    for (;;) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, 0) <= 0)
            return true;
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        pending.append(buffer, size_t(n));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s SINK FREQUENCY AMPLITUDE LEAD_MS\n", argv[0]);
        return 2;
    }
    const double frequency = std::atof(argv[2]);
    const float amplitude = static_cast<float>(std::atof(argv[3]));
    const long long leadMs = std::atoll(argv[4]);
    unsetenv("PULSE_LATENCY_MSEC");
    // The marks must be heard when the player says: on a machine loaded by
    // other programs a player held up for longer than its lead breaks its
    // bursts. Real-time where allowed (as root, in the test session);
    // otherwise it runs as it is.
    sched_param realTime{};
    realTime.sched_priority = 10;
    sched_setscheduler(0, SCHED_FIFO, &realTime);
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(kRate * 2 * 4 * leadMs / 1000);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    int error = 0;
    pa_simple* stream =
        pa_simple_new(nullptr, "vantyra-test", PA_STREAM_PLAYBACK, argv[1], "marked tone", &spec, nullptr, &attr, &error);
    if (!stream) {
        Say(std::string("error cannot play into ") + argv[1] + ": " + pa_strerror(error));
        return 1;
    }
    if (!Say("ready"))
        return 1;

    const int frames = kRate / 200;  // 5 ms
    std::vector<float> block(size_t(frames) * 2);
    std::string pending;
    long long phase = 0;
    long long left = 0;  // frames of the burst still to play; -1 without end
    long long longestBurstGapUs = 0;
    Clock::time_point lastWrite = Clock::now();
    bool open = true;
    while (open) {
        open = ReadRequests(pending);
        bool starting = false;
        Clock::time_point due;
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string line = pending.substr(0, end);
            if (line.rfind("burst ", 0) == 0) {
                const long long ms = std::atoll(line.c_str() + 6);
                left = ms == 0 ? -1 : ms * kRate / 1000;
                phase = 0;
                starting = true;
                const pa_usec_t latency = pa_simple_get_latency(stream, &error);
                due = Clock::now() + std::chrono::microseconds(latency);
            } else if (line == "gap") {
                Say("gap " + std::to_string(longestBurstGapUs));
            }
        }
        const bool inBurst = left != 0;
        for (int i = 0; i < frames; ++i) {
            float v = 0;
            if (left != 0) {
                v = frequency == 0 ? amplitude
                                   : amplitude * static_cast<float>(std::sin(2 * M_PI * frequency * double(phase) / kRate));
                ++phase;
                if (left > 0)
                    --left;
            }
            block[2 * i] = block[2 * i + 1] = v;
        }
        if (pa_simple_write(stream, block.data(), block.size() * sizeof(float), &error) < 0) {
            std::fprintf(stderr, "marked tone: %s\n", pa_strerror(error));
            break;
        }
        const Clock::time_point written = Clock::now();
        if (inBurst && Microseconds(written - lastWrite) > longestBurstGapUs)
            longestBurstGapUs = Microseconds(written - lastWrite);
        lastWrite = written;
        if (starting &&
            !Say("due " + std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count())))
            break;
    }
    pa_simple_free(stream);
    return 0;
}
