// The steps a recorded frame goes through after the grab, each on its own,
// on a desktop-like 1920x1080 picture (flat panels, coloured text, a
// gradient, a photo-like noisy area): the pack of the 32-bit grab into the
// 24-bit bottom-up frame buffer, the zoom to the output size (the engine's
// smooth and nearest scalers beside libswscale's bicubic), the conversion
// of the 24-bit frame into the encoder's YUV 4:2:0 with each set of
// libswscale flags (its time and how far its chroma is from an exact 2x2
// average), and the WMV2 encode at the engine's settings. Prints CPU
// milliseconds per frame (the median of the rounds).
//
// Run: build/bench/pixel_path_bench [--rounds N]

#include <time.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "recording/engine/frame_scaler.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The median CPU time of one call, in ms.
double Time(int rounds, const std::function<void()>& step)
{
    step();  // warm the caches and any tables
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const double start = ThreadCpuMs();
        step();
        times.push_back(ThreadCpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A desktop-like picture as 32-bit pixels 0x00RRGGBB, top down.
std::vector<std::uint32_t> DesktopPicture(int width, int height)
{
    std::vector<std::uint32_t> p(size_t(width) * size_t(height));
    std::uint32_t seed = 12345;
    auto random = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t c = 0xF0F0F0;  // a light window
            if (y < 30)
                c = 0x303846;  // a title bar
            else if (x < 260)
                c = 0xE4E8EE;  // a side panel
            if (x > 1300 && y > 600) {  // a photo: gradient with noise
                const std::uint32_t n = random() >> 27;
                c = (std::min(255u, std::uint32_t(x - 1300) / 3 + n) << 16) | (std::min(255u, std::uint32_t(y - 600) / 2 + n) << 8) |
                    std::min(255u, 90 + n * 3);
            } else if (y > 60 && (y % 22) > 6 && (y % 22) < 18 && x > 300 && x < 1250) {
                // lines of "text": strokes of one or two pixels in dark and in colour
                const int cell = x / 7, row = y / 22;
                const bool ink = ((cell * 7 + row * 13) % 5) != 0 && ((x % 7) < 2 || ((y % 22) == 12 && (x % 7) < 5));
                if (ink)
                    c = (row % 4 == 0) ? 0x1A5FB4 : (row % 7 == 0) ? 0xC01C28 : 0x202020;
            }
            p[size_t(y) * size_t(width) + size_t(x)] = c;
        }
    return p;
}

struct Yuv {
    std::vector<std::uint8_t> y, u, v;
    Yuv() : y(size_t(kWidth) * kHeight + 64), u(size_t(kWidth / 2) * (kHeight / 2) + 64), v(u.size()) {}
    std::uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int strides[3] = {kWidth, kWidth / 2, kWidth / 2};
    void Bind()
    {
        planes[0] = y.data();
        planes[1] = u.data();
        planes[2] = v.data();
    }
};

// The exact conversion (studio-range BT.601, the chroma the average of each
// 2x2 block) in floating point.
void ExactChroma(const std::vector<std::uint8_t>& bgr, int stride, std::vector<double>* u, std::vector<double>* v)
{
    u->assign(size_t(kWidth / 2) * (kHeight / 2), 0);
    v->assign(u->size(), 0);
    for (int y = 0; y < kHeight / 2; ++y)
        for (int x = 0; x < kWidth / 2; ++x) {
            double su = 0, sv = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    // bottom-up rows: picture row r is buffer row height - 1 - r
                    const std::uint8_t* p = &bgr[size_t(kHeight - 1 - (2 * y + dy)) * stride + size_t(2 * x + dx) * 3];
                    const double b = p[0], g = p[1], r = p[2];
                    su += 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0;
                    sv += 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0;
                }
            (*u)[size_t(y) * (kWidth / 2) + size_t(x)] = su / 4;
            (*v)[size_t(y) * (kWidth / 2) + size_t(x)] = sv / 4;
        }
}

