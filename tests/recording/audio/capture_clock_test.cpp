// Where a capture device's frames lie, from callback reports made up here:
// callbacks that come late, hosts that tell the frames' age rightly, wrongly
// or not at all, a device whose clock runs fast or slow, frames the device
// lost, and a stalled machine that catches up.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "recording/audio/capture_clock.h"

namespace {

constexpr double kRate = 48000;
constexpr int kBuffer = 1024;
constexpr double kBufferUs = kBuffer * 1e6 / kRate;

// A device taking frames at kRate × (1 + skew) of the recorder's clock from
// `originUs` on. A buffer's callback comes `latencyUs` after its last frame
// was taken, plus the jitter the test gives (never earlier).
struct SimulatedDevice {
    double skew = 0;
    LONGLONG originUs = 5000000;
    double latencyUs = 0;
    double frames = 0;       // frames delivered
    double lostFrames = 0;   // frames taken but never delivered
    double TrueTimeOf(double frame) const { return originUs + (frame + lostFrames) * 1e6 / (kRate * (1 + skew)); }
    // ageErrorUs: how much older than the truth the host says the buffer
    // is; no age at all when told so.
    void Deliver(CCaptureClock& clock, double lateUs, bool tellsAge, double ageErrorUs = 0, bool overflow = false)
    {
        const double arrival = TrueTimeOf(frames + kBuffer) + latencyUs + lateUs;
        const double age = (arrival - TrueTimeOf(frames) + ageErrorUs) / 1e6;
        clock.Report(static_cast<LONGLONG>(arrival), frames, kBuffer, tellsAge ? age : -1.0, overflow);
        frames += kBuffer;
    }
};

double ErrorUs(const CCaptureClock& clock, const SimulatedDevice& device)
{
    return double(clock.TimeOf(device.frames)) - device.TrueTimeOf(device.frames);
}

TEST(CaptureClock, PlacesFramesFromArrivalsAndFromTheHostsAgesWhereThoseAreSteady)
{
    struct Case {
        const char* what;
        double latencyUs;   // between a buffer's last frame and its callback
        double maxLateUs;   // jitter on top (every tenth callback has none)
        bool tellsAge;
        double allowedUs;
    } cases[] = {
        {"arrivals only", 0, 40000, false, 500},
        {"steady ages, late callbacks", 0, 40000, true, 500},
        // The arrivals alone would place everything 300 ms late.
        {"a long, steady latency that only the ages tell", 300000, 5000, true, 500},
    };
    for (const Case& c : cases) {
        SimulatedDevice device;
        device.latencyUs = c.latencyUs;
        CCaptureClock clock(kRate);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> late(0, c.maxLateUs);
        double worstUs = 0;
        for (int i = 0; i < int(60 * kRate / kBuffer); ++i) {
            device.Deliver(clock, i % 10 == 0 ? 0 : late(random), c.tellsAge);
            // The ages count after two steady seconds.
            if (i > int(3 * kRate / kBuffer))
                worstUs = std::max(worstUs, std::fabs(ErrorUs(clock, device)));
        }
        EXPECT_LT(worstUs, c.allowedUs) << c.what;
        EXPECT_EQ(clock.GetGapCount(), 0) << c.what;
    }
}

// A sound server's account of the age while its stream settles: hundreds of
// milliseconds too old, shrinking to the truth over two seconds. The
// arrivals place the frames meanwhile; the ages only once they agree.
TEST(CaptureClock, AgesThatAreStillSettlingAreNotBelieved)
{
    SimulatedDevice device;
    CCaptureClock clock(kRate);
    double worstUs = 0;
    for (int i = 0; i < int(10 * kRate / kBuffer); ++i) {
        const double seconds = i * kBufferUs / 1e6;
        const double ageErrorUs = seconds < 2 ? 400000 * (1 - seconds / 2) : 0;
        device.Deliver(clock, i % 5 == 0 ? 0 : 2000, true, ageErrorUs);
        worstUs = std::max(worstUs, std::fabs(ErrorUs(clock, device)));
    }
    EXPECT_LT(worstUs, 3000);
    EXPECT_TRUE(clock.IsUsingHostAges());
}

TEST(CaptureClock, FollowsADeviceClockThatRunsFastOrSlow)
{
    for (double skew : {+0.0003, -0.0003, +0.0015, -0.0015}) {
        for (bool tellsAge : {false, true}) {
            SimulatedDevice device;
            device.skew = skew;
            CCaptureClock clock(kRate);
            double worstUs = 0;
            for (int i = 0; i < int(600 * kRate / kBuffer); ++i) {
                device.Deliver(clock, i % 3 == 0 ? 0 : 4000, tellsAge);
                if (i > int(2 * kRate / kBuffer))
                    worstUs = std::max(worstUs, std::fabs(ErrorUs(clock, device)));
            }
            // A slow device's earliest report ages for up to a window (the
            // steady span of the ages): the estimate lags by that times the skew.
            const double allowedUs =
                1000 + std::fabs(skew) * (tellsAge ? CCaptureClock::kSteadySpanUs : CCaptureClock::kWindowUs);
            EXPECT_LT(worstUs, allowedUs) << "skew " << skew << (tellsAge ? " with" : " without") << " ages";
            EXPECT_EQ(clock.GetGapCount(), 0) << "skew " << skew;
        }
    }
}

// Frames lost before a report move the rest later by their length: every
// frame after the gap is placed where it was taken, the gap counted once.
// The host must tell of the loss, by an overflow or by ages that move on:
// the arrivals alone cannot tell it from a backlog kept for long (below).
TEST(CaptureClock, FramesLostBeforeAReportMoveTheRestLater)
{
    for (bool overflowTold : {false, true}) {
        for (bool tellsAge : {false, true}) {
            if (!overflowTold && !tellsAge)
                continue;
            SimulatedDevice device;
            CCaptureClock clock(kRate);
            for (int i = 0; i < 200; ++i)
                device.Deliver(clock, i % 3 == 0 ? 0 : 3000, tellsAge);
            device.lostFrames += 0.2 * kRate;  // 200 ms never delivered
            device.Deliver(clock, 0, tellsAge, 0, overflowTold);
            // Untold, the gap is certain once it has lasted its span.
            const int reports = overflowTold ? 20 : int(1.2 * CCaptureClock::kGapSpanUs / kBufferUs);
            for (int i = 0; i < reports; ++i)
                device.Deliver(clock, i % 3 == 0 ? 0 : 3000, tellsAge);
            const char* how = overflowTold ? "overflow told" : "overflow not told";
            EXPECT_LT(std::fabs(ErrorUs(clock, device)), 1000) << how << (tellsAge ? ", ages" : ", no ages");
            EXPECT_EQ(clock.GetGapCount(), 1) << how;
            for (int i = 0; i < 200; ++i)
                device.Deliver(clock, i % 3 == 0 ? 0 : 3000, tellsAge);
            EXPECT_LT(std::fabs(ErrorUs(clock, device)), 1000) << how << ": and it stays there";
        }
    }
}

// A machine that stalls (a descheduled or stopped program) and then reads
// the waiting buffers all at once: the first of them come late, but no
// frame was lost, and each of them, the backlog's too, lies where it was
// taken. A stall longer than the estimate's window leaves no report of its
// own to compare with.
TEST(CaptureClock, ABacklogAfterAStallIsNoGap)
{
    for (double stallUs : {300000.0, 1000000.0, 2000000.0}) {
        for (bool tellsAge : {false, true}) {
            SimulatedDevice device;
            CCaptureClock clock(kRate);
            for (int i = 0; i < 200; ++i)
                device.Deliver(clock, i % 3 == 0 ? 0 : 3000, tellsAge);
            // Buffer k of the backlog was ready k buffers into the stall and
            // comes at its end, a few hundred microseconds after the one before.
            double worstUs = 0;
            for (int k = 0; k < int(stallUs / kBufferUs); ++k) {
                device.Deliver(clock, stallUs - k * kBufferUs + k * 300, tellsAge);
                worstUs = std::max(worstUs, std::fabs(ErrorUs(clock, device)));
            }
            for (int i = 0; i < 200; ++i) {
                device.Deliver(clock, i % 3 == 0 ? 0 : 3000, tellsAge);
                worstUs = std::max(worstUs, std::fabs(ErrorUs(clock, device)));
            }
            EXPECT_EQ(clock.GetGapCount(), 0) << "a stall of " << stallUs / 1e6 << " s";
            EXPECT_LT(worstUs, 1000) << "a stall of " << stallUs / 1e6 << " s" << (tellsAge ? ", ages" : "");
        }
    }
}

// A machine loaded far past its cores: the capture thread falls seconds
// behind, stays there for longer than a gap takes to become certain, and
// then reads its backlog. Nothing lost: no gap, and every frame lies where
// it was taken, whether the host tells the buffers' ages or not. Frames the
// sound server dropped meanwhile, with ages that move on by as much: a gap
// of their length, not of the backlog's.
TEST(CaptureClock, ALongBacklogIsNoGapButWhatWasDroppedInItIs)
{
    const struct {
        double droppedSeconds;
        bool tellsAge;
    } cases[] = {{0, true}, {0, false}, {0.4, true}};
    for (const auto& c : cases) {
        const double droppedSeconds = c.droppedSeconds;
        const bool tellsAge = c.tellsAge;
        SCOPED_TRACE(std::to_string(droppedSeconds) + " s dropped" + (tellsAge ? ", ages" : ", no ages"));
        SimulatedDevice device;
        CCaptureClock clock(kRate);
        for (int i = 0; i < 200; ++i)
            device.Deliver(clock, i % 3 == 0 ? 0 : 3000, tellsAge);
        // Without ages, the arrivals may move the frames as far as a
        // device's clock could drift.
        const double toleranceUs = tellsAge ? 1000 : 1000 + 2e6 * CCaptureClock::kLargestSkew;
        double worstUs = 0;
        const auto deliver = [&](double lateUs) {
            device.Deliver(clock, lateUs, tellsAge);
            worstUs = std::max(worstUs, std::fabs(ErrorUs(clock, device)));
        };
        // Three seconds behind after three, then fifteen there.
        const int fallingBehind = int(3e6 / kBufferUs), behind = int(1.5 * CCaptureClock::kGapSpanUs / kBufferUs);
        for (int i = 0; i < fallingBehind; ++i)
            deliver(3e6 * i / fallingBehind);
        for (int i = 0; i < behind; ++i) {
            if (i == behind / 4) {
                device.lostFrames += droppedSeconds * kRate;
                worstUs = 0;  // until the gap is certain, the frames lie early by what was dropped
            }
            deliver(3e6 + (i % 3 == 0 ? 0 : 3000));
        }
        if (droppedSeconds == 0) {
            EXPECT_LT(worstUs, toleranceUs) << "frames moved while the thread was behind";
        }
        // The backlog, read a buffer every 300 microseconds.
        worstUs = 0;
        for (int k = 0; k * (kBufferUs - 300) < 3e6; ++k)
            deliver(3e6 - k * (kBufferUs - 300));
        for (int i = 0; i < 200; ++i)
            deliver(i % 3 == 0 ? 0 : 3000);
        EXPECT_LT(worstUs, toleranceUs) << "frames misplaced after the backlog";
        EXPECT_EQ(clock.GetGapCount(), droppedSeconds > 0 ? 1 : 0);
    }
}

// A busy machine: for a while every callback comes late, no early one in a
// whole window: 25 to 45 ms late for two seconds, or a steady 26 ms for one.
// The frames were taken when they were: where they lie moves no more than a
// device's clock could drift, and no gap is found. The buffers come in
// pairs, the second a buffer late, as a sound server's monitor hands them
// over; the host tells no ages, right ones, or (as that monitor does once
// its stream has settled) ages for the second of a pair only, 34 ms too
// young: they put the frames later than the arrivals allow.
TEST(CaptureClock, AWhileOfLateCallbacksDoesNotMoveTheFrames)
{
    enum class Ages { None, True, TooYoung };
    const struct {
        const char* what;
        double fromSeconds, toSeconds, leastLateUs, mostLateUs;
    } whiles[] = {{"25 to 45 ms late for 2 s", 3, 5, 25000, 45000}, {"26 ms late for 1 s", 3, 4, 26000, 26500}};
    for (const auto& w : whiles) {
        for (Ages ages : {Ages::None, Ages::True, Ages::TooYoung}) {
            const char* told = ages == Ages::None ? "no ages" : ages == Ages::True ? "true ages" : "young ages";
            SimulatedDevice device;
            CCaptureClock clock(kRate);
            std::mt19937 random(3);
            std::uniform_real_distribution<double> late(w.leastLateUs, w.mostLateUs), jitter(0, 1000);
            double worstUs = 0;
            for (int i = 0; i < int(8 * kRate / kBuffer); ++i) {
                const double seconds = i * kBufferUs / 1e6;
                const bool busy = seconds > w.fromSeconds && seconds < w.toSeconds;
                const bool second = i % 2 == 1;
                const double lateUs = busy ? late(random) : (second ? kBufferUs : 0) + jitter(random);
                const bool tellsAge = ages == Ages::True || (ages == Ages::TooYoung && second);
                device.Deliver(clock, lateUs, tellsAge, ages == Ages::TooYoung ? -34000 : 0);
                if (seconds > 1)
                    worstUs = std::max(worstUs, std::fabs(ErrorUs(clock, device)));
            }
            EXPECT_LT(worstUs, 2000 + 2e6 * CCaptureClock::kLargestSkew) << w.what << ", " << told;
            EXPECT_EQ(clock.GetGapCount(), 0) << w.what << ", " << told;
        }
    }
}

}  // namespace
