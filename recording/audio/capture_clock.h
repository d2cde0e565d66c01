#pragma once
// CCaptureClock: where a capture device's frames lie on the recorder's clock.
//
// Were the device's clock the recorder's, frame n would be taken at
// origin + n / rate for one fixed origin. Each capture callback reports
// when it came (on the recorder's clock), how many device frames came
// before its buffer and how many the buffer holds, and, where the host
// tells it, how long ago the buffer's first frame was taken. Two estimates
// of the origin follow from that:
//  - from the callbacks' arrival: a buffer's last frame was taken before
//    its callback came, so every report bounds the origin from above; the
//    earliest bound of the last second is the estimate (a late callback
//    bounds it loosely, an early one cannot exist, and a device whose
//    clock runs slow moves it on as the earlier bounds age);
//  - from the host's account of each buffer's age, which also covers what
//    waits in the sound server (for the monitor of an output: until the
//    sound is heard, which the arrivals cannot tell). A sound server's
//    account can be far off while a stream settles (seen: hundreds of
//    milliseconds too old for the first two seconds, steady for part of
//    that time), so it counts only once the origins it gives stay within a
//    few milliseconds of each other: after half a second when they lie near
//    the arrival bound, after two seconds when they lie far below it (a
//    long latency); and it is never later than the arrival bound (a
//    monitor's settled ages were seen tens of milliseconds too young).
// A device that lost frames (its buffer overran, the sound server dropped
// them) falls behind for good: when reports keep lying later than the
// estimate by more than the gap threshold, no less late from one report to
// the next, twice in a row after the host told of an overflow, or for a
// while when the host's ages moved on with them, the estimate moves there. The frames that follow are then
// placed later than their count says; the recorder fills the gap with
// silence. A capture thread that was held up (a stopped or descheduled
// program) loses nothing that the device's buffer held: its backlog comes
// late but less late with every report, and keeps the estimate. One that
// keeps a backlog (on a machine loaded far past its cores it can stay
// seconds behind for a long while, the sound waiting in the server) comes
// as late as one after lost frames; only the host can tell them apart:
// its ages grow with a backlog, so the origins they give stay where they
// were, while after lost frames they move on too. Lateness that no ages
// and no overflow account for is no gap, and a gap is never larger than
// the ages' move.
// One thread updates the clock (the capture callback's); readers get copies
// under their owner's lock.

#include <array>
#include <cstddef>

#include "platform/core/types.h"

class CCaptureClock {
public:
    // Reports later than the estimate by more than this are a gap once
    // kGapReports of them in a row span kGapSpanUs (two after an overflow).
    // The span is long: a loaded machine can keep every callback late for
    // seconds, and with a deep device buffer hardly anything is lost that
    // the host does not report.
    static constexpr LONGLONG kGapThresholdUs = 30000;
    static constexpr int kGapReports = 8;
    static constexpr LONGLONG kGapSpanUs = 10000000;
    // How much slower than its rate says a device's clock may run.
    static constexpr double kLargestSkew = 0.002;
    // A report this much less late than the run's least late one is a
    // backlog being read: the run starts again from it.
    static constexpr LONGLONG kDrainStepUs = 5000;
    // How long an early arrival bound holds the estimate.
    static constexpr LONGLONG kWindowUs = 1000000;
    // The host's ages count when the origins they gave in the last span
    // (at least kSteadyReports, the first of them about that long ago) lie
    // within kSteadySpreadUs: the short span when they lie no more than
    // kNearBoundUs below the arrival bound, else the long one.
    static constexpr LONGLONG kSoonSpanUs = 500000;
    static constexpr LONGLONG kSteadySpanUs = 2000000;
    static constexpr LONGLONG kNearBoundUs = 60000;
    static constexpr int kSteadyReports = 8;
    static constexpr LONGLONG kSteadySpreadUs = 3000;
    // The arrivals the ages must lie near to count soon.
    static constexpr LONGLONG kNearSpanUs = 250000;

    explicit CCaptureClock(double deviceRate = 44100) : m_deviceRate(deviceRate) {}

    // Forgets everything (a stream that starts again).
    void Reset(double deviceRate);
    // One callback that came at arrivalUs with a buffer of bufferFrames,
    // after framesBefore device frames of this run; ageSeconds is how long
    // ago its first frame was taken, negative when the host does not say;
    // overflow when the host says that input was lost before it.
    void Report(LONGLONG arrivalUs, double framesBefore, double bufferFrames, double ageSeconds, bool overflow);

    bool IsKnown() const { return m_known; }
    // The capture time of device frame `position` (may lie between frames).
    LONGLONG TimeOf(double position) const;
    LONGLONG GetOriginUs() const { return m_originUs; }
    double GetDeviceRate() const { return m_deviceRate; }
    // How often a gap was found since the last Reset.
    int GetGapCount() const { return m_gaps; }
    // The last gap's figures: how much later the arrivals came than the
    // estimate, how far the host's ages moved on (negative: not told), and
    // whether the host told of an overflow.
    struct Gap {
        LONGLONG arrivalsLateUs = 0;
        LONGLONG agesMovedUs = -1;
        bool overflowTold = false;
    };
    Gap GetLastGap() const { return m_lastGap; }
    // Whether the host's ages are counted now.
    bool IsUsingHostAges() const { return m_usingAges; }

private:
    static constexpr LONGLONG kNoAge = -(LONGLONG(1) << 62);
    struct Sample {
        LONGLONG atUs;          // when the callback came
        LONGLONG boundUs;       // the latest origin its arrival allows
        LONGLONG ageOriginUs;   // the origin the host's age gives, or kNoAge
    };
    // The origins the host's ages gave over a span.
    struct AgeStats {
        int count = 0;
        LONGLONG low = 0, high = 0, earliestAtUs = 0;
        void Add(const Sample& r);
        bool IsSteady(LONGLONG latestUs, LONGLONG spanUs) const;
        LONGLONG Middle() const { return low + (high - low) / 2; }
    };
    void Forget(LONGLONG beforeUs);
    // The earliest origin the host's ages gave in the window, or kNoAge.
    LONGLONG EarliestAgeOrigin() const;
    LONGLONG Estimate();

    double m_deviceRate;
    bool m_known = false;
    bool m_usingAges = false;
    LONGLONG m_originUs = 0;
    LONGLONG m_boundOriginUs = 0;  // what the arrivals alone say
    LONGLONG m_boundAtUs = 0;      // as of this report
    int m_gaps = 0;
    Gap m_lastGap;
    // The reports of the last window, oldest first (a ring).
    std::array<Sample, 512> m_reports{};
    size_t m_first = 0;
    size_t m_count = 0;
    // The run of reports whose arrival bound lies beyond the gap threshold,
    // with the earliest origin the host's ages gave before it and in it.
    int m_lateReports = 0;
    LONGLONG m_lateSinceUs = 0;
    LONGLONG m_lateEarliestUs = 0;
    LONGLONG m_ageBeforeLateUs = kNoAge;
    LONGLONG m_lateAgeEarliestUs = kNoAge;
    // Its last part in which the lateness has not shrunk.
    int m_steadyLateReports = 0;
    LONGLONG m_steadyLateSinceUs = 0;
    bool m_overflowSeen = false;
};
