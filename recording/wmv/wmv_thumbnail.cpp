#include "recording/wmv/wmv_thumbnail.h"

#include <algorithm>
#include <new>

#include "platform/media/asf_reader.h"
#include "platform/media/picture_scaler.h"

SIZE CWmvThumbnailGenerator::FitSize(SIZE frame, SIZE wanted)
{
    if (frame.cx <= 0 || frame.cy <= 0 || wanted.cx <= 0 || wanted.cy <= 0)
        return SIZE{0, 0};
    LONGLONG w = std::min(wanted.cx, frame.cx), h = std::min(wanted.cy, frame.cy);
    // scale = min(w / fw, h / fh), at most 1; in integers so that the bounding
    // side comes out exact. The other side keeps at least one pixel: a very
    // thin frame still has a picture.
    if (w * frame.cy <= h * frame.cx)
        return SIZE{LONG(w), std::max(LONG(1), LONG(LONGLONG(frame.cy) * w / frame.cx))};
    return SIZE{std::max(LONG(1), LONG(LONGLONG(frame.cx) * h / frame.cy)), LONG(h)};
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
    std::vector<BYTE> scaled;
    if (FAILED(media::ScaleBgraPicture(std::move(frame.bgra), frame.width, frame.height, fit.cx, fit.cy, &scaled)))
        return nullptr;
    // The frame is opaque: alpha is ignored, every pixel ends fully opaque.
    const size_t pixelCount = size_t(fit.cx) * size_t(fit.cy);
    const auto* in = reinterpret_cast<const std::uint32_t*>(scaled.data());
    auto* out = static_cast<std::uint32_t*>(bitmap->GetBits());
    for (size_t i = 0; i < pixelCount; ++i)
        out[i] = in[i] | 0xFF000000u;
    *size = fit;
    return bitmap;
}
