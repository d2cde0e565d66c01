#pragma once
// Helpers for the audio tests: the sound server's command-line tools, tone
// generation into a sink, tone detection in recorded samples, a clock the
// test advances itself and a window that collects thread failures.

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/atoms.h"
#include "platform/messages/messages.h"
#include "platform/messages/thread_error.h"
#include "recording/audio/audio_clock.h"
#include "recording/audio/audio_device.h"
#include "tests/recording/audio/tone_analysis.h"
#include "tests/recording/audio/tone_player_process.h"
#include "tests/support/wait_for.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace audiotest {

// Output of a shell command (the sound server's tools); empty on failure.
inline std::string Run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return out;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    return out;
}

// How far a tone burst may lie from where it was played: the tests' own
// marks and the capture callbacks come late on a machine slowed by a
// sanitizer (those builds check correctness, not timing).
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr double kPlacementToleranceMs = 250;
#else
constexpr double kPlacementToleranceMs = 20;
#endif

// The audio tests poll less often: their conditions analyse recorded sound.
template <class F>
bool WaitFor(F condition, unsigned timeoutMs)
{
    return testwait::WaitFor(condition, timeoutMs, 20);
}

inline bool SoundServerAnswers() { return std::system("pactl info >/dev/null 2>&1") == 0; }

#define REQUIRE_SOUND_SERVER()                                                                                  \
    do {                                                                                                        \
        if (!audiotest::SoundServerAnswers())                                                                   \
            GTEST_FAIL() << "No sound server answers: run the test inside tools/test-env (PULSE_SERVER unset?)"; \
    } while (0)

// A null sink loaded for one test and unloaded at the end.
class ScopedNullSink {
public:
    ScopedNullSink(const std::string& name, int rate, const std::string& description)
    {
        std::string out = Run("pactl load-module module-null-sink sink_name=" + name + " rate=" + std::to_string(rate) +
                              " sink_properties=device.description=" + description);
        module_ = std::atoi(out.c_str());
        if (out.empty())
            module_ = -1;
    }
    ~ScopedNullSink() { Unload(); }
    void Unload()
    {
        if (module_ >= 0)
            Run("pactl unload-module " + std::to_string(module_));
        module_ = -1;
    }
    bool Loaded() const { return module_ >= 0; }

private:
    int module_ = -1;
};

// The sound server's process, found through the socket PULSE_SERVER names;
// -1 when it is not known.
inline pid_t SoundServerPid()
{
    const char* server = std::getenv("PULSE_SERVER");
    if (!server || std::strncmp(server, "unix:", 5) != 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, server + 5, sizeof address.sun_path - 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ucred peer{};
    socklen_t length = sizeof peer;
    bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok ? peer.pid : -1;
}

// Holds the shared sound server still (SIGSTOP) until Release or the end of
// the scope. Every later audio test needs the server, so a separate shell
// resumes it after `safetySeconds` even when this process dies first.
class ScopedServerHold {
public:
    ScopedServerHold(pid_t server, int safetySeconds) : server_(server)
    {
        std::string script = "sleep " + std::to_string(safetySeconds) + "; kill -CONT " + std::to_string(server);
        const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
        // A group of its own, so that the shell and its sleep end together
        // (the shell would not act on a signal until its sleep is over).
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawnp(&safetyNet_, "sh", nullptr, &attributes, const_cast<char**>(argv), environ) != 0)
            safetyNet_ = -1;
        posix_spawnattr_destroy(&attributes);
        held_ = safetyNet_ > 0 && ::kill(server_, SIGSTOP) == 0;
    }
    ~ScopedServerHold()
    {
        Release();
        if (safetyNet_ > 0) {
            ::kill(-safetyNet_, SIGTERM);
            waitpid(safetyNet_, nullptr, 0);
        }
    }
    bool Held() const { return held_; }
    // Any thread.
    void Release()
    {
        if (held_.exchange(false))
            ::kill(server_, SIGCONT);
    }

private:
    pid_t server_;
    pid_t safetyNet_ = -1;
    std::atomic<bool> held_{false};
};

// Plays a stereo sine (or, at frequency 0, a constant level) into a sink from
// construction until destroyed.
class TonePlayer {
public:
    // A quarter of a second ahead: a steady tone needs no short lead, and a
    // player held up on a busy machine must not break it.
    TonePlayer(const std::string& sink, double frequency, double amplitude)
        : player_(sink, frequency, amplitude, 250)
    {
        if (player_.Ok())
            player_.Ask("burst 0", "due ");
        // Every test that plays a tone needs it: a player that fails says so.
        if (!player_.Ok())
            ADD_FAILURE() << "no tone into " << sink << ": " << player_.Error();
    }
    bool Running() const { return player_.Ok(); }
    const std::string& Error() const { return player_.Error(); }
    double LongestWriteGapMs() { return player_.LongestToneWriteGapMs(); }

private:
    TonePlayerProcess player_;
};

