#pragma once
// What a recording of a steady tone tells about the recorder: stretches of
// silence (sound that was lost, or made up), and the tone's pitch per
// 100 ms window (a resampler that bends the rate, or a splice inside a
// window, moves it). The tests and the sound benchmark read recordings with
// these. A sine that never glitches comes from the sound server itself
// (module-sine), so whatever is wrong in the recording is the recorder's.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

namespace audiotest {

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

// Runs of at least `shortestMs` where the first channel stays below
// `level` (a sine at 0.1 and above crosses zero in microseconds).
struct SilenceStretch {
    double startSeconds;
    double seconds;
};
inline std::vector<SilenceStretch> SilenceStretches(const std::vector<float>& interleaved, int channels, double rate,
                                                    double shortestMs = 5, float level = 0.001f)
{
    std::vector<SilenceStretch> stretches;
    const size_t frames = interleaved.size() / size_t(channels);
    const size_t shortest = size_t(shortestMs * rate / 1000);
    size_t runStart = 0, run = 0;
    for (size_t f = 0; f <= frames; ++f) {
        if (f < frames && std::fabs(interleaved[f * size_t(channels)]) < level) {
            if (run++ == 0)
                runStart = f;
            continue;
        }
        if (run >= shortest && run > 0)
            stretches.push_back(SilenceStretch{double(runStart) / rate, double(run) / rate});
        run = 0;
    }
    return stretches;
}

inline double TotalSeconds(const std::vector<SilenceStretch>& stretches)
{
    double total = 0;
    for (const SilenceStretch& s : stretches)
        total += s.seconds;
    return total;
}

// The tone's frequency in each 100 ms window (first channel), from the
// phase it advances between the window's halves; 0 for a window where the
// tone is too weak to tell (silence). `nominal` must lie within 10 Hz of it.
inline std::vector<double> PitchPerWindow(const std::vector<float>& interleaved, int channels, double rate,
                                          double nominal, double windowSeconds = 0.1)
{
    const size_t frames = interleaved.size() / size_t(channels);
    const size_t window = size_t(windowSeconds * rate);
    const size_t half = window / 2;
    // The complex amplitude at the nominal frequency over one half, under a
    // Hann window, with the phase counted from the frame `from`.
    auto phasor = [&](size_t from) {
        std::complex<double> sum = 0;
        double weights = 0;
        for (size_t i = 0; i < half; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * M_PI * (double(i) + 0.5) / double(half));
            const double x = interleaved[(from + i) * size_t(channels)];
            sum += w * x * std::polar(1.0, -2 * M_PI * nominal * double(i) / rate);
            weights += w;
        }
        return sum / weights;
    };
    std::vector<double> pitch;
    for (size_t start = 0; start + window <= frames; start += window) {
        const std::complex<double> a = phasor(start), b = phasor(start + half);
        if (std::abs(a) < 0.01 || std::abs(b) < 0.01) {
            pitch.push_back(0);
            continue;
        }
        // Both halves' phases are counted from their own first frame: what
        // the nominal tone advances over a half cancels out, the rest is the
        // difference in frequency.
        const double nominalAdvance = 2 * M_PI * nominal * double(half) / rate;
        double extra = std::arg(b / a) - std::remainder(nominalAdvance, 2 * M_PI);
        extra = std::remainder(extra, 2 * M_PI);
        pitch.push_back(nominal + extra * rate / (2 * M_PI * double(half)));
    }
    return pitch;
}

