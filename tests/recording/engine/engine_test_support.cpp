/*
 * Shared helpers for the engine tests, all driven from the test thread. A message-target window
 * logs every message it gets, and message-pump waits built on msgloop::RunUntil and a post marker
 * let tests wait for replies. A watchdog thread aborts the process when a test outlives its limit.
 * A full-screen X window whose background pixmap holds a numbered picture is changed with Show.
 * The engine then records that picture, and ReadRecording and DecodeFrames read the file back so
 * ReadPictureNumber, ExpectedPicture and PsnrOver can compare its frames with what PicturePixel
 * defines.
 */
#include "tests/recording/engine/engine_test_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "foundation/common/bitmap.h"
#include "platform/core/thread_name.h"
#include "platform/core/atoms.h"
#include "platform/core/text.h"
#include "platform/messages/message_loop.h"
#include "recording/engine/engine_messages.h"
#include "tests/recording/wmv/wmv_test_support.h"
#include "tests/support/post_marker.h"

namespace enginetest {

// --- owner ------------------------------------------------------------------

TestOwner::TestOwner() : m_hwnd(CreateWindowHandle(this)) {}

TestOwner::~TestOwner() { DestroyWindowHandle(m_hwnd); }

LRESULT TestOwner::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Every message is kept with the time it arrived, so tests can check order and spacing;
    // atomText stays empty unless filled below.
    Report r{message, wParam, lParam, Clock::now(), {}};
    // For these four reports a nonzero wParam is a global atom carrying text: it is read and then
    // deleted here, so each atom is freed once.
    if ((message == UWM_REC_FINISHED || message == UWM_REC_ERROR || message == UWM_REC_SOUND_DEVICES_FAILED ||
         message == UWM_REC_SOUND_DEVICES_BACK) &&
        wParam) {
        r.atomText = text::ToUtf8(GlobalGetAtomName(static_cast<ATOM>(wParam)));
        GlobalDeleteAtom(static_cast<ATOM>(wParam));
    }
    m_reports.push_back(r);
    return 0;
}

size_t TestOwner::Count(UINT message) const
{
    size_t n = 0;
    for (const Report& r : m_reports)
        n += r.message == message;
    return n;
}

// The pointer points into m_reports and goes stale after Clear or after a later message makes the
// vector reallocate.
const Report* TestOwner::First(UINT message) const
{
    for (const Report& r : m_reports)
        if (r.message == message)
            return &r;
    return nullptr;
}

bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs) { return msgloop::RunUntil(done, timeoutMs); }

void PumpFor(unsigned ms)
{
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    // The time-out is a second longer than the wait, so the loop ends on the clock condition; the
    // result is ignored.
    msgloop::RunUntil([&] { return Clock::now() >= end; }, ms + 1000);
}

bool WaitPostsHandled(unsigned timeoutMs)
{
    testmarker::CPostMarker marker;
    // Twice: what the handlers of the first round posted is handled in the
    // second.
    for (int round = 0; round < 2; ++round) {
        const unsigned long mark = marker.Post();
        // A round that times out fails the whole wait.
        if (!msgloop::RunUntil([&] { return marker.Handled(mark); }, timeoutMs))
            return false;
    }
    return true;
}

bool LetTimePass(unsigned ms, unsigned timeoutMs)
{
    testmarker::CPostMarker marker;
    // Fails at once if the timer cannot start or never ticks; only after a tick are the posts it
    // triggered drained.
    if (!marker.StartTimer(ms) || !msgloop::RunUntil([&] { return marker.Ticked(); }, timeoutMs))
        return false;
    return WaitPostsHandled(timeoutMs);
}

// --- watchdog ---------------------------------------------------------------

Watchdog::Watchdog(unsigned seconds)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The name is copied into the thread, so the thread never touches gtest's state.
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "a test";
    m_thread = std::thread([this, seconds, name] {
        SetCurrentThreadName("test-watchdog");
        std::unique_lock<std::mutex> lock(m_lock);
        // The predicate guards against spurious wake-ups; wait_for returns false only when the
        // time ran out with m_disarmed still false.
        if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_disarmed; })) {
            std::fprintf(stderr, "watchdog: %s still runs after %u s; ending the process\n", name.c_str(), seconds);
            std::fflush(stderr);
            std::abort();
        }
    });
}

