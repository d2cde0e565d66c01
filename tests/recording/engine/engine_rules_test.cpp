// The capture-rectangle rules, the animation's steps, the frame's dashes, the
// frame scaler and the frame writer's queue: everything of the engine that
// needs no display.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/desktop/region.h"
#include "recording/engine/capture_area_thread.h"
#include "recording/engine/capture_rect_rules.h"
#include "recording/engine/frame_scaler.h"
#include "recording/engine/video_sample_queue.h"
#include "tests/support/wait_for.h"

// Found by the test framework for RECT, a global type.
void PrintTo(const RECT& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

const RECT kMonitor{0, 0, 1920, 1080};

std::string Text(const RECT& r) { return ::testing::PrintToString(r); }

TEST(ZoomLimits, HalvingsAbove96Pixels)
{
    struct Case {
        SIZE start, minimum;
    } cases[] = {
        {{1920, 1080}, {240, 135}},  // 960x540, 480x270, 240x135; 120x67 stops
        {{180, 180}, {180, 180}},    // the first halving is 90: no zoom-in at all
        {{800, 200}, {400, 100}},
        {{1002, 602}, {250, 150}},
        {{194, 194}, {97, 97}},
    };
    for (const Case& c : cases) {
        ZoomLimits limits = ComputeZoomLimits(c.start);
        EXPECT_EQ(limits.maximum, c.start);
        EXPECT_EQ(limits.minimum, c.minimum) << c.start.cx << "x" << c.start.cy;
    }
}

TEST(StartRect, CutToTheMonitorAndMadeEven)
{
    struct Case {
        RECT in, out;
    } cases[] = {
        {{0, 0, 1001, 601}, {0, 0, 1002, 602}},            // grows right and down
        {{919, 479, 1920, 1080}, {918, 478, 1920, 1080}},  // at the edges it grows left and up
        {{1001, 601, 0, 0}, {0, 0, 1002, 602}},            // normalised first
        {{-100, -50, 300, 250}, {0, 0, 300, 250}},         // cut to the monitor
        {{2000, 0, 2100, 100}, {0, 0, 0, 0}},              // off the monitor: empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdjustStartRect(c.in, kMonitor), c.out) << Text(c.in);
}

TEST(RectRules, FollowMouseMovesJustEnough)
{
    struct Case {
        RECT rect;
        POINT cursor;
        RECT out;
    } cases[] = {
        {{0, 0, 800, 600}, {700, 300}, {100, 0, 900, 600}},        // 700 - (800 - 200)
        {{0, 0, 800, 600}, {1900, 300}, {1120, 0, 1920, 600}},     // stops at the right edge
        {{0, 0, 800, 600}, {400, 300}, {0, 0, 800, 600}},          // inside the middle half: no move
        {{500, 400, 900, 700}, {450, 300}, {350, 225, 750, 525}},  // left and up
        {{0, 0, 800, 600}, {-50, -50}, {0, 0, 800, 600}},          // clamped at the origin
    };
    for (const Case& c : cases)
        EXPECT_EQ(FollowMouseRect(c.cursor, c.rect, kMonitor), c.out) << Text(c.rect);
}

TEST(RectRules, ZoomInStopsAtTheMinimumAndOutAtTheStartSize)
{
    const ZoomLimits limits = ComputeZoomLimits(SIZE{1920, 1080});
    const POINT nowhere{-1, -1};
    RECT r = kMonitor;
    const RECT expectedIn[] = {{480, 270, 1440, 810}, {720, 405, 1200, 675}, {840, 473, 1080, 608}};
    for (const RECT& expected : expectedIn) {
        r = ZoomRect(ZoomDirection::In, r, limits, kMonitor, false, nowhere);
        EXPECT_EQ(r, expected);
    }
    EXPECT_EQ(ZoomRect(ZoomDirection::In, r, limits, kMonitor, false, nowhere), r);  // 120x67 is below the minimum
    for (int i = 0; i < 3; ++i)
        r = ZoomRect(ZoomDirection::Out, r, limits, kMonitor, false, nowhere);
    EXPECT_EQ(r, kMonitor);
    // Out from a rectangle near the corner: the start size, moved inside.
    EXPECT_EQ(ZoomRect(ZoomDirection::Out, RECT{0, 0, 1200, 700}, limits, kMonitor, false, nowhere), kMonitor);
    // With auto-pan the zoom centres on the cursor inside the rectangle.
    EXPECT_EQ(ZoomRect(ZoomDirection::In, kMonitor, limits, kMonitor, true, POINT{1800, 100}),
              (RECT{960, 0, 1920, 540}));
}

TEST(FrameDashes, FourDashesAndThreeGapsPerSide)
{
    const LONG w = 704, h = 504, b = 2;
    auto dashes = FrameDashRects(w, h, b, b);
    CRegion region(dashes);
    // Every dash lies in the band; nothing inside the capture area.
    for (const RECT& d : dashes) {
        EXPECT_FALSE(d.IsEmpty()) << Text(d);
        EXPECT_TRUE(d.left >= 0 && d.top >= 0 && d.right <= w && d.bottom <= h) << Text(d);
        EXPECT_TRUE(d.right <= b || d.left >= w - b || d.bottom <= b || d.top >= h - b) << Text(d);
    }
    // Along each side: dash, gap, dash, gap, dash, gap, dash.
    auto runs = [&](auto at, LONG length) {
        int changes = 0;
        bool last = region.Contains(at(0));
        for (LONG i = 1; i < length; ++i) {
            bool now = region.Contains(at(i));
            changes += now != last;
            last = now;
        }
        return changes;
    };
    EXPECT_EQ(runs([&](LONG x) { return POINT{x, 0}; }, w), 6);
    EXPECT_EQ(runs([&](LONG x) { return POINT{x, h - 1}; }, w), 6);
    EXPECT_EQ(runs([&](LONG y) { return POINT{0, y}; }, h - b), 6);
    EXPECT_EQ(runs([&](LONG y) { return POINT{w - 1, y}; }, h - b), 6);
    EXPECT_TRUE(region.Contains(POINT{w - 1, h - 1}));  // the last dashes reach the corner
}

TEST(AnimationStep, LandsExactlyOnTheTargetAndNeverPassesIt)
{
    const RECT from{0, 0, 1920, 1080}, to{480, 270, 1440, 810};
    RECT last = from;
    for (float t = 0; t <= 1200; t += 35) {
        RECT r = CCaptureAreaPosThread::StepRect(from, to, 1000, t);
        EXPECT_GE(r.left, last.left);
        EXPECT_LE(r.right, last.right);
        EXPECT_GE(r.left, from.left);
        EXPECT_LE(r.left, to.left);
        EXPECT_GE(r.Width(), to.Width());
        last = r;
    }
    EXPECT_EQ(CCaptureAreaPosThread::StepRect(from, to, 1000, 1000), to);
    EXPECT_EQ(CCaptureAreaPosThread::StepRect(from, to, 1000, 1035), to);
    EXPECT_EQ(CCaptureAreaPosThread::StepRect(from, to, 1000, 500), (RECT{240, 135, 1680, 945}));
    // A pan keeps the size all the way.
    const RECT right{100, 0, 900, 600};
    for (float t = 0; t <= 1000; t += 35)
        EXPECT_EQ(CCaptureAreaPosThread::StepRect(RECT{0, 0, 800, 600}, right, 1000, t).Width(), 800);
}

// --- frame scaler -----------------------------------------------------------

std::vector<std::uint32_t> Pattern(int w, int h)
{
    std::vector<std::uint32_t> p(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[size_t(y) * w + x] = (std::uint32_t(x * 37 % 256) << 16) | (std::uint32_t(y * 53 % 256) << 8) |
                                   std::uint32_t((x + y) * 11 % 256);
    return p;
}

// The 24-bit picture's pixel at (x, y) counted from the top, as 0xRRGGBB.
std::uint32_t At(const std::vector<BYTE>& bits, int height, int stride, int x, int y)
{
    const BYTE* p = &bits[size_t(height - 1 - y) * stride + size_t(x) * 3];
    return (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

// Every width, whole steps of the vector code and the pixels after them:
// each row lands flipped, and the bytes that round a row up stay untouched.
TEST(FrameScaler, SameSizeCopiesIntoBottomUpRows)
{
    for (int w : {1, 15, 16, 17, 33, 100}) {
        const int h = 7, stride = (w * 3 + 3) & ~3;
        auto src = Pattern(w, h);
        std::vector<BYTE> dst(size_t(stride) * h, 0xAB);
        CFrameScaler scaler;
        scaler.Convert(src.data(), w, h, w * 4, dst.data(), w, h, stride, ScaleFilter::Smooth);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(At(dst, h, stride, x, y), src[size_t(y) * w + x] & 0xFFFFFF) << w << ": " << x << "," << y;
            for (int pad = w * 3; pad < stride; ++pad)
                ASSERT_EQ(dst[size_t(y) * stride + size_t(pad)], 0xAB) << w << ": row " << y;
        }
    }
}

TEST(FrameScaler, NearestDoublesEveryPixel)
{
    const int w = 40, h = 30, stride = (2 * w * 3 + 3) & ~3;
    auto src = Pattern(w, h);
    std::vector<BYTE> dst(size_t(stride) * 2 * h);
    CFrameScaler scaler;
    scaler.Convert(src.data(), w, h, w * 4, dst.data(), 2 * w, 2 * h, stride, ScaleFilter::Nearest);
    for (int y = 0; y < 2 * h; ++y)
        for (int x = 0; x < 2 * w; ++x)
            ASSERT_EQ(At(dst, 2 * h, stride, x, y), src[size_t(y / 2) * w + x / 2]) << x << "," << y;
}

TEST(FrameScaler, SmoothKeepsFlatAreasAndInterpolatesRamps)
{
    const int w = 64, h = 16, W = 128, H = 32, stride = W * 3;
    std::vector<std::uint32_t> src(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            src[size_t(y) * w + x] = (x < w / 2 ? 0x204060u : 0xC0A080u) | (std::uint32_t(x * 4) << 0 & 0);
    std::vector<BYTE> dst(size_t(stride) * H);
    CFrameScaler scaler;
    scaler.Convert(src.data(), w, h, w * 4, dst.data(), W, H, stride, ScaleFilter::Smooth);
    // Away from the edge the colours are exact; across it they pass between.
    EXPECT_EQ(At(dst, H, stride, 10, 5), 0x204060u);
    EXPECT_EQ(At(dst, H, stride, 120, 20), 0xC0A080u);
    const std::uint32_t left = At(dst, H, stride, 63, 8), right = At(dst, H, stride, 64, 8);
    EXPECT_GT(left >> 16, 0x20u);
    EXPECT_LT(right >> 16, 0xC0u);
    EXPECT_LT(left >> 16, right >> 16);
    // A linear ramp stays linear (to rounding) inside the picture.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            src[size_t(y) * w + x] = std::uint32_t(x * 4) << 8;
    scaler.Convert(src.data(), w, h, w * 4, dst.data(), W, H, stride, ScaleFilter::Smooth);
    for (int x = 4; x < W - 4; ++x) {
        const double expected = ((x + 0.5) / 2 - 0.5) * 4;
        EXPECT_NEAR(double((At(dst, H, stride, x, 9) >> 8) & 0xFF), expected, 1.0) << x;
    }
}

// Cubic convolution (a = -0.5) in floating point, edges clamped: what the
// smooth filter approximates in fixed point.
double CubicReference(const std::vector<std::uint32_t>& src, int w, int h, int W, int H, int x, int y, int shift)
{
    auto weight = [](double t) {
        t = std::fabs(t);
        return t < 1 ? (1.5 * t - 2.5) * t * t + 1 : t < 2 ? ((-0.5 * t + 2.5) * t - 4) * t + 2 : 0.0;
    };
    const double cx = (x + 0.5) * w / W - 0.5, cy = (y + 0.5) * h / H - 0.5;
    const int bx = int(std::floor(cx)), by = int(std::floor(cy));
    double sum = 0;
    for (int j = -1; j <= 2; ++j)
        for (int i = -1; i <= 2; ++i) {
            const int sx = std::clamp(bx + i, 0, w - 1), sy = std::clamp(by + j, 0, h - 1);
            sum += weight(cx - (bx + i)) * weight(cy - (by + j)) * double((src[size_t(sy) * w + sx] >> shift) & 0xFF);
        }
    return std::clamp(sum, 0.0, 255.0);
}

TEST(FrameScaler, SmoothMatchesTheCubicFilterOnNoiseForAnySize)
{
    // Noise shows any mixed-up colour or pixel; odd widths leave ends that
    // are not whole groups of pixels; the unused top byte is set and must
    // not leak into the colours.
    struct Case {
        int w, h, W, H;
    };
    // Exactly twice the size (a zoom step) takes a path of its own.
    for (const Case c : {Case{16, 9, 32, 18}, Case{37, 23, 101, 59}, Case{5, 3, 7, 5}, Case{120, 2, 241, 3},
                         Case{37, 23, 74, 46}, Case{3, 2, 6, 4}, Case{1, 1, 2, 2}}) {
        std::vector<std::uint32_t> src(size_t(c.w) * c.h);
        std::uint32_t state = 12345;
        for (std::uint32_t& p : src)
            p = (state = state * 1664525u + 1013904223u) | 0xFF000000u;
        const int stride = (c.W * 3 + 3) & ~3;
        std::vector<BYTE> dst(size_t(stride) * c.H, 0xAB);
        CFrameScaler scaler;
        scaler.Convert(src.data(), c.w, c.h, c.w * 4, dst.data(), c.W, c.H, stride, ScaleFilter::Smooth);
        for (int y = 0; y < c.H; ++y) {
            for (int x = 0; x < c.W; ++x) {
                const std::uint32_t got = At(dst, c.H, stride, x, y);
                for (int shift : {0, 8, 16})
                    ASSERT_NEAR(double((got >> shift) & 0xFF), CubicReference(src, c.w, c.h, c.W, c.H, x, y, shift),
                                1.0)
                        << c.w << "x" << c.h << " to " << c.W << "x" << c.H << " at " << x << "," << y << " shift "
                        << shift;
            }
            for (int pad = c.W * 3; pad < stride; ++pad)
                ASSERT_EQ(dst[size_t(c.H - 1 - y) * stride + pad], 0xAB) << "row padding written";
        }
    }
}

// --- frame writer's queue ---------------------------------------------------

CCaptureBuffer* NewBuffer()
{
    CCaptureBuffer* b = nullptr;
    EXPECT_EQ(CCaptureBuffer::Create(4, 4, &b), S_OK);
    return b;
}

TEST(VideoSampleQueue, WritesInOrderSkipsWhenFullAndWaitsForPadding)
{
    std::mutex lock;
    std::vector<ULONGLONG> written;
    std::atomic<bool> gate{false};
    CVideoSampleQueue queue(3);
    CThreadErrorReport errors;
    ASSERT_TRUE(queue.Start(
        [&](CCaptureBuffer*, ULONGLONG time, DWORD) {
            while (!gate)
                std::this_thread::yield();  // a slow encoder, held by the test
            std::lock_guard<std::mutex> guard(lock);
            written.push_back(time);
        },
        &errors, [] {}));
    CCaptureBuffer* frame = NewBuffer();
    for (ULONGLONG t = 1; t <= 3; ++t)
        EXPECT_TRUE(queue.Push(frame, t, 0, CVideoSampleQueue::WhenFull::Skip));
    EXPECT_EQ(frame->GetRefCount(), 4);  // the queue holds its own references
    EXPECT_TRUE(queue.IsFull());
    EXPECT_FALSE(queue.Push(frame, 4, 0, CVideoSampleQueue::WhenFull::Skip));
    EXPECT_EQ(queue.GetSkippedCount(), 1u);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate = true;
    });
    EXPECT_TRUE(queue.Push(frame, 5, 0, CVideoSampleQueue::WhenFull::Wait));  // waits for room
    release.join();
    queue.Finish();
    EXPECT_EQ(written, (std::vector<ULONGLONG>{1, 2, 3, 5}));
    EXPECT_EQ(frame->GetRefCount(), 1);
    EXPECT_EQ(queue.GetHighWater(), 3u);
    frame->Release();
}

TEST(VideoSampleQueue, AFailingWriterIsReportedAndStopsTheQueue)
{
    CVideoSampleQueue queue(2);
    CThreadErrorReport errors;
    std::atomic<bool> failed{false};
    ASSERT_TRUE(queue.Start([](CCaptureBuffer*, ULONGLONG, DWORD) { throw std::bad_alloc(); }, &errors,
                            [&] { failed = true; }));
    CCaptureBuffer* frame = NewBuffer();
    EXPECT_TRUE(queue.Push(frame, 1, 0, CVideoSampleQueue::WhenFull::Wait));
    EXPECT_TRUE(testwait::WaitFor([&] { return failed.load(); }));
    EXPECT_TRUE(errors.HasError());
    // Nothing more is taken, and a waiting push does not hang.
    EXPECT_FALSE(queue.Push(frame, 2, 0, CVideoSampleQueue::WhenFull::Wait));
    queue.Finish();
    EXPECT_EQ(frame->GetRefCount(), 1);
    frame->Release();
}

}  // namespace
