/*
 * Holds the process DPI and content scale in relaxed atomics and computes metrics from a fixed
 * 96-DPI table, scaled to a DPI with rounding to nearest. Every stored DPI passes through
 * NormalizeDpi, whether it is set directly or read from Xft.dpi.
 */
#include "platform/metrics/system_metrics.h"

#include <atomic>
#include <cmath>

#include "platform/x11/xft_dpi.h"

namespace {

struct MetricAt96Dpi {
    int index;
    int value;
};

// Conventional desktop sizes at 96 DPI.
constexpr MetricAt96Dpi kMetrics[] = {
    {SM_CXVSCROLL, 17},   {SM_CYHSCROLL, 17},  {SM_CXHSCROLL, 17},  {SM_CYCAPTION, 23},
    {SM_CXFRAME, 4},      {SM_CYFRAME, 4},     {SM_CXCURSOR, 32},   {SM_CYCURSOR, 32},
    {SM_CXMINTRACK, 136}, {SM_CYMINTRACK, 39}, {SM_CXSMICON, 16},   {SM_CYSMICON, 16},
};

constexpr int kMinDpi = 48;
constexpr int kMaxDpi = 960;

std::atomic<int> g_dpi{kDefaultDpi};
std::atomic<int> g_contentScale{1};
constexpr int kMaxContentScale = 8;

}  // namespace

int NormalizeDpi(double announcedDpi)
{
    if (!std::isfinite(announcedDpi) || announcedDpi <= 0)
        return kDefaultDpi;
    // fmin caps the value before lround, so a huge DPI cannot overflow the conversion: 120.4 gives
    // 120, 5000 gives 960, 30 gives 48.
    const long rounded = std::lround(std::fmin(announcedDpi, kMaxDpi));
    return static_cast<int>(rounded < kMinDpi ? kMinDpi : rounded);
}

double ScaleFontDpiOnce(double devicePixelDpi, int contentScale)
{
    if (contentScale <= 1)
        return devicePixelDpi;
    // At scale 2: 192 gives max(96, 96) = 96; 144 gives max(72, 96) = 96; 80 gives max(40, 80) =
    // 80.
    return std::fmax(devicePixelDpi / contentScale, std::fmin(devicePixelDpi, kDefaultDpi));
}

int GetSystemMetricsForDpi(int index, int dpi)
{
    for (const MetricAt96Dpi& metric : kMetrics) {
        if (metric.index == index)
            return (metric.value * dpi + kDefaultDpi / 2) / kDefaultDpi;
    }
    return 0;
}

// Goes through NormalizeDpi, so 0 or a negative value gives 96 and 1000 gives 960.
void SetSystemMetricsDpi(int dpi) { g_dpi.store(NormalizeDpi(dpi), std::memory_order_relaxed); }

int RefreshSystemMetricsDpi()
{
    const int dpi = NormalizeDpi(x11::ReadXftDpi());
    g_dpi.store(dpi, std::memory_order_relaxed);
    return dpi;
}

int GetSystemMetricsDpi() { return g_dpi.load(std::memory_order_relaxed); }

int GetSystemMetrics(int index) { return GetSystemMetricsForDpi(index, GetSystemMetricsDpi()); }

int ScaleToSystemDpi(int sizeAt96Dpi)
{
    return (sizeAt96Dpi * GetSystemMetricsDpi() + kDefaultDpi / 2) / kDefaultDpi;
}

void SetSystemContentScale(int scale)
{
    // A scale of 3 is kept; 0 or 9 is stored as 1.
    g_contentScale.store(scale >= 1 && scale <= kMaxContentScale ? scale : 1, std::memory_order_relaxed);
}

int GetSystemContentScale() { return g_contentScale.load(std::memory_order_relaxed); }

int GetImageSizeClass(int smallIconWidth)
{
    // For example 22 gives 20, and 18 gives 16.
    if (smallIconWidth >= 24)
        return 24;
    if (smallIconWidth >= 20)
        return 20;
    return 16;
}
