#pragma once
// The countdown window's layout, computed from the sizes of its texts: the
// product name as the title on top, the number under it (room for "99" at
// five times the title font's height) and the list of recording commands
// with their hot keys below, half a title line left empty at the bottom.
// Plain values; any thread.

#include <wx/string.h>

struct CountdownAreaF {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
    friend bool operator==(const CountdownAreaF&, const CountdownAreaF&) = default;
};

struct CountdownMeasures {
    double titleWidth = 0;
    double titleHeight = 0;
    double digitsHeight = 0;  // "99" at five times the base font's height
    double listWidth = 0;
    double listHeight = 0;
};

struct CountdownLayout {
    int width = 0;
    int height = 0;
    CountdownAreaF title;
    CountdownAreaF number;
    CountdownAreaF list;
    // The number's font grows by this many pixels a step.
    int numberStep = 0;
};

// Height = title + number + list + half a title line; width = the larger of
// 1.5 times the height and 1.5 times the title's width.
CountdownLayout LayoutCountdown(const CountdownMeasures& measures);

// The picture scaled uniformly to fit the area and centred in it.
CountdownAreaF FitPicture(const CountdownAreaF& area, double pictureWidth, double pictureHeight);

// Number formats: ten sizes, index 0 the base font's height.
constexpr int kCountdownNumberSizes = 10;
inline int CountdownNumberHeight(int baseHeight, int step, int index) { return baseHeight + index * step; }

// What the pulse counter (0-19, advanced every 50 ms and reset at each new
// second) selects: sizes 0 to 9, then the largest.
inline int CountdownNumberIndex(int pulse) { return pulse < kCountdownNumberSizes ? pulse : kCountdownNumberSizes - 1; }

// The pulse counter after one 50 ms tick: 0 to 19, then 0 again.
constexpr int kCountdownPulseCount = 20;
inline int NextCountdownPulse(int pulse) { return (pulse + 1) % kCountdownPulseCount; }

// What the countdown shows at a moment, from the time since it began: the
// seconds still to count (N for the first whole second, down to 1), the
// pulse counter of the current second (a step every 50 ms from 0), and
// whether the count has run out. Taken from the clock rather than counted
// by ticks, so a late tick never shifts or freezes the numbers: whenever
// the window paints, it paints what is due.
constexpr unsigned kCountdownSecondMs = 1000;
constexpr unsigned kCountdownPulseMs = 50;
struct CountdownMoment {
    int secondsRemaining = 0;
    int pulse = 0;
    bool done = false;
};
CountdownMoment CountdownAt(int seconds, unsigned long long elapsedMs);
