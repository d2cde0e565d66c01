#include "recording/wmv/wmv_thumbnail.h"

#include <algorithm>
#include <new>

extern "C" {
#include <libswscale/swscale.h>
}

#include "platform/media/asf_reader.h"

SIZE CWmvThumbnailGenerator::FitSize(SIZE frame, SIZE wanted)
{
    if (frame.cx <= 0 || frame.cy <= 0 || wanted.cx <= 0 || wanted.cy <= 0)
        return SIZE{0, 0};
    LONGLONG w = std::min(wanted.cx, frame.cx), h = std::min(wanted.cy, frame.cy);
    // scale = min(w / fw, h / fh), at most 1; in integers so that the bounding
    // side comes out exact.
    if (w * frame.cy <= h * frame.cx)
        return SIZE{LONG(w), LONG(LONGLONG(frame.cy) * w / frame.cx)};
    return SIZE{LONG(LONGLONG(frame.cx) * h / frame.cy), LONG(h)};
}

std::unique_ptr<Common::CBitmap32> CWmvThumbnailGenerator::CreateThumbnail(const wxString& path, SIZE* size)
{
    if (!size)
        return nullptr;
    // Runs on the UI thread: running out of memory is one more way to have no thumbnail.
    try {
        return MakeThumbnail(path, size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<Common::CBitmap32> CWmvThumbnailGenerator::MakeThumbnail(const wxString& path, SIZE* size)
{
    media::CAsfReader reader;
    if (FAILED(reader.Open(path)))
        return nullptr;
    media::CDecodedFrame frame;
    if (FAILED(reader.ReadFirstFrame(&frame)))
        return nullptr;
    m_frameWidth = frame.width;
    m_frameHeight = frame.height;
    m_topDown = TRUE;
    m_displayRect = RECT{0, 0, frame.displayWidth, frame.displayHeight};
    ULONGLONG duration = 0;
    m_duration = SUCCEEDED(reader.GetAttributeByName("Duration", &duration)) ? LONGLONG(duration) : 0;
    m_seekable = reader.IsSeekable();

    SIZE fit = FitSize(SIZE{frame.displayWidth, frame.displayHeight}, *size);
    if (fit.cx <= 0 || fit.cy <= 0)
        return nullptr;
    auto bitmap = std::make_unique<Common::CBitmap32>(fit.cx, fit.cy, Common::CBitmap32::Format::Argb32);
    if (bitmap->IsEmpty())
        return nullptr;
    const size_t pixelCount = size_t(fit.cx) * size_t(fit.cy);
    // The converter reads and writes whole vectors: both sides get room past the end.
    frame.bgra.resize(frame.bgra.size() + 64);
    std::vector<DWORD> scaled(pixelCount + 16, 0xFFFFFFFFu);  // white
    SwsContext* sws = sws_getContext(frame.width, frame.height, AV_PIX_FMT_BGRA, fit.cx, fit.cy, AV_PIX_FMT_BGRA,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws)
        return nullptr;
    const uint8_t* src[1] = {frame.bgra.data()};
    int srcStride[1] = {frame.width * 4};
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(scaled.data())};
    int dstStride[1] = {fit.cx * 4};
    sws_scale(sws, src, srcStride, 0, frame.height, dst, dstStride);
    sws_freeContext(sws);
    // The frame is opaque: alpha is ignored, every pixel ends fully opaque.
    auto* out = static_cast<std::uint32_t*>(bitmap->GetBits());
    for (size_t i = 0; i < pixelCount; ++i)
        out[i] = scaled[i] | 0xFF000000u;
    *size = fit;
    return bitmap;
}