Watchdog::~Watchdog()
{
    {
        // Setting the flag under the lock means the watchdog cannot check it, miss it and then
        // sleep the full time; join then waits for the thread to leave.
        std::lock_guard<std::mutex> lock(m_lock);
        m_disarmed = true;
    }
    m_done.notify_all();
    m_thread.join();
}

// --- the picture ------------------------------------------------------------

namespace {

constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
// Eight 48-pixel blocks, 56 pixels apart, at x 48..495 and y 48..95.
constexpr int kBlock = 48, kBlockStep = 56, kBlockLeft = 48, kBlockTop = 48, kBits = 8;
constexpr int kSquareTop = 300, kSquareSize = 160;
constexpr int kCheckLeft = 1200, kCheckTop = 700, kCheckSize = 256;
// The part of the picture that changes, redrawn with one copy so that a grab
// never sees half of a change.
constexpr int kStripTop = 40, kStripHeight = kSquareTop + kSquareSize - kStripTop;

// The square's left edge moves 53 pixels per number and wraps within 100..1699, so the square
// always stays on screen: number 3 gives 259, and number 31 gives 100 + 1643 % 1600 = 143.
int SquareLeft(int number) { return 100 + (number * 53) % 1600; }

std::uint32_t Background(int x, int y)
{
    // The top half is red or green by x half. The bottom half is blue or light grey, except for
    // the 256-pixel checkerboard at (1200, 700), whose 8-pixel cells alternate: (1200, 700) is
    // black and (1208, 700) white.
    if (y < kScreenHeight / 2)
        return x < kScreenWidth / 2 ? 0xC82828 : 0x28A03C;
    if (x >= kCheckLeft && x < kCheckLeft + kCheckSize && y >= kCheckTop && y < kCheckTop + kCheckSize)
        return (((x - kCheckLeft) / 8 + (y - kCheckTop) / 8) % 2) ? 0xFFFFFF : 0x000000;
    return x < kScreenWidth / 2 ? 0x283CC8 : 0xE6E6E6;
}

}  // namespace

std::uint32_t PicturePixel(int number, int x, int y)
{
    const int left = SquareLeft(number);
    // The square lies over the blocks, and the blocks over the background.
    if (x >= left && x < left + kSquareSize && y >= kSquareTop && y < kSquareTop + kSquareSize)
        return 0xFFFFFF;
    if (y >= kBlockTop && y < kBlockTop + kBlock && x >= kBlockLeft && x < kBlockLeft + kBits * kBlockStep) {
        // Bit i of number sets block i, lowest bit leftmost; for 5, blocks 0 and 2 are white. The
        // 8-pixel gaps between blocks fall through to the background.
        const int i = (x - kBlockLeft) / kBlockStep;
        if ((x - kBlockLeft) % kBlockStep < kBlock)
            return (number >> i) & 1 ? 0xFFFFFF : 0x000000;
    }
    return Background(x, y);
}

int ReadPictureNumber(const std::vector<BYTE>& rgb, int width, int height, int left, int top)
{
    int number = 0;
    for (int i = 0; i < kBits; ++i) {
        // Samples each block's centre, moved into the area's coordinates; any centre outside the
        // area makes the frame unreadable.
        const int x = kBlockLeft + i * kBlockStep + kBlock / 2 - left, y = kBlockTop + kBlock / 2 - top;
        if (x < 0 || y < 0 || x >= width || y >= height)
            return -1;
        const BYTE* p = &rgb[(size_t(y) * width + x) * 3];
        // Luma as (R + 2G + B) / 4 splits into thirds: above 170 is white, 85 or below black, and
        // anything between gives -1. Only 8 bits are read, so results range 0..255.
        const int luma = (p[0] + 2 * p[1] + p[2]) / 4;
        if (luma > 170)
            number |= 1 << i;
        else if (luma > 85)
            return -1;  // neither black nor white
    }
    return number;
}