double ChromaPsnr(const Yuv& out, const std::vector<double>& u, const std::vector<double>& v)
{
    double sum = 0;
    for (size_t i = 0; i < u.size(); ++i) {
        const double du = out.u[i] - u[i], dv = out.v[i] - v[i];
        sum += du * du + dv * dv;
    }
    const double mse = sum / double(2 * u.size());
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 40;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--rounds" && i + 1 < argc)
            rounds = std::max(3, std::atoi(argv[++i]));

    const std::vector<std::uint32_t> picture = DesktopPicture(kWidth, kHeight);
    const int stride24 = (kWidth * 3 + 3) & ~3;
    std::vector<std::uint8_t> frame(size_t(stride24) * kHeight + 64);
    CFrameScaler scaler;

    std::printf("Steps of one %dx%d frame, CPU ms (median of %d)\n\n", kWidth, kHeight, rounds);
    std::printf("  pack 32-bit grab -> 24-bit bottom-up       %6.2f\n", Time(rounds, [&] {
                    scaler.Convert(picture.data(), kWidth, kHeight, kWidth * 4, frame.data(), kWidth, kHeight,
                                   stride24, ScaleFilter::Nearest);
                }));

    // Zoomed in 2x: the middle quarter of the picture up to the output size.
    const int zw = kWidth / 2, zh = kHeight / 2;
    std::vector<std::uint32_t> quarter(size_t(zw) * zh);
    for (int y = 0; y < zh; ++y)
        std::memcpy(&quarter[size_t(y) * zw], &picture[size_t(y + zh / 2) * kWidth + size_t(zw / 2)], size_t(zw) * 4);
    std::printf("  zoom 2x, smooth (the engine's cubic)       %6.2f\n", Time(rounds, [&] {
                    scaler.Convert(quarter.data(), zw, zh, zw * 4, frame.data(), kWidth, kHeight, stride24,
                                   ScaleFilter::Smooth);
                }));
    std::vector<std::uint8_t> smooth = frame;
    std::printf("  zoom 2x, nearest                           %6.2f\n", Time(rounds, [&] {
                    scaler.Convert(quarter.data(), zw, zh, zw * 4, frame.data(), kWidth, kHeight, stride24,
                                   ScaleFilter::Nearest);
                }));
    {
        SwsContext* c = sws_getContext(zw, zh, AV_PIX_FMT_BGR0, kWidth, kHeight, AV_PIX_FMT_BGR24, SWS_BICUBIC,
                                       nullptr, nullptr, nullptr);
        std::vector<std::uint8_t> bicubic(size_t(stride24) * kHeight + 64);
        const std::uint8_t* src[1] = {reinterpret_cast<const std::uint8_t*>(quarter.data())};
        const int srcStride[1] = {zw * 4};
        std::uint8_t* dst[1] = {bicubic.data() + size_t(stride24) * (kHeight - 1)};
        const int dstStride[1] = {-stride24};
        std::printf("  zoom 2x, libswscale bicubic               %6.2f\n",
                    Time(std::max(3, rounds / 4), [&] { sws_scale(c, src, srcStride, 0, zh, dst, dstStride); }));
        double sum = 0;
        for (size_t i = 0; i < size_t(stride24) * kHeight; ++i)
            sum += (double(smooth[i]) - bicubic[i]) * (double(smooth[i]) - bicubic[i]);
        std::printf("    smooth beside libswscale bicubic: PSNR %.1f dB\n",
                    10 * std::log10(255.0 * 255.0 / std::max(1e-9, sum / double(size_t(stride24) * kHeight))));
        sws_freeContext(c);
    }

    // Colour conversion of the 1:1 frame.
    scaler.Convert(picture.data(), kWidth, kHeight, kWidth * 4, frame.data(), kWidth, kHeight, stride24,
                   ScaleFilter::Nearest);
    std::vector<double> exactU, exactV;
    ExactChroma(frame, stride24, &exactU, &exactV);
    std::printf("\n  24-bit -> YUV 4:2:0 by libswscale, flags  CPU ms   chroma beside an exact 2x2 average\n");
    struct Flags {
        const char* name;
        int flags;
    } flagSets[] = {
        {"bilinear (special converter)", SWS_BILINEAR},
        {"fast bilinear (special converter)", SWS_FAST_BILINEAR},
        {"point | accurate rounding", SWS_POINT | SWS_ACCURATE_RND},
        {"bilinear | accurate rounding", SWS_BILINEAR | SWS_ACCURATE_RND},
        {"area | accurate rounding", SWS_AREA | SWS_ACCURATE_RND},
        {"area | accurate rounding | bit-exact", SWS_AREA | SWS_ACCURATE_RND | SWS_BITEXACT},
        {"bicubic | accurate rounding", SWS_BICUBIC | SWS_ACCURATE_RND},
        {"fast bilinear | accurate rounding", SWS_FAST_BILINEAR | SWS_ACCURATE_RND},
        {"area | accurate | full chroma input", SWS_AREA | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP},
        {"area | full chroma input", SWS_AREA | SWS_FULL_CHR_H_INP},
        {"bilinear | accurate | full chroma input", SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP},
        {"point | accurate | full chroma input", SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP},
        {"area | accurate | full chroma | bitexact", SWS_AREA | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP | SWS_BITEXACT},
    };
    for (const Flags& f : flagSets) {
        SwsContext* c = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR24, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                       f.flags, nullptr, nullptr, nullptr);
        Yuv out;
        out.Bind();
        const std::uint8_t* src[1] = {frame.data() + size_t(stride24) * (kHeight - 1)};
        const int srcStride[1] = {-stride24};
        const double ms = Time(rounds, [&] { sws_scale(c, src, srcStride, 0, kHeight, out.planes, out.strides); });
        std::printf("    %-38s %6.2f   PSNR %.1f dB\n", f.name, ms, ChromaPsnr(out, exactU, exactV));
        sws_freeContext(c);
    }

    // What ffmpeg's grab does instead, for comparison: the 32-bit grab into
    // YUV 4:2:0 in one step (its default bicubic flags), and when the area is
    // scaled up, scale and conversion in one step.
    {
        std::printf("\n  ffmpeg's own steps, for comparison\n");
        SwsContext* c = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR0, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                       SWS_BICUBIC, nullptr, nullptr, nullptr);
        Yuv out;
        out.Bind();
        const std::uint8_t* src[1] = {reinterpret_cast<const std::uint8_t*>(picture.data())};
        const int srcStride[1] = {kWidth * 4};
        std::printf("    32-bit grab -> YUV 4:2:0, bicubic       %6.2f\n",
                    Time(rounds, [&] { sws_scale(c, src, srcStride, 0, kHeight, out.planes, out.strides); }));
        sws_freeContext(c);
        c = sws_getContext(zw, zh, AV_PIX_FMT_BGR0, kWidth, kHeight, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                           nullptr);
        const std::uint8_t* zoomSrc[1] = {reinterpret_cast<const std::uint8_t*>(quarter.data())};
        const int zoomStride[1] = {zw * 4};
        std::printf("    zoom 2x and YUV 4:2:0 at once, bicubic %6.2f\n",
                    Time(rounds, [&] { sws_scale(c, zoomSrc, zoomStride, 0, zh, out.planes, out.strides); }));
        sws_freeContext(c);
    }

    // The encode at the engine's settings (the bit rate of factor 25, quality 50).
    {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMV2);
        AVCodecContext* enc = avcodec_alloc_context3(codec);
        enc->width = kWidth;
        enc->height = kHeight;
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
        enc->time_base = AVRational{1, 20};
        enc->framerate = AVRational{20, 1};
        enc->bit_rate = 24L * kWidth * kHeight / 25 * 20 + 1024;
        enc->gop_size = 60;
        enc->qmin = 2;
        enc->qmax = 8;
        avcodec_open2(enc, codec, nullptr);
        SwsContext* c = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR24, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                       SWS_AREA | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        AVFrame* yuv = av_frame_alloc();
        yuv->format = AV_PIX_FMT_YUV420P;
        yuv->width = kWidth;
        yuv->height = kHeight;
        av_frame_get_buffer(yuv, 0);
        AVPacket* packet = av_packet_alloc();
        int64_t pts = 0;
        // A picture that moves a little every frame, as a screen does.
        std::vector<std::uint32_t> moving = picture;
        const double ms = Time(rounds, [&] {
            std::rotate(moving.begin(), moving.begin() + 7, moving.end());
            scaler.Convert(moving.data(), kWidth, kHeight, kWidth * 4, frame.data(), kWidth, kHeight, stride24,
                           ScaleFilter::Nearest);
            const std::uint8_t* src[1] = {frame.data() + size_t(stride24) * (kHeight - 1)};
            const int srcStride[1] = {-stride24};
            av_frame_make_writable(yuv);
            sws_scale(c, src, srcStride, 0, kHeight, yuv->data, yuv->linesize);
            yuv->pts = pts++;
            avcodec_send_frame(enc, yuv);
            while (avcodec_receive_packet(enc, packet) == 0)
                av_packet_unref(packet);
        });
        const double prepare = Time(rounds, [&] {
            scaler.Convert(moving.data(), kWidth, kHeight, kWidth * 4, frame.data(), kWidth, kHeight, stride24,
                           ScaleFilter::Nearest);
            const std::uint8_t* src[1] = {frame.data() + size_t(stride24) * (kHeight - 1)};
            const int srcStride[1] = {-stride24};
            sws_scale(c, src, srcStride, 0, kHeight, yuv->data, yuv->linesize);
        });
        std::printf("\n  WMV2 encode at the engine's settings       %6.2f\n", ms - prepare);
        av_packet_free(&packet);
        av_frame_free(&yuv);
        sws_freeContext(c);
        avcodec_free_context(&enc);
    }
    return 0;
}
