// The widget's animated value against a clock the test moves by hand.

#include <gtest/gtest.h>

#include "shell/mainwnd/animated_value.h"

namespace {

struct Reading {
    UINT at;
    double value;
    BOOL ended;
};

// Sets the shared clock to each reading's time before reading, so the readings must be in time
// order. The value starts at -100, so a GetValue that writes nothing fails the value check.
void ExpectReadings(CAnimatedVariable& variable, UINT& now, const std::vector<Reading>& readings, const char* what)
{
    for (const Reading& r : readings) {
        now = r.at;
        double value = -100;
        EXPECT_EQ(variable.GetValue(&value), r.ended) << what << " at " << r.at;
        EXPECT_DOUBLE_EQ(value, r.value) << what << " at " << r.at;
    }
}

TEST(AnimatedValue, RunsLinearlyAndEndsExactlyOnItsTarget)
{
    UINT now = 1000;
    auto clock = [&] { return now; };

    CAnimatedVariable up(400, 0.0, 1.0, clock);
    up.Start();
    // Over 400 ms from 0 to 1, 100 ms elapsed gives 0.25 and 1399 gives 399/400 = 0.9975, still
    // not ended; from 1400 on the value stays exactly 1.0 and ended.
    ExpectReadings(up, now,
                   {{1000, 0.0, FALSE}, {1100, 0.25, FALSE}, {1200, 0.5, FALSE}, {1399, 0.9975, FALSE},
                    {1400, 1.0, TRUE}, {5000, 1.0, TRUE}},
                   "0 to 1");

    now = 0;
    CAnimatedVariable down(200, 1.0, -0.5, clock);
    down.Start();
    // Halfway through 200 ms from 1.0 towards -0.5 is 1.0 - 0.75 = 0.25.
    ExpectReadings(down, now, {{100, 0.25, FALSE}, {200, -0.5, TRUE}, {201, -0.5, TRUE}}, "downwards");

    // Values whose sum does not come out exactly still end on the target.
    now = 0;
    CAnimatedVariable inexact(3, 0.1, 0.3, clock);
    inexact.Start();
    ExpectReadings(inexact, now, {{3, 0.3, TRUE}}, "0.1 to 0.3");

    // Uses the clock still at 3 from the case above; with a duration of 0 the first read already
    // ends on 7.0.
    CAnimatedVariable instant(0, 5.0, 7.0, clock);
    instant.Start();
    ExpectReadings(instant, now, {{3, 7.0, TRUE}}, "no duration");
}

TEST(AnimatedValue, MeasuresAcrossAWrapOfTheMillisecondCount)
{
    // The start is 256 ms before the unsigned millisecond count wraps, so 0x90 after the wrap is
    // 256 + 144 = 400 ms elapsed: exactly the duration, so ended.
    UINT now = 0xFFFFFF00u;
    CAnimatedVariable variable(400, 0.0, 1.0, [&] { return now; });
    variable.Start();
    ExpectReadings(variable, now, {{0xFFFFFF00u + 200u, 0.5, FALSE}, {0x00000090u, 1.0, TRUE}}, "wrap");
}

TEST(AnimatedValue, AValueNeverStartedStartsWhenFirstRead)
{
    UINT now = 50;
    CAnimatedVariable variable(100, 2.0, 4.0, [&] { return now; });
    // Before Start or any read it is not scheduled; the first read at 50 becomes the start, so 100
    // is halfway, giving 3.0.
    EXPECT_FALSE(variable.IsScheduled());
    ExpectReadings(variable, now, {{50, 2.0, FALSE}, {100, 3.0, FALSE}, {150, 4.0, TRUE}}, "lazy");
    EXPECT_TRUE(variable.IsScheduled());
}

TEST(AnimatedValue, PositionsTruncateTowardsZeroAndEndOnTheTarget)
{
    const POINT start{100, 50};
    const POINT target{97, 55};
    EXPECT_EQ(InterpolatePosition(start, target, 0.0), start);
    EXPECT_EQ(InterpolatePosition(start, target, 0.5), (POINT{99, 52}));  // -1.5 -> -1, 2.5 -> 2
    EXPECT_EQ(InterpolatePosition(start, target, 0.99), (POINT{98, 54}));
    EXPECT_EQ(InterpolatePosition(start, target, 1.0), target);
    EXPECT_EQ(InterpolatePosition(start, target, 1.5), target);
}

}  // namespace