std::vector<BYTE> ExpectedPicture(int number, const RECT& area)
{
    // Rows run top-down from area.top; right and bottom are exclusive.
    std::vector<BYTE> rgb(size_t(area.Width()) * area.Height() * 3);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            std::uint32_t c = PicturePixel(number, x, y);
            BYTE* p = &rgb[(size_t(y - area.top) * area.Width() + (x - area.left)) * 3];
            // The 0xRRGGBB value is split into R, G and B bytes.
            p[0] = BYTE(c >> 16);
            p[1] = BYTE(c >> 8);
            p[2] = BYTE(c);
        }
    return rgb;
}

TestPicture::TestPicture()
{
    m_dpy = XOpenDisplay(nullptr);
    if (!m_dpy) {
        // The test is marked failed but goes on; m_window stays 0, so Ok() is false and Show does
        // nothing.
        ADD_FAILURE() << "no X display: run the test inside tools/test-env";
        return;
    }
    int screen = DefaultScreen(m_dpy);
    // The picture is the window's background: the server repaints whatever
    // other windows (the engine's frame) uncover, and a change shows at once.
    m_pixmap = XCreatePixmap(m_dpy, RootWindow(m_dpy, screen), kScreenWidth, kScreenHeight,
                             unsigned(DefaultDepth(m_dpy, screen)));
    m_gc = XCreateGC(m_dpy, m_pixmap, 0, nullptr);
    auto fill = [&](int x, int y, int w, int h) {
        // The 0xRRGGBB value is passed straight through as the X pixel value.
        XSetForeground(m_dpy, static_cast<GC>(m_gc), Background(x, y));
        XFillRectangle(m_dpy, m_pixmap, static_cast<GC>(m_gc), x, y, unsigned(w), unsigned(h));
    };
    const int halfWidth = kScreenWidth / 2, halfHeight = kScreenHeight / 2;
    // Four quadrant fills, each coloured by Background at its top-left corner.
    for (int x : {0, halfWidth})
        for (int y : {0, halfHeight})
            fill(x, y, halfWidth, halfHeight);
    // 32 × 32 cells of 8 pixels, each coloured from its corner, which matches Background's
    // per-pixel checker.
    for (int y = 0; y < kCheckSize; y += 8)
        for (int x = 0; x < kCheckSize; x += 8)
            fill(kCheckLeft + x, kCheckTop + y, 8, 8);
    XSetWindowAttributes attrs{};
    // override_redirect keeps the window manager from placing or decorating the window.
    attrs.override_redirect = True;
    attrs.background_pixmap = m_pixmap;
    m_window = XCreateWindow(m_dpy, RootWindow(m_dpy, screen), 0, 0, kScreenWidth, kScreenHeight, 0,
                             DefaultDepth(m_dpy, screen), InputOutput, DefaultVisual(m_dpy, screen),
                             CWOverrideRedirect | CWBackPixmap, &attrs);
    // The pixmap is drawn before mapping, so the window's first visible contents are picture 0.
    Show(0);
    XMapRaised(m_dpy, m_window);
    XSync(m_dpy, False);
}

TestPicture::~TestPicture()
{
    // Without a display nothing else was created.
    if (!m_dpy)
        return;
    if (m_window)
        XDestroyWindow(m_dpy, m_window);
    if (m_gc)
        XFreeGC(m_dpy, static_cast<GC>(m_gc));
    if (m_pixmap)
        XFreePixmap(m_dpy, m_pixmap);
    XCloseDisplay(m_dpy);
}