// Breaks in a steady tone: places where its phase jumps (sound cut out or
// put in, a click) or where it drops away (silence), in one channel. The
// tone's phase is taken over 10 ms windows; between two windows it moves by
// what the tone's own frequency (the median of its neighbours') says, and a
// jump of more than `smallestJump` radians from that, spread over the
// windows that straddle it, is a break. The frequency must lie within a few
// hertz of `nominal`, and the other tones mixed in at multiples of 100 Hz
// (a whole number of cycles per window) do not disturb it.
struct ToneBreak {
    double atSeconds;
    double radians;  // the jump (pi for a stretch where the tone dropped away)
};
inline std::vector<ToneBreak> ToneBreaks(const std::vector<float>& interleaved, int channels, int channel, double rate,
                                         double nominal, double smallestJump = 0.3)
{
    const size_t frames = interleaved.size() / size_t(channels);
    const size_t window = size_t(rate / 100);
    std::vector<std::complex<double>> phasors;
    for (size_t start = 0; start + window <= frames; start += window) {
        std::complex<double> sum = 0;
        for (size_t i = 0; i < window; ++i)
            sum += double(interleaved[(start + i) * size_t(channels) + size_t(channel)]) *
                   std::polar(1.0, -2 * M_PI * nominal * double(start + i) / rate);
        phasors.push_back(sum * (2.0 / double(window)));
    }
    std::vector<ToneBreak> breaks;
    if (phasors.size() < 3)
        return breaks;
    std::vector<double> magnitudes;
    for (const auto& p : phasors)
        magnitudes.push_back(std::abs(p));
    std::vector<double> sorted = magnitudes;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const double weak = sorted[sorted.size() / 2] / 2;
    // The phase each window moved by, against the one before it.
    std::vector<double> steps(phasors.size(), 0);
    for (size_t k = 1; k < phasors.size(); ++k)
        steps[k] = std::arg(phasors[k] / phasors[k - 1]);
    const size_t reach = 25;  // a quarter second each side
    double jump = 0;          // of the run of odd steps in hand
    size_t runStart = 0;
    bool inRun = false, quiet = false;
    for (size_t k = 1; k <= phasors.size(); ++k) {
        bool odd = false;
        double off = 0;
        if (k < phasors.size()) {
            if (magnitudes[k] < weak) {
                if (!quiet)
                    breaks.push_back(ToneBreak{double(k * window) / rate, M_PI});
                quiet = true;
                inRun = false;
                jump = 0;
                continue;
            }
            if (quiet || magnitudes[k - 1] < weak) {
                quiet = false;
                continue;
            }
            std::vector<double> near;
            for (size_t j = k > reach ? k - reach : 1; j < std::min(phasors.size(), k + reach + 1); ++j)
                if (j != k && magnitudes[j] >= weak && magnitudes[j - 1] >= weak)
                    near.push_back(steps[j]);
            double usual = 0;
            if (!near.empty()) {
                std::nth_element(near.begin(), near.begin() + long(near.size() / 2), near.end());
                usual = near[near.size() / 2];
            }
            off = std::remainder(steps[k] - usual, 2 * M_PI);
            odd = std::fabs(off) > smallestJump / 3;
        }
        if (odd) {
            if (!inRun)
                runStart = k;
            inRun = true;
            jump += off;
            continue;
        }
        if (inRun && std::fabs(std::remainder(jump, 2 * M_PI)) > smallestJump)
            breaks.push_back(ToneBreak{double(runStart * window) / rate, std::remainder(jump, 2 * M_PI)});
        inRun = false;
        jump = 0;
    }
    return breaks;
}

// How the pitch of the windows with a tone keeps to their median.
struct PitchSpread {
    double medianHz = 0;
    int windows = 0;        // with a tone
    int off = 0;            // more than the limit from the median
    double worstCents = 0;
    std::string offText;    // "at 15.3 s: +7.1 cents; ..." for a failure's message
};
inline PitchSpread SpreadOf(const std::vector<double>& pitch, double limitCents, double windowSeconds = 0.1)
{
    PitchSpread spread;
    std::vector<double> toned;
    for (double p : pitch)
        if (p > 0)
            toned.push_back(p);
    if (toned.empty())
        return spread;
    std::nth_element(toned.begin(), toned.begin() + long(toned.size() / 2), toned.end());
    spread.medianHz = toned[toned.size() / 2];
    spread.windows = int(toned.size());
    for (size_t i = 0; i < pitch.size(); ++i) {
        if (pitch[i] <= 0)
            continue;
        const double cents = 1200 * std::log2(pitch[i] / spread.medianHz);
        spread.worstCents = std::max(spread.worstCents, std::fabs(cents));
        if (std::fabs(cents) > limitCents) {
            ++spread.off;
            if (spread.offText.size() < 600) {
                char one[64];
                std::snprintf(one, sizeof one, "at %.1f s: %+.1f cents; ", double(i) * windowSeconds, cents);
                spread.offText += one;
            }
        }
    }
    return spread;
}

}  // namespace audiotest