// Holds the shared audio system for a scope, so that streams created one
// after another do not each start it anew (which takes seconds under the
// sanitizers). The device set is the one present when it is taken.
class HeldAudioSystem {
public:
    HeldAudioSystem() : enumerator_(GetAudioDeviceEnumerator()) {}
    ~HeldAudioSystem()
    {
        if (enumerator_)
            enumerator_->Release();
    }
    HeldAudioSystem(const HeldAudioSystem&) = delete;
    HeldAudioSystem& operator=(const HeldAudioSystem&) = delete;
    bool Held() const { return enumerator_ != nullptr; }

private:
    CAudioDeviceEnumerator* enumerator_;
};

// A clock that stands still until the test advances it, and counts how
// often it was read (the recorder's mixer reads it once per pass). For
// recordings without a device: capture times need a clock that runs.
class ManualClock : public IAudioClock {
public:
    LONGLONG NowUs() override
    {
        ++reads_;
        return now_.load() * 1000;
    }
    void Advance(ULONGLONG ms) { now_ += ms; }
    int Reads() const { return reads_.load(); }

private:
    std::atomic<LONGLONG> now_{1000000};
    std::atomic<int> reads_{0};
};

// The system's steady clock, run at a chosen pace (1.003 runs 0.3 % fast)
// and moved on at a stroke by Jump; counts its reads.
class PacedClock : public IAudioClock {
public:
    explicit PacedClock(double pace = 1.0) : pace_(pace), start_(system_.NowUs()) {}
    LONGLONG NowUs() override
    {
        ++reads_;
        return start_ + jumpedUs_.load() + static_cast<LONGLONG>(double(system_.NowUs() - start_) * pace_);
    }
    void Jump(LONGLONG ms) { jumpedUs_ += ms * 1000; }
    int Reads() const { return reads_.load(); }

private:
    CSystemAudioClock system_;
    const double pace_;
    const LONGLONG start_;
    std::atomic<LONGLONG> jumpedUs_{0};
    std::atomic<int> reads_{0};
};

// The system's steady clock, which can hold up every other thread that
// reads it for a while, as a stopped or descheduled process is held up:
// the recorder's capture callbacks and its mixer read it once per buffer
// and per pass, so Freeze stalls the whole capture path against the real
// sound server. The thread that made the clock (the recorder's owner) is
// never held.
class FreezingClock : public IAudioClock {
public:
    LONGLONG NowUs() override
    {
        LONGLONG now = system_.NowUs();
        const LONGLONG until = frozenUntilUs_.load();
        if (now < until && std::this_thread::get_id() != owner_) {
            std::this_thread::sleep_for(std::chrono::microseconds(until - now));
            now = system_.NowUs();
        }
        return now;
    }
    void Freeze(unsigned ms) { frozenUntilUs_ = system_.NowUs() + LONGLONG(ms) * 1000; }

private:
    CSystemAudioClock system_;
    const std::thread::id owner_ = std::this_thread::get_id();
    std::atomic<LONGLONG> frozenUntilUs_{0};
};

// A tone made inside the sound server (module-sine) into a sink, from
// construction until destroyed: unlike a player's, it never breaks.
class ServerSine {
public:
    ServerSine(const std::string& sink, int frequency)
    {
        const std::string out = Run("pactl load-module module-sine sink=" + sink +
                                    " frequency=" + std::to_string(frequency));
        module_ = out.empty() ? -1 : std::atoi(out.c_str());
    }
    ~ServerSine()
    {
        if (module_ >= 0)
            Run("pactl unload-module " + std::to_string(module_));
    }
    ServerSine(const ServerSine&) = delete;
    ServerSine& operator=(const ServerSine&) = delete;
    bool Loaded() const { return module_ >= 0; }

private:
    int module_ = -1;
};

// A window that keeps every UWM_THREAD_ERROR it receives (UI thread).
class ThreadErrorWindow : public CMessageTarget {
public:
    struct Error {
        HRESULT code;
        wxString text;
    };
    ThreadErrorWindow() : hwnd(CreateWindowHandle(this)) {}
    ~ThreadErrorWindow() override { DestroyWindowHandle(hwnd); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UWM_THREAD_ERROR) {
            auto atom = static_cast<ATOM>(lParam);
            errors.push_back({static_cast<HRESULT>(static_cast<DWORD>(wParam)), GlobalGetAtomName(atom)});
            GlobalDeleteAtom(atom);
        }
        return 0;
    }
    HWND hwnd;
    std::vector<Error> errors;
};

inline double Peak(const std::vector<float>& samples)
{
    double p = 0;
    for (float v : samples)
        p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

}  // namespace audiotest