void TestPicture::Show(int number)
{
    if (!m_window)
        return;
    GC gc = static_cast<GC>(m_gc);
    auto fill = [&](int x, int y, int w, int h, std::uint32_t c) {
        XSetForeground(m_dpy, gc, c);
        XFillRectangle(m_dpy, m_pixmap, gc, x, y, unsigned(w), unsigned(h));
    };
    // Resets the strip to the plain background. The strip lies in the top half and away from the
    // checkerboard, so one fill per half, coloured from that half, erases the old blocks and
    // square.
    fill(0, kStripTop, kScreenWidth / 2, kStripHeight, Background(0, kStripTop));
    fill(kScreenWidth / 2, kStripTop, kScreenWidth / 2, kStripHeight, Background(kScreenWidth - 1, kStripTop));
    for (int i = 0; i < kBits; ++i)
        fill(kBlockLeft + i * kBlockStep, kBlockTop, kBlock, kBlock, (number >> i) & 1 ? 0xFFFFFF : 0x000000);
    fill(SquareLeft(number), kSquareTop, kSquareSize, kSquareSize, 0xFFFFFF);
    // One request repaints the strip from the background: a grab never sees half a change.
    XClearArea(m_dpy, m_window, 0, kStripTop, kScreenWidth, kStripHeight, False);
    XSync(m_dpy, False);
    // Recorded only after XSync, once the server has the new picture.
    m_number = number;
}

// --- pointer ----------------------------------------------------------------

Pointer::Pointer() { m_dpy = XOpenDisplay(nullptr); }

Pointer::~Pointer()
{
    if (m_dpy)
        XCloseDisplay(m_dpy);
}

void Pointer::MoveTo(int x, int y)
{
    // Each injection ends with XSync, so the server has taken the event before the call returns.
    XTestFakeMotionEvent(m_dpy, DefaultScreen(m_dpy), x, y, CurrentTime);
    XSync(m_dpy, False);
}

void Pointer::MoveBy(int dx, int dy)
{
    XTestFakeRelativeMotionEvent(m_dpy, dx, dy, CurrentTime);
    XSync(m_dpy, False);
}

void Pointer::Press(unsigned button)
{
    XTestFakeButtonEvent(m_dpy, button, True, CurrentTime);
    XSync(m_dpy, False);
}

void Pointer::Release(unsigned button)
{
    XTestFakeButtonEvent(m_dpy, button, False, CurrentTime);
    XSync(m_dpy, False);
}

POINT Pointer::Position()
{
    Window root, child;
    int rx = 0, ry = 0, wx, wy;
    unsigned mask;
    // The position is given in root-window coordinates.
    XQueryPointer(m_dpy, DefaultRootWindow(m_dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return POINT{rx, ry};
}

bool Pointer::CursorImage(std::vector<std::uint32_t>* pixels, int* width, int* height, int* xHot, int* yHot)
{
    XFixesCursorImage* image = XFixesGetCursorImage(m_dpy);
    if (!image)
        return false;
    *width = image->width;
    *height = image->height;
    *xHot = image->xhot;
    *yHot = image->yhot;
    pixels->resize(size_t(image->width) * image->height);
    // XFixes hands pixels as unsigned long; each is narrowed to 32-bit ARGB before the image is
    // freed.
    for (size_t i = 0; i < pixels->size(); ++i)
        (*pixels)[i] = static_cast<std::uint32_t>(image->pixels[i]);
    XFree(image);
    return true;
}

// --- read-backs -------------------------------------------------------------

Recording ReadRecording(const std::string& path)
{
    Recording r;
    wmvtest::OpenedFile in(path);
    // A file that cannot be opened gives opened false and all zeros.
    if (!in.fmt)
        return r;
    r.opened = true;
    // Duration and start come in AV_TIME_BASE units, so 2500000 becomes 2.5 s; unknown values give
    // 0.
    r.durationSeconds = in.fmt->duration > 0 ? in.fmt->duration / double(AV_TIME_BASE) : 0;
    r.startSeconds = in.fmt->start_time != AV_NOPTS_VALUE ? in.fmt->start_time / double(AV_TIME_BASE) : 0;
    // With several streams of one type, the last one's format is kept.
    for (unsigned i = 0; i < in.fmt->nb_streams; ++i) {
        AVCodecParameters* par = in.fmt->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            r.width = par->width;
            r.height = par->height;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            r.audioRate = par->sample_rate;
            r.audioChannels = par->ch_layout.nb_channels;
        }
    }
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(in.fmt, pkt) >= 0) {
        AVStream* st = in.fmt->streams[pkt->stream_index];
        double tb = av_q2d(st->time_base);
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            // Times are pts × time base in packet order, so pts 90 at 1/1000 gives 0.09 s; they
            // are not sorted.
            r.videoTimes.push_back(pkt->pts * tb);
        } else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            r.audioStarts.push_back(pkt->pts * tb);
            // Taking the maximum keeps audioEnd right whatever order the packets come in.
            r.audioEnd = std::max(r.audioEnd, (pkt->pts + pkt->duration) * tb);
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    return r;
}

