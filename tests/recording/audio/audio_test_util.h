#pragma once
// Helpers for the audio tests: the sound server's command-line tools, tone
// generation into a sink, and tone detection in recorded samples.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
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

// Plays a stereo sine (or, at frequency 0, a constant level) into a sink with
// pacat until destroyed.
class TonePlayer {
public:
    TonePlayer(const std::string& sink, double frequency, double amplitude, int seconds = 30, int rate = 48000)
    {
        path_ = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/vantyra-tone-" +
                std::to_string(getpid()) + "-" + std::to_string(counter_++) + ".raw";
        std::vector<float> samples(static_cast<size_t>(rate) * seconds * 2);
        for (size_t i = 0; i < samples.size() / 2; ++i) {
            // Frequency 0 plays a constant level.
            float v = frequency == 0 ? static_cast<float>(amplitude)
                                     : static_cast<float>(amplitude * std::sin(2 * M_PI * frequency * i / rate));
            samples[2 * i] = samples[2 * i + 1] = v;
        }
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(samples.data()),
                                                     samples.size() * sizeof(float));
        std::string device = "--device=" + sink, rateArg = "--rate=" + std::to_string(rate);
        const char* argv[] = {"pacat", "--playback", device.c_str(), rateArg.c_str(), "--channels=2",
                              "--format=float32le", "--latency-msec=30", path_.c_str(), nullptr};
        if (posix_spawnp(&pid_, "pacat", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = -1;
    }
    ~TonePlayer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::remove(path_.c_str());
    }
    bool Running() const { return pid_ > 0; }

private:
    static inline int counter_ = 0;
    pid_t pid_ = -1;
    std::string path_;
};

// Amplitude of the frequency in one channel of interleaved samples (Goertzel).
inline double ToneAmplitude(const std::vector<float>& interleaved, int channels, int channel, double rate,
                            double frequency)
{
    size_t n = interleaved.size() / channels;
    if (n == 0)
        return 0;
    double k = 2 * std::cos(2 * M_PI * frequency / rate), s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        double s = interleaved[i * channels + channel] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / n;
}

inline double Peak(const std::vector<float>& samples)
{
    double p = 0;
    for (float v : samples)
        p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

}  // namespace audiotest
