/*
 * Turns the clock and measured text sizes into what the countdown window shows. CountdownAt maps
 * the time since the start to the second still shown and the pulse within it, LayoutCountdown
 * stacks the title, number and command list into rectangles, and FitPicture scales a picture into
 * one of them. All three are pure functions of their arguments, with no shared state.
 */
#include "shell/selection/countdown_layout.h"

#include <algorithm>

namespace {

// The number's ten sizes reach about five times the base size.
constexpr int kNumberStepDivisor = 11;

}  // namespace

CountdownMoment CountdownAt(int seconds, unsigned long long elapsedMs)
{
    CountdownMoment moment;
    // Counts whole elapsed seconds: with seconds 3, 2999 ms gives 2 and the count goes on, while
    // 3000 ms gives 3 and the count is done; a seconds below 1 is done at once.
    const unsigned long long whole = elapsedMs / kCountdownSecondMs;
    if (seconds < 1 || whole >= static_cast<unsigned long long>(seconds)) {
        moment.done = true;
        return moment;
    }
    // With seconds 3 and 1200 ms elapsed, whole is 1, so 2 is shown.
    moment.secondsRemaining = seconds - static_cast<int>(whole);
    // The 50 ms slot inside the current second: 1200 ms leaves 200, and 200 / 50 gives pulse 4;
    // the modulo keeps the result in 0-19.
    moment.pulse = static_cast<int>((elapsedMs % kCountdownSecondMs) / kCountdownPulseMs) % kCountdownPulseCount;
    return moment;
}

CountdownLayout LayoutCountdown(const CountdownMeasures& m)
{
    CountdownLayout layout;
    const double numberBottom = m.titleHeight + m.digitsHeight;
    // E.g. title 20, digits 100 and list 60 give 10 + 120 + 60 = 190 pixels.
    layout.height = static_cast<int>(0.5 * m.titleHeight + numberBottom + m.listHeight);
    // 3 * height / 2 is integer division: a height of 190 gives 285, so a title wider than 190
    // pixels makes 1.5 times its width win.
    layout.width = static_cast<int>(std::max(static_cast<double>(3 * layout.height / 2), 1.5 * m.titleWidth));
    const double width = layout.width;
    layout.title = CountdownAreaF{0, 0, width, m.titleHeight};
    layout.number = CountdownAreaF{0, m.titleHeight, width, numberBottom};
    // The list is centred horizontally and keeps its measured width.
    const double listLeft = (width - m.listWidth) / 2;
    layout.list = CountdownAreaF{listLeft, numberBottom, listLeft + m.listWidth, numberBottom + m.listHeight};
    // E.g. digitsHeight 110 gives a step of 10 pixels.
    layout.numberStep = static_cast<int>(m.digitsHeight / kNumberStepDivisor);
    return layout;
}

CountdownAreaF FitPicture(const CountdownAreaF& area, double pictureWidth, double pictureHeight)
{
    // Non-positive picture sizes give an empty area rather than dividing by zero.
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return CountdownAreaF{};
    // The smaller ratio keeps the whole picture inside: an area of 300x120 with a picture of
    // 100x100 gives scale 1.2, a 120x120 picture placed 90 pixels in from the left.
    const double scale = std::min(area.Width() / pictureWidth, area.Height() / pictureHeight);
    const double width = pictureWidth * scale;
    const double height = pictureHeight * scale;
    const double left = area.left + (area.Width() - width) / 2;
    const double top = area.top + (area.Height() - height) / 2;
    return CountdownAreaF{left, top, left + width, top + height};
}