bool DecodeFrames(const std::string& path,
                  const std::function<bool(double, const std::vector<BYTE>&, int, int)>& callback)
{
    wmvtest::OpenedFile in(path);
    if (!in.fmt)
        return false;
    int vs = av_find_best_stream(in.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (vs < 0)
        return false;
    AVStream* st = in.fmt->streams[vs];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, st->codecpar);
    if (avcodec_open2(dec, codec, nullptr) < 0) {
        avcodec_free_context(&dec);
        return false;
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    std::vector<BYTE> rgb;
    bool goOn = true;
    // Drains every frame the decoder has ready and stops as soon as the callback returns false.
    auto take = [&] {
        while (goOn && avcodec_receive_frame(dec, frame) >= 0) {
            // The cached context is reused while the frame size and format stay the same.
            sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                       frame->height, AV_PIX_FMT_RGB24,
                                       SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
            // Rows are tightly packed with a stride of width × 3; the same buffer is refilled for
            // each frame.
            rgb.assign(size_t(frame->width) * frame->height * 3, 0);
            uint8_t* dst[1] = {rgb.data()};
            int dstStride[1] = {frame->width * 3};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
            goOn = callback(frame->best_effort_timestamp * av_q2d(st->time_base), rgb, frame->width, frame->height);
            av_frame_unref(frame);
        }
    };
    while (goOn && av_read_frame(in.fmt, pkt) >= 0) {
        if (pkt->stream_index == vs) {
            avcodec_send_packet(dec, pkt);
            take();
        }
        av_packet_unref(pkt);
    }
    if (goOn) {
        // A null packet flushes the decoder so delayed frames still reach the callback, unless the
        // callback has stopped.
        avcodec_send_packet(dec, nullptr);
        take();
    }
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    // Returns true even when the callback stopped early or no frame was decoded.
    return true;
}

void SaveForLook(const std::string& name, const std::vector<BYTE>& rgb, int width, int height)
{
    const char* dir = std::getenv("VANTYRA_TEST_PICTURE_DIR");
    if (!dir || width <= 0 || height <= 0)
        return;
    Common::CBitmap32 image(width, height, Common::CBitmap32::Format::Rgb32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const BYTE* p = &rgb[(size_t(y) * width + x) * 3];
            // Each pixel is made opaque, with RGB24 bytes moved into 0xAARRGGBB.
            image.SetPixel(x, y, 0xFF000000u | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2]);
        }
    std::vector<BYTE> png = Common::EncodePng(image);
    // A file that cannot be created is skipped silently.
    if (FILE* f = std::fopen((std::string(dir) + "/" + name + ".png").c_str(), "wb")) {
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
    }
}

double PsnrOver(const std::vector<BYTE>& a, const std::vector<BYTE>& b, int width, const RECT& part)
{
    double sum = 0;
    size_t n = 0;
    for (int y = part.top; y < part.bottom; ++y)
        for (int x = part.left; x < part.right; ++x)
            for (int c = 0; c < 3; ++c) {
                // Both pictures are indexed with the same width, covering left..right and
                // top..bottom exclusive.
                size_t i = (size_t(y) * width + x) * 3 + c;
                double d = double(a[i]) - double(b[i]);
                sum += d * d;
                ++n;
            }
    // 99 stands for "no difference", both when the part is empty and when the pixels are
    // identical.
    if (n == 0 || sum == 0)
        return 99;
    // For example, a mean squared error of 6.5025 gives 10 · log10(65025 / 6.5025) = 40 dB.
    return 10 * std::log10(255.0 * 255.0 / (sum / n));
}

}  // namespace enginetest
